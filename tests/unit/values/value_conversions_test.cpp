/*
 * Checks the conversions between stored field bytes and the double used as working value, first
 * for dates and times alone, then per type letter, then through fields of an installed program.
 * Dates pass through a day number and times through seconds of the day. Values out of range are
 * stored as the nearest limit, and for the numeric types this also raises a message. Messages are
 * recorded unless a handler takes them, and that state outlives a test, so the fixtures clear it
 * before and after each one.
 */
#include "values/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "field_table_fixture.h"
#include "task/field_storage.h"
#include "values/date_time_text.h"
#include "values/message_request.h"

namespace values {
namespace {

struct Date {
    int year;
    int month;
    int day;
};

// Builds the four-byte date form: century, year within the century, month, day. The year 1992
// becomes 19 and 92.
std::vector<std::uint8_t> stored(Date d) {
    return {static_cast<std::uint8_t>(d.year / 100), static_cast<std::uint8_t>(d.year % 100),
            static_cast<std::uint8_t>(d.month), static_cast<std::uint8_t>(d.day)};
}

TEST(LeapYear, DivisibleByFourExceptCenturiesNotByFourHundredAndYearZero) {
    struct Case {
        int year;
        bool leap;
    };
    for (const Case& c : {Case{0, false},
                          {4, true},
                          {1900, false},
                          {1992, true},
                          {2000, true},
                          {2023, false},
                          {2024, true},
                          {2100, false},
                          {2400, true},
                          {-4, false}}) {
        EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
    }
    EXPECT_EQ(monthLength(2000, 2), 29);
    EXPECT_EQ(monthLength(1900, 2), 28);
    EXPECT_EQ(monthLength(2001, 4), 30);
    // A month outside the calendar has length 0 and does not index past the table.
    EXPECT_EQ(monthLength(2001, 13), 0);
}

TEST(DayNumber, KnownDaysAndTheirWeekdays) {
    struct Case {
        Date date;
        double days;
        int weekday;  // 1 Sunday ... 7 Saturday
    };
    // Day 1 is 1 January of year 0. That year is not a leap year, so it ends on day 365 and year 1
    // starts on day 366.
    const Case cases[] = {
        {{0, 1, 1}, 1, 1},         {{0, 12, 31}, 365, 1},      {{1, 1, 1}, 366, 2},
        {{1900, 1, 1}, 693961, 2}, {{1992, 2, 16}, 727609, 1}, {{2000, 2, 29}, 730544, 3},
        {{2000, 3, 1}, 730545, 4}, {{2024, 3, 1}, 739311, 6},  {{1999, 12, 31}, 730484, 6},
    };
    for (const Case& c : cases) {
        const auto bytes = stored(c.date);
        const double days = TransDateToDays(bytes.data());
        EXPECT_EQ(days, c.days) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        // Day 1 counts as a Sunday. For 1 January 1900, 693960 leaves a remainder of 1 when
        // divided by 7, and adding 1 gives 2, a Monday.
        EXPECT_EQ((static_cast<long>(days) - 1) % 7 + 1, c.weekday) << c.date.year;
        EXPECT_EQ(std::memcmp(TransDaysToDate(c.days), bytes.data(), 4), 0) << c.days;
    }
}

TEST(DayNumber, EmptyDateIsDayZeroAndBack) {
    const std::uint8_t empty[4] = {0, 0, 0, 0};
    EXPECT_EQ(TransDateToDays(empty), 0.0);
    // Values below 1 have no calendar day, fractions such as 0.9 included, and NaN must not reach
    // an integer conversion, whose result would be undefined.
    for (double v : {0.0, 0.9, -1.0, -730000.0, std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(std::memcmp(TransDaysToDate(v), empty, 4), 0) << v;
    }
}

TEST(DayNumber, EveryDayOfYearsZeroToNineThousandNineHundredNinetyNineRoundTrips) {
    // Walks the calendar day by day: each day number gives a valid date, the day after the
    // previous one, and converts back to itself.
    Date expected{0, 1, 1};
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid during the call.
    const double last = TransDateToDays(stored({9999, 12, 31}).data());
    for (double n = 1; n <= last; ++n) {
        const std::uint8_t* date = TransDaysToDate(n);
        // Assertions that stop the test are used because the loop runs over 3.6 million days, and
        // one wrong day would make the following ones fail too.
        ASSERT_EQ(date[0] * 100 + date[1], expected.year) << n;
        ASSERT_EQ(date[2], expected.month) << n;
        ASSERT_EQ(date[3], expected.day) << n;
        ASSERT_EQ(CheckCodedDate(date), 0) << n;
        ASSERT_EQ(TransDateToDays(date), n);
        // Moves the expected date on by its own carry from day to month to year, sharing just
        // monthLength with the tested side.
        if (++expected.day > monthLength(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
    // The step after 31 December 9999 leads into year 10000, which proves that the walk ended
    // exactly on that day.
    EXPECT_EQ(expected.year, 10000);
    // Later day numbers stay on the last day a four-digit year shows.
    for (double v : {last + 1, 1e12, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(std::memcmp(TransDaysToDate(v), stored({9999, 12, 31}).data(), 4), 0) << v;
}

TEST(DayNumber, DayArithmeticCrossesFebruaryAndTheSharedTableFollowsTheYear) {
    const double feb28 = TransDateToDays(stored({2000, 2, 28}).data());
    EXPECT_EQ(std::memcmp(TransDaysToDate(feb28 + 1), stored({2000, 2, 29}).data(), 4), 0);
    // DaysInMounth is shared and its February entry is rewritten by conversions, so it has to be
    // read before a date of another year is converted.
    EXPECT_EQ(DaysInMounth[1], 29);
    const double feb28Common = TransDateToDays(stored({1900, 2, 28}).data());
    EXPECT_EQ(DaysInMounth[1], 28);
    EXPECT_EQ(std::memcmp(TransDaysToDate(feb28Common + 1), stored({1900, 3, 1}).data(), 4), 0);
}

TEST(Seconds, TimesSaturateWithinTheDay) {
    struct ToSec {
        std::uint8_t time[3];
        double seconds;
    };
    // 1:01:01 is 3600 + 60 + 1 = 3661. 24:00:00 would be 86400 and is held at the last second of
    // the day.
    for (const ToSec& c :
         {ToSec{{0, 0, 0}, 0}, {{1, 1, 1}, 3661}, {{23, 59, 59}, 86399}, {{24, 0, 0}, 86399}})
        EXPECT_EQ(TransTimeToSec(c.time), c.seconds);

    struct ToTime {
        double seconds;
        std::uint8_t time[3];
    };
    // Fractions are dropped, so 3661.7 is still 1:01:01. Negative values and NaN give midnight,
    // and too large ones the last second.
    const ToTime cases[] = {
        {0, {0, 0, 0}},        {-5, {0, 0, 0}},
        {0.99, {0, 0, 0}},     {3661.7, {1, 1, 1}},
        {86398, {23, 59, 58}}, {86399, {23, 59, 59}},
        {1e12, {23, 59, 59}},  {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
    };
    for (const ToTime& c : cases)
        EXPECT_EQ(std::memcmp(TransSecToTime(c.seconds), c.time, 3), 0) << c.seconds;
}

class StoredForm : public ::testing::Test {
  protected:
    void SetUp() override { clearRecordedMessages(); }
    void TearDown() override { clearRecordedMessages(); }
};

TEST_F(StoredForm, NumbersAreClampedToTheirTypeAfterTheMessage) {
    struct Case {
        char type;
        double v;
        std::vector<std::uint8_t> bytes;
        bool message;
        double readBack;
    };
    // The largest finite single-precision value, written as a double; its stored bytes are FF FF
    // 7F 7F.
    const double single = 3.4028234663852886e38;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bytes are listed lowest first. Type 'B' stores the value plus 128, so -1 becomes 127. Types
    // 'I' and 'L' drop the fraction and have symmetric limits: -32768 is already out of range and
    // is stored as -32767, with a message.
    const Case cases[] = {
        {'B', -1, {127}, false, -1},
        {'B', -1.5, {126}, false, -2},  // trunc(-1.5 + 128)
        {'B', -128, {0}, false, -128},
        {'B', 127, {255}, false, 127},
        {'B', 200, {255}, true, 127},
        {'B', -200, {0}, true, -128},
        {'B', nan, {128}, true, 0},
        {'I', 40000, {0xFF, 0x7F}, true, 32767},
        {'I', -40000, {0x01, 0x80}, true, -32767},
        {'I', -32767, {0x01, 0x80}, false, -32767},
        {'I', -32768, {0x01, 0x80}, true, -32767},
        {'I', -1.9, {0xFF, 0xFF}, false, -1},
        {'L', 123456789, {0x15, 0xCD, 0x5B, 0x07}, false, 123456789},
        {'L', 2147483647, {0xFF, 0xFF, 0xFF, 0x7F}, false, 2147483647},
        {'L', 3e9, {0xFF, 0xFF, 0xFF, 0x7F}, true, 2147483647},
        {'L', -2147483648.0, {0x01, 0x00, 0x00, 0x80}, true, -2147483647},
        {'R', 1.5, {0x00, 0x00, 0xC0, 0x3F}, false, 1.5},
        {'R', 1e39, {0xFF, 0xFF, 0x7F, 0x7F}, true, static_cast<double>(static_cast<float>(single))},
        {'R',
         -std::numeric_limits<double>::infinity(),
         {0xFF, 0xFF, 0x7F, 0xFF},
         true,
         -static_cast<double>(static_cast<float>(single))},
        {'F', 1e300, {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E}, false, 1e300},
        {'M', -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, false, -2.5},
    };
    for (const Case& c : cases) {
        std::uint8_t out[kStoredValueBuffer];
        // A nonzero fill, so that the zeros expected behind the value must have been written by
        // storeWorkingValue.
        std::memset(out, 0xAA, sizeof out);
        // Each case expects either no message or exactly one, so those of the case before must go.
        clearRecordedMessages();
        storeWorkingValue(c.type, c.v, out);
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.v);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.bytes.size()), c.bytes);
        for (std::size_t i = c.bytes.size(); i < sizeof out; ++i) EXPECT_EQ(out[i], 0) << "byte " << i;
        if (c.message) {
            EXPECT_EQ(recordedMessages(), (std::vector<MessageRequest>{{MSG_ILLEGAL_CALCULATION, 1, 3, 0}}));
        } else {
            EXPECT_TRUE(recordedMessages().empty());
        }
        // Reads the bytes just stored, so a clamped value comes back as the limit and -1.5 in type
        // 'B' as 126 - 128 = -2.
        EXPECT_EQ(workingValue(c.type, out), c.readBack);
    }
}

TEST_F(StoredForm, DatesAndTimesGoThroughDayNumbersAndSeconds) {
    std::uint8_t out[kStoredValueBuffer];
    storeWorkingValue('D', 730544, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{20, 0, 2, 29, 0}));
    EXPECT_EQ(workingValue('D', out), 730544);
    // 45296 is 12 * 3600 + 34 * 60 + 56. The same buffer held a date before, so the zero after the
    // three time bytes shows that the rest is cleared again.
    storeWorkingValue('T', 45296, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{12, 34, 56, 0}));
    EXPECT_EQ(workingValue('T', out), 45296);
    // Text has no working value: nothing stored, zero read.
    storeWorkingValue('X', 5, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(8, 0));
    const std::uint8_t text[4] = {'1', '2', '3', '4'};
    EXPECT_EQ(workingValue('X', text), 0.0);
    EXPECT_TRUE(recordedMessages().empty());
}

class FieldValues : public fixture::FieldTable {
  protected:
    void SetUp() override { clearRecordedMessages(); }
    // The handler is removed because it may refer to locals of the finished test. Overriding
    // TearDown replaces the one of FieldTable, so that must be called here for the installed
    // program to be wiped.
    void TearDown() override {
        setMessageHandler({});
        clearRecordedMessages();
        FieldTable::TearDown();
    }
};

TEST_F(FieldValues, ReadAndWriteThroughTheFieldsType) {
    const short b = addField('B', ' ', 4, 1);
    const short i = addField('I', ' ', 6, 2);
    const short d = addField('D', 'D', 10, 4);
    const short t = addField('T', ' ', 8, 3);
    // The pool starts zeroed, and with the offset of 128 a zero byte means the lowest value, not
    // zero.
    EXPECT_EQ(TransInpToDouble(b), -128.0);  // a zero byte
    task::VsHighPut(b, TransDoubleToOut(b, -1));
    EXPECT_EQ(storage(b)[0], 127);
    EXPECT_EQ(TransInpToDouble(b), -1.0);

    task::VsHighPut(i, TransDoubleToOut(i, -5));
    EXPECT_EQ(TransInpToDouble(i), -5.0);

    task::VsHighPut(d, TransDoubleToOut(d, 727609));
    EXPECT_EQ(std::vector<std::uint8_t>(storage(d), storage(d) + 4),
              (std::vector<std::uint8_t>{19, 92, 2, 16}));
    EXPECT_EQ(TransInpToDouble(d), 727609.0);

    const std::uint8_t midnight24[3] = {24, 0, 0};
    // Writes the bytes directly, bypassing TransDoubleToOut, so the limit of 86399 seen next is
    // applied while reading.
    task::VsHighPut(t, midnight24);
    EXPECT_EQ(TransInpToDouble(t), 86399.0);
    EXPECT_TRUE(recordedMessages().empty());
}

TEST_F(FieldValues, ClampingAsksTheInstalledHandlerForTheMessageAndStoresTheLimit) {
    const short i = addField('I', ' ', 6, 2);
    std::vector<MessageRequest> shown;
    setMessageHandler([&](const MessageRequest& r) { shown.push_back(r); });
    task::VsHighPut(i, TransDoubleToOut(i, 40000));
    // The message number is spelled out here, where the clamping test above uses the constant, so
    // a changed constant would be noticed.
    EXPECT_EQ(shown, (std::vector<MessageRequest>{{337, 1, 3, 0}}));
    EXPECT_EQ(TransInpToDouble(i), 32767.0);
    EXPECT_TRUE(recordedMessages().empty());  // the handler took it
}

TEST_F(FieldValues, MissingValuesReadAsZero) {
    // A repeat factor of 3 makes the fixture reserve 4 + 3 * 4 = 16 bytes: a four-byte header,
    // then the elements, so element 0 starts at byte 4.
    const short vector = addField('L', ' ', 8, 4, 3);  // count 0: no current element
    std::uint8_t* header = storage(vector);
    header[4] = 0x39;  // element 0 holds 57 but is not in use
    EXPECT_EQ(TransInpToDouble(vector), 0.0);
    header[0] = 1;  // count 1, current 0
    EXPECT_EQ(TransInpToDouble(vector), 57.0);
    EXPECT_EQ(TransInpToDouble(99), 0.0);  // no such field
    // An unknown field has no type to convert to, so the 5 is dropped and the whole buffer comes
    // back zeroed.
    const std::uint8_t* out = TransDoubleToOut(99, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + kStoredValueBuffer),
              std::vector<std::uint8_t>(kStoredValueBuffer, 0));
}

}  // namespace
}  // namespace values
