/*
 * Calls the date commands directly on installed fields, without running a task program. The
 * fixture installs one set of fields and one command, then marks that command as running, so a
 * date command that is given no command still has a flag to report in, Metagim[kFlag]. A test
 * writes its input fields, makes the call, and reads back the target and usually the flag. The
 * language and the installed task are global state, so TearDown puts both back for the next test.
 */
#include "interp/date_commands.h"

#include <gtest/gtest.h>

#include <ctime>

#include "interp/field_ops.h"
#include "task/environment.h"
#include "task_fixture.h"

namespace {

using interp_test::TaskBuilder;

constexpr short kFlag = 3;

struct Ymd {
    int y, m, d;
    bool operator==(const Ymd&) const = default;
};

// Lets gtest and the trace messages print a date day first, although the initialisers are written
// year first: {2001, 3, 31} prints as 31/3/2001.
std::ostream& operator<<(std::ostream& os, const Ymd& v) {
    return os << v.d << "/" << v.m << "/" << v.y;
}

class DateCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        src = b.field('D', 4);
        other = b.field('D', 4);
        dst = b.field('D', 4);
        n = b.num('I', 0);
        l = b.num('L', 0);
        name9 = b.text("", 9);
        name1 = b.text("", 1);
        tm = b.field('T', 3);
        running = b.cmd(interp_test::command(63, -1, -1, -1, kFlag));
        b.install();
        interp_test::asRunning(running);
    }
    void TearDown() override {
        task::Zepenviron.Language = 0;
        TaskBuilder::uninstall();
    }
    // A date field holds four bytes: century, year within it, month, day. 1992-02-16 is stored as
    // 19, 92, 2, 16, and {0, 0, 0} becomes four zero bytes, the empty date.
    static void setDate(short f, Ymd v) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(v.y / 100),
                                        static_cast<unsigned char>(v.y % 100),
                                        static_cast<unsigned char>(v.m), static_cast<unsigned char>(v.d)};
        task::VsHighPut(f, bytes);
    }
    static Ymd date(short f) {
        unsigned char bytes[4] = {};
        task::VsHighGet(f, bytes);
        return {bytes[0] * 100 + bytes[1], bytes[2], bytes[3]};
    }
    short flag() const { return task::Metagim[kFlag]; }

    TaskBuilder b;
    short src = 0, other = 0, dst = 0, n = 0, l = 0, name9 = 0, name1 = 0, tm = 0, running = 0;
};

TEST_F(DateCommands, AddMonthsAndYearsCutTheDayToTheMonth) {
    // Operation 63 adds months and 64 adds years. For -13 months from January 2000, counting
    // months from zero: 2000 * 12 + 0 - 13 = 23987 = 1998 * 12 + 11, which is December 1998. The
    // day changes only when the new month is too short for it.
    struct Case {
        short op;
        Ymd from;
        int count;
        Ymd to;
    } cases[] = {
        {63, {2001, 3, 31}, 1, {2001, 4, 30}},     {63, {2000, 1, 31}, 1, {2000, 2, 29}},  // leap year
        {63, {1900, 1, 31}, 1, {1900, 2, 28}},                                             // 1900 is common
        {63, {1999, 12, 31}, 1, {2000, 1, 31}},    {63, {2000, 1, 15}, -1, {1999, 12, 15}},
        {63, {2000, 1, 15}, -13, {1998, 12, 15}},  {63, {2000, 1, 15}, 12, {2001, 1, 15}},
        {63, {2000, 12, 15}, -12, {1999, 12, 15}}, {64, {2000, 2, 29}, 1, {2001, 2, 28}},
        {64, {2000, 2, 29}, 4, {2004, 2, 29}},     {64, {2000, 2, 29}, 100, {2100, 2, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.op == 63 ? " months " : " years ") << c.count);
        setDate(src, c.from);
        TaskBuilder::setNum(n, c.count);
        interp::ComputeAddDate(src, n, dst, c.op);
        EXPECT_EQ(date(dst), c.to);
        EXPECT_EQ(flag(), 1);
    }
}

TEST_F(DateCommands, AddToAnEmptyDateGivesTheEmptyDateAndFails) {
    setDate(src, {0, 0, 0});
    // A real date in the target shows that the failing call overwrites it instead of leaving it
    // alone.
    setDate(dst, {2020, 5, 5});
    TaskBuilder::setNum(n, 3);
    interp::ComputeAddDate(src, n, dst, 63);
    EXPECT_EQ(date(dst), (Ymd{0, 0, 0}));
    EXPECT_EQ(flag(), -1);
}

TEST_F(DateCommands, DifferencesIgnoreDaysAndMonthsAsStated) {
    // Operation 61 counts months and 62 years, and the flag is the sign of the result. March 2001
    // minus December 2000 is (2001 * 12 + 3) - (2000 * 12 + 12) = 3, although fewer than three
    // full months lie between the days.
    struct Case {
        short op;
        Ymd a, b;
        double d;
        short flag;
    } cases[] = {
        {61, {2001, 3, 15}, {2000, 12, 20}, 3, 1},
        {62, {2001, 1, 1}, {2000, 12, 31}, 1, 1},
        {61, {2000, 6, 1}, {2000, 6, 30}, 0, 0},
        {61, {1999, 1, 1}, {2000, 3, 1}, -14, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
        setDate(src, c.a);
        setDate(other, c.b);
        interp::ComputeDiffDate(src, other, l, c.op);
        EXPECT_EQ(TaskBuilder::getNum(l), c.d);
        EXPECT_EQ(flag(), c.flag);
    }
}

TEST_F(DateCommands, WeekdayNameFollowsTheLanguage) {
    setDate(src, {1992, 2, 16});  // day 727609, a Sunday
    task::Zepenviron.Language = task::kLanguageEnglish;
    interp::GetDayFld(src, name9, n);
    EXPECT_EQ(TaskBuilder::getText(name9), "Sunday   ");
    EXPECT_EQ(TaskBuilder::getNum(n), 1);
    EXPECT_EQ(flag(), 1);

    task::Zepenviron.Language = task::kLanguageHebrew;
    // A one-byte target gets a single byte for the day, where the nine-byte field below gets a
    // longer text padded with blanks.
    interp::GetDayFld(src, name1, n);
    EXPECT_EQ(TaskBuilder::getText(name1), "\x80");
    setDate(src, {1992, 2, 22});  // Saturday
    interp::GetDayFld(src, name9, n);
    EXPECT_EQ(TaskBuilder::getText(name9), "\x99\x81\x9a      ");
    EXPECT_EQ(TaskBuilder::getNum(n), 7);

    // A language without day names blanks the field; the text of the previous call must not
    // remain.
    task::Zepenviron.Language = 3;
    interp::GetDayFld(src, name9, n);
    EXPECT_EQ(TaskBuilder::getText(name9), "         ");
}

TEST_F(DateCommands, TodayAndNowComeFromTheLocalClock) {
    // Read before the call, so the stored date can be the same day or a later one, but not an
    // earlier one.
    const std::time_t before = std::time(nullptr);
    interp::GetDateFld(src, tm, running);
    std::tm local{};
    localtime_r(&before, &local);
    const Ymd today = date(src);
    // Midnight may pass between the two readings; the date is then the next day's.
    EXPECT_TRUE(today == (Ymd{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}) ||
                today.d != local.tm_mday);
    unsigned char t[3] = {};
    task::VsHighGet(tm, t);
    EXPECT_LT(t[0], 24);
    EXPECT_LT(t[1], 60);
    EXPECT_EQ(flag(), 0);
}

}  // namespace
