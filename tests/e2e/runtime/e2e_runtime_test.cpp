// rzephon run as a user runs it: a directory with quorell.cfg, an environment file and task files
// assembled from the text beside this test, the headless display, and what the run leaves behind
// (exit code, messages, the field dump, the trace).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

const std::string kCases = E2E_CASES_DIR;

class Runtime : public ::testing::Test {
  public:  // the start-up cases set their directories up through it
    e2e::TempDir dir;

    // The directory as the application's own files name it: drive C is the Linux root.
    std::string dosDir() const {
        std::string s = "C:" + dir.path().string() + "/";
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }

    void writeConfig(const std::string& envFile = "ZEPENV.DAT") {
        writeFile(dir.path() / "quorell.cfg", "ZEPHON configuration\n\n\n\n FPATH=" + dosDir() + "TASKS\\-" +
                                                  dosDir() + "OTHER\\ \n VARN=" + dosDir() +
                                                  " \n ZEPENV=" + envFile + " \n");
        // Help is installed (both languages): no "Help Not Available" box when a screen starts.
        writeFile(dir.path() / "rzepe.hlp", "");
        writeFile(dir.path() / "rzeph.hlp", "");
    }

    void writeEnvironment(const std::string& language = "ENGLISH") {
        writeFile(dir.path() / "env.txt",
                  "general code=\"ZEPHON\" users=\"1\" language=" + language + " description=\"e2e\"\n");
        const auto r = runProgram(ZEPHON_PROGRAM, {"env", "asm", "env.txt", "-o", "ZEPENV.DAT"}, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    void assemble(const std::string& caseName, const fs::path& target) {
        assembleText(kCases + "/" + caseName + ".txt", target);
    }

    void assembleText(const std::string& source, const fs::path& target) {
        fs::create_directories((dir.path() / target).parent_path());
        const auto r = runProgram(ZEPHON_PROGRAM, {"asm", source, "-o", target.string()}, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    void install() {
        writeConfig();
        writeEnvironment();
    }

    // calc.txt divides by zero once: its "Illegal calculation" box waits for an answer.
    std::vector<std::string> answeringBox(std::vector<std::string> args) {
        writeFile(dir.path() / "answer.txt", "expect-box \"Illegal calculation\"\nanswer OK\n");
        args.insert(args.begin(), {"--script", "answer.txt"});
        return args;
    }

    e2e::ProcessResult rzephon(std::vector<std::string> args) {
        args.insert(args.begin(), "--display=headless");
        return runProgram(RZEPHON_PROGRAM, args, dir.path());
    }
};

// ---- Start-up ------------------------------------------------------------------------------------

struct StartCase {
    const char* name;
    std::function<void(Runtime&)> setup;  // what the directory holds besides nothing
    std::vector<std::string> args;
    int exitCode;
    const char* stderrHas;
};

class StartUp : public Runtime, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, ExitCodeAndMessage) {
    const StartCase& c = GetParam();
    c.setup(*this);
    const auto r = rzephon(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
}

const StartCase kStartCases[] = {
    {"NoConfiguration", [](Runtime&) {}, {"calc.tsk"}, 1, "Quorell.cfg file is missing!"},
    {"EnvironmentFileMissing",
     [](Runtime& t) { t.writeConfig("NOENV.DAT"); },
     {"calc.tsk"},
     1,
     "NOENV.DAT file is missing!"},
    {"UnknownTask", [](Runtime& t) { t.install(); }, {"nosuch.tsk"}, 2, "nosuch.tsk"},
    {"NoExtension",
     [](Runtime& t) { t.install(); },
     {"calc"},
     2,
     "calc is no task file found on the search path"},
    {"MenuFile",
     [](Runtime& t) {
         t.install();
         writeFile(t.dir.path() / "MAIN.MNU", "");
     },
     {"main.mnu"},
     4,
     "waits for"},
    {"NoArgument", [](Runtime& t) { t.install(); }, {}, 4, "waits for"},
    {"UnknownOption", [](Runtime& t) { t.install(); }, {"--bogus", "calc.tsk"}, 1, "unknown option --bogus"},
    {"BadScreenSize", [](Runtime& t) { t.install(); }, {"--screen", "800by600", "calc.tsk"}, 1, "--screen"},
};

INSTANTIATE_TEST_SUITE_P(Runtime, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runtime, DamagedTaskIsRejectedWithTheLoadersMessage) {
    install();
    assemble("calc", "CALC.TSK");
    const std::string whole = readFile(dir.path() / "CALC.TSK");
    writeFile(dir.path() / "HALF.TSK", whole.substr(0, whole.size() / 4));

    // The checker reports the problems the loader finds; the run names the first of them.
    const auto check = runProgram(ZEPHON_PROGRAM, {"check", "HALF.TSK"}, dir.path());
    ASSERT_NE(check.exitCode, 0);
    const std::string report = check.out + check.err;
    const std::string firstLine = report.substr(0, report.find('\n'));
    const std::string problem = firstLine.substr(firstLine.find(": ") + 2);
    ASSERT_FALSE(problem.empty()) << report;

    const auto r = rzephon({"--dump-fields", "dump.txt", "half.tsk"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("HALF.TSK"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(problem), std::string::npos) << r.err << "\nexpected: " << problem;
    EXPECT_FALSE(fs::exists(dir.path() / "dump.txt")) << "nothing was loaded, so nothing is dumped";
}

// The argument is taken in upper case and looked for in the current directory, then on the search
// path; a name with both extensions counts as a task file.
struct FindCase {
    const char* name;
    const char* file;  // where the task is put, relative to the directory
    const char* argument;
};

class FindsTask : public Runtime, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindsTask, RunsIt) {
    install();
    assemble("calc", GetParam().file);
    const auto r = rzephon(answeringBox({GetParam().argument}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

const FindCase kFindCases[] = {
    {"LowerCaseArgument", "CALC.TSK", "calc.tsk"},
    {"MixedCaseFile", "Calc.Tsk", "CALC.tsk"},
    {"FirstSearchPathElement", "TASKS/CALC.TSK", "calc.tsk"},
    {"LastSearchPathElement", "OTHER/CALC.TSK", "Calc.TSK"},
    {"BothExtensions", "A.MNU.TSK", "a.mnu.tsk"},
};

INSTANTIATE_TEST_SUITE_P(Runtime, FindsTask, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A task that computes --------------------------------------------------------------------------

// cases/calc.dump holds the values worked out by hand from the commands of cases/calc.txt.
TEST_F(Runtime, ComputedFieldsAndFlagsInTheDump) {
    install();
    assemble("calc", "CALC.TSK");
    const auto r = rzephon(answeringBox({"--dump-fields", "dump.txt", "calc.tsk"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "dump.txt"), readFile(kCases + "/calc.dump"));
}

// No display server at all: the automatic choice runs headless without SDL's complaints, and sdl
// asked for by name is refused instead of showing where nobody sees (calc would wait there for ever).
TEST_F(Runtime, WithoutADisplayServerSdlIsRefusedAndHeadlessRunsQuietly) {
    install();
    assemble("calc", "CALC.TSK");
    // A name without a value removes the variable.
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                                "SDL_VIDEODRIVER"};
    writeFile(dir.path() / "answer.txt", "expect-box \"Illegal calculation\"\nanswer OK\n");
    const auto automatic =
        runProgram(RZEPHON_PROGRAM, {"--script", "answer.txt", "calc.tsk"}, dir.path(), noDisplay);
    EXPECT_EQ(automatic.exitCode, 0) << automatic.err;
    EXPECT_EQ(automatic.err, "");
    const auto sdl = runProgram("/usr/bin/timeout", {"20", RZEPHON_PROGRAM, "--display=sdl", "calc.tsk"},
                                dir.path(), noDisplay);
    EXPECT_EQ(sdl.exitCode, 1) << sdl.err;
    EXPECT_NE(sdl.err.find("--display=sdl: no display server answers"), std::string::npos) << sdl.err;
}

// A run that computes for ever ends on SIGTERM or SIGINT as any run ends: the fields dumped, its
// record lock gone from the lock file, and the shell's status for the signal.
TEST_F(Runtime, ASignalStopsARunThatNeverWaitsWithTheCleanUpOfAnyEnd) {
    install();
    assemble("spin", "TASKS/SPIN.TSK");
    // The lock file is found on the search path.
    ASSERT_EQ(runProgram(ZEPHON_PROGRAM, {"isam", "create-lockfile", "TASKS/CI2SHRLN"}, dir.path()).exitCode,
              0);
    const auto lockHeld = [&] {
        return runProgram(ZEPHON_PROGRAM, {"locks", "list", "TASKS/CI2SHRLN"}, dir.path())
                   .out.find("CUSTOMER") != std::string::npos;
    };
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            const int err = ::open((dir.path() / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::chdir(dir.path().c_str()) != 0 || err < 0 || ::dup2(err, 2) < 0) _exit(126);
            ::execl(RZEPHON_PROGRAM, RZEPHON_PROGRAM, "--display=headless", "--dump-fields", "dump.txt",
                    "spin.tsk", nullptr);
            _exit(127);
        }
        int tries = 0;
        while (!lockHeld() && ++tries < 400) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_LT(tries, 400) << "the run never took its lock";
        ::kill(run, signal);
        int wait = 0;
        ASSERT_EQ(::waitpid(run, &wait, 0), run);
        ASSERT_TRUE(WIFEXITED(wait)) << "the run did not exit by itself";
        EXPECT_EQ(WEXITSTATUS(wait), status);
        const std::string err = readFile(dir.path() / "err.txt");
        EXPECT_NE(err.find(std::string("rzephon: the run was stopped by SIG") + sigabbrev_np(signal)),
                  std::string::npos)
            << err;
        const std::string dump = readFile(dir.path() / "dump.txt");
        EXPECT_NE(dump.find("field 2 CUSTNO L \"  4711\""), std::string::npos) << dump;
        EXPECT_NE(dump.find("field 3 N F "), std::string::npos) << dump;
        EXPECT_FALSE(lockHeld()) << "the stopped run left its lock behind";
        fs::remove(dir.path() / "dump.txt");
    }
}

// With nobody to answer the box, the run cannot go on: it says what it waits for and still dumps.
TEST_F(Runtime, HeadlessRunWaitingWithNoStepLeftEndsWithExitFour) {
    install();
    assemble("calc", "CALC.TSK");
    const auto r = rzephon({"--dump-fields", "dump.txt", "calc.tsk"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("\"Quorell MESSAGE\": \"Illegal calculation\""), std::string::npos) << r.err;
    // Stopped at the division: the product is there, the commands after it have not run.
    const std::string dump = readFile(dir.path() / "dump.txt");
    EXPECT_NE(dump.find("field 2 TOTAL F \"     3751.50\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("field 9 FULL X \"\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("field 19 STEPS I \"   0\"\n"), std::string::npos) << dump;
}

TEST_F(Runtime, DumpToStandardOutputKeepsWhatWasWrittenBefore) {
    install();
    assemble("calc", "CALC.TSK");
    writeFile(dir.path() / "answer.txt", "answer OK\n");
    writeFile(dir.path() / "run.sh",
              std::string("echo before; exec ") + RZEPHON_PROGRAM +
                  " --display=headless --script answer.txt --dump-fields /dev/stdout calc.tsk\n");
    const auto r = runProgram("/bin/sh", {"run.sh"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "before\n" + readFile(kCases + "/calc.dump"));
}

TEST_F(Runtime, ScriptStepsLeftAtTheEndRunOnTheFinalValues) {
    install();
    assemble("calc", "CALC.TSK");
    writeFile(dir.path() / "steps.txt",
              "answer OK\n"
              "# checks after the task has ended\n"
              "expect-field TOTAL \"     3751.50\"\n"
              "expect-field 15 \"  30\"\n"  // the current element of the vector
              "expect-field WDAY \"Wednesday\"\n"
              "dump-fields script.dump\n");
    const auto r = rzephon({"--script", "steps.txt", "calc.tsk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.path() / "script.dump"), readFile(kCases + "/calc.dump"));
}

struct ScriptFailure {
    const char* name;
    const char* script;
    const char* stderrHas;
};

class FailingScript : public Runtime, public ::testing::WithParamInterface<ScriptFailure> {};

TEST_P(FailingScript, EndsWithExitThreeAndStillDumps) {
    install();
    assemble("calc", "CALC.TSK");
    writeFile(dir.path() / "steps.txt", std::string("answer OK\n") + GetParam().script);
    const auto r = rzephon({"--script", "steps.txt", "--dump-fields", "dump.txt", "calc.tsk"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find(GetParam().stderrHas), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir.path() / "dump.txt"), readFile(kCases + "/calc.dump"));
}

const ScriptFailure kScriptFailures[] = {
    {"WrongValue", "expect-field 2 \"     3751.50\"\nexpect-field NET \"3651.5\"\n",
     "script line 3: expect-field NET \"3651.5\": field 4 shows \"     3651.50\""},
    {"NoSuchField", "expect-field NOSUCH \"1\"\n", "the task has no field NOSUCH"},
    {"UnknownCommand", "frobnicate 1\n", "unknown command 'frobnicate'"},
    {"InputAfterTheEnd", "key Enter\n", "still had input to give"},
    {"DumpNotWritable", "dump-fields /nonexistent/dir/d.txt\n", "cannot write the field dump"},
};

INSTANTIATE_TEST_SUITE_P(Runtime, FailingScript, ::testing::ValuesIn(kScriptFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runtime, TraceRecordsTheBoxesOfTheRun) {
    install();
    assemble("calc", "CALC.TSK");
    const auto r = rzephon(answeringBox({"--trace", "trace.txt", "calc.tsk"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string trace = readFile(dir.path() / "trace.txt");
    EXPECT_NE(trace.find("\"Quorell MESSAGE\" \"Illegal calculation\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("AM_NEXT_STEP"), std::string::npos) << trace;
}

// A trace that could not be written is not the record of the run: the run says so and fails.
TEST_F(Runtime, TraceThatCannotBeWrittenFailsTheRun) {
    install();
    assemble("calc", "CALC.TSK");
    const auto r = rzephon(answeringBox({"--trace", "/dev/full", "calc.tsk"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the trace file /dev/full"), std::string::npos) << r.err;
}

TEST_F(Runtime, HebrewLanguageNamesTheWeekdayInHebrew) {
    writeConfig();
    writeEnvironment("HEBREW");
    assemble("calc", "CALC.TSK");
    writeFile(dir.path() / "steps.txt", "answer OK\nexpect-field WDAY \"רביעי    \"\n");
    const auto r = rzephon({"--script", "steps.txt", "calc.tsk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- A task with a screen ---------------------------------------------------------------------------

// The script types into the screen; each Enter ends the Accept and the task computes again. When the
// script is through, the run says which Accept it waits at.
TEST_F(Runtime, ScreenTaskTakesTheScriptsInputAndStallsAtTheNextAccept) {
    install();
    assemble("order", "ORDER.TSK");
    writeFile(dir.path() / "steps.txt",
              "key Enter\n"
              "expect-field Sum \"      4.50\"\n"
              "dump-fields first.txt\n"
              "key Backspace\n"
              "type \"3\"\n"
              "key Enter\n"
              "expect-field Count \"   3\"\n"
              "expect-field Sum \"      6.75\"\n");
    const auto r = rzephon({"--script", "steps.txt", "--dump-fields", "dump.txt", "order.tsk"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("after line 8; the program waits for an Accept on subscreen 1 (command 2)"),
              std::string::npos)
        << r.err;
    // A dump in the middle of the run shows the values of that moment.
    EXPECT_NE(readFile(dir.path() / "first.txt").find("field 3 Sum F \"      4.50\"\n"), std::string::npos);
    EXPECT_NE(readFile(dir.path() / "dump.txt").find("field 3 Sum F \"      6.75\"\n"), std::string::npos);
}

TEST_F(Runtime, FailedExpectationDuringTheRunStopsItThere) {
    install();
    assemble("order", "ORDER.TSK");
    writeFile(dir.path() / "steps.txt", "key Enter\nexpect-field Sum \"9\"\nkey Enter\n");
    const auto r = rzephon({"--script", "steps.txt", "--dump-fields", "dump.txt", "order.tsk"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("script line 2: expect-field Sum \"9\": field 3 shows \"      4.50\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(readFile(dir.path() / "dump.txt").find("field 3 Sum F \"      4.50\"\n"), std::string::npos);
}

TEST_F(Runtime, QuitEndsARunThatWaitsForInput) {
    install();
    assemble("order", "ORDER.TSK");
    writeFile(dir.path() / "steps.txt", "key Enter\nquit\n");
    const auto r = rzephon({"--script", "steps.txt", "--dump-fields", "dump.txt", "order.tsk"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(dir.path() / "dump.txt").find("field 3 Sum F \"      4.50\"\n"), std::string::npos);
}

// The task's files are opened with the run and its file commands reach them.
TEST_F(Runtime, DirectFileOfTheTaskIsOpenedWrittenAndRead) {
    install();
    assemble("items", "ITEMS.TSK");

    // Without the file: the open is reported and both file commands fail with -1.
    writeFile(dir.path() / "answer.txt", "expect-box \"Can Not Open ITEMS.DAT File\"\nanswer OK\n");
    auto r = rzephon({"--script", "answer.txt", "--dump-fields", "dump.txt", "items.tsk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(dir.path() / "dump.txt").find("\nflags =--="), std::string::npos);

    writeFile(dir.path() / "ITEMS.DAT", "");
    r = rzephon({"--dump-fields", "dump.txt", "items.tsk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dump = readFile(dir.path() / "dump.txt");
    EXPECT_NE(dump.find("field 0 ITEM X \"WIDGET  \"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\nflags ===="), std::string::npos) << dump;
    // Record 3 on disk after two deleted (blank) records, 8 bytes each.
    EXPECT_EQ(readFile(dir.path() / "ITEMS.DAT"), std::string(16, ' ') + "WIDGET  ");
}

// ---- Where the files are ---------------------------------------------------------------------------

class OutsideTheDrives : public Runtime {
  protected:
    // Drive C is a directory of its own; the application's files are elsewhere.
    void SetUp() override {
        fs::create_directories(dir.path() / "drive");
        writeEnvironment();
    }
    std::string drives() const { return "ZEPHON_DRIVES=C=" + (dir.path() / "drive").string(); }
    void application(const fs::path& where, const std::string& zepenv = "ZEPENV.DAT",
                     const std::string& fpath = "") {
        fs::create_directories(where);
        writeFile(where / "quorell.cfg",
                  "ZEPHON configuration\n\n\n\n FPATH=" + fpath + "\n VARN=\n ZEPENV=" + zepenv + "\n");
        writeFile(where / "answer.txt", "expect-box \"Illegal calculation\"\nanswer OK\n");
    }
    e2e::ProcessResult run(const fs::path& where, const std::string& task) {
        return runProgram(RZEPHON_PROGRAM,
                          {"--display=headless", "--script", "answer.txt", "--trace", "trace.txt", task},
                          where, {drives()});
    }
};

TEST_F(OutsideTheDrives, TheWorkingDirectoryAndATaskPathGetDrivesOfTheirOwn) {
    const fs::path app = dir.path() / "my app";
    application(app);
    fs::copy_file(dir.path() / "ZEPENV.DAT", app / "ZEPENV.DAT");
    assemble("calc", "my app/CALC.TSK");
    auto r = run(app, "calc.tsk");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(app / "trace.txt").find("outside every mapped drive: it is drive D: (" + app.string()),
              std::string::npos);

    // The task by its Linux path, in a directory no drive holds: the next free letter.
    assemble("calc", "elsewhere/CALC.TSK");
    r = run(app, (dir.path() / "elsewhere" / "CALC.TSK").string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(readFile(app / "trace.txt").find("its directory is drive E: for this run"), std::string::npos);
}

TEST_F(OutsideTheDrives, ACurrentDirectoryTooLongForTheSearchIsNeverCutAndIsSaid) {
    // C:\AAA…A\LONGNAME is 72 characters: the search's 66 would cut it to C:\AAA…A\LO, a sibling
    // that holds a task of the same name (one that opens a file the run does not have).
    const std::string a(60, 'A');
    const fs::path deep = dir.path() / "drive" / a / "LONGNAME";
    fs::copy_file(dir.path() / "ZEPENV.DAT", dir.path() / "drive" / "ZEPENV.DAT");
    application(deep, "C:\\ZEPENV.DAT");
    assemble("calc", "drive/" + a + "/LONGNAME/CALC.TSK");
    assemble("items", "drive/" + a + "/LO/CALC.TSK");
    auto r = run(deep, "calc.tsk");
    EXPECT_EQ(r.exitCode, 0) << "the task of the directory itself, by the empty search path\n" << r.err;

    // With a search path that does not hold it, the task is not found, and the run says why.
    application(deep, "C:\\ZEPENV.DAT", "C:\\" + a + "\\");
    r = run(deep, "calc.tsk");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the current directory C:\\" + a + "\\LONGNAME is 72 characters long"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("only up to 66"), std::string::npos) << r.err;
}

// ---- The loan example -------------------------------------------------------------------------------

// The figures of a 12,000 loan over 12 months at 0.5 % a month, repaid in equal principal parts,
// worked out by hand: interest 60, 55 ... 5 on the balances 12,000 ... 1,000.
TEST_F(Runtime, LoanExampleComputesItsTable) {
    install();
    assembleText(std::string(EXAMPLES_DIR) + "/loan/loan.txt", "LOAN.TSK");
    const auto r = rzephon({"--dump-fields", "dump.txt", "loan.tsk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dump = readFile(dir.path() / "dump.txt");
    for (const char* line : {
             "field 6 PART F \"   1000.00\"",
             "field 11 TOTALINT F \"    390.00\"",
             "field 12 DUES[0/12] D \"28/02/2025\"",
             "field 12 DUES[2/12] D \"30/04/2025\"",
             "field 12 DUES[11/12] D \"31/01/2026\"",
             "field 13 PAYMENTS[0/12] F \"   1060.00\"",
             "field 13 PAYMENTS[11/12] F \"   1005.00\"",
             "field 14 BALANCES[0/12] F \"  11000.00\"",
             "field 14 BALANCES[11/12] F \"      0.00\"",
             "field 15 BYSIZE[0/12] F \"      5.00\"",
             "field 15 BYSIZE[11/12] F \"     60.00\"",
             "field 20 KIND X \"SHORT TERM  \"",
         })
        EXPECT_NE(dump.find(std::string(line) + "\n"), std::string::npos) << "missing: " << line << "\n"
                                                                          << dump;
}

}  // namespace
