// The desktop: the task's main visible window, the parent of every screen, and the broker between
// the interpreter and the windows the user works in. It shows and removes screens, decides which
// window holds the input, starts and ends Accepts, shows application messages and help, and tells
// the interpreter when a wait is over (AM_RESUME).
#pragma once

#include "pm/core/types.h"

namespace screens {

inline constexpr const char* kDesktopClass = "kltDesktop";

// Menu items of the desktop's action bar.
inline constexpr pm::USHORT IDM_TEXTWINDOW = 81;
// The help items are system commands of the action bar.
inline constexpr pm::USHORT IDM_HELP_FOR_HELP = 0x8010;
inline constexpr pm::USHORT IDM_EXTENDED_HELP = 0x8011;
inline constexpr pm::USHORT IDM_KEYS_HELP = 0x8013;
inline constexpr pm::USHORT IDM_HELP_INDEX = 0x8014;
// Document commands on the section store (52-56): disabled until the store exists.
inline constexpr pm::USHORT IDM_DOCUMENT_FIRST = 52;
inline constexpr pm::USHORT IDM_DOCUMENT_LAST = 56;

pm::MRESULT kltDesktopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Resets the per-window records of the desktop.
void InitDsktp();
// The number of window-field records of window `window` (consecutive from its first record).
short WinNumOfFields(short window);
// Creates the desktop for the screen declaration (p3 the title field, -1 for none); its client.
pm::HWND New_Scrn(short p1, short p2, short p3, pm::HWND hwndInterp);

}  // namespace screens
