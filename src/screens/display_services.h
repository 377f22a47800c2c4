// Geometry and drawing every screen window shares: character cells to pixels, the text area of a
// field window, the raised frame of an input field, the read-only value box, text-line heights and
// the diagnostic box.
#pragma once

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace screens {

// Cells (origin bottom-left, fractions allowed) to pixels with the space's font: a cell is
// lAveCharWidth wide and lMaxBaselineExt + lLowerCaseDescent high. Right and top edges are computed
// from the truncated left and bottom, so a width in cells always gives the same pixel width.
void Char2DispLocation(pm::HPS hps, pm::RECTL* rect, float x, float y, float cx, float cy);
// xRight / yTop from the set xLeft / yBottom: 8 pixels per whole unit, whatever the font.
void Char2IconDimension(pm::RECTL* rect, float x, float y, float cx, float cy);
// lMaxBaselineExt + lMaxDescender.
short ZepSingleLineHight(pm::HPS hps);
// The height of window `window`'s text area: its height in cells read as text lines.
long ZepLineHight(pm::HPS hps, short window);
// The window's rectangle shrunk to its text area.
void ZepSetWinRect(pm::HWND hwnd, pm::HPS hps, pm::RECTL* rect);
// Shrinks by lAveCharWidth / 2 left and right, lXHeight / 2 bottom and top.
void ZepSetWinRect1(pm::HPS hps, pm::RECTL* rect);
// The raised frame: dark bottom and right edges, light left and top edges.
void ZepRect(pm::HPS hps, const pm::RECTL* rect);
// A value that cannot be edited, aligned by the subtype (right for '-', digits, 'H', 'I').
short StickText(pm::HPS hps, const pm::RECTL* rect, const char* text, char subtype, long background,
                long foreground);
// The diagnostic box "HELP WINDOW": the number and the text through the format.
void Help(const char* format, long number, const char* text);

}  // namespace screens
