// Record locks between real processes (fork and exec of lock_worker) on one lock file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/keyed_layer.h"
#include "data/record_locks.h"
#include "isam/file_tools.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zephon-locks-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A worker process with a pipe each way.
class Worker {
  public:
    explicit Worker(const fs::path& dir) {
        int in[2], out[2];
        // Close-on-exec, so that no later worker inherits this one's pipe ends and keeps it from its end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(LOCK_WORKER, "lock_worker", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Worker() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }
    int answer() {
        char buffer[64] = {};
        if (!std::fgets(buffer, sizeof buffer, from_)) return 99;
        return std::atoi(buffer);
    }
    int ask(const std::string& line) {
        send(line);
        return answer();
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

class LocksMultiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_EQ(isam::createFile((dir_.path() / data::kLockFileName).string(), data::BuildShrLn().layout, error), 0)
            << error;
    }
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
    for (const Step& s : {Step{&a, "X 4711", 1, "A locks exclusively"},
                          Step{&b, "X 4711", -1, "B's exclusive is refused"},
                          Step{&b, "S 4711", -1, "B's shared is refused"},
                          Step{&b, "X 4712", 1, "another key is free"},
                          Step{&a, "U 4711", 1, "A unlocks"},
                          Step{&b, "X 4711", 1, "now B's exclusive succeeds"},
                          Step{&b, "U 4711", 1, "B unlocks"},
                          Step{&a, "S 100", 1, "A shares"},
                          Step{&b, "S 100", 1, "B shares too"},
                          Step{&a, "X 100", -1, "no exclusive over B's shared"},
                          Step{&b, "X 100", -1, "nor over A's"},
                          Step{&b, "U 4711", -1, "B holds no lock on 4711 any more"}}) {
        EXPECT_EQ(s.who->ask(s.request), s.result) << s.why;
    }
    EXPECT_EQ(locks().size(), 3u);  // B's 4712 and both shares of 100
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
        a.kill();
    }
    std::vector<data::LockEntry> left = locks();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].stale && left[1].stale);
    Worker b(dir_.path());
    EXPECT_EQ(b.ask("X 1"), 1);
    EXPECT_EQ(b.ask("X 2"), 1);
}

TEST_F(LocksMultiTest, OfProcessesRacingForOneKeyExactlyOneGetsTheExclusiveLock) {
    constexpr int kWorkers = 6, kRounds = 20;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kWorkers; ++i) workers.push_back(std::make_unique<Worker>(dir_.path()));
    for (auto& w : workers) ASSERT_EQ(w->ask("S warmup"), 1);  // every worker has opened the file
    for (int round = 0; round < kRounds; ++round) {
        const std::string key = "race" + std::to_string(round);
        for (auto& w : workers) w->send("X " + key);
        int granted = 0;
        for (auto& w : workers) granted += w->answer() == 1 ? 1 : 0;
        EXPECT_EQ(granted, 1) << key;
    }
}

}  // namespace
