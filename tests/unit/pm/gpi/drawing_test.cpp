/*
 * Compares colour lookup, fills, lines, boxes and the clip region with exact expected results. The
 * drawing tests fill a MemorySpace with a known background, draw into it and read back single
 * pixels or a whole picture. Two conventions meet here: WinFillRect leaves out the right column
 * and top row of its rectangle, while lines and GpiBox include their end points. Lines and boxes
 * start at the current position, so GpiMove has to come first.
 */
#include "memory_space.h"

#include "pm/gpi/colors.h"
#include "pm/gpi/drawing.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using testing::MemorySpace;

TEST(Colors, IndicesMapToTheDefaultTable) {
    struct Case {
        LONG index;
        std::uint32_t rgb;
    };
    const Case cases[] = {{CLR_WHITE, 0xFFFFFF},    {CLR_BLACK, 0x000000},    {CLR_BACKGROUND, 0xFFFFFF},
                          {CLR_BLUE, 0x0000FF},     {CLR_RED, 0xFF0000},      {CLR_YELLOW, 0xFFFF00},
                          {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080}, {CLR_DARKBLUE, 0x000080},
                          {CLR_DARKCYAN, 0x008080}, {CLR_PALEGRAY, 0xCCCCCC}};
    for (const Case& c : cases) EXPECT_EQ(rgbOfColorIndex(c.index), c.rgb) << c.index;
    // The default colour has no fixed value: the second argument picks black for false and white
    // for true.
    EXPECT_EQ(rgbOfColorIndex(CLR_DEFAULT, false), 0x000000u);
    EXPECT_EQ(rgbOfColorIndex(CLR_DEFAULT, true), 0xFFFFFFu);
    // 16 and -6 lie just outside the accepted indices, and the result then tests as false.
    EXPECT_FALSE(rgbOfColorIndex(16));
    EXPECT_FALSE(rgbOfColorIndex(-6));
}

TEST(Colors, AnUnknownIndexIsRefusedAndChangesNothing) {
    MemorySpace m(4, 4);
    ASSERT_TRUE(GpiSetColor(m.hps, CLR_RED));
    EXPECT_FALSE(GpiSetColor(m.hps, 99));
    EXPECT_EQ(GpiQueryColor(m.hps), CLR_RED);
    // This shade is not among the table colours above, so a fill that went ahead by mistake would
    // show.
    m.fill(0x123456);
    const RECTL all{0, 0, 4, 4};
    EXPECT_FALSE(WinFillRect(m.hps, &all, 42));
    EXPECT_EQ(m.pixel(0, 0), 0x123456u);
}

TEST(Coordinates, OriginIsBottomLeftAndRectanglesExcludeRightAndTop) {
    MemorySpace m(6, 4);
    m.fill(0xFFFFFF);
    const RECTL r{1, 0, 3, 2};  // columns 1–2, rows 0–1
    ASSERT_TRUE(WinFillRect(m.hps, &r, CLR_BLACK));
    EXPECT_EQ(m.picture(0x000000),
              "......\n"
              "......\n"
              ".##...\n"
              ".##...\n");
}

TEST(Lines, EndsAreInclusiveAndTheCurrentPositionFollows) {
    MemorySpace m(6, 5);
    m.fill(0xFFFFFF);
    GpiSetColor(m.hps, CLR_BLACK);
    POINTL p{0, 0};
    GpiMove(m.hps, &p);
    const POINTL path[] = {{5, 0}, {5, 4}, {0, 4}};
    ASSERT_EQ(GpiPolyLine(m.hps, 3, path), GPI_OK);
    POINTL at;
    GpiQueryCurrentPosition(m.hps, &at);
    EXPECT_EQ(at, (POINTL{0, 4}));
    // Moving back to the corner starts a new figure without drawing, which is why the left side
    // stays open between the top and bottom lines.
    p = {0, 0};
    GpiMove(m.hps, &p);
    const POINTL diagonal{3, 3};
    GpiLine(m.hps, &diagonal);
    EXPECT_EQ(m.picture(0x000000),
              "######\n"
              "...#.#\n"
              "..#..#\n"
              ".#...#\n"
              "######\n");
}

TEST(Lines, XorMixTwiceRestoresThePixels) {
    MemorySpace m(4, 1);
    m.fill(0x00FF00);
    GpiSetColor(m.hps, CLR_WHITE);
    GpiSetMix(m.hps, FM_XOR);
    for (int i = 0; i < 2; ++i) {
        POINTL a{0, 0}, b{3, 0};
        // GpiLine leaves the current position at its end, so the second pass must return to the
        // start to cover the same pixels.
        GpiMove(m.hps, &a);
        GpiLine(m.hps, &b);
        // White over green gives 0xFFFFFF ^ 0x00FF00 = 0xFF00FF, and the same XOR again gives
        // 0x00FF00.
        EXPECT_EQ(m.pixel(2, 0), i == 0 ? 0xFF00FFu : 0x00FF00u);
    }
}

TEST(Boxes, OutlineAndFillCoverTheCornersInclusive) {
    MemorySpace m(6, 5);
    m.fill(0xFFFFFF);
    GpiSetColor(m.hps, CLR_BLUE);
    // Opposite corners, both drawn: columns 1 to 4 and rows 1 to 3, a box 4 wide and 3 high.
    POINTL from{1, 1}, to{4, 3};
    GpiMove(m.hps, &from);
    ASSERT_EQ(GpiBox(m.hps, DRO_OUTLINE, &to, 0, 0), GPI_OK);
    EXPECT_EQ(m.picture(0x0000FF),
              "......\n"
              ".####.\n"
              ".#..#.\n"
              ".####.\n"
              "......\n");
    GpiMove(m.hps, &from);
    ASSERT_EQ(GpiBox(m.hps, DRO_FILL, &to, 0, 0), GPI_OK);
    EXPECT_EQ(m.picture(0x0000FF),
              "......\n"
              ".####.\n"
              ".####.\n"
              ".####.\n"
              "......\n");
}

TEST(ClipRegion, SubtractLeavesDisjointPiecesCoveringTheRest) {
    ClipRegion c(PixelRect{0, 0, 10, 10});
    c.subtract({3, 3, 6, 6});
    long area = 0;
    for (const PixelRect& r : c.rects()) area += long{r.x1 - r.x0} * (r.y1 - r.y0);
    // The sum alone could hide an overlap offset by a gap, so the loop below also checks the
    // pieces pair by pair.
    EXPECT_EQ(area, 100 - 9);
    for (const PixelRect& a : c.rects())
        for (const PixelRect& b : c.rects())
            if (&a != &b) {
                EXPECT_TRUE(a.intersect(b).empty());
            }
    c.intersect({0, 0, 3, 10});  // the strip left of the hole is whole again
    area = 0;
    for (const PixelRect& r : c.rects()) area += long{r.x1 - r.x0} * (r.y1 - r.y0);
    // Three columns of ten rows, none of them touched by the hole, which starts at x = 3.
    EXPECT_EQ(area, 30);
    EXPECT_EQ(c.bounds(), (PixelRect{0, 0, 3, 10}));
}

}  // namespace
}  // namespace pm
