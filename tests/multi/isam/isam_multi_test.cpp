// Real processes (fork and exec) on one keyed file.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "unit/isam/isam_fixture.h"

namespace isam_test {
namespace {

using namespace isam;

pid_t start(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ISAM_WORKER, argv.data());
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(IsamMultiTest, ConcurrentWritersLoseNothingAndAdmitNoDuplicate) {
    TempDir dir;
    std::string path = dir.file("SHARED.DAT"), err;
    FileLayout layout = customerLayout();
    ASSERT_EQ(createFile(path, layout, err), 0);
    {
        OpenFile f(layout);
        ASSERT_EQ(f.open(path), 0);
        for (int32_t k = 1000; k < 1005; ++k) ASSERT_EQ(f.add(k, "COUNTER", "X", 0), 0);
    }
    const int workers = 4, ops = 1500;
    std::vector<pid_t> pids;
    for (int i = 0; i < workers; ++i)
        pids.push_back(start({"isam_worker", "mixed", path, std::to_string(i), std::to_string(ops),
                              dir.file("report" + std::to_string(i))}));
    for (pid_t p : pids) EXPECT_EQ(finish(p), 0);

    std::map<int32_t, int> wins;
    long increments = 0;
    std::vector<std::set<int32_t>> mine(workers);
    for (int i = 0; i < workers; ++i) {
        std::ifstream in(dir.file("report" + std::to_string(i)));
        std::string word;
        long v;
        while (in >> word >> v) {
            if (word == "errors") {
                EXPECT_EQ(v, 0) << "worker " << i;
            }
            if (word == "increments") increments += v;
            if (word == "mine") mine[size_t(i)].insert(int32_t(v));
            if (word == "won") ++wins[int32_t(v)];
        }
    }
    VerifyReport rep = verifyFile(path, &layout);
    ASSERT_TRUE(rep.ok()) << problems(rep);

    OpenFile f(layout);
    ASSERT_EQ(f.open(path), 0);
    std::vector<int32_t> all = f.numbers();
    std::set<int32_t> present(all.begin(), all.end());
    EXPECT_EQ(present.size(), all.size());
    // Each contended key got in exactly once, by the one worker that was told it won.
    for (int32_t k = 0; k < 100; ++k) EXPECT_EQ(present.count(k), size_t(wins[k])) << "key " << k;
    for (auto& [k, n] : wins) EXPECT_EQ(n, 1) << "key " << k << " won twice";
    // Each worker's own keys are exactly what it reported.
    for (int i = 0; i < workers; ++i) {
        std::set<int32_t> inFile;
        for (int32_t k : present)
            if (k / 100000 == i + 1) inFile.insert(k);
        EXPECT_EQ(inFile, mine[size_t(i)]) << "worker " << i;
    }
    // No increment was lost between the locked read and the rewrite.
    double total = 0;
    for (int32_t k = 1000; k < 1005; ++k) {
        ASSERT_EQ(f.findNumber(k), 0);
        double v;
        std::memcpy(&v, f.bound.field(3), 8);
        total += v;
    }
    EXPECT_EQ(long(total), increments);
    FileStats st;
    ASSERT_EQ(statFile(path, st, err), 0);
    EXPECT_EQ(st.locks, 0u);
}

TEST(IsamMultiTest, LockHeldByAnotherProcessIsRefusedUntilReleased) {
    TempDir dir;
    std::string path = dir.file("LOCK.DAT"), err;
    FileLayout layout = customerLayout();
    ASSERT_EQ(createFile(path, layout, err), 0);
    OpenFile mine(layout);
    ASSERT_EQ(mine.open(path), 0);
    ASSERT_EQ(mine.add(1, "A", "B"), 0);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    if (child == 0) {
        // Locks record 1, says so, waits to be told, then releases it and says so.
        OpenFile f(customerLayout());
        char c = 'x';
        if (f.open(path) || f.findNumber(1) || msetrec(f.h)) _exit(1);
        if (write(toParent[1], "L", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
        if (mclrrec(f.h) || write(toParent[1], "U", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(3);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    ASSERT_EQ(mine.findNumber(1), 0);
    EXPECT_EQ(msetrec(mine.h), kErrLocked);
    EXPECT_EQ(mine.rewrite(1, "B", "C"), kErrLocked);
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'U');
    EXPECT_EQ(mine.rewrite(1, "B", "C"), 0) << mine.h.lastError();
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    EXPECT_EQ(finish(child), 0);
}

// The state a crash worker's log promises: every change it saw succeed, and at most the one it
// was making when it was killed.
struct Model {
    int32_t base = 0;  // the worker's keys: base … base + 499
    std::map<int32_t, std::string> names;
    std::optional<std::string> pending;

    void replay(const std::string& log) {
        std::istringstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "ok") {
                apply(*pending, names);
                pending.reset();
            } else if (line == "no") {
                pending.reset();
            } else {
                pending = line;
            }
        }
    }
    static void apply(const std::string& op, std::map<int32_t, std::string>& m) {
        std::istringstream s(op);
        char what;
        int32_t k, v = 0;
        s >> what >> k >> v;
        if (what == 'A') m.emplace(k, "N" + std::to_string(v));
        if (what == 'D') m.erase(k);
        if (what == 'U' && m.count(k)) m[k] = "N" + std::to_string(v);
    }
};

// A crash worker on the file, running once it has said that the file is open.
pid_t startCrashWorker(const std::string& path, unsigned seed, const std::string& log, int32_t base) {
    std::remove(log.c_str());
    int ready[2];
    if (pipe(ready)) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        std::vector<std::string> args = {"isam_worker",           "crash", path,
                                         std::to_string(seed),    log,     std::to_string(base),
                                         std::to_string(ready[1])};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ISAM_WORKER, argv.data());
        _exit(127);
    }
    close(ready[1]);
    char c;
    bool up = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return up ? pid : -pid;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// After a kill: the next open undoes an interrupted change, the file is whole, holds what each
// worker was told and at most the one change each was making, and once closed it is its nodes
// only, with no journal beside it.
void checkAfterKill(const std::string& path, std::vector<Model*> models, int kills, int& completed) {
    FileLayout layout = customerLayout();
    OpenFile f(layout);
    ASSERT_EQ(f.open(path), 0) << "after kill " << kills << ": " << f.h.lastError();
    std::map<int32_t, std::string> inFile;
    f.clear();
    f.setLong(0, INT32_MIN);
    int r = f.find(1, kFindEqual);
    ASSERT_TRUE(r == -1 || r == 0);
    while (f.next(1) == 0) inFile[f.getLong(0)] = f.getText(1);
    ASSERT_EQ(cidclose(f.h), 0);
    VerifyReport rep = verifyFile(path, &layout);
    ASSERT_TRUE(rep.ok()) << "after kill " << kills << ":\n" << problems(rep);
    FileStats st;
    std::string err;
    ASSERT_EQ(statFile(path, st, err), 0) << err;
    EXPECT_EQ(std::filesystem::file_size(path), 1024u * (uint64_t(st.nodes) + 1)) << "after kill " << kills;
    EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << "after kill " << kills;
    for (Model* m : models) {
        // Each worker has keys of its own: 500 from its base.
        int32_t base = m->base;
        std::map<int32_t, std::string> mine;
        for (auto& [k, v] : inFile)
            if (k >= base && k < base + 500) mine[k] = v;
        if (mine != m->names) {
            ASSERT_TRUE(m->pending.has_value())
                << "after kill " << kills << ": an acknowledged change is missing";
            std::map<int32_t, std::string> withPending = m->names;
            Model::apply(*m->pending, withPending);
            ASSERT_EQ(mine, withPending) << "after kill " << kills << ": the file holds neither state";
            ++completed;
        }
        m->names = mine;  // the change in flight is now settled one way or the other
        m->pending.reset();
    }
}

TEST(IsamMultiTest, WriterKilledAtRandomMomentsLeavesASoundFileWithEveryAcknowledgedChange) {
    TempDir dir;
    std::string path = dir.file("CRASH.DAT"), err, log = dir.file("log");
    ASSERT_EQ(createFile(path, customerLayout(), err), 0);
    std::mt19937 rng(20261222);
    Model model;
    int kills = 0, completed = 0;
    auto begin = std::chrono::steady_clock::now();
    while (kills < 1000 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(150)) {
        pid_t pid = startCrashWorker(path, rng(), log, 0);
        ASSERT_GT(pid, 0) << "the worker did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        kill(pid, SIGKILL);
        ASSERT_EQ(finish(pid), 128 + SIGKILL) << "the worker stopped by itself";
        ++kills;
        model.replay(readText(log));
        checkAfterKill(path, {&model}, kills, completed);
        if (HasFatalFailure()) return;
    }
    std::printf("[ crash ] %d kills survived (%d with the interrupted change completed), %zu records\n",
                kills, completed, model.names.size());
    EXPECT_GE(kills, 1000);
}

// A process that is the only writer changes the file without the change lock; a tool that reads
// the file meanwhile (verify, stat) counts itself in and sees it whole every time.
TEST(IsamMultiTest, ToolsReadingAFileBeingChangedSeeItWhole) {
    TempDir dir;
    std::string path = dir.file("BUSY.DAT"), err;
    ASSERT_EQ(createFile(path, customerLayout(), err), 0);
    pid_t writer = startCrashWorker(path, 7, dir.file("log"), 0);
    ASSERT_GT(writer, 0);
    FileLayout layout = customerLayout();
    for (int i = 0; i < 40; ++i) {
        VerifyReport rep = verifyFile(path, &layout);
        EXPECT_TRUE(rep.ok()) << "read " << i << ":\n" << problems(rep);
        FileStats st;
        EXPECT_EQ(statFile(path, st, err), 0) << err;
    }
    kill(writer, SIGKILL);
    EXPECT_EQ(finish(writer), 128 + SIGKILL) << "the writer stopped by itself";
}

// Two processes change the file at once; one is killed at a random instant and the other goes
// on, meeting whatever the first left half done, until it is killed too.
TEST(IsamMultiTest, OneOfTwoWritersKilledLeavesTheOtherWorkingAndTheFileSound) {
    TempDir dir;
    std::string path = dir.file("TWO.DAT"), err;
    ASSERT_EQ(createFile(path, customerLayout(), err), 0);
    std::mt19937 rng(20261224);
    Model a, b;
    a.base = 0;
    b.base = 1000;
    int kills = 0, completed = 0;
    for (int round = 0; round < 150; ++round) {
        pid_t pa = startCrashWorker(path, rng(), dir.file("logA"), a.base);
        pid_t pb = startCrashWorker(path, rng(), dir.file("logB"), b.base);
        ASSERT_GT(pa, 0);
        ASSERT_GT(pb, 0);
        bool firstA = rng() % 2;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        kill(firstA ? pa : pb, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 3000));
        kill(firstA ? pb : pa, SIGKILL);
        ASSERT_EQ(finish(pa), 128 + SIGKILL) << "a worker stopped by itself";
        ASSERT_EQ(finish(pb), 128 + SIGKILL) << "a worker stopped by itself";
        kills += 2;
        a.replay(readText(dir.file("logA")));
        b.replay(readText(dir.file("logB")));
        checkAfterKill(path, {&a, &b}, kills, completed);
        if (HasFatalFailure()) return;
    }
    std::printf("[ crash ] %d kills of two writers survived, %zu + %zu records\n", kills, a.names.size(),
                b.names.size());
}

}  // namespace
}  // namespace isam_test
