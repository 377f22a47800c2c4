// External routines as a task meets them: each case is a small task (cases/<name>.txt) run headless
// by rzephon in a fresh directory that holds the server programs under the names the task uses
// (in mixed case, some with .exe, as a search path finds them). The runtime starts the servers
// itself; they end when the directory with their sockets goes with the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "pm/os/process_start.h"
#include "support/process_runner.h"
#include "udr/wire_format.h"

namespace {

using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool has(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

std::size_t countContaining(const std::vector<std::string>& all, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

struct RunResult {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> dump;
    std::vector<std::string> trace;
    std::string flags;  // the 260 flag characters
};

class UdrCase : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto env =
            runProgram(ZEPHON_PROGRAM, {"env", "asm", UDR_ENV_TEXT, "-o", "ZEPENV.DAT"}, dir.path());
        ASSERT_EQ(env.exitCode, 0) << env.err;
        writeFile(dir.path() / "quorell.cfg", "udr e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n");
        // The search path finds a server by its name with or without .EXE, in any case.
        link(UDRDEMO_PROGRAM, "UdrDemo.exe");
        for (const char* name : {"short", "CUTOFF.EXE", "Garbage", "long", "never.exe", "SILENT", "record"})
            link(MISBEHAVING_PROGRAM, name);
    }

    void link(const char* program, const char* name) {
        std::filesystem::create_symlink(program, dir.path() / name);
    }

    // Timeouts in seconds: generous for servers that behave, short where a test waits them out.
    RunResult run(const std::string& name, const char* script = nullptr, const char* startTimeout = "10",
                  const char* replyTimeout = "10") {
        RunResult r;
        const std::string source = std::string(UDR_CASES_DIR) + "/" + name + ".txt";
        const auto assembled = runProgram(ZEPHON_PROGRAM, {"asm", source, "-o", "CASE.TSK"}, dir.path());
        EXPECT_EQ(assembled.exitCode, 0) << assembled.err;
        std::vector<std::string> args = {"--display=headless", "--dump-fields", "dump.txt", "--trace",
                                         "trace.txt"};
        if (script) {
            writeFile(dir.path() / "script.txt", script);
            args.insert(args.end(), {"--script", "script.txt"});
        }
        args.push_back("CASE.TSK");
        const auto result = runProgram(RZEPHON_PROGRAM, args, dir.path(),
                                       {"ZEPHON_RUNTIME_DIR=" + runtimeDir().string(),
                                        std::string("ZEPHON_UDR_START_TIMEOUT=") + startTimeout,
                                        std::string("ZEPHON_UDR_REPLY_TIMEOUT=") + replyTimeout});
        r.exitCode = result.exitCode;
        r.err = result.err;
        r.dump = lines(readFile(dir.path() / "dump.txt"));
        r.trace = lines(readFile(dir.path() / "trace.txt"));
        for (const std::string& l : r.dump)
            if (l.rfind("flags ", 0) == 0) r.flags = l.substr(6);
        return r;
    }

    std::filesystem::path runtimeDir() const { return dir.path() / "run"; }

    e2e::TempDir dir;
};

std::string traceText(const RunResult& r) {
    std::string all;
    for (const std::string& l : r.trace)
        if (l.find("udr") != std::string::npos || l.find("msgbox") != std::string::npos) all += l + "\n";
    return all;
}

TEST_F(UdrCase, TheExampleServerConvertsNumbersTextsDatesAndTimesBothWays) {
    const RunResult r = run("calls");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.flags.size(), 260u);
    std::string upper;
    for (int i = 0; i < 256; ++i) upper += static_cast<char>('A' + i % 10);
    for (const std::string& expected : {
             std::string("field 2 TAX F \"     42.50\""),  // 250 x 17 %
             std::string("field 3 WHOLETAX I \"   42\""),  // the same into an integer field
             "field 7 BIGUP X \"" + upper + "\"",          // a text at its full length, p2 left out
             std::string("field 8 BIGLEN I \" 256\""),
             std::string("field 11 DUE D \"04/01/2024\""),  // 25/12/2023 + 10 days
             std::string("field 14 LATER T \"00:10:00\""),  // 23:50:00 + 20 minutes
             std::string("field 15 FIRST I \" 1\""),        // calls on the run's connection
             std::string("field 16 SECOND I \" 2\""),
             std::string("field 17 KEPT X \"kept \""),       // refused: the field keeps its value
             std::string("field 5 BYTETAX B \"   5\""),      // 17000 does not fit: error, unchanged
             std::string("field 18 NAME X \"abc       \""),  // no result field: nothing stored
         })
        EXPECT_TRUE(has(r.dump, expected)) << "missing: " << expected << "\n" << traceText(r);
    // Flags 1-8 and 13 done, 9 refused, 10-12 errors (a failing routine, an unknown one, an answer
    // that does not fit the field).
    EXPECT_EQ(r.flags.substr(1, 13), "========+---=") << traceText(r);
    EXPECT_EQ(countContaining(r.trace, "udr: UDRDEMO started"), 1u) << traceText(r);
}

// Little-endian words of a recorded message.
std::uint32_t word(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    return v;
}

TEST_F(UdrCase, RequestsAndTheClientEndsNoticeAreSentByteForByte) {
    const RunResult r = run("bytes");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.flags.substr(1, 2), "==") << traceText(r);
    // Written by the server: give it a moment for the notice sent as the run ended.
    std::string rec;
    for (int i = 0; i < 100 && rec.size() < 4 + 798 + 18 + 18; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rec = readFile(runtimeDir() / "RECORD.rec");
    }
    ASSERT_EQ(rec.size(), 4u + 798u + 18u + 18u) << traceText(r);

    EXPECT_EQ(word(rec, 0), udr::kPresenceQuery);
    const std::string call = rec.substr(4, 798);
    const std::uint32_t pid = word(call, 4);
    EXPECT_NE(pid, 0u);
    EXPECT_EQ(word(call, 0), udr::kCallType);
    EXPECT_EQ(call.substr(8, 8), std::string("GETRATE\0", 8));  // 7 characters of GETRATES
    EXPECT_EQ(call.substr(16, 2), std::string("\x03\x00", 2));
    const std::string blocks[3] = {call.substr(18, 260), call.substr(278, 260), call.substr(538, 260)};
    EXPECT_EQ(blocks[0].substr(0, 6), std::string("I\0\x02\x00\x07\x00", 6));
    EXPECT_EQ(blocks[1].substr(0, 9), std::string("X\0\x05\x00hello", 9));
    EXPECT_EQ(blocks[2].substr(0, 8), std::string("D\0\x04\x00\x14\x18\x02\x1d", 8));  // 20 24 02 29
    for (const std::string& b : blocks) EXPECT_EQ(b.find_first_not_of('\0', 9), std::string::npos);

    const std::string none = rec.substr(802, 18);
    EXPECT_EQ(word(none, 0), udr::kCallType);
    EXPECT_EQ(none.substr(8, 10), std::string("NOPARAM\0\0\0", 10));

    const std::string ends = rec.substr(820, 18);
    EXPECT_EQ(word(ends, 0), udr::kClientEndsType);
    EXPECT_EQ(word(ends, 4), pid);
    EXPECT_EQ(ends.substr(8, 10), std::string("NOPARAM\0\0\0", 10));  // left from the last call
}

TEST_F(UdrCase, ReservedRoutinesRunCommandLinesThroughTheCommandProcessor) {
    const RunResult r = run("reserved");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // GRAPH leaves flag 1 as it was; "echo hello >OUT.TXT  42 " ran; "exit 0 " gives 1 and
    // "exit 3 " 0; the session started.
    EXPECT_EQ(r.flags.substr(1, 5), "+++=+") << traceText(r);
    EXPECT_EQ(readFile(dir.path() / "OUT.TXT"), "hello 42\n");
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i) {
        started = std::filesystem::exists(dir.path() / "ASYNC.TXT");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(started) << "the ASYC_SYS session did not run\n" << traceText(r);
}

TEST_F(UdrCase, MisbehavingServersFailTheirCallsAndTheRunGoesOn) {
    // GARBAGE runs before the task starts, so the runtime meets its wrong presence answer at the
    // first call instead of starting it.
    ASSERT_EQ(::mkdir(runtimeDir().c_str(), 0700), 0);
    const std::filesystem::path garbage = runtimeDir() / "GARBAGE";
    ASSERT_EQ(pm::startDetached(dir.path() / "Garbage", {"--socket", garbage.string()}, -1), 0);
    for (int i = 0; i < 200 && !std::filesystem::exists(garbage); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(garbage)) << "the garbage server did not start";

    const RunResult r = run("misbehaving",
                            "expect-box \"NOSUCH cannot be started\"\nanswer OK\n"
                            "expect-box \"SILENT does not answer\"\nanswer OK\n",
                            "2", "1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 1-2 not on the search path, 3 short, 4 closed mid-reply, 5 garbage (after its wrong presence
    // answer the call is still made, and the "ZZ" of its reply's flag word is a refusal), 6-7 a reply too
    // long (the next call reconnects), 8 never answers, 9 never listens, 10 the example server still answers,
    // 11 a server name that is no file name.
    EXPECT_EQ(r.flags.substr(1, 11), "----+==--=-") << traceText(r);
    EXPECT_TRUE(has(r.dump, "field 2 TAX F \"     17.00\"")) << traceText(r);
    const std::string trace = traceText(r);
    for (const char* expected :
         {"NOSUCH cannot be started", "SHORT CALL: no whole reply within 1000 ms (10 of 266",
          "CUTOFF CALL: the server closed the connection after 150 of 266",
          "GARBAGE gave a wrong answer to the presence check", "LONG sent more than its last reply",
          "NEVER CALL: no whole reply within 1000 ms", "SILENT does not answer", "names no usable server"})
        EXPECT_NE(trace.find(expected), std::string::npos) << "missing: " << expected << "\n" << trace;
    // One box for the server that cannot be started (not one per call), one for the silent one.
    EXPECT_EQ(countContaining(r.trace, "msgbox open \"EXTERNAL ROUTINE\""), 2u) << trace;
}

TEST(UdrExample, TheExampleApplicationCallsTheExampleServer) {
    e2e::TempDir runtime;
    const auto r =
        runProgram(RZEPHON_PROGRAM, {"--display=headless", "--dump-fields", "/dev/stdout", "UDRDEMO.TSK"},
                   UDRDEMO_EXAMPLE_DIR, {"ZEPHON_RUNTIME_DIR=" + (runtime.path() / "run").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> dump = lines(r.out);
    for (const char* expected : {"field 2 TAX F \"     42.50\"", "field 4 SHOUTED X \"COHEN AND SONS      \"",
                                 "field 7 DUE D \"05/03/2024\""})
        EXPECT_TRUE(has(dump, expected)) << "missing: " << expected << "\n" << r.out;
}

}  // namespace
