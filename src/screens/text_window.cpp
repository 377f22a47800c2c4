/*
 * Keeps one optional read-only window on the desktop that repeats the line being edited.
 * CheckTextWindow switches it on and off, SetTextWinDimension sizes and shows it along the top,
 * and ShowTextWin replaces its text. They share the handle and the on/off flag below, and the last
 * two do nothing without a window.
 */
#include "screens/text_window.h"

#include <string>

#include "interp/desktop_link.h"
#include "pm/controls/controls.h"
#include "pm/controls/mle.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "screens/screen_hooks.h"

namespace screens {

namespace {
pm::HWND hwndEntry;
short bStatus = 0;
}  // namespace

short CheckTextWindow() {
    if (bStatus) {
        if (hwndEntry) pm::WinDestroyWindow(hwndEntry);
        hwndEntry = pm::NULLHANDLE;
        bStatus = 0;
        return 0;
    }
    const pm::HWND desk = interp::hwndZepDesktop;
    hwndEntry = pm::WinCreateWindow(
        desk, pm::WC_MLE, "", pm::MLS_READONLY | pm::MLS_BORDER | pm::MLS_WORDWRAP | pm::WS_CLIPSIBLINGS, 100,
        100, 400, 20, desk, pm::HWND_BOTTOM, ZepGenerateWinId(), nullptr, nullptr);
    if (hwndEntry) {
        pm::WinSendMsg(hwndEntry, pm::MLM_SETBACKCOLOR, pm::MPFROMLONG(pm::CLR_BLUE), pm::MPVOID);
        pm::WinSendMsg(hwndEntry, pm::MLM_SETTEXTCOLOR, pm::MPFROMLONG(pm::CLR_YELLOW), pm::MPVOID);
    }
    bStatus = 1;
    return 1;
}

void SetTextWinDimension() {
    if (!hwndEntry) return;
    pm::FONTMETRICS fm;
    {
        pm::WindowPS ps(hwndEntry);
        pm::GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    }
    // For a descender of 4 and a line height of 16, h is 28. y grows upward, so on a desktop 600
    // high the bottom edge is at 567, leaving 5 free above.
    const pm::LONG h = 3 * fm.lMaxDescender + fm.lMaxBaselineExt;
    pm::RECTL desk;
    pm::WinQueryWindowRect(interp::hwndZepDesktop, &desk);
    pm::WinSetWindowPos(hwndEntry, pm::HWND_TOP, 0, desk.yTop - h - 5, desk.xRight - desk.xLeft, h,
                        pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW);
}

void ShowTextWin(const char* text, std::size_t length, short) {
    if (!bStatus || !hwndEntry) return;
    // The copy supplies the closing NUL, so callers may pass any run of length characters.
    const std::string line(text, length);
    pm::WinSetWindowText(hwndEntry, line.c_str());
}

pm::HWND textWindowHandle() {
    return hwndEntry;
}

// Forgets the window without destroying it; the next CheckTextWindow creates a new one.
void resetTextWindow() {
    hwndEntry = pm::NULLHANDLE;
    bStatus = 0;
}

}  // namespace screens
