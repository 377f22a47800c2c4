/*
 * Does the pixel work beneath the drawing calls: clip arithmetic, then fills, lines, glyph masks
 * and raster operations written straight into the memory of a cairo image. Fills, masks and
 * transfers cut their box to the surface and to the clip's bounding box, then repeat the work for
 * each clip rectangle. Those rectangles must stay disjoint, or Xor and Invert would hit a pixel
 * twice and undo themselves. Cairo calls on the same surface belong outside a Raster's lifetime,
 * since its constructor flushes cairo and its destructor reports the changes.
 */
#include "pm/gpi/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace pm {

PixelRect PixelRect::intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // Rectangles that miss each other give crossed corners, such as x0 = 5 with x1 = 2; every
    // empty result becomes the same zero rectangle instead.
    if (r.empty()) r = PixelRect{};
    return r;
}

void ClipRegion::add(const PixelRect& r) {
    // An empty piece would cover nothing, yet could still stretch the bounds.
    if (r.empty()) return;
    rects_.push_back(r);
    updateBounds();
}

void ClipRegion::intersect(const PixelRect& r) {
    std::vector<PixelRect> out;
    for (const PixelRect& piece : rects_) {
        const PixelRect i = piece.intersect(r);
        if (!i.empty()) out.push_back(i);
    }
    rects_.swap(out);
    updateBounds();
}

// Replaces each rectangle by what is left of it around the cut. Cutting (2,3)-(5,6) out of
// (0,0)-(10,10) leaves (0,0)-(10,3), (0,6)-(10,10), (0,3)-(2,6) and (5,3)-(10,6): 30 + 40 + 6 + 15
// = 91 pixels, the 100 less the 9 cut. The side pieces take only the rows of the cut, which keeps
// all of them disjoint.
void ClipRegion::subtract(const PixelRect& cut) {
    std::vector<PixelRect> out;
    for (const PixelRect& p : rects_) {
        const PixelRect i = p.intersect(cut);
        if (i.empty()) {
            out.push_back(p);
            continue;
        }
        // Up to four pieces: below, above, and left and right of the cut within its rows.
        if (p.y0 < i.y0) out.push_back({p.x0, p.y0, p.x1, i.y0});
        if (i.y1 < p.y1) out.push_back({p.x0, i.y1, p.x1, p.y1});
        if (p.x0 < i.x0) out.push_back({p.x0, i.y0, i.x0, i.y1});
        if (i.x1 < p.x1) out.push_back({i.x1, i.y0, p.x1, i.y1});
    }
    rects_.swap(out);
    updateBounds();
}

void ClipRegion::updateBounds() {
    // Starts from a real rectangle, because starting from zeros would pull the origin into the
    // bounds of every region.
    bounds_ = rects_.empty() ? PixelRect{} : rects_.front();
    for (const PixelRect& r : rects_) {
        bounds_.x0 = std::min(bounds_.x0, r.x0), bounds_.y0 = std::min(bounds_.y0, r.y0);
        bounds_.x1 = std::max(bounds_.x1, r.x1), bounds_.y1 = std::max(bounds_.y1, r.y1);
    }
}

namespace {

inline std::uint32_t combine(std::uint32_t dst, std::uint32_t src, Mix mix) {
    switch (mix) {
        case Mix::Overpaint:
            return src;
        case Mix::Or:
            return (dst | src) & 0xFFFFFFu;
        case Mix::Xor:
            return (dst ^ src) & 0xFFFFFFu;
        case Mix::And:
            return dst & src & 0xFFFFFFu;
        case Mix::LeaveAlone:
            return dst & 0xFFFFFFu;
        case Mix::Invert:
            return ~dst & 0xFFFFFFu;
    }
    return src;
}

}  // namespace

Raster::Raster(cairo_surface_t* surface) : surface_(surface) {
    // Drawing that cairo still holds back must reach the memory before it is read or written
    // directly.
    cairo_surface_flush(surface_);
    data_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
    width_ = cairo_image_surface_get_width(surface_);
    height_ = cairo_image_surface_get_height(surface_);
    // The stride is in bytes and may include padding, so rows are stepped by this word count and
    // not by the width.
    strideWords_ = cairo_image_surface_get_stride(surface_) / 4;
}

Raster::~Raster() {
    cairo_surface_mark_dirty(surface_);
}

std::uint32_t Raster::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return row(y)[x] & 0xFFFFFFu;
}

// Has no bounds check of its own; line() tests surface and clip before calling it.
void Raster::put(int x, int y, std::uint32_t rgb, Mix mix) {
    std::uint32_t& p = row(y)[x];
    p = combine(p, rgb, mix);
}

void Raster::fill(const ClipRegion& clip, const PixelRect& r, std::uint32_t rgb, Mix mix) {
    if (mix == Mix::LeaveAlone) return;
    const PixelRect target = r.intersect(bounds()).intersect(clip.bounds());
    if (target.empty()) return;
    for (const PixelRect& c : clip.rects()) {
        const PixelRect a = target.intersect(c);
        for (int y = a.y0; y < a.y1; ++y) {
            std::uint32_t* p = row(y);
            if (mix == Mix::Overpaint)
                std::fill(p + a.x0, p + a.x1, rgb);
            else
                for (int x = a.x0; x < a.x1; ++x) p[x] = combine(p[x], rgb, mix);
        }
    }
}

void Raster::line(const ClipRegion& clip, int x0, int y0, int x1, int y1, std::uint32_t rgb, Mix mix) {
    if (mix == Mix::LeaveAlone) return;
    // The far ends are one higher because both ends are drawn while rectangles exclude theirs:
    // (2,5) to (6,5) fills [2,7) × [5,6), five pixels.
    if (x0 == x1 || y0 == y1) {  // the common case: frames and rules, as one fill
        fill(clip, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1}, rgb,
             mix);
        return;
    }
    const PixelRect b = bounds();
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's algorithm: the error term decides after each pixel whether to step in x, in y or
    // in both. From (0,0) to (3,1) it starts at 3 - 1 = 2 and draws (0,0), (1,0), (2,1), (3,1).
    // Clipping is tested per pixel and never moves the start, so a partly hidden line keeps the
    // same pixels.
    int err = dx + dy;
    for (;;) {
        if (x0 >= b.x0 && x0 < b.x1 && y0 >= b.y0 && y0 < b.y1) {
            for (const PixelRect& c : clip.rects())
                if (x0 >= c.x0 && x0 < c.x1 && y0 >= c.y0 && y0 < c.y1) {
                    put(x0, y0, rgb, mix);
                    break;
                }
        }
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Raster::mask(const ClipRegion& clip, int x, int yTop, int w, int h, const std::uint8_t* bits,
                  std::uint32_t rgb, Mix mix) {
    if (mix == Mix::LeaveAlone || w <= 0 || h <= 0) return;
    // The mask hangs down from yTop: with yTop = 10 and h = 3 it covers rows 8 to 10, and row 10
    // reads the first mask row.
    const PixelRect box =
        PixelRect{x, yTop - h + 1, x + w, yTop + 1}.intersect(bounds()).intersect(clip.bounds());
    if (box.empty()) return;
    for (const PixelRect& c : clip.rects()) {
        const PixelRect a = box.intersect(c);
        for (int y = a.y0; y < a.y1; ++y) {
            const std::uint8_t* m = bits + static_cast<std::ptrdiff_t>(yTop - y) * w;
            std::uint32_t* p = row(y);
            for (int px = a.x0; px < a.x1; ++px)
                if (m[px - x]) p[px] = combine(p[px], rgb, mix);
        }
    }
}

namespace {

// Builds the result from the set bits of the code, each of which selects the bit positions where
// P, S and D spell its number. For 0x66, bits 1, 2, 5 and 6 are set: S and D differ in all four
// and P takes both values, so the result is S xor D.
inline std::uint32_t rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop >> i & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0xFFFFFFu;
}

}  // namespace

void Raster::transfer(const ClipRegion& clip, const PixelRect& dst, const Raster* src, const PixelRect& s,
                      const Pattern* pat, std::uint8_t rop) {
    // An operand matters only if flipping its bit in the index changes the result, so the two
    // halves of the code are compared. For 0x5A the source test compares 0x12 with 0x12 (unused),
    // the pattern test 0x5 with 0xA (used). An unused source or pattern may therefore be null.
    const bool usesSource = ((rop >> 2) & 0x33) != (rop & 0x33);
    const bool usesPattern = ((rop >> 4) & 0x0F) != (rop & 0x0F);
    if ((usesSource && !src) || (usesPattern && (!pat || !pat->tile || pat->w <= 0 || pat->h <= 0))) return;
    const int dw = dst.x1 - dst.x0, dh = dst.y1 - dst.y0;
    const int sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    if (dw == 0 || dh == 0 || (usesSource && (sw == 0 || sh == 0))) return;
    const PixelRect d{std::min(dst.x0, dst.x1), std::min(dst.y0, dst.y1), std::max(dst.x0, dst.x1),
                      std::max(dst.y0, dst.y1)};
    // Reversing both rectangles cancels out; only one reversed mirrors the image.
    const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    const long adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
    const int sx0 = std::min(s.x0, s.x1), sy0 = std::min(s.y0, s.y1);
    // The remainder of a negative number is negative in C++, so n is added: wrap(-1, 8) gives 7,
    // the last column of the tile.
    auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    const PixelRect target = d.intersect(bounds()).intersect(clip.bounds());
    if (target.empty()) return;
    for (const PixelRect& c : clip.rects()) {
        const PixelRect a = target.intersect(c);
        for (int y = a.y0; y < a.y1; ++y) {
            std::uint32_t* p = row(y);
            int syy = 0;
            if (usesSource) {
                // The source pixel whose centre maps nearest: (i + 1/2) * src / dst.
                long iy = y - d.y0;
                if (flipY) iy = adh - 1 - iy;
                // Four source rows onto two give rows 1 and 3; two onto four give 0, 0, 1, 1. The
                // index counts from the whole destination, not from the clipped part, so clipping
                // never shifts the picture.
                syy = sy0 + static_cast<int>((2 * iy + 1) * ash / (2 * adh));
            }
            const std::uint32_t* tileRow =
                usesPattern ? pat->tile + static_cast<std::ptrdiff_t>(wrap(y - pat->originY, pat->h)) * pat->w
                            : nullptr;
            for (int x = a.x0; x < a.x1; ++x) {
                std::uint32_t sv = 0, pv = 0;
                if (usesSource) {
                    long ix = x - d.x0;
                    if (flipX) ix = adw - 1 - ix;
                    sv = src->get(sx0 + static_cast<int>((2 * ix + 1) * asw / (2 * adw)), syy);
                }
                if (usesPattern) pv = tileRow[wrap(x - pat->originX, pat->w)];
                // The two plain copies skip the eight-step loop of rop3, which would give the same
                // pixels.
                p[x] = rop == 0xCC ? sv : rop == 0xF0 ? (pv & 0xFFFFFFu) : rop3(rop, pv, sv, p[x]);
            }
        }
    }
}

}  // namespace pm
