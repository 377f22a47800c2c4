/*
 * Produces what the viewer sees from the screen's pixels: it inverts the caret into a separate
 * frame, saves such a frame as a PNG, and registers the routine that moves screen pixels when a
 * window scrolls. Caret and scroll rectangles count y upwards from the bottom, while frame rows
 * run from the top, so the caret code flips y for each row.
 */
#include "pm/gpi/display_frame.h"

#include "pm/core/caret.h"
#include "pm/core/update.h"
#include "pm/gpi/raster.h"
#include "pm/gpi/screen.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace pm {

void drawCaretOver(unsigned char* frame, int stride, int width, int height, bool blinkOn) {
    const CaretDrawState caret = caretDrawState();
    if (!caret.shown || ((caret.fs & CURSOR_FLASH) && !blinkOn)) return;
    const RECTL r = caret.screenRect;
    // Clipping to the frame keeps the writes below inside it when the caret is partly or wholly
    // off screen; an empty range simply draws nothing.
    const int x0 = std::max<int>(0, r.xLeft), x1 = std::min<int>(width, r.xRight);
    const int y0 = std::max<int>(0, r.yBottom), y1 = std::min<int>(height, r.yTop);
    for (int y = y0; y < y1; ++y) {
        // In a frame 480 high, y 0 is stored in row 479.
        auto* row =
            reinterpret_cast<std::uint32_t*>(frame + static_cast<std::ptrdiff_t>(height - 1 - y) * stride);
        for (int x = x0; x < x1; ++x) {
            // Edges are taken from the unclipped rectangle, so a caret cut by the screen border
            // gets no false edge there.
            const bool edge = x == r.xLeft || x == r.xRight - 1 || y == r.yBottom || y == r.yTop - 1;
            if ((caret.fs & CURSOR_FRAME) && !edge) continue;
            if ((caret.fs & CURSOR_HALFTONE) && ((x + y) & 1)) continue;
            row[x] ^= 0xFFFFFFu;  // inverted, so it shows on every colour
        }
    }
}

bool writeScreenshot(const std::string& path) {
    Screen& s = screen();
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width(), s.height());
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return false;
    }
    cairo_surface_flush(copy);
    unsigned char* data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    // Rows are copied one at a time because the two surfaces may have different strides.
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                    s.data() + static_cast<std::ptrdiff_t>(y) * s.stride(),
                    static_cast<std::size_t>(s.width()) * 4);
    drawCaretOver(data, stride, s.width(), s.height(), true);
    cairo_surface_mark_dirty(copy);
    // Writing to a temporary name and renaming it means a failed write leaves an existing file at
    // the path untouched.
    const std::string tmp = path + ".tmp";
    bool ok = cairo_surface_write_to_png(copy, tmp.c_str()) == CAIRO_STATUS_SUCCESS &&
              std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    cairo_surface_destroy(copy);
    return ok;
}

void installScreenScroller() {
    setScreenScroller([](const RECTL& area, LONG dx, LONG dy) {
        Screen& s = screen();
        const PixelRect bounds{area.xLeft, area.yBottom, area.xRight, area.yTop};
        // The source and target areas usually overlap, so the pixels are read from a snapshot
        // rather than from the screen being overwritten.
        cairo_surface_t* snapshot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width(), s.height());
        cairo_t* cr = cairo_create(snapshot);
        cairo_set_source_surface(cr, s.surface(), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        {
            const Raster from(snapshot);
            Raster to(s.surface());
            const PixelRect moved{bounds.x0 + dx, bounds.y0 + dy, bounds.x1 + dx, bounds.y1 + dy};
            // The clip is the original area, so nothing lands outside it: with dx 5, columns 10 to
            // 109 move to 15 to 114 and those past 109 are dropped.
            to.transfer(ClipRegion(bounds.intersect(to.bounds())), moved, &from, bounds, nullptr, 0xCC);
        }
        cairo_surface_destroy(snapshot);
        s.touch();
    });
}

}  // namespace pm
