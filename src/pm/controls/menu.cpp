/*
 * Runs action bars, title button menus and pull-downs with one window procedure, and keeps the
 * accelerator tables that turn key messages into commands. A bar's MenuState holds the menu mode,
 * the focus to give back and the pull-down on show; in a pull-down mainly the highlighted item
 * matters. Keys go to the bar, which moves the highlight in its open pull-down, while the mouse is
 * handled by the menu it hits. Both end in choose, which leaves menu mode before it posts the
 * command to the bar's owner. The accelerator functions work apart from the menus and share
 * accelTables and queueAccel.
 */
#include "pm/controls/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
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

// MM_INSERTITEM fills this by position, so the order of the fields matters. A window in sub is
// destroyed with the menu, unless MM_REMOVEITEM took the item out before.
struct Item {
    std::string text;
    USHORT style = MIS_TEXT, attr = 0, id = 0;
    HWND sub;
    ULONG hItem = 0;
};

struct MenuState {
    std::vector<Item> items;
    // Index of the highlighted item, or -1 for none.
    int selected = -1;
    bool mode = false;  // an action bar the user is working in
    HWND open;          // the pull-down shown for the selected item
    // Null if the bar itself had the focus when menu mode began; leaveMode then turns to the
    // frame's client.
    HWND focusBefore;
    // A bar item without a pull-down is held down; the command waits for the release over the same
    // item.
    bool pressed = false;
};

ControlStates<MenuState>& states() {
    static ControlStates<MenuState> s;
    return s;
}

ULONG styleOf(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE);
}
// Title button menus count as bars: they too can enter menu mode and are where rootOf stops.
bool isBar(HWND hwnd) {
    return styleOf(hwnd) & (MS_ACTIONBAR | MS_TITLEBUTTON);
}
bool isMenu(HWND hwnd) {
    return states().find(hwnd) != nullptr;
}

// Shared by itemRect and sizePullDown, so drawing, hit testing and window height agree. A
// different height used in only one of them would shift the rows.
LONG pullDownRowHeight(const Item& it) {
    return (it.style & MIS_SEPARATOR) ? 6 : controlLineHeight() + 4;
}

std::string shownText(const Item& it) {
    // A tab in a pull-down item separates the accelerator's name, shown at the right.
    return it.text.substr(0, it.text.find('\t'));
}

// The rectangle of item i in the menu's own coordinates.
RECTL itemRect(HWND hwnd, const MenuState& s, int i) {
    // Title buttons are squares as high as the window: at height 20, item 2 spans x 40 to 60.
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    if (styleOf(hwnd) & MS_TITLEBUTTON) {
        const LONG side = r.yTop;
        return {i * side, 0, (i + 1) * side, side};
    }
    if (styleOf(hwnd) & MS_ACTIONBAR) {
        // Starts at 2 and adds the text width plus 16 for the items before, so changing one text
        // moves all items to its right.
        LONG x = 2;
        for (int k = 0; k < i; ++k) x += controlTextWidth(shownText(s.items[k])) + 16;
        return {x, 0, x + controlTextWidth(shownText(s.items[i])) + 16, r.yTop};
    }
    // Coordinates grow upwards, so a pull-down is laid out from its top edge down. With two rows
    // of 20 in a window 44 high, item 0 spans y 22 to 42 and item 1 spans 2 to 22.
    LONG y = r.yTop - 2;
    for (int k = 0; k < i; ++k) y -= pullDownRowHeight(s.items[k]);
    return {2, y - pullDownRowHeight(s.items[i]), r.xRight - 2, y};
}

int itemAt(HWND hwnd, const MenuState& s, LONG x, LONG y) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
        if (pointInRect(itemRect(hwnd, s, i), x, y)) return i;
    return -1;
}

// The one test for what a user can choose: the arrow keys and mnemonics skip items that fail it,
// and choose refuses them.
bool selectable(const Item& it) {
    return !(it.style & (MIS_SEPARATOR | MIS_STATIC)) && !(it.attr & MIA_DISABLED);
}

// The action bar (or title button menu) a pull-down belongs to.
HWND rootOf(HWND menu) {
    // Climbs the owner chain, which MM_INSERTITEM sets up by making a menu the owner of its
    // submenus. A pull-down whose owner isn't a menu is its own root.
    HWND m = menu;
    while (!isBar(m)) {
        const HWND owner = WinQueryWindow(m, QW_OWNER);
        if (!isMenu(owner)) break;
        m = owner;
    }
    return m;
}

// A menu item found by identifier, here or (with submenus) in the pull-downs below.
struct Found {
    HWND menu;
    int index = -1;
};
// Looks through the menu's own items first and then depth-first through the submenus, so with
// duplicate identifiers the nearest level wins. A negative index means not found; otherwise menu
// is the window that holds the item, which may not be hwnd.
Found findItem(HWND hwnd, USHORT id, bool deep) {
    MenuState* s = states().find(hwnd);
    if (!s) return {};
    for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
        if (s->items[i].id == id) return {hwnd, i};
    if (deep)
        for (const Item& it : s->items)
            if (it.sub)
                if (Found f = findItem(it.sub, id, true); f.index >= 0) return f;
    return {};
}

void sizePullDown(HWND sub) {
    MenuState* s = states().find(sub);
    if (!s) return;
    // The 4 covers the margins of 2 above and below that itemRect leaves. The 40 added to the text
    // covers the indent of 20 that paint uses and space on the right.
    LONG w = 60, h = 4;
    for (const Item& it : s->items) {
        w = std::max(w, controlTextWidth(shownText(it)) + 40);
        h += pullDownRowHeight(it);
    }
    SWP p;
    WinQueryWindowPos(sub, &p);
    WinSetWindowPos(sub, HWND_TOP, p.x, p.y, w, h, SWP_SIZE);
}

// Only hides the window, so it can be opened again, and clears its highlight so that the next
// opening doesn't start with an old one.
void closePullDown(MenuState& s) {
    if (s.open) {
        if (MenuState* sub = states().find(s.open)) sub->selected = -1;
        WinShowWindow(s.open, FALSE);
        s.open = NULLHANDLE;
    }
}

// Closes the old pull-down first, so a bar shows at most one. With no selection, a disabled item
// or an item without a submenu it ends with nothing open.
void openPullDown(HWND bar, MenuState& s) {
    closePullDown(s);
    if (s.selected < 0) return;
    const Item& it = s.items[s.selected];
    if (!it.sub || (it.attr & MIA_DISABLED)) return;
    // Sent before measuring, so that items the owner adds, removes or renames in reply are counted
    // in the size.
    WinSendMsg(WinQueryWindow(bar, QW_OWNER), WM_INITMENU, MPFROMSHORT(it.id), MPFROMHWND(it.sub));
    sizePullDown(it.sub);
    const RECTL r = itemRect(bar, s, s.selected);
    POINTL corner{r.xLeft, r.yBottom};
    const HWND parent = WinQueryWindow(it.sub, QW_PARENT);
    // The corner is in the bar's coordinates, but the pull-down is positioned in those of its own
    // parent.
    WinMapWindowPoints(bar, parent, &corner, 1);
    SWP p;
    WinQueryWindowPos(it.sub, &p);
    // A window's position is its lower left corner, so the height is subtracted to hang the
    // pull-down from the item's bottom edge: bottom 300 and height 84 give y 216. The height has
    // to be read after sizePullDown.
    WinSetWindowPos(it.sub, HWND_TOP, corner.x, corner.y - p.cy, 0, 0, SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    s.open = it.sub;
}

// An index of -1 clears the highlight, sends no WM_MENUSELECT and closes the pull-down whichever
// way withPullDown is set.
void select(HWND bar, MenuState& s, int index, bool withPullDown) {
    s.selected = index;
    WinInvalidateRect(bar, nullptr, FALSE);
    if (index >= 0)
        WinSendMsg(WinQueryWindow(bar, QW_OWNER), WM_MENUSELECT, MPFROM2SHORT(s.items[index].id, FALSE),
                   MPFROMHWND(bar));
    if (withPullDown)
        openPullDown(bar, s);
    else
        closePullDown(s);
}

void enterMode(HWND bar, MenuState& s) {
    // A second call must not store the focus again: the bar has it by then, and the window to
    // return to would be lost.
    if (s.mode) return;
    s.mode = true;
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    s.focusBefore = focus != bar ? focus : NULLHANDLE;
    WinSetFocus(HWND_DESKTOP, bar);
}

void leaveMode(HWND bar, MenuState& s) {
    closePullDown(s);
    const bool was = s.mode;
    // Cleared before the focus moves: the WM_SETFOCUS handler calls leaveMode when the bar loses
    // the focus in menu mode, and would otherwise send WM_MENUEND a second time.
    s.mode = false;
    s.selected = -1;
    s.pressed = false;
    WinInvalidateRect(bar, nullptr, FALSE);
    if (!was) return;
    WinSendMsg(WinQueryWindow(bar, QW_OWNER), WM_MENUEND, MPFROMSHORT(WinQueryWindowUShort(bar, QWS_ID)),
               MPFROMHWND(bar));
    // If another window has taken the focus already, it keeps it.
    if (WinQueryFocus(HWND_DESKTOP) == bar) {
        // Back to the window that had the focus, or the frame's client.
        HWND back = s.focusBefore;
        // The remembered window may have been destroyed while the menu was in use.
        if (!WinIsWindow(0, back)) back = WinWindowFromID(WinQueryWindow(bar, QW_PARENT), FID_CLIENT);
        if (back) WinSetFocus(HWND_DESKTOP, back);
    }
}

// Chooses an item: the menu closes and its owner hears the command.
void choose(HWND menu, int index, bool byPointer) {
    MenuState* s = states().find(menu);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
    // A copy, because leaveMode sends messages to the owner, which may change the items before
    // style and id are read below.
    const Item it = s->items[index];
    if (!selectable(it)) return;
    const HWND bar = rootOf(menu);
    const HWND owner = WinQueryWindow(bar, QW_OWNER);
    if (MenuState* b = states().find(bar)) leaveMode(bar, *b);
    USHORT id = it.id;
    // The maximise button restores a frame that is minimised or maximised already.
    if (id == SC_MAXIMIZE && (styleOf(bar) & MS_TITLEBUTTON) &&
        (WinQueryWindowULong(owner, QWL_STYLE) & (WS_MAXIMIZED | WS_MINIMIZED)))
        id = SC_RESTORE;
    const ULONG msg = (it.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                      : (it.style & MIS_HELP)     ? WM_HELP
                                                  : WM_COMMAND;
    // Posted rather than sent, so the owner handles the command after this code has returned. The
    // focus is already back by then.
    WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, byPointer ? TRUE : FALSE));
}

// Wraps round and tries the starting item last; -1 means nothing can be chosen. The second + n is
// needed because % keeps the sign: with 4 items, from 0 and step -1, -1 % 4 is -1 and becomes 3.
// Starting from -1 with step 1 begins at item 0.
int nextSelectable(const MenuState& s, int from, int step) {
    const int n = static_cast<int>(s.items.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((from + step * k) % n + n) % n;
        if (selectable(s.items[i])) return i;
    }
    return -1;
}

// Callers pass the letter in lower case. With a shared mnemonic the first item that can be chosen
// wins.
int mnemonicItem(const MenuState& s, char letter) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
        if (selectable(s.items[i]) && mnemonicChar(s.items[i].text) == letter) return i;
    return -1;
}

// Opens an item's pull-down or, if it has none, chooses the item. A negative index is ignored, so
// barChar can pass the result of a failed mnemonic search straight in.
void activate(HWND bar, MenuState& s, int index, bool byPointer) {
    if (index < 0) return;
    if (s.items[index].sub) {
        enterMode(bar, s);
        select(bar, s, index, true);
        if (MenuState* sub = states().find(s.open)) {
            // By keyboard the first usable item is highlighted so that Enter works at once; by
            // mouse nothing is highlighted until the pointer reaches an item.
            sub->selected = byPointer ? -1 : nextSelectable(*sub, -1, 1);
            WinInvalidateRect(s.open, nullptr, FALSE);
        }
    } else {
        choose(bar, index, byPointer);
    }
}

// The bar keeps the focus while a pull-down is open, so this handles the keys of both. It answers
// TRUE to all of them, so unused keys go no further while the menu is active.
MRESULT barChar(HWND bar, MenuState& s, const CHARMSG& c, MPARAM mp1, MPARAM mp2) {
    if (c.fs & KC_KEYUP) return MRFROMLONG(TRUE);
    MenuState* sub = states().find(s.open);
    if (c.fs & KC_VIRTUALKEY) {
        switch (c.vkey) {
            case VK_LEFT:
            case VK_RIGHT: {
                const int next = nextSelectable(s, s.selected, c.vkey == VK_LEFT ? -1 : 1);
                // Read before select, which closes the old pull-down: moving sideways opens the
                // neighbour's pull-down only if one was open.
                const bool reopen = s.open != NULLHANDLE;
                select(bar, s, next, reopen);
                if (MenuState* o = states().find(s.open)) o->selected = nextSelectable(*o, -1, 1);
                return MRFROMLONG(TRUE);
            }
            case VK_DOWN:
            case VK_UP:
                if (sub) {
                    // With nothing highlighted, Up starts from 0 so that one step back wraps to
                    // the last item; from -1 it would land on the last but one.
                    sub->selected =
                        nextSelectable(*sub, sub->selected < 0 && c.vkey == VK_UP ? 0 : sub->selected,
                                       c.vkey == VK_UP ? -1 : 1);
                    WinInvalidateRect(s.open, nullptr, FALSE);
                } else if (c.vkey == VK_DOWN) {
                    activate(bar, s, s.selected, false);
                }
                return MRFROMLONG(TRUE);
            case VK_NEWLINE:
            case VK_ENTER:
                if (sub && sub->selected >= 0)
                    choose(s.open, sub->selected, false);
                else
                    activate(bar, s, s.selected, false);
                return MRFROMLONG(TRUE);
            case VK_ESC:
                // One Esc gives the input back, pull-down open or not: keys typed next go there.
                leaveMode(bar, s);
                return MRFROMLONG(TRUE);
            case VK_F10:
            case VK_ALT:
                leaveMode(bar, s);
                return MRFROMLONG(TRUE);
            case VK_TAB:
            case VK_BACKTAB:
                return MRFROMLONG(TRUE);
            default:
                break;
        }
    }
    if ((c.fs & KC_CHAR) && (c.chr & 0xff) > ' ') {
        const char letter = static_cast<char>(std::tolower(c.chr & 0xff));
        // An open pull-down takes the letter for itself, and a letter it doesn't know is not tried
        // on the bar.
        if (sub) {
            if (const int i = mnemonicItem(*sub, letter); i >= 0) choose(s.open, i, false);
        } else {
            activate(bar, s, mnemonicItem(s, letter), false);
        }
        return MRFROMLONG(TRUE);
    }
    (void)mp1;
    (void)mp2;
    return MRFROMLONG(TRUE);
}

void drawButtonGlyph(HPS hps, const RECTL& r, USHORT id) {
    fillRect(hps, r, kFaceColor);
    outlineRect(hps, r, CLR_BLACK);
    drawBevel(hps, insetRect(r, 1), true, 1);
    const RECTL in = insetRect(r, 5);
    switch (id) {
        case SC_MINIMIZE:
            fillRect(hps, {in.xLeft, in.yBottom, in.xRight, in.yBottom + 2}, CLR_BLACK);
            break;
        // Both identifiers share one glyph, a window outline with a thick top edge.
        case SC_MAXIMIZE:
        case SC_RESTORE:
            outlineRect(hps, in, CLR_BLACK);
            fillRect(hps, {in.xLeft, in.yTop - 2, in.xRight, in.yTop}, CLR_BLACK);
            break;
        default:  // the system menu: a bar like a window's edge
            fillRect(hps,
                     {in.xLeft, (in.yBottom + in.yTop) / 2 - 1, in.xRight, (in.yBottom + in.yTop) / 2 + 1},
                     CLR_BLACK);
            break;
    }
}

// Handles three looks: square buttons with glyphs, a flat action bar, and a pull-down with outline
// and raised edge. Positions come from itemRect, the same source the hit test uses.
void paint(HWND hwnd, MenuState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const bool bar = styleOf(hwnd) & MS_ACTIONBAR;
    const bool buttons = styleOf(hwnd) & MS_TITLEBUTTON;
    fillRect(ps.hps(), r, kFaceColor);
    if (!bar && !buttons) {
        outlineRect(ps.hps(), r, CLR_BLACK);
        drawBevel(ps.hps(), insetRect(r, 1), true, 1);
    }
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        const Item& it = s.items[i];
        const RECTL ir = itemRect(hwnd, s, i);
        if (buttons) {
            drawButtonGlyph(ps.hps(), ir, it.id);
            continue;
        }
        if (it.style & MIS_SEPARATOR) {
            fillRect(
                ps.hps(),
                {ir.xLeft + 2, (ir.yBottom + ir.yTop) / 2, ir.xRight - 2, (ir.yBottom + ir.yTop) / 2 + 1},
                kShadowColor);
            continue;
        }
        // An item is highlighted by the user's selection or by the program through MIA_HILITED;
        // either is enough.
        const bool hilite = i == s.selected || (it.attr & MIA_HILITED);
        const LONG back = hilite ? kSelectionBack : kFaceColor;
        const LONG fore = hilite ? kSelectionFore : CLR_BLACK;
        if (hilite) fillRect(ps.hps(), ir, back);
        // In a bar 8 is half of the 16 that itemRect adds, which centres the text. In a pull-down
        // 20 leaves room for the check mark on the left.
        RECTL textBox{ir.xLeft + (bar ? 8 : 20), ir.yBottom, ir.xRight - 4, ir.yTop};
        const std::string shown = shownText(it);
        WinDrawText(ps.hps(), static_cast<LONG>(shown.size()), shown.data(), &textBox, fore, back,
                    DT_MNEMONIC | DT_VCENTER | ((it.attr & MIA_DISABLED) ? DT_HALFTONE : 0));
        // The part behind the tab is drawn right-aligned in the same box: "Open\tCtrl+O" shows
        // "Open" on the left and "Ctrl+O" on the right.
        if (const auto tab = it.text.find('\t'); tab != std::string::npos) {
            const std::string keys = it.text.substr(tab + 1);
            WinDrawText(ps.hps(), static_cast<LONG>(keys.size()), keys.data(), &textBox, fore, back,
                        DT_RIGHT | DT_VCENTER);
        }
        if (it.attr & MIA_CHECKED) {
            const LONG x = ir.xLeft + 6, y = (ir.yBottom + ir.yTop) / 2;
            // The check mark is made of small blocks: three steps down to the right, then five
            // steps up.
            for (LONG k = 0; k < 3; ++k) fillRect(ps.hps(), {x + k, y - k, x + k + 1, y - k + 2}, fore);
            for (LONG k = 0; k < 5; ++k) fillRect(ps.hps(), {x + 3 + k, y - 2 + k, x + 4 + k, y + k}, fore);
        }
        if (it.attr & MIA_FRAMED) outlineRect(ps.hps(), ir, fore);
    }
}

// The high half of mp1; callers treat a nonzero value as a request to search the submenus too.
USHORT findFlags(MPARAM mp1) {
    return SHORT2FROMMP(mp1);
}

// Returns the number of items left in the menu that held the item, or the unchanged count of hwnd
// if the identifier isn't found.
MRESULT removeItem(HWND hwnd, MPARAM mp1, bool destroySubmenu) {
    const Found f = findItem(hwnd, SHORT1FROMMP(mp1), findFlags(mp1) != 0);
    MenuState* s = f.index >= 0 ? states().find(f.menu) : nullptr;
    if (!s)
        return MRFROMSHORT(static_cast<USHORT>(states().find(hwnd) ? states().find(hwnd)->items.size() : 0));
    const HWND sub = s->items[f.index].sub;
    // The pull-down is hidden and the item erased before the window is destroyed, so the menu no
    // longer refers to it at that point.
    if (s->open == sub) closePullDown(*s);
    if (s->selected == f.index) s->selected = -1;
    s->items.erase(s->items.begin() + f.index);
    if (sub && destroySubmenu) WinDestroyWindow(sub);
    WinInvalidateRect(f.menu, nullptr, FALSE);
    return MRFROMSHORT(static_cast<USHORT>(s->items.size()));
}

// Accelerator tables, by handle.
std::unordered_map<HACCEL, std::vector<ACCEL>>& accelTables() {
    // Shared by the whole program and built on first use. The tables own copies of their entries.
    static std::unordered_map<HACCEL, std::vector<ACCEL>> t;
    return t;
}
// The table set without a frame window; 0 means none.
HACCEL queueAccel = 0;

}  // namespace

HWND createMenu(HWND parent, HWND owner, ULONG style, USHORT id) {
    const bool pullDown = !(style & (MS_ACTIONBAR | MS_TITLEBUTTON));
    // A pull-down lies among its frame's controls: it must not take one of their identifiers
    // (the system menu's item is SC_SYSMENU, which is also FID_HORZSCROLL).
    if (pullDown && id >= FID_SYSMENU && id <= FID_CLIENT) id = 0;
    // WS_VISIBLE is removed and the size is zero, so a new menu starts hidden whatever style was
    // passed. openPullDown later sizes and shows a pull-down.
    return WinCreateWindow(parent, WC_MENU, nullptr, (style & ~WS_VISIBLE) | (pullDown ? WS_CLIPSIBLINGS : 0),
                           0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
}

MRESULT MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        states().create(hwnd);
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        // The pull-downs go with their menu.
        if (MenuState* s = states().find(hwnd)) {
            // The handles are copied out because destroying the state takes the items with it, and
            // the submenus are destroyed only after that.
            std::vector<HWND> subs;
            for (const Item& it : s->items)
                if (it.sub) subs.push_back(it.sub);
            states().destroy(hwnd);
            for (HWND sub : subs) WinDestroyWindow(sub);
        }
        return MRESULT{};
    }
    MenuState* sp = states().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    MenuState& s = *sp;
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, s);
            return MRESULT{};
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: {
            const int i =
                itemAt(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
            if (isBar(hwnd)) {
                if (i < 0 || !selectable(s.items[i])) return MRFROMLONG(TRUE);
                // A press on the item whose pull-down is open closes the menu again.
                if (s.mode && s.selected == i && s.open) {
                    leaveMode(hwnd, s);
                } else if (s.items[i].sub) {
                    activate(hwnd, s, i, true);
                } else {
                    // A button only arms here. The capture brings the release to this window even
                    // if the pointer has left it.
                    s.selected = i;
                    s.pressed = true;
                    WinSetCapture(HWND_DESKTOP, hwnd);
                    WinInvalidateRect(hwnd, nullptr, FALSE);
                }
            } else if (i >= 0) {
                s.selected = i;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            // The highlight in a pull-down follows the pointer without a button held, and goes out
            // over its edge, where itemAt gives -1.
            if (!isBar(hwnd) && WinIsWindowVisible(hwnd)) {
                const int i = itemAt(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                     static_cast<SHORT>(SHORT2FROMMP(mp1)));
                if (i != s.selected) {
                    s.selected = i;
                    WinInvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP: {
            const int i =
                itemAt(hwnd, s, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
            if (isBar(hwnd)) {
                // The release after a press that opened a pull-down ends here, so the pull-down
                // stays open.
                if (!s.pressed) return MRFROMLONG(TRUE);
                const int was = s.selected;
                s.pressed = false;
                s.selected = -1;
                WinSetCapture(HWND_DESKTOP, NULLHANDLE);
                WinInvalidateRect(hwnd, nullptr, FALSE);
                // Releasing anywhere else cancels the press. The state is reset first, so nothing
                // stays armed while the command is chosen.
                if (i == was) choose(hwnd, i, true);
            } else if (i >= 0 && i == s.selected) {
                choose(hwnd, i, true);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_CHAR:
            if (isBar(hwnd) && s.mode) return barChar(hwnd, s, charMsg(mp1, mp2), mp1, mp2);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SETFOCUS:
            // Losing the focus, for example to a click in another window, ends menu mode.
            if (!SHORT1FROMMP(mp2) && s.mode) leaveMode(hwnd, s);
            return MRESULT{};
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_MENU);
        case MM_STARTMENUMODE:
            // mp1: open the first pull-down too; mp2 (ours): a mnemonic letter to open.
            if (!isBar(hwnd) || s.items.empty()) return MRFROMLONG(FALSE);
            // With a letter, FALSE tells the sender that no item has that mnemonic, and the menu
            // is left as it was.
            if (const char letter = static_cast<char>(std::tolower(SHORT1FROMMP(mp2) & 0xff)); letter) {
                const int i = mnemonicItem(s, letter);
                if (i < 0) return MRFROMLONG(FALSE);
                activate(hwnd, s, i, false);
                return MRFROMLONG(TRUE);
            }
            enterMode(hwnd, s);
            select(hwnd, s, nextSelectable(s, -1, 1), SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(TRUE);
        case MM_ENDMENUMODE:
            leaveMode(hwnd, s);
            return MRFROMLONG(TRUE);
        case MM_INSERTITEM: {
            const auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp1));
            if (!mi) return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            Item it{text ? text : "", mi->afStyle, mi->afAttribute, mi->id, mi->hwndSubMenu, mi->hItem};
            if (it.sub) {
                // This link is what rootOf climbs; without it a command from the pull-down would
                // not find its bar.
                WinSetOwner(it.sub, hwnd);
                it.style |= MIS_SUBMENU;
            }
            const auto n = static_cast<SHORT>(s.items.size());
            // A negative position or one past the end appends: with 3 items, 5 becomes 3. The
            // reply is the index really used.
            const SHORT at = mi->iPosition < 0 || mi->iPosition > n ? n : mi->iPosition;
            s.items.insert(s.items.begin() + at, it);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMSHORT(static_cast<USHORT>(at));
        }
        case MM_DELETEITEM:
            // Deleting destroys the item's submenu window; removing keeps it, and from then on
            // this menu no longer destroys it.
            return removeItem(hwnd, mp1, true);
        case MM_REMOVEITEM:
            return removeItem(hwnd, mp1, false);
        case MM_QUERYITEM: {
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), findFlags(mp1) != 0);
            auto* out = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
            if (f.index < 0 || !out) return MRFROMLONG(FALSE);
            // The item may sit in a submenu, so its state is looked up through f.menu and not
            // taken from s.
            const Item& it = states().find(f.menu)->items[f.index];
            *out = MENUITEM{static_cast<SHORT>(f.index), it.style, it.attr, it.id, it.sub, it.hItem};
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMCOUNT:
            return MRFROMSHORT(static_cast<USHORT>(s.items.size()));
        case MM_ISITEMVALID: {
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), findFlags(mp1) != 0);
            return MRFROMLONG(f.index >= 0 && selectable(states().find(f.menu)->items[f.index]));
        }
        case MM_SETITEMATTR:
        case MM_QUERYITEMATTR: {
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), findFlags(mp1) != 0);
            if (f.index < 0) return MRESULT{};
            Item& it = states().find(f.menu)->items[f.index];
            if (msg == MM_QUERYITEMATTR) return MRFROMSHORT(static_cast<USHORT>(it.attr & SHORT1FROMMP(mp2)));
            const USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
            // Only bits in the mask change: attributes 5 with mask 3 and data 2 give (5 & ~3) | 2
            // = 6.
            it.attr = static_cast<USHORT>((it.attr & ~mask) | (data & mask));
            WinInvalidateRect(f.menu, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEMTEXT: {
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            if (f.index < 0) return MRFROMLONG(FALSE);
            states().find(f.menu)->items[f.index].text = text ? text : "";
            WinInvalidateRect(f.menu, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMTEXT:
        case MM_QUERYITEMTEXTLENGTH: {
            // Always searches the submenus, because the high half of mp1 holds the buffer size
            // here and can't carry the search flag.
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
            if (f.index < 0) return MRESULT{};
            const std::string& text = states().find(f.menu)->items[f.index].text;
            if (msg == MM_QUERYITEMTEXTLENGTH) return MRFROMSHORT(static_cast<USHORT>(text.size()));
            char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
            const USHORT cch = SHORT2FROMMP(mp1);
            if (!buffer || cch == 0) return MRESULT{};
            // Leaves room for the terminator: a size of 1 stores just the zero byte and returns 0.
            const std::size_t n = std::min<std::size_t>(text.size(), cch - 1u);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
            return MRFROMSHORT(static_cast<USHORT>(n));
        }
        case MM_ITEMPOSITIONFROMID: {
            // Searches this menu only, since a position in a submenu would mean nothing to the
            // sender.
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), false);
            return MRFROMSHORT(static_cast<USHORT>(f.index < 0 ? MIT_NONE : f.index));
        }
        case MM_ITEMIDFROMPOSITION: {
            const auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (i < 0 || i >= static_cast<SHORT>(s.items.size()))
                return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
            return MRFROMSHORT(s.items[i].id);
        }
        case MM_SELECTITEM: {
            const Found f = findItem(hwnd, SHORT1FROMMP(mp1), findFlags(mp1) != 0);
            // Only an item of the bar itself can be selected this way; one found in a submenu is
            // refused.
            if (f.index < 0 || f.menu != hwnd || !isBar(hwnd)) return MRFROMLONG(FALSE);
            enterMode(hwnd, s);
            select(hwnd, s, f.index, true);
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYSELITEMID:
            return MRFROMSHORT(static_cast<USHORT>(s.selected < 0 ? MIT_NONE : s.items[s.selected].id));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HACCEL createAccelTable(const std::vector<ACCEL>& entries) {
    // Handles start at 1, which keeps 0 free to mean "no table".
    static HACCEL next = 1;
    const HACCEL h = next++;
    accelTables()[h] = entries;
    return h;
}

HACCEL WinCreateAccelTable(HAB /*hab*/, const ACCELTABLE* table) {
    if (!table) return 0;
    // The entries follow the header in the program's own block.
    const ACCEL* first = table->aaccel;
    // Copied, so the program may release its block afterwards. cAccel must match the number of
    // entries that follow the header.
    return createAccelTable(std::vector<ACCEL>(first, first + table->cAccel));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
    // Keeps the queue from holding on to a table that is gone. Elsewhere an old handle does no
    // more than yield an empty list from accelEntries.
    if (queueAccel == haccel) queueAccel = 0;
    return accelTables().erase(haccel) ? TRUE : FALSE;
}

BOOL WinSetAccelTable(HAB /*hab*/, HACCEL haccel, HWND hwndFrame) {
    // A handle of 0 is accepted and takes the current table away; an unknown one is refused before
    // anything changes.
    if (haccel && !accelTables().count(haccel)) return FALSE;
    if (!hwndFrame) {
        queueAccel = haccel;
        return TRUE;
    }
    return WinSendMsg(hwndFrame, WM_SETACCELTABLE, MPFROMLONG(haccel), MPVOID).v ? TRUE : FALSE;
}

HACCEL WinQueryAccelTable(HAB /*hab*/, HWND hwndFrame) {
    if (!hwndFrame) return queueAccel;
    return LONGFROMMR(WinSendMsg(hwndFrame, WM_QUERYACCELTABLE, MPVOID, MPVOID));
}

std::vector<ACCEL> accelEntries(HACCEL haccel) {
    auto it = accelTables().find(haccel);
    return it == accelTables().end() ? std::vector<ACCEL>{} : it->second;
}

// Turns a matching key press into a command by rewriting the message in place, so the caller goes
// on with the altered message. The first matching entry wins, and key releases are left alone so
// that one press gives one command.
BOOL WinTranslateAccel(HAB /*hab*/, HWND hwnd, HACCEL haccel, QMSG* pqmsg) {
    if (!pqmsg || pqmsg->msg != WM_CHAR) return FALSE;
    const CHARMSG c = charMsg(pqmsg->mp1, pqmsg->mp2);
    if (c.fs & KC_KEYUP) return FALSE;
    const USHORT held = c.fs & (KC_SHIFT | KC_CTRL | KC_ALT);
    for (const ACCEL& a : accelEntries(haccel)) {
        // Translates the entry's AF_ flags into KC_ flags so they can be compared with the keys
        // held.
        const USHORT wants =
            static_cast<USHORT>(((a.fs & AF_SHIFT) ? KC_SHIFT : 0) | ((a.fs & AF_CONTROL) ? KC_CTRL : 0) |
                                ((a.fs & AF_ALT) ? KC_ALT : 0));
        bool match = false;
        if (a.fs & AF_VIRTUALKEY) {
            // Shift, Ctrl and Alt must agree exactly: an entry for Ctrl+F4 doesn't react to
            // Ctrl+Shift+F4.
            match = (c.fs & KC_VIRTUALKEY) && c.vkey == a.key && held == wants;
        } else if (a.fs & AF_CHAR) {
            // A character is itself case and shift: only Ctrl and Alt must agree (and Shift if named).
            const USHORT mask = (a.fs & AF_SHIFT) ? (KC_SHIFT | KC_CTRL | KC_ALT) : (KC_CTRL | KC_ALT);
            match = (c.fs & KC_CHAR) && (c.chr & 0xff) == a.key && (held & mask) == (wants & mask);
        }
        if (!match) continue;
        // The command goes to the given window, not to the one the key was meant for.
        pqmsg->hwnd = hwnd;
        pqmsg->msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (a.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
        pqmsg->mp1 = MPFROMSHORT(a.cmd);
        pqmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return TRUE;
    }
    return FALSE;
}

}  // namespace pm
