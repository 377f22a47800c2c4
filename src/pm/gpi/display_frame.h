#pragma once
// What a display shows: the screen framebuffer with the caret drawn over it. The caret is never
// drawn into the framebuffer itself, so painting under it needs no care.

#include <string>

namespace pm {

// Draws the caret (if one shows) into a copy of the screen: top-down rows of 32-bit pixels of the
// screen's size. A flashing caret is drawn only when blinkOn.
void drawCaretOver(unsigned char* frame, int stride, int width, int height, bool blinkOn);

// Writes the screen with the caret (steady) as a PNG; false when it cannot be written.
bool writeScreenshot(const std::string& path);

// Lets WinScrollWindow move screen pixels (WinInitialize installs it).
void installScreenScroller();

}  // namespace pm
