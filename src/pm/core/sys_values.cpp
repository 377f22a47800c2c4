/*
 * Keeps the system values in one array indexed by SV_ number, which starts from a table of
 * defaults and goes back to it on sysValuesReset. Queries read the array except for the screen's
 * size, which is computed from the desktop window at each call and so follows setDesktopSize at
 * once. Setting a value stores it first and then tells the top windows, which can read the new
 * value while they handle the message.
 */
#include "pm/core/sys_values.h"

#include <array>

#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

namespace {

// Our defaults: the sizes suit the 800 x 600 screen and the default font; the tones are those a
// user tells apart by ear (a short high warning, a middle note, a low longer error).
std::array<LONG, SV_CSYSVALUES> defaults() {
    // Numbers not set below, such as SV_SWAPBUTTON and the gaps in the numbering, stay 0.
    std::array<LONG, SV_CSYSVALUES> v{};
    v[SV_DBLCLKTIME] = 500;
    v[SV_CXDBLCLK] = 4;
    v[SV_CYDBLCLK] = 4;
    v[SV_CXSIZEBORDER] = 4;
    v[SV_CYSIZEBORDER] = 4;
    v[SV_ALARM] = 1;
    v[SV_CURSORRATE] = 500;
    v[SV_FIRSTSCROLLRATE] = 200;
    v[SV_SCROLLRATE] = 50;
    v[SV_WARNINGFREQ] = 880;
    v[SV_NOTEFREQ] = 660;
    v[SV_ERRORFREQ] = 220;
    v[SV_WARNINGDURATION] = 80;
    v[SV_NOTEDURATION] = 80;
    v[SV_ERRORDURATION] = 150;
    v[SV_CXVSCROLL] = 16;
    v[SV_CYHSCROLL] = 16;
    v[SV_CYVSCROLLARROW] = 16;
    v[SV_CXHSCROLLARROW] = 16;
    v[SV_CXBORDER] = 1;
    v[SV_CYBORDER] = 1;
    v[SV_CXDLGFRAME] = 4;
    v[SV_CYDLGFRAME] = 4;
    v[SV_CYTITLEBAR] = 20;
    v[SV_CYVSLIDER] = 16;
    v[SV_CXHSLIDER] = 16;
    v[SV_CXMINMAXBUTTON] = 20;
    v[SV_CYMINMAXBUTTON] = 20;
    v[SV_CYMENU] = 20;
    v[SV_CXICON] = 32;
    v[SV_CYICON] = 32;
    v[SV_CXPOINTER] = 32;
    v[SV_CYPOINTER] = 32;
    return v;
}

std::array<LONG, SV_CSYSVALUES>& values() {
    static std::array<LONG, SV_CSYSVALUES> v = defaults();
    return v;
}

}  // namespace

namespace detail {
void sysValuesReset() {
    values() = defaults();
}
}  // namespace detail

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) return 0;
    RECTL screen{};
    switch (iSysValue) {
        case SV_CXSCREEN:
        case SV_CXFULLSCREEN:
            WinQueryWindowRect(HWND_DESKTOP, &screen);
            return screen.xRight;
        case SV_CYSCREEN:
            WinQueryWindowRect(HWND_DESKTOP, &screen);
            return screen.yTop;
        case SV_CYFULLSCREEN:
            WinQueryWindowRect(HWND_DESKTOP, &screen);
            // The title bar's height is read at each call: a screen 600 high with the default 20
            // gives 580, and a changed SV_CYTITLEBAR counts at once.
            return screen.yTop - values()[SV_CYTITLEBAR];
        default:
            return values()[static_cast<std::size_t>(iSysValue)];
    }
}

BOOL WinSetSysValue(HWND, LONG iSysValue, LONG lValue) {
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) return FALSE;
    switch (iSysValue) {
        case SV_CXSCREEN:
        case SV_CYSCREEN:
        case SV_CXFULLSCREEN:
        case SV_CYFULLSCREEN:
            return FALSE;
        default:
            break;
    }
    values()[static_cast<std::size_t>(iSysValue)] = lValue;
    // childWindows hands back a copy, so a receiver may create or destroy windows during the loop.
    // Both parameters carry the same number: the range of changed values is just this one.
    for (HWND top : childWindows(HWND_DESKTOP))
        WinSendMsg(top, WM_SYSVALUECHANGED, MPFROMSHORT(static_cast<USHORT>(iSysValue)),
                   MPFROMSHORT(static_cast<USHORT>(iSysValue)));
    return TRUE;
}

}  // namespace pm
