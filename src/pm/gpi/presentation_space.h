#pragma once
// Presentation spaces: where drawing goes (the screen through a window, or a bitmap through a
// memory device context), its origin and clip, and the drawing attributes.

#include "pm/gpi/font.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/raster.h"

#include <cairo.h>

#include <map>
#include <memory>

namespace pm {

struct PresentationSpace {
    HDC dc = 0;                     // memory spaces: their device context
    HWND window;                    // window spaces: their window
    bool fromBeginPaint = false;    // WinEndPaint validates what this space covered
    HBITMAP bitmap = 0;             // memory spaces: the selected bitmap
    LONG originX = 0, originY = 0;  // device position of the space's (0, 0)
    ClipRegion clip;                // device pixels that may change
    PixelRect updateRect;           // WinBeginPaint: the invalid rectangle in device pixels

    POINTL current;
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG backMix = BM_DEFAULT;
    std::shared_ptr<Font> font;
    LONG patternSet = LCID_DEFAULT;
    std::map<LONG, HBITMAP> bitmapIds;

    cairo_surface_t* target() const;  // null for a memory space without a bitmap
    Mix foregroundMix() const;
    Mix backgroundMix() const;
    std::uint32_t foregroundRgb() const;
    std::uint32_t backgroundRgb() const;
    // Space coordinates to device pixels.
    PixelRect toDevice(LONG x0, LONG y0, LONG x1, LONG y1) const {
        return {x0 + originX, y0 + originY, x1 + originX, y1 + originY};
    }
};

// Tells the displays that a space's drawing changed the screen (memory spaces: nothing to do).
void noteDrawn(const PresentationSpace& ps);

// The space behind a handle, or null.
PresentationSpace* presentationSpace(HPS hps);
// Creates a space for a window or memory device; the caller fills target, origin and clip.
HPS createPresentationSpace(std::unique_ptr<PresentationSpace> ps);
bool destroyPresentationSpace(HPS hps);

// A memory presentation space on a memory device context (DevOpenDC with OD_MEMORY). The size is
// accepted and ignored: the space takes the size of the bitmap selected into it.
HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* size, ULONG options);
BOOL GpiDestroyPS(HPS hps);

BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG color);
BOOL GpiSetMix(HPS hps, LONG mix);
BOOL GpiSetBackMix(HPS hps, LONG mix);
BOOL GpiMove(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point);

// The font a space draws with (new spaces start with defaultFont()). Our own call: the runtime
// chooses fonts by settings, not by logical font definitions.
BOOL GpiSetFont(HPS hps, std::shared_ptr<Font> font);

}  // namespace pm
