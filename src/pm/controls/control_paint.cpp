/*
 * Draws the fills, edges, focus marks and icons that controls share, and measures text in the
 * default font. The shapes come down to fillRect, which paints half-open rectangles with y growing
 * upwards: the left and bottom edges are inside, the right and top edges outside. A one-pixel row
 * at the top therefore runs from yTop - 1 to yTop. The functions keep no state between calls.
 */
#include "pm/controls/control_paint.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "pm/core/pointer.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/font.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/text.h"

namespace pm {

// The fallback stands unless the query returns exactly the size of a LONG, so a parameter of
// another size is not taken for a colour index.
LONG presColorIndex(HWND hwnd, ULONG indexAttr, LONG fallback) {
    LONG value = 0;
    ULONG found = 0;
    if (WinQueryPresParam(hwnd, indexAttr, 0, &found, sizeof value, &value, 0) == sizeof value) return value;
    return fallback;
}

// Empty and inverted rectangles are dropped here, so callers may inset or clip without checking: a
// box of 0..4 inset by 3 runs from 3 to 1 and paints nothing.
void fillRect(HPS hps, const RECTL& r, LONG color) {
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    WinFillRect(hps, &r, color);
}

void outlineRect(HPS hps, const RECTL& r, LONG color) {
    fillRect(hps, {r.xLeft, r.yTop - 1, r.xRight, r.yTop}, color);
    fillRect(hps, {r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, color);
    fillRect(hps, {r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, color);
    fillRect(hps, {r.xRight - 1, r.yBottom, r.xRight, r.yTop}, color);
}

void drawBevel(HPS hps, const RECTL& r, bool raised, int depth) {
    const LONG topLeft = raised ? kLightColor : kShadowColor;
    const LONG bottomRight = raised ? kShadowColor : kLightColor;
    // Each pass draws a ring one pixel further in. The top row and left column own the corners
    // they share with the other two edges: for a box of 0..10 the bottom row starts at x 1 and the
    // right column stops at y 9.
    for (int i = 0; i < depth; ++i) {
        const RECTL e = insetRect(r, i);
        fillRect(hps, {e.xLeft, e.yTop - 1, e.xRight, e.yTop}, topLeft);
        fillRect(hps, {e.xLeft, e.yBottom, e.xLeft + 1, e.yTop}, topLeft);
        fillRect(hps, {e.xLeft + 1, e.yBottom, e.xRight, e.yBottom + 1}, bottomRight);
        fillRect(hps, {e.xRight - 1, e.yBottom, e.xRight, e.yTop - 1}, bottomRight);
    }
}

void drawFocusRect(HPS hps, const RECTL& r) {
    // Steps of 2 leave every other pixel as it was, which makes the dots.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        fillRect(hps, {x, r.yTop - 1, x + 1, r.yTop}, CLR_BLACK);
        fillRect(hps, {x, r.yBottom, x + 1, r.yBottom + 1}, CLR_BLACK);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        fillRect(hps, {r.xLeft, y, r.xLeft + 1, y + 1}, CLR_BLACK);
        fillRect(hps, {r.xRight - 1, y, r.xRight, y + 1}, CLR_BLACK);
    }
}

RECTL insetRect(const RECTL& r, LONG by) {
    return {r.xLeft + by, r.yBottom + by, r.xRight - by, r.yTop - by};
}

bool pointInRect(const RECTL& r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

LONG controlTextWidth(std::string_view text) {
    return defaultFont()->textWidth(text.data(), text.size());
}

LONG controlLineHeight() {
    const FONTMETRICS& m = defaultFont()->metrics();
    return m.lMaxAscender + m.lMaxDescender;
}

LONG controlAveCharWidth() {
    return std::max<LONG>(1, defaultFont()->metrics().lAveCharWidth);
}

// Gives the index of the character after the first '~', not of the marker itself: 1 for "~Yes". A
// '~' that ends the text marks nothing and gives npos.
std::string_view::size_type mnemonicIndex(std::string_view text) {
    const auto at = text.find('~');
    return at == std::string_view::npos || at + 1 >= text.size() ? std::string_view::npos : at + 1;
}

char mnemonicChar(std::string_view text) {
    const auto at = mnemonicIndex(text);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7f may
    // hold, hence the cast to unsigned char first.
    return at == std::string_view::npos
               ? 0
               : static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
}

void drawSystemIcon(HPS hps, const RECTL& r, LONG sptr) {
    // Plain shapes in the platform's colours: a blue disc with "i" or "?", a yellow square with "!"
    // for a warning and a red disc with a bar for an error.
    const LONG size = std::min(r.xRight - r.xLeft, r.yTop - r.yBottom);
    // The icon sits in the lower left square of r: in a box 40 wide and 32 high, size is 32 and
    // the centre lies 16 pixels in from the left and the bottom.
    const LONG cx = r.xLeft + size / 2, cy = r.yBottom + size / 2, radius = size / 2;
    LONG color = CLR_BLUE;
    const char* mark = "i";
    if (sptr == SPTR_ICONQUESTION) mark = "?";
    if (sptr == SPTR_ICONWARNING) color = CLR_YELLOW, mark = "!";
    if (sptr == SPTR_ICONERROR) color = CLR_RED, mark = nullptr;
    for (LONG dy = -radius; dy < radius; ++dy) {
        LONG half = radius;
        if (sptr != SPTR_ICONWARNING) {
            // Measured at the row's middle, so that the disc is the same above and below its centre.
            const double y = dy + 0.5;
            // With radius 16, the row at dy 0 has y 0.5 and a half width of 15; the lowest row, dy
            // -16, has y -15.5 and a half width of 3.
            half = static_cast<LONG>(std::sqrt(static_cast<double>(radius * radius) - y * y));
        }
        fillRect(hps, {cx - half, cy + dy, cx + half, cy + dy + 1}, color);
    }
    if (mark) {
        RECTL box{r.xLeft, r.yBottom, r.xLeft + size, r.yBottom + size};
        WinDrawText(hps, -1, mark, &box, sptr == SPTR_ICONWARNING ? CLR_BLACK : CLR_WHITE, color,
                    DT_CENTER | DT_VCENTER);
    } else {
        fillRect(hps, {cx - radius / 2, cy - size / 10, cx + radius / 2, cy + size / 10 + 1}, CLR_WHITE);
    }
}

}  // namespace pm
