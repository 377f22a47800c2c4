/*
 * Puts one shared procedure in front of a screen's frame and its frame controls; it answers the
 * focus clicks itself and hands the rest to the window's own class procedure. SubclassStdWindow
 * installs it and keeps no earlier procedure, so the successor is looked up again for each message
 * from the window's identifier. Clicks it takes become posted messages to the frame's client
 * window, which does the asking or minimising.
 */
#include "screens/frame_subclass.h"

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

namespace screens {

namespace {

pm::PFNWP classProc(pm::PCSZ cls) {
    // An unregistered class, or one without a procedure, yields the default window procedure, so
    // callers may call the result unchecked.
    pm::CLASSINFO info;
    if (!pm::WinQueryClassInfo(0, cls, &info) || !info.pfnWindowProc) return pm::WinDefWindowProc;
    return info.pfnWindowProc;
}

// The procedure to call on, found from the window's identifier as the frame controls have them.
pm::PFNWP nextProc(pm::HWND hwnd) {
    switch (pm::WinQueryWindowUShort(hwnd, pm::QWS_ID)) {
        case pm::FID_SYSMENU:
        case pm::FID_MINMAX:
        case pm::FID_MENU:
            return classProc(pm::WC_MENU);
        case pm::FID_TITLEBAR:
            return classProc(pm::WC_TITLEBAR);
        case pm::FID_VERTSCROLL:
        case pm::FID_HORZSCROLL:
            return classProc(pm::WC_SCROLLBAR);
        // An id outside the frame controls is taken for the frame itself, so a subclassed window
        // of another class would be sent to the wrong procedure.
        default:
            return classProc(pm::WC_FRAME);
    }
}

bool isFrameControl(pm::HWND hwnd) {
    const pm::USHORT id = pm::WinQueryWindowUShort(hwnd, pm::QWS_ID);
    // Relies on the frame control ids being consecutive; FID_CLIENT comes right after
    // FID_HORZSCROLL and so falls outside.
    return id >= pm::FID_SYSMENU && id <= pm::FID_HORZSCROLL;
}

}  // namespace

void SubclassStdWindow(pm::HWND frame, pm::ULONG frameFlags) {
    pm::WinSubclassWindow(frame, ZepSubStdProc);
    const struct {
        pm::ULONG flag;
        pm::USHORT id;
    } controls[] = {{pm::FCF_TITLEBAR, pm::FID_TITLEBAR},
                    {pm::FCF_SYSMENU, pm::FID_SYSMENU},
                    {pm::FCF_MENU, pm::FID_MENU},
                    {pm::FCF_MINMAX, pm::FID_MINMAX},
                    {pm::FCF_VERTSCROLL, pm::FID_VERTSCROLL},
                    {pm::FCF_HORZSCROLL, pm::FID_HORZSCROLL}};
    // A control whose flag is set but which has no window under the frame is skipped.
    for (const auto& c : controls)
        if (frameFlags & c.flag)
            if (const pm::HWND h = pm::WinWindowFromID(frame, c.id)) pm::WinSubclassWindow(h, ZepSubStdProc);
}

pm::MRESULT ZepSubStdProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    const pm::PFNWP next = nextProc(hwnd);
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK: {
            const pm::HWND frame = isFrameControl(hwnd) ? pm::WinQueryWindow(hwnd, pm::QW_PARENT) : hwnd;
            const pm::HWND client = pm::WinWindowFromID(frame, pm::FID_CLIENT);
            const pm::HWND title = pm::WinWindowFromID(frame, pm::FID_TITLEBAR);
            // The title bar's highlight stands for the active state, so a frame without a title
            // bar counts as inactive.
            const bool active = title && pm::WinSendMsg(title, pm::TBM_QUERYHILITE, pm::MPVOID, pm::MPVOID);
            if (!active && client) {
                // The screen is not the active one: the click only asks the focus for the screen.
                interp::postOrReport(client, interp::AM_ASKFOCUS,
                                     pm::MPFROMSHORT(static_cast<pm::USHORT>(-10)), pm::MPVOID,
                                     {.where = "ZepSubStdProc(): case WM_BUTTON1DOWN",
                                      .tones = {{{200, 200}}},
                                      .owner = hwnd,
                                      .style = pm::MB_OK});
                return pm::MRESULT{};
            }
            if (active && client && pm::WinQueryWindowUShort(hwnd, pm::QWS_ID) == pm::FID_MINMAX) {
                // The click is not passed on, so the control does not also act on it by itself.
                pm::WinPostMsg(client, pm::WM_MINMAXFRAME, pm::MPVOID, pm::MPVOID);
                return pm::MRESULT{};
            }
            return next(hwnd, msg, mp1, mp2);
        }
        case interp::AM_GIVEFOCUS:
            return pm::MRESULT{};
        default:
            return next(hwnd, msg, mp1, mp2);
    }
}

}  // namespace screens
