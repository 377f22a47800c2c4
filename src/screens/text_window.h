// The text window: a one-line read-only strip along the top of the desktop in which the field that
// has the input echoes its text. The desktop's "TextWindow" menu item switches it on and off.
#pragma once

#include <cstddef>

#include "pm/core/types.h"

namespace screens {

// Toggles the text window; the new state: 1 on, 0 off. A window is created anew each time.
short CheckTextWindow();
// Places the window along the top of the desktop client, as wide as the desktop.
void SetTextWinDimension();
// Shows `length` bytes of text while the window is on; nothing while it is off.
void ShowTextWin(const char* text, std::size_t length, short operation);
// The text window, null when there is none.
pm::HWND textWindowHandle();
// Forgets the window (the desktop that owned it is gone).
void resetTextWindow();

}  // namespace screens
