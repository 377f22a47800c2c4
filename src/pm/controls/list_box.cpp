/*
 * Keeps the items, selection, cursor and scroll position of list box windows and answers their
 * messages. ListBoxWindowProc makes a ListState on WM_CREATE, looks it up for later messages and
 * drops it on WM_DESTROY. Keys and mouse end in userSelect or select, which move the cursor,
 * scroll through makeVisible and setTop, and notify the owner, while the LM_ messages edit the
 * items. The scroll position is brought into range in updateScrollBar, so code that changes the
 * item count, the item height or the window size has to call it afterwards.
 */
#include "pm/controls/list_box.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/scroll_bar.h"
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

// The selection is a flag on the item itself, so it moves with the item when others are inserted
// or deleted before it. The handle is a number kept for the owner and handed back in OWNERITEM.
struct Item {
    std::string text;
    ULONG handle = 0;
    bool selected = false;
};

// Indices here count from 0. An empty list has top and cursor 0, so code that uses the cursor as
// an index must check the count first.
struct ListState {
    std::vector<Item> items;
    LONG top = 0;
    LONG cursor = 0;  // the item with the focus mark
    LONG itemHeight = 0;
    HWND scroll;
    // Set while button 1 is held in a single selection list; it lets WM_MOUSEMOVE select the item
    // under the pointer.
    bool tracking = false;
};

ControlStates<ListState>& states() {
    static ControlStates<ListState> s;
    return s;
}

constexpr USHORT kScrollId = 0x8006;

bool multiple(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & LS_MULTIPLESEL;
}

// The inset of 2 leaves room for the bevel and the black outline that paint draws. The strip for
// the scroll bar is taken off even when everything fits and the bar is disabled, so the text width
// doesn't change with the item count.
RECTL itemArea(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    r = insetRect(r, 2);
    // In a window narrower than the scroll bar this gives an empty area instead of one with a
    // negative width.
    r.xRight = std::max(r.xLeft, r.xRight - kScrollBarSize);
    return r;
}

// Counts whole rows only: an area 98 high with items of 20 gives 4, although paint also draws the
// cut-off fifth. The result is at least 1, so paging still moves in a tiny window, and the inner
// max prevents a division by zero.
LONG rowsShown(HWND hwnd, const ListState& s) {
    const RECTL a = itemArea(hwnd);
    return std::max<LONG>(1, (a.yTop - a.yBottom) / std::max<LONG>(1, s.itemHeight));
}

LONG count(const ListState& s) {
    return static_cast<LONG>(s.items.size());
}

// Clamps top and then passes position, range and thumb size to the scroll bar. With 20 items and 6
// rows maxTop is 14, so a top of 17 becomes 14. When all items fit, maxTop is 0 and the bar is
// disabled.
void updateScrollBar(HWND hwnd, ListState& s) {
    const LONG rows = rowsShown(hwnd, s);
    const LONG maxTop = std::max<LONG>(0, count(s) - rows);
    s.top = std::clamp<LONG>(s.top, 0, maxTop);
    WinSendMsg(s.scroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(s.top)),
               MPFROM2SHORT(0, static_cast<USHORT>(maxTop)));
    WinSendMsg(s.scroll, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(rows), static_cast<USHORT>(count(s))), MPVOID);
    WinEnableWindow(s.scroll, maxTop > 0 ? TRUE : FALSE);
}

void layout(HWND hwnd, ListState& s) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinSetWindowPos(s.scroll, HWND_TOP, r.xRight - 2 - kScrollBarSize, 2, kScrollBarSize,
                    std::max<LONG>(0, r.yTop - 4), SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // Must follow the resize: the number of rows depends on the new window height, and a taller
    // window may need a smaller top.
    updateScrollBar(hwnd, s);
}

// Accepts values outside the range, since updateScrollBar clamps them; callers can pass top - 1 or
// top + rows without checking.
void setTop(HWND hwnd, ListState& s, LONG top) {
    const LONG before = s.top;
    s.top = top;
    updateScrollBar(hwnd, s);
    // Compared after clamping, so scrolling up at the first item neither repaints nor sends
    // LN_SCROLL.
    if (s.top != before) {
        WinInvalidateRect(hwnd, nullptr, FALSE);
        notifyOwner(hwnd, LN_SCROLL);
    }
}

// Scrolls by the least amount that shows the whole row. With 5 rows and top 0, index 7 gives top
// 3, which shows items 3 to 7; an index above the top becomes the top.
void makeVisible(HWND hwnd, ListState& s, LONG index) {
    const LONG rows = rowsShown(hwnd, s);
    if (index < s.top)
        setTop(hwnd, s, index);
    else if (index >= s.top + rows)
        setTop(hwnd, s, index - rows + 1);
}

// Selects one item (single selection drops the others); -1 deselects everything.
void select(HWND hwnd, ListState& s, LONG index, bool on, bool notify) {
    // Becomes true only if some flag really flips, so selecting the selected item again repaints
    // but sends no LN_SELECT.
    bool changed = false;
    if (index < 0) {
        // std::exchange returns the old flag, and |= always evaluates its right side, so the
        // remaining items are cleared after the first change too.
        for (Item& it : s.items) changed |= std::exchange(it.selected, false);
    } else if (index < count(s)) {
        if (on && !multiple(hwnd))
            for (LONG i = 0; i < count(s); ++i)
                if (i != index) changed |= std::exchange(s.items[i].selected, false);
        changed |= std::exchange(s.items[index].selected, on) != on;
        // Deselecting leaves cursor and scroll position alone; only a selection pulls them along.
        if (on) {
            s.cursor = index;
            makeVisible(hwnd, s, index);
        }
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (changed && notify) notifyOwner(hwnd, LN_SELECT);
}

// Asks the owner of an owner-drawn list once, at creation, for one height that holds for all
// items. A reply of 0 falls back to the text line height.
LONG measureItems(HWND hwnd) {
    if (WinQueryWindowULong(hwnd, QWL_STYLE) & LS_OWNERDRAW) {
        const MRESULT r = WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_MEASUREITEM,
                                     MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROMSHORT(0));
        if (SHORT1FROMMR(r) > 0) return SHORT1FROMMR(r);
    }
    return controlLineHeight() + 2;
}

// Returns the index used. LIT_END, other negative values and positions past the end append.
LONG insertAt(ListState& s, SHORT where, const std::string& text) {
    LONG at = count(s);
    // The walk relies on the list being sorted already. Equal texts are passed over, so a new "b"
    // in "a", "b", "c" lands at 2, after the old one. The comparison is by bytes, so case counts.
    if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
        const bool up = where == LIT_SORTASCENDING;
        at = 0;
        while (at < count(s) && (up ? s.items[at].text <= text : s.items[at].text >= text)) ++at;
    } else if (where >= 0 && where < count(s)) {
        at = where;
    }
    s.items.insert(s.items.begin() + at, Item{text, 0, false});
    // Keeps the cursor on the same item when one is inserted at or before it. The count test
    // leaves the cursor at 0 for the first item of an empty list.
    if (s.cursor >= at && count(s) > 1) ++s.cursor;
    return at;
}

// LSS_SUBSTRING wins if LSS_PREFIX is set too. An empty search text matches any item with either
// flag, but only an empty item without them.
bool matches(const std::string& item, const std::string& wanted, USHORT flags) {
    auto fold = [&](std::string t) {
        if (!(flags & LSS_CASESENSITIVE))
            for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string a = fold(item), b = fold(wanted);
    if (flags & LSS_SUBSTRING) return a.find(b) != std::string::npos;
    if (flags & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

// Starts after the given item and wraps, trying that item last: with 5 items and start 3 the order
// is 4, 0, 1, 2, 3. A negative start begins at 0. An empty list never enters the loop, so the
// modulo can't divide by zero.
LONG search(const ListState& s, USHORT flags, SHORT start, const std::string& wanted) {
    const LONG n = count(s);
    const LONG from = start < 0 ? 0 : start + 1;
    for (LONG k = 0; k < n; ++k) {
        const LONG i = (from + k) % n;
        if (matches(s.items[i].text, wanted, flags)) return i;
    }
    return LIT_NONE;
}

// Coordinates grow upwards, so rows are counted down from the area's top: with yTop 100 and height
// 20, y 99 to 80 is row 0 and 79 is row 1. Above the area it gives the item before the top one,
// which makes a drag scroll up. The result can lie past the last item, so callers compare it with
// the count.
LONG indexAt(HWND hwnd, const ListState& s, LONG y) {
    const RECTL a = itemArea(hwnd);
    if (y >= a.yTop) return s.top > 0 ? s.top - 1 : 0;
    const LONG row = (a.yTop - 1 - y) / std::max<LONG>(1, s.itemHeight);
    return s.top + row;
}

// The clamp lets page keys overshoot: cursor 8 plus 5 rows in a list of 10 becomes 9. In a
// multiple selection list only the cursor moves and no LN_SELECT is sent; the space bar does the
// selecting.
void userSelect(HWND hwnd, ListState& s, LONG index) {
    if (s.items.empty()) return;
    index = std::clamp<LONG>(index, 0, count(s) - 1);
    if (multiple(hwnd)) {
        s.cursor = index;
        makeVisible(hwnd, s, index);
        WinInvalidateRect(hwnd, nullptr, FALSE);
    } else {
        select(hwnd, s, index, true, true);
    }
}

MRESULT onChar(HWND hwnd, ListState& s, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    if (c.fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    const LONG rows = rowsShown(hwnd, s);
    if ((c.fs & KC_VIRTUALKEY) && !(c.fs & KC_ALT)) {
        switch (c.vkey) {
            case VK_UP:
            case VK_DOWN: {
                // With nothing chosen yet the first arrow chooses the item the cursor is on.
                const bool none = !multiple(hwnd) && std::none_of(s.items.begin(), s.items.end(),
                                                                  [](const Item& it) { return it.selected; });
                userSelect(hwnd, s, none ? s.cursor : s.cursor + (c.vkey == VK_UP ? -1 : 1));
                return MRFROMLONG(TRUE);
            }
            case VK_PAGEUP:
                userSelect(hwnd, s, s.cursor - rows);
                return MRFROMLONG(TRUE);
            case VK_PAGEDOWN:
                userSelect(hwnd, s, s.cursor + rows);
                return MRFROMLONG(TRUE);
            case VK_HOME:
                userSelect(hwnd, s, 0);
                return MRFROMLONG(TRUE);
            case VK_END:
                userSelect(hwnd, s, count(s) - 1);
                return MRFROMLONG(TRUE);
            // In a single selection list this leaves the switch, and a space then fails the > ' '
            // test below, so it goes to the default procedure.
            case VK_SPACE:
                if (multiple(hwnd) && s.cursor < count(s)) {
                    select(hwnd, s, s.cursor, !s.items[s.cursor].selected, true);
                    return MRFROMLONG(TRUE);
                }
                break;
            case VK_NEWLINE:
            case VK_ENTER:
                notifyOwner(hwnd, LN_ENTER);
                return MRFROMLONG(TRUE);
            default:
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    if ((c.fs & KC_CHAR) && !(c.fs & (KC_CTRL | KC_ALT)) && (c.chr & 0xff) > ' ') {
        // Type-ahead: the next item starting with the letter.
        const std::string prefix(1, static_cast<char>(c.chr & 0xff));
        // Searching from behind the cursor makes a repeated letter step through its items: in
        // "Ann", "Bob", "Amy" with the cursor at 0, "a" goes to 2 and the next "a" wraps to 0.
        const LONG found = search(s, LSS_PREFIX, static_cast<SHORT>(s.cursor), prefix);
        if (found != LIT_NONE) userSelect(hwnd, s, found);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// Draws from the top item down until the area is full. The frame comes first, because the
// background fill covers the whole window.
void paint(HWND hwnd, ListState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const LONG back = presColorIndex(hwnd, PP_BACKGROUNDCOLORINDEX, CLR_WHITE);
    const LONG fore =
        isWindowInputDisabled(hwnd) ? kShadowColor : presColorIndex(hwnd, PP_FOREGROUNDCOLORINDEX, CLR_BLACK);
    const LONG hiBack = presColorIndex(hwnd, PP_HILITEBACKGROUNDCOLORINDEX, kSelectionBack);
    const LONG hiFore = presColorIndex(hwnd, PP_HILITEFOREGROUNDCOLORINDEX, kSelectionFore);
    fillRect(ps.hps(), r, back);
    drawBevel(ps.hps(), r, false, 1);
    outlineRect(ps.hps(), insetRect(r, 1), CLR_BLACK);
    const RECTL a = itemArea(hwnd);
    const bool owner = WinQueryWindowULong(hwnd, QWL_STYLE) & LS_OWNERDRAW;
    const bool focused = WinQueryFocus(HWND_DESKTOP) == hwnd;
    for (LONG i = s.top; i < count(s); ++i) {
        const LONG topY = a.yTop - (i - s.top) * s.itemHeight;
        if (topY <= a.yBottom) break;
        // The last row is cut at the area's bottom: with an area from 2 to 100 and height 20, the
        // fifth row runs from 2 to 20 and keeps off the border.
        RECTL row{a.xLeft, std::max(a.yBottom, topY - s.itemHeight), a.xRight, topY};
        const Item& it = s.items[i];
        bool drawn = false;
        if (owner) {
            OWNERITEM oi;
            oi.hwnd = hwnd;
            oi.hps = ps.hps();
            // Both states are equal on purpose: that tells the owner to draw the whole item, not
            // just a change of selection.
            oi.fsState = oi.fsStateOld = it.selected ? TRUE : FALSE;
            oi.rclItem = row;
            oi.idItem = i;
            oi.hItem = it.handle;
            drawn = WinSendMsg(WinQueryWindow(hwnd, QW_OWNER), WM_DRAWITEM,
                               MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROMP(&oi))
                        .v != 0;
        }
        // A zero reply from the owner means it left the item alone, so the standard text is drawn
        // for it.
        if (!drawn) {
            if (it.selected) fillRect(ps.hps(), row, hiBack);
            RECTL textBox{row.xLeft + 2, row.yBottom, row.xRight, row.yTop};
            WinDrawText(ps.hps(), static_cast<LONG>(it.text.size()), it.text.data(), &textBox,
                        it.selected ? hiFore : fore, it.selected ? hiBack : back, DT_LEFT | DT_VCENTER);
        }
        // Comes last so that neither the highlight nor the owner's drawing covers the mark.
        if (focused && i == s.cursor) drawFocusRect(ps.hps(), row);
    }
}

}  // namespace

// Messages that arrive before WM_CREATE or after WM_DESTROY find no state and go to the default
// procedure.
MRESULT ListBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        ListState& s = states().create(hwnd);
        // Created with no size; layout places and shows it on WM_SIZE or WM_SHOW.
        s.scroll = WinCreateWindow(hwnd, WC_SCROLLBAR, nullptr, SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP,
                                   kScrollId, nullptr, nullptr);
        s.itemHeight = measureItems(hwnd);
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        states().destroy(hwnd);
        return MRESULT{};
    }
    ListState* sp = states().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    ListState& s = *sp;
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, s);
            return MRESULT{};
        case WM_SIZE:
        case WM_SHOW:
            layout(hwnd, s);
            return MRESULT{};
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, TRUE);
            return MRESULT{};
        case WM_SETFOCUS:
            notifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_CHAR:
            return onChar(hwnd, s, mp1, mp2);
        case WM_BUTTON1DOWN: {
            if (isWindowInputDisabled(hwnd)) return MRFROMLONG(TRUE);
            if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
            const LONG i = indexAt(hwnd, s, static_cast<SHORT>(SHORT2FROMMP(mp1)));
            if (i < count(s)) {
                if (multiple(hwnd))
                    select(hwnd, s, i, !s.items[i].selected, true);
                else
                    select(hwnd, s, i, true, true);
            }
            // Only a single selection list follows the pointer. In a multiple selection list a
            // press toggles one item and dragging changes nothing more.
            s.tracking = !multiple(hwnd);
            WinSetCapture(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            if (s.tracking) {
                const LONG i = indexAt(hwnd, s, static_cast<SHORT>(SHORT2FROMMP(mp1)));
                // Skipping an item that is already selected avoids a repaint for small moves
                // within one row. The SHORT cast above keeps y negative when the captured pointer
                // is below the window.
                if (i >= 0 && i < count(s) && !s.items[i].selected) select(hwnd, s, i, true, true);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP:
            s.tracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DBLCLK: {
            const LONG i = indexAt(hwnd, s, static_cast<SHORT>(SHORT2FROMMP(mp1)));
            if (i < count(s)) {
                // In a multiple selection list the first click may have just toggled the item off;
                // selecting it again means it is selected when the owner gets LN_ENTER.
                if (!s.items[i].selected) select(hwnd, s, i, true, true);
                notifyOwner(hwnd, LN_ENTER);
            }
            return MRFROMLONG(TRUE);
        }
        // The high half of mp2 is the command and the low half the slider position. Overshoot at
        // either end is left to setTop.
        case WM_VSCROLL: {
            const LONG rows = rowsShown(hwnd, s);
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
            return MRESULT{};
        }
        case WM_QUERYDLGCODE:
            return MRFROMLONG(0);
        case LM_QUERYITEMCOUNT:
            return MRFROMSHORT(static_cast<USHORT>(count(s)));
        case LM_INSERTITEM: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            const LONG at = insertAt(s, static_cast<SHORT>(SHORT1FROMMP(mp1)), text ? text : "");
            updateScrollBar(hwnd, s);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMSHORT(static_cast<USHORT>(at));
        }
        case LM_DELETEITEM: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (i < 0 || i >= count(s)) return MRFROMSHORT(static_cast<USHORT>(count(s)));
            s.items.erase(s.items.begin() + i);
            // The cursor stays with its item if an earlier one goes (cursor 4, delete 1: now 3).
            // If its own item goes it takes the next one, or the new last one at the end; an
            // emptied list gives 0.
            if (s.cursor > i || s.cursor >= count(s)) s.cursor = std::max<LONG>(0, s.cursor - 1);
            updateScrollBar(hwnd, s);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMSHORT(static_cast<USHORT>(count(s)));
        }
        case LM_DELETEALL:
            s.items.clear();
            s.top = s.cursor = 0;
            updateScrollBar(hwnd, s);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            // LIT_NONE is let through, because select treats a negative index as "deselect
            // everything".
            if (i >= count(s) || i < LIT_NONE) return MRFROMLONG(FALSE);
            select(hwnd, s, i, SHORT1FROMMP(mp2) != 0, true);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYSELECTION: {
            const auto start = static_cast<SHORT>(SHORT1FROMMP(mp1));
            // Looks behind the start item, so a caller can list a multiple selection by passing
            // LIT_FIRST and then the previous result until LIT_NONE comes back.
            for (LONG i = start < 0 ? 0 : start + 1; i < count(s); ++i)
                if (s.items[i].selected) return MRFROMSHORT(static_cast<USHORT>(i));
            return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
        }
        case LM_SETITEMTEXT: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            if (i < 0 || i >= count(s)) return MRFROMLONG(FALSE);
            s.items[i].text = text ? text : "";
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMTEXTLENGTH: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (i < 0 || i >= count(s)) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
            return MRFROMSHORT(static_cast<USHORT>(s.items[i].text.size()));
        }
        case LM_QUERYITEMTEXT: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            const USHORT cch = SHORT2FROMMP(mp1);
            char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
            if (i < 0 || i >= count(s) || !buffer || cch == 0) return MRFROMSHORT(0);
            // cch includes the terminator: "Hello" with cch 4 copies "Hel" and returns 3.
            const std::size_t n = std::min<std::size_t>(s.items[i].text.size(), cch - 1u);
            std::memcpy(buffer, s.items[i].text.data(), n);
            buffer[n] = '\0';
            return MRFROMSHORT(static_cast<USHORT>(n));
        }
        case LM_SETITEMHANDLE: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (i < 0 || i >= count(s)) return MRFROMLONG(FALSE);
            s.items[i].handle = LONGFROMMP(mp2);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMHANDLE: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (i < 0 || i >= count(s)) return MRESULT{};
            return MRFROMLONG(s.items[i].handle);
        }
        case LM_SEARCHSTRING: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            if (!text) return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
            return MRFROMSHORT(static_cast<USHORT>(
                search(s, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)), text)));
        }
        case LM_SETITEMHEIGHT:
            if (SHORT1FROMMP(mp1) == 0) return MRFROMLONG(FALSE);
            s.itemHeight = SHORT1FROMMP(mp1);
            updateScrollBar(hwnd, s);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case LM_QUERYTOPINDEX:
            return MRFROMSHORT(static_cast<USHORT>(s.items.empty() ? LIT_NONE : s.top));
        case LM_SETTOPINDEX:
            setTop(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
