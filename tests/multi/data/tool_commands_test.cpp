// `zephon isam ...` and `zephon locks ...` on files in a scratch directory and on the locks of a
// live and a killed worker process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/keyed_layer.h"
#include "data/record_locks.h"
#include "lock_worker_client.h"
#include "unit/data/data_fixture.h"
#include "zephon/commands.h"

namespace {

using data_multi::TempDir;
using data_multi::Worker;

struct Outcome {
    int rc;
    std::string out, err;
};

// Runs the command inside the test process with string streams in place of the standard ones;
// input is what a load reads as its records.
Outcome zephon(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int rc = toolbox::runZephon(args, in, out, err);
    return {rc, out.str(), err.str()};
}

// A task whose unit 1 is a keyed file: a number (the unique key) and a 20-character name.
std::string writeTask(const std::filesystem::path& dir) {
    data_test::DataTask t;
    const int unit = t.file('I', "CUST.DAT");
    const short num = t.field('L');
    t.field('X', 20);
    t.key(unit, 0, {num});
    const std::vector<std::uint8_t> bytes = t.encode();
    const std::string path = (dir / "CUST.TSK").string();
    // The temporary stream closes at the end of this statement, so the task file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// One record image of that layout: the number, then the name zero-terminated in 21 bytes.
std::string image(std::int32_t number, const std::string& name) {
    // 4 bytes of number and 21 of name make 25. A name may have at most 20 characters, or its
    // terminating zero is lost.
    std::string r(25, '\0');
    // The number is stored low byte first: 2 becomes 02 00 00 00.
    for (int i = 0; i < 4; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    // Replaces as many zeros as the name is long, so the length stays 25: BAKER fills bytes 4 to 8
    // and the rest remain zero.
    r.replace(4, name.size(), name);
    return r;
}

TEST(ToolCommandsTest, AKeyedFileForATaskUnitIsCreatedLoadedVerifiedAndDumpedByField) {
    TempDir dir;
    const std::string task = writeTask(dir.path());
    const std::string file = (dir.path() / "CUST.DAT").string();
    const std::vector<std::string> layout = {"--task", task, "--unit", "1"};
    // Takes the arguments by value and appends the task and unit options, which tell the command
    // the record layout.
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), layout.begin(), layout.end());
        return args;
    };

    Outcome r = zephon(with({"isam", "create", file}));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(zephon(with({"isam", "create", file})).rc, 1) << "an existing file is never replaced";
    // The images follow each other with no separator, 50 bytes in all, and the higher number comes
    // first, so the load is not in key order.
    r = zephon(with({"isam", "load", file}), image(2, "BAKER") + image(1, "ADAMS"));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("2 records added"), std::string::npos) << r.out;
    r = zephon(with({"isam", "load", file}), image(1, "AGAIN"));
    EXPECT_EQ(r.rc, 1) << "a duplicate of the unique key is refused";

    r = zephon(with({"isam", "verify", file}));
    EXPECT_EQ(r.rc, 0) << r.err;
    r = zephon({"isam", "stat", file});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Still 2 after three images were offered: the refused duplicate left no record behind.
    EXPECT_NE(r.out.find("records        2"), std::string::npos) << r.out;
    r = zephon(with({"isam", "dump", file}));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("ADAMS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("BAKER"), std::string::npos);

    {  // a check word of the header changed
        // Opening for both input and output keeps the contents; output alone would truncate the
        // file. The block closes the stream, so the changed byte is written before verify runs.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4);
        f.put(0);
    }
    r = zephon({"isam", "verify", file});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("problem"), std::string::npos) << r.err;
}

TEST(ToolCommandsTest, UsageErrorsExitWithTwo) {
    TempDir dir;
    const std::string task = writeTask(dir.path());
    const std::string file = (dir.path() / "X.DAT").string();
    // Covers missing subcommands, an unknown one, missing or incomplete layout options, a unit
    // that is not a number, two layout sources at once and a missing lock file name.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"isam"},
             {"isam", "create", file},
             {"isam", "create", file, "--task", task, "--unit", "one"},
             {"isam", "load", file},
             {"isam", "dump", file, "--task", task},
             {"isam", "verify", file, "--lock-file", "--task", task, "--unit", "1"},
             {"isam", "shrink", file},
             {"locks"},
             {"locks", "list", "--stale"},
             {"locks", "drop"}}) {
        const Outcome r = zephon(args);
        EXPECT_EQ(r.rc, 2) << args.size() << " " << args.back() << ": " << r.err;
    }
    // The command line is well formed here, and the task has only unit 1, so this is a failure
    // with code 1 and not a usage error.
    const Outcome r = zephon({"isam", "create", file, "--task", task, "--unit", "7"});
    EXPECT_EQ(r.rc, 1) << "a unit the task does not have";
    // The cases above used the same path, so this also shows that none of them left a file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ToolCommandsTest, LocksAreListedWithTheirOwnersAndStaleOnesCleared) {
    TempDir dir;
    const std::string lockFile = (dir.path() / data::kLockFileName).string();
    ASSERT_EQ(zephon({"isam", "create-lockfile", lockFile}).rc, 0);
    Worker live(dir.path());
    Worker killed(dir.path());
    // One lock is exclusive and the other shared, so the mode in a listed line tells which worker
    // owns it.
    ASSERT_EQ(live.ask("X 1"), 1);
    ASSERT_EQ(killed.ask("S 2"), 1);
    // The kill comes after the answer, so the lock is already in the file when its owner dies.
    killed.kill();

    Outcome r = zephon({"locks", "list", lockFile});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("2 locks"), std::string::npos) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    int stale = 0;
    while (std::getline(lines, line)) {
        // Only lines that name the locked file describe a lock; the count and other lines are
        // skipped.
        if (line.find("CUSTOMER") == std::string::npos) continue;
        const bool isStale = line.find(" stale") != std::string::npos;
        stale += isStale;
        // Only the killed worker held a shared lock, so stale and shared must go together. The
        // search is case-sensitive, so the word stale does not itself match.
        EXPECT_EQ(isStale, line.find(" S") != std::string::npos) << line;
    }
    // Without this count the loop would also pass if no line named the file.
    EXPECT_EQ(stale, 1);

    r = zephon({"locks", "clear", "--stale", lockFile});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("1 lock removed"), std::string::npos) << r.out;
    EXPECT_EQ(live.ask("X 2"), 1) << "the key the killed process held is free";
    // Without --stale the locks of a running process go too: the live worker holds 1 and, since
    // the line above, 2.
    r = zephon({"locks", "clear", lockFile});
    EXPECT_NE(r.out.find("2 locks removed"), std::string::npos) << r.out;
    EXPECT_NE(zephon({"locks", "list", lockFile}).out.find("0 locks"), std::string::npos);
    // A lock file that does not exist is an error, not an empty list.
    EXPECT_EQ(zephon({"locks", "list", (dir.path() / "NONE").string()}).rc, 1);
}

}  // namespace
