/*
 * Keeps the single caret in one static record and works out how much of it can be seen. Creating,
 * showing and destroying it only change the record; caretDrawState computes the visible rectangle
 * afresh from the window's present state at each call. Moving, showing and destroying need the
 * owner's handle, while creating a caret takes the record over from another window.
 */
#include "pm/core/caret.h"

#include "pm/core/region.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

namespace {

struct Caret {
    CURSORINFO info;
    bool shown = false;
};

Caret& caret() {
    static Caret c;
    return c;
}

}  // namespace

namespace detail {

void caretWindowDestroyed(HWND hwnd) {
    if (caret().info.hwnd == hwnd) caret() = Caret{};
}

void caretReset() {
    caret() = Caret{};
}

}  // namespace detail

BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip) {
    if (!detail::lookup(hwnd)) return FALSE;
    Caret& c = caret();
    // A move keeps the size, flags, clip and shown state, and ignores the arguments given for
    // them.
    if ((fs & CURSOR_SETPOS) && c.info.hwnd == hwnd) {
        c.info.x = x;
        c.info.y = y;
        return TRUE;
    }
    if (fs & CURSOR_SETPOS) return FALSE;  // nothing to move
    RECTL own;
    WinQueryWindowRect(hwnd, &own);
    c.info.hwnd = hwnd;
    c.info.x = x;
    c.info.y = y;
    // A zero width or height is the system border: one pixel.
    c.info.cx = cx > 0 ? cx : 1;
    c.info.cy = cy > 0 ? cy : 1;
    c.info.fs = fs & (CURSOR_HALFTONE | CURSOR_FRAME | CURSOR_FLASH);
    c.info.rclClip = prclClip ? *prclClip : own;
    c.shown = false;
    return TRUE;
}

BOOL WinShowCursor(HWND hwnd, BOOL fShow) {
    Caret& c = caret();
    if (!hwnd || c.info.hwnd != hwnd || !detail::lookup(hwnd)) return FALSE;
    c.shown = fShow != 0;
    return TRUE;
}

BOOL WinDestroyCursor(HWND hwnd) {
    Caret& c = caret();
    if (!hwnd || c.info.hwnd != hwnd) return FALSE;
    c = Caret{};
    return TRUE;
}

BOOL WinQueryCursorInfo(HWND, PCURSORINFO pCursorInfo) {
    const Caret& c = caret();
    if (!pCursorInfo || !detail::lookup(c.info.hwnd)) return FALSE;
    *pCursorInfo = c.info;
    return TRUE;
}

CaretDrawState caretDrawState() {
    CaretDrawState state;
    const Caret& c = caret();
    if (!c.shown || !detail::lookup(c.info.hwnd) || !WinIsWindowVisible(c.info.hwnd)) return state;
    RECTL own;
    WinQueryWindowRect(c.info.hwnd, &own);
    RECTL r{c.info.x, c.info.y, c.info.x + c.info.cx, c.info.y + c.info.cy};
    // Both clips are in window coordinates, so they come before the shift to the screen. With x 98
    // and cx 4 in a window 100 wide, 98 to 102 is cut to 98 to 100.
    r = rectIntersect(rectIntersect(r, c.info.rclClip), own);
    if (rectEmpty(r)) return state;
    const POINTL o = windowScreenOrigin(c.info.hwnd);
    r = rectOffset(r, o.x, o.y);
    // What covers the window covers its caret too.
    Region shows(r);
    shows.intersect(visibleRegion(c.info.hwnd));
    if (shows.empty()) return state;
    state.shown = true;
    state.screenRect = shows.bounds();
    state.fs = c.info.fs;
    return state;
}

}  // namespace pm
