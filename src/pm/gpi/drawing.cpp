/*
 * Draws lines, boxes and filled rectangles by checking the space and its target surface, shifting
 * coordinates by the space's origin and handing the pixels to a Raster under the space's clip.
 * Lines and boxes start from the space's current position, which only the line calls advance.
 * Successful calls end with noteDrawn.
 */
#include "pm/gpi/drawing.h"

#include "pm/gpi/bitmap.h"
#include "pm/gpi/colors.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/raster.h"

#include <algorithm>

namespace pm {

LONG GpiLine(HPS hps, const POINTL* point) {
    return GpiPolyLine(hps, 1, point);
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || count < 0 || (count > 0 && !points)) return GPI_ERROR;
    cairo_surface_t* surface = ps->target();
    if (!surface) return GPI_ERROR;
    {
        Raster r(surface);
        // Kept in the space's own coordinates; the origin is added per segment, so the stored
        // position does not depend on it.
        POINTL from = ps->current;
        for (LONG i = 0; i < count; ++i) {
            r.line(ps->clip, from.x + ps->originX, from.y + ps->originY, points[i].x + ps->originX,
                   points[i].y + ps->originY, ps->foregroundRgb(), ps->foregroundMix());
            from = points[i];
        }
        ps->current = from;
    }
    noteDrawn(*ps);
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG, LONG) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return GPI_ERROR;
    cairo_surface_t* surface = ps->target();
    if (!surface) return GPI_ERROR;
    const LONG x0 = std::min(ps->current.x, corner->x), x1 = std::max(ps->current.x, corner->x);
    const LONG y0 = std::min(ps->current.y, corner->y), y1 = std::max(ps->current.y, corner->y);
    // Corners are inclusive but PixelRect is exclusive, hence the + 1: from (2,8) to (10,5) the
    // box covers x 2 to 10 and y 5 to 8.
    const PixelRect box = ps->toDevice(x0, y0, x1 + 1, y1 + 1);
    if (control & DRO_FILL) {
        // Fill through the area pattern, the interior and the edges alike.
        const POINTL pts[3] = {{x0, y0}, {x1 + 1, y1 + 1}, {0, 0}};
        // The points are in space coordinates, not the device ones in box. The fill comes before
        // the outline so that the outline stays on top.
        GpiBitBlt(hps, 0, 3, pts, ROP_PATCOPY, BBO_IGNORE);
    }
    if (control & DRO_OUTLINE) {
        Raster r(surface);
        const std::uint32_t rgb = ps->foregroundRgb();
        const Mix mix = ps->foregroundMix();
        r.line(ps->clip, box.x0, box.y0, box.x1 - 1, box.y0, rgb, mix);
        r.line(ps->clip, box.x0, box.y1 - 1, box.x1 - 1, box.y1 - 1, rgb, mix);
        // The sides leave out the corner pixels, already set by the horizontal edges. At height 2
        // those edges are the whole box and no sides remain.
        if (box.y1 - box.y0 > 2) {
            r.line(ps->clip, box.x0, box.y0 + 1, box.x0, box.y1 - 2, rgb, mix);
            r.line(ps->clip, box.x1 - 1, box.y0 + 1, box.x1 - 1, box.y1 - 2, rgb, mix);
        }
    }
    noteDrawn(*ps);
    return GPI_OK;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !rect) return FALSE;
    // Passing true makes CLR_DEFAULT white here; an index without a colour fails before anything
    // is drawn.
    const auto rgb = rgbOfColorIndex(color, true);
    cairo_surface_t* surface = ps->target();
    if (!rgb || !surface) return FALSE;
    {
        Raster r(surface);
        r.fill(ps->clip, ps->toDevice(rect->xLeft, rect->yBottom, rect->xRight, rect->yTop), *rgb);
    }
    noteDrawn(*ps);
    return TRUE;
}

}  // namespace pm
