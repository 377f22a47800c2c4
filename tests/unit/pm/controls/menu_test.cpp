/*
 * Operates an action bar, its pull-downs, accelerator tables and the title buttons by keyboard,
 * mouse and message, and checks the commands that reach the frame's client. The fixture builds a
 * frame with two pull-downs; MenuClientProc notes WM_INITMENU and WM_CLOSE itself and passes the
 * rest to OwnerProc, from whose record commands() picks out WM_COMMAND. The expected entries hold
 * the command, its source and whether the mouse chose it. Menus have to be attached before the
 * frame is formatted, and the record is cleared last so that setup leaves no trace in a test.
 */
#include "pm/controls/menu.h"
#include "controls_fixture.h"
#include "pm/controls/frame.h"

namespace pm::test {
namespace {

std::vector<USHORT>* initMenus = nullptr;
// Shared by all tests in the process, so the fixture's constructor sets it back to 0.
int closes = 0;

// WM_INITMENU is noted and still forwarded, while WM_CLOSE is counted and stopped, so that closing
// the frame does not end the test's window.
MRESULT MenuClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITMENU && initMenus) initMenus->push_back(SHORT1FROMMP(mp1));
    if (msg == WM_CLOSE) {
        ++closes;
        return MRESULT{};
    }
    return OwnerProc(hwnd, msg, mp1, mp2);
}

class MenuTest : public ControlsTest {
  protected:
    // A frame with an action bar "~File" (~Open 11, ~Save 12, separator, E~xit 13) and "~Edit"
    // (~Copy 21); its client records what reaches it.
    MenuTest() {
        initMenus = &inits;
        closes = 0;
        WinRegisterClass(session.hab(), "MenuClient", MenuClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MenuClient", "Menus", 0, 0, 0, &client);
        WinSetWindowPos(frame, HWND_TOP, 20, 20, 400, 300, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE);
        // The bar must exist before the pull-downs, which are inserted into it, and the frame is
        // formatted after the bar is shown so that the layout makes room for it.
        bar = createMenu(frame, frame, MS_ACTIONBAR | WS_VISIBLE, FID_MENU);
        file = pullDown(10, "~File", {{11, "~Open"}, {12, "~Save"}, {0, ""}, {13, "E~xit"}});
        edit = pullDown(20, "~Edit", {{21, "~Copy"}});
        WinShowWindow(bar, TRUE);
        formatFrame(frame);
        // Gives the menu a known window to return the focus to when it is left.
        WinSetFocus(HWND_DESKTOP, client);
        heard().clear();
    }
    ~MenuTest() override { initMenus = nullptr; }

    // Fills the pull-down first and then hangs it on the bar as a submenu item. The window and its
    // item on the bar share the same identifier. An item identifier of 0 stands for a separator.
    HWND pullDown(USHORT id, PCSZ text, std::vector<std::pair<USHORT, PCSZ>> items) {
        const HWND pd = createMenu(frame, bar, 0, id);
        for (auto [itemId, itemText] : items) {
            MENUITEM mi;
            mi.afStyle = itemId ? MIS_TEXT : MIS_SEPARATOR;
            mi.id = itemId;
            WinSendMsg(pd, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(itemText));
        }
        MENUITEM mi;
        mi.afStyle = MIS_TEXT | MIS_SUBMENU;
        mi.id = id;
        mi.hwndSubMenu = pd;
        WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
        return pd;
    }
    // Returns the commands heard since the last clear, in order; tests that issue several either
    // clear in between or look at the last one.
    std::vector<Heard> commands() {
        std::vector<Heard> out;
        for (const Heard& h : heard())
            if (h.msg == WM_COMMAND) out.push_back(h);
        return out;
    }
    static RECTL screenRectOfItem(HWND menu, int row) {
        // Pull-down rows are 13 + 4 high from 2 below the top; action-bar items start at x 2.
        const RECTL r = windowScreenRect(menu);
        // The y axis points up, so rows are counted down from the top: with yTop at 200, row 0
        // covers 181 to 198 and row 1 covers 164 to 181.
        return {r.xLeft + 2, r.yTop - 2 - 17 * (row + 1), r.xRight - 2, r.yTop - 2 - 17 * row};
    }
    static std::string clickAt(const RECTL& r) {
        return click((r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    }

    HWND frame, client, bar, file, edit;
    std::vector<USHORT> inits;
};

TEST_F(MenuTest, TheKeyboardAloneWalksTheActionBarAndChooses) {
    ASSERT_EQ(session.run("key F10"), "");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), bar);
    // The first Down opens the pull-down on its first item, the second moves to Save, and Enter
    // sends 12.
    ASSERT_EQ(session.run({"key Down", "key Down", "key Enter"}), "");
    // WM_INITMENU arrives once, with the identifier of the pull-down that opens.
    EXPECT_EQ(inits, (std::vector<USHORT>{10}));
    EXPECT_EQ(commands(), (std::vector<Heard>{{WM_COMMAND, 12, CMDSRC_MENU, FALSE}}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    EXPECT_FALSE(WinIsWindowVisible(file));
    // Right moves to the next pull-down while one is open; Enter chooses its item.
    ASSERT_EQ(session.run({"key F10", "key Down", "key Right", "key Enter"}), "");
    EXPECT_EQ(commands().back(), (Heard{WM_COMMAND, 21, CMDSRC_MENU, FALSE}));
}

TEST_F(MenuTest, MnemonicsOpenAndChooseAndSkipDisabledItems) {
    ASSERT_EQ(session.run({"key Alt+F", "type \"x\""}), "");
    EXPECT_EQ(commands(), (std::vector<Heard>{{WM_COMMAND, 13, CMDSRC_MENU, FALSE}}));
    // The message goes to the bar although item 12 is in a pull-down; the TRUE beside the
    // identifier extends the search to submenus. The second pair is a mask and the new value of
    // the masked bits.
    EXPECT_TRUE(
        WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(12, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)));
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(12, TRUE), MPFROMSHORT(MIA_DISABLED))),
        MIA_DISABLED);
    heard().clear();
    // "s" names the disabled Save: nothing. Down from Open skips Save and the separator.
    ASSERT_EQ(session.run({"key Alt+F", "type \"s\"", "key Down", "key Enter"}), "");
    EXPECT_EQ(commands(), (std::vector<Heard>{{WM_COMMAND, 13, CMDSRC_MENU, FALSE}}));
}

TEST_F(MenuTest, AltMnemonicOpensFromATypingFieldAndOneEscGivesTheInputBack) {
    const HWND entry = WinCreateWindow(client, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 10, 100, 20, client,
                                       HWND_TOP, 7, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, entry);
    ASSERT_EQ(session.run({"key Alt+E"}), "");
    EXPECT_TRUE(WinIsWindowVisible(edit));
    EXPECT_EQ(text(entry), "") << "the mnemonic is not typed";
    ASSERT_EQ(session.run("key Esc"), "");
    EXPECT_FALSE(WinIsWindowVisible(edit));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
    ASSERT_EQ(session.run("type \"ab\""), "");
    EXPECT_EQ(text(entry), "ab");
    // From the bar without a pull-down (F10) Esc goes back too.
    ASSERT_EQ(session.run({"key F10", "key Esc"}), "");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), entry);
    EXPECT_TRUE(commands().empty());
}

TEST_F(MenuTest, TheMouseOpensAPullDownAndChoosesFromIt) {
    const RECTL b = windowScreenRect(bar);
    // "~File" is the first item: 8 + its text (4 × 8) + 8 wide, from x 2.
    ASSERT_EQ(session.run(click(b.xLeft + 10, (b.yBottom + b.yTop) / 2)), "");
    ASSERT_TRUE(WinIsWindowVisible(file));
    ASSERT_EQ(session.run(clickAt(screenRectOfItem(file, 0))), "");
    EXPECT_EQ(commands(), (std::vector<Heard>{{WM_COMMAND, 11, CMDSRC_MENU, TRUE}}));
    EXPECT_FALSE(WinIsWindowVisible(file));
}

TEST_F(MenuTest, ItemsAreInsertedQueriedAndRemovedByIdentifier) {
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 2);
    MENUITEM mi;
    EXPECT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(13, TRUE), MPFROMP(&mi)));
    // Positions count from 0 and include the separator: Open 0, Save 1, separator 2, Exit 3.
    EXPECT_EQ(mi.iPosition, 3);
    EXPECT_FALSE(
        WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(13, FALSE), MPFROMP(&mi)));  // not at the top level
    char text[16];
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(21, sizeof text), MPFROMP(text))),
              5);
    EXPECT_STREQ(text, "~Copy");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), MPVOID)), 20);
    // Removing keeps the pull-down window; deleting destroys it.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_REMOVEITEM, MPFROM2SHORT(20, FALSE), MPVOID)), 1);
    EXPECT_TRUE(WinIsWindow(0, edit));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(10, FALSE), MPVOID)), 0);
    EXPECT_FALSE(WinIsWindow(0, file));
    // After MM_REMOVEITEM the pull-down no longer hangs on the bar, so the test destroys it
    // itself.
    WinDestroyWindow(edit);
}

TEST_F(MenuTest, AcceleratorsTurnKeysIntoCommandsOfTheFrame) {
    const HACCEL accel = createAccelTable({{AF_CHAR, 'A', 61},
                                           {AF_CHAR, 'a', 61},
                                           {AF_VIRTUALKEY | AF_CONTROL, VK_F5, 62},
                                           {AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F4, SC_CLOSE}});
    ASSERT_TRUE(WinSetAccelTable(session.hab(), accel, frame));
    EXPECT_EQ(WinQueryAccelTable(session.hab(), frame), accel);
    // Five keys give three commands. Plain F5 does not match the entry that requires Ctrl, and F4
    // becomes a system command, which arrives as WM_CLOSE and is counted in closes.
    ASSERT_EQ(session.run({"type \"a\"", "type \"A\"", "key F5", "key Ctrl+F5", "key F4"}), "");
    EXPECT_EQ(commands(), (std::vector<Heard>{{WM_COMMAND, 61, CMDSRC_ACCELERATOR, FALSE},
                                              {WM_COMMAND, 61, CMDSRC_ACCELERATOR, FALSE},
                                              {WM_COMMAND, 62, CMDSRC_ACCELERATOR, FALSE}}));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(WinDestroyAccelTable(accel));
    // A destroyed table is refused when it is set again.
    EXPECT_FALSE(WinSetAccelTable(session.hab(), accel, frame));
}

TEST_F(MenuTest, TheAcceleratorTableOfTheProgramsOwnLayout) {
    // Built in memory as the edit windows build theirs: a header and the entries after it.
    struct {
        ACCELTABLE head;
        ACCEL more[1];
    } block{};
    block.head.cAccel = 2;
    block.head.aaccel[0] = {AF_CHAR, 'q', 71};
    block.more[0] = {AF_VIRTUALKEY, VK_F2, 72};
    const HACCEL accel = WinCreateAccelTable(session.hab(), &block.head);
    ASSERT_EQ(accelEntries(accel).size(), 2u);
    EXPECT_EQ(accelEntries(accel)[1].cmd, 72);
}

TEST_F(MenuTest, TheTitleButtonsAndTheSystemMenuWorkTheFrame) {
    ASSERT_TRUE(WinWindowFromID(frame, FID_MINMAX));
    const RECTL mm = windowScreenRect(WinWindowFromID(frame, FID_MINMAX));
    const LONG side = mm.yTop - mm.yBottom;
    // The maximise button is the right one of two.
    ASSERT_EQ(session.run(click(mm.xRight - side / 2, (mm.yBottom + mm.yTop) / 2)), "");
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED);
    // Maximising moves the buttons, so their rectangle is read again before the same button is
    // clicked to restore the frame.
    const RECTL mm2 = windowScreenRect(WinWindowFromID(frame, FID_MINMAX));
    ASSERT_EQ(session.run(click(mm2.xRight - side / 2, (mm2.yBottom + mm2.yTop) / 2)), "");
    EXPECT_FALSE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED);
    // Alt+Space opens the system menu; "c" closes.
    ASSERT_EQ(session.run({"key Alt+Space", "type \"c\""}), "");
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace pm::test
