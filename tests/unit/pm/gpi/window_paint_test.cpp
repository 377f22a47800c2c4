/*
 * Draws through window presentation spaces onto the shared screen and checks where the pixels
 * land: origin, clipping, update region, caret and scrolling. The fixture sets up a small black
 * screen and a plain window class; the tests create windows, fill them with far too large a
 * rectangle and look for the colour on the screen. Window coordinates are relative to the parent's
 * bottom-left corner, while screen pixels are counted from the bottom left of the desktop.
 */
#include "pm/gpi/window_paint.h"
#include "pm/backend/window_system.h"
#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pm {
namespace {

// Leaves every message to the default procedure, so the class adds no drawing of its own.
MRESULT plainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class WindowPaint : public ::testing::Test {
  protected:
    void SetUp() override {
        WinInitialize(0);
        // The screen and the desktop get the same size, so desktop and screen coordinates agree
        // throughout the tests.
        ASSERT_TRUE(screen().init(120, 80));
        setDesktopSize(120, 80);
        WinRegisterClass(0, "Plain", plainProc, 0, 0);
        // The screen outlives a single test, so it starts black and extentOf finds only what the
        // test has drawn.
        screen().clear(0x000000);
    }
    void TearDown() override { WinTerminate(0); }

    static HWND create(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = 0) {
        // HWND_TOP puts a new window above its existing siblings, which the clipping test relies
        // on.
        return WinCreateWindow(parent, "Plain", "", WS_VISIBLE | style, x, y, cx, cy, parent, HWND_TOP, 1,
                               nullptr, nullptr);
    }
    static void fillAll(HWND hwnd, LONG color) {
        WindowPS ps(hwnd);
        // Reaches far beyond any window here on all sides, so the area that changes is set by
        // clipping alone.
        const RECTL everything{-1000, -1000, 1000, 1000};
        WinFillRect(ps.hps(), &everything, color);
    }
    // The screen rectangle that holds exactly the pixels of the colour.
    static RECTL extentOf(std::uint32_t rgb) {
        // Starts inside out so that the first match sets all four edges. If the colour is nowhere,
        // xRight stays -1, which the hidden window test checks.
        RECTL r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < screen().height(); ++y)
            for (int x = 0; x < screen().width(); ++x)
                if (screen().pixel(x, y) == rgb) {
                    r.xLeft = std::min<LONG>(r.xLeft, x), r.yBottom = std::min<LONG>(r.yBottom, y);
                    // Adding 1 makes the right and top edges exclusive, as in the other
                    // rectangles.
                    r.xRight = std::max<LONG>(r.xRight, x + 1), r.yTop = std::max<LONG>(r.yTop, y + 1);
                }
        return r;
    }
};

TEST_F(WindowPaint, ASpaceHasItsOriginAtTheWindowsBottomLeftCorner) {
    const HWND w = create(HWND_DESKTOP, 10, 20, 30, 15);
    WindowPS ps(w);
    const RECTL r{0, 0, 2, 1};
    WinFillRect(ps.hps(), &r, CLR_RED);
    EXPECT_EQ(extentOf(0xFF0000), (RECTL{10, 20, 12, 21}));
}

TEST_F(WindowPaint, DrawingIsClippedToTheParentsAndTheSiblingsAbove) {
    const HWND parent = create(HWND_DESKTOP, 10, 10, 50, 40);
    const HWND child = create(parent, 30, 20, 40, 40);  // sticks out right and top
    fillAll(child, CLR_RED);
    // The child starts at 10 + 30 = 40 and 10 + 20 = 30 and would reach 80 and 70, but the parent
    // ends at 60 and 50.
    EXPECT_EQ(extentOf(0xFF0000), (RECTL{40, 30, 60, 50}));
    const HWND above = create(HWND_DESKTOP, 0, 0, 45, 35);  // a top window over a corner of both
    (void)above;
    // Removes the red of the first fill, so that black at the covered pixel means nothing was
    // drawn there.
    screen().clear(0);
    // The window above covers x below 45 and y below 35. Of the three pixels checked, (42, 32)
    // lies under it, (46, 32) just to its right and (42, 36) just over its top.
    fillAll(child, CLR_GREEN);
    EXPECT_EQ(screen().pixel(42, 32), 0u) << "under the window above";
    EXPECT_EQ(screen().pixel(46, 32), 0x00FF00u);
    EXPECT_EQ(screen().pixel(42, 36), 0x00FF00u);
}

TEST_F(WindowPaint, ChildrenAreSparedOnlyWithClipChildren) {
    struct Case {
        ULONG style;
        std::uint32_t underChild;
    };
    // Pixel (15, 15) lies inside the child. Without the style the parent's blue runs over it; with
    // the style the black from clear remains.
    for (const Case c : {Case{0, 0x0000FF}, Case{WS_CLIPCHILDREN, 0x000000}}) {
        const HWND parent = create(HWND_DESKTOP, 0, 0, 100, 60, c.style);
        create(parent, 10, 10, 20, 20);
        screen().clear(0);
        fillAll(parent, CLR_BLUE);
        EXPECT_EQ(screen().pixel(15, 15), c.underChild) << c.style;
        EXPECT_EQ(screen().pixel(50, 50), 0x0000FFu) << c.style;
        WinDestroyWindow(parent);
    }
}

TEST_F(WindowPaint, BeginPaintDrawsOnlyTheUpdateRegionAndValidatesIt) {
    const HWND w = create(HWND_DESKTOP, 20, 10, 60, 50);
    // Empties the update region first, so that only the dirty rectangle is waiting when painting
    // begins.
    WinValidateRect(w, nullptr, FALSE);
    const RECTL dirty{5, 6, 15, 9};
    WinInvalidateRect(w, &dirty, FALSE);
    RECTL paint;
    const HPS hps = WinBeginPaint(w, 0, &paint);
    ASSERT_NE(hps, 0u);
    EXPECT_EQ(paint, dirty);
    const RECTL everything{0, 0, 60, 50};
    WinFillRect(hps, &everything, CLR_YELLOW);
    ASSERT_TRUE(WinEndPaint(hps));
    // The fill covered the whole window, yet only the dirty part shows, moved by the window origin
    // (20, 10): 5 + 20 = 25, 6 + 10 = 16, and so on.
    EXPECT_EQ(extentOf(0xFFFF00), (RECTL{25, 16, 35, 19}));
    RECTL left;
    EXPECT_FALSE(WinQueryUpdateRect(w, &left));
    EXPECT_FALSE(WinEndPaint(hps)) << "the space is gone";
}

TEST_F(WindowPaint, AHiddenWindowDrawsNothing) {
    const HWND w = create(HWND_DESKTOP, 0, 0, 50, 50);
    WinShowWindow(w, FALSE);
    fillAll(w, CLR_WHITE);
    EXPECT_EQ(extentOf(0xFFFFFF).xRight, -1);
}

TEST_F(WindowPaint, TheCaretIsDrawnByItsShapeOverACopyOfTheScreen) {
    const HWND w = create(HWND_DESKTOP, 10, 10, 40, 30);
    // On a white window an inverted pixel is black, which is what the picture test below looks
    // for.
    fillAll(w, CLR_WHITE);
    WinSetFocus(HWND_DESKTOP, w);
    struct Case {
        ULONG fs;
        bool blinkOn;
        const char* picture;  // the 4 x 3 caret at window (2, 3), rows top first, '#' inverted
    };
    // Only the flashing caret is tried in both blink states: it looks solid while on and vanishes
    // while off.
    const Case cases[] = {
        {CURSOR_SOLID, true, "####\n####\n####\n"},    {CURSOR_FRAME, true, "####\n#..#\n####\n"},
        {CURSOR_HALFTONE, true, ".#.#\n#.#.\n.#.#\n"}, {CURSOR_FLASH, true, "####\n####\n####\n"},
        {CURSOR_FLASH, false, "....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WinCreateCursor(w, 2, 3, 4, 3, c.fs, nullptr));
        WinShowCursor(w, TRUE);
        std::vector<unsigned char> frame(static_cast<std::size_t>(screen().stride()) * screen().height());
        std::memcpy(frame.data(), screen().data(), frame.size());
        drawCaretOver(frame.data(), screen().stride(), screen().width(), screen().height(), c.blinkOn);
        std::string picture;
        // The caret at (2, 3) in a window at (10, 10) covers screen columns 12 to 15 and rows 13
        // to 15.
        for (int y = 15; y >= 13; --y) {
            for (int x = 12; x < 16; ++x) {
                std::uint32_t v;
                // The frame stores its top row first, so y = 15 on a screen 80 high is row 80 - 1
                // - 15 = 64. A pixel takes 4 bytes, and the mask below ignores the highest one.
                std::memcpy(&v,
                            frame.data() +
                                static_cast<std::ptrdiff_t>(screen().height() - 1 - y) * screen().stride() +
                                4 * x,
                            4);
                picture += (v & 0xFFFFFF) == 0 ? '#' : '.';
            }
            picture += '\n';
        }
        EXPECT_EQ(picture, c.picture) << c.fs << " " << c.blinkOn;
        EXPECT_EQ(screen().pixel(12, 13), 0xFFFFFFu) << "the screen itself is untouched";
    }
}

TEST_F(WindowPaint, ScrollingMovesThePixelsOfTheWindow) {
    const HWND w = create(HWND_DESKTOP, 0, 0, 40, 20);
    fillAll(w, CLR_WHITE);
    {
        WindowPS ps(w);
        const RECTL mark{0, 0, 4, 2};
        WinFillRect(ps.hps(), &mark, CLR_RED);
    }
    // Clears what was pending, so that the update region checked at the end comes from the scroll
    // alone.
    WinValidateRect(w, nullptr, FALSE);
    WinScrollWindow(w, 10, 5, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATERGN);
    // The mark of 4 by 2 pixels moves by (10, 5) to columns 10 to 13 and rows 5 and 6. These are
    // its opposite corners; the next two points lie just right of it and just above it.
    for (const POINTL p : {POINTL{10, 5}, POINTL{13, 6}}) EXPECT_EQ(screen().pixel(p.x, p.y), 0xFF0000u);
    for (const POINTL p : {POINTL{14, 6}, POINTL{10, 7}}) EXPECT_EQ(screen().pixel(p.x, p.y), 0xFFFFFFu);
    EXPECT_TRUE(updateRegion(w).contains(POINTL{0, 0})) << "what was uncovered waits for a repaint";
    // The scroll uncovers the left 10 columns and the bottom 5 rows; (20, 10) received moved
    // pixels and needs no repaint.
    EXPECT_FALSE(updateRegion(w).contains(POINTL{20, 10}));
}

}  // namespace
}  // namespace pm
