// Keyboard focus, the active top window, and mouse capture.
//
// Changing the focus sends, in order: WM_SETFOCUS(new, FALSE) to the window losing it; when the
// top window (child of the desktop) changes, WM_ACTIVATE(FALSE, old) to the old top window and
// WM_ACTIVATE(TRUE, new) to the new one; then WM_SETFOCUS(old, TRUE) to the window gaining it.
// A handler may move the focus again; the last request wins and messages already sent stay sent.
// Only a window that was told it gained the focus is told it lost it, and the gaining window's mp1
// names the window that lost it last.
// WinQueryFocus already answers the new window while these are sent, so a frame that hands the focus
// to its client on WM_ACTIVATE should do so only when the focus is not already inside it.
#pragma once

#include "pm/core/types.h"

namespace pm {

// hwndSetFocus null or HWND_DESKTOP takes the focus from every window.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND WinQueryFocus(HWND hwndDesktop, BOOL fLock = FALSE);
// Activates a top window (a child of the desktop) and gives the focus back to the window of it
// that had it last, or to the top window itself.
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop, BOOL fLock = FALSE);

// While a window holds the capture every mouse message goes to it. null releases it.
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop, BOOL fLock = FALSE);

// The top window (child of the desktop) that holds hwnd; null for the desktop or an invalid handle.
HWND topWindowOf(HWND hwnd);

}  // namespace pm
