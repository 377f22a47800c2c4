/*
 * Runs tables of typed dates and times through the conversions to stored bytes and back, and
 * stored bytes through the range checks. The conversions work in place: one buffer holds the input
 * and, after a result of 1, the output, so each case gets a fresh buffer. A date is stored as
 * century, year, month and day, one byte each, and a time as hour, minute and second. The
 * conversions return 0 when they refuse, whereas for the two check functions 0 means valid and
 * other numbers tell which part is wrong.
 */
#include "values/date_time_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace values {
namespace {

// Going through unsigned char keeps bytes from 128 up positive where char is signed: 0xFF gives
// 255 and not -1.
std::vector<int> bytesOf(const char* buf, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(buf[i]));
    return v;
}

// order is 'D' for day first or 'A' for month first. len is the length of the text form: 10 with a
// day, 7 for month and year only.
struct DateCase {
    const char* text;
    char order;
    short len;
    std::vector<int> stored;  // empty: rejected
};

TEST(DateText, TypedDatesAreValidatedAndStored) {
    // The year is split, so 1999 is stored as 19, 99. The seven-character form has no day and
    // stores day 1, and the order makes no difference to it. 1900 and 2100 can be divided by 100
    // but not by 400 and so have no 29 February, while 2000 has one. Blank text and all zeros both
    // mean the empty date, but a zero day beside a real month is refused.
    const DateCase cases[] = {
        {"31/12/1999", 'D', 10, {19, 99, 12, 31}},
        {"31/12/1999", 'A', 10, {}},  // month 31
        {"12/31/1999", 'A', 10, {19, 99, 12, 31}},
        {"02/29/2000", 'A', 10, {20, 0, 2, 29}},
        {"29/02/1900", 'D', 10, {}},  // 1900 is a common year
        {"29/02/2000", 'D', 10, {20, 0, 2, 29}},
        {"29/02/2100", 'D', 10, {}},
        {"05/1992", 'D', 7, {19, 92, 5, 1}},
        {"05/1992", 'A', 7, {19, 92, 5, 1}},
        {"00/0000", 'D', 7, {0, 0, 0, 0}},  // month, century and year 0: the empty date
        {"13/1992", 'D', 7, {}},
        {"1 /12/1999", 'D', 10, {19, 99, 12, 1}},  // a blank for a leading zero
        {" 1/ 2/1999", 'D', 10, {19, 99, 2, 1}},
        {"          ", 'D', 10, {0, 0, 0, 0}},
        {"       ", 'A', 7, {0, 0, 0, 0}},
        {"00/00/0000", 'D', 10, {0, 0, 0, 0}},
        {"05/00/1999", 'D', 10, {}},  // day 0 in a date that is not empty (month 0 is code 5 too)
        {"31-12-1999", 'D', 10, {}},  // other separators
        {"31/12/19a9", 'D', 10, {}},
        {"3112  1999", 'D', 10, {}},  // digits and blanks but no slash
        {"31/12/1999", 'D', 7, {}},   // two slashes need length 10
        {"05/1992   ", 'D', 10, {}},  // one slash needs length 7
        {"1/1/1/1999", 'D', 10, {}},
        {"31/12/1999", 'X', 10, {}},
        {"31/12/1999", 'D', 8, {}},
        {"31/12/", 'D', 10, {}},  // text ends early
        {"", 'D', 10, {}},
        {"  /  /    ", 'D', 10, {}},  // slashes but no numbers
    };
    for (const DateCase& c : cases) {
        // Zeroed and one byte longer than the longest text, so every case ends in a terminator and
        // the short ones are followed by zeros.
        char buf[11] = {};
        std::memcpy(buf, c.text, std::min(std::strlen(c.text), sizeof buf));
        // The conversion overwrites its own input, so only a copy taken beforehand can show that a
        // refusal left all 11 bytes alone.
        char before[11];
        std::memcpy(before, buf, sizeof buf);
        const short result = TransText2Date(buf, c.order, c.len);
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" " << c.order << " " << c.len);
        if (c.stored.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::memcmp(buf, before, sizeof buf), 0);  // rejected: unchanged
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(bytesOf(buf, 4), c.stored);
        }
    }
}

TEST(DateText, LooksAtNoCharacterPastTheGivenLength) {
    // Digits after the seven characters of an MM/CCYY text must not complete its year.
    char buf[11] = {'0', '5', '/', '1', '9', ' ', ' ', '9', '2', '9', '9'};
    // Within the seven characters the year is "19" and two blanks, which is refused. The buffer
    // has no terminator, so only the length can stop the reading.
    EXPECT_EQ(TransText2Date(buf, 'D', 7), 0);
    char complete[11] = {'0', '5', '/', '1', '9', '9', '2', '#', '#', '#', '#'};
    EXPECT_EQ(TransText2Date(complete, 'D', 7), 1);
    EXPECT_EQ(bytesOf(complete, 4), (std::vector<int>{19, 92, 5, 1}));
}

TEST(DateText, AnyContentGivesAClearResult) {
    // Every byte value at every position of an 11-byte buffer, for both lengths: the result is
    // 0 or 1 and an accepted date is one the check accepts (ASan and UBSan watch the reads).
    for (short len : {short{7}, short{10}}) {
        // Positions from len on are tried as well, where the byte lies outside the text.
        for (int pos = 0; pos < 11; ++pos) {
            for (int byte = 0; byte < 256; ++byte) {
                char buf[11];
                // Both literals are filled up with zeros to 11 bytes, so the copy sets the whole
                // buffer again for each byte tried.
                std::memcpy(buf, len == 7 ? "05/1992\0\0\0\0" : "31/12/1999\0", 11);
                buf[pos] = static_cast<char>(byte);
                const short result = TransText2Date(buf, 'D', len);
                ASSERT_TRUE(result == 0 || result == 1);
                if (result == 1) {
                    // After a 1 the first four bytes of buf are the stored date, so they can go
                    // straight to the check. ASSERT ends the test at the first bad byte and spares
                    // thousands of repeated failures.
                    ASSERT_EQ(CheckCodedDate(buf), 0) << pos << " " << byte;
                }
            }
        }
    }
}

TEST(DateText, StoredDatesDisplayInTheirOrder) {
    struct Case {
        std::vector<int> stored;
        char order;
        short len;
        const char* text;  // nullptr: not supported
    };
    // Day, month and both halves of the year get leading zeros: 20, 5, 1, 9 becomes "09/01/2005".
    // At length 7 the day is left out. The empty date is shown as zeros and not as blanks.
    const Case cases[] = {
        {{19, 99, 12, 31}, 'D', 10, "31/12/1999"}, {{19, 99, 12, 31}, 'A', 10, "12/31/1999"},
        {{19, 92, 5, 1}, 'D', 7, "05/1992"},       {{19, 92, 5, 1}, 'A', 7, "05/1992"},
        {{0, 0, 0, 0}, 'D', 10, "00/00/0000"},     {{20, 5, 1, 9}, 'D', 10, "09/01/2005"},
        {{19, 99, 12, 31}, 'D', 8, nullptr},       {{19, 99, 12, 31}, 'E', 10, nullptr},
    };
    for (const Case& c : cases) {
        char buf[11];
        // With '#' everywhere, the text comparison succeeds only if the conversion writes its own
        // terminator. The 11 bytes hold the longest form and that terminator.
        std::memset(buf, '#', sizeof buf);
        for (int i = 0; i < 4; ++i) buf[i] = static_cast<char>(c.stored[i]);
        const short result = TransDate2Text(buf, c.order, c.len);
        if (c.text == nullptr) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_STREQ(buf, c.text);
        }
    }
}

TEST(DateCheck, CodesInTheirOrder) {
    struct Case {
        std::vector<int> date;  // century, year, month, day as stored bytes
        short code;
    };
    // Code 1 is the century, 3 a month out of range, 4 a day its month does not have, and 5 a zero
    // month or day in a date that is not all zeros. Month 0 therefore gives 5 and not 3. 29
    // February gives 0 in 2000 and 4 in 1900.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0},      {{19, 99, 12, 31}, 0},  {{0xFF, 99, 1, 1}, 1},  // century -1
        {{19, 99, 13, 1}, 3},   {{19, 99, 0xFF, 1}, 3}, {{19, 99, 0, 5}, 5},
        {{19, 99, 5, 0}, 5},    {{0, 0, 0, 1}, 5},      {{19, 99, 4, 31}, 4},
        {{19, 99, 4, 0xFF}, 4}, {{20, 0, 2, 29}, 0},    {{19, 0, 2, 29}, 4},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(c.date[i]);
        EXPECT_EQ(CheckCodedDate(bytes), c.code)
            << c.date[0] << " " << c.date[1] << " " << c.date[2] << " " << c.date[3];
    }
}

TEST(TimeText, TypedTimesAreValidatedAndStored) {
    struct Case {
        const char* text;
        short len;
        std::vector<int> stored;  // empty: rejected
    };
    // Hour 24 is accepted only with nothing after it: 24:00:00 passes and 24:00:01 does not.
    // Length 5 reads hours and minutes and stores second 0, so "12:34:56" becomes 12, 34, 0. Text
    // that is blank throughout is midnight, but once a colon is there each part needs a digit.
    const Case cases[] = {
        {"12:34:56", 8, {12, 34, 56}},
        {"24:00:00", 8, {24, 0, 0}},
        {"24:00:01", 8, {}},
        {"24:00", 5, {24, 0, 0}},
        {"23:60", 5, {}},
        {"23:59", 5, {23, 59, 0}},
        {"25:00", 5, {}},
        {" 1: 2: 3", 8, {1, 2, 3}},
        {"        ", 8, {0, 0, 0}},
        {"     ", 5, {0, 0, 0}},
        {"1234", 5, {}},
        {"12:34", 8, {}},
        {"12:34:56", 5, {12, 34, 0}},
        {"12.34", 5, {}},
        {"12:34", 6, {}},
        {"12:", 5, {}},
        {"  :  ", 5, {}},
        {"1234 ", 5, {}},
    };
    for (const Case& c : cases) {
        // Eight characters and a terminator are the most a time needs.
        char buf[9] = {};
        std::memcpy(buf, c.text, std::min(std::strlen(c.text), sizeof buf));
        const short result = TransText2Time(buf, c.len);
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" " << c.len);
        if (c.stored.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::strncmp(buf, c.text, sizeof buf), 0);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(bytesOf(buf, 3), c.stored);
        }
    }
}

TEST(TimeText, StoredTimesDisplayAndCheck) {
    // The text is written over the three stored bytes, so the buffer must have room for the text
    // and not just for the time.
    char buf[9] = {12, 5, 9};
    EXPECT_EQ(TransTime2Text(buf, 8), 1);
    EXPECT_STREQ(buf, "12:05:09");
    char shortBuf[9] = {0, 0, 0};
    EXPECT_EQ(TransTime2Text(shortBuf, 5), 1);
    EXPECT_STREQ(shortBuf, "00:00");
    char other[9] = {1, 2, 3};
    EXPECT_EQ(TransTime2Text(other, 6), 0);

    struct Case {
        std::vector<int> time;
        short code;
    };
    // Code 1 is the hour, 2 the minute, 3 the second. With hour 24 the other two must be 0, so
    // 24:01:00 gives 2 and 24:00:01 gives 3. The first entry is written as Case{...} because the
    // loop takes the list's element type from it.
    for (const Case& c : {Case{{0, 0, 0}, 0},
                          {{24, 0, 0}, 0},
                          {{24, 1, 0}, 2},
                          {{24, 0, 1}, 3},
                          {{23, 59, 59}, 0},
                          {{25, 0, 0}, 1},
                          {{0xFF, 0, 0}, 1},
                          {{12, 60, 0}, 2},
                          {{12, 0, 60}, 3},
                          {{12, 0xC8, 0}, 2}}) {
        std::uint8_t bytes[3];
        for (int i = 0; i < 3; ++i) bytes[i] = static_cast<std::uint8_t>(c.time[i]);
        EXPECT_EQ(CheckCodedTime(bytes), c.code) << c.time[0] << ":" << c.time[1] << ":" << c.time[2];
    }
}

}  // namespace
}  // namespace values
