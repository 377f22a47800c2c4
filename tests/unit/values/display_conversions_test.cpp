/*
 * Checks how stored field values become display text and how typed text becomes stored values
 * again, first on loose bytes and then on fields of a table. A format of type, subtype and width
 * steers both directions, and storeWorkingValue and workingValue supply and read the stored side.
 * The size passed along limits the text buffer. TransNum2Text, TransText2Num and TransField return
 * 0 for success and 1 for a refusal, the reverse of the date and time conversions that work in
 * place. Many buffers start out filled with a marker, so that bytes a call did or did not write
 * can be told apart.
 */
#include "values/display_conversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field_table_fixture.h"
#include "task/field_storage.h"
#include "values/value_conversions.h"

namespace values {
namespace {

// What the subtype means depends on the type: a digit gives a number's decimals, 'D' or 'A' a
// date's order, and 'H' marks Hebrew text. The width counts characters of text, not stored bytes.
task::_FldFormat format(char type, char subType, std::uint16_t width) {
    task::_FldFormat f;
    f.cType = type;
    f.cSubType = subType;
    f.sLength = width;
    return f;
}

// Gives back the whole buffer, but only the type's own leading bytes have a meaning, two of them
// for 'I'. Cut the result before comparing it byte for byte.
std::vector<std::uint8_t> storedOf(char type, double v) {
    std::uint8_t out[kStoredValueBuffer];
    storeWorkingValue(type, v, out);
    return {out, out + kStoredValueBuffer};
}

// The buffer is exactly as large as displayTextCapacity says and is filled with '#', so the string
// built from it relies on a terminator being written within that capacity.
std::string display(const std::vector<std::uint8_t>& stored, const task::_FldFormat& fmt) {
    std::vector<char> text(displayTextCapacity(fmt), '#');
    EXPECT_EQ(TransNum2Text(stored.data(), text.data(), fmt, text.size()), 0);
    return std::string(text.data());
}

TEST(NumberText, RightAlignedInTheWidthWithTheSubtypesDecimals) {
    struct Case {
        task::_FldFormat fmt;
        double v;
        const char* text;
    };
    // Exact halves go to the even digit: 2.5 without decimals gives 2, and 0.25 with one gives
    // 0.2. -1.0005 has no exact double, and the nearest one lies just short of the half, so it
    // shows as -1.000. Width 0 means no padding at all.
    const Case cases[] = {
        {format('I', ' ', 6), -5, "    -5"},
        {format('I', ' ', 6), 32767, " 32767"},
        {format('B', ' ', 4), -128, "-128"},
        {format('B', ' ', 4), 7, "   7"},
        {format('L', ' ', 11), 123456789, "  123456789"},
        {format('F', '2', 10), 3.14159, "      3.14"},
        {format('F', '0', 4), 2.5, "   2"},  // printf rounds half to even
        {format('M', '3', 8), -1.0005, "  -1.000"},
        {format('R', '1', 6), 0.25, "   0.2"},
        {format('F', ' ', 5), 12.75, "   13"},  // a subtype that is no digit shows no decimals
        {format('I', ' ', 0), 42, "42"},
        // The width is a minimum: longer renderings come out whole.
        {format('L', ' ', 4), 123456789, "123456789"},
        {format('F', '2', 6), 1e10, "10000000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display(storedOf(c.fmt.cType, c.v), c.fmt), c.text) << c.fmt.cType << " " << c.v;
}

TEST(NumberText, TheLargestNumbersFitTheCapacity) {
    const task::_FldFormat fmt = format('F', '9', 10);
    // The largest double has 309 digits before the point, so the text is 1 for the sign + 309 + 1
    // for the point + 9 decimals = 320 characters. The point is therefore at index 310. The width
    // of 10 does not hold any of it back.
    const std::string text = display(storedOf('F', -1.7976931348623157e308), fmt);
    EXPECT_EQ(text.size(), 320u);
    EXPECT_EQ(text.substr(0, 4), "-179");
    EXPECT_EQ(text.substr(310), ".000000000");
}

TEST(NumberText, ARenderingTheBufferCannotHoldShowsAsterisksNotACutNumber) {
    const task::_FldFormat fmt = format('L', ' ', 6);
    // Nine digits do not fit in eight bytes. The asterisks fill the field's width of 6 and not the
    // buffer, so the reader sees that the number is missing instead of a wrong, shorter one.
    const auto stored = storedOf('L', 123456789);
    char text[8];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(TransNum2Text(stored.data(), text, fmt, sizeof text), 0);
    EXPECT_STREQ(text, "******");
    // Exactly as wide as the buffer: whole, without a terminator.
    char exact[9];
    std::memset(exact, '#', sizeof exact);
    // No terminator is written when the text fills the buffer, so the result has to be read by its
    // length.
    EXPECT_EQ(TransNum2Text(stored.data(), exact, fmt, 9), 0);
    EXPECT_EQ(std::string(exact, 9), "123456789");
}

TEST(DateTimeText, StoredDatesAndTimesAsText) {
    struct Case {
        task::_FldFormat fmt;
        std::vector<std::uint8_t> stored;
        const char* text;
    };
    // For dates and times the width selects the form: 10 or 7 for a date, 8 or 5 for a time. The
    // short time form leaves the seconds out, so 9, 5, 30 shows as "09:05".
    const Case cases[] = {
        {format('D', 'D', 10), {19, 99, 12, 31}, "31/12/1999"},
        {format('D', 'A', 10), {19, 99, 12, 31}, "12/31/1999"},
        {format('D', 'D', 7), {19, 92, 5, 1}, "05/1992"},
        {format('D', 'D', 10), {0, 0, 0, 0}, "00/00/0000"},
        {format('T', ' ', 8), {0, 0, 0}, "00:00:00"},
        {format('T', ' ', 5), {9, 5, 30}, "09:05"},
    };
    for (const Case& c : cases) {
        char text[16];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(TransNum2Text(c.stored.data(), text, c.fmt, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
    }
    // No text form for this width or order: refused, with an empty text.
    const std::uint8_t date[4] = {19, 99, 12, 31};
    // Starts with old content to show that a refusal empties the text, so a caller that ignores
    // the result does not display what was there before.
    char text[16] = "junk";
    EXPECT_EQ(TransNum2Text(date, text, format('D', 'D', 8), sizeof text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(TransNum2Text(date, text, format('D', 'Q', 10), sizeof text), 1);
    EXPECT_EQ(TransNum2Text(date, text, format('T', ' ', 6), sizeof text), 1);
    EXPECT_EQ(TransNum2Text(date, text, format('Z', ' ', 6), sizeof text), 1);
}

TEST(TextFields, HebrewIsStoredInReadingOrderAndShownReversed) {
    const task::_FldFormat hebrew = format('X', 'H', 5);
    // The whole width is reversed, blanks included: "321" and two blanks become two blanks and
    // "123". The trailing blanks of the stored text thus turn into the padding that aligns it to
    // the right, and reversing again restores the stored bytes exactly.
    const std::uint8_t stored[5] = {'3', '2', '1', ' ', ' '};
    char text[6];
    EXPECT_EQ(TransNum2Text(stored, text, hebrew, sizeof text), 0);
    EXPECT_STREQ(text, "  123");
    std::uint8_t back[5] = {};
    EXPECT_EQ(TransText2Num(text, back, hebrew, sizeof text), 0);
    EXPECT_EQ(std::memcmp(back, stored, 5), 0);
    // Hebrew letters (CP862 0x80-0x9A) are bytes like any other.
    const std::uint8_t shalom[5] = {0x99, 0x8B, 0x85, 0x8C, ' '};
    EXPECT_EQ(TransNum2Text(shalom, text, hebrew, sizeof text), 0);
    EXPECT_EQ(std::string(text), std::string("\x20\x8C\x85\x8B\x99"));
}

TEST(TextFields, PlainTextStopsAtAZeroByteAndIsZeroPadded) {
    const task::_FldFormat plain = format('X', ' ', 6);
    // The bytes behind the zero must not reach the text.
    const std::uint8_t stored[6] = {'A', 'B', 0, 'C', 'D', 'E'};
    char text[7];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(TransNum2Text(stored, text, plain, sizeof text), 0);
    // Compared with an explicit length, since a plain string comparison would end at the first
    // zero and miss the padding.
    EXPECT_EQ(std::string(text, 7), std::string("AB\0\0\0\0\0", 7));
    // A buffer of exactly the width holds the text without a terminator.
    char exact[6];
    const std::uint8_t full[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
    EXPECT_EQ(TransNum2Text(full, exact, plain, sizeof exact), 0);
    EXPECT_EQ(std::string(exact, 6), "ABCDEF");

    std::uint8_t back[6];
    // The marker shows that all six bytes are written: the four after "XY" become zeros, not
    // blanks. The size of 3 counts the terminator of "XY".
    std::memset(back, '#', sizeof back);
    EXPECT_EQ(TransText2Num("XY", back, plain, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 6), std::string("XY\0\0\0\0", 6));
}

// stored lists just the bytes that the type occupies, and only those are compared.
struct InputCase {
    task::_FldFormat fmt;
    const char* text;
    std::vector<std::uint8_t> stored;  // empty: rejected
};

// Runs one typed text through the conversion and checks either the stored bytes or the refusal.
// Since the output starts as 0xAA, a first byte that still holds it after a refusal shows that
// storing did not begin.
void expectInput(const InputCase& c) {
    std::uint8_t out[kStoredValueBuffer];
    std::memset(out, 0xAA, sizeof out);
    const short result = TransText2Num(c.text, out, c.fmt, std::strlen(c.text) + 1);
    SCOPED_TRACE(::testing::Message()
                 << c.fmt.cType << c.fmt.cSubType << c.fmt.sLength << " \"" << c.text << '"');
    if (c.stored.empty()) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out[0], 0xAA);  // nothing stored
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.stored.size()), c.stored);
    }
}

TEST(TextInput, NumbersAreReadAndRangeChecked) {
    // Cuts the stored form to the two bytes of an 'I', because expectInput compares as many bytes
    // as the case lists.
    const auto I = [](double v) {
        const auto s = storedOf('I', v);
        return std::vector<std::uint8_t>(s.begin(), s.begin() + 2);
    };
    // Reading stops at the first character that cannot belong to a number, and text without a
    // number counts as 0. The fraction is cut before the range check. For 'I', -32767 is taken and
    // -32768 is not. -1.5 as 'B' becomes -1, stored as 127. 4e38 is more than a four-byte float
    // can hold, so 'R' refuses it. Infinity is out of range for 'I' but is kept by 'F'.
    const InputCase cases[] = {
        {format('I', ' ', 6), "    -5", I(-5)},
        {format('I', ' ', 6), "40000", {}},
        {format('I', ' ', 6), " 40000", {}},
        {format('I', ' ', 6), "-32768", {}},
        {format('I', ' ', 6), "-32767", I(-32767)},
        {format('I', ' ', 6), "12.9", I(12)},
        {format('I', ' ', 6), "-12.9", I(-12)},
        {format('I', ' ', 6), "abc", I(0)},     // no number: 0, not rejected
        {format('I', ' ', 6), "      ", I(0)},  // blanks: 0
        {format('I', ' ', 6), "", I(0)},
        {format('I', ' ', 6), "+7x", I(7)},
        {format('I', ' ', 6), "1e3", I(1000)},
        {format('I', ' ', 6), "1e", I(1)},    // an exponent without digits is not part of the number
        {format('I', ' ', 6), "0x1F", I(0)},  // no hexadecimal
        {format('I', ' ', 6), "nan", I(0)},
        {format('I', ' ', 6), "1e999", {}},     // overflow reads as infinity
        {format('I', ' ', 6), "1e-999", I(0)},  // underflow as zero
        {format('I', ' ', 6), "\t 8", I(8)},
        {format('B', ' ', 4), "-1.5", {127}},  // truncated first, then + 128
        {format('B', ' ', 4), "127", {255}},
        {format('B', ' ', 4), "128", {}},
        {format('B', ' ', 4), "-129", {}},
        {format('L', ' ', 11), "123456789", {0x15, 0xCD, 0x5B, 0x07}},
        {format('L', ' ', 11), "2147483648", {}},
        {format('L', ' ', 11), "-2147483647", {0x01, 0x00, 0x00, 0x80}},
        {format('R', '2', 8), "1.5", {0x00, 0x00, 0xC0, 0x3F}},
        {format('R', '2', 8), "4e38", {}},
        {format('R', '2', 8), "-4e38", {}},
        {format('F', '2', 10), "3.14159", {0x6E, 0x86, 0x1B, 0xF0, 0xF9, 0x21, 0x09, 0x40}},
        {format('F', '2', 10), ".5", {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        {format('M', '2', 10), "-2.5", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
        {format('F', '2', 10),
         "1e999",
         {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},  // infinity, as the C library reads it
        {format('Z', ' ', 4), "1", {}},
    };
    for (const InputCase& c : cases) expectInput(c);
}

TEST(TextInput, DatesAndTimesAreValidated) {
    // The width must name a form that exists, and the text must be at least that long. "31/12" is
    // too short for width 10, while widths 8 and 200 have no date form whatever the text says.
    const InputCase cases[] = {
        {format('D', 'D', 10), "31/12/1999", {19, 99, 12, 31}},
        {format('D', 'A', 10), "31/12/1999", {}},
        {format('D', 'A', 10), "02/29/2000", {20, 0, 2, 29}},
        {format('D', 'D', 10), "29/02/1900", {}},
        {format('D', 'D', 7), "05/1992", {19, 92, 5, 1}},
        {format('D', 'D', 10), "          ", {0, 0, 0, 0}},
        {format('D', 'D', 10), "31/12", {}},  // shorter than the width
        {format('D', 'D', 8), "31/12/99", {}},
        {format('D', 'D', 200), "31/12/1999", {}},
        {format('T', ' ', 5), "24:00", {24, 0, 0}},
        {format('T', ' ', 5), "23:60", {}},
        {format('T', ' ', 8), "12:34:56", {12, 34, 56}},
        {format('T', ' ', 7), "12:34:5", {}},
    };
    for (const InputCase& c : cases) expectInput(c);
}

TEST(TextInput, ReadsNothingPastTheTextSize) {
    // Six characters with no terminator on the heap (ASan watches the read).
    char* text = new char[6];
    // Copied without a terminator, so the size argument is the only thing that marks the end of
    // the text.
    std::memcpy(text, "   -12", 6);
    std::uint8_t out[2];
    EXPECT_EQ(TransText2Num(text, out, format('I', ' ', 6), 6), 0);
    EXPECT_EQ(workingValue('I', out), -12);
    std::memcpy(text, "99/999", 6);
    // The format wants ten characters but only six exist, so the call has to refuse from the size
    // alone. The refusal also matters for out, whose two bytes could not take a stored date of
    // four.
    EXPECT_EQ(TransText2Num(text, out, format('D', 'D', 10), 6), 1);
    delete[] text;
}

TEST(TextRoundTrip, EveryTypeComesBackFromItsOwnText) {
    struct Case {
        task::_FldFormat fmt;
        double v;
    };
    // Each value is one its format can show without loss, such as -1234.5678 with four decimals.
    // That is why the comparison at the end can be exact. The negative limits of 'I' and 'L' fill
    // their widths of 6 and 11 completely.
    for (const Case& c : {Case{format('B', ' ', 4), -77},
                          {format('I', ' ', 6), -32767},
                          {format('L', ' ', 11), -2147483647},
                          {format('F', '4', 12), -1234.5678},
                          {format('R', '2', 9), 98765.25},
                          {format('D', 'D', 10), 730544},
                          {format('D', 'A', 10), 693961},
                          {format('T', ' ', 8), 45296}}) {
        const auto stored = storedOf(c.fmt.cType, c.v);
        // The text comes from the same format that reads it back, so padding and date order have
        // to agree in both directions.
        const std::string text = display(stored, c.fmt);
        std::uint8_t back[kStoredValueBuffer] = {};
        ASSERT_EQ(TransText2Num(text.c_str(), back, c.fmt, text.size() + 1), 0) << text;
        EXPECT_EQ(workingValue(c.fmt.cType, back), c.v) << text;
    }
}

TEST(FieldStyle, NumericFieldWindowsAreRightAligned) {
    struct Case {
        std::uint32_t style;
        char subtype;
        short kind;
        std::uint32_t expected;
    };
    // Kind 6 loses bit 0x0008 before its own bits are set: 0x000F with 'H' becomes 0x2007, and
    // 0x0008 with '1' becomes 0x0002. Kind 9999 only takes bits away: 0xA203 loses 0x8000, 0x2000,
    // 0x0200 and 0x0002 and leaves 0x0001. Kinds 0 and 2 keep the style as it was.
    const Case cases[] = {
        {0x0001, '2', 1, 0x8001}, {0x0001, 'D', 1, 0x0001},
        {0, ' ', 3, 0x8000},      {0, 'T', 10, 0},
        {0, '0', 11, 0x0200},     {0, 'E', 11, 0},
        {0x000F, 'H', 6, 0x2007}, {0x000F, 'D', 6, 0x0007},
        {0x0008, '1', 6, 0x0002}, {0xA203, ' ', 9999, 0x0001},
        {0x1234, ' ', 2, 0x1234}, {0x1234, ' ', 0, 0x1234},
    };
    for (const Case& c : cases) {
        // The style is changed through the pointer, so the constant case is copied first.
        std::uint32_t style = c.style;
        RightFieldStyle(&style, c.subtype, c.kind);
        EXPECT_EQ(style, c.expected) << "kind " << c.kind << " subtype " << c.subtype;
    }
}

// Each test gets a new fixture object and adds the fields it needs itself, so no test depends on
// the fields of another.
class FieldText : public fixture::FieldTable {};

TEST_F(FieldText, ConvertsTheCurrentValueOfScalarsAndVectors) {
    // The arguments after the type and subtype are the display width, the stored length and, for a
    // vector, its number of elements.
    const short amount = addField('I', ' ', 6, 2);
    const short names = addField('X', 'H', 5, 5, 3);  // a vector of three Hebrew texts
    char text[32];

    // A field that was just added reads as 0, shown in its full width.
    EXPECT_EQ(TransField(text, amount, TRANS_FIELD_TO_TEXT, sizeof text), 0);
    EXPECT_STREQ(text, "     0");
    std::strcpy(text, "    -5");
    EXPECT_EQ(TransField(text, amount, TRANS_TEXT_TO_FIELD, sizeof text), 0);
    EXPECT_EQ(TransInpToDouble(amount), -5.0);
    std::strcpy(text, "40000");
    // 40000 is beyond the range of 'I'. The refused text must leave the earlier -5 in place, which
    // the next check reads back.
    EXPECT_EQ(TransField(text, amount, TRANS_TEXT_TO_FIELD, sizeof text), 1);
    EXPECT_EQ(TransInpToDouble(amount), -5.0);  // unchanged

    // Empty vector: no current element either way.
    std::strcpy(text, "junk");
    // A new vector has count 0. Reading it is refused and empties the text, and writing to it is
    // refused as well.
    EXPECT_EQ(TransField(text, names, TRANS_FIELD_TO_TEXT, sizeof text), 1);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "  123");
    EXPECT_EQ(TransField(text, names, TRANS_TEXT_TO_FIELD, sizeof text), 1);

    // Count 2, current 1: the second element.
    task::setVectorCount(names, 2);
    // The current element is counted from 0, so 1 selects the second one.
    task::setVectorCurrent(names, 1);
    // text still holds the "  123" of the refused call above, which is now accepted.
    EXPECT_EQ(TransField(text, names, TRANS_TEXT_TO_FIELD, sizeof text), 0);
    // The elements start 4 bytes into the vector's storage, so element 1 of length 5 is at 4 + 5 =
    // 9. The Hebrew subtype stores the text reversed, and the next check shows that element 0 was
    // not touched.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage(names)) + 4 + 5, 5), "321  ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage(names)) + 4, 5), std::string(5, '\0'));
    char shown[32];
    EXPECT_EQ(TransField(shown, names, TRANS_FIELD_TO_TEXT, sizeof shown), 0);
    EXPECT_STREQ(shown, "  123");
}

TEST_F(FieldText, OtherDirectionsAndFieldNumbersAreRefused) {
    const short amount = addField('L', ' ', 8, 4);
    char text[16] = "7";
    // Only the two named directions are accepted; 0 and 3 are neither of them.
    EXPECT_EQ(TransField(text, amount, 0, sizeof text), 1);
    EXPECT_EQ(TransField(text, amount, 3, sizeof text), 1);
    // The table holds one field here, so -1 and 5 are both outside it.
    EXPECT_EQ(TransField(text, -1, TRANS_TEXT_TO_FIELD, sizeof text), 1);
    EXPECT_EQ(TransField(text, 5, TRANS_FIELD_TO_TEXT, sizeof text), 1);
    // The refused request for text leaves an empty string, and the field still reads 0, so none of
    // the refused calls stored the "7".
    EXPECT_STREQ(text, "");
    EXPECT_EQ(TransInpToDouble(amount), 0.0);
}

TEST_F(FieldText, AFieldShorterThanItsTextKeepsItsOwnLength) {
    // A text field whose stored length is below its display width takes only its own bytes.
    const short code = addField('X', ' ', 8, 3);
    // This field lies directly behind the first one in storage. Its "ZZ" would be overwritten if
    // more than three bytes of the text were stored.
    const short after = addField('X', ' ', 2, 2);
    std::memcpy(storage(after), "ZZ", 2);
    char text[16] = "ABCDEFGH";
    EXPECT_EQ(TransField(text, code, TRANS_TEXT_TO_FIELD, sizeof text), 0);
    // Reads five bytes across both fields: three from the first, then the neighbour's untouched
    // two.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage(code)), 5), "ABCZZ");
    char shown[16];
    EXPECT_EQ(TransField(shown, code, TRANS_FIELD_TO_TEXT, sizeof shown), 0);
    // Reading keeps to the stored length as well: the width is 8, but the text ends after "ABC"
    // and does not run on into "ZZ".
    EXPECT_STREQ(shown, "ABC");
}

}  // namespace
}  // namespace values
