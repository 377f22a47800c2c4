// rzephon: the ZEPHON runtime. Options and wiring; the work is in src/runtime.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "runtime/settings.h"
#include "runtime/start_up.h"
#include "runtime/task_run.h"
#include "rzephon/options.h"

int main(int argc, char** argv) {
    std::string error;
    // Read before the command line because they supply its defaults; settings that cannot be read
    // therefore end even a --help run.
    std::optional<runtime::Settings> settings = runtime::readSettings(error);
    if (!settings) {
        std::fprintf(stderr, "rzephon: %s\n", error.c_str());
        return runtime::kExitConfiguration;
    }
    rzephon::CommandLine line;
    // Must be in place before parsing, which takes the default display from these settings.
    line.start.settings = std::move(*settings);
    if (!rzephon::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error)) {
        std::fprintf(stderr, "rzephon: %s\n%s", error.c_str(), rzephon::usageText());
        return runtime::kExitConfiguration;
    }
    // Looked at after the whole line has parsed, so "--help --bogus" reports the unknown option
    // instead.
    if (line.help) {
        std::fputs(rzephon::usageText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("rzephon %s\n", ZEPHON_VERSION);
        return 0;
    }
    for (const std::string& word : line.ignored)
        std::fprintf(stderr, "rzephon: argument ignored: %s\n", word.c_str());
    return runtime::zephonMain(line.start);
}
