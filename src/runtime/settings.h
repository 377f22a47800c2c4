#pragma once
// The process settings that do not come from the application's own files: the ZEPHON_*
// environment variables (and the few host variables the display and pipes depend on). This is
// the one place that reads the process environment; start-up hands the result down to the layers
// that need it (the drive map to pm/os, the SQL connections to the engines, the trace to the
// window system).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "pm/os/dos_path.h"

namespace runtime {

struct Settings {
    pm::DriveMap drives;                       // ZEPHON_DRIVES ("C=/srv/app;D=/mnt/shared"; C defaults to /)
    std::string trace;                         // ZEPHON_TRACE: trace file, empty for none
    std::string sqlI, sqlO, sqlQ;              // ZEPHON_SQL_I/O/Q: connection strings, empty for none
    int sqlTimeout = 5;                        // ZEPHON_SQL_TIMEOUT: seconds to wait for a database (1-600)
    std::string commandProcessor = "/bin/sh";  // ZEPHON_SHELL: runs operating-system command lines with -c
    std::string display;                       // ZEPHON_DISPLAY: "headless", "sdl" or "web"; empty chooses
    bool hostDisplayAvailable = false;         // DISPLAY or WAYLAND_DISPLAY is set
    std::filesystem::path
        runtimeDirectory;  // ZEPHON_RUNTIME_DIR, else XDG_RUNTIME_DIR/zephon, else /tmp/zephon-<uid>
    // Where the desktop's menus live: XDG_DATA_HOME, else HOME/.local/share; XDG_CONFIG_HOME, else
    // HOME/.config. A relative value is ignored, as the base-directory convention asks; empty when
    // neither the variable nor HOME gives an absolute directory.
    std::filesystem::path xdgDataHome, xdgConfigHome;
    std::string executableSearchPath;                  // PATH
    std::chrono::milliseconds udrStartTimeout{25000};  // ZEPHON_UDR_START_TIMEOUT (seconds): a started
                                                       // routine server's time to answer
    std::chrono::milliseconds udrReplyTimeout{60000};  // ZEPHON_UDR_REPLY_TIMEOUT (seconds): a call's
                                                       // time to be answered
};

// Looks a variable up; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// nullopt and a message naming the variable when a value is unusable.
std::optional<Settings> readSettings(const EnvironmentLookup& lookup, std::string& error);

// The same from the process environment.
std::optional<Settings> readSettings(std::string& error);

}  // namespace runtime
