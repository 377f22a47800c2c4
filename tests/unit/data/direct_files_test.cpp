// Direct (S), work (T) and memory (V) files, through their operations and the file commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_fixture.h"
#include "interp/opcodes.h"

namespace {

using namespace data_test;
namespace fs = std::filesystem;
using interp::OP_ADD_RECORD;
using interp::OP_DELETE_RECORD;
using interp::OP_FIND;
using interp::OP_READ_NEXT;
using interp::OP_READ_PREV;
using interp::OP_REWRITE;

// Tests describe a task in t_, load it, open its files on the scratch drive and then drive them in
// two ways. Most go through file commands, which take their record from the fields in the pool and
// leave a result flag. Others call the record operations directly on a private byte buffer, where
// the exact return code is visible. In both ways the record number travels in the last four bytes
// of the record, so setting that field selects the record. build() has to run before the helpers,
// because they rely on the unit and field indexes it stores and on the loaded tables.
class DirectFileTest : public DataTest {
  protected:
    // One file: a quantity, a date, a text and, as work files need it, a status byte; then the
    // record number.
    void build(char organization, std::uint16_t records = 0, const std::string& name = "ORDERS.DAT") {
        // The fields are laid out in this order with no gaps: 2 bytes of quantity, 4 of date, 6 of
        // text and 1 of status. That puts the status byte at offset 12 and the record number at
        // offset 13, and the tests below use both offsets as plain numbers.
        unit_ = t_.file(organization, name, ' ', records);
        qty_ = t_.field('I');
        day_ = t_.field('D');
        note_ = t_.field('X', 6);
        status_ = t_.field('X', 1);
        recno_ = t_.field('L');
        ASSERT_TRUE(t_.load());
        // A direct file must already exist when it is opened, so an empty one is made first. Work
        // files are created by the open itself, and memory tables have no file.
        if (organization == 'S') c_.file(name, "");
        ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0);
    }
    // A command names a file by 250 plus its unit. Unit 0 is the empty one, so the first file is
    // unit 1 and its reference is 251.
    short ref() const { return static_cast<short>(250 + unit_); }
    // Fills the fields and adds them as record n. The date is a fixed nonzero value, so a record
    // that was really written can be told from a blank one, whose date reads as 0.
    void write(int n, int qty, const char* note) {
        setNumber(recno_, n);
        setNumber(qty_, qty);
        setNumber(day_, 730000);
        setText(note_, note);
        ASSERT_EQ(run(command(OP_ADD_RECORD, ref())), 0) << n;
    }
    // Runs op with n in the record number field. For find, rewrite and delete n is the record
    // itself; for read next and previous it is the place to start from, which is not itself
    // returned.
    std::int16_t at(int n, std::int16_t op) {
        setNumber(recno_, n);
        return run(command(op, ref()));
    }
    // Points into the live pool, so it is valid only while the task is loaded, and a write through
    // it changes the fields directly.
    std::uint8_t* image() { return task::pVarPool + task::pFilStruct[unit_].usBufferAddres; }
    char org() const { return task::pFilStruct[unit_].cOrganization; }

    DataTask t_;
    int unit_ = 0;
    short qty_ = 0, day_ = 0, note_ = 0, status_ = 0, recno_ = 0;
};

TEST_F(DirectFileTest, AddingBeyondTheEndWritesTheGapAsDeletedRecords) {
    build('S');
    for (int n = 1; n <= 3; ++n) write(n, n, "REC");
    write(10, 10, "TENTH");
    EXPECT_EQ(text(note_), "TENTH ") << "the fields keep the record written";
    EXPECT_EQ(number(qty_), 10.0);
    EXPECT_EQ(number(recno_), 10.0);
    // The count follows the highest number written, not the number of adds: four records were
    // added, yet it is 10 because the gap 4 to 9 now exists too.
    EXPECT_EQ(data::sRecNo(unit_, 'S'), 10);
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Puts something else in the text first, so the blanks expected below can only have come
        // from the file.
        setText(note_, "X");
        ASSERT_EQ(at(n, OP_FIND), 0);
        EXPECT_EQ(number(qty_), 0.0);
        EXPECT_EQ(number(day_), 0.0);
        EXPECT_EQ(text(note_), "      ");
    }
    ASSERT_EQ(at(3, OP_FIND), 0);
    EXPECT_EQ(text(note_), "REC   ");
}

TEST_F(DirectFileTest, ReadNextAndPreviousOnADirectFile) {
    build('S');
    for (int n = 1; n <= 5; ++n) write(n, n * 10, "R");
    // Starting from 0 makes read next return record 1, so 0 stands for the place before the first
    // record.
    EXPECT_EQ(at(0, OP_READ_NEXT), 0);
    EXPECT_EQ(number(recno_), 1.0);
    EXPECT_EQ(number(qty_), 10.0);
    // The number field still holds 1 from the last read, so running the command again without
    // setting it moves on to record 2.
    EXPECT_EQ(run(command(OP_READ_NEXT, ref())), 0);
    EXPECT_EQ(number(recno_), 2.0);
    EXPECT_EQ(at(5, OP_READ_NEXT), -1) << "no next record; not keyed, so never classified as normal";
    EXPECT_EQ(number(recno_), 5.0);

    EXPECT_EQ(at(1, OP_READ_PREV), -1);
    EXPECT_EQ(number(recno_), 1.0);
    // A start far past the end is allowed for read previous and lands on the last record, here 5.
    EXPECT_EQ(at(1000, OP_READ_PREV), 0);
    EXPECT_EQ(number(recno_), 5.0);
    EXPECT_EQ(number(qty_), 50.0);

    EXPECT_EQ(at(3, OP_DELETE_RECORD), 0);
    EXPECT_EQ(number(qty_), 0.0) << "delete clears the fields";
    EXPECT_EQ(at(2, OP_READ_NEXT), 0);
    EXPECT_EQ(number(recno_), 3.0) << "a deleted direct record reads like any other";
    EXPECT_EQ(number(qty_), 0.0);
    EXPECT_EQ(number(day_), 0.0);
    EXPECT_EQ(text(note_), "      ");

    // The record deleted above can be rewritten in place, since deletion on a direct file only
    // blanks its contents.
    setNumber(qty_, 33);
    EXPECT_EQ(at(3, OP_REWRITE), 0);
    EXPECT_EQ(at(3, OP_FIND), 0);
    EXPECT_EQ(number(qty_), 33.0);
}

TEST_F(DirectFileTest, PreviousFromPastTheEndSkipsAShortLastRecord) {
    build('S');
    for (int n = 1; n <= 3; ++n) write(n, n * 10, "R");
    // Two whole records and the third one byte short.
    const fs::path file = c_.root() / "ORDERS.DAT";
    // The cut leaves the third record incomplete. Only whole records count, so the number of
    // records drops to 2 and read previous from 1000 must land on 2 instead of returning part of
    // record 3.
    fs::resize_file(file, fs::file_size(file) - 1);
    EXPECT_EQ(data::sRecNo(unit_, 'S'), 2);
    EXPECT_EQ(at(1000, OP_READ_PREV), 0);
    EXPECT_EQ(number(recno_), 2.0);
    EXPECT_EQ(number(qty_), 20.0);
}

TEST_F(DirectFileTest, RecordNumbersOutsideOneTo32768AreRefusedWithoutTouchingTheFile) {
    build('S');
    write(1, 1, "ONE");
    // The values sit just below the range, further below it, just above its upper end of 32768,
    // and far beyond what 16 bits can hold.
    for (int n : {0, -5, 32769, 2000000000}) {
        SCOPED_TRACE(n);
        for (std::int16_t op : {OP_FIND, OP_ADD_RECORD, OP_REWRITE, OP_DELETE_RECORD}) {
            // Stores the number straight into the record at offset 13. The copy taken next already
            // includes it, so the comparison shows that the refused command changed no byte of the
            // fields.
            task::putI32(image() + 13, n);
            std::vector<std::uint8_t> record = recordBytes(unit_);
            EXPECT_EQ(run(command(op, ref())), -1) << op;
            EXPECT_EQ(recordBytes(unit_), record);
        }
    }
    EXPECT_EQ(data::sRecNo(unit_, 'S'), 1);
}

TEST_F(DirectFileTest, WorkFileDeletionsAreSkippedByNextAndPreviousAndReportedByFind) {
    build('T');
    for (int n = 1; n <= 4; ++n) write(n, n, "W");
    // With 2 and 3 deleted, next from 1 has to pass over both to reach 4, and previous from 4 has
    // to pass over both to reach 1. Unlike a direct file, a work file does not return deleted
    // records when reading in sequence.
    EXPECT_EQ(at(2, OP_DELETE_RECORD), 0);
    EXPECT_EQ(at(3, OP_DELETE_RECORD), 0);
    EXPECT_EQ(at(1, OP_READ_NEXT), 0);
    EXPECT_EQ(number(recno_), 4.0);
    EXPECT_EQ(at(4, OP_READ_PREV), 0);
    EXPECT_EQ(number(recno_), 1.0);
    EXPECT_EQ(at(1, OP_READ_PREV), -1);

    // Works on a copy of the record so that the operations can be called directly. They separate a
    // deleted record from one that does not exist, whereas a command only leaves its flag.
    std::vector<std::uint8_t> record = recordBytes(unit_);
    task::putI32(record.data() + 13, 2);
    EXPECT_EQ(data::FindDRec(unit_, 'T', record.data()), data::kDirDeleted);
    task::putI32(record.data() + 13, 4);
    EXPECT_EQ(data::ReadDRec(unit_, 'T', record.data()), data::kDirNoRecord);
    task::putI32(record.data() + 13, 1);
    EXPECT_EQ(data::FindDRec(unit_, 'T', record.data()), data::kDirOk);
    EXPECT_EQ(record[12], 'F') << "the status byte of a record in use";
}

TEST_F(DirectFileTest, WorkFilesGetUniqueNamesAndAreRemovedAtClose) {
    unit_ = t_.file('T', "WORK1");
    t_.field('X', 4);
    recno_ = t_.field('L');
    const int second = t_.file('T', "WORK2");
    t_.field('X', 4);
    t_.field('L');
    ASSERT_TRUE(t_.load());
    ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0);
    const std::string a = data::fileNameOf(data::DircFile[unit_].FileHandle);
    const std::string b = data::fileNameOf(data::DircFile[second].FileHandle);
    EXPECT_NE(a, b);
    // The name has eight characters starting with T, then the extension, 12 in all. The names
    // given in the task, WORK1 and WORK2, do not appear in it.
    EXPECT_EQ(a.size(), 12u);
    EXPECT_EQ(a.substr(0, 1), "T");
    EXPECT_EQ(a.substr(8), ".SEQ");
    EXPECT_TRUE(fs::exists(c_.root() / a));
    EXPECT_TRUE(fs::exists(c_.root() / b));
    EXPECT_EQ(data::closeTaskFiles(pm::HWND{}), 0);
    EXPECT_FALSE(fs::exists(c_.root() / a));
    EXPECT_FALSE(fs::exists(c_.root() / b));
}

TEST_F(DirectFileTest, MemoryTablesStartBlankAndKeepToTheirCount) {
    build('V', 10);
    EXPECT_EQ(at(10, OP_FIND), 0);
    EXPECT_EQ(text(note_), "      ");
    write(10, 7, "LAST");
    // Number 11 is one past the table's 10 records. write() would assert success, so the fields
    // are set and the add is run by hand.
    setNumber(recno_, 11);
    EXPECT_EQ(run(command(OP_ADD_RECORD, ref())), -1);
    std::vector<std::uint8_t> record = recordBytes(unit_);
    task::putI32(record.data() + 13, 11);
    EXPECT_EQ(data::WriteDRec(unit_, 'V', record.data()), data::kDirNoRecord);
    // The record count is 0 for a memory table even after a write; its limit is the count given in
    // the file table.
    EXPECT_EQ(data::sRecNo(unit_, 'V'), 0);
    EXPECT_EQ(at(9, OP_READ_NEXT), 0);
    EXPECT_EQ(number(qty_), 7.0);
    EXPECT_EQ(at(10, OP_READ_NEXT), -1);
    EXPECT_EQ(at(500, OP_READ_PREV), 0);
    EXPECT_EQ(number(recno_), 10.0);

    // A table of no records holds nothing.
    std::string name = "EMPTY";
    // Opens unit 30 directly with a count of 0 and 12-byte records, so the record number is at
    // offset 8. No file of the loaded task has this unit, so the test closes it itself.
    ASSERT_EQ(data::OpenDirect('V', 30, 0, name, 12), 0);
    std::vector<std::uint8_t> small(12, ' ');
    task::putI32(small.data() + 8, 1);
    EXPECT_EQ(data::FindDRec(30, 'V', small.data()), data::kDirNoRecord);
    EXPECT_EQ(data::WriteDRec(30, 'V', small.data()), data::kDirNoRecord);
    task::putI32(small.data() + 8, 5);
    EXPECT_EQ(data::PrevDRec(30, 'V', small.data()), data::kDirNoRecord);
    EXPECT_EQ(data::CloseDirect(30, 'V'), 0);
}

TEST_F(DirectFileTest, OpenFailuresOfOtherOrganizationsAreShownByName) {
    unit_ = t_.file('S', "NOFILE.DAT");
    t_.field('X', 4);
    t_.field('L');
    ASSERT_TRUE(t_.load());
    // The file was never created on the scratch drive, so the open fails and shows one box.
    EXPECT_NE(data::openTaskFiles(pm::HWND{}), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Can Not Open NOFILE.DAT File");
    setNumber(recno_, 1);
    EXPECT_EQ(run(command(OP_FIND, static_cast<short>(250 + unit_))), -1);
}

TEST_F(DirectFileTest, UnitsFromFortyOnCannotHoldDirectFiles) {
    std::string name = "X.DAT";
    c_.file(name, "");
    // Unit 40 is the first one refused. The file exists, so a missing file cannot be the reason.
    EXPECT_EQ(data::OpenDirect('S', 40, 0, name, 12), data::kDirNoRecord);
    std::vector<std::uint8_t> record(12, ' ');
    task::putI32(record.data() + 8, 1);
    EXPECT_EQ(data::FindDRec(40, 'S', record.data()), data::kDirNoRecord);
    EXPECT_EQ(data::FindDRec(-1, 'S', record.data()), data::kDirNoRecord);
}

}  // namespace
