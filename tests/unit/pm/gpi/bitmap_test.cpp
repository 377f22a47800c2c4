/*
 * Creates bitmaps, blits them and reads the resulting pixels back, then checks how bitmap headers
 * are parsed from raw bytes. The drawing cases blit into the bitmap that a MemorySpace keeps
 * selected, from a makeBitmap source, a palette bitmap or a second space. Scan lines and y
 * coordinates run from the bottom row up, whereas expected pixel lists and pictures are written
 * top row first. The header cases need no presentation space: they lay out little-endian bytes and
 * compare what readBitmapInfo takes from them.
 */
#include "memory_space.h"

#include "pm/gpi/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pm {
namespace {

using testing::MemorySpace;

// Sets only size and depth; at 24 bits the pixels carry their own colour, so no colour table is
// filled in.
BITMAPINFO2 rgbInfo(ULONG cx, ULONG cy) {
    BITMAPINFO2 info;
    info.hdr.cx = cx;
    info.hdr.cy = cy;
    info.hdr.cBitCount = 24;
    return info;
}

// A 24-bit bitmap from rows given bottom first, one 0xRRGGBB per pixel.
HBITMAP makeBitmap(const std::vector<std::vector<std::uint32_t>>& rows) {
    // The width comes from the first row, so there must be at least one row and the others must be
    // no shorter than it.
    const ULONG cx = static_cast<ULONG>(rows[0].size()), cy = static_cast<ULONG>(rows.size());
    const BITMAPINFO2 info = rgbInfo(cx, cy);
    const std::size_t rowBytes = bitmapRowBytes(info.hdr);
    // The vector starts zeroed, so bytes of a scan line beyond its 3 * cx pixel bytes stay 0.
    std::vector<BYTE> bits(rowBytes * cy);
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x) {
            BYTE* p = &bits[y * rowBytes + x * 3];
            // Bytes go in blue, green, red order: 0xFF0000 is stored as 00 00 FF.
            p[0] = rows[y][x] & 0xFF, p[1] = rows[y][x] >> 8 & 0xFF, p[2] = rows[y][x] >> 16 & 0xFF;
        }
    return GpiCreateBitmap(0, &info.hdr, CBM_INIT, bits.data(), bits.size(), &info);
}

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

TEST(Bitmap, ParametersComeBackAsCreated) {
    const HBITMAP hbm = makeBitmap({{R, G, B}, {W, W, W}});
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER2 h;
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &h));
    EXPECT_EQ(h.cx, 3u);
    EXPECT_EQ(h.cy, 2u);
    EXPECT_EQ(h.cBitCount, 24);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiQueryBitmapParameters(hbm, &h)) << "a deleted handle stays dead";
}

TEST(Bitmap, StretchingRepeatsAndDropsRowsAndColumns) {
    // Source 2 × 2: bottom row R G, top row B W.
    const HBITMAP src = makeBitmap({{R, G}, {B, W}});
    struct Case {
        const char* name;
        // Two target corners, then two source corners. The upper corner is exclusive, and swapping
        // the target's x values, 4 before 0, mirrors the picture.
        POINTL pts[4];
        std::vector<std::uint32_t> expect;  // target 4 × 4, rows top first
    };
    // In the squeezed case two source columns compete for one target column, and column 1 (G below
    // W) is expected to win. Target columns 1 to 3 lie outside the blit and keep the zero fill.
    const Case cases[] = {
        {"doubled", {{0, 0}, {4, 4}, {0, 0}, {2, 2}}, {B, B, W, W, B, B, W, W, R, R, G, G, R, R, G, G}},
        {"mirrored left to right",
         {{4, 0}, {0, 4}, {0, 0}, {2, 2}},
         {W, W, B, B, W, W, B, B, G, G, R, R, G, G, R, R}},
        {"one column, squeezed: the nearer column kept",
         {{0, 0}, {1, 4}, {0, 0}, {2, 2}},
         {W, 0, 0, 0, W, 0, 0, 0, G, 0, 0, 0, G, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MemorySpace m(4, 4);
        m.fill(0);
        ASSERT_EQ(GpiWCBitBlt(m.hps, src, 4, c.pts, ROP_SRCCOPY, BBO_IGNORE), GPI_OK) << c.name;
        std::vector<std::uint32_t> got;
        // Runs from the top row down so that the pixels arrive in the order of expect.
        for (int y = 3; y >= 0; --y)
            for (int x = 0; x < 4; ++x) got.push_back(m.pixel(x, y));
        EXPECT_EQ(got, c.expect) << c.name;
    }
    GpiDeleteBitmap(src);
}

TEST(Bitmap, BitBltWithoutStretchCopiesFromASelectedBitmapAndClipsToTheTarget) {
    MemorySpace source(3, 1);
    source.fill(G);
    MemorySpace target(2, 2);
    target.fill(W);
    // The target rectangle covers x 1 to 3 in row 1, but the bitmap is only 2 wide, so just pixel
    // (1, 1) is left to copy. The third point is the source origin.
    const POINTL pts[3] = {{1, 1}, {4, 2}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(target.hps, source.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(target.picture(G), ".#\n..\n");
}

TEST(Bitmap, PaletteFormatsMapThroughTheColourTable) {
    struct Case {
        USHORT bits;
        std::vector<BYTE> row;  // one scan line, 4 pixels, padded
    };
    // The three rows encode the same indices 1, 0, 1, 0, leftmost pixel in the highest bits:
    // 0b1010 at one bit, 0x10 0x10 at four, one byte per pixel at eight. One set of expected
    // pixels therefore serves them all.
    const Case cases[] = {
        {1, {0b1010'0000, 0, 0, 0}},
        {4, {0x10, 0x10, 0, 0}},
        {8, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        BITMAPINFO2 info;
        info.hdr.cx = 4;
        info.hdr.cy = 1;
        info.hdr.cBitCount = c.bits;
        // RGB2 lists blue, green, red, so 0xFF in third place is red.
        info.argbColor = {RGB2{0, 0, 0xFF, 0}, RGB2{0xFF, 0, 0, 0}};  // 0 red, 1 blue
        const HBITMAP hbm = GpiCreateBitmap(0, &info.hdr, CBM_INIT, c.row.data(), c.row.size(), &info);
        ASSERT_NE(hbm, 0u) << c.bits;
        MemorySpace m(4, 1);
        const POINTL pts[4] = {{0, 0}, {4, 1}, {0, 0}, {4, 1}};
        GpiWCBitBlt(m.hps, hbm, 4, pts, ROP_SRCCOPY, 0);
        EXPECT_EQ(m.pixel(0, 0), B) << c.bits;
        EXPECT_EQ(m.pixel(1, 0), R) << c.bits;
        EXPECT_EQ(m.pixel(2, 0), B) << c.bits;
        EXPECT_EQ(m.pixel(3, 0), R) << c.bits;
        GpiDeleteBitmap(hbm);
    }
}

TEST(Bitmap, BitsShorterThanTheScanLinesAreRefused) {
    MemorySpace m(4, 2);
    const BITMAPINFO2 info = rgbInfo(4, 2);
    // One byte less than two scan lines, the largest buffer that must still be refused.
    std::vector<BYTE> bits(bitmapRowBytes(info.hdr) * 2 - 1);
    EXPECT_EQ(GpiSetBitmapBits(m.hps, 0, 2, bits.data(), bits.size(), &info), GPI_ALTERROR);
    bits.resize(bits.size() + 1);
    EXPECT_EQ(GpiSetBitmapBits(m.hps, 0, 2, bits.data(), bits.size(), &info), 2);
    EXPECT_EQ(GpiSetBitmapBits(m.hps, 1, 5, bits.data(), bits.size(), &info), 1) << "only the rows there are";
    EXPECT_EQ(GpiCreateBitmap(0, &info.hdr, CBM_INIT, bits.data(), 5, &info), 0u);
}

TEST(Bitmap, PatternCopyTilesAPatternSetAlignedToTheOrigin) {
    const HBITMAP tile = makeBitmap({{R, G}, {B, W}});
    MemorySpace m(5, 3);
    // The bitmap becomes a pattern in two steps: it is given the set id 88 in this space, then
    // that id is chosen as the pattern set.
    ASSERT_TRUE(GpiSetBitmapId(m.hps, tile, 88));
    ASSERT_TRUE(GpiSetPatternSet(m.hps, 88));
    const POINTL pts[3] = {{0, 0}, {5, 3}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(m.hps, 0, 3, pts, ROP_PATCOPY, 0), GPI_OK);
    EXPECT_EQ(m.pixel(0, 0), R);
    // The tile repeats every 2 pixels from (0, 0): x = 3 falls on tile column 1 of row 0, which is
    // G. Likewise (4, 1) falls on (0, 1), B, and (1, 2) on (1, 0), G.
    EXPECT_EQ(m.pixel(3, 0), G);
    EXPECT_EQ(m.pixel(4, 1), B);
    EXPECT_EQ(m.pixel(1, 2), G);
    EXPECT_FALSE(GpiDeleteSetId(m.hps, 88)) << "the pattern in use";
    // Going back to the default pattern releases the id; only then can the id be deleted, and
    // after it the bitmap.
    ASSERT_TRUE(GpiSetPatternSet(m.hps, LCID_DEFAULT));
    EXPECT_TRUE(GpiDeleteSetId(m.hps, 88));
    EXPECT_TRUE(GpiDeleteBitmap(tile));
}

TEST(Bitmap, ASelectedBitmapCannotBeDeletedOrSelectedTwice) {
    MemorySpace a(2, 2);
    MemorySpace b(2, 2);
    // The MemorySpace constructor has already selected a.hbm into a.hps, and that selection blocks
    // both calls.
    EXPECT_FALSE(GpiDeleteBitmap(a.hbm));
    EXPECT_EQ(GpiSetBitmap(b.hps, a.hbm), HBM_ERROR);
}

// Builds the 12-byte header with 16-bit width and height, low byte first: a width of 100 becomes
// 0x64, 0. The 1 at offset 8 is the plane count.
std::vector<BYTE> shortHeader(USHORT cx, USHORT cy, USHORT bits) {
    std::vector<BYTE> h = {12, 0, 0,          0, BYTE(cx), BYTE(cx >> 8), BYTE(cy), BYTE(cy >> 8),
                           1,  0, BYTE(bits), 0};
    return h;
}

// Builds a header of cbFix bytes and writes the later fields only if the header reaches them. With
// cbFix 13 just the size, width and height are set, and the depth is absent.
std::vector<BYTE> longHeader(ULONG cbFix, ULONG cx, ULONG cy, USHORT bits, ULONG compression, ULONG used) {
    std::vector<BYTE> h(cbFix, 0);
    auto put32 = [&h](std::size_t at, ULONG v) {
        // Low byte first, so 100000 (0x186A0) becomes A0 86 01 00; the bound on h.size() keeps a
        // short header from being overrun.
        for (int i = 0; i < 4 && at + i < h.size(); ++i) h[at + i] = BYTE(v >> (8 * i));
    };
    put32(0, cbFix);
    put32(4, cx);
    put32(8, cy);
    if (cbFix >= 16) h[12] = 1, h[14] = BYTE(bits);
    if (cbFix >= 20) put32(16, compression);
    if (cbFix >= 36) put32(32, used);
    return h;
}

TEST(BitmapInfo, HeadersAreReadFieldByFieldAndCheckedAgainstTheData) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        std::size_t colours;  // extra colour-table bytes appended
        bool ok;
        ULONG cx, cy;
        std::size_t tableEntries;
    };
    // Colour entries take 3 bytes after the short header and 4 after the long one, so 16 * 3 and 2
    // * 4 bytes are just enough. Refused cases mostly break a single rule: the compressed one has
    // its full 256 * 4 byte table, and the one with 3 colours at 1 bit has 12 table bytes but may
    // use only 2 entries.
    const Case cases[] = {
        {"short form, 4 bits", shortHeader(100, 50, 4), 16 * 3, true, 100, 50, 16},
        {"short form, table cut", shortHeader(100, 50, 4), 15 * 3, false, 0, 0, 0},
        {"long form, 24 bits", longHeader(40, 3, 2, 24, 0, 0), 0, true, 3, 2, 0},
        {"long form, 2 of 256 colours used", longHeader(40, 3, 2, 8, 0, 2), 8, true, 3, 2, 2},
        {"long form, more colours than bits allow", longHeader(40, 3, 2, 1, 0, 3), 12, false, 0, 0, 0},
        {"long form, compressed", longHeader(40, 3, 2, 8, 1, 0), 1024, false, 0, 0, 0},
        {"zero width", shortHeader(0, 5, 24), 0, false, 0, 0, 0},
        {"huge", longHeader(40, 100000, 100000, 24, 0, 0), 0, false, 0, 0, 0},
        {"unknown header size", longHeader(13, 3, 2, 24, 0, 0), 0, false, 0, 0, 0},
        {"header cut short", std::vector<BYTE>{40, 0, 0, 0, 3, 0}, 0, false, 0, 0, 0},
        {"16 bits per pixel", shortHeader(2, 2, 16), 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The filler supplies the colour bytes after the header, and the two bytes before it show
        // that the offset is honoured.
        std::vector<BYTE> data(2 + c.bytes.size() + c.colours, 0x11);  // the header starts at offset 2
        std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + 2);
        BITMAPINFO2 info;
        std::string error;
        EXPECT_EQ(readBitmapInfo(data.data(), data.size(), 2, info, &error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(info.hdr.cx, c.cx) << c.name;
            EXPECT_EQ(info.hdr.cy, c.cy) << c.name;
            EXPECT_EQ(info.argbColor.size(), c.tableEntries) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    BITMAPINFO2 info;
    const std::vector<BYTE> tiny = shortHeader(1, 1, 24);
    // Passing no error string must be allowed, even on refusal.
    EXPECT_FALSE(readBitmapInfo(tiny.data(), tiny.size(), tiny.size() + 1, info, nullptr))
        << "offset beyond the data";
}

}  // namespace
}  // namespace pm
