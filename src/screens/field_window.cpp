/*
 * Carries the replies of the field windows that need no knowledge of a kind's data: requests go to
 * the line window through postToLineWindow, and a post that fails turns the reply from 0 into 1.
 */
#include "screens/field_window.h"

#include <string>

#include "pm/core/focus.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"

namespace screens::field_window_detail {

pm::MRESULT askFocus(pm::HWND hwnd, const char* procName) {
    const std::string where = std::string(procName) + "(): case WM_BUTTON1DOWN";
    if (!postToLineWindow(hwnd, interp::AM_ASKFOCUS, where.c_str())) return pm::MRFROMSHORT(1);
    return pm::MRESULT{};
}

pm::MRESULT abandonInput(pm::HWND hwnd) {
    // Every field window reports the failure under the text window's name, as the system does.
    if (!postToLineWindow(hwnd, interp::AM_BUTTON2, "TextWndProc(): case WM_BUTTON2DOWN"))
        return pm::MRFROMSHORT(1);
    return pm::MRESULT{};
}

// The load is sent, not posted, so the new value is in place before the invalidation asks for a
// repaint.
pm::MRESULT loadAndRepaint(pm::HWND hwnd) {
    const pm::MRESULT r = pm::WinSendMsg(hwnd, interp::AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID);
    pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
    return r;
}

void takeKeyboard(pm::HWND hwnd) {
    pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
}

}  // namespace screens::field_window_detail
