/*
 * Checks the order and the ending of the message loop: posts share one order across windows, sends
 * run at once, paints give way to posted messages, and WM_QUIT makes WinGetMsg return false. The
 * plain queue tests use two sibling windows and three registered messages, often through pump().
 * When nothing is pending, WinGetMsg turns to the host driver, so the later tests install small
 * drivers that feed input, count calls or report a closed display. Those drivers must be removed
 * again before they go out of scope.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pm/core/focus.h"
#include "pm/core/host_driver.h"
#include "pm/core/input.h"
#include "pm/core/update.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

constexpr ULONG AM_ONE = WM_USER + 1;
constexpr ULONG AM_TWO = WM_USER + 2;
constexpr ULONG AM_THREE = WM_USER + 3;

class QueueTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Registration gives the messages names; without it names() would show hex numbers instead
        // of AM_ONE and the like.
        WinRegisterUserMsg(hab, AM_ONE, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_ONE");
        WinRegisterUserMsg(hab, AM_TWO, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_TWO");
        WinRegisterUserMsg(hab, AM_THREE, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_THREE");
        a = make(HWND_DESKTOP, 1, 0, 0, 100, 100);
        b = make(HWND_DESKTOP, 2, 200, 0, 100, 100);
        runUntilIdle();  // creation paints
        spy.log.clear();
        // Kept narrow so that other traffic cannot disturb the expected sequences.
        spy.only = {AM_ONE, AM_TWO, AM_THREE, WM_PAINT};
    }

    // Runs the loop as the runtime does until nothing is pending.
    std::vector<std::string> pump() {
        // WinPeekMsg returns false as soon as nothing is available, so the loop needs no quit
        // message to end. The result covers the log since it was last cleared, including messages
        // that were sent and never queued.
        QMSG m;
        while (WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
        return spy.names();
    }

    HWND a, b;
};

TEST_F(QueueTest, PostedMessagesArriveInPostedOrderAcrossWindows) {
    // One queue serves both windows, so the order of posting decides, not the window.
    WinPostMsg(b, AM_TWO, MPVOID, MPVOID);
    WinPostMsg(a, AM_ONE, MPVOID, MPVOID);
    WinPostMsg(b, AM_THREE, MPVOID, MPVOID);
    WinPostMsg(a, AM_TWO, MPVOID, MPVOID);
    EXPECT_EQ(pump(),
              (std::vector<std::string>{"Spy:2 AM_TWO", "Spy:1 AM_ONE", "Spy:2 AM_THREE", "Spy:1 AM_TWO"}));
}

TEST_F(QueueTest, SendInsideHandlerRunsAtOnceWhilePostsInsideWaitTheirTurn) {
    spy.handlers[AM_ONE] = [&](HWND hwnd, ULONG, MPARAM, MPARAM, MRESULT& r) {
        // b receives AM_ONE too; declining it here leaves it to the default procedure.
        if (hwnd != a) return false;
        // Posted before the send yet handled last: AM_ONE for b is already queued ahead of it,
        // while the send below runs b's procedure before returning.
        WinPostMsg(b, AM_THREE, MPVOID, MPVOID);
        r = WinSendMsg(b, AM_TWO, MPFROMSHORT(7), MPVOID);
        return true;
    };
    spy.handlers[AM_TWO] = [](HWND, ULONG, MPARAM mp1, MPARAM, MRESULT& r) {
        r = MRFROMSHORT(static_cast<USHORT>(SHORT1FROMMP(mp1) * 2));
        return true;
    };
    WinPostMsg(a, AM_ONE, MPVOID, MPVOID);
    WinPostMsg(b, AM_ONE, MPVOID, MPVOID);
    EXPECT_EQ(pump(),
              (std::vector<std::string>{"Spy:1 AM_ONE", "Spy:2 AM_TWO", "Spy:2 AM_ONE", "Spy:2 AM_THREE"}));
    // The handler's result comes back through the send: 21 * 2 = 42.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, AM_TWO, MPFROMSHORT(21), MPVOID)), 42);
}

TEST_F(QueueTest, PaintComesOnlyWhenNothingIsPosted) {
    spy.handlers[AM_ONE] = [&](HWND, ULONG, MPARAM, MPARAM, MRESULT&) {
        WinInvalidateRect(a, nullptr, FALSE);
        // Joins the queue behind AM_THREE, so the posts drain as ONE, THREE, TWO before the first
        // paint.
        WinPostMsg(b, AM_TWO, MPVOID, MPVOID);
        return true;
    };
    WinInvalidateRect(b, nullptr, FALSE);
    WinPostMsg(a, AM_ONE, MPVOID, MPVOID);
    WinPostMsg(a, AM_THREE, MPVOID, MPVOID);
    // Both windows are invalid while messages are queued; the paints come after all of them,
    // back to front (a was created first, so it lies below b).
    EXPECT_EQ(pump(), (std::vector<std::string>{"Spy:1 AM_ONE", "Spy:1 AM_THREE", "Spy:2 AM_TWO",
                                                "Spy:1 WM_PAINT", "Spy:2 WM_PAINT"}));
    EXPECT_TRUE(queueIdle());
}

TEST_F(QueueTest, PostsToDestroyedWindowsFailAndTheirQueuedMessagesAreDropped) {
    WinPostMsg(b, AM_ONE, MPVOID, MPVOID);
    WinPostMsg(a, AM_TWO, MPVOID, MPVOID);
    // Takes b's queued AM_ONE with it, which leaves a's AM_TWO as the one line pump() returns.
    WinDestroyWindow(b);
    EXPECT_FALSE(WinPostMsg(b, AM_THREE, MPVOID, MPVOID));
    EXPECT_EQ(WinSendMsg(b, AM_THREE, MPVOID, MPVOID), MRESULT{});
    EXPECT_FALSE(WinPostMsg(NULLHANDLE, AM_THREE, MPVOID, MPVOID));
    EXPECT_EQ(pump(), (std::vector<std::string>{"Spy:1 AM_TWO"}));
}

TEST_F(QueueTest, FullQueueRefusesPostsUntilDrained) {
    // Leaves room for three messages, so the fourth post below is refused.
    WinCreateMsgQueue(hab, 3);
    EXPECT_TRUE(WinPostMsg(a, AM_ONE, MPVOID, MPVOID));
    EXPECT_TRUE(WinPostMsg(a, AM_ONE, MPVOID, MPVOID));
    EXPECT_TRUE(WinPostMsg(a, AM_ONE, MPVOID, MPVOID));
    EXPECT_FALSE(WinPostMsg(a, AM_TWO, MPVOID, MPVOID));
    QMSG m;
    ASSERT_TRUE(WinPeekMsg(hab, &m, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_TRUE(WinPostMsg(a, AM_THREE, MPVOID, MPVOID));
    // 3 - 1 + 1 = 3: the peek freed one place and the last post took it.
    EXPECT_EQ(postedMessageCount(), 3u);
}

TEST_F(QueueTest, MessagesKeepTheirOrderAcrossTheEndOfTheRingAndMiddleRemovals) {
    WinCreateMsgQueue(hab, 3);
    QMSG m;
    // Takes the oldest message that passes the window filter and returns the number it carries,
    // which identifies it.
    auto take = [&](HWND filter) {
        EXPECT_TRUE(WinGetMsg(hab, &m, filter, 0, 0));
        return SHORT1FROMMP(m.mp1);
    };
    for (USHORT n = 1; n <= 3; ++n) ASSERT_TRUE(WinPostMsg(a, AM_ONE, MPFROMSHORT(n), MPVOID));
    EXPECT_EQ(take(NULLHANDLE), 1);
    // Fits because taking 1 freed a place; the queue now holds 2, 3, 4.
    ASSERT_TRUE(WinPostMsg(b, AM_ONE, MPFROMSHORT(4), MPVOID));
    EXPECT_EQ(take(NULLHANDLE), 2);
    ASSERT_TRUE(WinPostMsg(a, AM_ONE, MPFROMSHORT(5), MPVOID));  // 3, 4, 5 now wrap the ring's end
    EXPECT_FALSE(WinPostMsg(a, AM_ONE, MPFROMSHORT(9), MPVOID));
    // The filter passes over the older 3, which belongs to a. The gap must close without
    // disturbing the rest, so that 3, 5 stay in order and 6 lands behind them.
    EXPECT_EQ(take(b), 4);  // taken from the middle
    ASSERT_TRUE(WinPostMsg(a, AM_ONE, MPFROMSHORT(6), MPVOID));
    EXPECT_EQ(take(NULLHANDLE), 3);
    EXPECT_EQ(take(NULLHANDLE), 5);
    EXPECT_EQ(take(NULLHANDLE), 6);
    EXPECT_EQ(postedMessageCount(), 0u);
}

TEST_F(QueueTest, GetMsgEndsAtQuitAndFiltersByWindowAndRange) {
    WinPostMsg(a, AM_ONE, MPVOID, MPVOID);
    WinPostMsg(b, AM_TWO, MPVOID, MPVOID);
    WinPostMsg(b, AM_THREE, MPVOID, MPVOID);
    WinPostQueueMsg(1, WM_QUIT, MPVOID, MPVOID);
    QMSG m;
    // The older AM_ONE for a does not match the window filter and stays queued for the next call.
    ASSERT_TRUE(WinGetMsg(hab, &m, b, 0, 0));
    EXPECT_EQ(m.msg, AM_TWO);
    ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, AM_ONE, AM_ONE));
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    EXPECT_EQ(m.msg, AM_THREE);
    // False on WM_QUIT, but the message is still copied out to m.
    EXPECT_FALSE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    EXPECT_EQ(m.msg, WM_QUIT);
    // The loop ended through a posted message, not because the driver ran out.
    EXPECT_FALSE(queueEndedByHost());
}

TEST_F(QueueTest, QuitFromClosingAWindowOutlivesTheWindow) {
    WinSendMsg(a, WM_CLOSE, MPVOID, MPVOID);  // the default answer is to post WM_QUIT
    // Destroying a window drops its queued messages, so the quit has to be exempt or the loop
    // would lose its end.
    WinDestroyWindow(a);
    QMSG m;
    EXPECT_FALSE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0));
    EXPECT_EQ(m.msg, WM_QUIT);
    EXPECT_EQ(m.hwnd, a) << "the quit message still names the window it came from";
}

// A driver that hands out scripted input until it runs dry.
class ScriptedInput : public HostDriver {
  public:
    // keys is how many keystrokes to hand out before reporting that nothing more will come.
    explicit ScriptedInput(int keys) : keys_(keys) {}
    // True means that input has been queued; false makes the queue end the loop with WM_QUIT.
    bool waitForInput() override {
        ++waits;
        if (keys_ == 0) return false;
        --keys_;
        injectKeystroke(VK_TAB, 0);
        return true;
    }
    void present() override { ++presents; }
    void playTone(ULONG, ULONG) override {}
    void setPointer(HPOINTER) override {}
    int waits = 0;
    int presents = 0;

  private:
    int keys_;
};

TEST_F(QueueTest, IdleQueueWaitsOnTheHostAndEndsWhenItHasNothingLeft) {
    ScriptedInput driver(1);
    setHostDriver(&driver);
    WinSetFocus(HWND_DESKTOP, a);
    spy.only = {WM_CHAR};
    QMSG m;
    int dispatched = 0;
    while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &m);
        ++dispatched;
    }
    // The driver lives on this stack frame, so it is uninstalled before the test returns.
    setHostDriver(nullptr);
    EXPECT_TRUE(queueEndedByHost());
    EXPECT_EQ(m.msg, WM_QUIT);
    // The first wait supplied the keystroke and the second found none left; the screen was
    // presented as many times.
    EXPECT_EQ(driver.waits, 2);
    EXPECT_EQ(driver.presents, 2);
    // The keystroke is a press and a release, both to the focus window.
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:1 WM_CHAR", "Spy:1 WM_CHAR"}));
    // A lower bound, since the loop counts whatever it takes, not just the two key messages.
    EXPECT_GE(dispatched, 2);
}

// The host of a display someone watches: counts how often the busy queue asks it for input and can
// report the display closed.
class Watcher : public HostDriver {
  public:
    // If the queue ever went idle the loop would end here, so reaching the wanted number of polls
    // shows that it stayed busy.
    bool waitForInput() override { return false; }
    bool pollInput() override {
        ++polls;
        return !closed;
    }
    void present() override {}
    void playTone(ULONG, ULONG) override {}
    void setPointer(HPOINTER) override {}
    int polls = 0;
    bool closed = false;
};

class BusyQueueTest : public QueueTest {
  protected:
    // Window a posts itself a message for ever, so the queue never waits; b waits to be painted.
    // Runs the loop until the host has been polled `polls` times, then calls `end`; returns the
    // paints that came meanwhile.
    std::vector<std::string> runBusy(int polls, const std::function<void()>& end) {
        setHostDriver(&driver);
        // Reposting from the handler means that the queue is never empty when the loop comes back
        // for the next message.
        spy.handlers[AM_ONE] = [](HWND hwnd, ULONG, MPARAM, MPARAM, MRESULT&) {
            WinPostMsg(hwnd, AM_ONE, MPVOID, MPVOID);
            return true;
        };
        WinPostMsg(a, AM_ONE, MPVOID, MPVOID);
        WinInvalidateRect(b, nullptr, FALSE);
        spy.only = {WM_PAINT};
        spy.recording = true;
        QMSG m;
        for (long n = 0; WinGetMsg(hab, &m, NULLHANDLE, 0, 0); ++n) {
            WinDispatchMsg(hab, &m);
            // Checked after each dispatch, so end can run more than once after the count is
            // reached and has to tolerate that.
            if (driver.polls >= polls) end();
            // Turns a loop that never ends into a test failure.
            if (n > 2'000'000'000L) {
                ADD_FAILURE() << "the busy queue never ended";
                break;
            }
        }
        setHostDriver(nullptr);
        EXPECT_EQ(m.msg, WM_QUIT);
        EXPECT_TRUE(queueEndedByHost());
        return spy.names();
    }
    Watcher driver;
};

TEST_F(BusyQueueTest, PollsTheHostAndPaintsWhileBusyAndEndsWhenTheDisplayIsClosed) {
    // b gets its paint although a message is always queued, so a busy queue holds painting back
    // but does not starve it. Closing after the third poll is noticed at the fourth, hence the 4
    // below.
    EXPECT_EQ(runBusy(3, [&] { driver.closed = true; }), (std::vector<std::string>{"Spy:2 WM_PAINT"}));
    EXPECT_EQ(driver.polls, 4) << "polled until it said it was closed";
}

TEST_F(BusyQueueTest, ARequestedStopEndsTheBusyLoopAtTheNextMessage) {
    // The stop is noticed without asking the host again, so the poll count stays at 1.
    runBusy(1, [] { requestStop(); });
    EXPECT_TRUE(stopRequested());
    QMSG m;
    EXPECT_FALSE(WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) << "the stop holds for every loop that asks";
    EXPECT_EQ(driver.polls, 1);
}

TEST_F(QueueTest, WindowThatNeverValidatesIsNotAskedToPaintForever) {
    spy.handlers[WM_PAINT] = [](HWND, ULONG, MPARAM, MPARAM, MRESULT&) { return true; };  // paints nothing
    // The handler claims the paint without validating, so the window stays invalid. pump() must
    // still end after one WM_PAINT; asking again for as long as the area is invalid would never
    // finish.
    WinInvalidateRect(a, nullptr, FALSE);
    EXPECT_EQ(pump(), (std::vector<std::string>{"Spy:1 WM_PAINT"}));
}

}  // namespace
}  // namespace pm
