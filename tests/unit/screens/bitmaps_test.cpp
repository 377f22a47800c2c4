// Bitmap files read with LoadBitmapFile: fixtures written by ImageMagick (BMP3: long headers,
// BMP2: the 12-byte header), a bitmap array made from one of them, and headers that lie.
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pm/controls/frame.h"
#include "pm/gpi/bitmap.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"
#include "screens/bitmaps.h"
#include "screens/field_data.h"

namespace {

const std::filesystem::path kFixtures = BITMAP_FIXTURES;

std::vector<std::uint8_t> bytesOf(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap array holding the one bitmap of a "BM" file: the array header, then the file with its
// pixel offset moved by the header's 14 bytes.
std::vector<std::uint8_t> asArray(std::vector<std::uint8_t> bm) {
    std::vector<std::uint8_t> ba = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put32(ba, 2, 14);
    std::uint32_t off = bm[10] | (bm[11] << 8) | (bm[12] << 16) | (static_cast<std::uint32_t>(bm[13]) << 24);
    put32(bm, 10, off + 14);
    ba.insert(ba.end(), bm.begin(), bm.end());
    return ba;
}

// Pixel (x, y) of a bitmap, y counted from the bottom row as the window system does.
std::uint32_t pel(pm::HBITMAP hbm, int x, int y) {
    cairo_surface_t* s = pm::bitmapSurface(hbm);
    cairo_surface_flush(s);
    const int h = cairo_image_surface_get_height(s);
    const unsigned char* row = cairo_image_surface_get_data(s) +
                               static_cast<std::ptrdiff_t>(h - 1 - y) * cairo_image_surface_get_stride(s);
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFFu;
}

struct Picture {
    pm::HDC dc = 0;
    pm::HPS ps = 0;
    pm::HBITMAP bm = 0;
    Picture() = default;
    // An empty 24-bit picture of that size to paint into.
    Picture(pm::LONG cx, pm::LONG cy) {
        dc = pm::DevOpenDC(0, pm::OD_MEMORY, "*", 0, nullptr, 0);
        const pm::SIZEL page{cx, cy};
        ps = pm::GpiCreatePS(0, dc, &page, pm::PU_PELS | pm::GPIA_ASSOC);
        pm::BITMAPINFOHEADER2 h;
        h.cbFix = 16;
        h.cx = static_cast<pm::ULONG>(cx);
        h.cy = static_cast<pm::ULONG>(cy);
        h.cPlanes = 1;
        h.cBitCount = 24;
        bm = pm::GpiCreateBitmap(ps, &h, 0, nullptr, 0, nullptr);
        pm::GpiSetBitmap(ps, bm);
    }
    ~Picture() { screens::RemoveBitmapFromMem(&dc, &ps, &bm); }
    short load(const std::vector<std::uint8_t>& b) {
        return screens::loadBitmapBytes(b.data(), b.size(), 0, &dc, &ps, &bm);
    }
};

TEST(Bitmaps, EveryHeaderFormAndDepthLoadsWithItsColours) {
    // The top row of the 4 x 2 pictures: red, green, blue, white; the bottom row black, yellow ...
    for (const char* name : {"long24.bmp", "short4.bmp"}) {
        for (bool array : {false, true}) {
            SCOPED_TRACE(std::string(name) + (array ? " as an array" : ""));
            Picture p;
            const auto bytes = array ? asArray(bytesOf(name)) : bytesOf(name);
            ASSERT_EQ(p.load(bytes), screens::BMP_LOADED);
            EXPECT_EQ(pel(p.bm, 0, 1), 0xFF0000u);
            EXPECT_EQ(pel(p.bm, 2, 1), 0x0000FFu);
            EXPECT_EQ(pel(p.bm, 1, 0), 0xFFFF00u);
            EXPECT_EQ(pel(p.bm, 3, 0), 0xFF00FFu);
        }
    }
    Picture mono;
    ASSERT_EQ(mono.load(bytesOf("long1.bmp")), screens::BMP_LOADED);  // P1: 1 is black
    EXPECT_EQ(pel(mono.bm, 0, 1), 0x000000u);
    EXPECT_EQ(pel(mono.bm, 1, 1), 0xFFFFFFu);
    Picture eight;
    ASSERT_EQ(eight.load(bytesOf("short8.bmp")), screens::BMP_LOADED);  // 5 x 4, 20 colours
    EXPECT_EQ(pel(eight.bm, 4, 3), (240u << 16) | (0u << 8) | 28u);
    EXPECT_EQ(pel(eight.bm, 1, 0), (60u << 16) | (240u << 8) | 46u);
}

TEST(Bitmaps, LyingHeadersAreRefusedAndKeepThePictureLoaded) {
    Picture p;
    ASSERT_EQ(p.load(bytesOf("long24.bmp")), screens::BMP_LOADED);
    const pm::HBITMAP before = p.bm;
    const std::vector<std::uint8_t> good = bytesOf("short8.bmp");
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int width;  // bytes written
    };
    const Case cases[] = {
        {"pixel offset past the end", 10, 5000, 4},
        {"taller than its pixels", 20, 400, 2},
        {"wider than its pixels", 18, 900, 2},
        {"header size unknown", 14, 13, 4},
        {"planes not 1", 22, 2, 2},
        {"not BM or BA", 0, 'X', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < c.width; ++i)
            b[c.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
        EXPECT_EQ(p.load(b), screens::BMP_NOT_A_BITMAP);
        EXPECT_EQ(p.bm, before);
    }
    // Cut short anywhere: never read past the end.
    for (std::size_t n = 0; n < good.size(); n += 37) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(p.load(cut), screens::BMP_NOT_A_BITMAP) << n;
    }
    // A long header whose colour count is more than its bits can index.
    std::vector<std::uint8_t> colours = bytesOf("long1.bmp");
    put32(colours, 14 + 32, 3);
    EXPECT_EQ(p.load(colours), screens::BMP_NOT_A_BITMAP);
}

TEST(Bitmaps, AFileIsFoundByItsNameAndAMissingOneCannotBeOpened) {
    pm::HDC dc = 0;
    pm::HPS ps = 0;
    pm::HBITMAP bm = 0;
    const std::string name = "  " + (kFixtures / "long24.bmp").string() + "  ";
    EXPECT_EQ(screens::LoadBitmapFile(name.c_str(), 0, &dc, &ps, &bm, false), screens::BMP_LOADED);
    EXPECT_NE(bm, 0u);
    EXPECT_EQ(screens::LoadBitmapFile((kFixtures / "none.bmp").string().c_str(), 0, &dc, &ps, &bm, false),
              screens::BMP_CANNOT_OPEN);
    EXPECT_NE(bm, 0u);
    screens::RemoveBitmapFromMem(&dc, &ps, &bm);
    EXPECT_EQ(dc + ps + bm, 0u);
    char text[] = "  LOGO.BMP  ";
    screens::RemoveWhiteSpace(text);
    EXPECT_STREQ(text, "LOGO.BMP");
}

// A picture painted into 200 x 200 fills it, every row and column of the picture repeated.
TEST(Bitmaps, APictureIsStretchedOverTheWholeRectangle) {
    Picture src;
    ASSERT_EQ(src.load(bytesOf("long24.bmp")), screens::BMP_LOADED);  // 4 x 2
    Picture dst(200, 200);
    screens::paintStretched(dst.ps, src.ps, src.bm, {0, 0, 200, 200});
    // Each source pixel becomes a 50 x 100 block.
    EXPECT_EQ(pel(dst.bm, 0, 199), 0xFF0000u);
    EXPECT_EQ(pel(dst.bm, 49, 100), 0xFF0000u);
    EXPECT_EQ(pel(dst.bm, 50, 100), 0x00FF00u);
    EXPECT_EQ(pel(dst.bm, 199, 199), 0xFFFFFFu);
    EXPECT_EQ(pel(dst.bm, 100, 99), 0x00FFFFu);
    EXPECT_EQ(pel(dst.bm, 199, 0), 0xFF00FFu);
}

}  // namespace

namespace {

class BitmapFields : public screens_test::ScreenTest {};

// The field's value names the picture; a name not on the search path shows nobmp.bmp from it, and
// a click changes nothing.
TEST_F(BitmapFields, TheValueNamesThePictureAndAMissingOneShowsNobmp) {
    const std::string logo = (kFixtures / "long24.bmp").string();
    const short w = window(1, 1, 40, 12);
    const short f = field('X', 120, 120, ' ', "LOGO");
    place(w, f, 2, 2, 8, 4, 25, 1);
    install();
    // The last element of the search path is cut short; the fixtures are not the last.
    task::Zepenviron.fPath = kFixtures.string() + "/-/nowhere/";
    setText(f, logo);
    declareAndShow(w);
    const pm::RECTL r = pm::windowScreenRect(fieldWindow(f));
    auto at = [&](int fx, int fy) {  // a point fx/4 across and fy/2 up the field, mid-cell
        const pm::LONG x = r.xLeft + (r.xRight - r.xLeft) * (2 * fx + 1) / 8;
        const pm::LONG y = r.yBottom + (r.yTop - r.yBottom) * (2 * fy + 1) / 4;
        return pm::screen().pixel(static_cast<int>(x), static_cast<int>(y));
    };
    EXPECT_EQ(at(0, 1), 0xFF0000u);
    EXPECT_EQ(at(2, 1), 0x0000FFu);
    EXPECT_EQ(at(3, 0), 0xFF00FFu);
    EXPECT_EQ(run("click-field " + std::to_string(f)), "");
    EXPECT_EQ(at(0, 1), 0xFF0000u);

    setText(f, "MISSING.BMP");
    pm::WinSendMsg(fieldWindow(f), interp::AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_EQ(at(0, 1), 0x808080u);
    EXPECT_EQ(at(3, 0), 0x808080u);
    // The same value again keeps the picture loaded rather than reading the file anew.
    const auto* d = static_cast<const screens::_BitMapField*>(pm::WinQueryWindowPtr(fieldWindow(f), 0));
    const pm::HBITMAP loaded = d->hbmMem;
    pm::WinSendMsg(fieldWindow(f), interp::AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_EQ(d->hbmMem, loaded);
    task::Zepenviron.fPath.clear();
}

}  // namespace

namespace {

// The desktop's background: bitmap 99 scaled to 8 x 8 and repeated over the rectangle.
TEST(Bitmaps, TheBackgroundPatternTilesBitmap99) {
    Picture dst(32, 32);
    screens::DisplayBitMap1({0, 0}, {32, 32}, dst.ps, 99);
    bool twoTones = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            EXPECT_EQ(pel(dst.bm, x, y), pel(dst.bm, x + 8, y + 8));
            twoTones |= pel(dst.bm, x, y) != pel(dst.bm, 0, 0);
        }
    EXPECT_TRUE(twoTones);
    screens::DisplayBitMap1({0, 0}, {32, 32}, dst.ps, 98);  // no such bitmap: nothing happens
}

}  // namespace

namespace {

// The minimise button of the active screen puts its icon window in its place; a click on the icon
// asks the desktop for the screen, whose grant shows the screen again.
TEST_F(BitmapFields, TheMinimiseButtonShowsTheIconAndTheIconBringsTheScreenBack) {
    const short w = window(1, 1, 30, 8);
    const short f = field('X', 4, 4, ' ', "NAME");
    place(w, f, 2, 2, 8, 1, 19, 1);
    install();
    task::pWindowStruct[w].IconPos = {2, 20};
    task::pWindowStruct[w].IconDim = {6, 3};
    declareAndShow(w);
    accept(1);
    const pm::HWND frame = pm::WinQueryWindow(line(w), pm::QW_PARENT);
    const pm::HWND minimise = pm::WinWindowFromID(frame, pm::FID_MINMAX);
    ASSERT_TRUE(minimise);
    const pm::HWND icon = task::ctlDesktopWin[w].hwndBitMap;
    ASSERT_TRUE(icon);
    EXPECT_FALSE(pm::WinIsWindowVisible(icon));
    const pm::RECTL m = pm::windowScreenRect(minimise);
    EXPECT_EQ(run("click " + std::to_string((m.xLeft + m.xRight) / 2) + " " +
                  std::to_string((m.yBottom + m.yTop) / 2)),
              "");
    EXPECT_FALSE(pm::WinIsWindowVisible(frame));
    EXPECT_TRUE(pm::WinIsWindowVisible(icon));
    EXPECT_EQ(task::ctlDesktopWin[w].sIsOn, 0);
    const pm::RECTL i = pm::windowScreenRect(icon);
    EXPECT_EQ(run("click " + std::to_string((i.xLeft + i.xRight) / 2) + " " +
                  std::to_string((i.yBottom + i.yTop) / 2)),
              "");
    EXPECT_TRUE(pm::WinIsWindowVisible(frame));
    EXPECT_FALSE(pm::WinIsWindowVisible(icon));
}

}  // namespace
