/*
 * Drives a multi-line edit control with window messages and scripted keys and clicks, then checks
 * its text, row count, selection and notifications. The tests create their control through one
 * fixture helper, which also gives it the focus, so typed keys reach it. Expected row numbers and
 * offsets follow from the size and style passed there. Offsets count characters from the start of
 * the text, with a line end counting as one.
 */
#include <cstring>

#include "controls_fixture.h"
#include "pm/controls/clipboard.h"
#include "pm/controls/mle.h"

namespace pm::test {
namespace {

class MleTest : public ControlsTest {
  protected:
    // No border: one pixel in on each side, so a width of 83 leaves 80 pixels, ten characters.
    HWND mle(ULONG style, LONG cx = 83, LONG cy = 5 * 13 + 2) {
        // The last argument, 8, is the id that codesOf(8) uses later to pick out this control's
        // notifications. The default height is five rows of 13 plus a pixel at top and bottom.
        const HWND m = make(WC_MLE, "", style, 10, 10, cx, cy, 8);
        WinSetFocus(HWND_DESKTOP, m);
        // Creation and focus may already have been reported; clearing here leaves a test only what
        // its own actions cause.
        heard().clear();
        return m;
    }
    static ULONG lines(HWND m) { return LONGFROMMR(WinSendMsg(m, MLM_QUERYLINECOUNT, MPVOID, MPVOID)); }
    static ULONG sel(HWND m, USHORT which) {
        return LONGFROMMR(WinSendMsg(m, MLM_QUERYSEL, MPFROMSHORT(which), MPVOID));
    }
};

TEST_F(MleTest, WordWrapBreaksBetweenWordsAndOnlyWhenAsked) {
    const HWND m = mle(0);
    WinSetWindowText(m, "the quick brown fox");
    EXPECT_EQ(lines(m), 1u);
    // The reply is zero although the wrap takes effect, as the new line count shows.
    EXPECT_FALSE(WinSendMsg(m, MLM_SETWRAP, MPFROMLONG(TRUE), MPVOID));
    // "the quick " is ten characters with its space and fills the first row, so the second starts
    // at offset 10.
    EXPECT_EQ(lines(m), 2u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_CHARFROMLINE, MPFROMLONG(1), MPVOID)), 10u);  // "brown fox"
    WinSetWindowText(m, "abcdefghijklmnopqrstuvwxy");  // one word longer than the row
    // With no space to break at, 25 letters are cut at the row width: 10 + 10 + 5.
    EXPECT_EQ(lines(m), 3u);
    WinSetWindowText(m, "one\r\ntwo\nthree");
    EXPECT_EQ(lines(m), 3u);
    // The "\r\n" pair counts as one character: 3 + 1 + 3 + 1 + 5 = 13, not 14.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID)), 13u);
}

TEST_F(MleTest, ImportAndExportGoThroughTheProgramsBuffer) {
    // The way a multi-line field loads and stores its value.
    const HWND m = mle(MLS_WORDWRAP);
    char buffer[32] = "hello world";
    WinSendMsg(m, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(sizeof buffer));
    IPT ipt = 0;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(5))), 5u);
    EXPECT_EQ(ipt, 5);
    EXPECT_EQ(text(m), "hello");
    // Blanks make visible what the export leaves alone: after "ello" the next two bytes are still
    // spaces, so no terminator was written.
    std::memset(buffer, ' ', sizeof buffer);
    IPT from = 1;
    ULONG count = 10;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_EXPORT, MPFROMP(&from), MPFROMP(&count))), 4u);
    EXPECT_EQ(std::string(buffer, 6), "ello  ");
    EXPECT_EQ(from, 5);
    // Both variables are updated in place: the offset goes from 1 to 5, and the count drops by the
    // four characters copied, 10 - 4 = 6.
    EXPECT_EQ(count, 6u);
    // A length past the end is cut to what is there, and the reply is the number actually deleted.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(100))), 5u);
    EXPECT_EQ(text(m), "");
}

TEST_F(MleTest, KeysEditAcrossLinesKeepingTheColumn) {
    const HWND m = mle(0);
    ASSERT_EQ(session.run({"type \"abcdef\"", "key Enter", "type \"xy\"", "key Up"}), "");
    EXPECT_EQ(sel(m, MLFQS_CURSORSEL), 2u);
    // End moves to offset 6. Down then meets a line of two characters that starts at 7, so the
    // caret stops at 7 + 2 = 9.
    ASSERT_EQ(session.run({"key End", "key Down"}), "");
    EXPECT_EQ(sel(m, MLFQS_CURSORSEL), 9u);  // the end of the shorter line
    // Shift+Down from the start selects the first line with its line end, so Delete joins nothing
    // and leaves just "xy".
    ASSERT_EQ(session.run({"key Ctrl+Home", "key Shift+Down", "key Delete"}), "");
    EXPECT_EQ(text(m), "xy");
    // End drops the selection before the paste; otherwise "xy" would be replaced by itself and the
    // text would not grow.
    ASSERT_EQ(session.run({"key Ctrl+Home", "key Shift+End", "key Ctrl+C", "key End", "key Ctrl+V"}), "");
    EXPECT_EQ(text(m), "xyxy");
    EXPECT_EQ(clipboardText(), "xy");
}

TEST_F(MleTest, ReadOnlyTextAndTabBelongToOthers) {
    const HWND m = mle(MLS_READONLY);
    WinSetWindowText(m, "fixed");
    ASSERT_EQ(session.run({"type \"x\"", "key Enter", "key Backspace", "key Tab"}), "");
    EXPECT_EQ(text(m), "fixed");
    EXPECT_TRUE(WinSendMsg(m, MLM_QUERYREADONLY, MPVOID, MPVOID));
    EXPECT_FALSE(WinSendMsg(m, MLM_SETREADONLY, MPFROMLONG(FALSE), MPVOID) == MRESULT{});
    ASSERT_EQ(session.run("type \"!\""), "");
    // The "!" lands in front because the caret is still at offset 0: the refused keys did not move
    // it.
    EXPECT_EQ(text(m), "!fixed");
}

TEST_F(MleTest, TheViewScrollsToTheCaretAndTheScrollBarScrollsTheView) {
    // The extra 16 pixels make room for the scroll bar, so the text area keeps its width.
    const HWND m = mle(MLS_VSCROLL, 83 + 16);
    std::string many;
    for (int i = 0; i < 12; ++i) many += "line " + std::to_string(i) + "\n";
    WinSetWindowText(m, many.c_str());
    ASSERT_EQ(session.run("key Ctrl+End"), "");
    // 13 rows (the last empty), five shown: the first shown is row 8.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_QUERYFIRSTCHAR, MPVOID, MPVOID)),
              LONGFROMMR(WinSendMsg(m, MLM_CHARFROMLINE, MPFROMLONG(8), MPVOID)));
    // The bar's up arrow, at the top right.
    ASSERT_EQ(session.run(click(10 + 83 + 16 - 1 - 8, 10 + 5 * 13 + 2 - 1 - 8)), "");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_QUERYFIRSTCHAR, MPVOID, MPVOID)),
              LONGFROMMR(WinSendMsg(m, MLM_CHARFROMLINE, MPFROMLONG(7), MPVOID)));
    // Only the presence of the code is checked, so other notifications may appear beside it.
    const std::vector<USHORT> codes = codesOf(8);
    EXPECT_NE(std::find(codes.begin(), codes.end(), MLN_VSCROLL), codes.end());
}

TEST_F(MleTest, TheLimitStopsTypingAndSaysSo) {
    const HWND m = mle(0);
    WinSendMsg(m, MLM_SETTEXTLIMIT, MPFROMLONG(5), MPVOID);
    ASSERT_EQ(session.run("type \"1234567\""), "");
    EXPECT_EQ(text(m), "12345");
    const std::vector<USHORT> codes = codesOf(8);
    EXPECT_NE(std::find(codes.begin(), codes.end(), MLN_OVERFLOW), codes.end());
}

}  // namespace
}  // namespace pm::test
