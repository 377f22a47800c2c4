/*
 * Builds a combo box out of two child windows, an entry field and a list box, and makes them act
 * as one control. Messages in the LM_ and EM_ ranges are passed to the child concerned, and the
 * WM_CONTROL codes that the children send are turned into CBN_ codes for the owner. The drop-down
 * kinds open and close by changing the window's own height: showList resizes it, WM_SIZE records
 * the height a program asks for, and both place the children through layout.
 */
#include "pm/controls/combo_box.h"

#include <algorithm>
#include <string>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/list_box.h"
#include "pm/controls/scroll_bar.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

struct ComboState {
    // The combo box is both parent and owner of these, so their WM_CONTROL messages come to
    // ComboBoxWindowProc.
    HWND entry, list;
    // Height with the list dropped, remembered while the window is shrunk to its entry row.
    LONG fullHeight = 0;
    bool dropped = false;
    bool resizing = false;  // our own size changes are not the program's
};

ControlStates<ComboState>& states() {
    static ControlStates<ComboState> s;
    return s;
}

// CBS_DROPDOWNLIST is tested first, so it wins if both drop-down bits are set.
ULONG kind(HWND hwnd) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (style & CBS_DROPDOWNLIST) return CBS_DROPDOWNLIST;
    if (style & CBS_DROPDOWN) return CBS_DROPDOWN;
    return CBS_SIMPLE;
}

LONG entryHeight() {
    return controlLineHeight() + 8;
}

// Zero also tells paint that there is no arrow to draw.
LONG buttonWidth(HWND hwnd) {
    return kind(hwnd) == CBS_SIMPLE ? 0 : kScrollBarSize;
}

// Places the children for the combo box's present size.
void layout(HWND hwnd, ComboState& s) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // y grows upwards, so the entry row hangs from the top edge. With an entry height of 24 and a
    // fullHeight of 120, a dropped box has r.yTop 120 and its list fills y 0 to 96; a closed one
    // has r.yTop 24 and its list lies at -96 to 0, below the window.
    const LONG eh = std::min(entryHeight(), r.yTop);
    WinSetWindowPos(s.entry, HWND_TOP, 0, r.yTop - eh, std::max<LONG>(0, r.xRight - buttonWidth(hwnd)), eh,
                    SWP_MOVE | SWP_SIZE);
    const LONG listHeight = std::max<LONG>(0, s.fullHeight - eh);
    WinSetWindowPos(s.list, HWND_TOP, 0, r.yTop - eh - listHeight, r.xRight, listHeight, SWP_MOVE | SWP_SIZE);
}

// Opens or closes the list: the window grows downwards or shrinks back to the entry row.
void showList(HWND hwnd, ComboState& s, bool show) {
    // A simple box, or a list already in the wanted state, is left alone, so callers need not
    // check first and no second CBN_SHOWLIST goes out.
    if (kind(hwnd) == CBS_SIMPLE || s.dropped == show) return;
    s.dropped = show;
    SWP p;
    WinQueryWindowPos(hwnd, &p);
    // The top edge stays put while the height changes: a box at y 100 and 120 high has its top at
    // 220, and closes to 24 high at y 196.
    const LONG top = p.y + p.cy;
    const LONG cy = show ? s.fullHeight : std::min(entryHeight(), s.fullHeight);
    // Resizing brings a WM_SIZE to this same window; without the flag it would take the closed
    // height for the program's, and fullHeight would be lost.
    s.resizing = true;
    // SWP_ZORDER is given only on opening, to bring the dropped list above the windows beside it.
    WinSetWindowPos(hwnd, HWND_TOP, p.x, top - cy, p.cx, cy, SWP_MOVE | SWP_SIZE | (show ? SWP_ZORDER : 0));
    s.resizing = false;
    WinShowWindow(s.list, show);
    layout(hwnd, s);
    if (show) notifyOwner(hwnd, CBN_SHOWLIST);
}

// Negative when nothing is selected: the cast to SHORT makes 0xFFFF a -1 that the callers can test
// for.
SHORT selectedIndex(const ComboState& s) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(s.list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
}

void copySelectionToEntry(ComboState& s) {
    const SHORT i = selectedIndex(s);
    if (i < 0) return;
    char buffer[256];
    // The buffer's size goes along as the limit, so a longer item is cut in the entry field.
    WinSendMsg(s.list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof buffer),
               MPFROMP(buffer));
    WinSetWindowText(s.entry, buffer);
    // Selects the whole text, so that typing replaces it.
    WinSendMsg(s.entry, EM_SETSEL, MPFROM2SHORT(0, 0xffff), MPVOID);
}

// Moves the selection without wrapping: with 5 items, a step down from index 4 gives 5, clamped
// back to 4. With nothing selected, either direction chooses item 0. The entry field is not
// written here but when the list reports LN_SELECT.
void step(ComboState& s, int by) {
    const auto n = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    if (n <= 0) return;
    const SHORT at = selectedIndex(s);
    const SHORT next = static_cast<SHORT>(std::clamp(at < 0 ? 0 : at + by, 0, n - 1));
    WinSendMsg(s.list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(next)), MPFROMSHORT(TRUE));
}

void paint(HWND hwnd) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    fillRect(ps.hps(), r, presColorIndex(hwnd, PP_BACKGROUNDCOLORINDEX, kFaceColor));
    const LONG bw = buttonWidth(hwnd);
    if (bw == 0) return;
    const LONG eh = std::min(entryHeight(), r.yTop);
    const RECTL button{r.xRight - bw, r.yTop - eh, r.xRight, r.yTop};
    fillRect(ps.hps(), button, kFaceColor);
    outlineRect(ps.hps(), button, CLR_BLACK);
    drawBevel(ps.hps(), insetRect(button, 1), true, 1);
    const LONG cx = (button.xLeft + button.xRight) / 2, cy = (button.yBottom + button.yTop) / 2;
    // Rows of 7, 5, 3 and 1 pixels, each one lower than the last, make a triangle that points
    // down.
    for (LONG i = 0; i < 4; ++i)
        fillRect(ps.hps(), {cx - 3 + i, cy + 1 - i, cx + 4 - i, cy + 2 - i}, CLR_BLACK);
}

// The entry field of a drop-down list only shows the choice: a click on it drops the list.
MRESULT ComboEntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if ((msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) && !isWindowInputDisabled(hwnd)) {
        const HWND combo = WinQueryWindow(hwnd, QW_PARENT);
        if (ComboState* s = states().find(combo); s && kind(combo) == CBS_DROPDOWNLIST) {
            // The focus moves first. ComboBoxWindowProc leaves the list open while the focus is on
            // either child, so the toggle below still starts from the state the user saw.
            WinSetFocus(HWND_DESKTOP, hwnd);
            showList(combo, *s, !s->dropped);
            return MRFROMLONG(TRUE);
        }
    }
    return EntryFieldWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT ComboBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        ComboState& s = states().create(hwnd);
        const auto* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
        const ULONG style = cs ? cs->flStyle : 0;
        s.fullHeight = cs ? cs->cy : 0;
        const ULONG entryStyle =
            WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL | ((style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
        // Both children are created without a size; layout gives them their places.
        s.entry = WinCreateWindow(hwnd, WC_ENTRYFIELD, cs ? cs->pszText : nullptr, entryStyle, 0, 0, 0, 0,
                                  hwnd, HWND_TOP, CBID_EDIT, nullptr, nullptr);
        const bool simple = !(style & (CBS_DROPDOWN | CBS_DROPDOWNLIST));
        s.list = WinCreateWindow(hwnd, WC_LISTBOX, nullptr, simple ? WS_VISIBLE : 0, 0, 0, 0, 0, hwnd,
                                 HWND_TOP, CBID_LIST, nullptr, nullptr);
        if (s.entry) WinSubclassWindow(s.entry, ComboEntryProc);
        // Returning TRUE from WM_CREATE stops the creation when either child is missing, so the
        // code below uses both handles without checking them.
        return s.entry && s.list ? MRESULT{} : MRFROMLONG(TRUE);
    }
    if (msg == WM_DESTROY) {
        states().destroy(hwnd);
        return MRESULT{};
    }
    ComboState* sp = states().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    ComboState& s = *sp;
    // Both tests rely on the message numbers of a family being contiguous: one numbered outside
    // its range would miss the child and fall to the switch below.
    if (msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL) return WinSendMsg(s.list, msg, mp1, mp2);
    if (msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE) return WinSendMsg(s.entry, msg, mp1, mp2);
    switch (msg) {
        case WM_PAINT:
            paint(hwnd);
            return MRESULT{};
        case WM_SIZE:
            if (!s.resizing) {
                // The program sized it: that is the height with the list dropped.
                SWP p;
                WinQueryWindowPos(hwnd, &p);
                s.fullHeight = p.cy;
                if (kind(hwnd) != CBS_SIMPLE && !s.dropped) {
                    // A closed box keeps the new height in fullHeight and shrinks back to the
                    // entry row, top edge fixed. That resize brings a second WM_SIZE, which the
                    // flag lets through to layout only.
                    s.resizing = true;
                    const LONG cy = std::min(entryHeight(), p.cy);
                    WinSetWindowPos(hwnd, HWND_TOP, p.x, p.y + p.cy - cy, p.cx, cy, SWP_MOVE | SWP_SIZE);
                    s.resizing = false;
                }
            }
            layout(hwnd, s);
            return MRESULT{};
        case WM_SETFOCUS:
            // The combo box hands the focus on, so keys go to the entry field first and come back
            // here as WM_CHAR when it has no use for them.
            if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, s.entry);
            return MRESULT{};
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
        case WM_SETWINDOWPARAMS:
        case WM_QUERYWINDOWPARAMS:
            // The text of the combo box is thus the text of its entry field.
            return WinSendMsg(s.entry, msg, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
            // The arrow beside the entry field.
            if (!isWindowInputDisabled(hwnd)) {
                showList(hwnd, s, !s.dropped);
                WinSetFocus(HWND_DESKTOP, s.entry);
            }
            return MRFROMLONG(TRUE);
        case WM_CONTROL: {
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            // A dropped list closes when the input leaves the combo box for another window.
            if ((id == CBID_EDIT && code == EN_KILLFOCUS) || (id == CBID_LIST && code == LN_KILLFOCUS)) {
                // A move between the two children, or to the combo box itself, does not count as
                // leaving.
                const HWND focus = WinQueryFocus(HWND_DESKTOP);
                if (focus != s.entry && focus != s.list && focus != hwnd) showList(hwnd, s, false);
            }
            if (id == CBID_EDIT) {
                if (code == EN_CHANGE) notifyOwner(hwnd, CBN_EFCHANGE);
                if (code == EN_SCROLL) notifyOwner(hwnd, CBN_EFSCROLL);
            } else if (id == CBID_LIST) {
                if (code == LN_SELECT) {
                    // Copied before the owner is told, so that on CBN_LBSELECT the entry field
                    // already holds the new text.
                    copySelectionToEntry(s);
                    notifyOwner(hwnd, CBN_LBSELECT);
                    // A choice made with the mouse in the dropped list closes it.
                    if (s.dropped && WinQueryFocus(HWND_DESKTOP) == s.list) {
                        // With the focus in the entry field, as when its arrow keys reach step,
                        // the list stays open.
                        showList(hwnd, s, false);
                        WinSetFocus(HWND_DESKTOP, s.entry);
                    }
                }
                if (code == LN_SCROLL) notifyOwner(hwnd, CBN_LBSCROLL);
                if (code == LN_ENTER) {
                    showList(hwnd, s, false);
                    WinSetFocus(HWND_DESKTOP, s.entry);
                    notifyOwner(hwnd, CBN_ENTER);
                }
            }
            return MRESULT{};
        }
        case WM_CHAR: {
            // Keys the entry field left: the list's keys, then the owner's.
            const CHARMSG c = charMsg(mp1, mp2);
            // Releases are skipped here, or each key would act twice.
            if (!(c.fs & KC_KEYUP) && (c.fs & KC_VIRTUALKEY)) {
                const bool alt = c.fs & KC_ALT;
                if (alt && (c.vkey == VK_DOWN || c.vkey == VK_UP)) {
                    // On a simple box showList does nothing, but the key still counts as used.
                    showList(hwnd, s, !s.dropped);
                    return MRFROMLONG(TRUE);
                }
                if (!alt && (c.vkey == VK_DOWN || c.vkey == VK_UP)) {
                    // This does not depend on s.dropped, so the arrows change the choice with the
                    // list closed too.
                    step(s, c.vkey == VK_DOWN ? 1 : -1);
                    return MRFROMLONG(TRUE);
                }
                if (s.dropped && (c.vkey == VK_ESC || c.vkey == VK_NEWLINE || c.vkey == VK_ENTER)) {
                    // Esc closes the list without CBN_ENTER, and does not bring back the text that
                    // earlier selections replaced. With the list closed these keys are not used up
                    // here.
                    showList(hwnd, s, false);
                    if (c.vkey != VK_ESC) notifyOwner(hwnd, CBN_ENTER);
                    return MRFROMLONG(TRUE);
                }
                // A simple box reports Enter without using it up, so the key still reaches the
                // default procedure.
                if (kind(hwnd) == CBS_SIMPLE && (c.vkey == VK_NEWLINE || c.vkey == VK_ENTER))
                    notifyOwner(hwnd, CBN_ENTER);
            }
            // Space and the control codes, 32 and below, are left out, as are characters typed
            // with Ctrl or Alt.
            if (!(c.fs & KC_KEYUP) && (c.fs & KC_CHAR) && !(c.fs & KC_VIRTUALKEY) && (c.chr & 0xff) > ' ' &&
                kind(hwnd) == CBS_DROPDOWNLIST && !(c.fs & (KC_CTRL | KC_ALT))) {
                // A letter chooses the next item starting with it, as in the list (which hands
                // every other key back to its owner, the combo box).
                WinSendMsg(s.list, WM_CHAR, mp1, mp2);
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case CBM_SHOWLIST:
            showList(hwnd, s, SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(TRUE);
        case CBM_ISLISTSHOWING:
            // A simple box has its list in view all the time, though its dropped flag stays false.
            return MRFROMLONG(kind(hwnd) == CBS_SIMPLE || s.dropped);
        case CBM_HILITE:
            // The range 0 to 0xFFFF marks the whole text; 0 to 0 leaves an empty selection at the
            // start.
            return WinSendMsg(s.entry, EM_SETSEL,
                              SHORT1FROMMP(mp1) ? MPFROM2SHORT(0, 0xffff) : MPFROM2SHORT(0, 0), MPVOID);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
