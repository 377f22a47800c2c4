#pragma once
// Pixel-exact drawing into a 32-bit image (the screen or a bitmap), in the window system's
// coordinates: origin bottom-left, rectangles exclusive at right and top. Every operation is
// clipped to a region given as disjoint rectangles. No antialiasing anywhere, so golden images
// stay exact.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pm {

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersect(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// A set of disjoint rectangles.
class ClipRegion {
  public:
    ClipRegion() = default;
    explicit ClipRegion(const PixelRect& r) { add(r); }
    void add(const PixelRect& r);  // r must not overlap what is there (callers add disjoint pieces)
    void intersect(const PixelRect& r);
    void subtract(const PixelRect& r);
    const std::vector<PixelRect>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    const PixelRect& bounds() const { return bounds_; }

  private:
    void updateBounds();
    std::vector<PixelRect> rects_;
    PixelRect bounds_;  // kept, so that drawing far from the region is rejected at once
};

// Foreground and background mixes: how a drawn pixel combines with the one beneath.
enum class Mix { Overpaint, Or, Xor, And, LeaveAlone, Invert };

class Raster {
  public:
    // Wraps an RGB24 or ARGB32 cairo image surface (the surface stays owned by the caller).
    explicit Raster(cairo_surface_t* surface);
    ~Raster();  // marks the surface dirty for cairo
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }

    std::uint32_t get(int x, int y) const;
    void fill(const ClipRegion& clip, const PixelRect& r, std::uint32_t rgb, Mix mix = Mix::Overpaint);
    // A line from (x0, y0) to (x1, y1), both ends drawn.
    void line(const ClipRegion& clip, int x0, int y0, int x1, int y1, std::uint32_t rgb, Mix mix);
    // A 1-bit mask (one byte per pixel, top row first) whose top-left pixel is at (x, yTop).
    void mask(const ClipRegion& clip, int x, int yTop, int w, int h, const std::uint8_t* bits,
              std::uint32_t rgb, Mix mix);

    // A raster operation over dst: ROP code bit (P·4 + S·2 + D) gives each result bit from pattern
    // P, source S and destination D. The source rectangle is stretched or compressed onto dst by
    // dropping or repeating rows and columns (nearest pixel), mirrored when exactly one of the two
    // rectangles is given with its corners reversed; pixels outside the source read black. The
    // pattern tiles dst aligned to its origin. Either may be absent when the code does not use it.
    struct Pattern {
        const std::uint32_t* tile = nullptr;  // w × h pixels, bottom row first
        int w = 0, h = 0;
        int originX = 0, originY = 0;
    };
    void transfer(const ClipRegion& clip, const PixelRect& dst, const Raster* src, const PixelRect& srcRect,
                  const Pattern* pattern, std::uint8_t rop);

  private:
    std::uint32_t* row(int y) const {
        return data_ + static_cast<std::ptrdiff_t>(height_ - 1 - y) * strideWords_;
    }
    void put(int x, int y, std::uint32_t rgb, Mix mix);

    cairo_surface_t* surface_;
    std::uint32_t* data_;
    int width_, height_, strideWords_;
};

}  // namespace pm
