// Menu windows: one frame of class "NewMenuClient" per menu header, a child of the welcome window,
// whose client is an owner-drawn list box of the menu's applicable items (40 pixels high, a 34 x 34
// square for the item's bitmap at the left, the text after it). Windows cascade in columns.
//
// Keyboard: the arrows move through the items, Enter runs the chosen one, F6 and Shift+F6 go to the
// next and the previous menu window.
#pragma once

#include <string>

#include "pm/core/types.h"
#include "runtime/menu_file.h"

namespace runtime {

inline constexpr pm::LONG kMenuWindowWidth = 310;
inline constexpr pm::LONG kMenuWindowHeight = 222;
inline constexpr pm::LONG kMenuItemHeight = 40;
inline constexpr pm::LONG kMenuBitmapSize = 34;

// Where the menu window number `index` (from 0) of the road goes in a welcome client of this height:
// from (10, height - 232) each next 40 to the right and 20 lower, a new column 40 further right
// whenever y would fall below 0.
pm::POINTL menuWindowPosition(int index, pm::LONG welcomeHeight);

// Creates the menu window of the header at line n, or brings it to the front; it becomes current.
void xNewMenu(const _MenuStruct& header, int n);
// Shows or hides item line n in the current menu window at *position (advanced past a shown item).
void InsertMenuLine(int n, int* position);
// Gives the current menu window the focus, its first item chosen when none is.
void focusCurrentMenu();

pm::MRESULT NewMenuClientProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// What a stalled headless run waits for while a menu window is the input ("a choice in the menu
// window \"Main\""); empty when no menu window is shown or a box or dialog is open.
std::string describeMenuWait();

// `choose` and `expect-menu` of scripts: the items of the current menu window while it is shown.
void addMenuWindowChooser();

}  // namespace runtime
