/*
 * Checks the byte and string helpers on small hand-made areas, mostly through tables of cases run
 * in a loop. Many helpers take a length whose zero or negative value changes its meaning, so the
 * same text is passed with several lengths. Some destinations are prefilled with a marker and some
 * areas are allocated at their exact size, so that one byte too many shows up. The recorded beeps
 * are state outside the tests, which the file id test clears before and after use.
 */
#include "values/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pm/os/beep.h"

namespace values {
namespace {

struct SizeCase {
    short sLen;
    short expected;
};

TEST(StringSize, FollowsTheLengthConvention) {
    // "AB" then its terminator, then bytes that must not count.
    const char area[8] = {'A', 'B', '\0', 'x', 'y', 'z', 'w', 'v'};
    // Zero counts the string with its terminator (2 + 1 = 3), a positive length caps that count,
    // so 5 gives 3 and 2 gives 2, and a negative one is taken as its absolute value whatever the
    // bytes hold.
    for (const SizeCase& c : {SizeCase{0, 3}, {5, 3}, {2, 2}, {3, 3}, {-5, 5}, {-1, 1}}) {
        short size = -99;
        EXPECT_EQ(sSize(area, c.sLen, &size), c.expected) << "sLen " << c.sLen;
        EXPECT_EQ(size, c.expected) << "sLen " << c.sLen;
    }
}

TEST(StringSize, PositiveLengthNeverLooksPastItsBytes) {
    // No terminator within the 4 bytes: the size is 4 and nothing past them is read (ASan checks).
    const char* area = new char[4]{'A', 'B', 'C', 'D'};
    short size = 0;
    EXPECT_EQ(sSize(area, 4, &size), 4);
    delete[] area;
}

TEST(StringMove, PositiveLengthIsExactOtherwiseTheStringSize) {
    const char source[6] = {'A', 'B', '\0', 'x', 'y', 'z'};
    struct Case {
        short sLen;
        std::size_t copied;
    };
    // Unlike sSize, a positive length is not cut at the terminator here: 5 copies 'x' and 'y' as
    // well, where sSize would answer 3.
    for (const Case& c : {Case{5, 5}, {0, 3}, {-4, 4}}) {
        char destination[8];
        std::memset(destination, '#', sizeof destination);
        sMove(source, c.sLen, destination);
        EXPECT_EQ(std::memcmp(destination, source, c.copied), 0) << "sLen " << c.sLen;
        // The first byte after the copied ones must still hold the fill, which catches a move that
        // runs one byte too far.
        EXPECT_EQ(destination[c.copied], '#') << "sLen " << c.sLen;
    }
}

TEST(StringMove, MoverShiftsRightWithinOneArea) {
    char area[8] = "ABCDE";
    // Source and destination overlap by three bytes, so the copy has to start from the end. Going
    // forward, 'C' would be overwritten before it was read and the result would be "ABABABA".
    sMover(area, -5, area + 2);
    EXPECT_EQ(std::string(area, 7), "ABABCDE");
    // And sMove shifts left within one area.
    char left[8] = "ABCDE";
    // Four bytes move down by one, so the last 'E' is left in place and appears twice.
    sMove(left + 1, -4, left);
    EXPECT_EQ(std::string(left, 5), "BCDEE");
}

TEST(StringSpace, BlanksExactlyNBytesAndNothingForNoLength) {
    char area[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    sSpace(area + 1, 3);
    EXPECT_EQ(std::string(area, 6), "a   ef");
    sSpace(area, 0);
    sSpace(area, -4);
    EXPECT_EQ(area[0], 'a');
}

TEST(StringCompare, LengthDecidesWhetherTheTerminatorTakesPart) {
    struct Case {
        const char* a;
        const char* b;
        short sLen;
        int sign;
    };
    const Case cases[] = {
        {"ABC", "ABCD", 0, -1},       // terminator against 'D'
        {"ABC", "ABCD", 3, 0},        // exactly three bytes
        {"ABC", "ABC", 0, 0},         // equal strings match
        {"ABD", "ABC", -3, 1},        // exact count
        {"AB\xE0", "AB\x41", -3, 1},  // bytes compare unsigned: 0xE0 (a Hebrew letter) above 'A'
    };
    for (const Case& c : cases) {
        short result = 99;
        const short returned = sComp(c.a, c.sLen, c.b, &result);
        EXPECT_EQ(returned, result);
        // Reduced to -1, 0 or 1 before comparing, so that the test depends on the sign of the
        // result and not on its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b << " sLen " << c.sLen;
    }
    short result = 99;
    sCompl("\xE0", 1, "A", &result);
    EXPECT_GT(result, 0);
    // Length 0 compares no bytes in sCompl and gives equality, whereas in sComp it means the whole
    // string with its terminator.
    sCompl("X", 0, "Y", &result);
    EXPECT_EQ(result, 0);
}

TEST(StringIndex, FindsTheFirstPositionWithinTheLimit) {
    struct Case {
        const char* text;
        short len1;
        const char* pattern;
        short len2;
        short found;
        short pos;
    };
    // A match must lie wholly inside len1: "CA" occupies bytes 2 and 3, so it is found with a
    // limit of 4 but not with 3. A len2 of 2 cuts "CAB" down to "CA". On failure pos is 0, as for
    // a match at the start, so the return value has to be checked first.
    const Case cases[] = {
        {"ABCABC", 0, "CA", 0, 1, 2}, {"ABCABC", 0, "XY", 0, 0, 0},  {"ABCABC", 0, "ABC", 0, 1, 0},
        {"ABCABC", 4, "BC", 2, 1, 1}, {"ABCABC", 4, "CA", 2, 1, 2},  {"ABCABC", 3, "CA", 2, 0, 0},
        {"AB", 0, "ABC", 0, 0, 0},    {"ABCABC", 0, "CAB", 2, 1, 2},
    };
    for (const Case& c : cases) {
        short pos = -7;
        EXPECT_EQ(sIndex(c.text, c.len1, c.pattern, c.len2, &pos), c.found) << c.text << " " << c.pattern;
        EXPECT_EQ(pos, c.pos) << c.text << " " << c.pattern;
    }
}

TEST(StringAdd, AppendsAtThePositionTheLengthGives) {
    struct Case {
        short sLen1;
        const char* expected;
    };
    // Destination "AB" + terminator + padding; source "xy" copied with its terminator (sLen2 0).
    const Case cases[] = {
        {0, "ABxy"},  // at the string length
        {5, "ABxy"},  // min(5, 3) - 1 = 2
        {2, "Axy"},   // min(2, 3) - 1 = 1: the last counted byte is overwritten
        {-3, "AB"},   // at 3, after the terminator: the string itself is unchanged
    };
    for (const Case& c : cases) {
        // The dots stand where a terminator must be written by sAdd; if it were not, they would
        // show up in the compared string. The final zero keeps that comparison inside the array.
        char destination[10] = {'A', 'B', '\0', '.', '.', '.', '.', '.', '.', '\0'};
        sAdd(destination, c.sLen1, "xy", 0);
        EXPECT_STREQ(destination, c.expected) << "sLen1 " << c.sLen1;
    }
    // The string comparison in the loop stops at the old terminator and can't see what was put
    // behind it, so the negative length is run again and read from offset 3.
    char destination[10] = {'A', 'B', '\0', '.', '.', '.', '.', '.', '.', '\0'};
    sAdd(destination, -3, "xy", 0);
    EXPECT_STREQ(destination + 3, "xy");
}

TEST(StringTrim, LastByteThatIsNeitherBlankNorZero) {
    struct Case {
        const char* area;
        short n;
        short expected;
    };
    // The result is an index, so -1 stands for nothing left, including a length of 0. Blanks and
    // zeros may be mixed: in "A B\0 " both trailing bytes are skipped and 'B' at 2 is the answer.
    const Case cases[] = {
        {"AB  ", 4, 1}, {"    ", 4, -1}, {"A\0\0\0", 4, 0}, {"A B\0 ", 5, 2}, {"ABCD", 2, 1}, {"ABCD", 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(strim(c.area, c.n), c.expected) << '"' << c.area << '"';
}

TEST(StringLastChar, StopsAtTheLastNonBlankButNotBelowStartPlusOne) {
    struct Case {
        const char* area;
        short start;
        short end;
        short expected;
    };
    // The result is one past the last non-blank byte, so "AB  " gives 2. A zero byte is not a
    // blank here, unlike in strim, which is why "AB\0\0" gives 4.
    const Case cases[] = {
        {"AB  ", 0, 4, 2}, {"    ", 0, 4, 1}, {"AB  ", 2, 4, 3}, {"AB\0\0", 0, 4, 4}, {"ABCD", 0, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StLastChar(c.area, c.start, c.end), c.expected) << '"' << c.area << "\" from " << c.start;
}

TEST(StringReverse, ReversesUpToTheLastNonPaddingByte) {
    struct Case {
        std::string area;
        std::string expected;
    };
    // Trailing blanks and zeros keep their place while inner blanks move with the text. The last
    // case passes its length to the string constructor, which would otherwise stop at the zero
    // byte.
    const Case cases[] = {
        {"ABC  ", "CBA  "},
        {"     ", "     "},
        {"A    ", "A    "},
        {"AB", "BA"},
        {std::string("AB C\0", 5), std::string("C BA\0", 5)},
    };
    for (const Case& c : cases) {
        std::string area = c.area;
        ReversStrings(area.data(), static_cast<short>(area.size()));
        EXPECT_EQ(area, c.expected);
    }
    // Zeroed beforehand, so the fourth byte ends the string whether or not sTurn writes a
    // terminator.
    char turned[4] = {};
    sTurn("ABC", 3, turned);
    EXPECT_STREQ(turned, "CBA");
}

TEST(StringClean, RemovesLeadingAndTrailingCharacter) {
    struct Case {
        const char* s;
        char c;
        const char* expected;
    };
    const Case cases[] = {
        {"**AB*C**", '*', "AB*C"}, {"***", '*', ""}, {"", '*', ""}, {"AB", '*', "AB"}, {"  x ", ' ', "x"},
    };
    for (const Case& c : cases) {
        // CleanStrEndZ edits in place, so each literal is first copied to a writable buffer.
        char s[16];
        std::strcpy(s, c.s);
        CleanStrEndZ(s, c.c);
        EXPECT_STREQ(s, c.expected) << '"' << c.s << '"';
    }
}

TEST(StringToken, FindsWholeTokensOfADelimitedList) {
    const char* list = "HEBREW ENGLISH GERMAN ";
    struct Case {
        const char* list;
        short len1;
        const char* word;
        short found;
        short number;
    };
    // Numbers start at 1 and 0 means not found. "ENG" and "REW" are the front and back of real
    // tokens, so both borders must be checked. The empty token in "A,,B" is counted, which makes
    // 'B' number 3.
    const Case cases[] = {
        {list, 0, "HEBREW", 1, 1},
        {list, 0, "ENGLISH", 1, 2},
        {list, 0, "GERMAN", 1, 3},
        {list, 0, "ENG", 0, 0},
        {list, 0, "REW", 0, 0},
        {"A,,B", 0, "B", 1, 3},
        // A fixed-width list with no terminator: its end closes the last token.
        {"ONE TWO", 7, "TWO", 1, 2},
    };
    for (const Case& c : cases) {
        short number = -1;
        const char delimiter = std::strchr(c.list, ',') ? ',' : ' ';
        EXPECT_EQ(sTokenIndex(c.list, c.len1, c.word, 0, delimiter, &number), c.found) << c.word;
        EXPECT_EQ(number, c.number) << c.word;
    }
}

TEST(StringToken, EndOfAFixedWidthListIsNotReadPast) {
    // Seven bytes on the heap without a terminator, so a read at index 7 leaves the allocation and
    // a memory checker can report it.
    char* list = new char[7];
    std::memcpy(list, "ONE TWO", 7);
    short number = 0;
    EXPECT_EQ(sTokenIndex(list, 7, "TWO", 3, ' ', &number), 1);
    EXPECT_EQ(number, 2);
    delete[] list;
}

TEST(StringToken, FindsFixedWidthEntries) {
    struct Case {
        const char* word;
        short found;
        short number;
    };
    // Entries of three bytes; "BCA" straddles two entries and must not match.
    for (const Case& c : {Case{"ABC", 1, 0}, {"DEF", 1, 1}, {"GHI", 1, 2}, {"BCD", 0, 0}, {"XYZ", 0, 0}}) {
        // Entry numbers start at 0 here, not at 1 as in sTokenIndex, and a miss also gives 0. The
        // start value of -1 shows that the number is written in both cases.
        short number = -1;
        EXPECT_EQ(sTokenNIndex("ABCDEFGHI", 0, c.word, 3, &number), c.found) << c.word;
        EXPECT_EQ(number, c.number) << c.word;
    }
    short number = -1;
    EXPECT_EQ(sTokenNIndex("ABCDEFGHI", 9, "", 0, &number), 0);  // no entry width: nothing to find
}

TEST(FileId, MapsDigitsAndCapitalsAndBeepsOnAnythingElse) {
    struct Case {
        char c;
        short expected;
    };
    // Beeps recorded earlier would break the check that valid characters cause none, and the later
    // count of exactly five.
    pm::clearRecordedBeeps();
    for (const Case& c : {Case{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}})
        EXPECT_EQ(TransFileId(c.c), c.expected);
    EXPECT_TRUE(pm::recordedBeeps().empty());
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range that is off by
    // one at either end.
    for (char c : {'a', '@', '[', ' ', '\0'}) EXPECT_EQ(TransFileId(c), -1) << int(c);
    ASSERT_EQ(pm::recordedBeeps().size(), 5u);
    EXPECT_EQ(pm::recordedBeeps().front(), (pm::Beep{300, 300}));
    pm::clearRecordedBeeps();
}

}  // namespace
}  // namespace values
