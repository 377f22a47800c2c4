/*
 * Checks how a program list file of 400-byte records is read into groups of programs. Each test
 * builds records in memory, and the fixture encodes them, writes them to a scratch file and reads
 * that back with readProgramList, so encoder and reader are tested together. A G record opens a
 * group, P records join the group opened last, and an E record ends the list. The tests also cover
 * how texts are trimmed, how a drive letter is put in, and what comes of a cut record or a failed
 * open.
 */
#include "runtime/program_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/record_file.h"
#include "pm/os/dos_path.h"

namespace {

namespace fs = std::filesystem;
using runtime::_PgmLst;

// Fills the whole field before copying, so short text is padded to the end. Text longer than the
// field is cut, and text that fills it has no closing zero, as a fixed-width field allows.
template <std::size_t N>
void put(std::array<char, N>& field, std::string_view text, char pad = ' ') {
    field.fill(pad);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N));
}

// Texts that are left out become blank fields, not zeros, so the default record looks like a
// blank-padded one.
_PgmLst record(char id, std::string_view title, std::string_view name = "", std::string_view param = "",
               std::string_view dir = "") {
    _PgmLst r;
    r.Id = id;
    put(r.Title, title);
    put(r.Name, name);
    put(r.Param, param);
    put(r.WoDir, dir);
    return r;
}

class ProgramList : public ::testing::Test {
  protected:
    void SetUp() override {
        pm::setDriveMap({{'C', "/"}});
        dir_ = fs::temp_directory_path() / ("pgmlst-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the records (and `extra` bytes after them) and reads the list back.
    runtime::ProgramList read(const std::vector<_PgmLst>& records, char drive = 'N', std::size_t extra = 0) {
        std::vector<std::uint8_t> bytes;
        for (const _PgmLst& r : records) {
            runtime::PgmLstRecord b{};
            runtime::encodePgmLst(r, b);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        // The extra bytes are the letter P, so a reader that accepted a short piece would take it
        // for a program record and the count would be wrong.
        bytes.resize(bytes.size() + extra, 'P');
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the list is read.
        std::ofstream(path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        runtime::ProgramList list;
        EXPECT_EQ(runtime::readProgramList(path(), drive, list), 0);
        // Each read must give its file unit back, because the table of open files is limited and
        // shared by the process.
        EXPECT_EQ(data::openFileCount(), 0u);
        return list;
    }
    std::string path() const { return (dir_ / "pgmlst").string(); }

    fs::path dir_;
};

// A program before the first G goes into a group marked as ungrouped. The unknown X is passed over
// without a note and does not close Sales, so Invoices still lands there. A group with no programs
// is kept, and nothing after E is read, which leaves four groups.
TEST_F(ProgramList, RecordKindsGroupProgramsAndEndTheList) {
    const runtime::ProgramList list = read({
        record('P', "Loose", "C:\\BIN\\A.EXE"),  // before any group
        record('G', "Sales"),
        record('P', "Orders", "C:\\APP\\RUN.EXE", "ORD.TSK", "C:\\APP"),
        record('X', "skipped"),
        record('P', "Invoices", "C:\\APP\\RUN.EXE"),  // still in Sales
        record('G', "Empty"),
        record('G', "Second"),
        record('P', "Stock", "C:\\APP\\STK.EXE"),
        record('E', ""),
        record('P', "never read", "C:\\X.EXE"),
        record('G', "never read"),
    });
    ASSERT_EQ(list.groups.size(), 4u);
    EXPECT_TRUE(list.groups[0].ungrouped);
    ASSERT_EQ(list.groups[0].programs.size(), 1u);
    EXPECT_EQ(list.groups[0].programs[0].pszTitle, "Loose");

    EXPECT_EQ(list.groups[1].title, "Sales");
    ASSERT_EQ(list.groups[1].programs.size(), 2u);
    const runtime::ProgramDetails& orders = list.groups[1].programs[0];
    EXPECT_EQ(orders.pszTitle, "Orders");
    EXPECT_EQ(orders.pszExecutable, "C:\\APP\\RUN.EXE");
    EXPECT_EQ(orders.pszParameters, "ORD.TSK");
    EXPECT_EQ(orders.pszStartupDir, "C:\\APP");
    EXPECT_EQ(list.groups[1].programs[1].pszTitle, "Invoices");

    EXPECT_EQ(list.groups[2].title, "Empty");
    EXPECT_TRUE(list.groups[2].programs.empty());
    ASSERT_EQ(list.groups[3].programs.size(), 1u);
    EXPECT_EQ(list.groups[3].programs[0].pszTitle, "Stock");
    EXPECT_TRUE(list.notes.empty());
}

TEST_F(ProgramList, TrimsBlanksAndZerosAndEndsATextAtAnInnerZero) {
    _PgmLst zeroPadded = record('P', "");
    put(zeroPadded.Title, "Zero padded", '\0');
    _PgmLst inner = record('P', "");
    // The length is given because a view made from the bare literal would stop at the zero: "Cut",
    // the zero and "here" are 3 + 1 + 4 = 8 characters.
    put(inner.Title, std::string_view("Cut\0here", 8));
    const runtime::ProgramList list =
        read({record('G', std::string(50, ' ')), record('P', std::string(50, ' ')), zeroPadded, inner,
              record('P', "  Lead kept  ")});
    ASSERT_EQ(list.groups.size(), 1u);
    EXPECT_EQ(list.groups[0].title, "");
    ASSERT_EQ(list.groups[0].programs.size(), 4u);
    EXPECT_EQ(list.groups[0].programs[0].pszTitle, "");
    EXPECT_EQ(list.groups[0].programs[1].pszTitle, "Zero padded");
    EXPECT_EQ(list.groups[0].programs[2].pszTitle, "Cut");
    // Blanks are trimmed at the end of a text only; those in front belong to the title.
    EXPECT_EQ(list.groups[0].programs[3].pszTitle, "  Lead kept");
}

// The letter replaces whatever character comes first, without looking for a colon, and this
// happens before the text is cut at a zero. With E, a zero followed by :\X.EXE becomes E:\X.EXE;
// with N it stays in front and the text is empty.
TEST_F(ProgramList, DriveLetterReplacesTheFirstCharacterOfPathAndDirectory) {
    struct Case {
        char drive;
        const char* name;
        const char* dir;
        const char* zeroFirst;  // a zero first character: the letter comes before the zero ends the text
    } const cases[] = {
        {'E', "E:\\APP\\RUN.EXE", "E:\\APP", "E:\\X.EXE"},
        {'N', "C:\\APP\\RUN.EXE", "C:\\APP", ""},           // no substitution
        {'n', "n:\\APP\\RUN.EXE", "n:\\APP", "n:\\X.EXE"},  // only the upper-case N means none
    };
    for (const Case& c : cases) {
        const runtime::ProgramList list =
            read({record('G', "G"), record('P', "Run", "C:\\APP\\RUN.EXE", "", "C:\\APP"),
                  record('P', "Empty"), record('P', "Zero", std::string_view("\0:\\X.EXE", 8))},
                 c.drive);
        ASSERT_EQ(list.groups.at(0).programs.size(), 3u);
        EXPECT_EQ(list.groups[0].programs[2].pszExecutable, c.zeroFirst) << c.drive;
        EXPECT_EQ(list.groups[0].programs[0].pszExecutable, c.name) << c.drive;
        EXPECT_EQ(list.groups[0].programs[0].pszStartupDir, c.dir) << c.drive;
        // Empty texts stay empty: there is no drive in them to replace.
        EXPECT_EQ(list.groups[0].programs[1].pszExecutable, "") << c.drive;
        EXPECT_EQ(list.groups[0].programs[1].pszStartupDir, "") << c.drive;
    }
}

TEST_F(ProgramList, WithoutAnEndRecordReadingStopsAtTheEndOfTheFile) {
    const runtime::ProgramList whole = read({record('G', "G"), record('P', "Last", "C:\\A.EXE")});
    ASSERT_EQ(whole.groups.size(), 1u);
    EXPECT_EQ(whole.groups[0].programs.size(), 1u);  // the last record is not repeated
    EXPECT_TRUE(whole.notes.empty());

    // A piece of a record at the end is no record, and is reported.
    const runtime::ProgramList cut = read({record('G', "G"), record('P', "Last", "C:\\A.EXE")}, 'N', 120);
    EXPECT_EQ(cut.groups.at(0).programs.size(), 1u);
    ASSERT_EQ(cut.notes.size(), 1u);
    EXPECT_NE(cut.notes[0].find("record 2 is shorter than 400 bytes"), std::string::npos);
}

TEST_F(ProgramList, OpenFailuresGiveTheOpenCode) {
    runtime::ProgramList list;
    EXPECT_EQ(runtime::readProgramList((dir_ / "missing").string(), 'N', list), data::kFileReadFailed);
    EXPECT_EQ(runtime::readProgramList(dir_.string(), 'N', list), data::kFileReadFailed);  // a directory

    // Called just for the file it writes: the path must exist for the opens below to succeed.
    read({record('E', "")});
    std::vector<data::FileHandle> held(data::kFileUnits);
    // Takes every unit in the file table, so that the next open fails for want of a unit although
    // the file is there.
    for (data::FileHandle& h : held) ASSERT_EQ(data::FileOpen(h, path(), 400, 2), 0);
    EXPECT_EQ(runtime::readProgramList(path(), 'N', list), data::kFileTableFull);
    // The units must go back, or later tests would find the table full and files still counted as
    // open.
    for (const data::FileHandle h : held) data::FileClose(h, 0);
    // None of the three failed calls put a group into the list.
    EXPECT_TRUE(list.groups.empty());
}

}  // namespace
