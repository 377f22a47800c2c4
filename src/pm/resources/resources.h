// The resources of rzephon, kept as C++ tables: the string table, the dialog templates, the menu
// templates, the icons and the desktop's background pattern, with the platform's loaders.
// Module handle 0 names the running program, the only module there is.
#pragma once

#include <vector>

#include "pm/core/types.h"
#include "pm/dialogs/dialog_template.h"
#include "pm/gpi/gpi_types.h"

namespace pm {

// Copies string `id` (truncated to cchMax − 1 bytes, always terminated) and returns its length;
// 0 with an empty buffer when the table has no such string.
LONG WinLoadString(HAB hab, ULONG hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

// An icon or pointer of the resources (3: the desktop's, 80: the welcome window's); 0 when unknown.
HPOINTER WinLoadPointer(HWND hwndDesktop, ULONG hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);

// A bitmap of the resources (99: the desktop's background pattern), stretched to cx × cy when
// both are non-zero; 0 when unknown.
HBITMAP GpiLoadBitmap(HPS hps, ULONG hmod, ULONG id, LONG cx, LONG cy);

// Dialog templates 71, 72, 200 and 4000; null for another identifier.
const DialogTemplate* findDialogTemplate(ULONG hmod, ULONG id);

// Menu templates (2, 3, 5, 80): the items of an action bar, each pull-down with its own items.
struct MenuItemTemplate {
    PCSZ text = "";
    USHORT id = 0;
    USHORT style = 0;      // MIS_ bits
    USHORT attribute = 0;  // MIA_ bits
    std::vector<MenuItemTemplate> submenu;
};
struct MenuTemplate {
    USHORT id = 0;
    std::vector<MenuItemTemplate> items;
};
const MenuTemplate* findMenuTemplate(ULONG hmod, ULONG id);

// Builds menu idMenu as the frame's action bar (FID_MENU, owned by the frame) with its
// pull-downs, and lays the frame out again. Null for an unknown menu or a window that is gone.
HWND WinLoadMenu(HWND hwndFrame, ULONG hmod, ULONG idMenu);

// Makes WinLoadDlg find these templates, WinCreateStdWindow these menus and icons, and icon
// statics draw these icons (WinInitialize does it).
void installResources();

}  // namespace pm
