// Drawing shared by the controls: the plain 3-D look (light from the top left), focus marks,
// colours taken from presentation parameters, and text measured in the font controls draw with.
#pragma once

#include <string_view>

#include "pm/gpi/gpi_types.h"

namespace pm {

// The face, light and shadow colours of raised and sunken parts.
inline constexpr LONG kFaceColor = CLR_PALEGRAY;
inline constexpr LONG kLightColor = CLR_WHITE;
inline constexpr LONG kShadowColor = CLR_DARKGRAY;
inline constexpr LONG kSelectionBack = CLR_DARKBLUE;
inline constexpr LONG kSelectionFore = CLR_WHITE;

// A colour index from the window's presentation parameters (inherited), else the fallback.
LONG presColorIndex(HWND hwnd, ULONG indexAttr, LONG fallback);

void fillRect(HPS hps, const RECTL& r, LONG color);
// A one-pixel outline just inside r.
void outlineRect(HPS hps, const RECTL& r, LONG color);
// `depth` pixels of light top-left and shadow bottom-right edges (sunken: the other way round).
void drawBevel(HPS hps, const RECTL& r, bool raised, int depth = 1);
// A dotted outline, the mark of the item holding the focus.
void drawFocusRect(HPS hps, const RECTL& r);
RECTL insetRect(const RECTL& r, LONG by);
bool pointInRect(const RECTL& r, LONG x, LONG y);

// Width of the text and height of a line in the font controls draw with.
LONG controlTextWidth(std::string_view text);
LONG controlLineHeight();
LONG controlAveCharWidth();
// The text without its mnemonic marker ("~Yes" -> "Yes") and the marked character (0: none).
std::string_view::size_type mnemonicIndex(std::string_view text);
char mnemonicChar(std::string_view text);

// Draws one of the message-box icons (SPTR_ICONINFORMATION … SPTR_ICONWARNING) in a square.
void drawSystemIcon(HPS hps, const RECTL& r, LONG sptr);

}  // namespace pm
