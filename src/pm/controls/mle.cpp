/*
 * Implements a multi-line text editor window: it stores text as bytes with "\n" line ends, breaks
 * it into rows, paints it and answers keyboard, mouse and MLM_ messages. The window procedure
 * finds the window's MleState and hands it to the helpers. After creation, the text changes
 * through replaceRange, which applies the limit, moves the caret and calls refresh. refresh drops
 * the cached rows, scrolls the caret into view, repaints and places the caret. Code that reads the
 * rows calls layout first, directly or through a helper, because the rows are rebuilt on demand.
 */
#include "pm/controls/mle.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pm/controls/clipboard.h"
#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/text_editor.h"
#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

// A half-open byte range of the text. The "\n" that ends a line belongs to no row, so an empty
// line is a row with start equal to end.
struct Row {
    std::size_t start = 0, end = 0;  // end: before the line end or where the wrap breaks
};

// Positions are byte offsets into text. The selection runs between anchor and cursor in either
// order, and is empty when they are equal.
struct MleState {
    std::string text;
    std::size_t limit = 65535;
    std::size_t anchor = 0, cursor = 0;
    LONG top = 0;  // the first row shown
    bool wrap = false;
    bool readonly = false;
    bool insert = true;
    bool changed = false;
    bool tracking = false;
    LONG fore = CLR_BLACK, back = CLR_WHITE;
    // Belongs to the program that sent MLM_SETIMPORTEXPORT. The control stores the pointer without
    // copying or freeing the buffer, so it must stay valid for as long as imports and exports use
    // it.
    char* exchange = nullptr;  // the import / export buffer
    std::size_t exchangeSize = 0;
    // Derived from text, wrap and the width of the text area. A change to one of these has to be
    // followed by refresh, which clears rowsValid; otherwise the offsets here no longer match the
    // text.
    std::vector<Row> rows;
    bool rowsValid = false;
    HWND scroll;
};

ControlStates<MleState>& states() {
    static ControlStates<MleState> s;
    return s;
}

constexpr USHORT kScrollId = 0x8006;

ULONG styleOf(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}

// The rectangle text is drawn in, inside the border and left of the scroll bar. The max keeps the
// right edge from passing the left one in a window narrower than the scroll bar.
RECTL textArea(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    r = insetRect(r, (styleOf(hwnd) & MLS_BORDER) ? 2 : 1);
    if (styleOf(hwnd) & MLS_VSCROLL) r.xRight = std::max(r.xLeft, r.xRight - kScrollBarSize);
    return r;
}

LONG rowHeight() {
    return controlLineHeight();
}

// Counts whole rows: an area 100 high with rows of 16 gives 6. The minimum of 1 keeps paging and
// caret scrolling working in a window lower than one row.
LONG rowsShown(HWND hwnd) {
    const RECTL a = textArea(hwnd);
    return std::max<LONG>(1, (a.yTop - a.yBottom) / rowHeight());
}

// Pixels taken by the bytes [from, to); 0 for an empty or reversed range.
LONG width(const MleState& s, std::size_t from, std::size_t to) {
    return to > from ? controlTextWidth(std::string_view(s.text).substr(from, to - from)) : 0;
}

// Breaks the text into rows: at every line end, and with word wrap where the next word no
// longer fits (a word longer than the row is broken where it must be).
void layout(HWND hwnd, MleState& s) {
    if (s.rowsValid) return;
    s.rows.clear();
    // At least one pixel, so that a window without a size yet can still be laid out.
    const LONG room = std::max<LONG>(1, textArea(hwnd).xRight - textArea(hwnd).xLeft - 1);
    std::size_t at = 0;
    while (true) {
        // With no further "\n", find returns npos and the min turns that into the end of the text.
        const std::size_t lineEnd = std::min(s.text.find('\n', at), s.text.size());
        std::size_t start = at;
        while (s.wrap && width(s, start, lineEnd) > room) {
            // Finds the longest prefix that fits. Since the whole remainder is too wide, fit ends
            // below lineEnd and s.text[fit] is a character of this line.
            std::size_t fit = start;
            while (fit < lineEnd && width(s, start, fit + 1) <= room) ++fit;
            // Steps back to a word boundary. In "one two three" with room for nine equal
            // characters, fit is 9, inside "three"; brk moves back to 8, just after the space, and
            // the next row starts with "three".
            std::size_t brk = fit;
            while (brk > start && s.text[brk] != ' ' && s.text[brk - 1] != ' ') --brk;
            // Going at least one character forward keeps the loop from running forever when not
            // even one character fits.
            if (brk == start) brk = std::max(fit, start + 1);  // one long word
            while (brk < lineEnd && s.text[brk] == ' ' && brk < fit + 1) ++brk;
            s.rows.push_back({start, brk});
            start = brk;
        }
        // The unwrapped remainder, pushed even when empty. Empty text therefore has one row, and
        // "a\n" has two, {0,1} and {2,2}, so rows is not empty after layout and the caret has a
        // row after a final line end.
        s.rows.push_back({start, lineEnd});
        if (lineEnd >= s.text.size()) break;
        at = lineEnd + 1;
    }
    s.rowsValid = true;
}

// The last row that starts at or before index. An index at a wrap break belongs to the row
// beginning there, one at a "\n" to the row it ends, and one past the text to the last row.
LONG rowOf(HWND hwnd, MleState& s, std::size_t index) {
    layout(hwnd, s);
    LONG row = 0;
    for (LONG i = 0; i < static_cast<LONG>(s.rows.size()); ++i)
        if (s.rows[i].start <= index) row = i;
    return row;
}

// The reverse of rowOf, for x in pixels from the left of the text area. Rows out of range are
// clamped, so callers may pass -1 or a row past the end.
std::size_t indexAt(HWND hwnd, MleState& s, LONG row, LONG x) {
    layout(hwnd, s);
    row = std::clamp<LONG>(row, 0, static_cast<LONG>(s.rows.size()) - 1);
    const Row& r = s.rows[row];
    std::size_t i = r.start;
    LONG at = 0;
    while (i < r.end) {
        const LONG w = width(s, i, i + 1);
        // The nearer side of a character wins: with characters 8 wide, x = 3 gives the first
        // position and x = 4 the second. Past the last character the result is the row's end.
        if (x < at + w / 2) break;
        at += w;
        ++i;
    }
    return i;
}

void updateScrollBar(HWND hwnd, MleState& s) {
    if (!s.scroll) return;
    layout(hwnd, s);
    const LONG rows = rowsShown(hwnd);
    // The last top row that still fills the window: 30 rows with 10 shown scroll from 0 to 20.
    // When everything fits this is 0 and the scroll bar is disabled.
    const LONG maxTop = std::max<LONG>(0, static_cast<LONG>(s.rows.size()) - rows);
    WinSendMsg(s.scroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(s.top)),
               MPFROM2SHORT(0, static_cast<USHORT>(maxTop)));
    WinSendMsg(s.scroll, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(rows), static_cast<USHORT>(s.rows.size())), MPVOID);
    WinEnableWindow(s.scroll, maxTop > 0);
}

// Scrolls to a row, clamped so that callers can add or subtract steps freely. The caret is left
// where it was, so a caller has to follow with updateCaret or refresh.
void setTop(HWND hwnd, MleState& s, LONG top) {
    layout(hwnd, s);
    const LONG maxTop = std::max<LONG>(0, static_cast<LONG>(s.rows.size()) - rowsShown(hwnd));
    top = std::clamp<LONG>(top, 0, maxTop);
    // Nothing is repainted and no MLN_VSCROLL is sent when the clamped position is the current
    // one.
    if (top == s.top) return;
    s.top = top;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    updateScrollBar(hwnd, s);
    notifyOwner(hwnd, MLN_VSCROLL);
}

// Puts the caret at the cursor offset. It does nothing without the focus, since the caret is
// shared by the windows of the desktop.
void updateCaret(HWND hwnd, MleState& s) {
    if (WinQueryFocus(HWND_DESKTOP) != hwnd) return;
    const RECTL a = textArea(hwnd);
    const LONG row = rowOf(hwnd, s, s.cursor);
    const LONG x = a.xLeft + width(s, s.rows[row].start, s.cursor);
    // y grows upwards, so the caret's lower edge is one row height below the top of its row; hence
    // the + 1.
    const LONG y = a.yTop - (row - s.top + 1) * rowHeight();
    // Insert mode passes width 0 for a thin caret, overtype mode a block one average character
    // wide. The text area is the clip rectangle, which hides a caret whose row is scrolled out.
    WinCreateCursor(hwnd, x, y, s.insert ? 0 : controlAveCharWidth(), rowHeight(),
                    CURSOR_SOLID | CURSOR_FLASH, &a);
    WinShowCursor(hwnd, TRUE);
}

void refresh(HWND hwnd, MleState& s) {
    s.rowsValid = false;
    const LONG row = rowOf(hwnd, s, s.cursor);
    const LONG rows = rowsShown(hwnd);
    if (row < s.top)
        setTop(hwnd, s, row);
    else if (row >= s.top + rows)
        setTop(hwnd, s, row - rows + 1);
    else
        setTop(hwnd, s, s.top);  // the text may have become shorter
    // Needed even after setTop, which returns early when top stays the same although the number of
    // rows may have changed.
    updateScrollBar(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    updateCaret(hwnd, s);
}

std::size_t selMin(const MleState& s) {
    return std::min(s.anchor, s.cursor);
}
std::size_t selMax(const MleState& s) {
    return std::max(s.anchor, s.cursor);
}

// Moves the caret to an offset clamped to the text, so callers may pass cursor + 1 at the end.
// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses.
void moveCursor(HWND hwnd, MleState& s, std::size_t to, bool extend) {
    s.cursor = std::min(to, s.text.size());
    if (!extend) s.anchor = s.cursor;
    refresh(hwnd, s);
}

// Line ends arrive as "\r\n", "\n" or "\r"; the text keeps "\n".
std::string normalised(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += '\n';
            // Skips the "\n" of a "\r\n" pair so that it counts as one line end: "a\r\n\rb"
            // becomes "a\n\nb".
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Puts text at [from, to); as much as the limit lets in. The number of bytes inserted.
std::size_t replaceRange(HWND hwnd, MleState& s, std::size_t from, std::size_t to, std::string insertion,
                         bool force = false) {
    // Read-only stops the user's edits; messages by which the program itself changes the text pass
    // force.
    if (s.readonly && !force) return 0;
    from = std::min(from, s.text.size());
    to = std::clamp(to, from, s.text.size());
    // The replaced bytes free room first. With limit 10 and 8 bytes of text, replacing 2 by 6
    // keeps 6 and leaves room for 4, so the insertion is cut to 4. Text already over the limit
    // leaves room 0.
    const std::size_t kept = s.text.size() - (to - from);
    const std::size_t room = s.limit > kept ? s.limit - kept : 0;
    if (insertion.size() > room) {
        insertion.resize(room);
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        notifyOwner(hwnd, MLN_OVERFLOW);
    }
    // An edit without effect sets no changed flag and sends no MLN_CHANGE. An insertion cut to
    // nothing still deletes a non-empty range.
    if (insertion.empty() && from == to) return 0;
    s.text.replace(from, to - from, insertion);
    s.anchor = s.cursor = from + insertion.size();
    s.changed = true;
    // Comes before MLN_CHANGE so that an owner querying the control from its handler finds rows
    // and caret matching the new text.
    refresh(hwnd, s);
    notifyOwner(hwnd, MLN_CHANGE);
    return insertion.size();
}

// False when nothing is selected or the clipboard does not take the text. The cut commands delete
// only after true, so a failed copy does not lose the selection.
bool copySelection(const MleState& s) {
    if (selMin(s) == selMax(s)) return false;
    return clipboardSetText(s.text.substr(selMin(s), selMax(s) - selMin(s)));
}

void typeText(HWND hwnd, MleState& s, const std::string& t) {
    std::size_t from = selMin(s), to = selMax(s);
    // Overtype replaces the one character after the caret, but not a line end or the end of the
    // text, where it inserts. One character goes however long t is, which also holds for pasted
    // text.
    if (!s.insert && from == to && from < s.text.size() && s.text[from] != '\n') to = from + 1;
    replaceRange(hwnd, s, from, to, t);
}

MRESULT onChar(HWND hwnd, MleState& s, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    if (c.fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    const bool shift = c.fs & KC_SHIFT, ctrl = c.fs & KC_CTRL;
    layout(hwnd, s);
    // Row and pixel column are taken before the key moves the caret; Up, Down and paging look for
    // the same column in another row. The column is not remembered between keys, so passing
    // through a short row pulls it in.
    const LONG row = rowOf(hwnd, s, s.cursor);
    const LONG column = width(s, s.rows[row].start, s.cursor);
    // Space arrives with a virtual key too, but has to reach the character code below to be typed.
    if ((c.fs & KC_VIRTUALKEY) && c.vkey != VK_SPACE) {
        switch (c.vkey) {
            case VK_LEFT:
                // The offset is unsigned, so 0 must not be decremented.
                moveCursor(hwnd, s, s.cursor > 0 ? s.cursor - 1 : 0, shift);
                return MRFROMLONG(TRUE);
            case VK_RIGHT:
                moveCursor(hwnd, s, s.cursor + 1, shift);
                return MRFROMLONG(TRUE);
            case VK_UP:
                if (row == 0)
                    moveCursor(hwnd, s, 0, shift);
                else
                    moveCursor(hwnd, s, indexAt(hwnd, s, row - 1, column), shift);
                return MRFROMLONG(TRUE);
            case VK_DOWN:
                if (row + 1 >= static_cast<LONG>(s.rows.size()))
                    moveCursor(hwnd, s, s.text.size(), shift);
                else
                    moveCursor(hwnd, s, indexAt(hwnd, s, row + 1, column), shift);
                return MRFROMLONG(TRUE);
            case VK_PAGEUP:
            case VK_PAGEDOWN: {
                // One row less than a page, so a row of the old view stays visible: 10 rows shown
                // move by 9.
                const LONG step = (c.vkey == VK_PAGEUP ? -1 : 1) * std::max<LONG>(1, rowsShown(hwnd) - 1);
                // Scrolls the view first; moveCursor then adjusts it only if the caret falls
                // outside. The other way round, the view would move just far enough to show the
                // caret.
                setTop(hwnd, s, s.top + step);
                moveCursor(hwnd, s, indexAt(hwnd, s, row + step, column), shift);
                return MRFROMLONG(TRUE);
            }
            case VK_HOME:
                moveCursor(hwnd, s, ctrl ? 0 : s.rows[row].start, shift);
                return MRFROMLONG(TRUE);
            case VK_END:
                moveCursor(hwnd, s, ctrl ? s.text.size() : s.rows[row].end, shift);
                return MRFROMLONG(TRUE);
            case VK_BACKSPACE:
                if (selMin(s) != selMax(s))
                    replaceRange(hwnd, s, selMin(s), selMax(s), {});
                else if (s.cursor > 0)
                    replaceRange(hwnd, s, s.cursor - 1, s.cursor, {});
                return MRFROMLONG(TRUE);
            case VK_DELETE:
                if (shift) {
                    if (!s.readonly && copySelection(s)) replaceRange(hwnd, s, selMin(s), selMax(s), {});
                } else if (selMin(s) != selMax(s)) {
                    replaceRange(hwnd, s, selMin(s), selMax(s), {});
                } else {
                    // At the end of the text replaceRange clamps the range to nothing, so the key
                    // has no effect there.
                    replaceRange(hwnd, s, s.cursor, s.cursor + 1, {});
                }
                return MRFROMLONG(TRUE);
            case VK_INSERT:
                if (shift)
                    typeText(hwnd, s, normalised(clipboardText()));
                else if (ctrl)
                    copySelection(s);
                else {
                    s.insert = !s.insert;
                    updateCaret(hwnd, s);
                }
                return MRFROMLONG(TRUE);
            case VK_NEWLINE:
            case VK_ENTER:
                // A read-only control leaves Enter to the default procedure instead of consuming
                // it.
                if (s.readonly) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
                typeText(hwnd, s, "\n");
                return MRFROMLONG(TRUE);
            default:
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    // Alt combinations and keys without a character are passed on, so that they are not typed as
    // text.
    if (!(c.fs & KC_CHAR) || (c.fs & KC_ALT)) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (ctrl) {
        switch (std::tolower(c.chr & 0xff)) {
            case 'c':
                copySelection(s);
                return MRFROMLONG(TRUE);
            case 'x':
                if (!s.readonly && copySelection(s)) replaceRange(hwnd, s, selMin(s), selMax(s), {});
                return MRFROMLONG(TRUE);
            case 'v':
                typeText(hwnd, s, normalised(clipboardText()));
                return MRFROMLONG(TRUE);
            default:
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    const auto ch = static_cast<unsigned char>(c.chr & 0xff);
    // Control characters, tab among them, are not inserted; bytes from 0x80 up are.
    if (ch < 0x20 || ch == 0x7f) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    typeText(hwnd, s, std::string(1, static_cast<char>(ch)));
    return MRFROMLONG(TRUE);
}

void paint(HWND hwnd, MleState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    layout(hwnd, s);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    const LONG fore = isWindowInputDisabled(hwnd) ? kShadowColor : s.fore;
    fillRect(ps.hps(), r, s.back);
    if (styleOf(hwnd) & MLS_BORDER) {
        drawBevel(ps.hps(), r, false, 1);
        outlineRect(ps.hps(), insetRect(r, 1), CLR_BLACK);
    }
    const RECTL a = textArea(hwnd);
    // The selection shows only with the focus. Otherwise the range is 0 to 0, and the third
    // segment draws the whole row in normal colours.
    const std::size_t lo = focused ? selMin(s) : 0, hi = focused ? selMax(s) : 0;
    for (LONG i = s.top; i < static_cast<LONG>(s.rows.size()); ++i) {
        const LONG yTop = a.yTop - (i - s.top) * rowHeight();
        // Stops once more than half of a row would lie below the area. A row cut by less is still
        // painted, although rowsShown does not count it.
        if (yTop - rowHeight() < a.yBottom - rowHeight() / 2) break;
        const Row& row = s.rows[i];
        LONG x = a.xLeft;
        // Draws the part of [from, to) lying in this row and advances x, so the three calls must
        // run from left to right. For row 10 to 20 and selection 15 to 30 they draw 10 to 15
        // plain, 15 to 20 selected, and nothing.
        auto segment = [&](std::size_t from, std::size_t to, bool selected) {
            from = std::max(from, row.start);
            to = std::min(to, row.end);
            if (to <= from) return;
            const LONG w = width(s, from, to);
            RECTL box{x, yTop - rowHeight(), std::min(a.xRight, x + w), yTop};
            WinDrawText(ps.hps(), static_cast<LONG>(to - from), s.text.data() + from, &box,
                        selected ? kSelectionFore : fore, selected ? kSelectionBack : s.back,
                        DT_LEFT | DT_BOTTOM | (selected ? DT_ERASERECT : 0));
            x += w;
        };
        segment(row.start, lo, false);
        segment(lo, hi, true);
        segment(hi, row.end, false);
    }
}

}  // namespace

// WM_CREATE and WM_DESTROY are handled ahead of the lookup because they make and drop the state.
// Messages that arrive outside that span find none and go to the default procedure.
MRESULT MleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        MleState& s = states().create(hwnd);
        const auto* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
        if (cs) {
            s.wrap = cs->flStyle & MLS_WORDWRAP;
            s.readonly = cs->flStyle & MLS_READONLY;
            if (cs->pszText) s.text = normalised(cs->pszText);
            // Created without a size; WM_SIZE puts it at the right edge.
            if (cs->flStyle & MLS_VSCROLL)
                s.scroll = WinCreateWindow(hwnd, WC_SCROLLBAR, nullptr, SBS_VERT | WS_VISIBLE, 0, 0, 0, 0,
                                           hwnd, HWND_TOP, kScrollId, nullptr, nullptr);
        }
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        if (WinQueryFocus(HWND_DESKTOP) == hwnd) WinDestroyCursor(hwnd);
        states().destroy(hwnd);
        return MRESULT{};
    }
    MleState* sp = states().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    MleState& s = *sp;
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, s);
            return MRESULT{};
        case WM_SIZE: {
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            const LONG b = (styleOf(hwnd) & MLS_BORDER) ? 2 : 1;
            if (s.scroll)
                WinSetWindowPos(s.scroll, HWND_TOP, r.xRight - b - kScrollBarSize, b, kScrollBarSize,
                                std::max<LONG>(0, r.yTop - 2 * b), SWP_MOVE | SWP_SIZE);
            // A new width can change the wrapping and a new height the scroll range, so everything
            // is derived again.
            refresh(hwnd, s);
            return MRESULT{};
        }
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_SETFOCUS:
            editorFocusChanged(hwnd, SHORT1FROMMP(mp2) != 0, s.tracking, MLN_SETFOCUS, MLN_KILLFOCUS,
                               [&] { updateCaret(hwnd, s); });
            return MRESULT{};
        case WM_CHAR:
            return onChar(hwnd, s, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_MOUSEMOVE: {
            if (msg == WM_MOUSEMOVE && !s.tracking) return MRFROMLONG(TRUE);
            if (msg == WM_BUTTON1DOWN) {
                if (isWindowInputDisabled(hwnd)) return MRFROMLONG(TRUE);
                if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
                s.tracking = true;
                // Capture keeps mouse moves coming when the pointer leaves the window, which lets
                // a drag scroll the text.
                WinSetCapture(HWND_DESKTOP, hwnd);
            }
            const RECTL a = textArea(hwnd);
            // Under capture the coordinates can be negative, so the 16-bit halves are
            // sign-extended.
            const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)) - a.xLeft;
            const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
            // With yTop 100 and rows of 16, y from 99 down to 84 gives the first row shown and 83
            // the next. Below the area the row lies past the view, and refresh scrolls down to it.
            const LONG row = s.top + (a.yTop - 1 - y) / rowHeight();
            // A press without Shift sets the anchor; the moves that follow extend from it.
            const bool extend = msg == WM_MOUSEMOVE || (SHORT2FROMMP(mp2) & KC_SHIFT);
            // Above the area the division would round towards zero and could still give the top
            // row, so the row before it is named explicitly to scroll up.
            moveCursor(hwnd, s, indexAt(hwnd, s, y >= a.yTop ? s.top - 1 : row, x), extend);
            return MRFROMLONG(TRUE);
        }
        case WM_BUTTON1UP:
            endDragSelection(s.tracking);
            return MRFROMLONG(TRUE);
        case WM_VSCROLL: {
            const LONG rows = rowsShown(hwnd);
            switch (SHORT2FROMMP(mp2)) {
                case SB_LINEUP:
                    setTop(hwnd, s, s.top - 1);
                    break;
                case SB_LINEDOWN:
                    setTop(hwnd, s, s.top + 1);
                    break;
                case SB_PAGEUP:
                    setTop(hwnd, s, s.top - rows);
                    break;
                case SB_PAGEDOWN:
                    setTop(hwnd, s, s.top + rows);
                    break;
                case SB_SLIDERTRACK:
                case SB_SLIDERPOSITION:
                    setTop(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp2)));
                    break;
                default:
                    break;
            }
            // setTop moves the rows but not the caret.
            updateCaret(hwnd, s);
            return MRESULT{};
        }
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_MLE);
        case WM_SETWINDOWPARAMS: {
            const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
            if (wp && (wp->fsStatus & WPM_TEXT)) {
                // Forced, so the program can set the text of a read-only control; a null pointer
                // counts as empty text.
                replaceRange(hwnd, s, 0, s.text.size(), normalised(wp->pszText ? wp->pszText : ""), true);
                // replaceRange leaves the caret behind the new text; a freshly set text is shown
                // from its start.
                s.anchor = s.cursor = 0;
                s.top = 0;
                refresh(hwnd, s);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYWINDOWPARAMS:
            return queryEditorWindowParams(mp1, s.text);
        case MLM_SETTEXTLIMIT:
            s.limit = LONGFROMMP(mp1);
            // A lower limit cuts off the tail at once, in a read-only control too.
            if (s.text.size() > s.limit) replaceRange(hwnd, s, s.limit, s.text.size(), {}, true);
            return MRESULT{};
        case MLM_QUERYTEXTLIMIT:
            return MRFROMLONG(static_cast<ULONG>(s.limit));
        case MLM_SETWRAP: {
            const bool was = s.wrap;
            s.wrap = LONGFROMMP(mp1) != 0;
            refresh(hwnd, s);
            return MRFROMLONG(was);
        }
        case MLM_QUERYWRAP:
            return MRFROMLONG(s.wrap);
        case MLM_SETREADONLY: {
            const bool was = s.readonly;
            s.readonly = LONGFROMMP(mp1) != 0;
            return MRFROMLONG(was);
        }
        case MLM_QUERYREADONLY:
            return MRFROMLONG(s.readonly);
        case MLM_QUERYCHANGED:
            return MRFROMLONG(s.changed);
        case MLM_SETCHANGED: {
            const bool was = s.changed;
            s.changed = LONGFROMMP(mp1) != 0;
            return MRFROMLONG(was);
        }
        case MLM_QUERYLINECOUNT:
            layout(hwnd, s);
            // Counts rows as displayed, so a wrapped line counts more than once.
            return MRFROMLONG(static_cast<ULONG>(s.rows.size()));
        case MLM_CHARFROMLINE: {
            layout(hwnd, s);
            const auto line = static_cast<LONG>(LONGFROMMP(mp1));
            if (line < 0 || line >= static_cast<LONG>(s.rows.size()))
                return MRFROMLONG(static_cast<ULONG>(-1));
            return MRFROMLONG(static_cast<ULONG>(s.rows[line].start));
        }
        case MLM_LINEFROMCHAR:
            return MRFROMLONG(static_cast<ULONG>(rowOf(hwnd, s, LONGFROMMP(mp1))));
        case MLM_QUERYTEXTLENGTH:
            return MRFROMLONG(static_cast<ULONG>(s.text.size()));
        case MLM_SETIMPORTEXPORT:
            s.exchange = static_cast<char*>(PVOIDFROMMP(mp1));
            s.exchangeSize = LONGFROMMP(mp2);
            return MRFROMLONG(s.exchange ? TRUE : FALSE);
        case MLM_IMPORT: {
            auto* ipt = static_cast<IPT*>(PVOIDFROMMP(mp1));
            if (!ipt || !s.exchange) return MRESULT{};
            const std::size_t count = std::min<std::size_t>(LONGFROMMP(mp2), s.exchangeSize);
            // A negative offset appends at the end; one past the text is clamped to it.
            const auto at = static_cast<std::size_t>(*ipt < 0 ? s.text.size()
                                                              : std::min<std::size_t>(*ipt, s.text.size()));
            // n counts bytes after line ends are converted and the limit applied: importing
            // "a\r\nb" yields 3, not 4. The offset moves on by n, ready for the next import.
            const std::size_t n =
                replaceRange(hwnd, s, at, at, normalised(std::string_view(s.exchange, count)), true);
            *ipt = static_cast<IPT>(at + n);
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        case MLM_EXPORT: {
            auto* ipt = static_cast<IPT*>(PVOIDFROMMP(mp1));
            auto* count = static_cast<ULONG*>(PVOIDFROMMP(mp2));
            if (!ipt || !count || !s.exchange || *ipt < 0) return MRESULT{};
            const auto from = std::min<std::size_t>(*ipt, s.text.size());
            // The smallest of request, buffer and remaining text. With 100 bytes of text, offset
            // 80, count 50 and a buffer of 40, n is 20; the offset becomes 100 and count 30. No
            // terminating zero is written.
            const std::size_t n =
                std::min({static_cast<std::size_t>(*count), s.exchangeSize, s.text.size() - from});
            std::memcpy(s.exchange, s.text.data() + from, n);
            *ipt = static_cast<IPT>(from + n);
            *count -= static_cast<ULONG>(n);
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        case MLM_DELETE: {
            const auto from = std::min<std::size_t>(LONGFROMMP(mp1), s.text.size());
            const std::size_t n = std::min<std::size_t>(LONGFROMMP(mp2), s.text.size() - from);
            replaceRange(hwnd, s, from, from + n, {}, true);
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        case MLM_INSERT: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp1));
            return MRFROMLONG(static_cast<ULONG>(
                replaceRange(hwnd, s, selMin(s), selMax(s), normalised(text ? text : ""), true)));
        }
        case MLM_SETSEL:
            // Both ends are clamped separately and may come in either order; the caret goes to the
            // second.
            s.anchor = std::min<std::size_t>(LONGFROMMP(mp1), s.text.size());
            s.cursor = std::min<std::size_t>(LONGFROMMP(mp2), s.text.size());
            refresh(hwnd, s);
            return MRFROMLONG(TRUE);
        case MLM_QUERYSEL:
            switch (SHORT1FROMMP(mp1)) {
                case MLFQS_MINSEL:
                    return MRFROMLONG(static_cast<ULONG>(selMin(s)));
                case MLFQS_MAXSEL:
                    return MRFROMLONG(static_cast<ULONG>(selMax(s)));
                case MLFQS_ANCHORSEL:
                    return MRFROMLONG(static_cast<ULONG>(s.anchor));
                default:
                    return MRFROMLONG(static_cast<ULONG>(s.cursor));
            }
        case MLM_SETTEXTCOLOR:
        case MLM_SETBACKCOLOR: {
            LONG& color = msg == MLM_SETTEXTCOLOR ? s.fore : s.back;
            const LONG was = color;
            color = static_cast<LONG>(LONGFROMMP(mp1));
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(static_cast<ULONG>(was));
        }
        case MLM_QUERYTEXTCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.fore));
        case MLM_QUERYBACKCOLOR:
            return MRFROMLONG(static_cast<ULONG>(s.back));
        case MLM_QUERYFIRSTCHAR:
            layout(hwnd, s);
            return MRFROMLONG(
                static_cast<ULONG>(s.rows[std::min<std::size_t>(s.top, s.rows.size() - 1)].start));
        case MLM_SETFIRSTCHAR:
            // setTop clamps, so near the end the character's row need not come first: row 25 of 30
            // with 10 shown gives top 20.
            setTop(hwnd, s, rowOf(hwnd, s, LONGFROMMP(mp1)));
            updateCaret(hwnd, s);
            return MRFROMLONG(TRUE);
        case MLM_CUT:
            if (s.readonly || !copySelection(s)) return MRESULT{};
            // Deleting inserts nothing and returns 0; the + 1 turns that into TRUE for a completed
            // cut.
            return MRFROMLONG(static_cast<ULONG>(replaceRange(hwnd, s, selMin(s), selMax(s), {}) + 1));
        case MLM_COPY:
            return MRFROMLONG(copySelection(s));
        case MLM_PASTE:
            typeText(hwnd, s, normalised(clipboardText()));
            return MRFROMLONG(TRUE);
        case MLM_CLEAR: {
            // Measured first, because replaceRange collapses the selection.
            const std::size_t n = selMax(s) - selMin(s);
            replaceRange(hwnd, s, selMin(s), selMax(s), {});
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
