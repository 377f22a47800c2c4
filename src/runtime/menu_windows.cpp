/*
 * Creates, fills, draws and switches between the menu windows inside the welcome window. xNewMenu
 * makes a frame, whose client adds its list box to the shared table in WM_CREATE; InsertMenuLine
 * then brings the current list into step with the condition variables. sCurrMnuStart names the
 * current menu by its header line, and the helpers go from there to the table entry and its list
 * box. A choice is posted to the welcome window as a header and item pair, not run here. Scripts
 * reach the same path through the item chooser.
 */
#include "runtime/menu_windows.h"

#include <cctype>
#include <charconv>
#include <string>

#include "pm/backend/script_driver.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/text.h"
#include "pm/resources/resources.h"
#include "runtime/menu_exec.h"
#include "runtime/menu_road.h"
#include "runtime/task_run.h"
#include "runtime/welcome_window.h"
#include "screens/bitmaps.h"

namespace runtime {

namespace {

constexpr pm::LONG kCascadeTop = 232;  // the first window's y is the welcome height less this
constexpr pm::LONG kCascadeX = 40;
constexpr pm::LONG kCascadeY = 20;
constexpr pm::LONG kFirstX = 10;

// The header whose window is being created: its client's WM_CREATE records it.
int gCreatingHeader = -1;

// The icon a header names by number; the welcome window's when it names none (or one we lack).
pm::ULONG headerIcon(const _MenuStruct& header) {
    const std::string text = paddedText(header.sIconIDRes, sizeof header.sIconIDRes);
    // from_chars does not skip blanks itself.
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    pm::ULONG id = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id == 0) return kWelcomeResources;
    // Loaded only to learn whether the icon exists; the frame is given the id, so this handle is
    // destroyed at once.
    const pm::HPOINTER icon = pm::WinLoadPointer(pm::HWND_DESKTOP, ZepHmod, id);
    if (!icon) return kWelcomeResources;
    pm::WinDestroyPointer(icon);
    return id;
}

// The result points into a vector, so it must not be kept across the creation of another menu
// window, which may move the table.
_NewMenuHandles* menuOfHeader(int header) {
    for (_NewMenuHandles& m : menuRoadState().menus)
        if (m.entrance == header) return &m;
    return nullptr;
}

// Works because WM_CREATE makes the client the owner of its list box. Entries of destroyed windows
// have a null handle and are passed over.
_NewMenuHandles* menuOfClient(pm::HWND client) {
    for (_NewMenuHandles& m : menuRoadState().menus)
        if (m.handle && pm::WinQueryWindow(m.handle, pm::QW_OWNER) == client) return &m;
    return nullptr;
}

// Null when no menu is current or its window has been destroyed, so callers test it before use.
pm::HWND currentList() {
    const _NewMenuHandles* m = menuOfHeader(menuRoadState().sCurrMnuStart);
    return m ? m->handle : pm::NULLHANDLE;
}

// The list's owner is the client, and the client's parent is the frame.
pm::HWND frameOfList(pm::HWND list) {
    return pm::WinQueryWindow(pm::WinQueryWindow(list, pm::QW_OWNER), pm::QW_PARENT);
}

// Menu windows are children of the welcome window, which stays the active one: the title bar of
// the menu window with the input is lit, so that the user sees where the keys go.
void lightTitleOf(const _NewMenuHandles& current) {
    for (const _NewMenuHandles& m : menuRoadState().menus) {
        if (!m.handle) continue;
        const pm::HWND title = pm::WinWindowFromID(frameOfList(m.handle), pm::FID_TITLEBAR);
        pm::WinSendMsg(title, pm::TBM_SETHILITE, pm::MPFROMSHORT(&m == &current ? 1 : 0), pm::MPVOID);
    }
}

// A window the user picks becomes the current menu, its items evaluated again.
void becomeCurrent(const _NewMenuHandles& menu) {
    MenuRoadState& s = menuRoadState();
    // xNewMenu and WM_CREATE set sCurrMnuStart before the list gets the focus, so the focus notice
    // that follows stops here and does not evaluate the menu a second time.
    if (s.sCurrMnuStart == menu.entrance) return;
    s.sCurrMnuStart = menu.entrance;
    MakeStamMenu(s.lines[static_cast<std::size_t>(menu.entrance)], menu.entrance);
}

// F6 / Shift+F6: the next or the previous menu window made, round the table.
void switchMenuWindow(pm::HWND client, bool forward) {
    auto& menus = menuRoadState().menus;
    const _NewMenuHandles* here = menuOfClient(client);
    if (!here || menus.size() < 2) return;
    const auto n = static_cast<std::ptrdiff_t>(menus.size());
    std::ptrdiff_t i = here - menus.data();
    // Steps 1 to n - 1 visit each other entry once and never come back to this one.
    for (std::ptrdiff_t step = 1; step < n; ++step) {
        // The added n keeps the index from going negative: with three windows, going back from 0
        // gives -1 % 3 = -1, then (-1 + 3) % 3 = 2.
        const std::ptrdiff_t j = ((i + (forward ? step : -step)) % n + n) % n;
        if (!menus[static_cast<std::size_t>(j)].handle) continue;
        const pm::HWND list = menus[static_cast<std::size_t>(j)].handle;
        pm::WinSetWindowPos(frameOfList(list), pm::HWND_TOP, 0, 0, 0, 0, pm::SWP_ZORDER | pm::SWP_ACTIVATE);
        pm::WinSetFocus(pm::HWND_DESKTOP, list);
        return;
    }
}

// The item's picture (its sIconIDRes and ".BMP", loaded the first time) in a square at the left, the
// text after it; a chosen item on a dark background.
void drawItem(pm::OWNERITEM& item, int header) {
    MenuRoadState& s = menuRoadState();
    // The list box knows only positions among shown items, so the position is turned into a file
    // line. With no such line, the background alone is painted.
    const int line = SelectedCommmand(header, static_cast<int>(item.idItem));
    const _MenuStruct* m = line >= 0 ? &s.lines[static_cast<std::size_t>(line)] : nullptr;
    const bool selected = item.fsState != 0;
    const pm::LONG back = selected ? pm::CLR_DARKBLUE : pm::CLR_WHITE;
    const pm::LONG fore = selected ? pm::CLR_WHITE : pm::CLR_BLACK;
    pm::WinFillRect(item.hps, &item.rclItem, back);
    // For an item from y 0 to 40 with its left edge at x 0, the middle is 20, the square spans 3
    // to 37 both ways and the text starts at x 43.
    const pm::LONG middle = (item.rclItem.yBottom + item.rclItem.yTop) / 2;
    const pm::RECTL square{item.rclItem.xLeft + 3, middle - kMenuBitmapSize / 2,
                           item.rclItem.xLeft + 3 + kMenuBitmapSize, middle + kMenuBitmapSize / 2};
    if (m) {
        // The loaded handles are kept with the line for later drawings, until FreeAllocations
        // removes them.
        MenuLineLive& live = s.live[static_cast<std::size_t>(line)];
        const std::string picture = paddedText(m->sIconIDRes, sizeof m->sIconIDRes) + ".BMP";
        screens::PaintBitmap(picture.c_str(), item.hps, &live.hpsMem, &live.hdcMem, square, &live.hbmMem,
                             live.hbmMem == 0);
    }
    pm::RECTL text = item.rclItem;
    text.xLeft = square.xRight + 6;
    const std::string label = m ? paddedText(m->cRemarks, sizeof m->cRemarks) : std::string();
    pm::WinDrawText(item.hps, static_cast<pm::LONG>(label.size()), label.data(), &text, fore, back,
                    pm::DT_LEFT | pm::DT_VCENTER);
}

pm::MRESULT onControl(pm::HWND hwnd, pm::MPARAM mp1) {
    _NewMenuHandles* menu = menuOfClient(hwnd);
    if (!menu) return pm::MRESULT{};
    switch (pm::SHORT2FROMMP(mp1)) {
        case pm::LN_ENTER: {
            // The query returns an unsigned 16-bit value; cast to SHORT, "no selection" becomes
            // negative and Enter does nothing.
            const auto item = static_cast<pm::SHORT>(pm::SHORT1FROMMR(
                pm::WinSendMsg(menu->handle, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(0xFFFF), pm::MPVOID)));
            if (item < 0) break;
            // Posted, not sent, so the list box's notification has returned before the welcome
            // window acts on the choice. The item is a position in the list, which
            // SelectedCommmand turns into a line.
            pm::WinPostMsg(menuRoadState().hwndWelcome, WM_MENU_CHOSEN,
                           pm::MPFROMSHORT(static_cast<pm::USHORT>(menu->entrance)),
                           pm::MPFROMSHORT(static_cast<pm::USHORT>(item)));
            break;
        }
        case pm::LN_SETFOCUS:
            lightTitleOf(*menu);
            becomeCurrent(*menu);
            break;
        default:
            break;
    }
    return pm::MRESULT{};
}

}  // namespace

// For a height of 300 the top is 68: windows 0 to 3 go to (10,68), (50,48), (90,28) and (130,8).
// Window 4 would have y = -12, so it starts the next column at (50,68). When the top is below 20,
// each window starts a new column.
pm::POINTL menuWindowPosition(int index, pm::LONG welcomeHeight) {
    const pm::LONG top = welcomeHeight - kCascadeTop;
    pm::POINTL at{kFirstX, top};
    int columns = 0;
    for (int i = 0; i < index; ++i) {
        at.x += kCascadeX;
        at.y -= kCascadeY;
        if (at.y < 0) {
            ++columns;
            at = {kFirstX + kCascadeX * columns, top};
        }
    }
    return at;
}

void xNewMenu(const _MenuStruct& header, int n) {
    MenuRoadState& s = menuRoadState();
    MenuLineLive& live = s.live[static_cast<std::size_t>(n)];
    // A window that still exists is raised and given the focus instead of being made again; if it
    // is already current, nothing moves.
    if (live.hMenuFrame && pm::WinIsWindow(0, live.hMenuFrame)) {
        if (s.sCurrMnuStart == n) return;
        // Set before the focus changes, so that becomeCurrent finds nothing left to do.
        s.sCurrMnuStart = n;
        pm::WinSetWindowPos(live.hMenuFrame, pm::HWND_TOP, 0, 0, 0, 0, pm::SWP_ZORDER | pm::SWP_ACTIVATE);
        if (const _NewMenuHandles* m = menuOfHeader(n)) pm::WinSetFocus(pm::HWND_DESKTOP, m->handle);
        return;
    }
    pm::RECTL welcome;
    pm::WinQueryWindowRect(s.hwndWelcome, &welcome);
    // The position depends on how many windows have been made, not on how many are still open.
    const pm::POINTL at = menuWindowPosition(s.menusMade, welcome.yTop - welcome.yBottom);
    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER | pm::FCF_MINMAX | pm::FCF_ICON;
    pm::HWND client;
    // Cleared again right after the call, on failure too.
    gCreatingHeader = n;
    const std::string title = paddedText(header.cRemarks, sizeof header.cRemarks);
    live.hMenuFrame = pm::WinCreateStdWindow(s.hwndWelcome, 0, &flags, kMenuClientClass, title.c_str(), 0,
                                             ZepHmod, headerIcon(header), &client);
    gCreatingHeader = -1;
    // A failed creation does not use up a cascade position.
    if (!live.hMenuFrame) return;
    ++s.menusMade;
    pm::WinSetWindowPos(live.hMenuFrame, pm::HWND_TOP, at.x, at.y, kMenuWindowWidth, kMenuWindowHeight,
                        pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW | pm::SWP_ACTIVATE);
}

// *position must equal the number of shown items before line n, so a caller starts at 0 and passes
// the menu's lines in file order. With A shown, B hidden and C shown, a B that now applies is
// inserted at 1 and C is then met at 2.
void InsertMenuLine(int n, int* position) {
    MenuRoadState& s = menuRoadState();
    const pm::HWND list = currentList();
    if (!list) return;
    MenuLineLive& live = s.live[static_cast<std::size_t>(n)];
    const _MenuStruct& line = s.lines[static_cast<std::size_t>(n)];
    const bool applies = IsInsertMenuLine(line);
    if (applies && !live.bIsLineInserted) {
        const std::string text = paddedText(line.cRemarks, sizeof line.cRemarks);
        pm::WinSendMsg(list, pm::LM_INSERTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(*position)),
                       pm::MPFROMP(text.c_str()));
        // This flag is what SelectedCommmand counts, so it has to change together with the list
        // box.
        live.bIsLineInserted = true;
    } else if (!applies && live.bIsLineInserted) {
        // *position is not advanced: the item after the deleted one has moved into its place.
        pm::WinSendMsg(list, pm::LM_DELETEITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(*position)),
                       pm::MPVOID);
        live.bIsLineInserted = false;
        return;
    }
    if (live.bIsLineInserted) ++*position;
}

void focusCurrentMenu() {
    const pm::HWND list = currentList();
    if (!list) return;
    const auto chosen = static_cast<pm::SHORT>(
        pm::SHORT1FROMMR(pm::WinSendMsg(list, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(0xFFFF), pm::MPVOID)));
    // With an item chosen from the start, Enter has something to act on.
    if (chosen < 0) pm::WinSendMsg(list, pm::LM_SELECTITEM, pm::MPFROMSHORT(0), pm::MPFROMSHORT(1));
    pm::WinSetFocus(pm::HWND_DESKTOP, list);
}

pm::MRESULT NewMenuClientProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    MenuRoadState& s = menuRoadState();
    switch (msg) {
        case pm::WM_CREATE: {
            // Destroying a window leaves its entry in the table, so the table's size gives an
            // identifier not used by an earlier entry.
            const auto id = static_cast<pm::USHORT>(kFirstMenuListId + s.menus.size());
            const pm::HWND list =
                pm::WinCreateWindow(hwnd, pm::WC_LISTBOX, "", pm::WS_VISIBLE | pm::LS_OWNERDRAW, 0, 0, 0, 0,
                                    hwnd, pm::HWND_TOP, id, nullptr, nullptr);
            // A nonzero answer to WM_CREATE stops the creation, so xNewMenu gets a null frame.
            if (!list) return pm::MRFROMSHORT(1);
            // From here on menuOfClient finds this window; messages that come earlier find no
            // entry.
            s.menus.push_back({gCreatingHeader, id, list});
            s.sCurrMnuStart = gCreatingHeader;
            return pm::MRESULT{};
        }
        case pm::WM_SIZE:
            // The list box was created with no size, and this stretches it over the whole client.
            if (const _NewMenuHandles* m = menuOfClient(hwnd))
                pm::WinSetWindowPos(m->handle, pm::HWND_TOP, 0, 0, pm::SHORT1FROMMP(mp2),
                                    pm::SHORT2FROMMP(mp2), pm::SWP_MOVE | pm::SWP_SIZE);
            return pm::MRESULT{};
        case pm::WM_MEASUREITEM:
            // Needs no table entry, so it can be answered while the list box is still being
            // created.
            return pm::MRFROMSHORT(kMenuItemHeight);
        case pm::WM_DRAWITEM:
            // Each window draws its own menu's items, whichever menu is current.
            if (const _NewMenuHandles* m = menuOfClient(hwnd)) {
                drawItem(*static_cast<pm::POWNERITEM>(pm::PVOIDFROMMP(mp2)), m->entrance);
                // TRUE tells the list box that the item has been drawn.
                return pm::MRFROMLONG(pm::TRUE);
            }
            break;
        case pm::WM_CONTROL:
            return onControl(hwnd, mp1);
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            // Key releases are left out, otherwise one press of F6 would move two windows.
            if ((c.fs & pm::KC_VIRTUALKEY) && !(c.fs & pm::KC_KEYUP) && c.vkey == pm::VK_F6) {
                switchMenuWindow(hwnd, !(c.fs & pm::KC_SHIFT));
                return pm::MRFROMLONG(pm::TRUE);
            }
            break;
        }
        case pm::WM_DESTROY:
            // Only the handle is cleared. Removing the entry would shift the others and let a list
            // identifier be used twice.
            if (_NewMenuHandles* m = menuOfClient(hwnd)) m->handle = pm::NULLHANDLE;
            break;
        default:
            break;
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string describeMenuWait() {
    const MenuRoadState& s = menuRoadState();
    const pm::HWND list = currentList();
    if (!list || !s.hwndWelcomeFrame || !pm::WinIsWindowVisible(s.hwndWelcomeFrame) ||
        !pm::openModalDialogs().empty() || pm::findOpenBox())
        return {};
    // A non-null list means that a table entry matches sCurrMnuStart, so the index is not the -1
    // of a road without a menu.
    const _MenuStruct& header = s.lines[static_cast<std::size_t>(s.sCurrMnuStart)];
    return "a choice in the menu window \"" + paddedText(header.cRemarks, sizeof header.cRemarks) + "\"";
}

void addMenuWindowChooser() {
    pm::ItemChooser chooser;
    chooser.isMenu = true;
    // nullopt means that no menu can be chosen from now; an empty vector means a menu is shown but
    // has no items.
    chooser.items = []() -> std::optional<std::vector<std::string>> {
        const MenuRoadState& s = menuRoadState();
        const pm::HWND list = currentList();
        if (!list || !s.hwndWelcomeFrame || !pm::WinIsWindowVisible(s.hwndWelcomeFrame) ||
            !pm::openModalDialogs().empty())
            return std::nullopt;
        std::vector<std::string> items;
        const pm::LONG count =
            pm::LONGFROMMR(pm::WinSendMsg(list, pm::LM_QUERYITEMCOUNT, pm::MPVOID, pm::MPVOID));
        for (pm::LONG i = 0; i < count; ++i) {
            // Cleared for each item, so a query that writes nothing gives an empty text and not
            // the previous item's.
            char text[64] = {};
            pm::WinSendMsg(list, pm::LM_QUERYITEMTEXT,
                           pm::MPFROM2SHORT(static_cast<pm::USHORT>(i), static_cast<pm::USHORT>(sizeof text)),
                           pm::MPFROMP(text));
            items.emplace_back(text);
        }
        return items;
    };
    chooser.pick = [](std::size_t index) {
        const pm::HWND list = currentList();
        if (!list) return pm::StepResult::fail("no menu window is shown");
        pm::WinSetFocus(pm::HWND_DESKTOP, list);
        // The selection comes before the notice, because onControl asks the list box which item is
        // selected when LN_ENTER arrives. The choice then takes the same way as a user's Enter.
        pm::WinSendMsg(list, pm::LM_SELECTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(index)),
                       pm::MPFROMSHORT(1));
        pm::notifyOwner(list, pm::LN_ENTER);
        return pm::StepResult::input();
    };
    pm::addItemChooser(std::move(chooser));
}

}  // namespace runtime
