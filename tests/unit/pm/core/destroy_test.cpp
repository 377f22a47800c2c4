/*
 * Checks what happens when windows are destroyed: the order in which they hear WM_DESTROY, what
 * handlers may do meanwhile, what becomes of handles and queued messages, and where the focus
 * goes. A spy procedure logs the messages, and a test can hook one to act in the middle of the
 * destruction. A handler that returns true supplies the reply itself, while false leaves the
 * message to its usual course.
 */
#include <gtest/gtest.h>

#include "pm/core/focus.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

constexpr ULONG AM_KILL = WM_USER + 10;
constexpr ULONG AM_AFTER = WM_USER + 11;

class DestroyTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        WinRegisterUserMsg(hab, AM_KILL, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_KILL");
        WinRegisterUserMsg(hab, AM_AFTER, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_AFTER");
        // The log is limited to these three, so creation, painting and focus traffic does not
        // disturb the expected sequences.
        spy.only = {WM_DESTROY, AM_KILL, AM_AFTER};
    }
};

TEST_F(DestroyTest, ParentHearsFirstThenEachChildThenItsChildrenAndOwnedWindowsGoToo) {
    const HWND top = make(HWND_DESKTOP, 1, 0, 0, 300, 300);
    const HWND left = make(top, 2, 0, 0, 100, 100);
    make(left, 3, 0, 0, 10, 10);
    make(top, 4, 100, 0, 100, 100);
    // This window's parent is the desktop and only its owner is top, so it goes through ownership,
    // not through the tree of children.
    const HWND owned = make(HWND_DESKTOP, 5, 400, 0, 50, 50, WS_VISIBLE, top);
    bool parentSawChildren = false;
    spy.handlers[WM_DESTROY] = [&](HWND hwnd, ULONG, MPARAM, MPARAM, MRESULT&) {
        // A parent must still find its children while it handles WM_DESTROY, for instance to read
        // values from them; they go only afterwards.
        if (hwnd == top) parentSawChildren = WinIsWindow(hab, left) && WinQueryWindow(top, QW_TOP);
        return false;
    };
    EXPECT_TRUE(WinDestroyWindow(top));
    // Children are z-ordered topmost first: Spy:4 was created last, so it is above Spy:2.
    EXPECT_EQ(spy.names(),
              (std::vector<std::string>{"Spy:5 WM_DESTROY", "Spy:1 WM_DESTROY", "Spy:4 WM_DESTROY",
                                        "Spy:2 WM_DESTROY", "Spy:3 WM_DESTROY"}));
    EXPECT_TRUE(parentSawChildren);
    for (HWND h : {top, left, owned}) EXPECT_FALSE(WinIsWindow(hab, h));
    // An empty desktop also covers windows 3 and 4, whose handles were not kept.
    EXPECT_FALSE(WinQueryWindow(HWND_DESKTOP, QW_TOP));
}

TEST_F(DestroyTest, WindowDestroyingItselfAndOthersWhileHandlingAMessage) {
    const HWND a = make(HWND_DESKTOP, 1, 0, 0, 10, 10);
    const HWND b = make(HWND_DESKTOP, 2, 20, 0, 10, 10);
    const HWND c = make(HWND_DESKTOP, 3, 40, 0, 10, 10);
    // Starts at 1 so that the zero found later must come from the send.
    MRESULT sendAfterDestroy{1};
    spy.handlers[AM_KILL] = [&](HWND hwnd, ULONG, MPARAM, MPARAM, MRESULT& r) {
        // Window b goes first and the handling window second, which is the order of the two
        // WM_DESTROY entries in the log.
        WinDestroyWindow(b);
        WinDestroyWindow(hwnd);
        // The procedure still runs, its window gone: sends to it return 0, posts to it fail.
        sendAfterDestroy = WinSendMsg(hwnd, AM_AFTER, MPVOID, MPVOID);
        EXPECT_FALSE(WinPostMsg(hwnd, AM_AFTER, MPVOID, MPVOID));
        r = MRFROMSHORT(1);
        return true;
    };
    // All three messages are queued before the loop runs. The one for b is dropped once b is gone,
    // while c still gets its own, so a dead target does not hold up the queue.
    WinPostMsg(a, AM_KILL, MPVOID, MPVOID);
    WinPostMsg(b, AM_AFTER, MPVOID, MPVOID);  // its target is gone by the time it comes up
    WinPostMsg(c, AM_AFTER, MPVOID, MPVOID);
    runUntilIdle();
    EXPECT_EQ(sendAfterDestroy, MRESULT{});
    // AM_AFTER appears for window 3 alone: neither the send to window 1 nor the post to window 2
    // reached a procedure.
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:1 AM_KILL", "Spy:2 WM_DESTROY", "Spy:1 WM_DESTROY",
                                                     "Spy:3 AM_AFTER"}));
    EXPECT_TRUE(WinIsWindow(hab, c));
}

TEST_F(DestroyTest, DestroyingAgainFromWmDestroyIsHarmless) {
    const HWND top = make(HWND_DESKTOP, 1, 0, 0, 10, 10);
    const HWND child = make(top, 2, 0, 0, 5, 5);
    spy.handlers[WM_DESTROY] = [&](HWND hwnd, ULONG, MPARAM, MPARAM, MRESULT&) {
        // Top's handler destroys the child, whose handler then asks for top, already on its way
        // out. One log entry per window shows that the nested calls do not start the destruction
        // over.
        WinDestroyWindow(hwnd == child ? top : child);  // each tries the other
        return false;
    };
    EXPECT_TRUE(WinDestroyWindow(top));
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:1 WM_DESTROY", "Spy:2 WM_DESTROY"}));
    EXPECT_FALSE(WinIsWindow(hab, child));
    EXPECT_FALSE(WinIsWindow(hab, top));
}

TEST_F(DestroyTest, HandleOfDestroyedWindowNeverBecomesValidAgain) {
    const HWND first = make(HWND_DESKTOP, 1, 0, 0, 10, 10);
    WinDestroyWindow(first);
    // The slot is reused with a new generation: the old handle stays dead.
    const HWND second = make(HWND_DESKTOP, 2, 0, 0, 10, 10);
    EXPECT_EQ(second.index(), first.index());
    EXPECT_NE(second, first);
    EXPECT_FALSE(WinIsWindow(hab, first));
    EXPECT_FALSE(WinSetWindowULong(first, 0, 5));
    // The new window sits in the same slot, so a write through the old handle could have landed in
    // it; its value is still 0.
    EXPECT_EQ(WinQueryWindowULong(second, 0), 0u);
    EXPECT_FALSE(WinDestroyWindow(first));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
}

TEST_F(DestroyTest, RefusedCreationLeavesNoWindow) {
    spy.handlers[WM_CREATE] = [](HWND, ULONG, MPARAM, MPARAM, MRESULT& r) {
        // A true reply to WM_CREATE refuses the window, and creation then returns a null handle.
        r = MRFROMSHORT(TRUE);
        return true;
    };
    EXPECT_FALSE(make(HWND_DESKTOP, 1, 0, 0, 10, 10));
    // The refused window must not stay linked under the desktop either.
    EXPECT_FALSE(WinQueryWindow(HWND_DESKTOP, QW_TOP));
    EXPECT_FALSE(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1,
                                 nullptr, nullptr));
}

TEST_F(DestroyTest, FocusInsideDestroyedWindowMovesToItsParent) {
    const HWND top = make(HWND_DESKTOP, 1, 0, 0, 100, 100);
    const HWND line = make(top, 2, 0, 0, 50, 50);
    const HWND field = make(line, 3, 0, 0, 10, 10);
    WinSetFocus(HWND_DESKTOP, field);
    // The focused field is a child of the destroyed window and goes with it, so the focus moves to
    // the nearest window left above, which is top.
    WinDestroyWindow(line);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), top);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
}

TEST_F(DestroyTest, ClosingABoxGivesTheFocusBackWhereItWasInTheOwnersTopWindow) {
    const HWND top = make(HWND_DESKTOP, 1, 0, 0, 300, 300);
    const HWND field = make(top, 2, 0, 0, 50, 20);
    // A second child, created later and therefore above the field, so that picking the topmost
    // child would give the focus to the wrong window.
    make(top, 3, 0, 50, 50, 20);
    WinSetFocus(HWND_DESKTOP, field);
    // The owner is the field, not the top window itself, so giving the focus back means going from
    // the owner to the top window that contains it.
    const HWND box = make(HWND_DESKTOP, 10, 50, 50, 100, 60, WS_VISIBLE, field);
    const HWND okButton = make(box, 11, 10, 10, 40, 20);
    WinSetFocus(HWND_DESKTOP, okButton);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), box);
    WinDestroyWindow(box);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
}

}  // namespace
}  // namespace pm
