/*
 * Builds the process settings from environment variables, reached through a lookup function so
 * that other sources can stand in for the real environment. readSettings takes the variables in
 * turn and stops at the first unusable one with a message, so a half-filled Settings never gets
 * out. An empty variable counts as unset, because valueOf turns a null into an empty string.
 */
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
    // A relative HOME is ignored as well, which leaves the path empty.
    const std::filesystem::path home = valueOf(lookup, "HOME");
    return home.is_absolute() ? home / belowHome : std::filesystem::path();
}

// A number of seconds (fractions allowed) above `least` (or from it, when it is not 0) up to `most`,
// as milliseconds; `out` keeps its default when the variable is unset.
bool readSeconds(const EnvironmentLookup& lookup, const char* name, double least, double most,
                 std::chrono::milliseconds& out, std::string& error) {
    const std::string text = valueOf(lookup, name);
    if (text.empty()) return true;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "5s" stops at the s and is refused. !(seconds > 0) also
    // catches NaN, which the two range comparisons would let through, and refuses zero even when
    // least is 0.
    if (*end != '\0' || !(seconds > 0) || seconds < least || seconds > most) {
        error = std::string(name) + ": \"" + text + "\" is no number of seconds from " +
                std::to_string(static_cast<int>(least)) + " to " + std::to_string(static_cast<int>(most));
        return false;
    }
    // Adding 0.5 rounds to the nearest millisecond: 0.0126 seconds is 12.6, plus 0.5 is 13.1, cut
    // to 13.
    out = std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
    return true;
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
    // Adds C only when the variable did not map it; a C given there stays.
    s.drives.try_emplace('C', "/");

    s.trace = valueOf(lookup, "ZEPHON_TRACE");
    s.sqlI = valueOf(lookup, "ZEPHON_SQL_I");
    s.sqlO = valueOf(lookup, "ZEPHON_SQL_O");
    s.sqlQ = valueOf(lookup, "ZEPHON_SQL_Q");
    // Whole seconds: the database client counts its connection timeout so.
    std::chrono::milliseconds sqlTimeout = std::chrono::seconds(s.sqlTimeout);
    if (!readSeconds(lookup, "ZEPHON_SQL_TIMEOUT", 1, 600, sqlTimeout, error)) return std::nullopt;
    // Rounded up, so the wait is never shorter than asked: 1.2 seconds is 1200 ms, and (1200 +
    // 999) / 1000 gives 2.
    s.sqlTimeout = static_cast<int>((sqlTimeout.count() + 999) / 1000);

    if (std::string shell = valueOf(lookup, "ZEPHON_SHELL"); !shell.empty())
        s.commandProcessor = std::move(shell);

    s.display = valueOf(lookup, "ZEPHON_DISPLAY");
    if (!s.display.empty() && s.display != "headless" && s.display != "sdl" && s.display != "web") {
        error = "ZEPHON_DISPLAY: \"" + s.display + "\" is not headless, sdl or web";
        return std::nullopt;
    }
    s.hostDisplayAvailable =
        !valueOf(lookup, "DISPLAY").empty() || !valueOf(lookup, "WAYLAND_DISPLAY").empty();

    // Follows the variable the directory is taken from, so that the error below names the right
    // one; the second condition changes it as it looks XDG_RUNTIME_DIR up.
    const char* source = "ZEPHON_RUNTIME_DIR";
    if (std::string dir = valueOf(lookup, source); !dir.empty()) {
        s.runtimeDirectory = dir;
    } else if (std::string xdg = valueOf(lookup, source = "XDG_RUNTIME_DIR"); !xdg.empty()) {
        s.runtimeDirectory = std::filesystem::path(xdg) / "zephon";
    } else {
        s.runtimeDirectory = "/tmp/zephon-" + std::to_string(::getuid());
    }
    // Unlike the two XDG directories below, a relative value here is an error and is not replaced
    // by a default. The /tmp fallback is absolute and passes.
    if (!s.runtimeDirectory.is_absolute()) {
        error =
            std::string(source) + ": \"" + s.runtimeDirectory.string() + "\" is not an absolute directory";
        return std::nullopt;
    }
    s.xdgDataHome = baseDirectory(lookup, "XDG_DATA_HOME", ".local/share");
    s.xdgConfigHome = baseDirectory(lookup, "XDG_CONFIG_HOME", ".config");
    s.executableSearchPath = valueOf(lookup, "PATH");
    // The || stops at the first failure, so its message is not overwritten by the second call.
    if (!readSeconds(lookup, "ZEPHON_UDR_START_TIMEOUT", 0, 86400, s.udrStartTimeout, error) ||
        !readSeconds(lookup, "ZEPHON_UDR_REPLY_TIMEOUT", 0, 86400, s.udrReplyTimeout, error))
        return std::nullopt;
    return s;
}

std::optional<Settings> readSettings(std::string& error) {
    // valueOf copies each value at once, so no pointer from getenv is kept.
    return readSettings([](const char* name) { return std::getenv(name); }, error);
}

}  // namespace runtime
