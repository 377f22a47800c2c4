// The welcome window (class "WELCOM"): the menu road's main window, with File -> Open for a menu
// file when none was given, the bitmap a password line names behind its menus, and the place the
// menu windows send the item chosen (WM_MENU_CHOSEN).
#pragma once

#include <string>

#include "pm/core/types.h"

namespace runtime {

inline constexpr pm::ULONG kWelcomeResources = 80;  // menu "~File" / "~Open" and the icon
inline constexpr pm::USHORT kWelcomeOpen = 53;

pm::MRESULT WelcomProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// File -> Open is available only while no menu file is loaded.
void disableWelcomeOpen();
// Loads the menu file chosen with File -> Open: Open is disabled and the title names the file; a
// file refused or unreadable is said in a box, and Open stays.
void openChosenMenuFile(const std::string& fileName);

}  // namespace runtime
