/*
 * Checks that program-list records survive the trip between their text form and their 400 stored
 * bytes. assemblePgmLst turns text into records, disassemblePgmLst writes them out again, and
 * bytesOf encodes a record so that a comparison covers padding and unused bytes too. The last two
 * tests cover failure: a bad line is reported under its own number, and the command answers bad
 * input with an exit code and a message on its error stream.
 */
#include "toolbox/pgmlst_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "toolbox/text_syntax.h"

namespace toolbox {
namespace {

using runtime::_PgmLst;

runtime::PgmLstRecord bytesOf(const _PgmLst& r) {
    runtime::PgmLstRecord b{};
    runtime::encodePgmLst(r, b);
    return b;
}

TEST(PgmLstText, TextGivesTheRecordsAndBack) {
    const std::string text =
        "group title=\"Order entry\"\n"
        "program title=Orders name=C:\\ZEPHON\\RZEPHON.EXE param=\"ENTRY.TSK -x\" dir=C:\\APP number=7\n"
        "record kind=\"X\" title=\"skipped\"\n"
        "program pad=zero title=\"\xd7\x90\" tail=" +
        std::string(92, '0') + "01\nend\n";
    const std::vector<_PgmLst> records = assemblePgmLst(text);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].Id, 'G');
    // Blanks are the default padding, so the 11 letters are followed by a blank; the pad=zero
    // record below has a zero byte after its title instead.
    EXPECT_EQ(std::string(records[0].Title.data(), 12), "Order entry ");
    EXPECT_EQ(records[1].Id, 'P');
    EXPECT_EQ(std::string(records[1].Name.data(), 22), "C:\\ZEPHON\\RZEPHON.EXE ");
    EXPECT_EQ(std::string(records[1].Param.data(), 12), "ENTRY.TSK -x");
    EXPECT_EQ(records[1].PgmNum, 7);
    EXPECT_EQ(records[2].Id, 'X');
    EXPECT_EQ(records[3].Title[0], '\x80');  // the Hebrew letter in code page 862
    EXPECT_EQ(records[3].Title[1], '\0');
    // The tail is 92 zeros and "01", which is 94 hex digits or 47 bytes, so the 1 lands in the
    // last byte, index 46.
    EXPECT_EQ(records[3].unused[46], 1);
    EXPECT_EQ(records[4].Id, 'E');

    const runtime::PgmLstRecord written = bytesOf(records[1]);
    EXPECT_EQ(written[350], 7);  // PgmNum little-endian at 350, the kind at 352
    EXPECT_EQ(written[352], 'P');

    // The text of the records assembles to the same bytes.
    const std::vector<_PgmLst> again = assemblePgmLst(disassemblePgmLst(records));
    ASSERT_EQ(again.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(bytesOf(again[i]), bytesOf(records[i])) << i;
}

// No single padding byte accounts for these fields: Title ends in two blanks and then zeros, and
// Id is zero. Trimming either kind carelessly would change the bytes.
TEST(PgmLstText, AnyRecordBytesSurviveTheText) {
    _PgmLst mixed;
    mixed.Title.fill('\0');  // blanks, then zeros
    std::memcpy(mixed.Title.data(), "A  ", 3);
    mixed.Name.fill(' ');
    mixed.Param.fill('\0');
    mixed.WoDir.fill('#');
    mixed.Id = '\0';
    mixed.PgmNum = -2;
    const std::vector<_PgmLst> again = assemblePgmLst(disassemblePgmLst({mixed}));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(bytesOf(again[0]), bytesOf(mixed));
}

TEST(PgmLstText, MistakesNameTheirLine) {
    // The last title is 50 digits and an X, one byte more than the field holds.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"group\nprogram colour=red\n", "2: unknown attribute 'colour'"},
        {"record title=x\n", "1: record needs kind=C"},
        {"groups\n", "1: a line is group, program, end or record"},
        {"group kind=G\n", "1: only a record line takes kind="},
        {"program pad=maybe\n", "1: pad is zero or blank"},
        {"group title=\"01234567890123456789012345678901234567890123456789X\"\n",
         "1: title holds at most 50 bytes"},
    };
    for (const auto& c : cases) {
        try {
            assemblePgmLst(c.text);
            ADD_FAILURE() << c.text;
        } catch (const TextError& e) {
            EXPECT_NE(std::string(std::to_string(e.line()) + ": " + e.bare()).find(c.message),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(PgmLstText, DisRefusesAFileOfPartRecords) {
    const std::string path = ::testing::TempDir() + "pgmlst-part";
    // The unnamed stream is closed at the end of this statement, so the 401 bytes, one record and
    // one byte, are on disk before the command reads them.
    std::ofstream(path) << std::string(401, 'x');
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(runPgmlstCommand({"pgmlst", "dis", path}, in, out, err), 1);
    EXPECT_NE(err.str().find("401 bytes are not whole records of 400 bytes"), std::string::npos) << err.str();
    EXPECT_EQ(runPgmlstCommand({"pgmlst", "asm", path}, in, out, err), 2);  // no -o
}

}  // namespace
}  // namespace toolbox
