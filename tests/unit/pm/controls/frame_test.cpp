/*
 * Runs frame windows through creation, layout, activation, mouse dragging and system commands, and
 * checks the resulting positions, styles and focus. Tests build a standard window whose client
 * uses ClientProc, then either send it messages directly or inject mouse events and let the
 * session run until idle. The two window procedures are plain functions, so they report through
 * the global clientLog, which points at the running fixture's log. Coordinates have their origin
 * at the bottom left, so a horizontal scroll bar raises the client's y and a title row reduces its
 * height only.
 */
#include "pm/controls/frame.h"
#include "controls_fixture.h"
#include "pm/controls/scroll_bar.h"
#include "pm/core/input.h"
#include "pm/core/pointer.h"

namespace pm::test {
namespace {

struct ClientLog {
    int closes = 0;
    int minMaxFrames = 0;
    // Set by a test to make WatchingFrameProc answer TRUE to WM_MINMAXFRAME, which vetoes the
    // change of state.
    bool refuseMinMax = false;
};
// Null outside a test's lifetime; both procedures check it before use, because messages can arrive
// when no log is attached.
ClientLog* clientLog = nullptr;

// Counts WM_CLOSE and stops it here. The default procedure does not see it, so the frame is still
// there for the rest of the test.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE && clientLog) {
        ++clientLog->closes;
        return MRESULT{};
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A frame procedure subclass that watches WM_MINMAXFRAME, as the screens' frames do.
PFNWP frameProc = nullptr;
// The count goes up before the refusal is looked at, so refused requests are counted too. A
// refusal returns without calling frameProc, and the frame's own handling never runs.
MRESULT WatchingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MINMAXFRAME && clientLog) {
        ++clientLog->minMaxFrames;
        if (clientLog->refuseMinMax) return MRFROMLONG(TRUE);
    }
    return frameProc(hwnd, msg, mp1, mp2);
}

class FrameTest : public ControlsTest {
  protected:
    FrameTest() {
        clientLog = &log;
        WinRegisterClass(session.hab(), "TestClient", ClientProc, 0, 0);
    }
    // Runs before the base class is torn down, so a message sent during that teardown finds no log
    // instead of a destroyed one.
    ~FrameTest() override { clientLog = nullptr; }
    // Creates the frame first and then gives it a fixed size of 300 by 200, on which the numbers
    // in the tests rest. The x and y are relative to the parent. The flags are a by-value
    // parameter because the creation call takes their address.
    HWND frame(HWND parent, ULONG flags, HWND* client, LONG x = 50, LONG y = 50) {
        const HWND f = WinCreateStdWindow(parent, WS_VISIBLE, &flags, "TestClient", "Title", 0, 0, 0, client);
        WinSetWindowPos(f, HWND_TOP, x, y, 300, 200, SWP_MOVE | SWP_SIZE);
        return f;
    }
    static std::string classOf(HWND hwnd) {
        char cls[32] = {};
        WinQueryClassName(hwnd, sizeof cls, cls);
        return cls;
    }
    ClientLog log;
};

TEST_F(FrameTest, TheFrameControlsAreChildWindowsOfTheirOwnClasses) {
    HWND client;
    const HWND f =
        frame(HWND_DESKTOP, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL | FCF_HORZSCROLL, &client);
    ASSERT_TRUE(f);
    EXPECT_EQ(classOf(f), WC_FRAME);
    EXPECT_EQ(classOf(WinWindowFromID(f, FID_TITLEBAR)), WC_TITLEBAR);
    EXPECT_EQ(classOf(WinWindowFromID(f, FID_VERTSCROLL)), WC_SCROLLBAR);
    EXPECT_EQ(classOf(WinWindowFromID(f, FID_HORZSCROLL)), WC_SCROLLBAR);
    EXPECT_EQ(WinWindowFromID(f, FID_CLIENT), client);
    EXPECT_EQ(windowText(WinWindowFromID(f, FID_TITLEBAR)), "Title");
    // The client fills what the border, the title and the bars leave.
    SWP c;
    WinQueryWindowPos(client, &c);
    // The sizing border takes 4 pixels on each side, hence the 8 in the width and height. The
    // horizontal bar lies below the client and lifts its y; the title row takes 13 + 6 = 19 from
    // the top.
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.y, 4 + kScrollBarSize);
    EXPECT_EQ(c.cx, 300 - 8 - kScrollBarSize);
    EXPECT_EQ(c.cy, 200 - 8 - kScrollBarSize - (13 + 6));
    // The scroll bars report to the frame's client through the frame… as the owner they have.
    EXPECT_EQ(WinQueryWindow(WinWindowFromID(f, FID_VERTSCROLL), QW_OWNER), f);
    WinSetWindowText(f, "Renamed");
    EXPECT_EQ(windowText(WinWindowFromID(f, FID_TITLEBAR)), "Renamed");
}

TEST_F(FrameTest, TheSystemMenuAndButtonsTakeTheTitleRowOnly) {
    HWND client;
    const HWND f = frame(HWND_DESKTOP, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, &client);
    EXPECT_EQ(WinWindowFromID(f, FID_HORZSCROLL), NULLHANDLE);
    SWP c, t;
    WinQueryWindowPos(client, &c);
    WinQueryWindowPos(WinWindowFromID(f, FID_TITLEBAR), &t);
    // Without scroll bars the client is 300 - 8 = 292 wide and 200 - 8 - 19 = 173 high. The system
    // menu and buttons share the title's row and cost the client nothing more.
    EXPECT_EQ((std::vector<LONG>{c.x, c.y, c.cx, c.cy}),
              (std::vector<LONG>{4, 4, 300 - 8, 200 - 8 - (13 + 6)}));
    // The title sits between the system menu and the two buttons, each a square of its height.
    EXPECT_EQ(t.x, 4 + 19);
    // Three squares of 19 leave the title 292 - 57 = 235 pixels.
    EXPECT_EQ(t.cx, 300 - 8 - 3 * 19);
}

TEST_F(FrameTest, TheTitleBarShowsWhichFrameIsActive) {
    HWND c1, c2;
    const HWND f1 = frame(HWND_DESKTOP, FCF_TITLEBAR, &c1);
    const HWND f2 = frame(HWND_DESKTOP, FCF_TITLEBAR, &c2, 200, 200);
    auto lit = [](HWND f) {
        return WinSendMsg(WinWindowFromID(f, FID_TITLEBAR), TBM_QUERYHILITE, MPVOID, MPVOID).v != 0;
    };
    WinSetActiveWindow(HWND_DESKTOP, f1);
    EXPECT_TRUE(lit(f1));
    EXPECT_FALSE(lit(f2));
    // A click on the other frame activates it; the focus goes to its client.
    ASSERT_EQ(session.run(click(400, 250)), "");
    EXPECT_FALSE(lit(f1));
    EXPECT_TRUE(lit(f2));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c2);
}

TEST_F(FrameTest, DraggingTheTitleMovesTheFrameAndDraggingTheBorderSizesIt) {
    HWND client;
    const HWND f = frame(HWND_DESKTOP, FCF_TITLEBAR | FCF_SIZEBORDER, &client);
    const RECTL t = windowScreenRect(WinWindowFromID(f, FID_TITLEBAR));
    const POINTL grab{(t.xLeft + t.xRight) / 2, (t.yBottom + t.yTop) / 2};
    injectMouse({MouseAction::Move, 1, grab, 0});
    injectMouse({MouseAction::Down, 1, grab, 0});
    // The frame follows the pointer's offset from the grab point: from (50, 50), a move of +40 and
    // -10 gives (90, 40).
    injectMouse({MouseAction::Move, 1, {grab.x + 40, grab.y - 10}, 0});
    injectMouse({MouseAction::Up, 1, {grab.x + 40, grab.y - 10}, 0});
    session.runUntilIdle();
    SWP p;
    WinQueryWindowPos(f, &p);
    EXPECT_EQ(p.x, 90);
    EXPECT_EQ(p.y, 40);
    // The right border, dragged 50 to the right, widens the frame and its client.
    const POINTL edge{90 + 300 - 2, 40 + 100};
    injectMouse({MouseAction::Move, 1, edge, 0});
    injectMouse({MouseAction::Down, 1, edge, 0});
    injectMouse({MouseAction::Move, 1, {edge.x + 50, edge.y}, 0});
    injectMouse({MouseAction::Up, 1, {edge.x + 50, edge.y}, 0});
    session.runUntilIdle();
    WinQueryWindowPos(f, &p);
    EXPECT_EQ(p.x, 90);
    EXPECT_EQ(p.cx, 350);
    SWP c;
    WinQueryWindowPos(client, &c);
    EXPECT_EQ(c.cx, 350 - 8);
}

TEST_F(FrameTest, ThePointerShowsHowTheBorderUnderItSizes) {
    HWND client;
    frame(HWND_DESKTOP, FCF_TITLEBAR | FCF_SIZEBORDER, &client);
    struct Case {
        POINTL at;
        LONG shape;
    };
    // The frame covers (50, 50) to (350, 250); corners reach four pixels past the border.
    const std::vector<Case> cases{{{50 + 298, 150}, SPTR_SIZEWE},  {{200, 51}, SPTR_SIZENS},
                                  {{51, 51}, SPTR_SIZENESW},       {{50 + 299, 50 + 199}, SPTR_SIZENESW},
                                  {{51, 50 + 198}, SPTR_SIZENWSE}, {{200, 150}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Clears the shape left by the previous case, so that a stale pointer cannot satisfy the
        // check. The last case, inside the client, expects the value to be 0 still.
        session.display().setPointer(0);
        injectMouse({MouseAction::Move, 1, c.at, 0});
        session.runUntilIdle();
        EXPECT_EQ(session.display().pointer(), static_cast<HPOINTER>(c.shape));
    }
}

TEST_F(FrameTest, MaximiseMinimiseAndRestoreGoThroughWmMinMaxFrame) {
    HWND client;
    const HWND f = frame(HWND_DESKTOP, FCF_TITLEBAR | FCF_SIZEBORDER, &client);
    // The previous procedure must be stored before the next message reaches the frame, since
    // WatchingFrameProc forwards to it.
    frameProc = WinSubclassWindow(f, WatchingFrameProc);
    WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    SWP p;
    WinQueryWindowPos(f, &p);
    EXPECT_EQ(p.cx, 640);
    EXPECT_EQ(p.cy, 480);
    EXPECT_TRUE(WinQueryWindowULong(f, QWL_STYLE) & WS_MAXIMIZED);
    WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPVOID);
    EXPECT_TRUE(WinQueryWindowULong(f, QWL_STYLE) & WS_MINIMIZED);
    EXPECT_FALSE(WinIsWindowVisible(client));
    WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPVOID);
    WinQueryWindowPos(f, &p);
    // The frame was minimised while maximised, yet restoring brings back the rectangle from before
    // both steps. The saved position must therefore not be overwritten by the maximised one.
    EXPECT_EQ((std::vector<LONG>{p.x, p.y, p.cx, p.cy}), (std::vector<LONG>{50, 50, 300, 200}));
    EXPECT_TRUE(WinIsWindowVisible(client));
    // One message each for maximise, minimise and restore.
    EXPECT_EQ(log.minMaxFrames, 3);
    // A frame that refuses stays as it is.
    log.refuseMinMax = true;
    WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), MPVOID);
    EXPECT_FALSE(WinQueryWindowULong(f, QWL_STYLE) & WS_MAXIMIZED);
}

TEST_F(FrameTest, CloseGoesToTheClientAndIconsAreKept) {
    HWND client;
    const HWND f = frame(HWND_DESKTOP, FCF_TITLEBAR, &client);
    WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPVOID);
    EXPECT_EQ(log.closes, 1);
    // The frame still exists here because ClientProc swallowed the WM_CLOSE.
    WinSendMsg(f, WM_SETICON, MPFROMLONG(0x123), MPVOID);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_QUERYICON, MPVOID, MPVOID)), 0x123u);
}

TEST_F(FrameTest, FramesInsideAnotherWindowMoveWithinIt) {
    HWND client;
    const HWND f = frame(owner, FCF_TITLEBAR | FCF_BORDER, &client, 10, 10);
    ASSERT_TRUE(f);
    EXPECT_EQ(WinQueryWindow(f, QW_PARENT), owner);
    const RECTL t = windowScreenRect(WinWindowFromID(f, FID_TITLEBAR));
    const POINTL grab{(t.xLeft + t.xRight) / 2, (t.yBottom + t.yTop) / 2};
    injectMouse({MouseAction::Move, 1, grab, 0});
    injectMouse({MouseAction::Down, 1, grab, 0});
    injectMouse({MouseAction::Move, 1, {grab.x + 5, grab.y + 7}, 0});
    injectMouse({MouseAction::Up, 1, {grab.x + 5, grab.y + 7}, 0});
    session.runUntilIdle();
    SWP p;
    WinQueryWindowPos(f, &p);
    // The grab point is in screen coordinates but the position is relative to the parent. Only the
    // pointer's offset counts: 10 + 5 = 15 and 10 + 7 = 17.
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 17);
}

}  // namespace
}  // namespace pm::test
