// Record locks within one process, the key value taken from a key record, stale locks and the
// release at task end. Two real processes meet in tests/multi/data.
#include "data/record_locks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "data_fixture.h"
#include "isam/byte_locks.h"
#include "pm/os/process.h"

namespace {

using namespace data_test;

// Loads a small task for the lock commands: a system name, a 16-character key field, three
// segments of 6 characters joined by one key record, and the external file CUSTOMER. Tests create
// the lock file themselves, because one of them needs it to be absent and another puts it
// elsewhere.
class RecordLockTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        system_ = t_.field('X', 10);
        key_ = t_.field('X', 16);
        seg1_ = t_.field('X', 6);
        seg2_ = t_.field('X', 6);
        seg3_ = t_.field('X', 6);
        const int unit = t_.file('I', "NOFILE");
        t_.field('L');
        byParts_ = t_.key(unit, 0, {seg1_, seg2_, seg3_});
        t_.external("CUSTOMER");
        ASSERT_TRUE(t_.load());
        setText(system_, "SALES");
    }
    void TearDown() override {
        // Lock state belongs to the process and not to the fixture, so it is released here before
        // the base class tears down; otherwise the next test would start with an open lock file.
        data::rLockExit();
        DataTest::TearDown();
    }
    std::string lockFile() const { return (c_.root() / data::kLockFileName).string(); }
    void createLockFile() {
        std::string error;
        ASSERT_EQ(isam::createFile(lockFile(), data::BuildShrLn().layout, error), 0) << error;
    }
    std::int16_t lock(std::int16_t op, short keyOperand) {
        // rLock1 returns 0 even when a lock is refused; the outcome arrives in the flag, 0 for
        // granted and 1 for refused. The preset 99 is neither, so a command that forgets to set
        // the flag is noticed.
        task::Metagim[kFlag] = 99;
        task::_COMMANDSCTL c = command(op, system_, 0, keyOperand);
        EXPECT_EQ(data::rLock1(c), 0);
        return task::Metagim[kFlag];
    }
    std::vector<data::LockEntry> locks() {
        std::vector<data::LockEntry> out;
        std::string error;
        EXPECT_EQ(data::listLocks(lockFile(), out, error), 0) << error;
        return out;
    }
    // A lock record written straight into the file, as another process would leave it.
    void addForeign(std::int32_t owner, const char* key, char type) {
        isam::BoundLayout lists(data::BuildShrLn().layout);
        isam::passparm h;
        char work[16];
        ASSERT_EQ(isam::dbopen(h, lockFile().c_str(), work, 16, isam::kFileModeShared, isam::kAccessReadWrite,
                               lists.keys()),
                  0)
            << h.lastError();
        std::memcpy(lists.field(0), "SALES   ", 8);
        std::memcpy(lists.field(1), "CUSTOMER", 8);
        // The key is blank-padded to its full 16 characters before the text goes in, so that
        // "GONE" here equals the padded contents of key_ when a test asks for the same lock.
        std::memset(lists.field(2), ' ', 16);
        std::memcpy(lists.field(2), key, std::strlen(key));
        std::memset(lists.field(3), ' ', 8);
        task::putI32(lists.field(4), owner);
        lists.field(5)[0] = static_cast<std::uint8_t>(type);
        EXPECT_EQ(isam::dadd(h, lists.fields()), 0) << h.lastError();
        isam::cidclose(h);
    }

    DataTask t_;
    short system_ = 0, key_ = 0, seg1_ = 0, seg2_ = 0, seg3_ = 0, byParts_ = 0;
};

TEST_F(RecordLockTest, RequestsOfOneProcessOnOneKey) {
    createLockFile();
    setText(key_, "4711");
    struct Step {
        std::int16_t op;
        std::int16_t flag;
        const char* why;
    };
    // The steps build on one another, so their order matters. Locks are not counted: after two
    // exclusive requests one unlock frees the key and a second unlock is refused. A held lock
    // cannot change its kind in either direction without an unlock first.
    for (const Step& s :
         {Step{51, 0, "exclusive"}, Step{51, 0, "relocking is harmless"},
          Step{52, 1, "shared over its own exclusive"}, Step{53, 0, "unlock"},
          Step{53, 1, "unlock of a lock not held"}, Step{52, 0, "shared"}, Step{52, 0, "shared again"},
          Step{51, 1, "exclusive over a shared"}, Step{53, 0, "unlock"}}) {
        EXPECT_EQ(lock(s.op, key_), s.flag) << s.why;
    }
}

TEST_F(RecordLockTest, AKeyRecordGivesTheFirstSixteenCharactersOfItsSegments) {
    createLockFile();
    setText(seg1_, "AAAAAA");
    setText(seg2_, "BBBBBB");
    setText(seg3_, "CCCCCC");
    // A key operand of -3 - n names key record n instead of a field, so key record 0 would be
    // passed as -3.
    ASSERT_EQ(lock(51, static_cast<short>(-3 - byParts_)), 0);
    data::rLockExit();
    std::vector<data::LockEntry> none = locks();
    EXPECT_TRUE(none.empty());

    ASSERT_EQ(lock(51, static_cast<short>(-3 - byParts_)), 0);
    std::ostringstream dump;
    std::string error;
    const data::KeyedFileDescription d = data::BuildShrLn();
    ASSERT_EQ(isam::dumpFile(lockFile(), &d.layout, dump, error), 0) << error;
    // The segments give 18 characters, of which 6 + 6 + 4 are kept. The search for a fifth C below
    // makes sure that the key was really cut and not just found as part of a longer one.
    EXPECT_NE(dump.str().find("AAAAAABBBBBBCCCC"), std::string::npos) << dump.str();
    EXPECT_EQ(dump.str().find("AAAAAABBBBBBCCCCC"), std::string::npos);
}

TEST_F(RecordLockTest, EveryLockOfTheProcessGoesAtTaskEnd) {
    createLockFile();
    for (const char* k : {"1", "2", "3"}) {
        setText(key_, k);
        // Key "2" is locked shared and the others exclusive, so the release has to cover both
        // kinds.
        ASSERT_EQ(lock(k[0] == '2' ? 52 : 51, key_), 0);
    }
    data::rLockExit();
    EXPECT_TRUE(locks().empty());
    setText(key_, "1");
    EXPECT_EQ(lock(51, key_), 0) << "the next lock command opens the file again";
}

TEST_F(RecordLockTest, StaleLocksAreTheOnesNoLiveProcessAnswersFor) {
    createLockFile();
    // A live owner: someone holds its liveness byte (another open of the file stands for it).
    constexpr std::int32_t kLive = 12345, kGone = 999999;
    const int other = ::open(lockFile().c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // An owner counts as alive while the byte at kLiveLockBase plus its number is locked. Nobody
    // locks the byte for kGone, so its records are stale.
    ASSERT_TRUE(isam::tryLockBytes(other, data::kLiveLockBase + kLive, 1, isam::LockMode::kShared));
    addForeign(kLive, "LIVE", 'L');
    addForeign(kGone, "GONE", 'L');
    addForeign(kGone, "GONE2", 'S');

    std::vector<data::LockEntry> all = locks();
    ASSERT_EQ(all.size(), 3u);
    for (const data::LockEntry& e : all) EXPECT_EQ(e.stale, e.owner == kGone) << e.owner;

    // The gone process's exclusive lock stops nobody once the file is opened: it is removed.
    setText(key_, "GONE");
    EXPECT_EQ(lock(51, key_), 0);
    setText(key_, "LIVE");
    // The live owner's 'L' record is exclusive and refuses both an exclusive and a shared request.
    EXPECT_EQ(lock(51, key_), 1);
    EXPECT_EQ(lock(52, key_), 1);
    data::rLockExit();

    std::size_t removed = 0;
    std::string error;
    EXPECT_EQ(data::clearLocks(lockFile(), true, removed, error), 0) << error;
    // Nothing is left to clear, so opening the file for the GONE request had already removed both
    // stale records, GONE2 included. The lock taken on GONE went with rLockExit, and LIVE remains.
    EXPECT_EQ(removed, 0u);
    ASSERT_EQ(locks().size(), 1u);
    ::close(other);  // the live owner ends
    // Closing the descriptor dropped the lock on the liveness byte, which turns the LIVE record
    // stale without any change to the record itself.
    EXPECT_EQ(data::clearLocks(lockFile(), true, removed, error), 0) << error;
    EXPECT_EQ(removed, 1u);
    EXPECT_TRUE(locks().empty());
}

TEST_F(RecordLockTest, WithoutALockFileEveryRequestFails) {
    setText(key_, "1");
    // A missing lock file is reported through the flag like a refused lock, and the lock command
    // does not create the file.
    EXPECT_EQ(lock(51, key_), 1);
    EXPECT_EQ(lock(53, key_), 1);
    std::vector<data::LockEntry> out;
    std::string error;
    EXPECT_EQ(data::listLocks(lockFile(), out, error), -1);
    EXPECT_FALSE(error.empty());
}

TEST_F(RecordLockTest, TheLockFileIsFoundAlongTheSearchPath) {
    c_.dir("SHARED");
    std::string error;
    ASSERT_EQ(isam::createFile((c_.root() / "SHARED" / data::kLockFileName).string(),
                               data::BuildShrLn().layout, error),
              0)
        << error;
    // The root directory holds no lock file here, so a granted lock proves that the path was used.
    // It must be set before the first lock command, because that command opens the file.
    task::Zepenviron.fPath = "C:\\SHARED\\";
    setText(key_, "9");
    EXPECT_EQ(lock(51, key_), 0);
}

}  // namespace
