/*
 * Drives a list box through its LM_ messages, the keyboard and the mouse, and checks its contents,
 * selection, top row and the notifications its owner receives. The fixture's helpers wrap the
 * messages, and codesOf(9) reads back the notification codes for the list's identifier. Creating
 * or filling a list clears what the owner has heard, so the counts in a test cover only what
 * follows. The last test replaces the owner's procedure to measure and draw the rows itself. Pixel
 * positions and scroll limits depend on the fixed size chosen in list().
 */
#include <cstring>

#include "controls_fixture.h"
#include "pm/controls/list_box.h"
#include "pm/core/input.h"

namespace pm::test {
namespace {

class ListBoxTest : public ControlsTest {
  protected:
    // 120 pixels high: 116 inside, rows of 15 (13 + 2): seven rows show.
    HWND list(ULONG style = 0) {
        const HWND lb = make(WC_LISTBOX, "", style, 10, 10, 200, 120, 9);
        heard().clear();
        return lb;
    }
    // Positions travel in the message as USHORT and the reply is cast back to SHORT, so that the
    // special LIT_ values compare correctly as signed numbers.
    static SHORT insert(HWND lb, const char* text, SHORT where = LIT_END) {
        return static_cast<SHORT>(SHORT1FROMMR(
            WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(where)), MPFROMP(text))));
    }
    static std::string item(HWND lb, SHORT i) {
        char buffer[64] = {};
        WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof buffer),
                   MPFROMP(buffer));
        return buffer;
    }
    static std::vector<std::string> items(HWND lb) {
        std::vector<std::string> out;
        const auto n = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
        for (SHORT i = 0; i < n; ++i) out.push_back(item(lb, i));
        return out;
    }
    // With LIT_FIRST this asks for the first selected item. With an index it asks for the next
    // selected item after that one, which is how the multiple-selection test walks through them.
    static SHORT selection(HWND lb, SHORT after = LIT_FIRST) {
        return static_cast<SHORT>(
            SHORT1FROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(after)), MPVOID)));
    }
    static SHORT top(HWND lb) {
        return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYTOPINDEX, MPVOID, MPVOID)));
    }
    // Numbering from 10 gives each text two digits for up to 90 items, so alphabetical and
    // insertion order agree.
    void fill(HWND lb, int n) {
        for (int i = 0; i < n; ++i) insert(lb, ("item " + std::to_string(10 + i)).c_str());
        heard().clear();
    }
};

TEST_F(ListBoxTest, ItemsGoWhereTheInsertPositionSays) {
    const HWND lb = list();
    // Sorted insertion returns the index chosen: "apple" goes ahead of "pear" and also gets 0,
    // then "zucchini" follows both at 2.
    EXPECT_EQ(insert(lb, "pear", LIT_SORTASCENDING), 0);
    EXPECT_EQ(insert(lb, "apple", LIT_SORTASCENDING), 0);
    EXPECT_EQ(insert(lb, "zucchini", LIT_SORTASCENDING), 2);
    EXPECT_EQ(insert(lb, "last"), 3);
    EXPECT_EQ(insert(lb, "first", 0), 0);
    EXPECT_EQ(items(lb), (std::vector<std::string>{"first", "apple", "pear", "zucchini", "last"}));
    // Deleting returns the number of items left, 4 of 5, not the index removed.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_DELETEITEM, MPFROMSHORT(1), MPVOID)), 4);
    EXPECT_TRUE(WinSendMsg(lb, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("FIRST")));
    EXPECT_EQ(items(lb), (std::vector<std::string>{"FIRST", "pear", "zucchini", "last"}));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2), MPVOID)), 8);
    EXPECT_EQ(
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(9), MPVOID))),
        LIT_ERROR);
    WinSendMsg(lb, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(0xabcd));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPFROMSHORT(1), MPVOID)), 0xabcdu);
    WinSendMsg(lb, LM_DELETEALL, MPVOID, MPVOID);
    EXPECT_TRUE(items(lb).empty());
}

TEST_F(ListBoxTest, SearchingHonoursItsFlagsAndWrapsAround) {
    const HWND lb = list();
    for (const char* t : {"Alpha", "alphabet", "Beta", "gamma"}) insert(lb, t);
    struct Case {
        USHORT flags;
        SHORT start;
        const char* text;
        SHORT found;
    };
    const std::vector<Case> cases{
        {0, LIT_FIRST, "alpha", 0},
        {LSS_CASESENSITIVE, LIT_FIRST, "alpha", LIT_NONE},
        {LSS_CASESENSITIVE, LIT_FIRST, "Alpha", 0},
        {LSS_PREFIX, 0, "alpha", 1},
        {LSS_PREFIX, 1, "alpha", 0},  // wraps
        {LSS_SUBSTRING, LIT_FIRST, "mm", 3},
        {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "B", 2},
        {0, LIT_FIRST, "delta", LIT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
                lb, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, static_cast<USHORT>(c.start)), MPFROMP(c.text)))),
            c.found);
    }
}

TEST_F(ListBoxTest, TheKeyboardMovesTheSelectionAndScrollsItIntoView) {
    const HWND lb = list();
    fill(lb, 20);
    WinSetFocus(HWND_DESKTOP, lb);
    ASSERT_EQ(session.run({"key Down", "key Down"}), "");
    EXPECT_EQ(selection(lb), 1);  // the first Down selects from "none" at the cursor + 1
    ASSERT_EQ(session.run("key End"), "");
    EXPECT_EQ(selection(lb), 19);
    EXPECT_EQ(top(lb), 13);
    ASSERT_EQ(session.run("key PageUp"), "");
    // A page is the seven visible rows, so 19 - 7 = 12. That is one row above the top index 13,
    // and the list scrolls just enough to show it.
    EXPECT_EQ(selection(lb), 12);
    EXPECT_EQ(top(lb), 12);
    ASSERT_EQ(session.run({"key Home", "key Enter"}), "");
    EXPECT_EQ(selection(lb), 0);
    const std::vector<USHORT> codes = codesOf(9);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), LN_ENTER);
    // Two Downs, End, PageUp and Home each change the selection once; Enter sends LN_ENTER and
    // adds no LN_SELECT.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LN_SELECT), 5);
}

TEST_F(ListBoxTest, TypingALetterSelectsTheNextItemStartingWithIt) {
    const HWND lb = list();
    for (const char* t : {"cherry", "banana", "blueberry", "apple"}) insert(lb, t);
    WinSetFocus(HWND_DESKTOP, lb);
    ASSERT_EQ(session.run("type \"b\""), "");
    EXPECT_EQ(selection(lb), 1);
    ASSERT_EQ(session.run("type \"b\""), "");
    EXPECT_EQ(selection(lb), 2);
    // Each letter is a search of its own, not an extension to "bb". After "blueberry" it passes
    // "apple" and "cherry" and returns to "banana".
    ASSERT_EQ(session.run("type \"b\""), "");
    EXPECT_EQ(selection(lb), 1);
}

TEST_F(ListBoxTest, ClicksSelectTheRowUnderThePointerAndDoubleClicksEnter) {
    const HWND lb = list();
    fill(lb, 3);
    // Rows run down from the top inside the border: y = 10 + 120 - 2 - 15 * (row + 1) … + 15.
    ASSERT_EQ(session.run(click(50, 10 + 118 - 15 * 2 + 7)), "");
    EXPECT_EQ(selection(lb), 1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), lb);
    ASSERT_EQ(session.run("dblclick 50 " + std::to_string(10 + 118 - 15 * 3 + 7)), "");
    EXPECT_EQ(selection(lb), 2);
    // The first click brings the focus before its selection. The double click selects its row once
    // and then enters it.
    EXPECT_EQ(codesOf(9), (std::vector<USHORT>{LN_SETFOCUS, LN_SELECT, LN_SELECT, LN_ENTER}));
    // A click below the last item selects nothing new.
    ASSERT_EQ(session.run(click(50, 20)), "");
    EXPECT_EQ(selection(lb), 2);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesItemsOneByOne) {
    const HWND lb = list(LS_MULTIPLESEL);
    fill(lb, 5);
    WinSetFocus(HWND_DESKTOP, lb);
    ASSERT_EQ(
        session.run({"key Space", "key Down", "key Down", "key Space", "key Down", "key Space", "key Space"}),
        "");
    EXPECT_EQ(selection(lb), 0);
    EXPECT_EQ(selection(lb, 0), 2);
    EXPECT_EQ(selection(lb, 2), LIT_NONE);
    // Deselecting LIT_NONE clears the whole selection at once.
    WinSendMsg(lb, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMSHORT(FALSE));
    EXPECT_EQ(selection(lb), LIT_NONE);
}

TEST_F(ListBoxTest, TheScrollBarScrollsTheItems) {
    const HWND lb = list();
    fill(lb, 20);
    // The bar's down arrow is the bottom square of its right edge.
    ASSERT_EQ(session.run(click(10 + 200 - 2 - 8, 10 + 2 + 8)), "");
    ASSERT_EQ(session.run(click(10 + 200 - 2 - 8, 10 + 2 + 8)), "");
    EXPECT_EQ(top(lb), 2);
    WinSendMsg(lb, LM_SETTOPINDEX, MPFROMSHORT(100), MPVOID);
    EXPECT_EQ(top(lb), 13);  // never past the last page
    const std::vector<USHORT> codes = codesOf(9);
    // One notification for each click on the arrow and one for setting the top index.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LN_SCROLL), 3);
}

// Owner-drawn rows: the owner measures them and draws the ones it wants.
struct Drawn {
    LONG item;
    ULONG handle;
    bool selected;
    LONG height;
};
// Must point at a vector before a WM_DRAWITEM arrives, because OwnerDrawProc writes through it
// without a check.
std::vector<Drawn>* drawn = nullptr;

// Copies the fields it needs during the call and forwards other messages to OwnerProc, so the
// owner's usual handling goes on. The result of WM_DRAWITEM tells the list box whether the row has
// been drawn.
MRESULT OwnerDrawProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MEASUREITEM) return MRFROM2SHORT(30, 0);
    if (msg == WM_DRAWITEM) {
        const auto* oi = static_cast<const OWNERITEM*>(PVOIDFROMMP(mp2));
        drawn->push_back({oi->idItem, oi->hItem, oi->fsState != 0, oi->rclItem.yTop - oi->rclItem.yBottom});
        return MRFROMLONG(oi->idItem % 2 == 0);  // odd rows are left to the list box
    }
    return OwnerProc(hwnd, msg, mp1, mp2);
}

TEST_F(ListBoxTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheOwner) {
    std::vector<Drawn> d;
    drawn = &d;
    // Done before the list box is created, so that its request for the row height already reaches
    // this procedure.
    WinSubclassWindow(owner, OwnerDrawProc);
    const HWND lb = list(LS_OWNERDRAW);
    fill(lb, 6);
    WinSendMsg(lb, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(77));
    WinSendMsg(lb, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    // Drops rows drawn while the list was filled, leaving one full repaint to count.
    d.clear();
    WinInvalidateRect(lb, nullptr, FALSE);
    session.runUntilIdle();
    // 116 pixels of rows 30 high: three whole rows and part of a fourth.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].item, 1);
    EXPECT_EQ(d[1].handle, 77u);
    EXPECT_TRUE(d[1].selected);
    EXPECT_FALSE(d[0].selected);
    EXPECT_EQ(d[0].height, 30);
    drawn = nullptr;
}

}  // namespace
}  // namespace pm::test
