/*
 * Runs push buttons, check boxes and radio buttons from one window procedure. WM_CREATE makes a
 * ButtonState for the window and later messages look it up again. A pointer or space-bar press
 * only sets the pressed look; its release ends in click, which BM_CLICK calls directly, and which
 * posts a command for push buttons or updates the check and notifies the owner for the rest.
 * Changes of look and check go through setHilite and setCheck, which invalidate the window so that
 * paint redraws it from the state and the style bits.
 */
#include "pm/controls/button.h"

#include <cmath>
#include <string>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

struct ButtonState {
    USHORT check = 0;     // 0 unchecked, 1 checked, 2 indeterminate
    bool hilite = false;  // drawn pressed
    // The pointer went down here and its release has not come yet; a release without this is no
    // click.
    bool tracking = false;
    // Set while space is held, and dropped without a click if the focus leaves first.
    bool spaceDown = false;
};

ControlStates<ButtonState>& states() {
    static ControlStates<ButtonState> s;
    return s;
}

// The low four bits hold a number, not separate flags, so they are masked out and compared whole:
// style 0x0404 gives 4, BS_AUTORADIOBUTTON, with the BS_DEFAULT bit left aside.
ULONG kind(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
}

bool isRadio(ULONG k) {
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

// A radio button's mark is round: a sunken ring (shadow above, light below) around the face, and
// a dot when it is chosen. Drawn row by row so that it stays pixel-exact.
void drawRadioMark(HPS hps, const RECTL& box, LONG face, bool chosen) {
    const LONG size = box.xRight - box.xLeft;
    // For a box of 13 pixels c is 6 and outer 6.5: pixels farther than 6.5 from the centre are
    // skipped, which leaves the corners as they were, those beyond 4.5 form the ring and those
    // within 2.5 the dot.
    const double c = (size - 1) / 2.0, outer = size / 2.0;
    for (LONG row = 0; row < size; ++row) {
        for (LONG col = 0; col < size; ++col) {
            const double dx = col - c, dy = row - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > outer) continue;
            LONG color = face;
            // Rows count upwards from yBottom, so dy > 0 is the upper half; the middle row is
            // split, its left end in shadow and its right end light.
            if (d > outer - 2) color = dy > 0 || (dy == 0 && dx < 0) ? kShadowColor : CLR_WHITE;
            if (chosen && d <= outer - 4) color = CLR_BLACK;
            fillRect(hps, {box.xLeft + col, box.yBottom + row, box.xLeft + col + 1, box.yBottom + row + 1},
                     color);
        }
    }
}
bool isCheck(ULONG k) {
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

// The early return matters while the pointer is dragged: WM_MOUSEMOVE calls this for each move,
// and only crossing the edge causes a repaint.
void setHilite(HWND hwnd, ButtonState& s, bool on) {
    if (s.hilite == on) return;
    s.hilite = on;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Tells the owner nothing, so a program's own BM_SETCHECK raises no BN_CLICKED.
void setCheck(HWND hwnd, ButtonState& s, USHORT check) {
    if (s.check == check) return;
    s.check = check;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// What a completed press does: a push button posts its command, the others change and notify.
void click(HWND hwnd, bool byPointer) {
    ButtonState* s = states().find(hwnd);
    // BM_CLICK comes here without the mouse path's test, so a disabled button has to be turned
    // away at this point too.
    if (!s || isWindowInputDisabled(hwnd)) return;
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG k = style & BS_PRIMARYSTYLES;
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    if (k == BS_PUSHBUTTON || k == BS_USERBUTTON) {
        const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        // BS_SYSCOMMAND wins when BS_HELP is set as well.
        const ULONG msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : (style & BS_HELP) ? WM_HELP : WM_COMMAND;
        // Posted, not sent: the owner acts on the command after this call has returned. The second
        // half of mp2 is 1 for a pointer click and 0 for the space bar or BM_CLICK.
        WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer ? 1 : 0));
        return;
    }
    // Only the auto styles change themselves; BS_CHECKBOX, BS_RADIOBUTTON and BS_3STATE just
    // notify, leaving the mark to a BM_SETCHECK.
    if (k == BS_AUTOCHECKBOX) setCheck(hwnd, *s, s->check ? 0 : 1);
    // Cycles through 0, 1 and 2 and back: (2 + 1) % 3 is 0.
    if (k == BS_AUTO3STATE) setCheck(hwnd, *s, static_cast<USHORT>((s->check + 1) % 3));
    if (k == BS_AUTORADIOBUTTON) {
        // The other buttons are cleared through their states, not by a click, so the owner hears
        // only from the chosen one.
        for (HWND other : radioGroupOf(hwnd))
            if (ButtonState* o = states().find(other); o && other != hwnd) setCheck(other, *o, 0);
        setCheck(hwnd, *s, 1);
    }
    // Comes after the change, so an owner that asks for the check on BN_CLICKED gets the new
    // value.
    notifyOwner(hwnd, BN_CLICKED);
}

void paint(HWND hwnd, ButtonState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    const ULONG k = style & BS_PRIMARYSTYLES;
    const bool disabled = isWindowInputDisabled(hwnd);
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const std::string text = windowText(hwnd);
    const LONG back = presColorIndex(hwnd, PP_BACKGROUNDCOLORINDEX, kFaceColor);
    const LONG fore = presColorIndex(hwnd, PP_FOREGROUNDCOLORINDEX, CLR_BLACK);
    const ULONG textFlags = DT_MNEMONIC | DT_VCENTER | (disabled ? DT_HALFTONE : 0);
    fillRect(ps.hps(), r, back);
    if (k == BS_PUSHBUTTON || k == BS_USERBUTTON) {
        RECTL face = r;
        // The default button gives its outermost pixel to an extra black outline, so the face
        // inside shrinks by one on each side.
        if (style & BS_DEFAULT) {
            outlineRect(ps.hps(), face, CLR_BLACK);
            face = insetRect(face, 1);
        }
        if (!(style & BS_NOBORDER)) {
            outlineRect(ps.hps(), face, CLR_BLACK);
            drawBevel(ps.hps(), insetRect(face, 1), !s.hilite, 2);
        }
        RECTL label = insetRect(face, 3);
        // Moves the label one pixel right and down with the pressed face; y grows upwards, so down
        // is minus.
        if (s.hilite) label.xLeft += 1, label.xRight += 1, label.yBottom -= 1, label.yTop -= 1;
        WinDrawText(ps.hps(), -1, text.c_str(), &label, fore, back, textFlags | DT_CENTER);
        if (focused) drawFocusRect(ps.hps(), insetRect(face, 4));
        return;
    }
    // Check boxes and radio buttons: a mark on the left, the text beside it.
    const LONG box = std::min<LONG>(13, r.yTop - r.yBottom);
    // Centres the mark: in a window 20 high the 13-pixel box starts at y 3. In a window lower than
    // 13 the box shrinks to the height.
    const LONG y0 = r.yBottom + (r.yTop - r.yBottom - box) / 2;
    const RECTL mark{r.xLeft, y0, r.xLeft + box, y0 + box};
    if (isRadio(k)) {
        drawRadioMark(ps.hps(), mark, s.hilite || disabled ? kFaceColor : CLR_WHITE, s.check != 0);
    } else {
        fillRect(ps.hps(), insetRect(mark, 2), s.hilite || disabled ? kFaceColor : CLR_WHITE);
        drawBevel(ps.hps(), mark, false, 2);
        if (s.check == 1) {
            // A tick: a short stroke down to the right, then a long one up.
            const LONG x = mark.xLeft + 3, y = mark.yBottom + 5;
            // Counted from the mark's lower left corner, this covers columns 3 to 5 falling from y
            // 5 to 3, and the next loop columns 6 to 10 rising from y 3 to 7, each column two
            // pixels high.
            for (LONG i = 0; i < 3; ++i) fillRect(ps.hps(), {x + i, y - i, x + i + 1, y - i + 2}, CLR_BLACK);
            for (LONG i = 0; i < 5; ++i)
                fillRect(ps.hps(), {x + 3 + i, y - 2 + i, x + 4 + i, y + i}, CLR_BLACK);
        } else if (s.check == 2) {
            fillRect(ps.hps(), insetRect(mark, 4), kShadowColor);
        }
    }
    RECTL label{mark.xRight + 4, r.yBottom, r.xRight, r.yTop};
    WinDrawText(ps.hps(), -1, text.c_str(), &label, fore, back, textFlags);
    if (focused && !text.empty()) {
        RECTL extent = label;
        // DT_QUERYEXTENT only measures: it sets extent to the text's own rectangle, so the focus
        // frame fits the words and not the whole label area.
        WinDrawText(ps.hps(), -1, text.c_str(), &extent, fore, back, textFlags | DT_QUERYEXTENT);
        drawFocusRect(ps.hps(), {extent.xLeft - 1, extent.yBottom - 1, extent.xRight + 1, extent.yTop + 1});
    }
}

}  // namespace

// Walks the siblings and restarts the list at each WS_GROUP until hwnd has been met; the next
// WS_GROUP then ends the walk. With radio buttons A (WS_GROUP), B, C (WS_GROUP) and D, asking for
// D collects A and B, drops them at C and returns C and D. Only radio buttons are kept, so a hwnd
// of another kind is not in its own result.
std::vector<HWND> radioGroupOf(HWND hwnd) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    std::vector<HWND> siblings = childWindows(parent);
    // Children are kept topmost first; creation order is the reverse.
    std::vector<HWND> ordered(siblings.rbegin(), siblings.rend());
    std::vector<HWND> group;
    bool inGroup = false;
    for (HWND w : ordered) {
        const ULONG style = WinQueryWindowULong(w, QWL_STYLE);
        if (style & WS_GROUP) {
            if (inGroup) break;
            group.clear();
        }
        char cls[8] = {};
        WinQueryClassName(w, sizeof cls, cls);
        // The low style bits mean other things in other classes, so the class is checked before
        // they are read as a button kind.
        const bool radio = std::string(cls) == WC_BUTTON && isRadio(style & BS_PRIMARYSTYLES);
        if (radio) group.push_back(w);
        if (w == hwnd) inGroup = true;
    }
    return group;
}

MRESULT ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            states().create(hwnd);
            return MRESULT{};
        case WM_DESTROY:
            states().destroy(hwnd);
            return MRESULT{};
        default:
            break;
    }
    ButtonState* s = states().find(hwnd);
    // There is no state before WM_CREATE or after WM_DESTROY; such messages get the default
    // handling.
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const ULONG k = kind(hwnd);
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, *s);
            return MRESULT{};
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
            if (isWindowInputDisabled(hwnd)) return MRFROMLONG(TRUE);
            if (!(WinQueryWindowULong(hwnd, QWL_STYLE) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
            s->tracking = true;
            // The capture keeps the moves and the release coming here after the pointer has left
            // the window, which the tracking below depends on.
            WinSetCapture(HWND_DESKTOP, hwnd);
            setHilite(hwnd, *s, true);
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            if (s->tracking) {
                RECTL r;
                WinQueryWindowRect(hwnd, &r);
                // Captured coordinates can lie left of or below the window: the cast to SHORT
                // turns 65531 back into -5, which pointInRect can then see as outside.
                setHilite(hwnd, *s,
                          pointInRect(r, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                      static_cast<SHORT>(SHORT2FROMMP(mp1))));
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP: {
            if (!s->tracking) return MRFROMLONG(TRUE);
            s->tracking = false;
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            const bool inside =
                pointInRect(r, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
            setHilite(hwnd, *s, false);
            // Letting go outside the button cancels the press. The click comes last, so s is not
            // used again once the owner has been told.
            if (inside) click(hwnd, true);
            return MRFROMLONG(TRUE);
        }
        case WM_CHAR: {
            const CHARMSG c = charMsg(mp1, mp2);
            const bool space = (c.fs & KC_VIRTUALKEY) && c.vkey == VK_SPACE && !(c.fs & (KC_CTRL | KC_ALT));
            if (space) {
                // Key repeat sends further downs while space is held; they change nothing, and the
                // click waits for the release.
                if (!(c.fs & KC_KEYUP)) {
                    s->spaceDown = true;
                    setHilite(hwnd, *s, true);
                } else if (s->spaceDown) {
                    s->spaceDown = false;
                    setHilite(hwnd, *s, false);
                    click(hwnd, false);
                }
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case WM_SETFOCUS:
            // A zero in mp2 means the focus is going away. The release of space will then reach
            // another window, so the press is dropped here; otherwise the button would stay drawn
            // pressed.
            if (!SHORT1FROMMP(mp2) && s->spaceDown) {
                s->spaceDown = false;
                setHilite(hwnd, *s, false);
            }
            // Needed on gaining the focus as well as on losing it, since paint draws the focus
            // frame.
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_QUERYDLGCODE: {
            const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
            if (isRadio(k)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
            if (isCheck(k)) return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
            return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
        }
        case BM_CLICK:
            click(hwnd, false);
            return MRFROMLONG(TRUE);
        case BM_QUERYCHECK:
            return MRFROMSHORT(s->check);
        case BM_SETCHECK: {
            const USHORT old = s->check;
            // Limits the value to what the kind can show: 5 becomes 2 on a three-state button and
            // 1 on the others. Setting a radio button this way leaves the rest of its group as it
            // was.
            setCheck(hwnd, *s,
                     static_cast<USHORT>(
                         std::min<USHORT>(SHORT1FROMMP(mp1), k == BS_3STATE || k == BS_AUTO3STATE ? 2 : 1)));
            return MRFROMSHORT(old);
        }
        case BM_QUERYCHECKINDEX: {
            // The index counts from 0 within the group; -1, returned as 0xFFFF, means either that
            // this is no radio button or that none in the group is checked.
            if (!isRadio(k)) return MRFROMSHORT(static_cast<USHORT>(-1));
            SHORT index = 0;
            for (HWND b : radioGroupOf(hwnd)) {
                if (WinSendMsg(b, BM_QUERYCHECK, MPVOID, MPVOID))
                    return MRFROMSHORT(static_cast<USHORT>(index));
                ++index;
            }
            return MRFROMSHORT(static_cast<USHORT>(-1));
        }
        case BM_QUERYHILITE:
            return MRFROMLONG(s->hilite ? TRUE : FALSE);
        case BM_SETHILITE: {
            const bool old = s->hilite;
            setHilite(hwnd, *s, SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(old ? TRUE : FALSE);
        }
        case BM_SETDEFAULT:
            if (k == BS_PUSHBUTTON || k == BS_USERBUTTON) {
                // The last argument is the mask, so only the BS_DEFAULT bit changes.
                WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
