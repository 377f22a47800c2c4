/*
 * Calls the field commands directly: arithmetic, moves, compares, search, substring, conversion,
 * ranges and the commands that fetch system values. The fixture installs number fields and text
 * fields of 10, 5 and 2 bytes, so that the same call can be tried with a target that is wide
 * enough and one that is too short. Results come back in a target field and in Metagim[kFlag].
 * Commands that take no command argument use the running one, which SetUp sets to withFlag. Many
 * tests fill the target or the flag with a marker value first, to tell a written result from an
 * untouched one.
 */
#include "interp/field_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "task/environment.h"
#include "task_fixture.h"
#include "values/message_request.h"

namespace {

using interp_test::TaskBuilder;

constexpr short kFlag = 9;

class FieldOps : public ::testing::Test {
  protected:
    void SetUp() override {
        a = b.num('F', 0);
        c = b.num('F', 0);
        i = b.num('I', 0, 6);
        r = b.num('I', 0);
        t10 = b.text("", 10);
        t2 = b.text("", 2);
        t5 = b.text("", 5);
        withFlag = b.cmd(interp_test::command(23, -1, -1, -1, kFlag));
        // Has no flag number, so that a test can show a compare leaving the flags alone.
        noFlag = b.cmd(interp_test::command(23));
        b.install();
        interp_test::asRunning(withFlag);
        // Recorded messages outlive a test, and the arithmetic test counts them exactly.
        values::clearRecordedMessages();
    }
    void TearDown() override { TaskBuilder::uninstall(); }
    short flag() const { return task::Metagim[kFlag]; }

    TaskBuilder b;
    short a = 0, c = 0, i = 0, r = 0, t10 = 0, t2 = 0, t5 = 0, withFlag = 0, noFlag = 0;
};

TEST_F(FieldOps, ArithmeticStoresInTheTargetsFormAndSetsTheSignFlag) {
    // Operations 23 to 26 add, subtract, multiply and divide. The target is an integer field, so 2
    // - 7.5 = -5.5 is stored as -5, not -6.
    struct Case {
        short op;
        double x, y;
        double stored;  // into the integer target
        short flag;
    } cases[] = {
        {23, 2.5, 4, 6, 1},    // 6.5 truncated toward zero by the integer target
        {24, 2, 7.5, -5, -1},  // -5.5 truncated toward zero
        {25, -3, 0, 0, 0},    {26, 7, 2, 3, 1}, {26, 7, 0, 0, 0},  // division by zero: 0, message 337, flag 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "op " << k.op << " " << k.x << ", " << k.y);
        TaskBuilder::setNum(a, k.x);
        TaskBuilder::setNum(c, k.y);
        // 99 and 42 are not expected in any row, so a call that fails to write the target or the
        // flag is noticed.
        TaskBuilder::setNum(i, 99);
        task::Metagim[kFlag] = 42;
        interp::ComputeAlgbr(a, c, i, k.op);
        EXPECT_EQ(TaskBuilder::getNum(i), k.stored);
        EXPECT_EQ(flag(), k.flag);
    }
    // Only the row 7 / 0 may record a message.
    ASSERT_EQ(values::recordedMessages().size(), 1u);
    EXPECT_EQ(values::recordedMessages()[0].sMessage, 337);
}

TEST_F(FieldOps, NumericMoveAndCompare) {
    TaskBuilder::setNum(a, -12.75);
    // The last argument selects the kind of move or compare: 13 works on numbers and 3 on text.
    // The -1 stands for an absent second operand.
    interp::MoveFld(a, -1, c, withFlag, 13);
    EXPECT_EQ(TaskBuilder::getNum(c), -12.75);
    EXPECT_EQ(flag(), -1);

    struct Case {
        double x, y;
        short flag;
    } cases[] = {{2, 2, 0}, {3, 2, 1}, {-1, 2, -1}};
    for (const Case& k : cases) {
        TaskBuilder::setNum(a, k.x);
        TaskBuilder::setNum(i, k.y);  // an integer field holding 2 equals a float holding 2.0
        interp::CompFld(a, i, withFlag, 13);
        EXPECT_EQ(flag(), k.flag) << k.x << " vs " << k.y;
    }
}

TEST_F(FieldOps, TextMoveJoinsTrimmedTextsAndPadsOrCutsToTheTarget) {
    // Trailing blanks of an operand are dropped before joining, while leading ones stay: " A"
    // fills its 5-byte field as " A   ", is trimmed to " A", and with "B" gives " AB", padded to
    // 10 bytes.
    struct Case {
        const char* first;
        const char* second;  // nullptr: operand absent
        // 0 selects the 10-byte field and 1 the 2-byte field. The row with target 1 has no second
        // operand, because that operand would be the same field.
        short target;
        const char* result;
    } cases[] = {
        {"AB", "CD", 0, "ABCD      "},
        {"", "", 0, "          "},
        {" A", "B", 0, " AB       "},
        {"ABCD", nullptr, 1, "AB"},  // cut to a 2-byte target
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        TaskBuilder::setText(t5, k.first);
        TaskBuilder::setText(t2, k.second ? k.second : "");
        const short target = k.target == 0 ? t10 : t2;
        task::Metagim[kFlag] = 42;
        interp::MoveFld(t5, k.second ? t2 : -1, target, withFlag, 3);
        EXPECT_EQ(TaskBuilder::getText(target), k.result);
        EXPECT_EQ(flag(), 42);  // the text move leaves the flag alone
    }
}

TEST_F(FieldOps, TextCompareIgnoresTrailingBlanksAndZeroBytes) {
    struct Case {
        const char* x;  // into the 2-byte field
        const char* y;  // into the 10-byte field
        // The order is that of the first differing byte, with the shorter text treated as if
        // blanks followed it. "AB" against "ABC" compares a blank with "C" and gives -1; " A"
        // against "A" also gives -1, since leading blanks count.
        short flag;
    } cases[] = {{"AB", "AB", 0}, {"", "", 0}, {"AB", "ABC", -1}, {"B", "AB", 1}, {" A", "A", -1}};
    for (const Case& k : cases) {
        TaskBuilder::setText(t2, k.x);
        TaskBuilder::setText(t10, k.y);
        interp::CompFld(t2, t10, withFlag, 3);
        EXPECT_EQ(flag(), k.flag) << "'" << k.x << "' vs '" << k.y << "'";
    }
    // Written straight into the variable pool to get "AB" followed by eight zero bytes instead of
    // the usual blank padding.
    std::memset(task::pVarPool + task::pFldStruct[t10].lBufPtr, 0, 10);
    std::memcpy(task::pVarPool + task::pFldStruct[t10].lBufPtr, "AB", 2);
    TaskBuilder::setText(t2, "AB");
    interp::CompFld(t2, t10, withFlag, 3);
    EXPECT_EQ(flag(), 0);

    task::Metagim[kFlag] = 42;
    interp::CompFld(t2, t10, noFlag, 3);
    EXPECT_EQ(flag(), 42);
}

TEST_F(FieldOps, SearchGivesTheOneBasedPosition) {
    // The pattern is used without its trailing blanks, so "CD" in a 5-byte field is found at 3,
    // the first of its two places. The flag is 0 when found and 1 when not. An all-blank pattern
    // keeps its full width: "AB     X" has five blanks from position 3, but "ABCDEFGH  " ends with
    // just two.
    struct Case {
        const char* pattern;  // 5-byte field
        const char* text;     // 10-byte field
        double position;
        short flag;
    } cases[] = {
        {"CD", "ABCDCD", 3, 0},   {"XY", "ABCDCD", 0, 1},
        {"", "AB     X", 3, 0},                                  // an all-blank pattern looks for 5 blanks
        {"", "ABCDEFGH  ", 0, 1}, {"HIJK", "ABCDEFGHIJ", 0, 1},  // must fit entirely
    };
    for (const Case& k : cases) {
        TaskBuilder::setText(t5, k.pattern);
        TaskBuilder::setText(t10, k.text);
        interp::SearchFld(t5, t10, r, withFlag);
        EXPECT_EQ(TaskBuilder::getNum(r), k.position) << k.pattern << " in " << k.text;
        EXPECT_EQ(flag(), k.flag);
    }
}

TEST_F(FieldOps, SubstringAndOverlayClampToTheTarget) {
    // Both commands work in place on the 10-byte field, with positions counted from 1. Start 3 and
    // length 4 keep bytes 3 to 6 and blank the rest; the overlay at 2 replaces bytes 2 to 6 and
    // keeps the others. The flag is 0 when the piece fits, 1 when it reaches the end as described
    // below, and -1 for a start outside 1 to 10, which leaves the text unchanged.
    struct Case {
        bool overlay;
        double start;
        double length;  // substring only; the overlay takes the 5-byte source's length
        const char* result;
        short flag;
    } cases[] = {
        {false, 3, 4, "CDEF      ", 0},  {false, 8, 5, "HIJ       ", 1},  // runs past the end: cut
        {false, 0, 2, "ABCDEFGHIJ", -1}, {false, 11, 1, "ABCDEFGHIJ", -1},
        {false, 10, 1, "J         ", 1},  // ending on the last byte counts as reaching past it
        {true, 2, 0, "AxyzwvGHIJ", 0},   {true, 8, 0, "ABCDEFGxyz", 1},
        {true, 0, 0, "ABCDEFGHIJ", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        // The previous row changed this field in place, so it is filled again for each row.
        TaskBuilder::setText(t10, "ABCDEFGHIJ");
        TaskBuilder::setText(t5, "xyzwv");
        TaskBuilder::setNum(a, k.start);
        TaskBuilder::setNum(c, k.length);
        if (k.overlay)
            interp::InsertFld(t5, a, t10, withFlag);
        else
            interp::SubstrFld(c, a, t10, withFlag);
        EXPECT_EQ(TaskBuilder::getText(t10), k.result);
        EXPECT_EQ(flag(), k.flag);
    }
}

TEST_F(FieldOps, StringLength) {
    // Leading and inner blanks count and trailing ones do not: " AB C" has length 5 in its 10-byte
    // field. An empty text gives 0.
    TaskBuilder::setText(t10, " AB C");
    interp::StrLenFld(t10, r, withFlag);
    EXPECT_EQ(TaskBuilder::getNum(r), 5);
    TaskBuilder::setText(t10, "");
    interp::StrLenFld(t10, r, withFlag);
    EXPECT_EQ(TaskBuilder::getNum(r), 0);
    EXPECT_EQ(flag(), 0);
}

TEST_F(FieldOps, EncodePlacesDisplayTextRightAligned) {
    // i is an integer field of display width 6.
    struct Case {
        // The number is first laid out in its display width of 6, so 42 is four blanks and "42",
        // and is then set against the right edge of the target. -123 in 2 bytes would lose "-1",
        // so the target is blanked and the flag is -1 instead of showing a wrong "23".
        double number;
        short target;  // 10- or 2- or 5-byte text
        const char* zeroText;
        const char* result;
        short flag;
    } cases[] = {
        {42, 10, nullptr, "        42", 0},
        {42, 2, nullptr, "42", 0},     // wider than the target, blanks cut off the left
        {-123, 2, nullptr, "  ", -1},  // the cut-off part holds digits
        {0, 5, "NIL", "  NIL", 0},
        {0, 2, "NIL", "  ", -1},  // the zero text does not fit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        const short target = k.target == 10 ? t10 : (k.target == 5 ? t5 : t2);
        TaskBuilder::setNum(i, k.number);
        // t10 is the target in one row and holds the zero text in others, so it is cleared first.
        // No row may combine a zero text with target 10, because source and target would then be
        // the same field.
        TaskBuilder::setText(t10, "");
        if (k.zeroText) TaskBuilder::setText(t10, k.zeroText);
        interp::EncodeFld(i, k.zeroText ? t10 : -1, target, withFlag);
        EXPECT_EQ(TaskBuilder::getText(target), k.result);
        EXPECT_EQ(flag(), k.flag);
    }
}

TEST_F(FieldOps, DecodeReadsTheLeadingNumber) {
    // Leading blanks are skipped and reading stops where the number ends, so "-3 kg" gives -3 with
    // flag 1. Without a number at the start the target keeps its value and the flag is -1.
    struct Case {
        const char* text;
        double number;  // expected in a (unchanged 5.5 when none)
        short flag;
    } cases[] = {{"  12.5", 12.5, 0}, {"-3 kg", -3, 1}, {"abc", 5.5, -1}, {"", 5.5, -1}};
    for (const Case& k : cases) {
        TaskBuilder::setText(t10, k.text);
        TaskBuilder::setNum(a, 5.5);
        interp::DecodeFld(t10, a, withFlag);
        EXPECT_EQ(TaskBuilder::getNum(a), k.number) << k.text;
        EXPECT_EQ(flag(), k.flag) << k.text;
    }
}

TEST_F(FieldOps, RangeGroupsCombineWithTheOperatorOfThePreviousRecord) {
    // Uses a builder of its own, which replaces the fixture's installed task; from rb.install()
    // on, the field numbers of the fixture no longer apply here. TearDown uninstalls this one too.
    TaskBuilder rb;
    const short v = rb.num('I', 5);
    const short lo = rb.num('I', 1);
    const short hi = rb.num('I', 10);
    const short lo2 = rb.num('I', 6);
    const short tx = rb.text("ABC", 10);
    const short tlo = rb.text("AB", 4);
    const short thi = rb.text("ZZ", 4);
    // Adds a range record and returns its index, which is what CheckRange takes. Neighbouring
    // records with the same label form one group, evaluated from its first record on, and the
    // operator in a record joins it to the record after it: 0 is and, 1 or, 2 xor.
    auto range = [&](short label, short field, short min, short max, short op) {
        task::_RANGES_STRUCTURE r;
        r.sLabel = label;
        r.sFieldName = field;
        r.sMinimName = min;
        r.sMaximName = max;
        r.sOperator = op;
        rb.ranges.push_back(r);
        return static_cast<short>(rb.ranges.size() - 1);
    };
    const short single = range(1, v, lo, hi, 0);    // 1 <= 5 <= 10
    const short xorBoth = range(2, v, lo, hi, 2);   // true xor
    range(2, v, lo, hi, 0);                         // true -> false
    const short xorOne = range(3, v, lo2, hi, 2);   // false xor
    range(3, v, lo, hi, 0);                         // true -> true
    const short andFalse = range(4, v, lo, hi, 0);  // true and
    range(4, v, lo2, hi, 0);                        // false -> false
    const short orTrue = range(5, v, lo2, hi, 1);   // false or
    range(5, v, lo, hi, 7);                         // true -> true (then unknown operator)
    range(5, v, lo2, hi, 0);                        // unchanged by operator 7
    const short text = range(6, tx, tlo, thi, 0);   // length 3 between lengths 2 and 2: longer than ZZ
    const short fld = rb.cmd(interp_test::command(72, -1, -1, -1, kFlag));
    rb.install();
    interp_test::asRunning(fld);

    EXPECT_EQ(interp::CheckRange(single), 1);
    EXPECT_EQ(interp::CheckRange(xorBoth), 0);
    EXPECT_EQ(interp::CheckRange(xorOne), 1);
    EXPECT_EQ(interp::CheckRange(andFalse), 0);
    EXPECT_EQ(interp::CheckRange(orTrue), 1);
    EXPECT_EQ(interp::CheckRange(text), 0);
    // "AC" is as long as both bounds and lies between "AB" and "ZZ", so the same record now holds.
    TaskBuilder::setText(tx, "AC");
    EXPECT_EQ(interp::CheckRange(text), 1);

    // The flag is the reverse of what CheckRange returns: 0 when the group holds and 1 when it
    // does not.
    interp::CompRange(single, fld);
    EXPECT_EQ(task::Metagim[kFlag], 0);
    interp::CompRange(andFalse, fld);
    EXPECT_EQ(task::Metagim[kFlag], 1);
}

TEST_F(FieldOps, ExitValueIsTheIntegerPart) {
    // The fraction is cut toward zero; rounding down would give -8.
    TaskBuilder::setNum(a, -7.9);
    interp::ExtVal(a);
    EXPECT_EQ(interp::sExitValue, -7);
}

TEST_F(FieldOps, UserNameComesFromTheSignOnOrFlagsItsAbsence) {
    // The name comes from a replaceable service. With a null service the field is blanked and the
    // flag becomes 1, and the reset at the end keeps this function from reaching later tests.
    interp::runServices().signedOnUser = [] { return std::string("MOSHE"); };
    interp::GetUsrFld(t10);
    EXPECT_EQ(TaskBuilder::getText(t10), "MOSHE     ");
    EXPECT_EQ(flag(), 0);
    interp::runServices().signedOnUser = nullptr;
    interp::GetUsrFld(t10);
    EXPECT_EQ(TaskBuilder::getText(t10), "          ");
    EXPECT_EQ(flag(), 1);
    interp::resetRunServices();
}

TEST_F(FieldOps, SystemCodeComesFromTheGeneralRecordOfTheEnvironmentFile) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("interp_env_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto writeFile = [&](const std::string& name, const std::string& bytes) {
        // Binary mode, so that the record on disk has exactly the bytes of the string.
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return (dir / name).string();
    };
    // A 76-byte record whose first byte is the record type, "1" for the general record, followed
    // by the system code. The replacement is 9 bytes long, so the length of the record does not
    // change.
    std::string general(76, ' ');
    general.replace(0, 9, "1PAYROLL ");
    const std::string good = writeFile("GOOD.ENV", general);
    std::string printer = general;
    // The same record under another type: the file can be read but is no general record, which
    // gives flag 1, while a file that is missing gives -1.
    printer[0] = '7';
    const std::string wrongType = writeFile("PRN.ENV", printer);
    const std::string saved = task::Zepenviron.envir;

    struct Case {
        std::string path;
        const char* text;
        short flag;
    } cases[] = {
        {good, "PAYROLL   ", 0},
        {wrongType, "unchanged ", 1},
        {(dir / "MISSING.ENV").string(), "unchanged ", -1},
    };
    for (const Case& k : cases) {
        task::Zepenviron.envir = k.path;
        // In both failing rows this text must still be there after the call.
        TaskBuilder::setText(t10, "unchanged");
        interp::GetEnvFld(t10, withFlag);
        EXPECT_EQ(TaskBuilder::getText(t10), k.text) << k.path;
        EXPECT_EQ(flag(), k.flag) << k.path;
    }
    // The path is global, so the old one goes back before the files are removed.
    task::Zepenviron.envir = saved;
    std::filesystem::remove_all(dir);
}

}  // namespace
