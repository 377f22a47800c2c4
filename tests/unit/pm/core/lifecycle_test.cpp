// What a window hears over its life, stated as message sequences.
#include <gtest/gtest.h>

#include <functional>

#include "pm/core/update.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

class LifecycleTest : public PmTest {};

TEST_F(LifecycleTest, MessageSequences) {
    // Set by the first step and captured by reference, so the later steps act on the same window.
    HWND w;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The order matters, since each row starts from the state the rows before it left. Showing or
    // disabling twice is silent because the second call changes nothing, and the paint row needs
    // the window to have been shown. SWP_NOADJUST is why the row that moves and sizes lacks
    // WM_ADJUSTWINDOWPOS.
    const std::vector<Step> steps = {
        {"creation with a size",
         [&] { w = make(HWND_DESKTOP, 1, 10, 10, 100, 50, 0); },
         {"Spy:1 WM_CREATE", "Spy:1 WM_SIZE"}},
        {"showing", [&] { WinShowWindow(w, TRUE); }, {"Spy:1 WM_SHOW"}},
        {"showing again", [&] { WinShowWindow(w, TRUE); }, {}},
        {"moving without move notification",
         [&] { WinSetWindowPos(w, NULLHANDLE, 20, 20, 0, 0, SWP_MOVE); },
         {"Spy:1 WM_ADJUSTWINDOWPOS"}},
        {"moving and sizing",
         [&] { WinSetWindowPos(w, NULLHANDLE, 0, 0, 120, 60, SWP_MOVE | SWP_SIZE | SWP_NOADJUST); },
         {"Spy:1 WM_SIZE"}},
        {"disabling", [&] { WinEnableWindow(w, FALSE); }, {"Spy:1 WM_ENABLE"}},
        {"disabling again", [&] { WinEnableWindow(w, FALSE); }, {}},
        {"text", [&] { WinSetWindowText(w, "abc"); }, {"Spy:1 WM_SETWINDOWPARAMS"}},
        {"painting synchronously", [&] { WinUpdateWindow(HWND_DESKTOP); }, {"Spy:1 WM_PAINT"}},
        {"nothing left to paint", [&] { WinUpdateWindow(HWND_DESKTOP); }, {}},
        {"hiding", [&] { WinShowWindow(w, FALSE); }, {"Spy:1 WM_SHOW"}},
        {"a hidden window collects no paint",
         [&] {
             WinInvalidateRect(w, nullptr, TRUE);
             // Had the invalid area been kept, the loop would deliver WM_PAINT here and the empty
             // expectation would fail.
             runUntilIdle();
         },
         {}},
        {"destruction", [&] { WinDestroyWindow(w); }, {"Spy:1 WM_DESTROY"}},
    };
    for (const Step& step : steps) {
        // Each step is judged on its own messages, so those of the step before are dropped first.
        spy.log.clear();
        step.act();
        EXPECT_EQ(spy.names(), step.expected) << step.what;
    }
}

TEST_F(LifecycleTest, MaximizeFillsTheParentAndRestoreGivesTheOldPlaceBack) {
    const HWND parent = make(HWND_DESKTOP, 1, 0, 0, 400, 300);
    const HWND w = make(parent, 2, 10, 20, 100, 50);
    // The zeros are not the target place: the size comes from the parent, 400 by 300.
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    SWP swp;
    WinQueryWindowPos(w, &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{0, 0, 400, 300}));
    EXPECT_TRUE(WinQueryWindowULong(w, QWL_STYLE) & WS_MAXIMIZED);
    // The call passes zeros again, so the old place must have been remembered when the window was
    // maximized.
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
    WinQueryWindowPos(w, &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{10, 20, 100, 50}));
    EXPECT_FALSE(WinQueryWindowULong(w, QWL_STYLE) & WS_MAXIMIZED);
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
    EXPECT_FALSE(WinIsWindowVisible(w)) << "a minimized window does not show on our screen";
}

TEST_F(LifecycleTest, AdjustWindowPosMayChangeTheRequest) {
    const HWND w = make(HWND_DESKTOP, 1, 0, 0, 100, 50);
    // mp1 carries a pointer to the pending SWP, and what the handler writes there is what gets
    // applied: the width 10 is raised to 80 while the height 10 passes through. Returning true
    // keeps WinDefWindowProc from running afterwards.
    spy.handlers[WM_ADJUSTWINDOWPOS] = [](HWND, ULONG, MPARAM mp1, MPARAM, MRESULT&) {
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        swp->cx = std::max<LONG>(swp->cx, 80);  // a frame keeping its minimum width
        return true;
    };
    WinSetWindowPos(w, NULLHANDLE, 0, 0, 10, 10, SWP_SIZE);
    RECTL r;
    WinQueryWindowRect(w, &r);
    EXPECT_EQ(r, (RECTL{0, 0, 80, 10}));
}

TEST_F(LifecycleTest, TheDesktopCanBeSubclassedToPaintItsBackground) {
    // Static because a window procedure is a plain function pointer: the lambda cannot capture, so
    // the counter and the old procedure must be reachable without it.
    static int paints = 0;
    static PFNWP previous = nullptr;
    previous = WinSubclassWindow(HWND_DESKTOP, [](HWND h, ULONG m, MPARAM a, MPARAM b) {
        if (m == WM_PAINT) ++paints;
        // The old procedure still does the painting; this one just counts and forwards.
        return previous(h, m, a, b);
    });
    ASSERT_TRUE(previous);  // the window system's own background painter
    WinInvalidateRect(HWND_DESKTOP, nullptr, FALSE);
    runUntilIdle();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(WinSubclassWindow(HWND_OBJECT, previous));
}

}  // namespace
}  // namespace pm
