#include "runtime/settings.h"

#include <cstdlib>

#include <unistd.h>

namespace runtime {

namespace {

std::string valueOf(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value ? std::string(value) : std::string();
}

// An absolute directory from the variable, else from HOME and the default below it.
std::filesystem::path baseDirectory(const EnvironmentLookup& lookup, const char* name,
                                    const char* belowHome) {
    const std::filesystem::path value = valueOf(lookup, name);
    if (value.is_absolute()) return value;
    const std::filesystem::path home = valueOf(lookup, "HOME");
    return home.is_absolute() ? home / belowHome : std::filesystem::path();
}

}  // namespace

std::optional<Settings> readSettings(const EnvironmentLookup& lookup, std::string& error) {
    Settings s;
    std::string driveError;
    std::optional<pm::DriveMap> drives = pm::parseDriveMap(valueOf(lookup, "ZEPHON_DRIVES"), driveError);
    if (!drives) {
        error = "ZEPHON_DRIVES: " + driveError;
        return std::nullopt;
    }
    s.drives = std::move(*drives);
    s.drives.try_emplace('C', "/");

    s.trace = valueOf(lookup, "ZEPHON_TRACE");
    s.sqlI = valueOf(lookup, "ZEPHON_SQL_I");
    s.sqlO = valueOf(lookup, "ZEPHON_SQL_O");
    s.sqlQ = valueOf(lookup, "ZEPHON_SQL_Q");
    if (const std::string timeout = valueOf(lookup, "ZEPHON_SQL_TIMEOUT"); !timeout.empty()) {
        char* end = nullptr;
        const long seconds = std::strtol(timeout.c_str(), &end, 10);
        if (*end != 0 || seconds < 1 || seconds > 600) {
            error = "ZEPHON_SQL_TIMEOUT: \"" + timeout + "\" is not a number of seconds from 1 to 600";
            return std::nullopt;
        }
        s.sqlTimeout = static_cast<int>(seconds);
    }

    if (std::string shell = valueOf(lookup, "ZEPHON_SHELL"); !shell.empty())
        s.commandProcessor = std::move(shell);

    s.display = valueOf(lookup, "ZEPHON_DISPLAY");
    if (!s.display.empty() && s.display != "headless" && s.display != "sdl") {
        error = "ZEPHON_DISPLAY: \"" + s.display + "\" is neither headless nor sdl";
        return std::nullopt;
    }
    s.hostDisplayAvailable =
        !valueOf(lookup, "DISPLAY").empty() || !valueOf(lookup, "WAYLAND_DISPLAY").empty();

    const char* source = "ZEPHON_RUNTIME_DIR";
    if (std::string dir = valueOf(lookup, source); !dir.empty()) {
        s.runtimeDirectory = dir;
    } else if (std::string xdg = valueOf(lookup, source = "XDG_RUNTIME_DIR"); !xdg.empty()) {
        s.runtimeDirectory = std::filesystem::path(xdg) / "zephon";
    } else {
        s.runtimeDirectory = "/tmp/zephon-" + std::to_string(::getuid());
    }
    if (!s.runtimeDirectory.is_absolute()) {
        error =
            std::string(source) + ": \"" + s.runtimeDirectory.string() + "\" is not an absolute directory";
        return std::nullopt;
    }
    s.xdgDataHome = baseDirectory(lookup, "XDG_DATA_HOME", ".local/share");
    s.xdgConfigHome = baseDirectory(lookup, "XDG_CONFIG_HOME", ".config");
    s.executableSearchPath = valueOf(lookup, "PATH");
    return s;
}

std::optional<Settings> readSettings(std::string& error) {
    return readSettings([](const char* name) { return std::getenv(name); }, error);
}

}  // namespace runtime
