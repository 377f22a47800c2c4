// A whole run of a fuzzed task file: rzephon's start-up loads it (what the loader refuses ends there)
// and runs it headless under a fixed script -- Tab, typing, Enter, Esc -- until the task ends, waits
// with the script through, or a step limit stops it. No run may reach outside its memory.
//
// The run is kept inside a scratch directory: drive C is that directory, and operating-system
// commands go to a command processor that does not exist.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pm/core/queue.h"
#include "pm/core/spy.h"
#include "runtime/start_up.h"
#include "task/environment_file.h"
#include "toolbox/env_text.h"

namespace {

namespace fs = std::filesystem;

// Messages one run may take; an endless loop is stopped there.
constexpr long kStepLimit = 20000;

const char kScript[] =
    "key Tab\n"
    "type \"12A\"\n"
    "key Tab\n"
    "type \"x9\"\n"
    "key Enter\n"
    "key Esc\n"
    "key Enter\n"
    "key Esc\n";

runtime::StartOptions gOptions;
fs::path gDirectory;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDirectory = fs::temp_directory_path() / ("zephon_fuzz_task_run_" + std::to_string(::getpid()));
    const fs::path& dir = gDirectory;
    fs::create_directories(dir / "run");
    if (::chdir(dir.c_str()) != 0) std::abort();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gDirectory, ignored);
    });
    write("quorell.cfg", "ZEPHON configuration\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n");
    const std::vector<std::uint8_t> env = task::encodeEnvironmentFile(toolbox::assembleEnvironment(
        "general code=\"FUZZ\" users=\"1\" language=ENGLISH description=\"task run fuzzer\"\n"));
    write("ZEPENV.DAT", std::string(env.begin(), env.end()));
    write("steps.txt", kScript);
    write("rzepe.hlp", "");  // help is installed: screens start without the "Help Not Available" box

    const std::string drives = "C=" + dir.string();
    const std::string runDir = (dir / "run").string();
    std::string error;
    const auto settings = runtime::readSettings(
        [&](const char* name) -> const char* {
            const std::string n = name;
            if (n == "ZEPHON_DRIVES") return drives.c_str();
            if (n == "ZEPHON_SHELL") return "/nonexistent/zephon-fuzz-shell";
            if (n == "ZEPHON_RUNTIME_DIR") return runDir.c_str();
            return nullptr;
        },
        error);
    if (!settings) {
        std::fprintf(stderr, "fuzz_task_run: %s\n", error.c_str());
        std::abort();
    }
    gOptions.settings = *settings;
    gOptions.display.display = "headless";
    gOptions.display.scriptPath = "steps.txt";
    gOptions.argument = "FUZZ.TSK";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write("FUZZ.TSK", std::string(reinterpret_cast<const char*>(data), size));
    long steps = 0;
    pm::setMessageObserver([&](pm::Delivery, pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) {
        if (++steps == kStepLimit) pm::requestStop();
    });
    // The run's messages (a refused task, a wait at the end of the script) are not the fuzzer's.
    std::FILE* const errors = stderr;
    std::FILE* const quiet = std::fopen("/dev/null", "w");
    if (quiet) stderr = quiet;
    runtime::zephonMain(gOptions);
    stderr = errors;
    if (quiet) std::fclose(quiet);
    pm::setMessageObserver({});
    return 0;
}
