/*
 * Checks the focus, the active top window and the mouse capture, mostly through the exact order of
 * WM_SETFOCUS and WM_ACTIVATE messages. The fixture has two top windows, one with two fields and
 * one with a single field, so that changes within a top window and between two can be compared.
 * Expected messages are built by two helpers and compared with the spy's log. Tests clear that log
 * before the step they measure.
 */
#include <gtest/gtest.h>

#include "pm/core/focus.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;
using testing_support::Received;

class FocusTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        frameA = make(HWND_DESKTOP, 1, 0, 0, 200, 200);
        fieldA1 = make(frameA, 11, 0, 0, 50, 20);
        fieldA2 = make(frameA, 12, 0, 50, 50, 20);
        frameB = make(HWND_DESKTOP, 2, 300, 0, 200, 200);
        fieldB1 = make(frameB, 21, 0, 0, 50, 20);
        // Creation and painting messages are kept out, because the sequences are compared as a
        // whole.
        spy.only = {WM_SETFOCUS, WM_ACTIVATE};
    }

    // Sequence entries: receiving window, message, first and second parameter.
    static Received setFocus(HWND to, HWND other, bool gaining) {
        // The first parameter names the other side of the change: the window that gains the focus
        // when this one loses it, and the reverse. It is null when there is no such window.
        return {windowLabel(to), WM_SETFOCUS, MPFROMHWND(other), MPFROMSHORT(gaining)};
    }
    static Received activate(HWND to, bool active) {
        return {windowLabel(to), WM_ACTIVATE, MPFROMSHORT(active), MPFROMHWND(to)};
    }

    HWND frameA, fieldA1, fieldA2, frameB, fieldB1;
};

TEST_F(FocusTest, MessageSequences) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Received> expected;
    };
    // The steps build on each other and must keep their order. Between top windows the old field
    // loses the focus first, then the old top window is deactivated, the new one activated, and
    // the new field told last. Activating frameA later brings back fieldA2, the field that had the
    // focus there.
    const std::vector<Step> steps = {
        {"first focus activates its top window",
         [&] { WinSetFocus(HWND_DESKTOP, fieldA1); },
         {activate(frameA, true), setFocus(fieldA1, NULLHANDLE, true)}},
        {"within one top window no activation",
         [&] { WinSetFocus(HWND_DESKTOP, fieldA2); },
         {setFocus(fieldA1, fieldA2, false), setFocus(fieldA2, fieldA1, true)}},
        {"same window again sends nothing", [&] { WinSetFocus(HWND_DESKTOP, fieldA2); }, {}},
        {"to another top window",
         [&] { WinSetFocus(HWND_DESKTOP, fieldB1); },
         {setFocus(fieldA2, fieldB1, false), activate(frameA, false), activate(frameB, true),
          setFocus(fieldB1, fieldA2, true)}},
        {"activating the old top window gives its last focus back",
         [&] { WinSetActiveWindow(HWND_DESKTOP, frameA); },
         {setFocus(fieldB1, fieldA2, false), activate(frameB, false), activate(frameA, true),
          setFocus(fieldA2, fieldB1, true)}},
        {"focus to the desktop takes it from everyone",
         [&] { WinSetFocus(HWND_DESKTOP, HWND_DESKTOP); },
         {setFocus(fieldA2, NULLHANDLE, false), activate(frameA, false)}},
    };
    for (const Step& step : steps) {
        // Only the log is reset; focus and activation carry over into the next step.
        spy.log.clear();
        step.act();
        EXPECT_EQ(spy.seen(), step.expected) << step.what;
    }
    EXPECT_FALSE(WinQueryFocus(HWND_DESKTOP));
    EXPECT_FALSE(WinQueryActiveWindow(HWND_DESKTOP));
}

TEST_F(FocusTest, HandlerMovingTheFocusAgainWinsAndTheOldChangeStops) {
    WinSetFocus(HWND_DESKTOP, fieldA1);
    // Losing the focus, A1 hands it to A2 itself (as a field that refuses to be left might).
    spy.handlers[WM_SETFOCUS] = [&](HWND hwnd, ULONG, MPARAM, MPARAM mp2, MRESULT&) {
        // Reacts only when A1 is losing the focus. The nested call changes the focus while the
        // outer one is still under way.
        if (hwnd == fieldA1 && !SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, fieldA2);
        return false;
    };
    spy.log.clear();
    WinSetFocus(HWND_DESKTOP, fieldB1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), fieldA2);
    // The switch stopped before activation, so frameA stays active and the log holds no
    // WM_ACTIVATE at all.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frameA);
    // B1 was never told it had the focus, so it is not told it lost it; A2 hears who lost it last.
    EXPECT_EQ(spy.seen(),
              (std::vector<Received>{setFocus(fieldA1, fieldB1, false), setFocus(fieldA2, fieldA1, true)}));
}

TEST_F(FocusTest, FocusQueriesDuringTheChangeSeeTheNewWindow) {
    WinSetFocus(HWND_DESKTOP, fieldA1);
    HWND seen;
    spy.handlers[WM_SETFOCUS] = [&](HWND, ULONG, MPARAM, MPARAM mp2, MRESULT&) {
        // Sampled in the losing window's message, which comes before the new window is told; the
        // query already names fieldA2.
        if (!SHORT1FROMMP(mp2)) seen = WinQueryFocus(HWND_DESKTOP);
        return false;
    };
    WinSetFocus(HWND_DESKTOP, fieldA2);
    EXPECT_EQ(seen, fieldA2);
}

TEST_F(FocusTest, CaptureHoldsUntilReleasedOrTheWindowGoes) {
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, fieldA1));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), fieldA1);
    // A null handle releases the capture.
    EXPECT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    EXPECT_FALSE(WinQueryCapture(HWND_DESKTOP));
    WinSetCapture(HWND_DESKTOP, fieldA1);
    // The captured field is not destroyed directly but goes with its parent, and that must release
    // the capture too.
    WinDestroyWindow(frameA);
    EXPECT_FALSE(WinQueryCapture(HWND_DESKTOP));
}

}  // namespace
}  // namespace pm
