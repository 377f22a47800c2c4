// The store's calls as the keyed layer makes them: finds, order, changes, locks, damage.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "isam_fixture.h"

namespace isam_test {
namespace {

using namespace isam;

class KeyedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("CUST.DAT");
        std::string err;
        ASSERT_EQ(createFile(path, customerLayout(), err), 0) << err;
    }
    TempDir dir;
    std::string path;
};

TEST_F(KeyedFileTest, SearchModesFindTheRightRecord) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0) << f.h.lastError();
    for (int32_t n : {10, 20, 30}) ASSERT_EQ(f.add(n, "N" + std::to_string(n), "TLV"), 0) << f.h.lastError();
    struct Case {
        int32_t key;
        int mode;
        int result;
        int32_t found;  // number read, when found
    } cases[] = {
        {20, kFindEqual, 0, 20},       {25, kFindEqual, -1, 0},      {20, kFindGreater, 0, 30},
        {30, kFindGreater, -1, 0},     {5, kFindGreater, 0, 10},     {20, kFindLess, 0, 10},
        {10, kFindLess, -1, 0},        {99, kFindLess, 0, 30},       {20, kFindEqualOrLess, 0, 20},
        {25, kFindEqualOrLess, 3, 20}, {5, kFindEqualOrLess, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " mode " + std::to_string(c.mode));
        f.clear();
        f.setLong(0, c.key);
        f.setText(1, "untouched");
        EXPECT_EQ(f.find(1, c.mode), c.result);
        if (c.result == 0 || c.result == 3)
            EXPECT_EQ(f.getLong(0), c.found);
        else
            EXPECT_EQ(f.getText(1), "untouched");
    }
    EXPECT_EQ(cidfind(f.h, 1, f.key, 8, 9), kErrArgument);
}

TEST_F(KeyedFileTest, NextAndPreviousWalkTheSearchedKey) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.add(1, "COHEN", "HAIFA"), 0);
    ASSERT_EQ(f.add(2, "ABUT", "TLV"), 0);
    ASSERT_EQ(f.add(3, "LEVI", "HAIFA"), 0);
    ASSERT_EQ(f.add(4, "BEN", "EILAT"), 0);
    // Key 2 orders by city, then name.
    f.clear();
    f.setText(2, "A");
    ASSERT_EQ(f.find(2, kFindGreater), 0);
    std::vector<int32_t> order{f.getLong(0)};
    while (f.next(2) == 0) order.push_back(f.getLong(0));
    EXPECT_EQ(order, (std::vector<int32_t>{4, 1, 3, 2}));
    EXPECT_EQ(dseq(f.h, 2, kSeqNext), -1);  // stays at the end
    EXPECT_EQ(f.next(2, kSeqPrevious), 0);
    EXPECT_EQ(f.getLong(0), 3);
    EXPECT_EQ(dseq(f.h, 1, kSeqNext), kErrArgument);  // another key than the one searched
}

TEST_F(KeyedFileTest, UniqueKeyRefusesADuplicateAndDuplicatesKeepRecordOrder) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.add(7, "A", "SAME"), 0);
    EXPECT_EQ(f.add(7, "B", "OTHER"), kErrDuplicate);
    for (int32_t n : {9, 8, 6}) ASSERT_EQ(f.add(n, "A", "SAME"), 0);
    // Equal values of key 2: in the order of their record numbers (the order they were added).
    f.clear();
    f.setText(2, "SAME");
    f.setText(1, "A");
    ASSERT_EQ(f.find(2, kFindEqual), 0);
    std::vector<int32_t> order{f.getLong(0)};
    while (f.next(2) == 0) order.push_back(f.getLong(0));
    EXPECT_EQ(order, (std::vector<int32_t>{7, 9, 8, 6}));
    EXPECT_TRUE(verifyFile(path, nullptr).ok());
}

TEST_F(KeyedFileTest, RewriteMovesKeysAndRefusesATakenUniqueValue) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.add(1, "OLD", "X"), 0);
    ASSERT_EQ(f.add(2, "OTHER", "Y"), 0);
    ASSERT_EQ(f.rewrite(1, "NEW", "Z"), 0) << f.h.lastError();
    f.clear();
    f.setText(2, "Z");
    f.setText(1, "NEW");
    ASSERT_EQ(f.find(2, kFindEqual), 0);
    EXPECT_EQ(f.getLong(0), 1);
    f.clear();
    f.setText(2, "X");
    f.setText(1, "OLD");
    EXPECT_EQ(f.find(2, kFindEqual), -1);
    // Changing the unique key to a value another record has.
    ASSERT_EQ(f.findNumber(1), 0);
    ASSERT_EQ(msetrec(f.h), 0);
    f.setLong(0, 2);
    EXPECT_EQ(dupdate(f.h, f.bound.fields()), kErrDuplicate);
    EXPECT_EQ(mclrrec(f.h), 0);
    // Rewrite and delete need the record lock.
    ASSERT_EQ(f.findNumber(2), 0);
    EXPECT_EQ(dupdate(f.h, f.bound.fields()), kErrNotLocked);
    EXPECT_EQ(ddelete(f.h, f.bound.fields()), kErrNotLocked);
    FileLayout l = customerLayout();
    VerifyReport rep = verifyFile(path, &l);
    EXPECT_TRUE(rep.ok()) << problems(rep);
}

TEST_F(KeyedFileTest, DeletedNumbersAreReusedOnlyWhenAsked) {
    for (bool reuse : {true, false}) {
        SCOPED_TRACE(reuse ? "reuse" : "no reuse");
        std::string p = dir.file(reuse ? "R1" : "R0");
        std::string err;
        ASSERT_EQ(createFile(p, customerLayout(), err), 0);
        OpenFile f(customerLayout());
        f.h.options.reuseRecordNumbers = reuse;
        ASSERT_EQ(f.open(p), 0);
        for (int32_t n = 1; n <= 3; ++n) ASSERT_EQ(f.add(n, "N", "C"), 0);
        ASSERT_EQ(f.remove(2), 0) << f.h.lastError();
        EXPECT_EQ(f.findNumber(2), -1);
        ASSERT_EQ(f.add(4, "N", "C"), 0);
        ASSERT_EQ(f.findNumber(4), 0);
        EXPECT_EQ(currentRecordNumber(f.h), reuse ? 2 : 4);
        FileStats st;
        ASSERT_EQ(statFile(p, st, err), 0) << err;
        EXPECT_EQ(st.records, 3u);
        EXPECT_EQ(st.freedNumbers, reuse ? 0u : 1u);
    }
}

// Many inserts and deletes in random order: the tree splits, merges, frees nodes and takes them
// back, and stays sound after every phase.
TEST_F(KeyedFileTest, SplitsAndMergesKeepTheTreeSound) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    FileLayout layout = customerLayout();
    std::mt19937 rng(42);
    std::vector<int32_t> keys(3000);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = int32_t(i * 7 - 5000);
    std::shuffle(keys.begin(), keys.end(), rng);
    std::set<int32_t> present;
    auto check = [&](const char* phase) {
        SCOPED_TRACE(phase);
        VerifyReport rep = verifyFile(path, &layout);
        ASSERT_TRUE(rep.ok()) << problems(rep);
        EXPECT_EQ(rep.records, present.size());
        std::vector<int32_t> expect(present.begin(), present.end());
        EXPECT_EQ(f.numbers(), expect);
    };
    for (int32_t k : keys) {
        ASSERT_EQ(f.add(k, "NAME" + std::to_string(k), "CITY" + std::to_string(k % 17)), 0)
            << f.h.lastError();
        present.insert(k);
    }
    check("after inserts");
    FileStats grown;
    std::string err;
    ASSERT_EQ(statFile(path, grown, err), 0);
    EXPECT_GE(grown.levels, 3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size() * 9 / 10; ++i) {
        ASSERT_EQ(f.remove(keys[i]), 0) << f.h.lastError();
        present.erase(keys[i]);
    }
    check("after deletes");
    FileStats shrunk;
    ASSERT_EQ(statFile(path, shrunk, err), 0);
    EXPECT_GT(shrunk.freeNodes, 0u);
    EXPECT_LT(shrunk.levels, grown.levels + 1);
    // New inserts take the free nodes before the file grows.
    for (size_t i = 0; i < 200; ++i) {
        ASSERT_EQ(f.add(keys[i], "AGAIN", "C"), 0) << f.h.lastError();
        present.insert(keys[i]);
    }
    check("after reinserts");
    FileStats again;
    ASSERT_EQ(statFile(path, again, err), 0);
    EXPECT_EQ(again.nodes, shrunk.nodes) << "the file grew while free nodes were left";
    EXPECT_LT(again.freeNodes, shrunk.freeNodes);
    for (int32_t k : std::vector<int32_t>(present.begin(), present.end())) ASSERT_EQ(f.remove(k), 0);
    present.clear();
    check("empty");
    // What is left are the 3000 freed record numbers, 8 bytes each: leaves at least a quarter full.
    EXPECT_LE(verifyFile(path, &layout).treeNodes, 4 * (3000 * 8 / 1006 + 1) + 1);
}

TEST_F(KeyedFileTest, ReadOnlyOpenRefusesChanges) {
    OpenFile w(customerLayout());
    ASSERT_EQ(w.open(path), 0);
    ASSERT_EQ(w.add(1, "A", "B"), 0);
    OpenFile r(customerLayout());
    ASSERT_EQ(r.open(path, kFileModeShared, kAccessReadOnly), 0) << r.h.lastError();
    EXPECT_EQ(r.findNumber(1), 0);
    EXPECT_EQ(r.add(2, "A", "B"), kErrReadOnly);
}

TEST_F(KeyedFileTest, ExclusiveOpenKeepsOthersOut) {
    OpenFile a(customerLayout());
    ASSERT_EQ(a.open(path, kFileModeExclusive), 0) << a.h.lastError();
    OpenFile b(customerLayout());
    EXPECT_EQ(b.open(path), kErrInUse);
    ASSERT_EQ(cidclose(a.h), 0);
    EXPECT_EQ(b.open(path), 0);
    OpenFile c(customerLayout());
    EXPECT_EQ(c.open(path, kFileModeExclusive), kErrInUse);
}

TEST_F(KeyedFileTest, TwoOpensSeeEachOthersChanges) {
    OpenFile a(customerLayout()), b(customerLayout());
    ASSERT_EQ(a.open(path), 0);
    ASSERT_EQ(b.open(path), 0);
    for (int32_t n = 0; n < 200; ++n) ASSERT_EQ(a.add(n, "A", "C"), 0);
    EXPECT_EQ(b.numbers().size(), 200u);  // b had nothing cached: reads everything fresh
    ASSERT_EQ(a.rewrite(5, "CHANGED", "C"), 0);
    ASSERT_EQ(b.findNumber(5), 0);
    EXPECT_EQ(b.getText(1), "CHANGED");
    ASSERT_EQ(a.remove(6), 0);
    EXPECT_EQ(b.findNumber(6), -1);
    EXPECT_EQ(b.add(5, "DUP", "C"), kErrDuplicate);
}

TEST_F(KeyedFileTest, RecordLocksAreAnsweredAndStaleOnesReplaced) {
    OpenFile a(customerLayout()), b(customerLayout());
    ASSERT_EQ(a.open(path), 0);
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(a.add(1, "A", "C"), 0);
    ASSERT_EQ(a.findNumber(1), 0);
    ASSERT_EQ(msetrec(a.h), 0);
    EXPECT_EQ(msetrec(a.h), 0);  // locking again is harmless
    ASSERT_EQ(b.findNumber(1), 0);
    EXPECT_EQ(msetrec(b.h), kErrLocked);
    EXPECT_EQ(b.rewrite(1, "B", "C"), kErrLocked);
    ASSERT_EQ(mclrrec(a.h), 0);
    EXPECT_EQ(b.rewrite(1, "B", "C"), 0) << b.h.lastError();

    // A process that dies holding a lock leaves the entry; its share byte is free again.
    pid_t child = fork();
    if (child == 0) {
        OpenFile c(customerLayout());
        if (c.open(path) || c.findNumber(1) || msetrec(c.h)) _exit(1);
        _exit(0);  // no close: the lock entry stays in the file
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FileStats st;
    std::string err;
    ASSERT_EQ(statFile(path, st, err), 0);
    EXPECT_EQ(st.locks, 1u);
    ASSERT_EQ(b.findNumber(1), 0);
    EXPECT_EQ(msetrec(b.h), 0) << b.h.lastError();
    ASSERT_EQ(statFile(path, st, err), 0);
    EXPECT_EQ(st.locks, 1u);  // replaced, not added
    EXPECT_EQ(cidclose(b.h), 0);
    ASSERT_EQ(statFile(path, st, err), 0);
    EXPECT_EQ(st.locks, 0u);  // a close releases its locks
}

TEST_F(KeyedFileTest, RecordTooLargeForAnEntryIsRefused) {
    FileLayout l;
    l.fields = {{'S', 'N', 'N', 240, 0}, {'S', 'N', 'N', 240, 0}, {'X', 8, 'U', 242, 1}};
    l.keys = {{1, 8, {{kKeyString, 0, 0, false}}}};
    std::string p = dir.file("BIG"), err;
    ASSERT_EQ(createFile(p, l, err), 0);
    OpenFile f(l);
    ASSERT_EQ(f.open(p), 0);
    f.setText(0, std::string(200, 'a'));
    f.setText(1, std::string(100, 'b'));
    EXPECT_EQ(dadd(f.h, f.bound.fields()), kErrTooBig);
    f.setText(1, "");
    EXPECT_EQ(dadd(f.h, f.bound.fields()), 0) << f.h.lastError();
}

TEST_F(KeyedFileTest, KeyListMustMatchTheFile) {
    FileLayout other = customerLayout();
    other.keys[1].keytype = kKeyLong;
    OpenFile f(other);
    EXPECT_EQ(f.open(path), kErrArgument);
    EXPECT_NE(f.h.lastError().find("key 2"), std::string::npos) << f.h.lastError();
}

// A damaged file is refused with a message, and its bytes stay as they were.
TEST_F(KeyedFileTest, DamagedFilesAreRefusedAndNotWritten) {
    {
        OpenFile f(customerLayout());
        ASSERT_EQ(f.open(path), 0);
        for (int32_t n = 0; n < 40; ++n) ASSERT_EQ(f.add(n, "NAME", "CITY"), 0);
    }
    const std::vector<uint8_t> good = readAll(path);
    FileStats st;
    std::string err;
    ASSERT_EQ(statFile(path, st, err), 0);
    ASSERT_GE(st.levels, 2);
    int32_t root = int32_t(getLe32(&good[12]));
    // The first record's data entry: key 54 with the smallest record number, in the first leaf.
    auto firstDataRecord = [&](std::vector<uint8_t>& b) -> uint8_t* {
        for (size_t node = 0; node * 1024 + 2048 <= b.size(); ++node) {
            uint8_t* n = &b[1024 + node * 1024];
            if (getLe16(n + 12) != 0) continue;
            for (size_t at = 18, i = 0; i < getLe16(n + 14); ++i, at += n[at] + 1u)
                if (n[at + 1] == 54) return n + at + n[at] - 2;  // the record's last value byte
        }
        return nullptr;
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool refusedAtOpen;
        const char* message;
    } cases[] = {
        {"check word", [](std::vector<uint8_t>& b) { b[16] = 66; }, true, "check word"},
        {"root outside", [](std::vector<uint8_t>& b) { putLe32(&b[12], 100000); }, true, "root"},
        {"child outside", [&](std::vector<uint8_t>& b) { putLe32(&b[1024 + size_t(root) * 1024], 77777); },
         false, "outside the file"},
        {"entry length", [&](std::vector<uint8_t>& b) { b[1024 + size_t(root) * 1024 + 18] = 3; }, false,
         "bad length"},
        {"count", [&](std::vector<uint8_t>& b) { b[1024 + size_t(root) * 1024 + 14] += 1; }, false, "counts"},
        // Each byte's weight doubles towards the end: damage near the end changes the checksum.
        {"checksum", [&](std::vector<uint8_t>& b) { firstDataRecord(b)[0] ^= 0x01; }, false, "checksum"},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1024); }, true, "shorter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        writeAll(path, bad);
        OpenFile f(customerLayout());
        int r = f.open(path);
        if (c.refusedAtOpen) {
            EXPECT_NE(r, 0);
        } else {
            ASSERT_EQ(r, 0) << f.h.lastError();
            // Read everything, then try a change: either meets the damage.
            std::vector<int32_t> seen = f.numbers();
            int a = f.add(1000, "X", "Y");
            bool metDamage = seen.size() != 40 || a != 0;
            EXPECT_TRUE(metDamage);
        }
        EXPECT_NE(f.h.lastError().find(c.message), std::string::npos) << f.h.lastError();
        cidclose(f.h);
        EXPECT_EQ(readAll(path), bad) << "a damaged file was written";
        EXPECT_FALSE(verifyFile(path, nullptr).ok());
    }
}

// A leaf whose links lead back to an earlier leaf: a walk in either direction stops with a damage
// error instead of reading the same records again and again.
TEST_F(KeyedFileTest, AWalkThatWouldGoRoundInACircleStopsWithDamage) {
    {
        OpenFile f(customerLayout());
        ASSERT_EQ(f.open(path), 0);
        for (int32_t n = 0; n < 2000; ++n) ASSERT_EQ(f.add(n, "NAME", "CITY"), 0);
    }
    const std::vector<uint8_t> good = readAll(path);
    // The leaves of key 1 in chain order.
    std::vector<size_t> leaves;
    for (size_t node = 0; 1024 + node * 1024 + 1024 <= good.size(); ++node) {
        const uint8_t* n = &good[1024 + node * 1024];
        if (getLe16(n + 12) == 0 && getLe16(n + 14) > 0 && n[18 + 1] == 1) leaves.push_back(node);
    }
    ASSERT_GT(leaves.size(), 20u);
    std::sort(leaves.begin(), leaves.end(), [&](size_t a, size_t b) {
        return int32_t(getLe32(&good[1024 + a * 1024 + 18 + 7 + 1])) <
               int32_t(getLe32(&good[1024 + b * 1024 + 18 + 7 + 1]));
    });
    struct Case {
        const char* name;
        size_t linkOffset;  // forwrd or revrse
        size_t from, to;    // indexes into the chain of key 1
        int direction;
    } cases[] = {
        {"forward link back", 4, leaves.size() / 2, 2, kSeqNext},
        {"backward link ahead", 8, leaves.size() / 2, leaves.size() - 3, kSeqPrevious},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        putLe32(&bad[1024 + leaves[c.from] * 1024 + c.linkOffset], uint32_t(leaves[c.to]));
        writeAll(path, bad);
        OpenFile f(customerLayout());
        ASSERT_EQ(f.open(path), 0);
        ASSERT_EQ(f.findNumber(c.direction == kSeqNext ? 0 : 1999), 0);
        int r = 0, read = 1;
        while ((r = f.next(1, c.direction)) == 0 && read < 10000) ++read;
        EXPECT_EQ(r, kErrDamaged) << "after " << read << " records";
        EXPECT_LE(read, 2000);
        EXPECT_NE(f.h.lastError().find("does not link back"), std::string::npos) << f.h.lastError();
        cidclose(f.h);
        EXPECT_EQ(readAll(path), bad);
    }
}

// An index entry that points at the wrong record is sound as a tree but wrong against the
// records: only the check with the layout sees it.
TEST_F(KeyedFileTest, VerifyChecksEveryKeyAgainstEveryRecord) {
    {
        OpenFile f(customerLayout());
        ASSERT_EQ(f.open(path), 0);
        for (int32_t n = 1; n <= 5; ++n) ASSERT_EQ(f.add(n * 10, "N", "C"), 0);
    }
    std::vector<uint8_t> b = readAll(path);
    ASSERT_EQ(b.size(), 2048u);  // one leaf
    uint8_t* leaf = &b[1024];
    bool moved = false;
    for (size_t at = 18, i = 0; i < getLe16(leaf + 14) && !moved; ++i, at += leaf[at] + 1u)
        if (leaf[at + 1] == 1 && leaf[at + 3] == 3) {  // key 1's entry for record 3
            leaf[at + 3] = 9;                          // now names a record that does not exist
            moved = true;
        }
    ASSERT_TRUE(moved);
    writeAll(path, b);
    EXPECT_TRUE(verifyFile(path, nullptr).ok());  // structure alone is sound
    FileLayout l = customerLayout();
    VerifyReport rep = verifyFile(path, &l);
    std::string all = problems(rep);
    EXPECT_NE(all.find("record 3 has no entry in key 1"), std::string::npos) << all;
    EXPECT_NE(all.find("1 index entries belong to no record"), std::string::npos) << all;
    l.keys[1].keytype = kKeyLong;
    EXPECT_NE(problems(verifyFile(path, &l)).find("layout: key 2"), std::string::npos);
}

TEST_F(KeyedFileTest, InterruptedChangeWithoutJournalIsRefused) {
    std::vector<uint8_t> b = readAll(path);
    b[1010] = 13245 & 0xFF;
    b[1011] = 13245 >> 8;
    writeAll(path, b);
    OpenFile f(customerLayout());
    EXPECT_EQ(f.open(path), kErrDamaged);
    EXPECT_NE(f.h.lastError().find("journal"), std::string::npos) << f.h.lastError();
    EXPECT_EQ(readAll(path), b);
}

// A writer killed after the new header (counter included) reached the file but before it cleared
// the marker: the change was never acknowledged, and the next open undoes it from its journal.
TEST_F(KeyedFileTest, AChangeKilledAfterItsHeaderWasWrittenIsUndone) {
    std::vector<uint8_t> journal;
    {
        OpenFile f(customerLayout());
        ASSERT_EQ(f.open(path), 0) << f.h.lastError();
        for (int32_t n : {10, 20, 30}) ASSERT_EQ(f.add(n, "N" + std::to_string(n), "TLV"), 0);
        ASSERT_EQ(f.add(40, "LAST", "HAIFA"), 0);
        journal = readAll(path + "-journal");  // a clean close removes it: kept for the kill below
        ASSERT_EQ(cidclose(f.h), 0);
    }
    writeAll(path + "-journal", journal);
    std::vector<uint8_t> b = readAll(path);
    b[1010] = 13245 & 0xFF;
    b[1011] = 13245 >> 8;
    writeAll(path, b);
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0) << f.h.lastError();
    EXPECT_NE(f.findNumber(40), 0);
    for (int32_t n : {10, 20, 30}) EXPECT_EQ(f.findNumber(n), 0) << n;
    ASSERT_EQ(cidclose(f.h), 0);
    VerifyReport rep = verifyFile(path, nullptr);
    EXPECT_TRUE(rep.ok()) << problems(rep);
}

// Copying a directory of closed files copies only the data files: the last close removes the
// journal, while an open that is still using it keeps it.
TEST_F(KeyedFileTest, TheLastCleanCloseLeavesNoJournal) {
    std::string journal = path + "-journal";
    OpenFile a(customerLayout()), b(customerLayout());
    ASSERT_EQ(a.open(path), 0);
    ASSERT_EQ(b.open(path), 0);
    ASSERT_EQ(a.add(1, "A", "C"), 0);
    ASSERT_EQ(b.add(2, "B", "C"), 0);
    ASSERT_TRUE(std::filesystem::exists(journal));
    ASSERT_EQ(cidclose(a.h), 0);
    EXPECT_TRUE(std::filesystem::exists(journal)) << "removed under an open that uses it";
    ASSERT_EQ(b.add(3, "C", "C"), 0);
    ASSERT_EQ(cidclose(b.h), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));
    OpenFile c(customerLayout());
    ASSERT_EQ(c.open(path, kFileModeExclusive), 0);
    EXPECT_EQ(c.numbers(), (std::vector<int32_t>{1, 2, 3}));
    for (int32_t n = 4; n < 200; ++n) ASSERT_EQ(c.add(n, "D", "C"), 0);  // the file grows
    ASSERT_EQ(cidclose(c.h), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));
    // The room grown ahead of the nodes is cut off: the file is its nodes.
    FileStats st;
    std::string err;
    ASSERT_EQ(statFile(path, st, err), 0) << err;
    EXPECT_EQ(std::filesystem::file_size(path), 1024u * (uint64_t(st.nodes) + 1));
    // A close that only read never cuts what it found, whatever lies beyond the nodes.
    std::vector<uint8_t> longer = readAll(path);
    longer.resize(longer.size() + 3000, 0x5A);
    writeAll(path, longer);
    OpenFile r(customerLayout());
    ASSERT_EQ(r.open(path), 0);
    EXPECT_EQ(r.numbers().size(), 199u);
    ASSERT_EQ(cidclose(r.h), 0);
    EXPECT_EQ(readAll(path), longer);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A journal name planted as a link or as something else than a file: the open is refused with
// the reason and neither the data file nor the link's target is written.
TEST_F(KeyedFileTest, AJournalThatIsNotARegularFileIsRefused) {
    std::string journal = path + "-journal", target = dir.file("VICTIM");
    writeAll(target, {'k', 'e', 'e', 'p'});
    const std::vector<uint8_t> before = readAll(path);
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* message;
    } cases[] = {
        {"link", [&] { ASSERT_EQ(symlink(target.c_str(), journal.c_str()), 0); }, "symbolic link"},
        {"dangling link", [&] { ASSERT_EQ(symlink(dir.file("NONE").c_str(), journal.c_str()), 0); },
         "symbolic link"},
        {"directory", [&] { std::filesystem::create_directory(journal); }, "not a regular file"},
        {"pipe", [&] { ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        OpenFile f(customerLayout());
        EXPECT_EQ(f.open(path), kErrIo);
        EXPECT_NE(f.h.lastError().find(c.message), std::string::npos) << f.h.lastError();
        EXPECT_EQ(f.add(1, "A", "C"), kErrNotOpen);
        std::filesystem::remove(journal);
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(readAll(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_FALSE(std::filesystem::exists(dir.file("NONE")));
    }
}

TEST_F(KeyedFileTest, BatchAddKeepsRecordsBeforeARefusal) {
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    std::vector<int32_t> input{5, 3, 9, 3, 11};
    size_t i = 0, count = 0;
    int r = daddMany(
        f.h, f.bound.fields(),
        [&] {
            if (i == input.size()) return false;
            f.clear();
            f.setLong(0, input[i++]);
            f.setText(1, "B");
            return true;
        },
        2, count);
    EXPECT_EQ(r, kErrDuplicate);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(f.numbers(), (std::vector<int32_t>{3, 5, 9}));
    FileLayout l = customerLayout();
    EXPECT_TRUE(verifyFile(path, &l).ok());
}

}  // namespace
}  // namespace isam_test
