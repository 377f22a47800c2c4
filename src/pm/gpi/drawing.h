#pragma once
// Lines, boxes and filled rectangles in a presentation space. Line and box corners are inclusive
// (a line from (0,0) to (3,0) sets four pixels); rectangles (RECTL) are exclusive at right and top.

#include "pm/gpi/gpi_types.h"

namespace pm {

// A line from the current position to the point, which becomes the current position.
LONG GpiLine(HPS hps, const POINTL* point);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);
// A box between the current position and the corner: outline in the foreground colour, interior
// in the area pattern (solid foreground by default). Rounded corners are drawn square.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
// Fills the rectangle with a colour index (clipped like any drawing).
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);

}  // namespace pm
