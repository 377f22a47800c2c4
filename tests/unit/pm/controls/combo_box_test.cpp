/*
 * Works combo boxes of the three styles through keys, clicks and focus changes, and checks when
 * the list shows, which item is chosen and what text the entry row holds. Each test starts from a
 * filled combo box that has the focus. An open or closed list is seen in two ways, by asking the
 * control and by its window height, 200 pixels against 21.
 */
#include "pm/controls/combo_box.h"
#include "controls_fixture.h"
#include "pm/controls/button.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/list_box.h"

namespace pm::test {
namespace {

class ComboBoxTest : public ControlsTest {
  protected:
    // 200 high with the list dropped; the entry row is 13 + 8 = 21 high at the top (y 189 … 210).
    HWND combo(ULONG style) {
        const HWND cb = make(WC_COMBOBOX, "", style | WS_TABSTOP, 10, 10, 150, 200, 4);
        // Adding at the end keeps this order, so the tests can count on red 0, green 1, blue 2 and
        // yellow 3.
        for (const char* t : {"red", "green", "blue", "yellow"})
            WinSendMsg(cb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
        WinSetFocus(HWND_DESKTOP, cb);
        // Drops what filling and focusing sent, so that the first code a test finds comes from its
        // own input.
        heard().clear();
        return cb;
    }
    static bool dropped(HWND cb) { return WinSendMsg(cb, CBM_ISLISTSHOWING, MPVOID, MPVOID).v != 0; }
    static LONG height(HWND cb) {
        SWP p;
        WinQueryWindowPos(cb, &p);
        return p.cy;
    }
    static SHORT selected(HWND cb) {
        return static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(cb, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
    }
};

TEST_F(ComboBoxTest, ADropDownOpensWithAltDownAndTheKeysChooseFromIt) {
    const HWND cb = combo(CBS_DROPDOWN);
    EXPECT_FALSE(dropped(cb));
    EXPECT_EQ(height(cb), 21);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(cb, CBID_EDIT));
    ASSERT_EQ(session.run("key Alt+Down"), "");
    EXPECT_TRUE(dropped(cb));
    EXPECT_EQ(height(cb), 200);
    // Nothing is selected at first: one Down reaches red, the next green at index 1, and Enter
    // takes it and closes the list.
    ASSERT_EQ(session.run({"key Down", "key Down", "key Enter"}), "");
    EXPECT_FALSE(dropped(cb));
    EXPECT_EQ(selected(cb), 1);
    EXPECT_EQ(text(cb), "green");
    const std::vector<USHORT> codes = codesOf(4);
    EXPECT_EQ(codes.front(), CBN_SHOWLIST);
    EXPECT_EQ(codes.back(), CBN_ENTER);
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_LBSELECT), codes.end());
}

TEST_F(ComboBoxTest, AClickOnTheArrowDropsTheListAndAClickInItChooses) {
    const HWND cb = combo(CBS_DROPDOWN);
    // The point (152, 200) is 8 pixels in from the right edge at 160 and 10 below the top at 210,
    // on the arrow.
    ASSERT_EQ(session.run(click(10 + 150 - 8, 10 + 200 - 10)), "");
    EXPECT_TRUE(dropped(cb));
    // The list starts below the entry row: its third row.
    const LONG listTop = 10 + 200 - 21 - 2;
    // Rows are 15 high and y grows upward: from 187, two rows down and 7 more gives 150, the
    // middle of the third row.
    ASSERT_EQ(session.run(click(40, listTop - 15 * 2 - 7)), "");
    EXPECT_FALSE(dropped(cb));
    EXPECT_EQ(text(cb), "blue");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(cb, CBID_EDIT));
    // Esc closes an open list without choosing, and leaves the owner's Esc alone.
    ASSERT_EQ(session.run({"key Alt+Down", "key Esc"}), "");
    EXPECT_FALSE(dropped(cb));
    EXPECT_EQ(text(cb), "blue");
}

TEST_F(ComboBoxTest, ADroppedListClosesWhenTheInputLeavesTheComboBox) {
    const HWND cb = combo(CBS_DROPDOWN);
    const HWND other = make(WC_BUTTON, "OK", BS_PUSHBUTTON | WS_TABSTOP, 200, 10, 60, 24, 5);
    ASSERT_EQ(session.run("key Alt+Down"), "");
    ASSERT_TRUE(dropped(cb));
    // Moving between the combo's own entry field and list keeps it open.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(cb, CBID_LIST));
    EXPECT_TRUE(dropped(cb));
    // No key or click is involved, so the loss of the focus alone must close the list.
    WinSetFocus(HWND_DESKTOP, other);
    EXPECT_FALSE(dropped(cb));
    EXPECT_EQ(height(cb), 21);
}

TEST_F(ComboBoxTest, ASimpleComboShowsItsListAndTakesTypedText) {
    const HWND cb = combo(CBS_SIMPLE);
    EXPECT_TRUE(dropped(cb));
    EXPECT_EQ(height(cb), 200);
    ASSERT_EQ(session.run("type \"purple\""), "");
    EXPECT_EQ(text(cb), "purple");
    EXPECT_EQ(codesOf(4).front(), CBN_EFCHANGE);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
                  cb, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
                  MPFROMP("blue")))),
              2);
    // With no item selected, Down starts at the first one, and its text replaces what was typed.
    ASSERT_EQ(session.run("key Down"), "");
    EXPECT_EQ(text(cb), "red");
    // The limit equals the length of "red", so the text stays whole and the next character typed
    // is refused.
    WinSendMsg(cb, EM_SETTEXTLIMIT, MPFROMSHORT(3), MPVOID);
    EXPECT_EQ(text(cb), "red");
    ASSERT_EQ(session.run({"key End", "type \"x\""}), "");
    EXPECT_EQ(text(cb), "red");
}

TEST_F(ComboBoxTest, ADropDownListOnlyChoosesAndAClickOnItsTextDropsIt) {
    const HWND cb = combo(CBS_DROPDOWNLIST);
    ASSERT_EQ(session.run("type \"y\""), "");
    EXPECT_EQ(text(cb), "yellow");
    // Backspace may not edit the text, and no item starts with 9, so the choice stays.
    ASSERT_EQ(session.run({"key Backspace", "type \"9\""}), "");
    EXPECT_EQ(text(cb), "yellow");
    ASSERT_EQ(session.run(click(40, 10 + 200 - 10)), "");
    EXPECT_TRUE(dropped(cb));
}

}  // namespace
}  // namespace pm::test
