/*
 * Runs a single-line text field by turning window messages into changes of a per-window state and
 * painting from that state. Typing, deleting and pasting go through replaceSelection, and caret
 * moves go through moveCursor; both finish in refresh, which scrolls, invalidates and then places
 * the caret. The anchor, the cursor and the first shown character are indices into the text, so
 * code that shortens the text must also bring them back within its length. The state lives from
 * WM_CREATE to WM_DESTROY, and messages outside that span get default handling.
 */
#include "pm/controls/entry_field.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pm/controls/clipboard.h"
#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/text_editor.h"
#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/font.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

// The selection is the range between anchor and cursor, in either order, and is empty when they
// are equal. Use selMin and selMax wherever the lower or upper end is meant.
struct EntryState {
    std::string text;
    std::size_t limit = kDefaultEntryLimit;
    std::size_t anchor = 0;  // the fixed end of the selection
    std::size_t cursor = 0;  // the caret, the moving end
    std::size_t first = 0;   // the first character shown
    bool insert = true;
    bool changed = false;
    bool readonly = false;
    bool tracking = false;
};

// One map serves all entry fields. Each state is held by its own pointer, so a reference to one
// stays valid while other fields are created, but not after its own WM_DESTROY.
ControlStates<EntryState>& states() {
    static ControlStates<EntryState> s;
    return s;
}

ULONG styleOf(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

// What the user sees: the text, or one '*' per character of an unreadable field.
std::string shownText(HWND hwnd, const EntryState& s) {
    // One star per char keeps indices the same in the shown and the real text, so positions
    // measured on one can be used on the other.
    if (styleOf(hwnd) & ES_UNREADABLE) return std::string(s.text.size(), '*');
    return s.text;
}

// The margin of ES_MARGIN: a border and a blank line of pixels around the text.
constexpr LONG kMargin = 3;

// With ES_MARGIN the 3 pixels are the sunken edge, the black outline and one blank pixel, as paint
// draws them. Without it one pixel is still kept free on each side.
RECTL innerRect(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return insetRect(r, (styleOf(hwnd) & ES_MARGIN) ? kMargin : 1);
}

std::size_t selMin(const EntryState& s) {
    return std::min(s.anchor, s.cursor);
}
std::size_t selMax(const EntryState& s) {
    return std::max(s.anchor, s.cursor);
}

LONG widthOf(const std::string& shown, std::size_t from, std::size_t to) {
    if (to <= from) return 0;
    return controlTextWidth(std::string_view(shown).substr(from, to - from));
}

// The x of the first shown character: aligned when the whole text fits, else the left edge.
LONG textOrigin(HWND hwnd, const EntryState& s, const std::string& shown) {
    const RECTL in = innerRect(hwnd);
    const LONG room = in.xRight - in.xLeft;
    const LONG whole = widthOf(shown, 0, shown.size());
    // Alignment applies only to unscrolled text that fits. With an inner rectangle of 3..103 and
    // text 40 wide, right alignment starts at 62, leaving a pixel after the text, and centring
    // starts at 33.
    if (s.first == 0 && whole < room) {
        const ULONG align = styleOf(hwnd) & (ES_CENTER | ES_RIGHT);
        if (align == ES_RIGHT) return in.xRight - whole - 1;
        if (align == ES_CENTER) return in.xLeft + (room - whole) / 2;
    }
    return in.xLeft;
}

// An index before the first shown character gives the x of the text's origin, since the width is
// never measured backwards.
LONG xOfIndex(HWND hwnd, const EntryState& s, std::size_t index) {
    const std::string shown = shownText(hwnd, s);
    return textOrigin(hwnd, s, shown) + widthOf(shown, s.first, std::max(index, s.first));
}

std::size_t indexAtX(HWND hwnd, const EntryState& s, LONG x) {
    const std::string shown = shownText(hwnd, s);
    LONG at = textOrigin(hwnd, s, shown);
    std::size_t i = s.first;
    if (x < at) {
        // Left of the shown text: the field scrolls back one character at a time while dragging.
        return s.first > 0 ? s.first - 1 : 0;
    }
    while (i < shown.size()) {
        const LONG w = controlTextWidth(std::string_view(shown).substr(i, 1));
        // A click on the left half of a character lands before it, one on the right half after it.
        // With an origin of 3 and characters 8 wide, x 6 gives index 0 and x 8 gives index 1. The
        // walk does not stop at the right edge, so dragging beyond it reaches hidden characters
        // and ensureVisible then scrolls to them.
        if (x < at + w / 2) break;
        at += w;
        ++i;
    }
    return i;
}

void updateCaret(HWND hwnd, const EntryState& s) {
    // The caret is created only while this field has the focus, so updates to an unfocused field
    // leave the caret alone.
    if (WinQueryFocus(HWND_DESKTOP) != hwnd) return;
    const RECTL in = innerRect(hwnd);
    const LONG h = std::min(controlLineHeight(), in.yTop - in.yBottom);
    const LONG y = in.yBottom + (in.yTop - in.yBottom - h) / 2;
    LONG cx = 0;
    // In overtype mode the caret is as wide as the character it would replace, or an average
    // character at the end of the text. Insert mode leaves the width at 0.
    if (!s.insert) {
        const std::string shown = shownText(hwnd, s);
        cx = s.cursor < shown.size() ? controlTextWidth(std::string_view(shown).substr(s.cursor, 1))
                                     : controlAveCharWidth();
    }
    WinCreateCursor(hwnd, xOfIndex(hwnd, s, s.cursor), y, cx, h, CURSOR_SOLID | CURSOR_FLASH, &in);
    WinShowCursor(hwnd, TRUE);
}

// Scrolls so that the caret shows; the whole text when it fits.
void ensureVisible(HWND hwnd, EntryState& s) {
    const std::string shown = shownText(hwnd, s);
    const RECTL in = innerRect(hwnd);
    // One pixel is held back so that a caret after the last character still falls inside the
    // field.
    const LONG room = std::max<LONG>(1, in.xRight - in.xLeft - 1);
    const std::size_t before = s.first;
    if (widthOf(shown, 0, shown.size()) < room) s.first = 0;
    // A caret left of the view pulls the view to it; the loop below pushes the view right until
    // the caret fits. With characters 8 wide and a room of 40, a caret at 7 moves first from 0 to
    // 2, as five characters take exactly 40. The loop ends at the latest when first reaches the
    // caret.
    if (s.cursor < s.first) s.first = s.cursor;
    while (s.first < s.cursor && widthOf(shown, s.first, s.cursor) > room) ++s.first;
    if (s.first != before) {
        WinInvalidateRect(hwnd, nullptr, FALSE);
        notifyOwner(hwnd, EN_SCROLL);
    }
}

// The scroll position must be settled before the caret is placed, because the caret's x is
// measured from the first shown character.
void refresh(HWND hwnd, EntryState& s) {
    ensureVisible(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    updateCaret(hwnd, s);
}

// The target may lie beyond the text and is clamped here, so callers can pass cursor + 1 without a
// check. With extend the anchor stays, which grows or shrinks the selection.
void moveCursor(HWND hwnd, EntryState& s, std::size_t to, bool extend) {
    s.cursor = std::min(to, s.text.size());
    if (!extend) s.anchor = s.cursor;
    refresh(hwnd, s);
}

// Replaces the selection with the text (as much of it as the limit lets in). False when nothing
// could change: a read-only field, or a full one (the alarm sounds and the owner hears of it).
bool replaceSelection(HWND hwnd, EntryState& s, std::string insertion) {
    if (s.readonly) return false;
    const std::size_t lo = selMin(s), hi = selMax(s);
    // The selected characters count as free, since they are about to go. With a limit of 10, a
    // text of 9 and 3 selected, 4 characters may come in. Comparing before subtracting keeps the
    // unsigned result from wrapping.
    const std::size_t room = s.limit > s.text.size() - (hi - lo) ? s.limit - (s.text.size() - (hi - lo)) : 0;
    const bool overflow = insertion.size() > room;
    if (overflow) {
        insertion.resize(room);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        notifyOwner(hwnd, EN_OVERFLOW);
        // Nothing fits and nothing is selected, so the text stays untouched and no EN_CHANGE is
        // sent. With a selection the replacement goes ahead, even with a shortened insertion.
        if (insertion.empty() && lo == hi) return false;
    }
    s.text.replace(lo, hi - lo, insertion);
    s.cursor = s.anchor = lo + insertion.size();
    s.changed = true;
    refresh(hwnd, s);
    notifyOwner(hwnd, EN_CHANGE);
    // An insertion that was cut short is still in the text, yet the answer is false; true means
    // that all of it went in.
    return !overflow;
}

void typeChar(HWND hwnd, EntryState& s, char c) {
    if (s.readonly) return;
    // Overtyping selects the character after the caret so that replaceSelection swaps it for the
    // new one. At the end of the text, or with a selection already made, typing works as in insert
    // mode.
    if (!s.insert && s.anchor == s.cursor && s.cursor < s.text.size()) s.anchor = s.cursor + 1;
    if (replaceSelection(hwnd, s, std::string(1, c)) && (styleOf(hwnd) & ES_AUTOTAB) &&
        s.text.size() >= s.limit) {
        // A full auto-tab field moves on to the next item as Tab would.
        WinDefWindowProc(hwnd, WM_CHAR, charMsgMp1(KC_VIRTUALKEY, 1, 0), charMsgMp2(0, VK_TAB));
    }
}

bool copySelection(HWND hwnd, const EntryState& s) {
    // An unreadable field never hands its text out.
    if (selMin(s) == selMax(s) || (styleOf(hwnd) & ES_UNREADABLE)) return false;
    return clipboardSetText(s.text.substr(selMin(s), selMax(s) - selMin(s)));
}

// The copy comes first and must succeed, so text that did not reach the clipboard is not deleted.
// An unreadable field therefore cannot be cut from either.
bool cutSelection(HWND hwnd, EntryState& s) {
    if (s.readonly || !copySelection(hwnd, s)) return false;
    return replaceSelection(hwnd, s, {});
}

bool paste(HWND hwnd, EntryState& s) {
    std::string text = clipboardText();
    // One line only: the clipboard's text up to its first line end.
    text = text.substr(0, text.find_first_of("\r\n"));
    // Text that starts with a line end leaves nothing to paste; returning here keeps the selection
    // from being deleted by an empty insertion.
    if (text.empty()) return false;
    return replaceSelection(hwnd, s, text);
}

// Only blanks and tabs separate words; punctuation belongs to the word it touches.
bool isWordChar(char c) {
    return c != ' ' && c != '\t';
}

// Skips blanks first and then the word before them, ending at a word's start: in "one two  " with
// the caret at 9 it passes 7 and stops at 4.
std::size_t wordLeft(const EntryState& s) {
    std::size_t i = s.cursor;
    while (i > 0 && !isWordChar(s.text[i - 1])) --i;
    while (i > 0 && isWordChar(s.text[i - 1])) --i;
    return i;
}

// Skips the rest of the word and then the blanks after it, ending at the next word's start: in
// "one two" it goes from 0 past 3 to 4.
std::size_t wordRight(const EntryState& s) {
    std::size_t i = s.cursor;
    while (i < s.text.size() && isWordChar(s.text[i])) ++i;
    while (i < s.text.size() && !isWordChar(s.text[i])) ++i;
    return i;
}

MRESULT onChar(HWND hwnd, EntryState& s, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    if (c.fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    const bool shift = c.fs & KC_SHIFT, ctrl = c.fs & KC_CTRL, alt = c.fs & KC_ALT;
    // The space bar has a virtual key as well but must be typed as text, so it goes on to the
    // character branch.
    if ((c.fs & KC_VIRTUALKEY) && c.vkey != VK_SPACE) {
        switch (c.vkey) {
            case VK_LEFT:
                // A plain arrow with a selection only collapses it to the end on that side; the
                // caret takes no further step. Ctrl moves by a word from the caret instead, and
                // Shift keeps the anchor.
                if (!shift && s.anchor != s.cursor && !ctrl)
                    moveCursor(hwnd, s, selMin(s), false);
                else
                    moveCursor(hwnd, s, ctrl ? wordLeft(s) : s.cursor > 0 ? s.cursor - 1 : 0, shift);
                return MRFROMLONG(TRUE);
            case VK_RIGHT:
                if (!shift && s.anchor != s.cursor && !ctrl)
                    moveCursor(hwnd, s, selMax(s), false);
                else
                    moveCursor(hwnd, s, ctrl ? wordRight(s) : s.cursor + 1, shift);
                return MRFROMLONG(TRUE);
            case VK_HOME:
                moveCursor(hwnd, s, 0, shift);
                return MRFROMLONG(TRUE);
            case VK_END:
                moveCursor(hwnd, s, s.text.size(), shift);
                return MRFROMLONG(TRUE);
            case VK_BACKSPACE:
                if (s.anchor == s.cursor) {
                    // The key counts as handled even when there is nothing to delete. The
                    // read-only test must come before the anchor moves, or the refused deletion
                    // would leave a character selected.
                    if (s.cursor == 0 || s.readonly) return MRFROMLONG(TRUE);
                    s.anchor = s.cursor - 1;
                }
                replaceSelection(hwnd, s, {});
                return MRFROMLONG(TRUE);
            case VK_DELETE:
                // Shift+Delete cuts; below, Shift+Insert pastes and Ctrl+Insert copies, while
                // Insert alone switches between inserting and overtyping.
                if (shift) {
                    cutSelection(hwnd, s);
                    return MRFROMLONG(TRUE);
                }
                if (s.anchor == s.cursor) {
                    if (s.cursor >= s.text.size() || s.readonly) return MRFROMLONG(TRUE);
                    s.anchor = s.cursor + 1;
                }
                replaceSelection(hwnd, s, {});
                return MRFROMLONG(TRUE);
            case VK_INSERT:
                if (shift)
                    paste(hwnd, s);
                else if (ctrl)
                    copySelection(hwnd, s);
                else {
                    s.insert = !s.insert;
                    updateCaret(hwnd, s);
                    notifyOwner(hwnd, EN_INSERTMODETOGGLE);
                }
                return MRFROMLONG(TRUE);
            default:
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    if (!(c.fs & KC_CHAR) || alt) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (ctrl) {
        // Folding the case lets these shortcuts work with Shift or Caps Lock on as well.
        switch (std::tolower(c.chr & 0xff)) {
            case 'c':
                copySelection(hwnd, s);
                return MRFROMLONG(TRUE);
            case 'x':
                cutSelection(hwnd, s);
                return MRFROMLONG(TRUE);
            case 'v':
                paste(hwnd, s);
                return MRFROMLONG(TRUE);
            default:
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    const auto ch = static_cast<unsigned char>(c.chr & 0xff);
    // A read-only field passes typed characters on (a drop-down list chooses by them).
    if (ch < 0x20 || ch == 0x7f || s.readonly) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    typeChar(hwnd, s, static_cast<char>(ch));
    return MRFROMLONG(TRUE);
}

void paint(HWND hwnd, EntryState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const ULONG style = styleOf(hwnd);
    const bool disabled = isWindowInputDisabled(hwnd);
    const LONG back = presColorIndex(hwnd, PP_BACKGROUNDCOLORINDEX, CLR_WHITE);
    const LONG fore = disabled ? kShadowColor : presColorIndex(hwnd, PP_FOREGROUNDCOLORINDEX, CLR_BLACK);
    const LONG hiBack = presColorIndex(hwnd, PP_HILITEBACKGROUNDCOLORINDEX, kSelectionBack);
    const LONG hiFore = presColorIndex(hwnd, PP_HILITEFOREGROUNDCOLORINDEX, kSelectionFore);
    fillRect(ps.hps(), r, back);
    if (style & ES_MARGIN) {
        drawBevel(ps.hps(), r, false, 1);
        outlineRect(ps.hps(), insetRect(r, 1), CLR_BLACK);
    }
    const RECTL in = innerRect(hwnd);
    const std::string shown = shownText(hwnd, s);
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    // The selection shows only while the field has the focus.
    const std::size_t lo = focused ? std::max(selMin(s), s.first) : s.first;
    // Both ends are held at or after the first shown character. With first at 2 and 4..7 selected
    // in a text of 10, the segments are 2..4, 4..7 and 7..10. Without the focus lo and hi both
    // equal first, so the last segment draws all the shown text in plain colours.
    const std::size_t hi = focused ? std::max(selMax(s), lo) : s.first;
    LONG x = textOrigin(hwnd, s, shown);
    // Each call moves x on by the width it drew, so the segments must be drawn from left to right.
    // Those starting at or beyond the right edge are skipped. Only the selection erases its own
    // background, as the rest was filled above.
    auto segment = [&](std::size_t from, std::size_t to, LONG f, LONG b, bool erase) {
        if (to <= from || x >= in.xRight) return;
        const LONG w = widthOf(shown, from, to);
        RECTL box{x, in.yBottom, std::min(in.xRight, x + w), in.yTop};
        WinDrawText(ps.hps(), static_cast<LONG>(to - from), shown.data() + from, &box, f, b,
                    DT_LEFT | DT_VCENTER | (erase ? DT_ERASERECT : 0));
        x += w;
    };
    segment(s.first, lo, fore, back, false);
    segment(lo, hi, hiFore, hiBack, true);
    segment(hi, shown.size(), fore, back, false);
}

}  // namespace

MRESULT EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        EntryState& s = states().create(hwnd);
        const auto* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
        if (cs) {
            s.readonly = (cs->flStyle & ES_READONLY) != 0;
            // The initial text is cut to the default limit, as a program can set another one only
            // once the window exists.
            if (cs->pszText) s.text = std::string(cs->pszText).substr(0, s.limit);
            // The margin is drawn outside the rectangle the field is created with, which stays
            // the text's own.
            if ((cs->flStyle & ES_MARGIN) && cs->cx > 0 && cs->cy > 0)
                WinSetWindowPos(hwnd, NULLHANDLE, cs->x - kMargin, cs->y - kMargin, cs->cx + 2 * kMargin,
                                cs->cy + 2 * kMargin, SWP_MOVE | SWP_SIZE);
        }
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        if (WinQueryFocus(HWND_DESKTOP) == hwnd) WinDestroyCursor(hwnd);
        states().destroy(hwnd);
        return MRESULT{};
    }
    EntryState* sp = states().find(hwnd);
    // Messages that arrive before WM_CREATE or after WM_DESTROY find no state and get default
    // handling.
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    EntryState& s = *sp;
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, s);
            return MRESULT{};
        case WM_SIZE:
            refresh(hwnd, s);
            return MRESULT{};
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_SETFOCUS:
            editorFocusChanged(hwnd, SHORT1FROMMP(mp2) != 0, s.tracking, EN_SETFOCUS, EN_KILLFOCUS,
                               [&] { updateCaret(hwnd, s); });
            return MRESULT{};
        case WM_CHAR:
            return onChar(hwnd, s, mp1, mp2);
        case WM_BUTTON1DOWN: {
            if (isWindowInputDisabled(hwnd)) return MRFROMLONG(TRUE);
            // The focus is taken before the caret moves, because updateCaret does nothing for a
            // field without it.
            if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
            const bool extend = (SHORT2FROMMP(mp2) & KC_SHIFT) != 0;
            // The mouse position is a signed 16-bit value: with the mouse captured, x can be left
            // of the window. Without the cast, -5 would read as 65531 and select to the end of the
            // text.
            moveCursor(hwnd, s, indexAtX(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1))), extend);
            s.tracking = true;
            WinSetCapture(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            if (s.tracking)
                moveCursor(hwnd, s, indexAtX(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1))), true);
            WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP:
            endDragSelection(s.tracking);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DBLCLK:
            // A double click selects the whole text, with the caret at its end.
            s.anchor = 0;
            moveCursor(hwnd, s, s.text.size(), true);
            return MRFROMLONG(TRUE);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
        case WM_SETWINDOWPARAMS: {
            const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
            if (!wp) return MRESULT{};
            if (wp->fsStatus & WPM_TEXT) {
                // The program may replace the text of a read-only field this way, as the check for
                // that sits in replaceSelection. A null pointer sets an empty text, and the limit
                // still applies.
                s.text = std::string(wp->pszText ? wp->pszText : "").substr(0, s.limit);
                s.anchor = s.cursor = s.first = 0;
                s.changed = true;
                refresh(hwnd, s);
                notifyOwner(hwnd, EN_CHANGE);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYWINDOWPARAMS:
            return queryEditorWindowParams(mp1, s.text);
        case EM_QUERYCHANGED: {
            // Asking also clears the mark, so the next query reports only changes made since this
            // one.
            const bool was = s.changed;
            s.changed = false;
            return MRFROMLONG(was ? TRUE : FALSE);
        }
        case EM_QUERYSEL:
            return MRFROM2SHORT(static_cast<USHORT>(selMin(s)), static_cast<USHORT>(selMax(s)));
        case EM_SETSEL:
            // The low word is the anchor and the high word the caret, both clamped to the text: 0
            // and 0xFFFF select 0..20 in a text of 20 characters.
            s.anchor = std::min<std::size_t>(SHORT1FROMMP(mp1), s.text.size());
            s.cursor = std::min<std::size_t>(SHORT2FROMMP(mp1), s.text.size());
            refresh(hwnd, s);
            return MRFROMLONG(TRUE);
        case EM_SETTEXTLIMIT: {
            s.limit = SHORT1FROMMP(mp1);
            if (s.text.size() > s.limit) {
                s.text.resize(s.limit);
                s.changed = true;
            }
            // The text may just have become shorter, so both ends are brought back inside it
            // before refresh measures with them.
            s.anchor = std::min(s.anchor, s.text.size());
            s.cursor = std::min(s.cursor, s.text.size());
            refresh(hwnd, s);
            return MRFROMLONG(TRUE);
        }
        case EM_CUT:
            return MRFROMLONG(cutSelection(hwnd, s) ? TRUE : FALSE);
        case EM_COPY:
            return MRFROMLONG(copySelection(hwnd, s) ? TRUE : FALSE);
        case EM_CLEAR:
            if (s.readonly || s.anchor == s.cursor) return MRFROMLONG(FALSE);
            replaceSelection(hwnd, s, {});
            return MRFROMLONG(TRUE);
        case EM_PASTE:
            return MRFROMLONG(paste(hwnd, s) ? TRUE : FALSE);
        case EM_QUERYFIRSTCHAR:
            return MRFROMSHORT(static_cast<USHORT>(s.first));
        case EM_SETFIRSTCHAR:
            // This does not go through refresh, whose ensureVisible could scroll straight back to
            // the caret.
            s.first = std::min<std::size_t>(SHORT1FROMMP(mp1), s.text.size());
            WinInvalidateRect(hwnd, nullptr, FALSE);
            updateCaret(hwnd, s);
            return MRFROMLONG(TRUE);
        case EM_QUERYREADONLY:
            return MRFROMLONG(s.readonly ? TRUE : FALSE);
        case EM_SETREADONLY: {
            const bool was = s.readonly;
            // The flag and the ES_READONLY style bit are changed together: editing here tests the
            // flag, while the style is what other code can query.
            s.readonly = SHORT1FROMMP(mp1) != 0;
            WinSetWindowBits(hwnd, QWL_STYLE, s.readonly ? ES_READONLY : 0, ES_READONLY);
            return MRFROMLONG(was ? TRUE : FALSE);
        }
        case EM_SETINSERTMODE: {
            const bool was = s.insert;
            s.insert = SHORT1FROMMP(mp1) != 0;
            // The caret's width depends on the mode, so it is made anew. Unlike the Insert key,
            // the message sends no EN_INSERTMODETOGGLE.
            updateCaret(hwnd, s);
            return MRFROMLONG(was ? TRUE : FALSE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
