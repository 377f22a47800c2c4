// The runtime's own modules in process: the field dump's format, sessions, the run record, the
// string table and the window identifiers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "pm/backend/window_system.h"
#include "pm/controls/controls.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "runtime/field_dump.h"
#include "runtime/run_record.h"
#include "runtime/session.h"
#include "runtime/string_table.h"
#include "runtime/task_run.h"
#include "runtime/window_ids.h"
#include "support/process_runner.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_loader.h"
#include "toolbox/task_text.h"

namespace {

namespace fs = std::filesystem;

// ---- Field dump ------------------------------------------------------------------------------------

class FieldDump : public ::testing::Test {
  protected:
    void load(const std::string& text) {
        const std::vector<std::uint8_t> image = toolbox::assembleTask(text);
        ASSERT_EQ(task::sVirLoadImage(image.data(), image.size(), "DUMP.TSK"), task::kLoadOk)
            << task::sVirLoadMessage();
        task::resetInterpState();
    }
    void TearDown() override { task::sVirWipe(); }

    static std::string flagsLine(const std::string& first) {
        return "flags " + first + std::string(task::kFlagCount - first.size(), '=') + "\n";
    }
};

TEST_F(FieldDump, EscapesWhatIsNotPrintableAscii) {
    load(
        "task name=\"D\" main=M\n"
        "field N type=I display=5 value=-42\n"
        "field Q type=X display=6 value=\"a\\\"b\\\\c\"\n"
        "field HEB type=X display=4 value=\"שלום\"\n"
        "field CTL type=X display=3 value=\"\\x01Z\\x7f\"\n"
        "M: OP_END\n");
    EXPECT_EQ(runtime::fieldDumpText(),
              "field 0 N I \"  -42\"\n"
              "field 1 Q X \"a\\\"b\\\\c \"\n"
              "field 2 HEB X \"\\x99\\x8C\\x85\\x8D\"\n"
              "field 3 CTL X \"\\x01Z\\x7F\"\n" +
                  flagsLine(""));
}

TEST_F(FieldDump, VectorsElementByElementAndFlagsByState) {
    load(
        "task name=\"D\" main=M\n"
        "field V type=I display=3 rep=4 count=3 current=1 value[0]=7 value[1]=8 value[2]=9 value[3]=6\n"
        "field E type=X display=2 rep=3\n"
        "M: OP_END\n");
    task::Metagim[0] = 1;
    task::Metagim[1] = -1;
    task::Metagim[2] = 5;
    EXPECT_EQ(runtime::fieldDumpText(),
              "field 0 V[0/3] I \"  7\"\n"
              "field 0 V[1/3] I \"  8\"\n"
              "field 0 V[2/3] I \"  9\"\n"
              "field 1 E[] X\n" +
                  flagsLine("+--"));
    // The dump reads every element through the current one and puts it back.
    EXPECT_EQ(task::vectorCurrent(0), 1);
}

TEST_F(FieldDump, CountPastTheCapacityShowsOnlyTheCapacity) {
    // The header is the task's own data: a count beyond the capacity must not walk off the field.
    load(
        "task name=\"D\" main=M\n"
        "field V type=I display=2 rep=2 value[0]=1 value[1]=2\n"
        "field AFTER type=I display=2 value=3\n"
        "M: OP_END\n");
    task::setVectorCount(0, 40);
    EXPECT_EQ(runtime::fieldDumpText(),
              "field 0 V[0/40] I \" 1\"\n"
              "field 0 V[1/40] I \" 2\"\n"
              "field 1 AFTER I \" 3\"\n" +
                  flagsLine(""));
}

// ---- Sessions ----------------------------------------------------------------------------------------

// Waits for a file the detached session writes; the session is not our child, so there is nothing
// to wait on but its result.
std::string awaitFile(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text = e2e::readFile(path);
        if (!text.empty() && text.back() == '\n') break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

TEST(Session, CommandReachesTheProcessorAsOneArgument) {
    e2e::TempDir dir;
    const fs::path processor = dir.path() / "processor";
    const fs::path out = dir.path() / "args.txt";
    e2e::writeFile(processor, "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" \"$2\" > '" + out.string() +
                                  ".tmp'\necho >> '" + out.string() + ".tmp'\nmv '" + out.string() +
                                  ".tmp' '" + out.string() + "'\n");
    fs::permissions(processor, fs::perms::owner_all);
    runtime::setSessionSettings({processor.string(), -1});

    // Quotes, a semicolon and $(...) stay text: no shell of ours ever sees the command.
    const std::string command = "copy a.txt b.txt; echo $(id) 'x\"y'";
    EXPECT_EQ(runtime::ZepStartSession(command), runtime::kSessionStarted);
    EXPECT_EQ(awaitFile(out), "2|-c|" + command + "|\n");
    runtime::setSessionSettings({});
}

TEST(Session, ProcessorByPathOrByNameRunsTheCommandLine) {
    for (const char* processor : {"/bin/sh", "sh"}) {
        e2e::TempDir dir;
        runtime::setSessionSettings({processor, -1});
        const fs::path out = dir.path() / "done.txt";
        EXPECT_EQ(runtime::ZepStartSession("echo ran > '" + out.string() + "'"), runtime::kSessionStarted)
            << processor;
        EXPECT_EQ(awaitFile(out), "ran\n") << processor;
    }
    runtime::setSessionSettings({});
}

TEST(Session, OutputGoesToTheGivenDescriptor) {
    e2e::TempDir dir;
    const fs::path trace = dir.path() / "trace.txt";
    const fs::path done = dir.path() / "done";
    const int fd = ::open(trace.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    runtime::setSessionSettings({"/bin/sh", fd});
    EXPECT_EQ(runtime::ZepStartSession("echo out; echo err >&2; echo done > '" + done.string() + "'"),
              runtime::kSessionStarted);
    ::close(fd);  // the session has its own copy
    awaitFile(done);
    EXPECT_EQ(e2e::readFile(trace), "out\nerr\n");
    runtime::setSessionSettings({});
}

TEST(Session, MissingProcessorIsReported) {
    runtime::setSessionSettings({"/nonexistent/shell", -1});
    EXPECT_EQ(runtime::ZepStartSession("echo"), runtime::kSessionNoProcessor);
    runtime::setSessionSettings({});
}

// ---- Task run ------------------------------------------------------------------------------------------

// The menu road owns the window system across its runs: a run that ends, even one whose task is
// rejected, leaves the caller's windows and queue alone.
TEST(TaskRun, AWindowSystemTheCallerOwnsOutlivesTheRun) {
    const pm::HAB hab = runtime::hab = pm::WinInitialize(0);
    const pm::HMQ hmq = runtime::hmq = pm::WinCreateMsgQueue(hab, 0);
    const pm::HWND kept = pm::WinCreateWindow(pm::HWND_DESKTOP, pm::WC_FRAME, "menu", 0, 0, 0, 10, 10,
                                              pm::NULLHANDLE, pm::HWND_TOP, 1, nullptr, nullptr);
    ASSERT_TRUE(kept);
    runtime::SetQmgCreate(1);
    runtime::develop.szTskFile = "/nonexistent/NONE.TSK";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runtime::main1(), runtime::kExitTaskFile);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pm::WinIsWindow(hab, kept));
    runtime::SetQmgCreate(0);
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);
}

// ---- Run record, strings, identifiers ------------------------------------------------------------------

TEST(RunRecord, HelpLibraryByLanguage) {
    const struct {
        const char* varn;
        std::int16_t language;
        const char* hlp;
    } cases[] = {
        {"C:\\APP\\", 1, "C:\\APP\\rzeph.hlp"},
        {"C:\\APP\\   ", 2, "C:\\APP\\rzepe.hlp"},
        {"C:\\APP\\", 3, ""},
        {"C:\\APP\\", 0, ""},
        // Only the first 50 characters of the directory count.
        {"C:\\0123456789\\0123456789\\0123456789\\0123456789\\0123456789\\", 2,
         "C:\\0123456789\\0123456789\\0123456789\\0123456789\\012rzepe.hlp"},
    };
    for (const auto& c : cases) {
        runtime::develop.szWork = "LEFT.MNU";
        runtime::fillDevelop(c.varn, c.language);
        EXPECT_EQ(runtime::develop.hlp, c.hlp) << c.varn << " language " << c.language;
        EXPECT_EQ(runtime::develop.szExten, "MNU");
        EXPECT_EQ(runtime::develop.szTitle, "RUN ZEPHON ");
        EXPECT_EQ(runtime::develop.szWork, "");
    }
}

TEST(StringTable, NumberedTextsAndUnknownNumbers) {
    char buffer[runtime::kStringBufferSize];
    runtime::GetString(302, buffer);
    EXPECT_STREQ(buffer, "Changes have been made !");
    runtime::GetString(337, buffer);
    EXPECT_STREQ(buffer, "Illegal calculation");
    runtime::GetString(9999, buffer);
    EXPECT_STREQ(buffer, "");
}

// ---- Task run inside a caller's window system ------------------------------------------------------

// The menu road owns the anchor block, the queue and its own windows while it runs tasks: with the
// flag set a run leaves them alone, without it a run sets the window system up and tears it down.
TEST(TaskRun, CallerOwnsTheWindowSystemWhileTheFlagIsSet) {
    e2e::TempDir dir;
    runtime::develop.szTskFile = (dir.path() / "MISSING.TSK").string();
    for (const std::uint16_t callerOwns : {1, 0}) {
        runtime::hab = pm::WinInitialize(0);
        runtime::hmq = pm::WinCreateMsgQueue(runtime::hab, 0);
        ASSERT_TRUE(pm::WinRegisterClass(runtime::hab, "CALLER", pm::WinDefWindowProc, 0, 0));
        const pm::HWND own = pm::WinCreateWindow(pm::HWND_DESKTOP, "CALLER", "", 0, 0, 0, 10, 10,
                                                 pm::NULLHANDLE, pm::HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(own, pm::NULLHANDLE);
        runtime::SetQmgCreate(callerOwns);
        EXPECT_EQ(runtime::main1(), runtime::kExitTaskFile);
        EXPECT_EQ(pm::WinIsWindow(runtime::hab, own) != pm::FALSE, callerOwns == 1) << callerOwns;
        runtime::SetQmgCreate(0);
        pm::WinDestroyMsgQueue(runtime::hmq);
        pm::WinTerminate(runtime::hab);
    }
    runtime::develop.szTskFile.clear();
}

TEST(WindowIds, StartAtThousandAndNeverRepeat) {
    EXPECT_EQ(runtime::ZepGenerateWinId(), 1000);
    std::uint16_t last = 1000;
    for (int i = 0; i < 100; ++i) {
        const std::uint16_t id = runtime::ZepGenerateWinId(7);
        EXPECT_EQ(id, last + 1);
        last = id;
    }
}

}  // namespace
