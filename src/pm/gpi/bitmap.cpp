/*
 * Keeps bitmaps and memory device contexts behind handles, decodes bitmap headers and pixel rows,
 * and copies pixels between drawing surfaces. Every bitmap is stored as a cairo RGB24 surface,
 * whatever bit count its header names, so palettes matter only while bits are being set. A bitmap
 * must be selected into a presentation space without a window before GpiSetBitmapBits can fill it,
 * and it can be selected in one space at a time. Both blit calls end in blit(), which combines
 * source, target and the space's pattern through Raster.
 */
#include "pm/gpi/bitmap.h"

#include "pm/gpi/handle_table.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/raster.h"

#include <algorithm>
#include <vector>

namespace pm {
namespace {

// Larger than any picture the system shows; keeps a damaged header from asking for gigabytes.
constexpr ULONG kMaxSide = 16384;
// Limits the area as well as the sides: 16384 by 1024 is just allowed, 16384 by 16384 is not.
constexpr std::uint64_t kMaxPixels = 16u * 1024 * 1024;

// Carries no data: a memory context matters only through its handle being in the table.
struct MemoryDC {};

// Owns its cairo surface, so removing the table entry frees the pixels.
struct Bitmap {
    cairo_surface_t* surface = nullptr;
    BITMAPINFOHEADER2 header;
    // The space that has the bitmap selected, or 0. While it is set, GpiDeleteBitmap refuses the
    // bitmap and other spaces cannot select it.
    HPS selectedIn = 0;
    ~Bitmap() {
        if (surface) cairo_surface_destroy(surface);
    }
};

HandleTable<MemoryDC>& contexts() {
    static HandleTable<MemoryDC> table;
    return table;
}

HandleTable<Bitmap>& bitmaps() {
    static HandleTable<Bitmap> table;
    return table;
}

// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters: 0x34 0x12 gives 0x1234.
std::uint16_t le16(const BYTE* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const BYTE* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

bool supportedBitCount(USHORT bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Returns false so that a caller can report and leave in one statement; the error pointer may be
// null.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool memoryDeviceContextExists(HDC hdc) {
    return contexts().find(hdc) != nullptr;
}

cairo_surface_t* bitmapSurface(HBITMAP hbm) {
    Bitmap* b = bitmaps().find(hbm);
    return b ? b->surface : nullptr;
}

// Clears only the bitmap's side of the link; the space's own bitmap field is left to the caller.
void releaseBitmapSelection(HBITMAP hbm) {
    if (Bitmap* b = bitmaps().find(hbm)) b->selectedIn = 0;
}

HDC DevOpenDC(HAB, LONG type, PCSZ, LONG, const void*, HDC) {
    // Only memory contexts: windows draw through WinGetPS / WinBeginPaint, printers through the
    // print engine's PDF surface.
    if (type != OD_MEMORY) return 0;
    return contexts().add(std::make_unique<MemoryDC>());
}

// Returns 0 on success and the handle itself when it was not in the table.
HDC DevCloseDC(HDC hdc) {
    return contexts().remove(hdc) ? 0 : hdc;
}

// Rows are padded to whole 32-bit words. Three pixels of 24 bits are 72 bits, rounded up to 96, so
// 12 bytes; ten pixels of 1 bit take 4 bytes.
std::size_t bitmapRowBytes(const BITMAPINFOHEADER2& h) {
    return (static_cast<std::size_t>(h.cx) * h.cBitCount + 31) / 32 * 4;
}

// Parses into a local and assigns out only at the end, so a failed read leaves the caller's
// structure untouched.
bool readBitmapInfo(const BYTE* data, std::size_t size, std::size_t offset, BITMAPINFO2& out,
                    std::string* error) {
    // The offset is compared with size first, because size - offset is unsigned and would wrap
    // round.
    if (!data || offset > size || size - offset < 4) return fail(error, "bitmap header cut short");
    const BYTE* p = data + offset;
    const std::size_t avail = size - offset;
    BITMAPINFO2 info;
    info.hdr.cbFix = le32(p);
    std::size_t entrySize;
    ULONG colorsUsed = 0;
    // The 12-byte header has 16-bit sides and 3-byte colour entries; the longer ones have 32-bit
    // sides and 4-byte entries.
    if (info.hdr.cbFix == 12) {
        if (avail < 12) return fail(error, "bitmap header cut short");
        info.hdr.cx = le16(p + 4);
        info.hdr.cy = le16(p + 6);
        info.hdr.cPlanes = le16(p + 8);
        info.hdr.cBitCount = le16(p + 10);
        entrySize = 3;
    } else if (info.hdr.cbFix >= 16 && info.hdr.cbFix <= 124) {
        if (avail < info.hdr.cbFix) return fail(error, "bitmap header cut short");
        info.hdr.cx = le32(p + 4);
        info.hdr.cy = le32(p + 8);
        info.hdr.cPlanes = le16(p + 12);
        info.hdr.cBitCount = le16(p + 14);
        // Later fields are read only if the stated header length covers them, as a 16-byte header
        // ends after the bit count.
        if (info.hdr.cbFix >= 20) info.hdr.ulCompression = le32(p + 16);
        if (info.hdr.cbFix >= 36) colorsUsed = le32(p + 32);
        entrySize = 4;
    } else {
        return fail(error, "unknown bitmap header size");
    }
    // A negative height read as unsigned is huge, so it is rejected here too.
    if (info.hdr.cx == 0 || info.hdr.cy == 0 || info.hdr.cx > kMaxSide || info.hdr.cy > kMaxSide ||
        std::uint64_t{info.hdr.cx} * info.hdr.cy > kMaxPixels)
        return fail(error, "bitmap size out of range");
    if (info.hdr.cPlanes != 1 || !supportedBitCount(info.hdr.cBitCount))
        return fail(error, "unsupported bitmap format (planes or bits per pixel)");
    if (info.hdr.ulCompression != 0) return fail(error, "compressed bitmaps are not supported");
    if (info.hdr.cBitCount <= 8) {
        const ULONG full = 1u << info.hdr.cBitCount;
        if (colorsUsed > full) return fail(error, "bitmap colour count out of range");
        // A count of 0 means the full table: 256 entries for 8 bits, which is 768 bytes after a
        // 12-byte header.
        const ULONG count = colorsUsed ? colorsUsed : full;
        const std::size_t tableStart = info.hdr.cbFix;
        // The subtraction cannot wrap, since both branches above made sure that avail covers the
        // header.
        if (avail - tableStart < count * entrySize) return fail(error, "bitmap colour table cut short");
        info.argbColor.resize(count);
        for (ULONG i = 0; i < count; ++i) {
            const BYTE* e = p + tableStart + i * entrySize;
            info.argbColor[i] = RGB2{e[0], e[1], e[2], 0};
        }
    }
    out = std::move(info);
    return true;
}

// Returns 0 on failure and leaves no bitmap behind. The limits are checked again because the
// header need not come from readBitmapInfo.
HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* bits,
                        std::size_t bitsLength, const BITMAPINFO2* info) {
    if (!header || header->cx == 0 || header->cy == 0 || header->cx > kMaxSide || header->cy > kMaxSide ||
        std::uint64_t{header->cx} * header->cy > kMaxPixels)
        return 0;
    auto b = std::make_unique<Bitmap>();
    b->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(header->cx),
                                            static_cast<int>(header->cy));
    if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS) return 0;
    b->header = *header;
    // The stored header is cut to the 16 bytes that hold sides, planes and bit count, and this is
    // what GpiQueryBitmapParameters reports.
    b->header.cbFix = 16;
    b->header.ulCompression = 0;
    const HBITMAP hbm = bitmaps().add(std::move(b));
    if (!hbm) return 0;
    if (options & CBM_INIT) {
        // Set the bits through a scratch memory space, as an application would.
        const HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        const HPS ps = GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
        GpiSetBitmap(ps, hbm);
        const LONG set = GpiSetBitmapBits(ps, 0, static_cast<LONG>(header->cy), bits, bitsLength, info);
        // Deselecting comes before the failure check, so the bitmap is no longer tied to the
        // scratch space when it is removed or returned.
        GpiSetBitmap(ps, 0);
        GpiDestroyPS(ps);
        DevCloseDC(dc);
        // Anything short of all rows counts as failure, including missing bits or a missing info.
        if (set != static_cast<LONG>(header->cy)) {
            bitmaps().remove(hbm);
            return 0;
        }
    }
    return hbm;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap* b = bitmaps().find(hbm);
    if (!b || b->selectedIn) return FALSE;
    bitmaps().remove(hbm);
    return TRUE;
}

// Selects hbm into a space that has no window, or deselects when hbm is 0, and returns the
// previous handle. All checks come before the first change, so an error leaves the old selection
// in force.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || ps->window) return HBM_ERROR;
    Bitmap* b = nullptr;
    if (hbm) {
        b = bitmaps().find(hbm);
        if (!b || (b->selectedIn && b->selectedIn != hps)) return HBM_ERROR;
    }
    const HBITMAP previous = ps->bitmap;
    // The old link is cleared before the new one is set; in the other order, selecting the same
    // bitmap again would leave it marked as free.
    if (previous) releaseBitmapSelection(previous);
    ps->bitmap = hbm;
    ps->clip = ClipRegion{};
    if (b) {
        b->selectedIn = hps;
        // The clip follows the bitmap, so drawing covers its whole area and no more.
        ps->clip =
            ClipRegion(PixelRect{0, 0, static_cast<int>(b->header.cx), static_cast<int>(b->header.cy)});
    }
    return previous;
}

// Converts rows from the format in info to the surface's RGB24 and returns how many were written.
// The height in info is not consulted; scanStart and scans choose the rows.
LONG GpiSetBitmapBits(HPS hps, LONG scanStart, LONG scans, const BYTE* bits, std::size_t bitsLength,
                      const BITMAPINFO2* info) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !ps->bitmap || !info || !bits) return GPI_ALTERROR;
    Bitmap* b = bitmaps().find(ps->bitmap);
    if (!b) return GPI_ALTERROR;
    const BITMAPINFOHEADER2& h = info->hdr;
    if (!supportedBitCount(h.cBitCount) || h.ulCompression != 0 || h.cx == 0 || h.cx > kMaxSide)
        return GPI_ALTERROR;
    if (h.cBitCount <= 8 && info->argbColor.empty()) return GPI_ALTERROR;
    if (scanStart < 0 || scans < 0 || static_cast<ULONG>(scanStart) > b->header.cy) return GPI_ALTERROR;
    // Rows beyond the top of the bitmap are dropped: start 8 and 5 scans on a height of 10 write
    // 2. A start equal to the height writes none.
    const LONG rows = std::min<LONG>(scans, static_cast<LONG>(b->header.cy) - scanStart);
    const std::size_t rowBytes = bitmapRowBytes(h);
    // Dividing avoids an overflowing product. 100 bytes at 12 per row hold 8 whole rows, so a
    // request for 9 fails before a pixel changes.
    if (rows > 0 && bitsLength / rowBytes < static_cast<std::size_t>(rows)) return GPI_ALTERROR;
    // If the widths differ, only the shared columns are written; the rest of a wider bitmap keeps
    // its pixels.
    const int width = static_cast<int>(std::min(h.cx, b->header.cx));
    // Cairo needs a flush before its pixels are touched directly and mark_dirty afterwards.
    cairo_surface_flush(b->surface);
    unsigned char* base = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    const std::size_t colors = info->argbColor.size();
    for (LONG r = 0; r < rows; ++r) {
        const BYTE* src = bits + static_cast<std::size_t>(r) * rowBytes;
        const int y = static_cast<int>(scanStart + r);  // scan 0 is the bottom row
        // Cairo stores the top row first while scan 0 is the bottom one, so in a bitmap of height
        // 10, y = 0 goes to row 9.
        auto* dst = reinterpret_cast<std::uint32_t*>(
            base + static_cast<std::ptrdiff_t>(b->header.cy - 1 - y) * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb;
            if (h.cBitCount >= 24) {
                const BYTE* px = src + static_cast<std::size_t>(x) * (h.cBitCount / 8);
                rgb = std::uint32_t{px[2]} << 16 | std::uint32_t{px[1]} << 8 | px[0];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * h.cBitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half is the index.
                const unsigned shift = 8 - h.cBitCount - static_cast<unsigned>(bit % 8);
                const std::size_t index = (src[bit / 8] >> shift) & ((1u << h.cBitCount) - 1);
                // An index beyond a short colour table draws black.
                const RGB2 c = index < colors ? info->argbColor[index] : RGB2{};
                rgb = std::uint32_t{c.bRed} << 16 | std::uint32_t{c.bGreen} << 8 | c.bBlue;
            }
            dst[x] = rgb;
        }
    }
    cairo_surface_mark_dirty(b->surface);
    return std::max<LONG>(rows, 0);
}

BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER2* header) {
    Bitmap* b = bitmaps().find(hbm);
    if (!b || !header) return FALSE;
    *header = b->header;
    return TRUE;
}

namespace {

// The pattern a space's area drawing uses: its bitmap pattern set, or solid foreground.
struct ActivePattern {
    // Backs the pointer in pattern, so it must live as long as the pattern is used. Moving the
    // structure keeps the buffer; a copy's pattern would still point into the original.
    std::vector<std::uint32_t> tile;
    Raster::Pattern pattern;
};

// Copies the pattern bitmap's pixels into a tile anchored at the space's origin. If the id's
// bitmap has since been deleted, the lookup fails and a one-pixel tile of the foreground colour is
// used.
ActivePattern patternOf(const PresentationSpace& ps) {
    ActivePattern a;
    if (ps.patternSet != LCID_DEFAULT) {
        auto it = ps.bitmapIds.find(ps.patternSet);
        Bitmap* b = it == ps.bitmapIds.end() ? nullptr : bitmaps().find(it->second);
        if (b) {
            Raster r(b->surface);
            a.tile.resize(static_cast<std::size_t>(r.width()) * r.height());
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    a.tile[static_cast<std::size_t>(y) * r.width() + x] = r.get(x, y);
            a.pattern = {a.tile.data(), r.width(), r.height(), ps.originX, ps.originY};
            return a;
        }
    }
    a.tile.assign(1, ps.foregroundRgb());
    a.pattern = {a.tile.data(), 1, 1, 0, 0};
    return a;
}

LONG blit(PresentationSpace& target, cairo_surface_t* source, LONG srcOriginX, LONG srcOriginY, LONG count,
          const POINTL* pts, LONG rop) {
    // Three points give the target rectangle and one source corner, four give both source corners.
    // The range check keeps the later cast of rop to eight bits lossless.
    if (!pts || (count != 3 && count != 4) || rop < 0 || rop > 0xFF) return GPI_ERROR;
    cairo_surface_t* dstSurface = target.target();
    if (!dstSurface) return GPI_ERROR;
    const PixelRect dst = target.toDevice(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    PixelRect src{pts[2].x + srcOriginX, pts[2].y + srcOriginY, 0, 0};
    if (count == 4) {
        src.x1 = pts[3].x + srcOriginX;
        src.y1 = pts[3].y + srcOriginY;
    } else {
        // Without a fourth point the source takes the target's size, so nothing is scaled.
        src.x1 = src.x0 + (dst.x1 - dst.x0);
        src.y1 = src.y0 + (dst.y1 - dst.y0);
    }
    const ActivePattern pattern = patternOf(target);
    // Copying within one surface (scrolling) reads from a snapshot, so overlapping rectangles work.
    cairo_surface_t* snapshot = nullptr;
    if (source && source == dstSurface) {
        snapshot = cairo_surface_create_similar_image(source, CAIRO_FORMAT_RGB24,
                                                      cairo_image_surface_get_width(source),
                                                      cairo_image_surface_get_height(source));
        cairo_t* cr = cairo_create(snapshot);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        source = snapshot;
    }
    {
        Raster out(dstSurface);
        if (source) {
            const Raster in(source);
            out.transfer(target.clip, dst, &in, src, &pattern.pattern, static_cast<std::uint8_t>(rop));
        } else {
            out.transfer(target.clip, dst, nullptr, src, &pattern.pattern, static_cast<std::uint8_t>(rop));
        }
    }
    if (snapshot) cairo_surface_destroy(snapshot);
    noteDrawn(target);
    return GPI_OK;
}

}  // namespace

// A source handle of 0 is valid and means an operation on pattern and target alone, while a
// nonzero handle that cannot be resolved is an error.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG count, const POINTL* points, LONG rop, ULONG) {
    PresentationSpace* target = presentationSpace(hpsTarget);
    if (!target) return GPI_ERROR;
    PresentationSpace* source = hpsSource ? presentationSpace(hpsSource) : nullptr;
    if (hpsSource && !source) return GPI_ERROR;
    cairo_surface_t* src = source ? source->target() : nullptr;
    if (source && !src) return GPI_ERROR;
    // Source points are relative to the source space's origin; GpiWCBitBlt reads a bitmap directly
    // and so passes 0.
    return blit(*target, src, source ? source->originX : 0, source ? source->originY : 0, count, points, rop);
}

LONG GpiWCBitBlt(HPS hpsTarget, HBITMAP source, LONG count, const POINTL* points, LONG rop, ULONG) {
    PresentationSpace* target = presentationSpace(hpsTarget);
    Bitmap* b = bitmaps().find(source);
    if (!target || !b) return GPI_ERROR;
    return blit(*target, b->surface, 0, 0, count, points, rop);
}

// Ids run from 1 to 254, and one in use must be deleted before it can be given again. The id does
// not keep the bitmap alive.
BOOL GpiSetBitmapId(HPS hps, HBITMAP hbm, LONG lcid) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !bitmaps().find(hbm) || lcid < 1 || lcid > 254 || ps->bitmapIds.count(lcid)) return FALSE;
    ps->bitmapIds[lcid] = hbm;
    return TRUE;
}

BOOL GpiSetPatternSet(HPS hps, LONG lcid) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || (lcid != LCID_DEFAULT && !ps->bitmapIds.count(lcid))) return FALSE;
    ps->patternSet = lcid;
    return TRUE;
}

// Refuses the id that is the current pattern set; switch to another set or LCID_DEFAULT first.
BOOL GpiDeleteSetId(HPS hps, LONG lcid) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !ps->bitmapIds.count(lcid) || ps->patternSet == lcid) return FALSE;
    ps->bitmapIds.erase(lcid);
    return TRUE;
}

}  // namespace pm
