#pragma once
// Text: CP862 bytes drawn glyph by glyph with the space's font, measured by text boxes and font
// metrics. No bidirectional reordering: right-to-left fields lay their characters out themselves.

#include "pm/gpi/font.h"
#include "pm/gpi/gpi_types.h"

namespace pm {

// Draws at the point (the baseline's left end); the current position moves to the concatenation
// point. Character cells are filled in the background colour unless the background mix is
// BM_LEAVEALONE / BM_DEFAULT.
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text);
// As GpiCharStringAt with options: CHS_OPAQUE fills `rect` with the background colour first,
// CHS_CLIP draws only inside `rect`, CHS_VECTOR takes each character's advance from `advances`,
// CHS_LEAVEPOS keeps the current position.
LONG GpiCharStringPosAt(HPS hps, const POINTL* start, const RECTL* rect, ULONG options, LONG count,
                        const char* text, const LONG* advances);
// Up to TXTBOX_COUNT points relative to the start point: top-left, bottom-left, top-right,
// bottom-right, concatenation point.
BOOL GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* box);
// Copies up to `size` bytes of the font's metrics.
BOOL GpiQueryFontMetrics(HPS hps, LONG size, FONTMETRICS* metrics);

// One line of text in a rectangle, aligned by DT_LEFT / DT_CENTER / DT_RIGHT and DT_TOP /
// DT_VCENTER / DT_BOTTOM; DT_ERASERECT fills the rectangle in `back` first; DT_TEXTATTRS takes the
// space's colours instead of `fore` and `back`; DT_WORDBREAK draws only the words that fit and
// returns how many characters that was; DT_QUERYEXTENT draws nothing and shrinks `rect` to the
// text; DT_MNEMONIC underlines the character after a tilde; DT_HALFTONE draws in dark grey.
// `count` −1 means a zero-terminated text. Returns the number of characters drawn (or measured).
LONG WinDrawText(HPS hps, LONG count, const char* text, RECTL* rect, LONG fore, LONG back, ULONG flags);

}  // namespace pm
