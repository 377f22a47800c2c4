/*
 * Runs the icon windows, each with a heap record behind window word 0 that holds its name, its
 * window number and its cached picture. A click does not open anything by itself: it posts
 * AM_ASKFOCUS to the parent, and the AM_GIVEFOCUS that comes back hides the icon and passes the
 * focus on. attachIconRecord must have run before painting or clicking has an effect, and
 * WM_DESTROY frees the record.
 */
#include "screens/icon_window.h"

#include <cstring>
#include <new>
#include <string>

#include "interp/app_messages.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/beep.h"
#include "screens/bitmaps.h"
#include "screens/display_services.h"

namespace screens {

namespace {

constexpr pm::USHORT kWindowTypeLine = 76;  // 'L'

_winbitmap* recordOf(pm::HWND hwnd) {
    auto* r = static_cast<_winbitmap*>(pm::WinQueryWindowPtr(hwnd, 0));
    if (!r) Help("%ld %s", 1, "Error getting pointer to reserve area ");
    return r;
}

std::string pictureName(const _winbitmap& r) {
    // Eight characters fill Res with no terminating zero, hence the bounded length. "MENU" padded
    // with four blanks gives "MENU.BMP".
    std::string name(r.Res, strnlen(r.Res, sizeof r.Res));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name + ".BMP";
}

// Flashes the icon red with a tone, then opens its window. The parent hears first and gets the old
// bOpen, so it can tell a first opening (0) from a later one (1); setting bOpen before that call
// would lose the difference. The window to receive the focus comes as a handle in mp2.
void giveFocus(pm::HWND hwnd, _winbitmap& r, pm::MPARAM mp2) {
    {
        pm::WindowPS ps(hwnd);
        pm::RECTL whole;
        pm::WinQueryWindowRect(hwnd, &whole);
        pm::WinFillRect(ps.hps(), &whole, pm::CLR_BACKGROUND);
        pm::WinFillRect(ps.hps(), &whole, pm::CLR_RED);
    }
    pm::DosBeep(350, 100);
    const pm::MPARAM which =
        pm::MPFROM2SHORT(static_cast<pm::USHORT>(r.sSargel), static_cast<pm::USHORT>(r.sEditId));
    pm::WinSendMsg(pm::WinQueryWindow(hwnd, pm::QW_PARENT), interp::AM_ACTIVATE_WIN, which,
                   pm::MPFROMSHORT(static_cast<pm::USHORT>(r.bOpen)));
    r.bOpen = 1;
    pm::WinShowWindow(hwnd, pm::FALSE);
    pm::WinSendMsg(pm::HWNDFROMMP(mp2), interp::AM_GIVEFOCUS, which, pm::MPVOID);
}

}  // namespace

pm::MRESULT BitMapProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_PAINT: {
            // Painting begins before the record is checked, so the update region is validated even
            // without a record and WM_PAINT does not keep coming back.
            pm::PaintPS ps(hwnd);
            _winbitmap* r = recordOf(hwnd);
            if (!ps || !r) return pm::MRESULT{};
            pm::RECTL whole;
            pm::WinQueryWindowRect(hwnd, &whole);
            // The last argument is true until the record holds a bitmap handle; the handles are
            // passed by address and stay in the record between paints.
            PaintBitmap(pictureName(*r).c_str(), ps.hps(), &r->hpsMem, &r->hdcMem, whole, &r->hbmMem,
                        r->hbmMem == 0);
            return pm::MRESULT{};
        }
        case pm::WM_BUTTON1DOWN: {
            _winbitmap* r = recordOf(hwnd);
            if (!r) return pm::MRESULT{};
            if (!pm::WinPostMsg(pm::WinQueryWindow(hwnd, pm::QW_PARENT), interp::AM_ASKFOCUS,
                                pm::MPFROM2SHORT(static_cast<pm::USHORT>(r->sSargel), 0xFFFF),
                                pm::MPFROMSHORT(kWindowTypeLine)))
                pm::DosBeep(200, 1000);
            return pm::MRESULT{};
        }
        case interp::AM_GIVEFOCUS: {
            if (_winbitmap* r = recordOf(hwnd)) giveFocus(hwnd, *r, mp2);
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case pm::WM_DESTROY: {
            auto* r = static_cast<_winbitmap*>(pm::WinQueryWindowPtr(hwnd, 0));
            if (!r) {
                Help("%ld %s", 1, "Error in relsesing Pointer Kltdesk");
            } else {
                // The picture goes with its icon.
                RemoveBitmapFromMem(&r->hdcMem, &r->hpsMem, &r->hbmMem);
                pm::WinSetWindowPtr(hwnd, 0, nullptr);
                delete r;
            }
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Reads exactly 8 bytes of `name`, which needs no terminating zero. The window owns the record
// from here until WM_DESTROY; false means that no memory was left and nothing was attached.
bool attachIconRecord(pm::HWND hwnd, short window, const char name[8]) {
    auto* r = new (std::nothrow) _winbitmap;
    if (!r) return false;
    std::memcpy(r->Res, name, sizeof r->Res);
    r->sSargel = window;
    pm::WinSetWindowPtr(hwnd, 0, r);
    return true;
}

}  // namespace screens
