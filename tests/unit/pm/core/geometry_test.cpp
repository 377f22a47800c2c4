// Coordinates are bottom-left with y up; rectangles exclude their right and top edges.
#include <gtest/gtest.h>

#include "pm/core/update.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

class GeometryTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        setDesktopSize(640, 480);
        frame = make(HWND_DESKTOP, 1, 100, 50, 300, 200);
        client = make(frame, 2, 10, 20, 280, 170);
        field = make(client, 3, 5, 7, 40, 16);
    }
    HWND frame, client, field;
};

TEST_F(GeometryTest, MapWindowPointsBetweenWindowsAndTheScreen) {
    struct Case {
        const char* what;
        HWND from, to;
        POINTL in, out;
    };
    const Case cases[] = {
        {"field origin on the screen", field, HWND_DESKTOP, {0, 0}, {115, 77}},
        {"screen to field", HWND_DESKTOP, field, {115, 77}, {0, 0}},
        {"field top-right corner (exclusive) in its parent", field, client, {40, 16}, {45, 23}},
        {"client to frame", client, frame, {-10, -20}, {0, 0}},
        {"between siblings' subtrees", field, frame, {1, 1}, {16, 28}},
    };
    for (const Case& c : cases) {
        POINTL p = c.in;
        ASSERT_TRUE(WinMapWindowPoints(c.from, c.to, &p, 1)) << c.what;
        EXPECT_EQ(p, c.out) << c.what;
    }
    EXPECT_EQ(windowScreenRect(field), (RECTL{115, 77, 155, 93}));
    RECTL r;
    WinQueryWindowRect(field, &r);
    EXPECT_EQ(r, (RECTL{0, 0, 40, 16}));
}

TEST_F(GeometryTest, WindowFromPointHonoursEdgesZOrderAndVisibility) {
    const HWND above = make(client, 4, 20, 0, 40, 40);  // overlaps field, created later: on top
    struct Case {
        POINTL pt;  // in client coordinates
        HWND expected;
    };
    const Case cases[] = {
        {{5, 7}, field},           // bottom-left pixel belongs to the window
        {{44, 22}, above},         // inside both: the upper one
        {{10, 22}, field},         // left of the upper one
        {{64, 10}, client},        // right of 'above' (its right edge is exclusive at 60)
        {{279, 169}, client},      // the client's own top-right pixel
        {{280, 169}, NULLHANDLE},  // just outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinWindowFromPoint(client, &c.pt, TRUE), c.expected) << c.pt.x << "," << c.pt.y;
    WinShowWindow(above, FALSE);
    const POINTL p{44, 22};
    EXPECT_EQ(WinWindowFromPoint(client, &p, TRUE), field);
    const POINTL onScreen{116, 78};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &onScreen, TRUE), field);
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &onScreen, FALSE), frame);
}

TEST_F(GeometryTest, VisibleRegionIsClippedByAncestorsAndCutBySiblingsAbove) {
    // A field that sticks out of its parent shows only inside it.
    const HWND wide = make(client, 5, 260, 0, 50, 10);
    EXPECT_EQ(visibleRegion(wide).bounds(), (RECTL{370, 70, 390, 80}));
    // A top window over the frame cuts everything under it, the field included.
    make(HWND_DESKTOP, 9, 0, 0, 120, 90);
    Region fieldShows = visibleRegion(field);
    EXPECT_EQ(fieldShows.area(), 40 * 16 - 5 * 13);  // 115..120 x 77..90 is covered
    EXPECT_FALSE(fieldShows.contains({119, 89}));
    EXPECT_TRUE(fieldShows.contains({120, 77}));
    WinShowWindow(frame, FALSE);
    EXPECT_TRUE(visibleRegion(field).empty());
    EXPECT_FALSE(WinIsWindowVisible(field));
}

TEST_F(GeometryTest, ClipChildrenDecidesWhetherParentInvalidationReachesChildren) {
    runUntilIdle();
    WinInvalidateRect(client, nullptr, FALSE);
    EXPECT_FALSE(updateRegion(field).empty());  // no WS_CLIPCHILDREN: the parent paints over them
    runUntilIdle();
    WinSetWindowBits(client, QWL_STYLE, WS_CLIPCHILDREN, WS_CLIPCHILDREN);
    WinInvalidateRect(client, nullptr, FALSE);
    EXPECT_TRUE(updateRegion(field).empty());
    EXPECT_FALSE(updateRegion(client).contains({6, 8}));  // the field's area is not the client's to paint
    WinInvalidateRect(client, nullptr, TRUE);
    EXPECT_FALSE(updateRegion(field).empty());
}

// A parent that clips its children still repaints what a child uncovers by shrinking or hiding
// (a combo box closing its list).
TEST_F(GeometryTest, AClippingParentRepaintsWhatAShrinkingChildUncovers) {
    WinSetWindowBits(client, QWL_STYLE, WS_CLIPCHILDREN, WS_CLIPCHILDREN);
    runUntilIdle();
    SWP swp;
    WinQueryWindowPos(field, &swp);
    ASSERT_TRUE(
        WinSetWindowPos(field, NULLHANDLE, swp.x, swp.y + swp.cy - 4, swp.cx, 4, SWP_MOVE | SWP_SIZE));
    EXPECT_TRUE(updateRegion(client).contains({swp.x + 1, swp.y + 1}));
    runUntilIdle();
    ASSERT_TRUE(WinShowWindow(field, FALSE));
    EXPECT_TRUE(updateRegion(client).contains({swp.x + 1, swp.y + swp.cy - 2}));
}

TEST_F(GeometryTest, MovingAWindowRepaintsWhereItWasAndWhereItIs) {
    runUntilIdle();
    ASSERT_TRUE(WinSetWindowPos(field, NULLHANDLE, 100, 100, 0, 0, SWP_MOVE));
    EXPECT_TRUE(updateRegion(client).contains({5, 7}));  // uncovered
    EXPECT_EQ(updateRegion(field).area(), 40 * 16);      // shown anew
    SWP swp;
    WinQueryWindowPos(field, &swp);
    EXPECT_EQ(swp.x, 100);
    EXPECT_EQ(swp.cx, 40);
    spy.log.clear();
    spy.only = {WM_SIZE};
    WinSetWindowPos(field, NULLHANDLE, 0, 0, 60, 20, SWP_SIZE);
    ASSERT_EQ(spy.seen().size(), 1u);
    EXPECT_EQ(spy.seen()[0].mp1, MPFROM2SHORT(40, 16));
    EXPECT_EQ(spy.seen()[0].mp2, MPFROM2SHORT(60, 20));
}

TEST_F(GeometryTest, ZOrderChangesWithSetWindowPos) {
    const HWND second = make(client, 6, 0, 0, 10, 10);
    EXPECT_EQ(childWindows(client), (std::vector<HWND>{second, field}));
    WinSetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(childWindows(client), (std::vector<HWND>{field, second}));
    EXPECT_EQ(WinQueryWindow(client, QW_TOP), field);
    EXPECT_EQ(WinQueryWindow(field, QW_NEXT), second);
    EXPECT_EQ(WinQueryWindow(second, QW_PREV), field);
    EXPECT_EQ(WinQueryWindow(field, QW_PARENT), client);
    EXPECT_EQ(WinQueryWindow(frame, QW_PARENT), HWND_DESKTOP);
}

TEST_F(GeometryTest, ScrollWithoutPixelMoverInvalidatesTheWholeArea) {
    runUntilIdle();
    setScreenScroller({});  // WinInitialize installed the framebuffer's
    RECTL update;
    const LONG kind = WinScrollWindow(field, 0, 5, nullptr, nullptr, nullptr, &update, SW_INVALIDATERGN);
    EXPECT_EQ(kind, RGN_RECT);
    EXPECT_EQ(update, (RECTL{0, 0, 40, 16}));
    EXPECT_EQ(updateRegion(field).area(), 40 * 16);
}

TEST_F(GeometryTest, ScrollWithPixelMoverInvalidatesOnlyTheUncoveredStrip) {
    runUntilIdle();
    std::vector<std::pair<RECTL, POINTL>> moves;
    setScreenScroller([&](const RECTL& r, LONG dx, LONG dy) { moves.push_back({r, POINTL{dx, dy}}); });
    RECTL update;
    WinScrollWindow(field, 0, 5, nullptr, nullptr, nullptr, &update, SW_INVALIDATERGN);
    setScreenScroller({});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, (RECTL{115, 77, 155, 88}));  // screen rows that stay visible after the move
    EXPECT_EQ(moves[0].second, (POINTL{0, 5}));
    EXPECT_EQ(update, (RECTL{0, 0, 40, 5}));  // content moved up: the bottom strip is new
    EXPECT_EQ(updateRegion(field).bounds(), update);
}

}  // namespace
}  // namespace pm
