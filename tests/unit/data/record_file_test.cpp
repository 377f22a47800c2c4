/*
 * Exercises the fixed-length record file calls against real files on a scratch drive. A test opens
 * a file with a record length and a mode, uses the handle it gets for reads, writes and record
 * counts by zero-based index, and closes it, optionally deleting the file. The open files live in
 * one table shared by the whole process, so a handle left open would carry over into the next
 * test; the fixture checks for that after each one. Other tests cover that table when it is full
 * or an entry is freed, and the unique file names built from a counter and the process id.
 */
#include "data/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "pm/os/process.h"
#include "unit/pm/os/os_test_support.h"

namespace {

namespace fs = std::filesystem;
using pm::testing::ScratchDrive;

std::vector<std::uint8_t> record(std::size_t size, std::uint8_t fill) {
    return std::vector<std::uint8_t>(size, fill);
}

class RecordFileTest : public ::testing::Test {
  protected:
    // The count must be back to 0 even for tests whose opens were partly refused, so a failed open
    // may not keep a table entry.
    void TearDown() override { EXPECT_EQ(data::openFileCount(), 0u) << "a test left a file open"; }
    ScratchDrive c_;
};

TEST_F(RecordFileTest, OpenModesByTheirLastDigit) {
    c_.file("Data/Cust.Dat", std::string(80, 'a'));
    struct Case {
        const char* name;
        int mode;
        int rc;
    };
    // Modes 1 and 11 behave alike, as do 2 and 12, and 0 and 10: the tens digit makes no
    // difference here. The failure code tells which kind of open was tried. Mode 7 fails with the
    // read code although the file exists.
    for (const Case& t : std::initializer_list<Case>{{"C:\\DATA\\CUST.DAT", 1, 0},
                                                     {"C:\\DATA\\CUST.DAT", 11, 0},
                                                     {"C:\\DATA\\CUST.DAT", 2, 0},
                                                     {"C:\\DATA\\CUST.DAT", 12, 0},
                                                     {"C:\\DATA\\NONE.DAT", 1, data::kFileUpdateFailed},
                                                     {"C:\\DATA\\NONE.DAT", 11, data::kFileUpdateFailed},
                                                     {"C:\\DATA\\NONE.DAT", 2, data::kFileReadFailed},
                                                     {"C:\\DATA", 2, data::kFileReadFailed},  // a directory
                                                     {"C:\\NODIR\\NEW.DAT", 0, data::kFileCreateFailed},
                                                     {"C:\\NODIR\\NEW.DAT", 10, data::kFileCreateFailed},
                                                     {"C:\\DATA\\CUST.DAT", 7, data::kFileReadFailed}}) {
        data::FileHandle h = 0;
        EXPECT_EQ(data::FileOpen(h, t.name, 40, t.mode), t.rc) << t.name << " mode " << t.mode;
        if (t.rc == 0) {
            EXPECT_NE(h, 0u);
            // 80 bytes at a record length of 40 make 2 records.
            EXPECT_EQ(data::sRecNoSeq(h), 2);
            EXPECT_EQ(data::FileClose(h, 0), 0);
        }
    }
    EXPECT_EQ(fs::file_size(c_.root() / "Data" / "Cust.Dat"), 80u);  // none of the opens changed it
}

TEST_F(RecordFileTest, ReadOnlyRefusesWritesAndCreateTruncatesTheExistingFileWhateverItsCase) {
    const fs::path cust = c_.file("Cust.Dat", std::string(120, 'a'));
    data::FileHandle h = 0;
    ASSERT_EQ(data::FileOpen(h, "CUST.DAT", 40, 2), 0);
    // The open itself succeeds in mode 2; the refusal shows up at the write, as a short write and
    // not as a code of its own.
    EXPECT_EQ(data::WriteDirect(h, 0, record(40, 'x')), data::kFileShortWrite);
    EXPECT_EQ(data::FileClose(h, 0), 0);

    ASSERT_EQ(data::FileOpen(h, "CUST.DAT", 40, 10), 0);
    EXPECT_EQ(data::sRecNoSeq(h), 0);
    EXPECT_EQ(data::FileClose(h, 0), 0);
    EXPECT_EQ(fs::file_size(cust), 0u);
    // One directory entry proves that the create in mode 10 found Cust.Dat under the name CUST.DAT
    // and emptied it. On a case-sensitive host file system a plain create would have left a second
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(c_.root()), fs::directory_iterator()), 1);
}

TEST_F(RecordFileTest, RecordsByIndexAndThePartialTail) {
    data::FileHandle h = 0;
    ASSERT_EQ(data::FileOpen(h, "C:\\T.DAT", 40, 0), 0);
    // Record i is filled with the letter 'a' + i, so record 1 must read back as 40 times 'b'. A
    // wrong offset would show up as another letter.
    for (std::uint8_t i = 0; i < 3; ++i) ASSERT_EQ(data::WriteDirect(h, i, record(40, 'a' + i)), 0);
    EXPECT_EQ(data::sRecNoSeq(h), 3);

    std::vector<std::uint8_t> buffer(40);
    EXPECT_EQ(data::ReadDirect(h, 1, buffer), 0);
    EXPECT_EQ(buffer, record(40, 'b'));
    EXPECT_EQ(data::ReadDirect(h, 2, buffer, 10), 0);  // an explicit count
    EXPECT_EQ(data::ReadDirect(h, 5, buffer), data::kFileShortRead);
    // An index before the first record is answered like one past the end, with a short read.
    EXPECT_EQ(data::ReadDirect(h, -1, buffer), data::kFileShortRead);
    std::vector<std::uint8_t> small(10);
    EXPECT_EQ(data::ReadDirect(h, 0, small), data::kFileShortRead);  // a record does not fit
    EXPECT_EQ(data::WriteDirect(h, 0, small), data::kFileShortWrite);

    // Writing record 5 of 3 extends the file to 6 records.
    EXPECT_EQ(data::WriteDirect(h, 5, record(40, 'f')), 0);
    EXPECT_EQ(data::sRecNoSeq(h), 6);
    EXPECT_EQ(data::ReadDirect(h, 5, buffer), 0);
    EXPECT_EQ(buffer, record(40, 'f'));
    EXPECT_EQ(data::ReadDirect(h, 6, buffer), data::kFileShortRead);
    EXPECT_EQ(data::FileClose(h, 0), 0);

    struct Case {
        std::size_t bytes;
        std::int32_t records;
    };
    // The count forgives one missing byte in the last record, as (bytes + 1) / 40 does: 119 gives
    // 120 / 40 = 3, 118 gives 119 / 40 = 2, 39 gives 1 and 38 gives 0.
    for (const Case& t :
         std::initializer_list<Case>{{120, 3}, {119, 3}, {118, 2}, {0, 0}, {39, 1}, {38, 0}}) {
        c_.file("SIZE.DAT", std::string(t.bytes, 'z'));
        ASSERT_EQ(data::FileOpen(h, "SIZE.DAT", 40, 2), 0);
        EXPECT_EQ(data::sRecNoSeq(h), t.records) << t.bytes << " bytes";
        // A short last record reads as a short read.
        if (t.bytes % 40 != 0) {
            // The index bytes / 40 is that of the partial record. With 119 bytes it is 2, a record
            // the count of 3 includes, yet reading it still fails because a byte is missing.
            EXPECT_EQ(data::ReadDirect(h, static_cast<std::int32_t>(t.bytes / 40), buffer),
                      data::kFileShortRead);
        }
        EXPECT_EQ(data::FileClose(h, 0), 0);
    }
}

TEST_F(RecordFileTest, CloseRemovesOnlyWhenAskedAndByTheNameOpenedEvenAfterAChangeOfDirectory) {
    c_.dir("Work");
    c_.dir("Other");
    ASSERT_EQ(pm::DosChDir("C:\\WORK"), 0);
    data::FileHandle keep = 0, drop = 0;
    // Both names are relative, so they mean files in C:\WORK at this moment. The close below has
    // to act on that meaning and not look the name up again.
    ASSERT_EQ(data::FileOpen(keep, "KEEP.SEQ", 10, 0), 0);
    ASSERT_EQ(data::FileOpen(drop, "DROP.SEQ", 10, 0), 0);
    // The name is reported as the caller gave it, without the directory it was resolved against.
    EXPECT_EQ(data::fileNameOf(drop), "DROP.SEQ");
    ASSERT_EQ(pm::DosChDir("C:\\OTHER"), 0);
    c_.file("Other/DROP.SEQ");  // the same name in the new current directory must survive
    EXPECT_EQ(data::FileClose(keep, 0), 0);
    // The second argument 1 asks for deletion, where 0 above keeps the file.
    EXPECT_EQ(data::FileClose(drop, 1), 0);
    EXPECT_TRUE(fs::exists(c_.root() / "Work" / "KEEP.SEQ"));
    EXPECT_FALSE(fs::exists(c_.root() / "Work" / "DROP.SEQ"));
    EXPECT_TRUE(fs::exists(c_.root() / "Other" / "DROP.SEQ"));

    // A closed handle, or one never given, is not in the table.
    std::vector<std::uint8_t> buffer(10);
    EXPECT_EQ(data::FileClose(drop, 0), data::kFileNotOpen);
    EXPECT_EQ(data::ReadDirect(drop, 0, buffer), data::kFileNotOpen);
    EXPECT_EQ(data::WriteDirect(12345, 0, buffer), data::kFileNotOpen);
    // The record count has no room for an error code, so an unknown handle gives -1, which differs
    // from the 0 of an empty file.
    EXPECT_EQ(data::sRecNoSeq(0), -1);
}

TEST_F(RecordFileTest, AStaleHandleNeverReachesTheFileThatTookItsEntry) {
    c_.file("A.DAT", "aaaa");
    c_.file("B.DAT", "bbbb");
    data::FileHandle a = 0, b = 0;
    ASSERT_EQ(data::FileOpen(a, "A.DAT", 4, 1), 0);
    ASSERT_EQ(data::FileClose(a, 0), 0);
    ASSERT_EQ(data::FileOpen(b, "B.DAT", 4, 1), 0);
    // The handle value must differ even if B.DAT takes the table entry A.DAT has just freed.
    // Otherwise the late write through a would put 'x' into B.DAT.
    EXPECT_NE(a, b);
    EXPECT_EQ(data::WriteDirect(a, 0, record(4, 'x')), data::kFileNotOpen);
    std::vector<std::uint8_t> buffer(4);
    ASSERT_EQ(data::ReadDirect(b, 0, buffer), 0);
    EXPECT_EQ(buffer, record(4, 'b'));
    EXPECT_EQ(data::FileClose(b, 0), 0);
}

TEST_F(RecordFileTest, TheTableHoldsTwentyAndAFullTableTouchesNothing) {
    const fs::path victim = c_.file("VICTIM.DAT", "keep me");
    std::vector<data::FileHandle> handles(data::kFileUnits);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        ASSERT_EQ(data::FileOpen(handles[i], "F" + std::to_string(i) + ".DAT", 8, 0), 0) << i;
    }
    data::FileHandle extra = 0;
    // Mode 0 would empty an existing file, so the full table has to be noticed before the disk is
    // touched. The 7 bytes of "keep me" checked next show that order.
    EXPECT_EQ(data::FileOpen(extra, "VICTIM.DAT", 8, 0), data::kFileTableFull);
    EXPECT_EQ(fs::file_size(victim), 7u);  // not truncated by the refused create
    EXPECT_EQ(data::FileClose(handles[7], 1), 0);
    EXPECT_EQ(data::FileOpen(extra, "VICTIM.DAT", 8, 2), 0);  // a freed entry is taken again
    // The new handle takes the place of the closed one, so that the loop below closes it too and
    // the table ends up empty.
    handles[7] = extra;
    for (data::FileHandle h : handles) EXPECT_EQ(data::FileClose(h, 1), 0);
}

TEST_F(RecordFileTest, UniqueNamesCarryTheCounterAndThePidDigits) {
    std::string first, second;
    data::GetUniqName("T", ".SEQ", first, 12);
    data::GetUniqName("T", ".SEQ", second, 12);
    // The 12 characters are the prefix (1), a two-digit counter (2), five process id digits (5)
    // and the extension (4).
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(second.size(), 12u);
    char pid[8];
    std::snprintf(pid, sizeof pid, "%05u", pm::processIdDigits(5));
    EXPECT_EQ(first.substr(3), std::string(pid) + ".SEQ");
    EXPECT_EQ(second.substr(3), first.substr(3));
    EXPECT_EQ(std::stoi(second.substr(1, 2)), std::stoi(first.substr(1, 2)) + 1);

    // A name already on disk (left by another process with the same pid digits) is passed over.
    std::string third;
    // This is the number the counter hands out next. If second began with T02, the file planted
    // here is T03 with the same pid digits and .TMP, and the third call must skip to T04. The
    // counter is therefore shared between the .SEQ and .TMP names.
    const int next = std::stoi(second.substr(1, 2)) + 1;
    const std::string taken = "T" + std::string(next < 10 ? "0" : "") + std::to_string(next) + pid + ".TMP";
    c_.file(taken);
    data::GetUniqName("T", ".TMP", third, 12);
    EXPECT_NE(third, taken);
    EXPECT_EQ(std::stoi(third.substr(1, 2)), next + 1);
}

}  // namespace
