/*
 * Tests menu files as text, as bytes and as the lines the runtime acts on. The main path runs from
 * source text through assembleMenu and encodeMenuFile to bytes, then back through decodeMenuFile
 * and disassembleMenu, and the result is judged by comparing bytes. Failures while decoding or
 * reading come back as an empty result with a message in a string, whereas mistakes in the text
 * are thrown as TextError with a line number. Two further tests cover when a line applies and what
 * checkMenu reports.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "runtime/menu_file.h"
#include "toolbox/menu_text.h"
#include "toolbox/text_syntax.h"

namespace toolbox {
namespace {

// Makes 15 menu lines numbered from 0, not counting the remark and the blank first line: MAIN is
// 2, REPORTS 9 and NIGHT 12. A label may be used before its definition, as goto=MAIN is, and
// goto=0 gives a line number directly. The tests below rely on this numbering, so an inserted line
// shifts their indexes.
const char* const kMenu = R"(
# start-up lines, then two menus
        password  result=V3 icon="WELCOME"
        open      goto=MAIN
MAIN:   menu      text="Main menu" icon="80"
        task      param="CUST" text="Customers" if=V3:1..5 result=V0 icon="CUST"
        command   param="DIR" text="List the files"
        batch     goto=NIGHT text="Night run"
        open      goto=REPORTS text="Reports"
        goto      goto=0 text="Sign on again"
        end-menu
REPORTS: menu     text="דוחות"
        task      param="REP1" text="Monthly" if=V3:5..5
        end-menu
NIGHT:  task      param="CLOSE"
        command   param="BACKUP"
        end-batch
)";

TEST(MenuFile, TextFileTextRoundTrip) {
    const runtime::MenuFile menu = assembleMenu(kMenu);
    ASSERT_EQ(menu.lines.size(), 15u);
    const std::vector<std::uint8_t> bytes = runtime::encodeMenuFile(menu);
    ASSERT_EQ(bytes.size(), 4 + 15 * runtime::kMenuRecordSize);
    std::string error;
    const auto decoded = runtime::decodeMenuFile(bytes, error);
    ASSERT_TRUE(decoded) << error;
    const std::string text = disassembleMenu(*decoded);
    // Compares bytes, not text, since the disassembler need not reproduce the spacing, remarks or
    // label names of kMenu.
    EXPECT_EQ(runtime::encodeMenuFile(assembleMenu(text)), bytes) << text;

    const runtime::_MenuStruct& task = decoded->lines[3];
    EXPECT_EQ(task.sCmndOpcode, runtime::MENU_TASK);
    EXPECT_EQ(task.sCheckVar, 3);
    EXPECT_EQ(task.sInRangeMin, 1);
    EXPECT_EQ(task.sInRangeMax, 5);
    EXPECT_EQ(task.sResult, 0);
    // The name is padded with spaces to its full 8 bytes, so the length is given instead of
    // relying on a terminating zero.
    EXPECT_EQ(std::string(task.cParameter, 8), "CUST    ");
    EXPECT_EQ(decoded->lines[1].sGoToLabel, 2);   // MAIN
    EXPECT_EQ(decoded->lines[5].sGoToLabel, 12);  // NIGHT
    // The password line has no if=, which is stored as -1. ConditionsOfLines shows that a negative
    // variable means the line applies unconditionally.
    EXPECT_EQ(decoded->lines[0].sCheckVar, -1);
    EXPECT_TRUE(runtime::checkMenu(*decoded).empty());
}

TEST(MenuFile, ReadsAFileAndNamesItInEveryFailure) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "menu_read_test.mnu", cut = dir + "menu_read_cut.mnu";
    std::vector<std::uint8_t> bytes = runtime::encodeMenuFile(assembleMenu(kMenu));
    const auto write = [](const std::string& path, const std::vector<std::uint8_t>& b) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    // Must come before the resize below, which shortens the same vector for the damaged copy.
    write(good, bytes);
    bytes.resize(bytes.size() - 1);  // the last record is cut short
    write(cut, bytes);
    std::string error;
    const auto menu = runtime::readMenuFile(good, error);
    ASSERT_TRUE(menu) << error;
    EXPECT_EQ(menu->lines.size(), 15u);
    EXPECT_FALSE(runtime::readMenuFile(cut, error));
    // The path has to stand at the very start of the message, which is what rfind with position 0
    // tests.
    EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
    EXPECT_FALSE(runtime::readMenuFile(dir + "no_such_menu.mnu", error));
    // Comparing the whole string also shows that the message left by the cut file was replaced and
    // not added to.
    EXPECT_EQ(error, dir + "no_such_menu.mnu: cannot open the menu file");
    std::remove(good.c_str());
    std::remove(cut.c_str());
}

TEST(MenuFile, WorkingBytesAndTrailerAreKept) {
    runtime::MenuFile menu = assembleMenu("menu text=\"M\"\nend-menu\n");
    // The source text sets neither this byte nor the trailer, so both are put in by hand. Whatever
    // encodeMenuFile writes for them must then survive decoding, disassembly and reassembly for
    // the bytes to match.
    menu.lines[0].work[3] = 0x42;
    menu.trailer = {1, 2, 3};
    const std::vector<std::uint8_t> bytes = runtime::encodeMenuFile(menu);
    std::string error;
    const auto decoded = runtime::decodeMenuFile(bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(runtime::encodeMenuFile(assembleMenu(disassembleMenu(*decoded))), bytes);
}

TEST(MenuFile, DamagedFilesAreRejected) {
    const std::vector<std::uint8_t> good = runtime::encodeMenuFile(assembleMenu("menu\nend-menu\n"));
    // The count is a signed 32-bit number, low byte first: four FF bytes are -1, and FF FF FF 7F
    // is 2147483647, which times the record size goes far beyond 32 bits. Dropping the last byte
    // of the two-line file leaves one whole record.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{}, "shorter than its 4-byte line count"},
        {{2, 0}, "shorter than its 4-byte line count"},
        {std::vector<std::uint8_t>(good.begin(), good.end() - 1), "promises 2 lines but the file holds 1"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "negative line count"},
        {{0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, "promises 2147483647 lines"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(runtime::decodeMenuFile(c.bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(MenuFile, ConditionsOfLines) {
    // All variables start at 0 and only V3 is set, to 5.
    std::array<std::int16_t, runtime::kMenuConditionVariables> vars{};
    vars[3] = 5;
    // A negative variable applies whatever the range, even 9..9. Both ends of a range count, so 5
    // lies in 1..5 and in 5..5. Variables 22 and 300 are past the last one, 21, and do not apply
    // even though their ranges include 0.
    const struct {
        std::int16_t var, min, max;
        bool applies;
    } cases[] = {{-1, 0, 0, true}, {-5, 9, 9, true}, {3, 1, 5, true},     {3, 6, 9, false},
                 {3, 5, 5, true},  {0, 1, 1, false}, {22, 0, 100, false}, {300, 0, 0, false}};
    for (const auto& c : cases) {
        runtime::_MenuStruct m;
        m.sCheckVar = c.var;
        m.sInRangeMin = c.min;
        m.sInRangeMax = c.max;
        EXPECT_EQ(runtime::menuLineApplies(m, vars), c.applies) << c.var << " " << c.min << ".." << c.max;
    }
}

TEST(MenuFile, CheckFindsWhatTheRuntimeWouldTripOver) {
    // The assembler takes bare numbers as jump targets and as a line kind, which lets these faulty
    // menus be written as text at all.
    const runtime::MenuFile menu = assembleMenu(
        "menu text=\"A\"\n"               // 0: no end
        "task if=V22:1..2\n"              // 1: variable past 21
        "open goto=1\n"                   // 2: not a header
        "goto goto=40\n"                  // 3: outside
        "batch goto=0\n"                  // 4: no end-batch
        "8 text=\"odd\"\n"                // 5: unknown kind
        "task result=V30 if=V1:5..2\n");  // 6: result past 21, empty range
    const std::vector<std::string> problems = runtime::checkMenu(menu);
    const char* expected[] = {"line 1: condition variable 22", "line 2: open names line 1",
                              "line 3: goto target line 40",   "line 4: the batch from line 0",
                              "line 5: unknown line kind 8",   "line 6: result variable 30",
                              "line 6: empty range 5..2",      "line 0: the menu has no end-menu line"};
    // Asserted, not merely expected, because the loop uses the same index for both lists and a
    // longer result would run past the end of expected.
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i)
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
}

TEST(MenuFile, TextErrorsNameTheirLine) {
    // These are lines of the source text, counted from 1, unlike the menu lines that checkMenu
    // counts from 0. A label defined twice is reported at its second definition, so the last case
    // expects 2.
    const struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"menu\nfly text=\"x\"\n", 2, "unknown line kind 'fly'"},
        {"task param=\"TOOLONGNAME\"\n", 1, "at most 8 bytes"},
        {"goto goto=NOWHERE\n", 1, "no line is labelled NOWHERE"},
        {"task if=V3\n", 1, "V<n>:MIN..MAX"},
        {"task colour=red\n", 1, "unknown attribute 'colour'"},
        {"A: menu\nA: end-menu\n", 2, "defined twice"},
    };
    for (const auto& c : cases) {
        try {
            assembleMenu(c.source);
            // Reached only when assembleMenu accepts the bad source. An exception of another type
            // passes the handler below and fails the test by itself.
            ADD_FAILURE() << c.source;
        } catch (const TextError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace toolbox
