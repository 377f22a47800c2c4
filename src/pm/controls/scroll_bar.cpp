/*
 * Turns mouse and key input on a scroll bar into commands sent to the owner window, and paints the
 * bar from per-window state. Input, hit testing and painting share one measure, the distance from
 * the back end (top or left), so a single set of calculations serves both orientations. A button
 * press picks a part and takes the capture, moves drag the thumb, and the release ends the action.
 * The committed position changes through the SBM_ messages alone, while a drag keeps its own
 * provisional position. State exists from WM_CREATE to WM_DESTROY; outside that span messages go
 * to the default procedure.
 */
#include "pm/controls/scroll_bar.h"

#include <algorithm>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

enum class Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };

// visible and total shape the thumb and take no part in limiting pos, which stays within
// first..last.
struct ScrollState {
    SHORT pos = 0, first = 0, last = 0;
    USHORT visible = 0, total = 0;
    Part pressed = Part::None;
    LONG grabOffset = 0;  // where in the thumb it was taken
    // Meaningful only while pressed is Thumb: the position the drag would give, kept apart from
    // pos until the owner decides.
    SHORT trackPos = 0;
};

ControlStates<ScrollState>& states() {
    static ControlStates<ScrollState> s;
    return s;
}

bool vertical(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT;
}

// Lengths along the bar: its length, the arrow size, the thumb's start (from the back end) and length.
struct Geometry {
    LONG length = 0, arrow = 0, trackFrom = 0, trackLength = 0, thumbFrom = 0, thumbLength = 0;
};

// Takes pos as a parameter so that painting can show the drag position while hit testing uses the
// committed one. Example: a bar 200 long and 16 thick with range 0..30, 10 of 40 visible and pos
// 15 has 16-pixel arrows, a track of 168, a thumb of 168 * 10 / 40 = 42, and a thumb start of 16 +
// 126 * 15 / 30 = 79.
Geometry geometry(HWND hwnd, const ScrollState& s, SHORT pos) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    Geometry g;
    const bool v = vertical(hwnd);
    g.length = v ? r.yTop : r.xRight;
    const LONG thick = v ? r.xRight : r.yTop;
    // On a bar shorter than two full arrows, each takes half the length and the track shrinks to
    // nothing: length 20, thickness 16 gives arrows of 10.
    g.arrow = std::min(thick, g.length / 2);
    g.trackFrom = g.arrow;
    g.trackLength = std::max<LONG>(0, g.length - 2 * g.arrow);
    LONG thumb = thick;
    // Without both sizes the thumb stays as long as the bar is thick. Otherwise it is
    // proportional, with a floor of 8 pixels so it can still be grabbed.
    if (s.total > 0 && s.visible > 0)
        thumb = std::max<LONG>(8, g.trackLength * std::min(s.visible, s.total) / s.total);
    g.thumbLength = std::min(thumb, g.trackLength);
    const LONG range = s.last - s.first;
    const LONG room = g.trackLength - g.thumbLength;
    // Multiplying before dividing keeps the fraction in integer arithmetic; an empty range puts
    // the thumb at the start of the track instead of dividing by zero.
    g.thumbFrom = g.trackFrom + (range > 0 ? room * (pos - s.first) / range : 0);
    return g;
}

// Distance from the "back" end (top of a vertical bar, left of a horizontal one).
LONG along(HWND hwnd, MPARAM mp1) {
    // The casts to SHORT keep the sign: with the mouse captured, the pointer can be left of or
    // below the window, giving negative coordinates.
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    if (!vertical(hwnd)) return x;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return r.yTop - 1 - y;
}

// The arrows are tested before the range, so they answer even when there is nothing to scroll; the
// track and thumb then count as None.
Part partAt(HWND hwnd, const ScrollState& s, LONG d) {
    const Geometry g = geometry(hwnd, s, s.pos);
    if (d < g.arrow) return Part::LineBack;
    if (d >= g.length - g.arrow) return Part::LineForward;
    if (s.last <= s.first) return Part::None;
    if (d < g.thumbFrom) return Part::PageBack;
    if (d >= g.thumbFrom + g.thumbLength) return Part::PageForward;
    return Part::Thumb;
}

// The position goes in the low word and the command in the high word. The send is synchronous, so
// the owner may already have changed pos through SBM_SETPOS when this returns.
void report(HWND hwnd, USHORT cmd, SHORT pos) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    WinSendMsg(owner, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
               MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROM2SHORT(static_cast<USHORT>(pos), cmd));
}

// The horizontal SB_ codes have the same numbers as the vertical ones, so one mapping serves both.
// Thumb and None give 0, since dragging is reported separately.
USHORT commandOf(Part p) {
    switch (p) {
        case Part::LineBack:
            return SB_LINEUP;
        case Part::LineForward:
            return SB_LINEDOWN;
        case Part::PageBack:
            return SB_PAGEUP;
        case Part::PageForward:
            return SB_PAGEDOWN;
        default:
            return 0;
    }
}

// Inverse of the thumb placement in geometry(). Only the track and thumb lengths are used, so the
// result does not depend on the current pos. Adding room / 2 rounds to the nearest position: with
// the 200-pixel example, a thumb start of 89 gives (30 * 73 + 63) / 126 = 17.
SHORT posFromThumb(HWND hwnd, const ScrollState& s, LONG thumbFrom) {
    const Geometry g = geometry(hwnd, s, s.pos);
    const LONG room = g.trackLength - g.thumbLength;
    if (room <= 0) return s.first;
    const LONG range = s.last - s.first;
    const LONG at = std::clamp<LONG>(thumbFrom - g.trackFrom, 0, room);
    return static_cast<SHORT>(s.first + (range * at + room / 2) / room);
}

// A rectangle along the bar from d0 to d1 (distances from the back end).
RECTL alongRect(HWND hwnd, LONG d0, LONG d1) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // The window's y axis grows upwards while distances grow downwards, hence the swap: on a bar
    // 200 high, 0 to 16 becomes y 184 to 200.
    if (vertical(hwnd)) return {0, r.yTop - d1, r.xRight, r.yTop - d0};
    return {d0, 0, d1, r.yTop};
}

void drawArrow(HPS hps, const RECTL& box, bool vert, bool back, bool enabled, bool pressed) {
    fillRect(hps, box, kFaceColor);
    drawBevel(hps, box, !pressed, 1);
    const LONG color = enabled ? CLR_BLACK : kShadowColor;
    const LONG cx = (box.xLeft + box.xRight) / 2, cy = (box.yBottom + box.yTop) / 2;
    // A quarter of the shorter side, at least 2. For a 16-pixel box that is 4 rows, 1, 3, 5 and 7
    // pixels wide, with offsets -2 to 1 for a back arrow, so the tip lies towards the back end.
    const LONG size = std::max<LONG>(2, std::min(box.xRight - box.xLeft, box.yTop - box.yBottom) / 4);
    for (LONG i = 0; i < size; ++i) {
        // Row i of a triangle pointing back (up / left) or forward (down / right).
        const LONG off = back ? i - size / 2 : size / 2 - i;
        if (vert)
            fillRect(hps, {cx - i, cy - off, cx + i + 1, cy - off + 1}, color);
        else
            fillRect(hps, {cx + off, cy - i, cx + off + 1, cy + i + 1}, color);
    }
}

void paint(HWND hwnd, ScrollState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    const bool v = vertical(hwnd);
    // An empty range looks the same as a disabled bar: grey arrows and no thumb.
    const bool enabled = !isWindowInputDisabled(hwnd) && s.last > s.first;
    const SHORT shownPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
    const Geometry g = geometry(hwnd, s, shownPos);
    fillRect(ps.hps(), alongRect(hwnd, g.trackFrom, g.trackFrom + g.trackLength), kFaceColor);
    fillRect(ps.hps(), alongRect(hwnd, g.trackFrom, g.trackFrom + g.trackLength), CLR_PALEGRAY);
    drawArrow(ps.hps(), alongRect(hwnd, 0, g.arrow), v, true, enabled, s.pressed == Part::LineBack);
    drawArrow(ps.hps(), alongRect(hwnd, g.length - g.arrow, g.length), v, false, enabled,
              s.pressed == Part::LineForward);
    if (enabled) {
        const RECTL thumb = alongRect(hwnd, g.thumbFrom, g.thumbFrom + g.thumbLength);
        fillRect(ps.hps(), thumb, kFaceColor);
        outlineRect(ps.hps(), thumb, CLR_BLACK);
        drawBevel(ps.hps(), insetRect(thumb, 1), true, 1);
    }
}

}  // namespace

MRESULT ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        states().create(hwnd);
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        states().destroy(hwnd);
        return MRESULT{};
    }
    ScrollState* sp = states().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    ScrollState& s = *sp;
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, s);
            return MRESULT{};
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: {
            if (isWindowInputDisabled(hwnd)) return MRFROMLONG(TRUE);
            const LONG d = along(hwnd, mp1);
            s.pressed = partAt(hwnd, s, d);
            if (s.pressed == Part::None) return MRFROMLONG(TRUE);
            // Capture keeps the moves and the release coming here after the pointer leaves the
            // bar; without it pressed could stay set.
            WinSetCapture(HWND_DESKTOP, hwnd);
            if (s.pressed == Part::Thumb) {
                // Remembering where the thumb was taken stops it jumping to the pointer: with the
                // thumb at 79 and a press at 90 the offset is 11, so moving to 100 puts the thumb
                // at 89.
                s.grabOffset = d - geometry(hwnd, s, s.pos).thumbFrom;
                s.trackPos = s.pos;
            } else {
                report(hwnd, commandOf(s.pressed), s.pos);
            }
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            if (s.pressed == Part::Thumb) {
                const SHORT p = posFromThumb(hwnd, s, along(hwnd, mp1) - s.grabOffset);
                // Several pixels can map to one position, so the owner hears only of real changes.
                if (p != s.trackPos) {
                    s.trackPos = p;
                    WinInvalidateRect(hwnd, nullptr, FALSE);
                    report(hwnd, SB_SLIDERTRACK, p);
                }
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP: {
            if (s.pressed == Part::None) return MRFROMLONG(TRUE);
            const Part was = s.pressed;
            // Cleared before the reports, so a repaint they cause shows pos rather than the drag
            // position. If the owner does not adopt the final position, the thumb goes back to
            // pos.
            s.pressed = Part::None;
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            if (was == Part::Thumb) report(hwnd, SB_SLIDERPOSITION, s.trackPos);
            // Reads pos afresh, so it carries whatever the owner set while handling the previous
            // report.
            report(hwnd, SB_ENDSCROLL, s.pos);
            return MRFROMLONG(TRUE);
        }
        case WM_CHAR: {
            const CHARMSG c = charMsg(mp1, mp2);
            if ((c.fs & KC_KEYUP) || !(c.fs & KC_VIRTUALKEY)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            const bool v = vertical(hwnd);
            USHORT cmd = 0;
            // Arrow keys across the bar's direction are left to the default procedure; the page
            // keys work in both orientations.
            if (c.vkey == (v ? VK_UP : VK_LEFT))
                cmd = SB_LINEUP;
            else if (c.vkey == (v ? VK_DOWN : VK_RIGHT))
                cmd = SB_LINEDOWN;
            else if (c.vkey == VK_PAGEUP)
                cmd = SB_PAGEUP;
            else if (c.vkey == VK_PAGEDOWN)
                cmd = SB_PAGEDOWN;
            if (!cmd) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            report(hwnd, cmd, s.pos);
            report(hwnd, SB_ENDSCROLL, s.pos);
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_SCROLLBAR);
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case SBM_SETSCROLLBAR: {
            const auto a = static_cast<SHORT>(SHORT1FROMMP(mp2)), b = static_cast<SHORT>(SHORT2FROMMP(mp2));
            // The limits may come in either order, and std::clamp needs them sorted: 30 and 0
            // become 0..30, and a requested pos of 45 then becomes 30.
            s.first = std::min(a, b);
            s.last = std::max(a, b);
            s.pos = std::clamp(static_cast<SHORT>(SHORT1FROMMP(mp1)), s.first, s.last);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        // Sends nothing to the owner, so an owner may set the position while handling a report
        // without starting a loop.
        case SBM_SETPOS:
            s.pos = std::clamp(static_cast<SHORT>(SHORT1FROMMP(mp1)), s.first, s.last);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case SBM_QUERYPOS:
            // During a drag this is still the committed position; the provisional one travels only
            // in SB_SLIDERTRACK and SB_SLIDERPOSITION.
            return MRFROMSHORT(static_cast<USHORT>(s.pos));
        case SBM_QUERYRANGE:
            return MRFROM2SHORT(static_cast<USHORT>(s.first), static_cast<USHORT>(s.last));
        case SBM_SETTHUMBSIZE:
            s.visible = SHORT1FROMMP(mp1);
            s.total = SHORT2FROMMP(mp1);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
