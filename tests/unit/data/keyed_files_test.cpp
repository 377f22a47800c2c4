// Keyed files through the file commands: find, read next and previous, add, rewrite, delete and
// reopen, on files the store creates in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data_fixture.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "isam/file_format.h"

namespace {

using namespace data_test;
using interp::OP_ADD_RECORD;
using interp::OP_DELETE_RECORD;
using interp::OP_FIND;
using interp::OP_READ_NEXT;
using interp::OP_READ_PREV;
using interp::OP_REOPEN;
using interp::OP_REWRITE;

// Tests build a task with a keyed file, create the file on disk from the loaded tables, open it
// and run file commands on it. The record lives in the task's fields: a command takes its key or
// new values from there, and a successful find or read puts the stored record there. A command
// names either a key record, which also chooses the key to search by, or the file as 250 plus its
// unit, which goes on along the key last searched. The flag tells the outcome: 0 for success, 1
// for a normal failure such as no match or a duplicate, and -1 for an error.
class KeyedFileTest : public DataTest {
  protected:
    // Customers: number (unique key 0), name, city (key 1, duplicates allowed), balance.
    void build(char handle = 'N', const std::string& name = "CUST.DAT") {
        // The first file added becomes unit 1, because the task starts with an empty unit 0.
        // Fields come next, since the keys name them by index.
        unit_ = t_.file('I', name, handle);
        num_ = t_.field('L');
        name_ = t_.field('X', 20);
        city_ = t_.field('X', 10);
        balance_ = t_.field('F');
        byNumber_ = t_.key(unit_, 0, {num_});
        byCity_ = t_.key(unit_, 1, {city_});
        // The two parts serve the reopen command as name and extension. Ending the file here keeps
        // them out of its record buffer.
        t_.loose();
        part1_ = t_.field('X', 8);
        part2_ = t_.field('I');
        ASSERT_TRUE(t_.load());
    }
    // Creates the file, opens it and adds the customers, each with a balance of ten times its
    // number. Call build() first, because the layout of the file is taken from the loaded tables.
    void openWith(std::initializer_list<std::tuple<int, const char*, const char*>> customers) {
        createKeyed(unit_, "CUST.DAT");
        ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0) << data::keyedLastError(unit_);
        for (const auto& [n, who, city] : customers) put(n, who, city, n * 10.0);
    }
    // Adds one record and leaves it in the fields. Tests that search afterwards set the key again,
    // and clear other fields where they must prove a value came from the file.
    void put(int n, const char* who, const char* city, double balance) {
        setNumber(num_, n);
        setText(name_, who);
        setText(city_, city);
        setNumber(balance_, balance);
        ASSERT_EQ(run(command(OP_ADD_RECORD, fileRef())), 0) << n;
    }
    short fileRef() const { return static_cast<short>(250 + unit_); }

    DataTask t_;
    int unit_ = 0;
    short num_ = 0, name_ = 0, city_ = 0, balance_ = 0, byNumber_ = 0, byCity_ = 0, part1_ = 0, part2_ = 0;
};

TEST_F(KeyedFileTest, TheRecordImageHoldsEachFieldInItsStoreFormTextZeroTerminated) {
    // Uses its own small task: a 20-character text as field 0 and a 16-bit number as field 1, with
    // a unique key on the number.
    DataTask t;
    const int unit = t.file('I', "IMG.DAT");
    t.field('X', 20);
    t.field('I');
    t.key(unit, 0, {1});
    ASSERT_TRUE(t.load());
    data::KeyedFileDescription d;
    std::string error;
    ASSERT_TRUE(data::BuildFileLists(unit, d, error)) << error;
    ASSERT_EQ(d.layout.fields.size(), 3u);  // two fields, one key entry
    EXPECT_EQ(d.layout.fields[0].fldtype, 'S');
    // One byte more than the 20 characters, for the closing zero.
    EXPECT_EQ(d.layout.fields[0].fldlen, 21);
    EXPECT_EQ(d.layout.fields[1].fldtype, 'H');
    EXPECT_EQ(d.layout.fields[1].fldlen, 2);
    EXPECT_EQ(d.layout.fields[2].fldtype, 'X');
    EXPECT_EQ(d.layout.fields[2].dupflag, 'U');
    ASSERT_EQ(d.layout.keys.size(), 1u);
    EXPECT_EQ(d.layout.keys[0].segments[0].keytype, 4);  // a 16-bit number
    // Matches the number's place among the fields, counting from 0; its byte offset in the image
    // would be 21.
    EXPECT_EQ(d.layout.keys[0].segments[0].fldoff, 1);

    createKeyed(unit, "IMG.DAT");
    ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0);
    // The task's record is 22 bytes: 20 of text with no room for a terminator, then the number 5,
    // low byte first.
    std::vector<std::uint8_t> buffer(22, 'a');
    buffer[20] = 5;
    buffer[21] = 0;
    // With 1 as the last argument the record is converted into the store's image. The text gains
    // its zero, so reading it as a C string stops after 20 characters, and the number moves from
    // offset 20 to 21.
    data::ConvertBuff(unit, buffer.data(), 1);
    const isam::flddef* f = data::aCI2FileHndl[unit].lists->fields();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f[0].fldptr)), std::string(20, 'a'));
    EXPECT_EQ(f[1].fldptr - f[0].fldptr, 21);
    EXPECT_EQ(task::getI16(f[1].fldptr), 5);
}

TEST_F(KeyedFileTest, TablesThatDescribeNoUsableFileAreRefusedAtOpen) {
    struct Case {
        const char* what;
        bool segmentOfAnotherFile;
        std::uint16_t textLength;
    };
    // The first case has a short text but a key on a field of OTHER.DAT. The second has a valid
    // key on field 0, but its 600 characters make an image of at least 601 bytes, over the limit
    // of 555.
    for (const Case& c :
         {Case{"a key segment of another file", true, 10}, Case{"an image over 555 bytes", false, 600}}) {
        SCOPED_TRACE(c.what);
        DataTask t;
        const int unit = t.file('I', "BAD.DAT");
        t.field('X', c.textLength);
        const int other = t.file('I', "OTHER.DAT");
        const short foreign = t.field('L');
        t.key(unit, 0, {c.segmentOfAnotherFile ? foreign : short{0}});
        t.key(other, 0, {foreign});
        ASSERT_TRUE(t.load());
        data::KeyedFileDescription d;
        std::string error;
        EXPECT_FALSE(data::BuildFileLists(unit, d, error));
        EXPECT_FALSE(error.empty());
        // The file exists, so the search for it succeeds and the failure shown is the open error
        // rather than the FPATH error.
        c_.file("BAD.DAT");
        boxes_.clear();
        data::OpenFils(unit, unit, pm::HWND{}, true);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "OPEN Error\n");
        // Each round loads its own task, so the loaded one is wiped before the next.
        task::sVirWipe();
    }
}

TEST_F(KeyedFileTest, FindCopiesTheRecordOrLeavesTheBufferWhenNothingMatches) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}, {2, "BAKER", "ACRE"}});
    setNumber(num_, 2);
    // Blanks the name first, so BAKER can only have come from the file.
    setText(name_, "");
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 0);
    EXPECT_EQ(text(name_), "BAKER" + std::string(15, ' '));
    EXPECT_EQ(number(balance_), 20.0);

    // Customer 3 does not exist. The typed name and every other byte of the record must survive
    // the failed find, so what the user entered is not lost.
    setNumber(num_, 3);
    setText(name_, "TYPED");
    const std::vector<std::uint8_t> before = recordBytes(unit_);
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 1);
    EXPECT_EQ(recordBytes(unit_), before);
}

TEST_F(KeyedFileTest, ReadByFileReferenceBeforeAnySearchIsANormalFailure) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}});
    // Adding a record does not count as a search, so there is no key to follow yet. That gives 1,
    // not the -1 of a real error.
    EXPECT_EQ(run(command(OP_READ_NEXT, fileRef())), 1);
    EXPECT_EQ(run(command(OP_READ_PREV, fileRef())), 1);
}

TEST_F(KeyedFileTest, ReadNextAndPreviousFollowTheSearchedKeyAndLeaveNoRecordLocked) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}, {2, "BAKER", "ACRE"}, {3, "COHEN", "ELAT"}, {4, "DAVID", "ACRE"}});
    // Shows both forms of read next. Naming the key searches from the value in the field, so 2
    // leads to 3; naming the file then continues along that key to 4. At the end the fields keep
    // customer 4.
    setNumber(num_, 2);
    ASSERT_EQ(run(command(OP_FIND, byNumber_)), 0);
    EXPECT_EQ(run(command(OP_READ_NEXT, byNumber_)), 0);  // the first greater key
    EXPECT_EQ(number(num_), 3.0);
    EXPECT_EQ(run(command(OP_READ_NEXT, fileRef())), 0);
    EXPECT_EQ(number(num_), 4.0);
    EXPECT_EQ(run(command(OP_READ_NEXT, fileRef())), 1);  // end of the key
    EXPECT_EQ(number(num_), 4.0);

    // In the order of key 1: ACRE(2), ACRE(4), ELAT(3), HAIFA(1).
    setText(city_, "ELAT");
    ASSERT_EQ(run(command(OP_FIND, byCity_)), 0);
    EXPECT_EQ(run(command(OP_READ_PREV, fileRef())), 0);
    EXPECT_EQ(number(num_), 4.0);
    EXPECT_EQ(run(command(OP_READ_PREV, fileRef())), 0);
    EXPECT_EQ(number(num_), 2.0);
    // No city is called B, but ACRE sorts below it and ELAT above. Of the two ACRE records the
    // later one, customer 4, is the last before it.
    setText(city_, "B");
    EXPECT_EQ(run(command(OP_READ_PREV, byCity_)), 0);  // the last key less than "B"
    EXPECT_EQ(number(num_), 4.0);
    // Forward over the duplicates of ACRE and on.
    setText(city_, "ACRE");
    // Finding a duplicated key stops at its first record, customer 2. Reading on visits the other
    // ACRE, then ELAT, then HAIFA.
    ASSERT_EQ(run(command(OP_FIND, byCity_)), 0);
    EXPECT_EQ(number(num_), 2.0);
    for (double expected : {4.0, 3.0, 1.0}) {
        EXPECT_EQ(run(command(OP_READ_NEXT, fileRef())), 0);
        EXPECT_EQ(number(num_), expected);
    }

    // Looks at the file itself for locks, since a lock left by a read would not show in the fields
    // or flags.
    isam::FileStats stats;
    std::string error;
    ASSERT_EQ(isam::statFile((c_.root() / "CUST.DAT").string(), stats, error), 0) << error;
    EXPECT_EQ(stats.locks, 0u);
}

TEST_F(KeyedFileTest, DamageMetByReadNextIsAnErrorShownWithTheFileAndNeverWritten) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}, {2, "BAKER", "ACRE"}, {3, "COHEN", "ELAT"}, {4, "DAVID", "ACRE"}});
    // Closed before the bytes are changed, so the later open has to read the damaged page from
    // disk.
    ASSERT_EQ(data::closeTaskFiles(pm::HWND{}), 0);
    // The file is one leaf; its last data record (customer 4) gets a wrong byte.
    const std::filesystem::path path = c_.root() / "CUST.DAT";
    std::vector<char> bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(bytes.size(), 2048u);
    // The file is two blocks of 1024 bytes, and the leaf is the second.
    auto* leaf = reinterpret_cast<std::uint8_t*>(bytes.data()) + 1024;
    // Walks the items of the leaf. The count is at offset 14 and the first item at 18. An item
    // starts with a length byte that does not count itself, so the next one is length plus 1
    // further on, and the byte after the length tells the kind. The last data item wins, and the
    // byte chosen is the third from its end, so it lies inside the item.
    std::uint8_t* lastValue = nullptr;
    for (std::size_t at = 18, i = 0; i < task::getU16(leaf + 14); ++i, at += leaf[at] + 1u)
        if (leaf[at + 1] == isam::kKeyData) lastValue = leaf + at + leaf[at] - 2;
    ASSERT_NE(lastValue, nullptr);
    *lastValue ^= 0x01;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> trace;
    interp::runServices().trace = [&](std::string_view line) { trace.emplace_back(line); };
    ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0);

    // Starts after 2, so the first read returns the good customer 3 and only the second one meets
    // the damaged record.
    setNumber(num_, 2);
    ASSERT_EQ(run(command(OP_READ_NEXT, byNumber_)), 0);
    EXPECT_EQ(number(num_), 3.0);
    boxes_.clear();
    // An end of file would give 1. The -1 keeps a program that reads until the end from taking
    // damage for a normal finish.
    EXPECT_EQ(run(command(OP_READ_NEXT, fileRef())), -1) << "damage is no end of the file";
    EXPECT_EQ(number(num_), 3.0) << "the fields keep the last good record";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("CUST.DAT"), std::string::npos) << boxes_[0].text;
    // The box names the file for the user, and the single trace line also carries the operation
    // and the cause.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("read next on CUST.DAT failed: "), std::string::npos) << trace[0];
    EXPECT_NE(trace[0].find("checksum"), std::string::npos) << trace[0];
    ASSERT_EQ(data::closeTaskFiles(pm::HWND{}), 0);
    // Compares the file after closing with the damaged copy byte by byte, so a silent repair or
    // any update of the header would show up too.
    std::vector<char> after(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary).read(after.data(), static_cast<std::streamsize>(after.size()));
    EXPECT_EQ(after, bytes) << "reading wrote to a damaged file";
}

TEST_F(KeyedFileTest, AddRewriteAndDeleteClassifyTheirFailuresAsNormal) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}, {2, "BAKER", "ACRE"}});

    setNumber(num_, 1);
    setText(name_, "AGAIN");
    EXPECT_EQ(run(command(OP_ADD_RECORD, fileRef())), 1) << "a duplicate of the unique key";

    setNumber(num_, 2);
    ASSERT_EQ(run(command(OP_FIND, byNumber_)), 0);
    setText(name_, "BARAK");
    setNumber(balance_, 99);
    EXPECT_EQ(run(command(OP_REWRITE, fileRef())), 0);
    EXPECT_EQ(text(name_).substr(0, 5), "BARAK") << "the fields show the record as stored";
    // Clears the name again so that the second find proves the rewrite reached the file.
    setText(name_, "");
    ASSERT_EQ(run(command(OP_FIND, byNumber_)), 0);
    EXPECT_EQ(text(name_).substr(0, 5), "BARAK");
    EXPECT_EQ(number(balance_), 99.0);

    setNumber(num_, 7);  // a changed first key: the rewrite finds no record
    EXPECT_EQ(run(command(OP_REWRITE, fileRef())), 1);
    EXPECT_EQ(run(command(OP_DELETE_RECORD, fileRef())), 1);

    // Only the number is set, while the other fields still belong to another record. Deleting
    // succeeds all the same, so the record is chosen by its first key alone.
    setNumber(num_, 1);
    EXPECT_EQ(run(command(OP_DELETE_RECORD, fileRef())), 0);
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 1);
    setNumber(num_, 2);
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 0);

    isam::FileStats stats;
    std::string error;
    ASSERT_EQ(isam::statFile((c_.root() / "CUST.DAT").string(), stats, error), 0) << error;
    // Two customers were added, the duplicate was refused and one was deleted, which leaves 1.
    EXPECT_EQ(stats.records, 1u);
    EXPECT_EQ(stats.locks, 0u);
}

TEST_F(KeyedFileTest, OpenFailuresAreShownAndLeaveTheUnitFailingWithMinusOne) {
    struct Case {
        const char* what;
        char handle;
        const char* created;  // the file made beforehand, or null
        const char* text;
        const char* caption;
    };
    // In the captions sFileSize is the length of the name, not the size of the file: 8 for
    // CUST.DAT and 12 for CUST.DAT.DCL.
    for (const Case& c :
         {Case{"engine letter other than N", 'X', "CUST.DAT", "OPEN Error\n",
               " OPEN Error\n szFileName=CUST.DAT sFileSize=8 cFileHandle=X FileUnit=1"},
          Case{"engine letter C, whose name gets .DCL", 'C', "CUST.DAT.DCL", "OPEN Error\n",
               " OPEN Error\n szFileName=CUST.DAT.DCL sFileSize=12 cFileHandle=C FileUnit=1"},
          Case{"no file along FPATH", 'N', nullptr, "FPATH Error\n", "OpenFil(): case INDEXED"}}) {
        SCOPED_TRACE(c.what);
        // build() appends to t_, so each round begins with a fresh task. Otherwise the file would
        // become unit 2 in the second round and the captions would not match.
        DataTask t;
        t_ = std::move(t);
        build(c.handle);
        // The first two cases create the file under the name that will be looked for, so the
        // engine letter is what makes the open fail. The third creates nothing.
        if (c.created) createKeyed(unit_, c.created);
        boxes_.clear();
        pm::clearRecordedBeeps();
        EXPECT_NE(data::openTaskFiles(pm::HWND{}), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].caption, c.caption);
        EXPECT_EQ(pm::recordedBeeps(), (std::vector<pm::Beep>{{300, 250}}));
        // After a failed open the unit answers -1, not 1, so a program can tell an unusable file
        // from a record not found.
        setNumber(num_, 1);
        EXPECT_EQ(run(command(OP_FIND, byNumber_)), -1);
        EXPECT_EQ(run(command(OP_ADD_RECORD, fileRef())), -1);
        data::closeTaskFiles(pm::HWND{});
        task::sVirWipe();
        // Removes the file of this round; a CUST.DAT left over from the first case would be found
        // in the last one.
        if (c.created) std::filesystem::remove(c_.root() / c.created);
    }
}

TEST_F(KeyedFileTest, FilesAreFoundAlongTheSearchPathAndTheBufferIsClearedAtOpen) {
    build();
    c_.dir("DATA");
    data::KeyedFileDescription d;
    std::string error;
    ASSERT_TRUE(data::BuildFileLists(unit_, d, error));
    ASSERT_EQ(isam::createFile((c_.root() / "DATA" / "CUST.DAT").string(), d.layout, error), 0) << error;
    // Directories in the path are separated by a minus sign and tried in order. The first one does
    // not exist, so the search has to go on to DATA, the only place that holds the file.
    task::Zepenviron.fPath = "C:\\NONE\\-C:\\DATA\\";
    // Leaves a value in the record before the open, which must clear it to blanks and zeros.
    setText(name_, "LEFT OVER");
    ASSERT_EQ(data::openTaskFiles(pm::HWND{}), 0) << data::keyedLastError(unit_);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(text(name_), std::string(20, ' '));
    EXPECT_EQ(number(num_), 0.0);

    // When the file is found the name is replaced by its full path; when it is not, the result is
    // -1 and the name stays as it was.
    std::string name = "CUST.DAT";
    EXPECT_EQ(data::searchFPath(name), 0);
    EXPECT_EQ(name, "C:\\DATA\\CUST.DAT");
    name = "NONE.DAT";
    EXPECT_EQ(data::searchFPath(name), -1);
    EXPECT_EQ(name, "NONE.DAT");
}

TEST_F(KeyedFileTest, ReopenOpensTheNameAndExtensionFromFields) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}});
    data::KeyedFileDescription d;
    std::string error;
    ASSERT_TRUE(data::BuildFileLists(unit_, d, error));
    // Gives CUST.95 the same layout but no records, so a find for customer 1 tells the two files
    // apart.
    ASSERT_EQ(isam::createFile((c_.root() / "CUST.95").string(), d.layout, error), 0) << error;

    // The name CUST and the number 95 are joined with a dot into CUST.95, and the name in the file
    // table is replaced by it, padded with blanks.
    setText(part1_, "CUST");
    setNumber(part2_, 95);
    EXPECT_EQ(run(command(OP_REOPEN, fileRef(), part1_, part2_)), 0);
    EXPECT_EQ(std::string(task::pFilStruct[unit_].cFile, 8), "CUST.95 ");
    setNumber(num_, 1);
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 1) << "the new file is empty";
    put(5, "EVE", "ELAT", 1);

    // Without a second part the first is the whole name. The failed reopen reports 1, but the unit
    // is then closed to use, so the find gives -1.
    setText(part1_, "MISSING");
    EXPECT_EQ(run(command(OP_REOPEN, fileRef(), part1_)), 1);
    EXPECT_TRUE(boxes_.empty()) << "a reopen shows no FPATH message";
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), -1);

    // The name with its extension fills the 8-character field exactly. Customer 1 is found again,
    // since the first file kept its records.
    setText(part1_, "CUST.DAT");
    EXPECT_EQ(run(command(OP_REOPEN, fileRef(), part1_)), 0) << "a unit that failed to open can be reopened";
    setNumber(num_, 1);
    EXPECT_EQ(run(command(OP_FIND, byNumber_)), 0);
}

TEST_F(KeyedFileTest, CommandsNamingNoFileFailWithMinusOne) {
    build();
    openWith({});
    // The values are no parameter at all, a key record that does not exist, a file reference to
    // unit 9, which the task lacks, and one to the empty unit 0.
    for (short p1 : {short{-1}, short{200}, short{250 + 9}, short{250}}) {
        SCOPED_TRACE(p1);
        EXPECT_EQ(run(command(OP_FIND, p1)), -1);
    }
}

TEST_F(KeyedFileTest, TheDispatcherRoutesOnlyUnitsOpenedWithTheLetterN) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}});
    std::vector<std::uint8_t> record = recordBytes(unit_);
    const short unit = static_cast<short>(unit_);
    // The number is the first field, so it sits at offset 0 of the record. Working on a copy
    // leaves the task's own fields alone.
    task::putI32(record.data(), 1);
    EXPECT_EQ(data::ioisamV(data::kIsamFindEqual, unit, record.data(), 0, 0), 0);
    EXPECT_EQ(data::f_errnum, 0);
    task::putI32(record.data(), 9);
    EXPECT_EQ(data::ioisamV(data::kIsamFindEqual, unit, record.data(), 0, 0), -1);
    EXPECT_EQ(data::f_errnum, -1);
    // The failed find leaves its class behind, and asking for it also resets it. A caller must
    // therefore ask once, right after the failure, and keep the answer.
    EXPECT_EQ(data::ioisamV(data::kIsamFailureClass, unit, nullptr, 0, 0), data::kNormalFailure);
    EXPECT_EQ(data::ioisamV(data::kIsamFailureClass, unit, nullptr, 0, 0), -1) << "the class is cleared";
    EXPECT_EQ(data::ioisamV(22, unit, record.data(), 0, 0), -1) << "an operation without a meaning";
    EXPECT_EQ(data::ioisamV(70, unit, record.data(), 0, 0), -1);
    EXPECT_EQ(data::ioisamV(data::kIsamFindEqual, 5, record.data(), 0, 0), -1) << "a unit never opened";
    EXPECT_EQ(data::ioisamV(data::kIsamFindEqual, 100, record.data(), 0, 0), -1);
}

}  // namespace

namespace {

using namespace data_test;

TEST_F(KeyedFileTest, TheInterpreterReachesTheFileAndLockCommandsOnceRegistered) {
    build();
    openWith({{1, "ADAMS", "HAIFA"}});
    // Clears the handlers first, so those found below can only come from the registration being
    // tested.
    interp::clearCommandHandlers();
    data::registerDataCommands();
    for (int op : {11, 12, 13, 14, 15, 16, 19, 100, 51, 52, 53})
        EXPECT_NE(interp::registeredHandler(op), nullptr) << op;
    EXPECT_TRUE(interp::runServices().rLockExit);

    setNumber(num_, 1);
    task::Metagim[kFlag] = 99;
    // Calls the handler as the interpreter would. The return value steers the program, here on to
    // the next command, while the outcome of the find goes to the flag.
    EXPECT_EQ((*interp::registeredHandler(11))(command(11, byNumber_), 0, pm::HWND{}), interp::kNext);
    EXPECT_EQ(task::Metagim[kFlag], 0);
    // Command 100 ends the task: it returns stop instead of next and closes the files, which is
    // why the same find then fails.
    EXPECT_EQ((*interp::registeredHandler(100))(command(100), 0, pm::HWND{}), interp::kStop);
    EXPECT_EQ(run(command(11, byNumber_)), -1) << "the end of the task closed the file";
    // Handlers are shared by the whole test program and the base fixture does not clear them, so
    // the test does.
    interp::clearCommandHandlers();
}

}  // namespace
