/*
 * Checks how readSettings turns named variables into a Settings value. Each test hands a map to
 * settingsFrom, which wraps it in a lookup function, so the real process environment plays no
 * part. Accepted input is compared field by field, from the defaults up to a full set of
 * overrides; refused input must give an empty optional and an error text that quotes the bad
 * value. The last test covers the directories derived from HOME and the XDG variables.
 */
#include "runtime/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::optional<runtime::Settings> settingsFrom(const std::map<std::string, std::string>& vars,
                                              std::string& error) {
    return runtime::readSettings(
        [&](const char* name) -> const char* {
            // A missing variable is reported as nullptr, a variable set to nothing as an empty
            // string, so tests can tell the two apart. The pointer returned leads into the map's
            // own string, which stays alive through the readSettings call.
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        },
        error);
}

TEST(Settings, DefaultsWithNothingSet) {
    std::string error;
    const auto s = settingsFrom({}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->drives, (pm::DriveMap{{'C', "/"}}));
    EXPECT_EQ(s->commandProcessor, "/bin/sh");
    EXPECT_TRUE(s->trace.empty());
    EXPECT_TRUE(s->sqlQ.empty());
    EXPECT_EQ(s->sqlTimeout, 5);
    EXPECT_FALSE(s->hostDisplayAvailable);
    // Only the parent is compared; the last part of the default directory is left open here.
    EXPECT_EQ(s->runtimeDirectory.parent_path(), "/tmp");
    EXPECT_EQ(s->udrStartTimeout, std::chrono::seconds(25));
    EXPECT_EQ(s->udrReplyTimeout, std::chrono::seconds(60));
}

TEST(Settings, TakesEveryZephonVariable) {
    std::string error;
    // The lower-case c must come out as drive C, here mapped to /srv/app in place of the default
    // /.
    const auto s = settingsFrom({{"ZEPHON_DRIVES", "D=/mnt/shared;c=/srv/app"},
                                 {"ZEPHON_TRACE", "/tmp/run.trace"},
                                 {"ZEPHON_SQL_I", "host=db1"},
                                 {"ZEPHON_SQL_O", "host=db2"},
                                 {"ZEPHON_SQL_Q", "dbname=app"},
                                 {"ZEPHON_SQL_TIMEOUT", "12"},
                                 {"ZEPHON_SHELL", "/bin/bash"},
                                 {"ZEPHON_DISPLAY", "headless"},
                                 {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                 {"ZEPHON_UDR_START_TIMEOUT", "2.5"},
                                 {"ZEPHON_UDR_REPLY_TIMEOUT", "90"},
                                 {"WAYLAND_DISPLAY", "wayland-0"}},
                                error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->drives, (pm::DriveMap{{'C', "/srv/app"}, {'D', "/mnt/shared"}}));
    EXPECT_EQ(s->trace, "/tmp/run.trace");
    EXPECT_EQ(s->sqlI, "host=db1");
    EXPECT_EQ(s->sqlO, "host=db2");
    EXPECT_EQ(s->sqlQ, "dbname=app");
    EXPECT_EQ(s->sqlTimeout, 12);
    EXPECT_EQ(s->commandProcessor, "/bin/bash");
    EXPECT_EQ(s->display, "headless");
    // Follows from WAYLAND_DISPLAY being set, even though ZEPHON_DISPLAY asks for headless.
    EXPECT_TRUE(s->hostDisplayAvailable);
    // XDG_RUNTIME_DIR gets zephon appended, whereas ZEPHON_RUNTIME_DIR, tried below, wins over it
    // and is used unchanged.
    EXPECT_EQ(s->runtimeDirectory, "/run/user/1000/zephon");
    // Fractions of a second count: 2.5 becomes 2500 ms.
    EXPECT_EQ(s->udrStartTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(s->udrReplyTimeout, std::chrono::seconds(90));
    EXPECT_EQ(settingsFrom({{"ZEPHON_RUNTIME_DIR", "/var/zephon"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, error)
                  ->runtimeDirectory,
              "/var/zephon");
}

TEST(Settings, UnusableValuesAreRefusedByName) {
    struct Case {
        const char* name;
        const char* value;
    };
    // The SQL timeouts 0 and 601 lie outside the accepted range, and 5s is refused for its
    // trailing letter although it begins with a number.
    for (const Case& t : std::initializer_list<Case>{{"ZEPHON_DRIVES", "C:/srv"},
                                                     {"ZEPHON_DISPLAY", "x11"},
                                                     {"ZEPHON_RUNTIME_DIR", "relative/dir"},
                                                     {"ZEPHON_UDR_START_TIMEOUT", "soon"},
                                                     {"ZEPHON_UDR_REPLY_TIMEOUT", "0"},
                                                     {"ZEPHON_SQL_TIMEOUT", "0"},
                                                     {"ZEPHON_SQL_TIMEOUT", "601"},
                                                     {"ZEPHON_SQL_TIMEOUT", "5s"}}) {
        std::string error;
        EXPECT_FALSE(settingsFrom({{t.name, t.value}}, error)) << t.name;
        EXPECT_NE(error.find(t.value), std::string::npos) << error;
    }
}

}  // namespace

TEST(Settings, DesktopDirectoriesFollowTheBaseDirectoryDefaults) {
    struct Case {
        std::map<std::string, std::string> vars;
        const char* data;
        const char* config;
    } const cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.local/share", "/home/ann/.config"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d", "/c"},
        // A relative value is no directory: the default applies.
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "rel"}, {"XDG_CONFIG_HOME", ""}},
         "/home/ann/.local/share",
         "/home/ann/.config"},
        {{}, "", ""},
        {{{"HOME", "relative"}}, "", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto s = settingsFrom(c.vars, error);
        // Having no usable HOME is not an error: reading succeeds and both directories stay empty.
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->xdgDataHome, c.data);
        EXPECT_EQ(s->xdgConfigHome, c.config);
    }
    std::string error;
    EXPECT_EQ(settingsFrom({{"PATH", "/usr/bin:/bin"}}, error)->executableSearchPath, "/usr/bin:/bin");
}
