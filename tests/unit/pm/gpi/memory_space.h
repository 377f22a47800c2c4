#pragma once
// A memory presentation space with a bitmap selected, for drawing tests, and pixel access to it.

#include "pm/gpi/bitmap.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/raster.h"

#include <string>

namespace pm::testing {

struct MemorySpace {
    HDC dc = 0;
    HPS hps = 0;
    HBITMAP hbm = 0;

    MemorySpace(int width, int height) {
        dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        hps = GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 h;
        h.cx = static_cast<ULONG>(width);
        h.cy = static_cast<ULONG>(height);
        hbm = GpiCreateBitmap(hps, &h, 0, nullptr, 0, nullptr);
        GpiSetBitmap(hps, hbm);
    }
    ~MemorySpace() {
        GpiSetBitmap(hps, 0);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(dc);
    }
    MemorySpace(const MemorySpace&) = delete;
    MemorySpace& operator=(const MemorySpace&) = delete;

    std::uint32_t pixel(int x, int y) const { return Raster(bitmapSurface(hbm)).get(x, y); }
    void fill(std::uint32_t rgb) const {
        Raster r(bitmapSurface(hbm));
        r.fill(ClipRegion(r.bounds()), r.bounds(), rgb);
    }
    // Rows top first, one character per pixel: '#' where the pixel is `ink`, '.' elsewhere.
    std::string picture(std::uint32_t ink) const {
        Raster r(bitmapSurface(hbm));
        std::string out;
        for (int y = r.height() - 1; y >= 0; --y) {
            for (int x = 0; x < r.width(); ++x) out += r.get(x, y) == ink ? '#' : '.';
            out += '\n';
        }
        return out;
    }
};

}  // namespace pm::testing
