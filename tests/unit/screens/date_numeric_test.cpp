// Date and time fields (digits only, separators fixed) and the calculator-style numeric field.
#include "screen_fixture.h"

#include "pm/backend/headless_display.h"

namespace {

class DateFields : public screens_test::ScreenTest {
  protected:
    // Builds a window with one field and brings it up, ready for input. A text field ('X') is
    // stored in as many bytes as it shows; for other types the stored width comes from the type,
    // so a 'D' field showing 10 characters is stored in fewer.
    void build(char type, std::uint16_t length, char subtype = 'D') {
        const short w = window(1, 1, 60, 20);
        f_ = field(type, static_cast<std::uint16_t>(type == 'X' ? length : values::storedWidth(type)), length,
                   subtype, "WHEN");
        place(w, f_, 10, 15, length + 1.0f, 1, 99, 1);
        install();
        declareAndShow(w);
        accept(1);
    }
    // The length comes from Size, so blanks are kept and no terminator is relied on.
    std::string visible() const { return std::string(dateData(f_)->String, dateData(f_)->Size); }
    short f_ = 0;
};

TEST_F(DateFields, DigitsTypedInInsertModeSkipTheSeparators) {
    build('D', 10);
    EXPECT_EQ(run("type \"25122024\""), "");
    EXPECT_EQ(visible(), "25/12/2024");
    EXPECT_EQ(run("key Enter"), "");
    const std::uint8_t* stored = nullptr;
    values::readFieldValue(f_, 4, &stored);
    // The date is stored as four numbers: century, year in the century, month, day. 25/12/2024
    // gives 20, 24, 12, 25.
    EXPECT_EQ(stored[0], 20);
    EXPECT_EQ(stored[1], 24);
    EXPECT_EQ(stored[2], 12);
    EXPECT_EQ(stored[3], 25);
}

TEST_F(DateFields, AFullDateTakesANewDigitOnlyWhenItsLastDigitIsZero) {
    build('D', 10);
    EXPECT_EQ(run("type \"25122020\""), "");
    EXPECT_EQ(run("key Home"), "");
    // The digits 25122020 move one place right behind the new 1 and the final 0 falls off, leaving
    // 12512202. Month 51 is let through, since typing does not check the calendar.
    EXPECT_EQ(run("type \"1\""), "");
    EXPECT_EQ(visible(), "12/51/2202");  // the last 0 dropped out
    const int before = traceCount("alarm WA_WARNING");
    // The last digit is now 2, so there is no room to insert: the text stays and one warning
    // sounds.
    EXPECT_EQ(run("type \"9\""), "");
    EXPECT_EQ(visible(), "12/51/2202");
    EXPECT_EQ(traceCount("alarm WA_WARNING"), before + 1);
}

TEST_F(DateFields, AClickOnASeparatorSoundsItsToneAndLandsOnTheDigitBefore) {
    build('D', 10);
    // Drops the tones sounded while the window was built, so the one found below comes from the
    // click.
    session_.display().clearTones();
    // The separator's cell: text area from 4 px, cells 8 px wide; the '/' is cell 2.
    const pm::RECTL r = pm::windowScreenRect(fieldWindow(f_));
    // The click lands 23 px from the left edge, inside cell 2, which spans 20 to 27.
    EXPECT_EQ(run("click " + std::to_string(r.xLeft + 4 + 2 * 8 + 3) + " " + std::to_string(r.yBottom + 8)),
              "");
    const auto& tones = session_.display().tones();
    EXPECT_NE(std::find(tones.begin(), tones.end(), pm::HeadlessDisplay::Tone{120, 200}), tones.end());
    EXPECT_EQ(dateData(f_)->kltIndex, 1);
    EXPECT_EQ(dateData(f_)->kltIndexInv, 1);
}

TEST_F(DateFields, AnEmptyTimeFieldShowsItsSeparatorBetweenBlanks) {
    build('X', 5, 'T');
    EXPECT_EQ(visible(), "  :  ");
    EXPECT_EQ(run("type \"0930\""), "");
    EXPECT_EQ(visible(), "09:30");
}

// A text kept as a date may be stored in far more bytes than the window shows: the window takes
// only what it shows.
TEST_F(DateFields, ATextStoredLongerThanAnyWindowShowsItsFirstCharacters) {
    // Set up by hand because build() gives a text field equal stored and shown lengths, while this
    // one needs 1000 bytes stored and 10 shown.
    const short w = window(1, 1, 60, 20);
    f_ = field('X', 1000, 10, 'D', "LONGDATE");
    place(w, f_, 10, 15, 11, 1, 99, 1);
    install();
    setText(f_, "24/12/2026");
    declareAndShow(w);
    accept(1);
    EXPECT_EQ(visible(), "24/12/2026");
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(storedText(f_).substr(0, 10), "24/12/2026");
}

// A display wider than any date: the window keeps its cells and the check reads only those.
TEST_F(DateFields, ADateWiderThanItsWindowIsCheckedOnWhatTheWindowHolds) {
    build('X', 64, 'D');
    EXPECT_EQ(run("type \"7\""), "");
    EXPECT_EQ(run("key Enter"), "");
    // Of the 64 characters asked for, the window holds 12 at most.
    EXPECT_LE(dateData(f_)->Size, 12);
}

TEST_F(DateFields, AnImpossibleDateIsRefusedAndKeepsTheInput) {
    build('D', 10);
    EXPECT_EQ(run("type \"31022024\""), "");
    // Empties the record of resumes left by the set-up, so an entry after Enter could only mean
    // that the bad date was accepted.
    screens_test::resumes().clear();
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_TRUE(screens_test::resumes().empty());
    EXPECT_TRUE(hasFocus(f_));
    EXPECT_EQ(visible(), "31/02/2024");
    EXPECT_GE(traceCount("alarm WA_ERROR"), 1);
}

class NumericFields : public screens_test::ScreenTest {
  protected:
    // The stored width follows from the type alone. The subtype sets the decimals shown: '0' gives
    // a whole number, '2' gives 0.00.
    void build(char type, std::uint16_t width, char subtype = '0') {
        const short w = window(1, 1, 60, 20);
        f_ = field(type, static_cast<std::uint16_t>(values::storedWidth(type)), width, subtype, "AMOUNT");
        place(w, f_, 10, 15, width + 1.0f, 1, 99, 1);
        install();
        declareAndShow(w);
        accept(1);
    }
    short f_ = 0;
};

TEST_F(NumericFields, DigitsEnterAtTheRightAndPushTheOthersLeft) {
    build('I', 6);
    EXPECT_EQ(shown(f_), "     0");
    EXPECT_EQ(run("type \"123\""), "");
    EXPECT_EQ(shown(f_), "   123");
    // The caret stays on the last of the six cells while digits move left past it.
    EXPECT_EQ(textData(f_)->kltIndex, 5);
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(number(f_), 123);
}

TEST_F(NumericFields, AMinusGoesOnlyLeftOfTheWholeNumber) {
    build('L', 6);
    EXPECT_EQ(run("key Backspace"), "");
    EXPECT_EQ(run("type \"12\""), "");
    const int before = traceCount("alarm WA_WARNING");
    EXPECT_EQ(run("type \"-\""), "");  // right of a digit
    EXPECT_EQ(shown(f_), "    12");
    EXPECT_EQ(traceCount("alarm WA_WARNING"), before + 1);
    // The caret goes from cell 5 over the digit in cell 4 to the blank in cell 3, where the minus
    // is then placed.
    EXPECT_EQ(run("key Left"), "");
    EXPECT_EQ(run("key Left"), "");  // onto the blank left of the number
    EXPECT_EQ(run("type \"-\""), "");
    EXPECT_EQ(shown(f_), "   -12");
    EXPECT_EQ(run("type \"-\""), "");  // a second minus
    EXPECT_EQ(shown(f_), "   -12");
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(number(f_), -12);
}

TEST_F(NumericFields, ThePointMovesTheCaretBetweenTheIntegerPartAndThePoint) {
    build('F', 8, '2');
    EXPECT_EQ(shown(f_), "    0.00");
    const std::int16_t start = textData(f_)->kltIndex;
    EXPECT_EQ(start, 4);  // the last digit before the point
    EXPECT_EQ(run("type \".\""), "");
    EXPECT_EQ(textData(f_)->kltIndex, 5);
    EXPECT_EQ(run("type \".\""), "");
    EXPECT_EQ(textData(f_)->kltIndex, 4);
    EXPECT_EQ(run("type \"12\""), "");
    EXPECT_EQ(shown(f_), "   12.00");
    // The point moves the caret from the integer part to cell 5, so the 5 fills the first decimal
    // place and the second keeps its 0.
    EXPECT_EQ(run("type \".5\""), "");
    EXPECT_EQ(shown(f_), "   12.50");
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_DOUBLE_EQ(number(f_), 12.5);
}

TEST_F(NumericFields, ABlankFieldStoresZero) {
    const short w = window(1, 1, 60, 20);
    const short b = field('B', 1, 4, '0', "BYTE");
    const short i = field('I', 2, 5, '0', "INT");
    place(w, b, 10, 15, 5, 1, 21, 1);
    place(w, i, 10, 13, 6, 1, 21, 1);
    install();
    // Values other than zero are set first, so that reading 0 at the end proves the blank text was
    // really stored.
    setNumber(b, 7);
    setNumber(i, 9);
    declareAndShow(w);
    accept(1);
    for (short f : {b, i}) {
        // Blanks are written straight into the window's text, bypassing the keyboard handling, and
        // the store message is then sent directly.
        std::memset(textData(f)->String, ' ', static_cast<std::size_t>(textData(f)->Size));
        EXPECT_EQ(pm::WinSendMsg(fieldWindow(f), interp::AM_STORE_VALUE, pm::MPVOID, pm::MPVOID),
                  pm::MRESULT{});
        EXPECT_EQ(number(f), 0) << f;
    }
}

TEST_F(NumericFields, InitializePutsTheCaretBackOnItsStartCell) {
    build('F', 8, '2');
    // Moves the caret off its start cell 4, or the check after AM_INITIALIZE would prove nothing.
    EXPECT_EQ(run("key Right"), "");
    EXPECT_EQ(textData(f_)->kltIndex, 5);
    pm::WinSendMsg(fieldWindow(f_), interp::AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
    EXPECT_EQ(textData(f_)->kltIndex, 4);
}

TEST_F(NumericFields, TooManyIntegerDigitsAreRefused) {
    build('F', 6, '2');  // room for two integer digits before ".00"
    EXPECT_EQ(run("type \"123\""), "");
    // Three digits, the point and two decimals fill all six cells, so the next digit is refused
    // with a warning.
    EXPECT_EQ(shown(f_), "123.00");
    const int before = traceCount("alarm WA_WARNING");
    EXPECT_EQ(run("type \"4\""), "");
    EXPECT_EQ(traceCount("alarm WA_WARNING"), before + 1);
}

}  // namespace
