// The start of rzephon: the settings and options it was given, the configuration and environment
// files, the run record, and the choice between a direct task run and the menu road.
#pragma once

#include <optional>
#include <string>

#include "pm/backend/display.h"
#include "runtime/settings.h"

namespace runtime {

struct StartOptions {
    Settings settings;            // from the process environment (runtime/settings.h)
    pm::DisplaySettings display;  // display, screen, scale, script; tracePath overrides settings.trace
    std::string dumpFieldsPath;   // --dump-fields
    std::string recordPath;       // --record: the session written as a script
    std::optional<std::string> argument;  // the task or menu file, as given
};

// The task argument as start-up treats it: upper case; a ".TSK" name found on the search path
// (the path found, upper case) or a ".MNU" one, else neither.
struct ResolvedArgument {
    enum Kind { None, Task, Menu } kind = None;
    std::string path;
};
ResolvedArgument resolveArgument(const std::string& argument);

// The runtime's main: returns the process exit code (task_run.h lists them).
int zephonMain(const StartOptions& options);

}  // namespace runtime
