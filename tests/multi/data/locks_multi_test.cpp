// Record locks between real processes (fork and exec of lock_worker) on one lock file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/keyed_layer.h"
#include "data/record_locks.h"
#include "isam/file_tools.h"
#include "lock_worker_client.h"

namespace {

using data_multi::TempDir;
using data_multi::Worker;

// Gives each test its own directory with a new lock file. Workers are locals of the test bodies,
// so they have ended before dir_ removes the directory.
class LocksMultiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_EQ(
            isam::createFile((dir_.path() / data::kLockFileName).string(), data::BuildShrLn().layout, error),
            0)
            << error;
    }
    // Reads the lock file from the test process, which takes no locks itself. A failed listing is
    // reported without ending the test.
    std::vector<data::LockEntry> locks() {
        std::vector<data::LockEntry> out;
        std::string error;
        EXPECT_EQ(data::listLocks(dir_.path() / data::kLockFileName, out, error), 0) << error;
        return out;
    }
    TempDir dir_;
};

TEST_F(LocksMultiTest, ExclusiveAndSharedLocksBetweenTwoProcesses) {
    Worker a(dir_.path()), b(dir_.path());
    struct Step {
        Worker* who;
        const char* request;
        int result;
        const char* why;
    };
    // Each step relies on the locks left by those before it, and ask() waits for the answer, so
    // the requests of the two processes never overlap.
    for (const Step& s :
         {Step{&a, "X 4711", 1, "A locks exclusively"}, Step{&b, "X 4711", -1, "B's exclusive is refused"},
          Step{&b, "S 4711", -1, "B's shared is refused"}, Step{&b, "X 4712", 1, "another key is free"},
          Step{&a, "U 4711", 1, "A unlocks"}, Step{&b, "X 4711", 1, "now B's exclusive succeeds"},
          Step{&b, "U 4711", 1, "B unlocks"}, Step{&a, "S 100", 1, "A shares"},
          Step{&b, "S 100", 1, "B shares too"}, Step{&a, "X 100", -1, "no exclusive over B's shared"},
          Step{&b, "X 100", -1, "nor over A's"},
          Step{&b, "U 4711", -1, "B holds no lock on 4711 any more"}}) {
        EXPECT_EQ(s.who->ask(s.request), s.result) << s.why;
    }
    EXPECT_EQ(locks().size(), 3u);  // B's 4712 and both shares of 100
    // The worker answers END with 1 whatever became of its locks, so the listing after it is the
    // real check.
    EXPECT_EQ(a.ask("END"), 1);
    EXPECT_EQ(locks().size(), 2u) << "A's task end removed A's lock only";
    EXPECT_EQ(b.ask("END"), 1);
    EXPECT_TRUE(locks().empty());
}

TEST_F(LocksMultiTest, TheLocksOfAKilledProcessAreRemovedByTheNextOpen) {
    {
        Worker a(dir_.path());
        ASSERT_EQ(a.ask("X 1"), 1);
        ASSERT_EQ(a.ask("S 2"), 1);
        // SIGKILL leaves the worker no chance to release its locks, and kill() waits for the
        // process, so it is gone before the listing.
        a.kill();
    }
    std::vector<data::LockEntry> left = locks();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].stale && left[1].stale);
    Worker b(dir_.path());
    EXPECT_EQ(b.ask("X 1"), 1);
    // This would be refused if the dead worker's shared lock on 2 still counted.
    EXPECT_EQ(b.ask("X 2"), 1);
}

TEST_F(LocksMultiTest, OfProcessesRacingForOneKeyExactlyOneGetsTheExclusiveLock) {
    constexpr int kWorkers = 6, kRounds = 20;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kWorkers; ++i) workers.push_back(std::make_unique<Worker>(dir_.path()));
    for (auto& w : workers) ASSERT_EQ(w->ask("S warmup"), 1);  // every worker has opened the file
    for (int round = 0; round < kRounds; ++round) {
        // The winner of a round never unlocks, so each round needs a new key.
        const std::string key = "race" + std::to_string(round);
        // All requests go out before any answer is read; ask() here would run the workers one
        // after another.
        for (auto& w : workers) w->send("X " + key);
        int granted = 0;
        for (auto& w : workers) granted += w->answer() == 1 ? 1 : 0;
        EXPECT_EQ(granted, 1) << key;
    }
}

}  // namespace
