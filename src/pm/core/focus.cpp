/*
 * Moves the focus, the active top window and the mouse capture, all held in the shared desktop
 * state. WinSetFocus records the new focus first, then sends the loss, activation and gain
 * messages, giving up when a handler has started a newer change. WinSetActiveWindow goes through
 * it too, so both follow one order. The queries look the stored handle up again and answer null
 * once its window is gone.
 */
#include "pm/core/focus.h"

#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;

HWND topWindowOf(HWND hwnd) {
    HWND top;
    // top trails one step behind w, so on reaching the desktop it names the child just passed;
    // starting at the desktop itself it is still null.
    for (const detail::Window* w = lookup(hwnd); w; w = lookup(w->parent)) {
        if (w->self == HWND_DESKTOP || w->self == HWND_OBJECT) return top;
        top = w->self;
    }
    return NULLHANDLE;  // not under the desktop
}

BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
    HWND next = hwndSetFocus == HWND_DESKTOP ? NULLHANDLE : hwndSetFocus;
    if (next && !lookup(next)) return FALSE;
    auto& state = detail::desktop();
    // focus is the latest request, focusHolder the window last told that it gained; they differ
    // while a change is under way.
    const HWND old = lookup(state.focusHolder) ? state.focusHolder : NULLHANDLE;
    if (old == next && state.focus == next) return TRUE;

    // The state changes first, so a handler that asks sees the new focus; a handler that moves the
    // focus again starts a newer change, and this one stops sending. Only a window that was told
    // it gained the focus is told it lost it.
    state.focus = next;
    const ULONG change = ++state.focusChanges;
    if (old) {
        // Cleared before the send, so a nested WinSetFocus from the handler does not tell old of
        // its loss twice.
        state.focusHolder = NULLHANDLE;
        state.lastLost = old;
        if (detail::Window* t = lookup(topWindowOf(old))) t->lastFocus = old;
        WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(next), MPFROMSHORT(FALSE));
        // If this change is number 5 and the handler makes number 6, the counts differ and the
        // rest is left to 6.
        if (state.focusChanges != change) return TRUE;
    }
    const HWND oldTop = lookup(state.active) ? state.active : NULLHANDLE;
    const HWND newTop = next ? topWindowOf(next) : NULLHANDLE;
    if (oldTop != newTop) {
        state.active = newTop;
        if (oldTop) {
            WinSendMsg(oldTop, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(oldTop));
            if (state.focusChanges != change) return TRUE;
        }
        if (newTop) {
            WinSendMsg(newTop, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(newTop));
            if (state.focusChanges != change) return TRUE;
        }
    }
    // The handlers above may have destroyed next, so it is looked up again.
    if (next && lookup(next)) {
        state.focusHolder = next;
        const HWND lost = lookup(state.lastLost) ? state.lastLost : NULLHANDLE;
        WinSendMsg(next, WM_SETFOCUS, MPFROMHWND(lost), MPFROMSHORT(TRUE));
    }
    return TRUE;
}

HWND WinQueryFocus(HWND, BOOL) {
    const HWND f = detail::desktop().focus;
    return lookup(f) ? f : NULLHANDLE;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    const HWND top = topWindowOf(hwnd);
    if (!top) return FALSE;
    auto& state = detail::desktop();
    if (state.active == top && WinIsChild(state.focus, top)) return TRUE;
    const detail::Window* t = lookup(top);
    const HWND remembered = t->lastFocus;
    return WinSetFocus(HWND_DESKTOP, lookup(remembered) && WinIsChild(remembered, top) ? remembered : top);
}

HWND WinQueryActiveWindow(HWND, BOOL) {
    const HWND a = detail::desktop().active;
    return lookup(a) ? a : NULLHANDLE;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (hwnd == HWND_DESKTOP) hwnd = NULLHANDLE;
    if (hwnd && !lookup(hwnd)) return FALSE;
    detail::desktop().capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND, BOOL) {
    const HWND c = detail::desktop().capture;
    return lookup(c) ? c : NULLHANDLE;
}

}  // namespace pm
