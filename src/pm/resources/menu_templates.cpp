// Menu templates: 2 (the edit window's action bar, whose pull-downs the edit window fills),
// 3 (the desktop), 5 (the report viewer) and 80 (the welcome window).
#include <array>

#include "pm/controls/frame.h"
#include "pm/controls/menu.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

#include "pm/resources/resources.h"

namespace pm {

namespace {

// Pull-down items that are system commands.
constexpr USHORT kSysCommand = 0x0040;  // MIS_SYSCOMMAND
constexpr USHORT kHelpExtended = 0x8011;
constexpr USHORT kHelpKeys = 0x8013;
constexpr USHORT kHelpIndex = 0x8014;
// "Help for help" has no system command; the desktop sends the help manager's own request.
constexpr USHORT kHelpForHelp = 0x8010;

// These four items have no submenu of their own, yet addItems still gives them an empty pull-down,
// because they sit directly on an action bar. The edit window finds those pull-downs by item id:
// 44, 42, 41 and 43.
const MenuTemplate kEditMenu{2,
                             {
                                 {"~Exit", 44, 0, 0, {}},
                                 {"~Edit", 42, 0, 0, {}},
                                 {"~Move", 41, 0, 0, {}},
                                 {"~Paint", 43, 0, 0, {}},
                             }};

const MenuTemplate kDesktopMenu{3,
                                {
                                    {"~Options", 80, 0, 0, {{"~TextWindow", 81, 0, 0, {}}}},
                                    {"~Help",
                                     90,
                                     0,
                                     0,
                                     {
                                         {"~Help for help...", kHelpForHelp, kSysCommand, 0, {}},
                                         {"~Extended help...", kHelpExtended, kSysCommand, 0, {}},
                                         {"~Keys help...", kHelpKeys, kSysCommand, 0, {}},
                                         {"Help ~index...", kHelpIndex, kSysCommand, 0, {}},
                                     }},
                                }};

const MenuTemplate kViewerMenu{
    5,
    {{"~File",
      50,
      0,
      0,
      {{"~Save as PDF", 56, 0, 0, {}}, {"~Print...", 57, 0, 0, {}}, {"~Exit", 55, 0, 0, {}}}}}};

const MenuTemplate kWelcomeMenu{80, {{"~File", 50, 0, 0, {{"~Open", 53, 0, 0, {}}}}}};

// Lookup sees only the templates entered here. The array holds addresses of the constants above,
// so they must stay alive and in place as long as the program runs.
const std::array<const MenuTemplate*, 4> kMenus{&kEditMenu, &kDesktopMenu, &kViewerMenu, &kWelcomeMenu};

}  // namespace

// Scans kMenus for the id. The result points at a constant of this file, so the caller neither
// frees nor changes it; another module handle or an unknown id gives null.
const MenuTemplate* findMenuTemplate(ULONG hmod, ULONG id) {
    if (hmod != 0) return nullptr;
    for (const MenuTemplate* m : kMenus)
        if (m->id == id) return m;
    return nullptr;
}

namespace {

// Inserts the items in template order and calls itself for pull-downs, so the nesting of the
// template becomes the nesting of the menu windows.
void addItems(HWND frame, HWND menu, const std::vector<MenuItemTemplate>& items) {
    for (const MenuItemTemplate& t : items) {
        MENUITEM mi;
        // The templates leave the text style out; it is added here for everything but a separator,
        // which has no text to draw.
        mi.afStyle = static_cast<USHORT>(t.style | ((t.style & MIS_SEPARATOR) ? 0 : MIS_TEXT));
        mi.afAttribute = t.attribute;
        mi.id = t.id;
        // Pull-downs are created with style 0, so inside them an item gets a submenu only when its
        // template lists one. Without the action-bar test the items of menu 2 would be plain
        // commands.
        if (!t.submenu.empty() || (menu && (WinQueryWindowULong(menu, QWL_STYLE) & MS_ACTIONBAR))) {
            // Every action-bar item of these menus is a pull-down, even one its owner fills later.
            mi.hwndSubMenu = createMenu(frame, menu, 0, t.id);
            // The pull-down is filled before its parent item is inserted, so the item already
            // refers to a complete submenu.
            addItems(frame, mi.hwndSubMenu, t.submenu);
        }
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(t.text));
    }
}

}  // namespace

HWND WinLoadMenu(HWND hwndFrame, ULONG hmod, ULONG idMenu) {
    const MenuTemplate* t = findMenuTemplate(hmod, idMenu);
    if (!t || !WinIsWindow(0, hwndFrame)) return NULLHANDLE;
    // The checks come first, so an unknown menu leaves the present action bar alone. The old bar
    // goes before the new one is created, or two children of the frame would carry FID_MENU.
    if (HWND old = WinWindowFromID(hwndFrame, FID_MENU)) WinDestroyWindow(old);
    const HWND bar = createMenu(hwndFrame, hwndFrame, MS_ACTIONBAR, FID_MENU);
    if (!bar) return NULLHANDLE;
    addItems(hwndFrame, bar, t->items);
    WinShowWindow(bar, TRUE);
    // The bar takes room from the client area, so the layout is computed only once the bar exists
    // and has its items.
    formatFrame(hwndFrame);
    return bar;
}

}  // namespace pm
