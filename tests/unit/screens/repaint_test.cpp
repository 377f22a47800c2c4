// What a closed thing uncovered is painted again: the screen after a window, a box, a pull-down or
// the text window went is the screen of a run that never had it.
#include "screen_fixture.h"

#include <cstdint>
#include <vector>

#include "pm/controls/frame.h"
#include "pm/gpi/colors.h"
#include "pm/gpi/screen.h"
#include "screens/text_window.h"

namespace {

// Copies the screen row by row with x running fastest, so pixel (x, y) lies at index y * width +
// x. difference() relies on this order to turn an index back into a position.
std::vector<std::uint32_t> pixels() {
    const pm::Screen& s = pm::screen();
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(s.width() * s.height()));
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) out.push_back(s.pixel(x, y));
    return out;
}

// How many pixels differ, and where the first one is ("" when none).
std::string difference(const std::vector<std::uint32_t>& now, const std::vector<std::uint32_t>& want) {
    const int w = pm::screen().width();
    int n = 0, first = -1;
    // The postfix increment counts every differing pixel and yields 0 only at the first, so first
    // is set once. On a screen 640 wide, index 1285 would be reported as (5, 2).
    for (std::size_t i = 0; i < now.size() && i < want.size(); ++i)
        if (now[i] != want[i] && n++ == 0) first = static_cast<int>(i);
    if (n == 0) return "";
    return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + ")";
}

// Keeps two reference images for the tests: empty_ is the desktop before any window was put on it,
// shown_ the same desktop with the window. Each test opens something, closes it and compares the
// screen with the image that should be back.
class Repaint : public screens_test::ScreenTest {
  protected:
    void SetUp() override {
        win_ = window(2, 2, 40, 10);
        text_ = field('X', 12, 12, ' ', "MSG");
        style_ = field('I', 2, 2, '0', "STYLE");
        alarms_ = field('I', 2, 2, '0', "ALARMS");
        place(win_, text_, 2, 2, 13, 1, 19, 1);
        install();
        setText(text_, "Stored.");
        ASSERT_TRUE(screens::New_Scrn(-1, -1, -1, interpWindow_));
        // Painting is driven by the queue, so it must run dry before each picture is taken;
        // otherwise a reference image could lack paints still waiting.
        session_.runUntilIdle();
        empty_ = pixels();
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_PUT_WIN, pm::MPFROMSHORT(win_), pm::MPVOID);
        session_.runUntilIdle();
        shown_ = pixels();
    }
    // hwndZepDesktop is the client window. The title bar belongs to its parent, the frame, which
    // is why the lookup starts there.
    pm::HWND desktopFrame() const { return pm::WinQueryWindow(interp::hwndZepDesktop, pm::QW_PARENT); }
    bool desktopTitleLit() const {
        const pm::HWND title = pm::WinWindowFromID(desktopFrame(), pm::FID_TITLEBAR);
        return pm::WinSendMsg(title, pm::TBM_QUERYHILITE, pm::MPVOID, pm::MPVOID).v != 0;
    }
    short win_ = 0, text_ = 0, style_ = 0, alarms_ = 0;
    std::vector<std::uint32_t> empty_, shown_;
};

TEST_F(Repaint, ARemovedWindowLeavesTheDesktopAsBeforeIt) {
    // Guards the comparison below: had the window drawn nothing, the test would pass without any
    // repainting.
    ASSERT_NE(difference(shown_, empty_), "");
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_REMOVE_WIN, pm::MPFROMSHORT(win_), pm::MPVOID);
    session_.runUntilIdle();
    EXPECT_EQ(difference(pixels(), empty_), "");
}

TEST_F(Repaint, AnAnsweredBoxLeavesNothingBehindAndTheDesktopIsActiveAgain) {
    // The steps are queued before the post because the box opens while the queue runs and has to
    // find its answer waiting.
    EXPECT_EQ(session_.queue("expect-box \"Stored.\""), "");
    EXPECT_EQ(session_.queue("answer OK"), "");
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_ZEP_MSG,
                   pm::MPFROM2SHORT(static_cast<pm::USHORT>(text_), static_cast<pm::USHORT>(style_)),
                   pm::MPFROMSHORT(static_cast<pm::USHORT>(alarms_)));
    session_.runUntilIdle();
    EXPECT_EQ(session_.endCode(), 0) << session_.endMessage();
    // Checked apart from the pixels, so that a failure tells a desktop that did not become active
    // again from an area that was not repainted.
    EXPECT_TRUE(desktopTitleLit());
    EXPECT_EQ(difference(pixels(), shown_), "");
}

TEST_F(Repaint, AClosedPullDownAndTheSwitchedOffTextWindowLeaveNothingBehind) {
    EXPECT_EQ(run("key Alt+O"), "");
    ASSERT_NE(difference(pixels(), shown_), "") << "the Options pull-down is open";
    EXPECT_EQ(run("key Esc"), "");
    EXPECT_EQ(difference(pixels(), shown_), "");

    // Command 81 is a toggle: this one switches the text window on, and the same command further
    // down switches it off.
    pm::WinSendMsg(interp::hwndZepDesktop, pm::WM_COMMAND, pm::MPFROMSHORT(81), pm::MPVOID);
    session_.runUntilIdle();
    const pm::HWND strip = screens::textWindowHandle();
    ASSERT_TRUE(strip);
    // Blue with yellow text.
    screens::ShowTextWin("WWWW", 4, 0);
    session_.runUntilIdle();
    const pm::RECTL r = pm::windowScreenRect(strip);
    // Counts yellow pixels in a patch at the left end of the strip, where the text starts, keeping
    // 2 pixels off the edges. One hit is enough, so the test does not depend on the exact shape of
    // the letters.
    int yellow = 0;
    for (pm::LONG x = r.xLeft + 2; x < r.xLeft + 40; ++x)
        for (pm::LONG y = r.yBottom + 2; y < r.yTop - 2; ++y)
            yellow += pm::screen().pixel(x, y) == *pm::rgbOfColorIndex(pm::CLR_YELLOW);
    EXPECT_GT(yellow, 0);
    // This point lies near the right end at half height, beyond the four short letters, so it
    // shows the background alone.
    EXPECT_EQ(pm::screen().pixel(r.xRight - 10, (r.yBottom + r.yTop) / 2),
              *pm::rgbOfColorIndex(pm::CLR_BLUE, true));
    pm::WinSendMsg(interp::hwndZepDesktop, pm::WM_COMMAND, pm::MPFROMSHORT(81), pm::MPVOID);
    session_.runUntilIdle();
    // Compared with shown_ and not empty_, because the window put up in SetUp is still open.
    EXPECT_EQ(difference(pixels(), shown_), "");
}

}  // namespace
