// Typing into left-to-right and right-to-left text fields: fill order, insert and overwrite at
// the edges, the type filter, the keys the fields keep and those they pass on, loading and storing.
#include "screen_fixture.h"

namespace {

// Feeds keys to a text or number field and checks the shown cells, the caret index, the stored
// value and the running count of warning alarms. build puts the field under test and a second text
// field on one window, shows it and starts an Accept on subscreen 1, which gives the first field
// the focus. The last test lays out its own screen, because it needs a window narrower than its
// text.
class TextFields : public screens_test::ScreenTest {
  protected:
    void build(char type, std::uint16_t width, std::uint16_t style, char subtype = ' ') {
        w_ = window(1, 1, 60, 20);
        // Text is stored at its display width, while other types are stored in the byte count
        // values::storedWidth gives and only displayed at width.
        f_ = field(type, type == 'X' ? width : static_cast<std::uint16_t>(values::storedWidth(type)), width,
                   subtype, "FIRST");
        g_ = field('X', 6, 6, ' ', "SECOND");
        place(w_, f_, 10, 15, width + 1.0f, 1, style, 1);
        place(w_, g_, 10, 12, 7, 1, 19, 1);
        install();
        declareAndShow(w_);
        accept(1);
    }
    short w_ = 0, f_ = 0, g_ = 0;
};

TEST_F(TextFields, RightToLeftFieldsFillFromTheRightInReadingOrder) {
    build('X', 5, 22, 'H');
    ASSERT_TRUE(hasFocus(f_));
    EXPECT_EQ(run("type \"abc\""), "");
    // Of the cells 0 to 4, a lands in 4, b in 3 and c in 2.
    EXPECT_EQ(shown(f_), "  cba");
    EXPECT_EQ(textData(f_)->kltIndex, 1);  // the cell left of c
    EXPECT_EQ(run("key Enter"), "");
    // Storing turns the cells back into typing order, with the blanks at the end.
    EXPECT_EQ(storedText(f_), "abc  ");
    ASSERT_FALSE(screens_test::resumes().empty());
    EXPECT_EQ(screens_test::resumes().back().reason, interp::RESUME_ACCEPT_END);
}

TEST_F(TextFields, DigitsTypedRightToLeftAreLaidOutRightToLeft) {
    build('X', 5, 22, 'H');
    EXPECT_EQ(run("type \"123\""), "");
    EXPECT_EQ(shown(f_), "  321");
}

TEST_F(TextFields, LeftToRightInsertAtAFullFieldRefusesAndOverwriteReplaces) {
    build('X', 4, 19);
    EXPECT_EQ(run("type \"abcd\""), "");
    EXPECT_EQ(shown(f_), "abcd");
    EXPECT_EQ(traceCount("alarm WA_WARNING"), 1);  // the fourth character stays in the last cell
    EXPECT_EQ(run("key Home"), "");
    EXPECT_EQ(run("type \"x\""), "");
    EXPECT_EQ(shown(f_), "abcd");  // insert mode: the last cell is not blank
    EXPECT_EQ(traceCount("alarm WA_WARNING"), 2);
    // Switches from insert to overwrite, so the next x replaces a instead of being refused.
    EXPECT_EQ(run("key Insert"), "");
    EXPECT_EQ(run("type \"x\""), "");
    EXPECT_EQ(shown(f_), "xbcd");
    EXPECT_EQ(run("key End"), "");
    EXPECT_EQ(run("type \"z\""), "");
    EXPECT_EQ(shown(f_), "xbcz");
    // The caret cannot move past the last cell, which is why z raises the third alarm.
    EXPECT_EQ(textData(f_)->kltIndex, 3);
    EXPECT_EQ(traceCount("alarm WA_WARNING"), 3);
}

TEST_F(TextFields, IntegerFieldsDropLettersAndPointsButTakeBlanks) {
    build('I', 5, 19);
    EXPECT_EQ(run("key Insert"), "");  // overwrite: the loaded "    0" fills the last cell
    EXPECT_EQ(run("type \"1a.2\""), "");
    EXPECT_EQ(run("key Space"), "");
    EXPECT_EQ(run("type \"3\""), "");
    // The fifth cell is left out of the comparison because nothing typed reaches it.
    EXPECT_EQ(shown(f_).substr(0, 4), "12 3");
}

TEST_F(TextFields, DecimalFieldsTakeThePoint) {
    build('R', 6, 19, '2');
    EXPECT_EQ(run("key Home"), "");
    EXPECT_EQ(run("key Insert"), "");
    EXPECT_EQ(run("type \"1.5x\""), "");
    EXPECT_EQ(shown(f_).substr(0, 3), "1.5");
}

TEST_F(TextFields, LeftAndRightStayInTheFieldWhileUpAndTabMoveOn) {
    build('X', 6, 19);
    EXPECT_EQ(run("key Right"), "");
    EXPECT_TRUE(hasFocus(f_));
    EXPECT_EQ(textData(f_)->kltIndex, 1);
    EXPECT_EQ(run("key Up"), "");
    EXPECT_TRUE(hasFocus(g_));
    EXPECT_EQ(run("key Shift+Tab"), "");
    EXPECT_TRUE(hasFocus(f_));
}

TEST_F(TextFields, LoadingShowsStoredValuesAndCheckOrStoreResetTheCaret) {
    build('X', 6, 19);
    EXPECT_EQ(run("type \"ab\""), "");
    pm::WinSendMsg(fieldWindow(f_), interp::AM_CHECK_VALUE, pm::MPVOID, pm::MPVOID);
    // The check leaves the caret in the last of the six cells, and the store takes it back to the
    // first.
    EXPECT_EQ(textData(f_)->kltIndex, 5);
    pm::WinSendMsg(fieldWindow(f_), interp::AM_STORE_VALUE, pm::MPVOID, pm::MPVOID);
    EXPECT_EQ(textData(f_)->kltIndex, 0);
    EXPECT_EQ(storedText(f_), "ab    ");
    // Changes the stored value behind the window, which AM_SHOW_VALUE then loads.
    setText(f_, "zz");
    pm::WinSendMsg(fieldWindow(f_), interp::AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID);
    EXPECT_EQ(shown(f_), "zz    ");
}

TEST_F(TextFields, ALongTextSlidesToKeepTheCaretVisible) {
    // 20 characters in a window 8 cells wide.
    w_ = window(1, 1, 60, 20);
    f_ = field('X', 20, 20, ' ', "LONG");
    place(w_, f_, 10, 15, 8, 1, 19, 1);
    install();
    int steps = 0;
    screens::setScrollStepHook([&] { ++steps; });
    declareAndShow(w_);
    accept(1);
    EXPECT_EQ(run("type \"abcdefghijklmn\""), "");
    // The hook refers to the local steps, so it must be removed before the test returns.
    screens::setScrollStepHook(nullptr);
    const screens::_ZepHebrStrData* d = textData(f_);
    // Fourteen characters do not fit in 8 cells, so the left edge must have moved.
    EXPECT_GT(d->LeftChar, 0);
    EXPECT_LE(d->LeftChar, d->kltIndex);
    EXPECT_GE(d->RightChar, d->kltIndex);
    EXPECT_EQ(steps, d->LeftChar);  // one character per step
}

}  // namespace
