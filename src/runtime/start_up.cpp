#include "runtime/start_up.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/os/dos_path.h"
#include "runtime/config.h"
#include "runtime/menu_road.h"
#include "runtime/run_record.h"
#include "runtime/session.h"
#include "runtime/session_recording.h"
#include "runtime/task_run.h"
#include "runtime/wiring.h"
#include "screens/screen_hooks.h"
#include "sql/sql_commands.h"
#include "task/environment.h"

namespace runtime {

namespace {

// The trace is opened here rather than by the display so that sessions can write their output into
// it: both write through O_APPEND, so neither overwrites the other.
class TraceFile {
  public:
    bool open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        file_ = ::fdopen(fd, "a");
        if (!file_) {
            ::close(fd);
            return false;
        }
        path_ = path;
        pm::setTraceFile(file_);
        return true;
    }
    int fd() const { return file_ ? ::fileno(file_) : -1; }
    // The run's exit code, unless the trace could not be written whole (a full disk, /dev/full):
    // a trace with holes must not pass for the record of the run.
    int close(int status) {
        if (!file_) return status;
        pm::setTraceFile(nullptr);
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (written && closed) return status;
        std::fprintf(stderr, "rzephon: cannot write the trace file %s\n", path_.c_str());
        return status == 0 ? kExitConfiguration : status;
    }
    ~TraceFile() { close(0); }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signal) {
    gStopSignal = signal;
    pm::requestStop();
}

// SIGINT and SIGTERM end the run at the message loop's next look, with the clean-up of any other
// end; a second one (the handler resets itself) ends the process at once.
class StopSignals {
  public:
    StopSignals() {
        catchUnlessIgnored(SIGINT, savedInt_);
        catchUnlessIgnored(SIGTERM, savedTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGTERM, &savedTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The exit status of a run a signal stopped (128 + its number, as shells report it), or the
    // run's own.
    static int status(int runStatus) {
        if (!gStopSignal) return runStatus;
        std::fprintf(stderr, "rzephon: the run was stopped by SIG%s\n", sigabbrev_np(gStopSignal));
        return 128 + gStopSignal;
    }

  private:
    // A signal the caller ignores (a background job's SIGINT, nohup) stays ignored.
    static void catchUnlessIgnored(int signal, struct sigaction& saved) {
        sigaction(signal, nullptr, &saved);
        if (saved.sa_handler == SIG_IGN) return;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }

    struct sigaction savedInt_ {};
    struct sigaction savedTerm_ {};
};

std::string upperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A task argument the search path cannot resolve falls back to the menu road with no file. Headless,
// nobody could choose one: the run ends saying why.
int unresolvedArgument(const std::string& argument) {
    std::fprintf(stderr, "rzephon: %s is no task file found on the search path\n", argument.c_str());
    if (const std::string dir = pm::currentDosDirectory(); dir.size() > task::kCurrentDirectoryLimit)
        std::fprintf(stderr,
                     "rzephon: the current directory %s is %zu characters long; files are looked for in "
                     "it only up to %zu, so it was not searched (map a drive to it in ZEPHON_DRIVES)\n",
                     dir.c_str(), dir.size(), task::kCurrentDirectoryLimit);
    return kExitTaskFile;
}

// A Linux path to an existing file (with a '/') becomes the file's DOS name, on a drive of its own
// when no drive holds it; anything else is the application's own name and stays as it is.
std::string dosFormOfArgument(const std::string& argument) {
    std::error_code ec;
    if (argument.find('/') == std::string::npos || !std::filesystem::is_regular_file(argument, ec))
        return argument;
    char mapped = 0;
    const std::optional<std::string> dos = pm::dosNameOfLinuxPath(argument, &mapped);
    if (!dos) return argument;
    if (mapped)
        pm::traceLine("rzephon: " + argument + " is outside every mapped drive: its directory is drive " +
                      std::string(1, mapped) + ": for this run");
    return *dos;
}

// The run record's settings for the screens: the help library and the document name.
void handDownToScreens() {
    screens::ScreenHooks& hooks = screens::screenHooks();
    hooks.helpLibrary = develop.hlp;
    hooks.documentName = develop.szWork;
}

}  // namespace

ResolvedArgument resolveArgument(const std::string& argument) {
    std::string name = upperCase(dosFormOfArgument(argument));
    const bool task = name.find(".TSK") != std::string::npos;
    const bool menu = name.find(".MNU") != std::string::npos;
    if (task || menu) {
        const std::size_t length = name.size();
        if (task::FIndPath(name, length) == 0)
            return {task ? ResolvedArgument::Task : ResolvedArgument::Menu, name};
    }
    return {};
}

int zephonMain(const StartOptions& options) {
    pm::setDriveMap(options.settings.drives);
    const char workingDrive = pm::mapWorkingDirectory();

    TraceFile trace;
    const std::string tracePath =
        options.display.tracePath.empty() ? options.settings.trace : options.display.tracePath;
    if (!tracePath.empty() && !trace.open(tracePath)) {
        std::fprintf(stderr, "rzephon: cannot create the trace file %s\n", tracePath.c_str());
        return kExitConfiguration;
    }
    if (workingDrive)
        pm::traceLine("rzephon: the working directory is outside every mapped drive: it is drive " +
                      std::string(1, workingDrive) + ": (" + pm::driveMap().at(workingDrive).string() +
                      ") for this run");
    setSessionSettings({options.settings.commandProcessor, trace.fd()});
    wireLayers(options.settings, trace.fd());
    gStopSignal = 0;
    const StopSignals stopSignals;  // before the display, which then leaves them to us

    if (const int r = OpenConfig(); r != 0) return r;
    if (const int r = ReadEnvFile(); r != 0) return r;
    fillDevelop(task::Zepenviron.Varn, task::Zepenviron.Language);

    ResolvedArgument resolved;
    if (options.argument) resolved = resolveArgument(*options.argument);
    if (resolved.kind == ResolvedArgument::Menu) develop.szWork = resolved.path;
    if (resolved.kind == ResolvedArgument::Task) develop.szTskFile = resolved.path;
    handDownToScreens();

    pm::DisplaySettings display = options.display;
    display.tracePath.clear();
    std::string error;
    std::unique_ptr<pm::Display> screen = pm::Display::open(display, &error);
    if (!screen) {
        std::fprintf(stderr, "rzephon: %s\n", error.c_str());
        return kExitConfiguration;
    }
    if (options.argument && resolved.kind == ResolvedArgument::None && screen->headless())
        return unresolvedArgument(*options.argument);
    std::unique_ptr<SessionRecording> recording;
    if (!options.recordPath.empty()) {
        recording = SessionRecording::start(options.recordPath, options.argument.value_or(""),
                                            options.dumpFieldsPath, &error);
        if (!recording) {
            std::fprintf(stderr, "rzephon: %s\n", error.c_str());
            return kExitConfiguration;
        }
    }
    setRunSettings({options.dumpFieldsPath, screen->script()});
    const int status = resolved.kind == ResolvedArgument::Task
                           ? main1()
                           : MenuRoad({options.dumpFieldsPath, screen->script()});
    if (recording) recording->finish();
    sql::endSqlRun();
    setRunSettings({});
    return trace.close(StopSignals::status(status));
}

}  // namespace runtime
