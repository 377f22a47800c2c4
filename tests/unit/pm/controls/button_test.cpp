/*
 * Drives push buttons, check boxes and radio buttons with scripted or injected input and with BM_
 * messages, then checks what the owner hears and what the buttons say of their own state. The
 * buttons are made under the fixture's owner window, which records their notices in one static
 * list, heard(). The fixture empties that list for each test, so a test that reuses an id must
 * empty it in between.
 */
#include "pm/controls/button.h"
#include "controls_fixture.h"
#include "pm/core/input.h"

namespace pm::test {
namespace {

using ButtonTest = ControlsTest;

TEST_F(ButtonTest, APushButtonPostsItsCommandForAClickAndForTheSpaceBar) {
    const HWND b = make(WC_BUTTON, "~Save", BS_PUSHBUTTON, 10, 10, 80, 24, 101);
    // The click has to come first: it gives the button the focus that Space then needs. The last
    // field below tells the two commands apart, TRUE for the pointer and FALSE for the key.
    ASSERT_EQ(session.run(click(50, 20)), "");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    ASSERT_EQ(session.run("key Space"), "");
    EXPECT_EQ(heard(), (std::vector<Heard>{{WM_COMMAND, 101, CMDSRC_PUSHBUTTON, TRUE},
                                           {WM_COMMAND, 101, CMDSRC_PUSHBUTTON, FALSE}}));
}

TEST_F(ButtonTest, APressReleasedOutsideTheButtonDoesNothing) {
    make(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 101);
    injectMouse({MouseAction::Move, 1, {50, 20}, 0});
    injectMouse({MouseAction::Down, 1, {50, 20}, 0});
    injectMouse({MouseAction::Move, 1, {300, 300}, 0});
    injectMouse({MouseAction::Up, 1, {300, 300}, 0});
    session.runUntilIdle();
    EXPECT_TRUE(heard().empty());
    // A capture still held here would keep drawing later pointer input to this button.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
}

TEST_F(ButtonTest, DisabledButtonsIgnoreThePointerAndTheKeyboard) {
    const HWND b = make(WC_BUTTON, "OK", BS_AUTOCHECKBOX, 10, 10, 80, 24, 101);
    WinEnableWindow(b, FALSE);
    ASSERT_EQ(session.run(click(50, 20)), "");
    // Sent straight to the button, past the input routing, so the button itself must refuse it. On
    // an automatic check box a click that got through would show as a check of 1.
    WinSendMsg(b, BM_CLICK, MPVOID, MPVOID);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, MPVOID, MPVOID)), 0);
}

TEST_F(ButtonTest, CheckBoxesToggleByThemselvesOnlyWhenAutomatic) {
    struct Case {
        ULONG style;
        std::vector<USHORT> checks;  // after each of three clicks
    };
    const std::vector<Case> cases{
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_CHECKBOX, {0, 0, 0}},
        {BS_AUTO3STATE, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        heard().clear();
        const HWND b = make(WC_BUTTON, "Bold", c.style, 10, 10, 100, 16, 7);
        std::vector<USHORT> got;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(session.run(click(20, 18)), "");
            got.push_back(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, MPVOID, MPVOID)));
        }
        EXPECT_EQ(got, c.checks);
        EXPECT_EQ(codesOf(7), (std::vector<USHORT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
        // The next button takes the same place, so this one must be gone before the clicks at (20,
        // 18).
        WinDestroyWindow(b);
    }
}

TEST_F(ButtonTest, RadioButtonsCheckOneOfTheirGroupOnly) {
    // Two groups: 1–3 and 4–5, each starting with WS_GROUP.
    std::vector<HWND> r;
    for (USHORT i = 1; i <= 5; ++i)
        r.push_back(make(WC_BUTTON, "choice", BS_AUTORADIOBUTTON | (i == 1 || i == 4 ? WS_GROUP : 0), 10,
                         400 - 20 * i, 100, 16, i));
    auto checked = [&](HWND b) { return SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, MPVOID, MPVOID)); };
    // The cast brings back the sign: -1, for no checked button, arrives as 65535 in an unsigned
    // short.
    auto index = [&](HWND b) {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECKINDEX, MPVOID, MPVOID)));
    };
    EXPECT_EQ(index(r[0]), -1);
    ASSERT_EQ(session.run(click(15, 400 - 20 * 2 + 8)), "");  // the second of the first group
    ASSERT_EQ(session.run(click(15, 400 - 20 * 5 + 8)), "");  // the second of the other
    // The index counts from 0 within the group, whichever member is asked: r[1] is checked, so
    // r[0] and r[2] both say 1.
    EXPECT_EQ(index(r[0]), 1);
    EXPECT_EQ(index(r[2]), 1);
    EXPECT_EQ(index(r[3]), 1);
    ASSERT_EQ(session.run(click(15, 400 - 20 * 3 + 8)), "");
    EXPECT_EQ(
        (std::vector<USHORT>{checked(r[0]), checked(r[1]), checked(r[2]), checked(r[3]), checked(r[4])}),
        (std::vector<USHORT>{0, 0, 1, 0, 1}));
    // BM_SETCHECK answers the old state and leaves the others alone (the program decides).
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r[0], BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0);
    EXPECT_EQ(checked(r[2]), 1);
    // r[0] and r[2] are both checked now, and the first of them gives the index.
    EXPECT_EQ(index(r[1]), 0);
}

TEST_F(ButtonTest, TheDefaultEmphasisAndTheHiliteCanBeSetAndAsked) {
    const HWND b = make(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 101);
    WinSendMsg(b, BM_SETDEFAULT, MPFROMSHORT(TRUE), MPVOID);
    EXPECT_TRUE(WinQueryWindowULong(b, QWL_STYLE) & BS_DEFAULT);
    EXPECT_FALSE(WinSendMsg(b, BM_SETHILITE, MPFROMSHORT(TRUE), MPVOID));
    EXPECT_TRUE(WinSendMsg(b, BM_QUERYHILITE, MPVOID, MPVOID));
    WinSendMsg(b, BM_SETDEFAULT, MPFROMSHORT(FALSE), MPVOID);
    EXPECT_FALSE(WinQueryWindowULong(b, QWL_STYLE) & BS_DEFAULT);
}

}  // namespace
}  // namespace pm::test
