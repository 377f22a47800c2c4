/*
 * Converts character-cell measures into pixel rectangles and paints framed, read-only values into
 * a presentation space. Font-based sizes are queried again on each call and nothing is cached, so
 * the caller must select the font before measuring or drawing, and use the same one for both. A
 * value box is built in layers: fill, frame, then text inside an inset area. The window table is
 * the only program state read here.
 */
#include "screens/display_services.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/text.h"
#include "screens/message_box.h"
#include "task/task_tables.h"

namespace screens {

namespace {
pm::FONTMETRICS metricsOf(pm::HPS hps) {
    pm::FONTMETRICS fm;
    pm::GpiQueryFontMetrics(hps, sizeof fm, &fm);
    return fm;
}
// Keeps the low 16 bits, so the metrics enter the sums below as 16-bit quantities.
short s16(std::int32_t v) {
    return static_cast<short>(v);
}
}  // namespace

// With an average width of 8 and a cell height of 16 + 4 = 20, x 1.5, y 2, cx 10.5, cy 1 gives
// left 12, bottom 40, right 96, top 60.
void Char2DispLocation(pm::HPS hps, pm::RECTL* rect, float x, float y, float cx, float cy) {
    const pm::FONTMETRICS fm = metricsOf(hps);
    const double w = s16(fm.lAveCharWidth);
    const double h = s16(fm.lMaxBaselineExt) + s16(fm.lLowerCaseDescent);
    rect->xLeft = static_cast<pm::LONG>(std::trunc(w * x));
    rect->yBottom = static_cast<pm::LONG>(std::trunc(h * y));
    rect->xRight = static_cast<pm::LONG>(std::trunc(w * cx + rect->xLeft));
    rect->yTop = static_cast<pm::LONG>(std::trunc(h * cy + rect->yBottom));
}

// The fraction is dropped before scaling: cx 2.75 adds 16 pixels, not 22. The position arguments
// are ignored.
void Char2IconDimension(pm::RECTL* rect, float, float, float cx, float cy) {
    rect->xRight = rect->xLeft + 8 * static_cast<pm::LONG>(std::trunc(cx));
    rect->yTop = rect->yBottom + 8 * static_cast<pm::LONG>(std::trunc(cy));
}

short ZepSingleLineHight(pm::HPS hps) {
    const pm::FONTMETRICS fm = metricsOf(hps);
    return static_cast<short>(s16(fm.lMaxBaselineExt) + s16(fm.lMaxDescender));
}

// An index outside the window table yields 0 before the table is touched. A height of 2.5 with
// 18-pixel lines gives 45.
long ZepLineHight(pm::HPS hps, short window) {
    if (window < 0 || window >= task::tableCount(task::SLOT_WINDOWS)) return 0;
    return static_cast<long>(std::trunc(task::pWindowStruct[window].Dimensions.cy * ZepSingleLineHight(hps)));
}

// Works in place, so a second call shrinks the rectangle again. The halves are integer divisions:
// a width of 7 takes 3 pixels from each side.
void ZepSetWinRect1(pm::HPS hps, pm::RECTL* rect) {
    const pm::FONTMETRICS fm = metricsOf(hps);
    const short a = static_cast<short>(s16(fm.lAveCharWidth) / 2);
    const short b = static_cast<short>(s16(fm.lXHeight) / 2);
    rect->xLeft += a;
    rect->xRight -= a;
    rect->yBottom += b;
    rect->yTop -= b;
}

void ZepSetWinRect(pm::HWND hwnd, pm::HPS hps, pm::RECTL* rect) {
    pm::WinQueryWindowRect(hwnd, rect);
    ZepSetWinRect1(hps, rect);
}

// Draws the whole outline dark, then repaints left and top in white, which leaves bottom and right
// dark. The right and top edges are exclusive, hence the - 1. The space's colour is left white, so
// callers set their own afterwards.
void ZepRect(pm::HPS hps, const pm::RECTL* r) {
    pm::GpiSetColor(hps, pm::CLR_BLACK);
    pm::POINTL p{r->xRight - 1, r->yBottom};
    pm::GpiMove(hps, &p);
    const pm::POINTL dark[] = {{r->xLeft, r->yBottom},
                               {r->xLeft, r->yTop - 1},
                               {r->xRight - 1, r->yTop - 1},
                               {r->xRight - 1, r->yBottom}};
    pm::GpiPolyLine(hps, 4, dark);
    pm::GpiSetColor(hps, pm::CLR_WHITE);
    p = {r->xLeft, r->yBottom};
    pm::GpiMove(hps, &p);
    const pm::POINTL light[] = {
        {r->xLeft, r->yBottom}, {r->xLeft, r->yTop - 1}, {r->xRight - 1, r->yTop - 1}};
    pm::GpiPolyLine(hps, 3, light);
}

namespace {
bool rightAligned(char subtype) {
    return subtype == '-' || subtype == 'H' || subtype == 'I' || (subtype >= '0' && subtype <= '9');
}
// The concatenation point is where the next character would start, so its x is the advance width.
pm::LONG charWidth(pm::HPS hps, char c) {
    pm::POINTL box[pm::TXTBOX_COUNT];
    pm::GpiQueryTextBox(hps, 1, &c, pm::TXTBOX_COUNT, box);
    return box[pm::TXTBOX_CONCAT].x;
}
}  // namespace

short StickText(pm::HPS hps, const pm::RECTL* rect, const char* text, char subtype, long background,
                long foreground) {
    const bool right = rightAligned(subtype);
    pm::WinFillRect(hps, rect, background);
    ZepRect(hps, rect);
    pm::GpiSetColor(hps, foreground);
    pm::GpiSetBackColor(hps, background);
    pm::GpiSetBackMix(hps, pm::BM_OVERPAINT);
    const pm::FONTMETRICS fm = metricsOf(hps);
    pm::RECTL area = *rect;
    area.xLeft += fm.lAveCharWidth / 2;
    area.xRight -= fm.lAveCharWidth / 2;
    area.yBottom += fm.lXHeight / 2;
    area.yTop -= fm.lXHeight / 2;
    // Raised by the descent so that lower-case descenders stay above the area's bottom edge.
    const pm::LONG baseline = area.yBottom + fm.lLowerCaseDescent;
    const std::size_t n = text ? std::strlen(text) : 0;
    std::size_t firstNonBlank = 0;
    while (firstNonBlank < n && text[firstNonBlank] == ' ') ++firstNonBlank;
    // Null, empty and all-blank text end here, with the empty box and its frame already painted.
    if (firstNonBlank == n) return 1;
    const auto count = static_cast<pm::LONG>(n);
    if (!right) {
        pm::POINTL box[pm::TXTBOX_COUNT];
        pm::GpiQueryTextBox(hps, count, text, pm::TXTBOX_COUNT, box);
        pm::POINTL at{area.xLeft, baseline};
        if (box[pm::TXTBOX_CONCAT].x <= area.xRight - area.xLeft) {
            pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, count, text, nullptr);
            return 1;
        }
        // Text that is too wide is drawn character by character until the pen reaches the right
        // edge; the last one may be cut by the clip.
        for (std::size_t i = 0; i < n && at.x < area.xRight; ++i) {
            pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, 1, text + i, nullptr);
            at.x += charWidth(hps, text[i]);
        }
        return 1;
    }
    // Draws backwards from the right edge, so an overlong value loses its leading characters. For
    // "  42" with 8-pixel characters and a right edge of 100, '2' lands at 92 and '4' at 84, then
    // the loop stops at the first non-blank.
    pm::LONG x = area.xRight;
    for (std::size_t i = n; i-- > 0;) {
        x -= charWidth(hps, text[i]);
        pm::POINTL at{x, baseline};
        pm::GpiCharStringPosAt(hps, &at, &area, pm::CHS_CLIP, 1, text + i, nullptr);
        if (x <= area.xLeft + 2 || i == firstNonBlank) break;
    }
    return 1;
}

// A caller's format must take a long and then a string, in that order. Output beyond 255
// characters is cut off.
void Help(const char* format, long number, const char* text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format ? format : "%ld %s", number, text ? text : "");
    showMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, buffer, "HELP WINDOW", 0, pm::MB_OK);
}

}  // namespace screens
