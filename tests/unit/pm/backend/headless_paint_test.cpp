// The headless display end to end: windows paint back to front into the screen, a click scrolls
// a window's contents, and the screenshot shows the caret.
#include <gtest/gtest.h>

#include <cairo.h>
#include "support/pm_session.h"

#include <filesystem>

#include "pm/core/caret.h"
#include "pm/core/messages.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/window_paint.h"

namespace pm {
namespace {

// Each window fills itself with the colour index in its window word 0.
MRESULT fillProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        PaintPS ps(hwnd);
        RECTL all;
        // The whole window rectangle is filled, not only the invalid part, so one paint gives
        // every pixel of the window its colour.
        WinQueryWindowRect(hwnd, &all);
        WinFillRect(ps.hps(), &all, static_cast<LONG>(WinQueryWindowULong(hwnd, 0)));
        return MRESULT{};
    }
    if (msg == WM_BUTTON1DOWN) {
        // Scroll the contents up by 10 and fill the uncovered strip with red.
        RECTL exposed;
        // The contents move by dx 0, dy 10, and exposed receives the strip left behind: rows 0 to
        // 9 in a window 100 high. The handler fills that strip at once, without waiting for a
        // WM_PAINT.
        WinScrollWindow(hwnd, 0, 10, nullptr, nullptr, nullptr, &exposed, 0);
        WindowPS ps(hwnd);
        WinFillRect(ps.hps(), &exposed, CLR_RED);
        return MRESULT{};
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Runs on a screen of 200 by 100 pixels. The four bytes of window data registered in SetUp hold
// the one ULONG that fillProc reads as its colour.
class HeadlessPaintTest : public ::testing::Test {
  protected:
    void SetUp() override { WinRegisterClass(session.hab(), "Fill", &fillProc, 0, 4); }
    // The colour can be stored only once the window exists, so the invalidation comes last and
    // asks for a paint that reads the new value.
    HWND fill(HWND parent, LONG colour, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE) {
        const HWND w = WinCreateWindow(parent, "Fill", "", style, x, y, cx, cy, NULLHANDLE, HWND_TOP, 0,
                                       nullptr, nullptr);
        WinSetWindowULong(w, 0, static_cast<ULONG>(colour));
        WinInvalidateRect(w, nullptr, TRUE);
        return w;
    }
    static std::uint32_t at(int x, int y) { return screen().pixel(x, y); }
    testing::Session session{200, 100};
};

TEST_F(HeadlessPaintTest, ParentsPaintBeforeChildrenAndUpperSiblingsWin) {
    const HWND back = fill(HWND_DESKTOP, CLR_BLUE, 0, 0, 200, 100);
    fill(back, CLR_WHITE, 10, 10, 50, 50);
    // In the parent's coordinates the white child covers 10 to 59 and this one 40 to 89, both
    // ways, so (45, 45) lies in both.
    fill(back, CLR_BLACK, 40, 40, 50, 50);  // above the white one, overlapping it
    session.runUntilIdle();
    EXPECT_EQ(at(5, 5), 0x0000ffu) << "the parent";
    EXPECT_EQ(at(15, 15), 0xffffffu) << "the lower child";
    EXPECT_EQ(at(45, 45), 0x000000u) << "the overlap belongs to the upper child";
    EXPECT_EQ(at(45, 9), 0x0000ffu) << "just below the lower child (bottom-left origin)";
}

TEST_F(HeadlessPaintTest, ClickScrollsPixelsAndOnlyTheStripIsNew) {
    const HWND w = fill(HWND_DESKTOP, CLR_BLUE, 0, 0, 100, 100);
    session.runUntilIdle();
    WindowPS ps(w);
    RECTL band{0, 0, 100, 5};
    // Drawn after the pending paints have run; a later WM_PAINT would fill the window with blue
    // again and wipe out the band.
    WinFillRect(ps.hps(), &band, CLR_WHITE);  // a white band at the bottom
    EXPECT_EQ(session.run("click 50 50"), "");
    // The band filled rows 0 to 4 and now fills rows 10 to 14, so row 12 is white, while row 3 is
    // in the red strip.
    EXPECT_EQ(at(50, 12), 0xffffffu) << "the band moved up by 10";
    EXPECT_EQ(at(50, 3), 0xff0000u) << "the uncovered strip";
    EXPECT_EQ(at(50, 40), 0x0000ffu);
    EXPECT_TRUE(session.problems().empty());
}

TEST_F(HeadlessPaintTest, ScreenshotShowsTheCaretButTheScreenKeepsNone) {
    const HWND w = fill(HWND_DESKTOP, CLR_BLUE, 0, 0, 100, 100);
    session.runUntilIdle();
    // The caret covers columns 20 and 21 and rows 30 to 39, so (21, 35) is inside it and (22, 35)
    // is just beside it.
    WinCreateCursor(w, 20, 30, 2, 10, CURSOR_FLASH, nullptr);
    WinShowCursor(w, TRUE);
    const auto path = std::filesystem::temp_directory_path() / "pmcore_caret_shot.png";
    ASSERT_EQ(session.run("screenshot " + path.string()), "");
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const auto pngPixel = [&](int x, int y) {  // bottom-left coordinates, as everywhere else
        const unsigned char* row = cairo_image_surface_get_data(png) +
                                   static_cast<std::ptrdiff_t>(99 - y) * cairo_image_surface_get_stride(png);
        // Image rows run from the top, so y 35 is row 99 - 35 = 64. The mask drops the top byte,
        // which holds no colour.
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffffu;
    };
    EXPECT_EQ(pngPixel(21, 35), 0xffff00u) << "the caret inverts blue";
    EXPECT_EQ(pngPixel(22, 35), 0x0000ffu);
    EXPECT_EQ(at(21, 35), 0x0000ffu) << "the framebuffer itself has no caret";
    cairo_surface_destroy(png);
    std::filesystem::remove(path);
}

TEST_F(HeadlessPaintTest, HidingMovingAndDestroyingRepaintWhatWasUnderIt) {
    const HWND back = fill(HWND_DESKTOP, CLR_BLUE, 0, 0, 200, 100);
    const HWND front = fill(back, CLR_WHITE, 10, 10, 50, 50);
    session.runUntilIdle();
    WinShowWindow(front, FALSE);
    session.runUntilIdle();
    EXPECT_EQ(at(15, 15), 0x0000ffu);
    // Moved: what it left shows the window below; destroyed with all below it: the bare screen.
    const HWND loose = fill(HWND_DESKTOP, CLR_WHITE, 100, 10, 50, 50);
    session.runUntilIdle();
    // Only SWP_MOVE is given, so the zero width and height are ignored and the window stays 50 by
    // 50.
    WinSetWindowPos(loose, HWND_TOP, 130, 10, 0, 0, SWP_MOVE);
    session.runUntilIdle();
    // The window covered columns 100 to 149 and now covers 130 to 179. Column 110 was uncovered by
    // the move, and 140 is still inside.
    EXPECT_EQ(at(110, 15), 0x0000ffu);
    EXPECT_EQ(at(140, 15), 0xffffffu);
    WinDestroyWindow(loose);
    WinDestroyWindow(back);
    session.runUntilIdle();
    EXPECT_EQ(at(140, 15), 0x000000u);
    EXPECT_EQ(at(15, 15), 0x000000u);
}

}  // namespace
}  // namespace pm
