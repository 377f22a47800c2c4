/*
 * Holds the parts of the field windows that do not depend on the kind of private data, so the
 * header's templates can share one compiled copy. The painting, caret and key helpers act on the
 * window handle they are given; the state held here is scrollHook, set by setScrollStepHook and
 * run by scrollStepPause. releaseField and releaseControlField deal with the data first and then
 * call fieldReleased for the report.
 */
#include "screens/field_common.h"

#include "interp/interp_services.h"
#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/text.h"
#include "pm/os/beep.h"
#include "screens/display_services.h"

namespace screens {

namespace {
std::function<void()> scrollHook;
}

// The concatenation point is where a following character would start, so the width includes the
// spacing after c. A failed query gives 0.
pm::LONG charWidth(pm::HPS hps, char c) {
    pm::POINTL box[pm::TXTBOX_COUNT];
    if (!pm::GpiQueryTextBox(hps, 1, &c, pm::TXTBOX_COUNT, box)) return 0;
    return box[pm::TXTBOX_CONCAT].x;
}

void placeCaret(pm::HWND hwnd, pm::LONG x, pm::LONG width, pm::LONG height, bool insertMode,
                bool rightToLeft) {
    pm::WinDestroyCursor(hwnd);
    if (insertMode) {
        showInsertCaret(hwnd, x, height);
        return;
    }
    // With x 100 and width 8 the frame starts at 92 from right to left, at 100 otherwise.
    pm::WinCreateCursor(hwnd, rightToLeft ? x - width : x, 2, width, height, pm::CURSOR_FRAME, nullptr);
    pm::WinShowCursor(hwnd, pm::TRUE);
}

void showInsertCaret(pm::HWND hwnd, pm::LONG x, pm::LONG height) {
    pm::WinCreateCursor(hwnd, x, 2, 0, height, pm::CURSOR_FLASH, nullptr);
    pm::WinShowCursor(hwnd, pm::TRUE);
}

bool hasFocus(pm::HWND hwnd) {
    return pm::WinQueryFocus(pm::HWND_DESKTOP) == hwnd;
}

void removeCaret(pm::HWND hwnd) {
    pm::WinShowCursor(hwnd, pm::FALSE);
    pm::WinDestroyCursor(hwnd);
}

bool postToLineWindow(pm::HWND hwnd, pm::ULONG msg, const char* where) {
    return interp::postOrReport(
        pm::WinQueryWindow(hwnd, pm::QW_PARENT), msg,
        pm::MPFROMSHORT(pm::WinQueryWindowUShort(hwnd, pm::QWS_ID)), pm::MPVOID,
        {.where = where, .tones = {{{200, 100}, {300, 250}, {500, 100}}}, .owner = hwnd, .style = pm::MB_OK});
}

void allocationTones(bool radio) {
    pm::DosBeep(radio ? 200 : 100, 100);
    pm::DosBeep(150, 100);
    pm::DosBeep(100, 100);
}

void paintFieldGround(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, pm::LONG background) {
    pm::WinFillRect(hps, &update, background);
    pm::RECTL whole;
    pm::WinQueryWindowRect(hwnd, &whole);
    // The frame follows the full window rectangle, so a partial repaint does not draw one around
    // the updated part.
    ZepRect(hps, &whole);
}

pm::MRESULT keyReleased(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const pm::CHARMSG& c) {
    if ((c.fs & pm::KC_VIRTUALKEY) && c.vkey == pm::VK_F1) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    return pm::MRESULT{};
}

pm::MRESULT fieldReleased(pm::HWND hwnd, bool hadData, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                          const char* failure, const char* where) {
    if (!hadData && failure)
        interp::reportFailure(
            {.where = where, .text = failure, .tones = {}, .owner = hwnd, .style = pm::MB_OK});
    // The default procedure would answer WM_CLOSE by posting WM_QUIT, so the message stops here.
    // releaseControlField passes WM_CLOSE for this reason: it wants the report without the default
    // procedure.
    if (msg == pm::WM_CLOSE) return pm::MRESULT{};
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool typeAcceptsChar(char type, pm::USHORT chr) {
    const bool digit = chr >= '0' && chr <= '9';
    switch (type) {
        case 'B':
        case 'I':
        case 'L':
            return digit;
        case 'F':
        case 'R':
            return digit || chr == '.';
        default:
            return true;
    }
}

void setScrollStepHook(std::function<void()> hook) {
    scrollHook = std::move(hook);
}

void scrollStepPause() {
    if (scrollHook) scrollHook();
}

}  // namespace screens
