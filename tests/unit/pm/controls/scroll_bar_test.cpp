/*
 * Checks a vertical scroll bar from its owner's side: which scroll commands mouse and keyboard
 * produce, and what position the bar then holds. User input only reports; the stored position
 * changes through messages sent to the bar, which is why it is queried again after clicks and
 * drags. The tests share one bar, starting at position 50 in a range of 0 to 100.
 */
#include "pm/controls/scroll_bar.h"
#include "controls_fixture.h"
#include "pm/core/input.h"

namespace pm::test {
namespace {

class ScrollBarTest : public ControlsTest {
  protected:
    // A vertical bar 16 wide and 200 high at (100, 100): arrows are the 16-pixel squares at its ends.
    HWND bar() {
        const HWND sb = make(WC_SCROLLBAR, nullptr, SBS_VERT, 100, 100, 16, 200, 5);
        WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
        // Ten units of 110 are visible, which leaves 100 as the last position and matches the
        // range set above.
        WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 110), MPVOID);
        heard().clear();
        return sb;
    }
    std::vector<USHORT> commands() { return codesOf(5, WM_VSCROLL); }
};

TEST_F(ScrollBarTest, ArrowsAndTrackReportLinesAndPagesWithoutMovingByThemselves) {
    const HWND sb = bar();
    struct Case {
        LONG y;
        USHORT command;
    };
    // With y growing upwards, the up arrow is at the high end: 292 lies in the square from 284 to
    // 300. The points 30 pixels from the ends fall in the track, clear of the thumb in the middle.
    const std::vector<Case> cases{{100 + 200 - 8, SB_LINEUP},
                                  {100 + 8, SB_LINEDOWN},
                                  {100 + 200 - 30, SB_PAGEUP},
                                  {100 + 30, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        heard().clear();
        ASSERT_EQ(session.run(click(108, c.y)), "");
        EXPECT_EQ(commands(), (std::vector<USHORT>{c.command, SB_ENDSCROLL}));
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, MPVOID, MPVOID)), 50);
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndThenPositions) {
    const HWND sb = bar();
    // The thumb is in the middle of the track; drag it to the bottom.
    injectMouse({MouseAction::Move, 1, {108, 200}, 0});
    injectMouse({MouseAction::Down, 1, {108, 200}, 0});
    // The pointer ends at y = 20, below the bar's bottom edge at 100, yet the drag goes on and the
    // position stops at the end of the range.
    injectMouse({MouseAction::Move, 1, {108, 20}, 0});
    injectMouse({MouseAction::Up, 1, {108, 20}, 0});
    session.runUntilIdle();
    const std::vector<USHORT> got = commands();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], SB_SLIDERTRACK);
    EXPECT_EQ(got[1], SB_SLIDERPOSITION);
    EXPECT_EQ(got[2], SB_ENDSCROLL);
    // Entry 1 is the SB_SLIDERPOSITION message, sent on release.
    EXPECT_EQ(heard()[1].extra, 100);  // the slider position reported: the end of the range
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, MPVOID, MPVOID)), 50);
}

TEST_F(ScrollBarTest, PositionsStayInsideTheRange) {
    const HWND sb = bar();
    WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(500), MPVOID);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, MPVOID, MPVOID)), 100);
    // The limits are given in reverse and come back as 10 and 20. The result 10 also shows that -5
    // is read as signed; as an unsigned value it would have ended at 20.
    WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(-5)), MPFROM2SHORT(20, 10));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, MPVOID, MPVOID)), 10);
    const MRESULT range = WinSendMsg(sb, SBM_QUERYRANGE, MPVOID, MPVOID);
    EXPECT_EQ(SHORT1FROMMR(range), 10);
    EXPECT_EQ(SHORT2FROMMR(range), 20);
}

TEST_F(ScrollBarTest, TheKeyboardScrollsAFocusedBar) {
    const HWND sb = bar();
    WinSetFocus(HWND_DESKTOP, sb);
    ASSERT_EQ(session.run({"key Down", "key PageUp"}), "");
    // Two keys give four entries, because a key press is closed by its own SB_ENDSCROLL just as a
    // click is.
    EXPECT_EQ(commands(), (std::vector<USHORT>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
}

}  // namespace
}  // namespace pm::test
