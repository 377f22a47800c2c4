// The real pelnar on program lists made by `zephon pgmlst asm`, installing into temporary XDG
// homes; the desktop's own tools check what it wrote, and gio starts an entry the way a desktop does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

// A tool the test needs; the test fails, naming the package, when it is missing.
std::string tool(const char* name, const char* package) {
    const std::string path = std::string("/usr/bin/") + name;
    // ADD_FAILURE records the failure without leaving the test, so the path is returned even when
    // no file is there and the caller still tries to run it.
    if (!fs::exists(path)) ADD_FAILURE() << name << " is missing: install " << package << " (make deps)";
    return path;
}

// Paths are relative to the root and limited to regular files, so an empty directory left behind
// does not show. The set makes comparisons independent of the order in which directories are read.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> names;
    // The iterator would throw on a missing root; before the first install, or after a dry run,
    // that simply means no files.
    if (!fs::exists(root)) return names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), root).string());
    return names;
}

// No 'E' record: the list ends at the end of the file.
const char* const kList = R"(program title="Before any group" name=C:\APP\BIN\ARGS.SH
group title="Order Entry"
program title="Orders" name=c:\zephon\rzephon.exe param=ENTRY.TSK dir=C:\APP
record kind="X" title="not a program"
program title="Arguments" name=C:\APP\BIN\ARGS.SH param="\"two words\" $HOME 100% C:\\DATA\\F.DAT it's" dir="C:\\APP\\MY DIR"
group title="                                                  "
)";

// Each test starts from its own directory holding a small application tree and the assembled list
// APPS.LST; nothing is installed until a test calls pelnar().
class Pelnar : public ::testing::Test {
  protected:
    void SetUp() override {
        // The list spells these directories BIN and MY DIR, so they are found only if case is
        // ignored: C:\APP\BIN\ARGS.SH has to lead to app/Bin/args.sh.
        fs::create_directories(root() / "app" / "Bin");
        fs::create_directories(root() / "app" / "My Dir");
        const fs::path script = root() / "app" / "Bin" / "args.sh";
        // The script writes each argument in brackets on its own line, then its working directory.
        // It fills launched.new and renames it last, so launched.txt is complete as soon as it
        // exists; the launch test polls for that name and would otherwise read half a file.
        writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                              (root() / "launched.new").string() + "\"\npwd >> \"" +
                              (root() / "launched.new").string() + "\"\nmv \"" +
                              (root() / "launched.new").string() + "\" \"" +
                              (root() / "launched.txt").string() + "\"\n");
        fs::permissions(script, fs::perms::owner_all);
        writeFile(root() / "list.txt", kList);
        // The names are relative to root(), where pelnar() runs too. If this assertion fails,
        // gtest skips the test body.
        const auto made = runProgram(ZEPHON_PROGRAM, {"pgmlst", "asm", "list.txt", "-o", "APPS.LST"}, root());
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    const fs::path& root() const { return dir_.path(); }
    fs::path data() const { return root() / "xdg-data"; }
    fs::path config() const { return root() / "xdg-config"; }

    // Runs in root(), so -FAPPS.LST needs no path, with drive C mapped there. Extra settings
    // follow the defaults, and tests use them to give a variable a second value that has to win,
    // such as another ZEPHON_DRIVES.
    e2e::ProcessResult pelnar(std::vector<std::string> args, std::vector<std::string> extraEnv = {}) {
        std::vector<std::string> env = {
            "ZEPHON_DRIVES=C=" + root().string(), "XDG_DATA_HOME=" + data().string(),
            "XDG_CONFIG_HOME=" + config().string(),
            "PATH=" + fs::path(RZEPHON_PROGRAM).parent_path().string() + ":/usr/bin:/bin"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return runProgram(PELNAR_PROGRAM, args, root(), env);
    }

    // The prefixes keep the two trees apart in one set, so an unexpected file in either one breaks
    // a comparison with kInstalled.
    std::set<std::string> installed() const {
        std::set<std::string> all;
        for (const std::string& f : filesUnder(data())) all.insert("data/" + f);
        for (const std::string& f : filesUnder(config())) all.insert("config/" + f);
        return all;
    }

    e2e::TempDir dir_;
};

// A group's name and a program's title are joined by a double dash; with no group the part before
// it is just "zephon". The group with the blank title has a directory and a menu but no entry, as
// no program follows it in the list. The record of kind X leaves no file.
const std::set<std::string> kInstalled = {
    "data/applications/zephon--before-any-group.desktop",
    "data/applications/zephon-order-entry--orders.desktop",
    "data/applications/zephon-order-entry--arguments.desktop",
    "data/desktop-directories/zephon-order-entry.directory",
    "data/desktop-directories/zephon-x811c9dc5.directory",
    "config/menus/applications-merged/zephon-order-entry.menu",
    "config/menus/applications-merged/zephon-x811c9dc5.menu",
};

TEST_F(Pelnar, InstallsEntriesTheDesktopToolsAccept) {
    const auto r = pelnar({"-FAPPS.LST"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(installed(), kInstalled);

    std::vector<std::string> entries;
    for (const std::string& f : kInstalled)
        if (f.starts_with("data/")) entries.push_back((root() / "xdg-data" / f.substr(5)).string());
    // The entries and directory files go to this validator, their "data/" prefix of five
    // characters cut off above; the menus are XML and go to xmllint below.
    const auto valid = runProgram(tool("desktop-file-validate", "desktop-file-utils"), entries, root());
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(valid.out + valid.err, "");

    const fs::path menu = config() / "menus/applications-merged/zephon-order-entry.menu";
    const std::string xmllint = tool("xmllint", "libxml2-utils");
    const auto wellFormed =
        runProgram(xmllint,
                   {"--nonet", "--noout", "--dtdvalid", MENU_DTD, menu.string(),
                    (config() / "menus/applications-merged/zephon-x811c9dc5.menu").string()},
                   root());
    EXPECT_EQ(wellFormed.exitCode, 0) << wellFormed.err;
    // The group's menu must sit inside the one named Applications and include its own two programs
    // in list order, without the program that stands before any group. The white space is part of
    // the comparison.
    const auto included = runProgram(
        xmllint, {"--nonet", "--xpath", "/Menu[Name='Applications']/Menu/Include", menu.string()}, root());
    EXPECT_EQ(included.out,
              "<Include>\n      <Filename>zephon-order-entry--orders.desktop</Filename>\n"
              "      <Filename>zephon-order-entry--arguments.desktop</Filename>\n    </Include>\n")
        << included.err;

    // The runtime is the one built here, handed the drive map; the directory through the map.
    const std::string orders = readFile(data() / "applications/zephon-order-entry--orders.desktop");
    // The newlines at both ends make this match a whole line, so nothing may follow ENTRY.TSK.
    EXPECT_NE(
        orders.find("\nExec=env ZEPHON_DRIVES=C=" + root().string() + " " + RZEPHON_PROGRAM + " ENTRY.TSK\n"),
        std::string::npos)
        << orders;
    EXPECT_NE(orders.find("\nPath=" + (root() / "app").string() + "\n"), std::string::npos) << orders;
    // The title of blanks is trimmed to nothing, but the Name key must still be written.
    EXPECT_NE(readFile(data() / "desktop-directories/zephon-x811c9dc5.directory").find("\nName=\n"),
              std::string::npos);
}

TEST_F(Pelnar, TheDesktopStartsAnEntryWithItsArgumentsIntact) {
    ASSERT_EQ(pelnar({"-FAPPS.LST"}).exitCode, 0);
    const auto launched =
        runProgram(tool("gio", "libglib2.0-bin"),
                   {"launch", (data() / "applications/zephon-order-entry--arguments.desktop").string()},
                   root(), {"HOME=" + root().string()});
    ASSERT_EQ(launched.exitCode, 0) << launched.err;
    // gio does not wait for the program: wait for its output (bounded, in case it never ran).
    for (int i = 0; i < 200 && !fs::exists(root() / "launched.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The five arguments of the list's param come back one by one: the quoted pair as a single
    // argument, and the dollar, percent, backslashes and apostrophe unchanged. The last line is
    // the working directory. The wait above gives up after 200 times 50 ms, 10 seconds.
    EXPECT_EQ(readFile(root() / "launched.txt"), "[two words]\n[$HOME]\n[100%]\n[C:\\DATA\\F.DAT]\n[it's]\n" +
                                                     (root() / "app" / "My Dir").string() + "\n");
}

TEST_F(Pelnar, ASecondRunReplacesAndUninstallRemovesOnlyItsFiles) {
    ASSERT_EQ(pelnar({"-FAPPS.LST"}).exitCode, 0);
    const std::string before = readFile(data() / "applications/zephon-order-entry--arguments.desktop");
    const auto again = pelnar({"/fAPPS.LST"});  // any first character, either case
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(installed(), kInstalled);
    EXPECT_EQ(readFile(data() / "applications/zephon-order-entry--arguments.desktop"), before);

    // A foreign file in the same directory as the entries: uninstalling must leave it alone.
    writeFile(data() / "applications/someone-else.desktop", "[Desktop Entry]\n");
    const auto dry = pelnar({"-FAPPS.LST", "--uninstall", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("would remove " +
                           (config() / "menus/applications-merged/zephon-order-entry.menu").string()),
              std::string::npos)
        << dry.out;
    // Seven installed files and the foreign one: the dry run announced removals but made none.
    EXPECT_EQ(installed().size(), kInstalled.size() + 1);

    const auto removed = pelnar({"-FAPPS.LST", "--uninstall"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(installed(), std::set<std::string>{"data/applications/someone-else.desktop"});
}

TEST_F(Pelnar, AProgramTakenOutOfTheListGoesAtTheNextInstall) {
    ASSERT_EQ(pelnar({"-FAPPS.LST"}).exitCode, 0);
    // Same group and same Orders title, but Arguments is gone. SetUp creates no C:\BIN\TRUE, and
    // the install must still succeed.
    writeFile(root() / "short.txt", "group title=\"Order Entry\"\nprogram title=Orders name=C:\\BIN\\TRUE\n");
    ASSERT_EQ(runProgram(ZEPHON_PROGRAM, {"pgmlst", "asm", "short.txt", "-o", "SHORT.LST"}, root()).exitCode,
              0);
    const auto r = pelnar({"-FSHORT.LST"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.out.find("removed " + (data() / "applications/zephon-order-entry--arguments.desktop").string() +
                   " (no longer in the list)"),
        std::string::npos)
        << r.out;
    // Orders keeps its file name because the titles are unchanged, so one file alone disappears.
    std::set<std::string> expected = kInstalled;
    expected.erase("data/applications/zephon-order-entry--arguments.desktop");
    EXPECT_EQ(installed(), expected);

    // Entries of another group and programs of no group are not this group's.
    ASSERT_EQ(pelnar({"-FAPPS.LST"}).exitCode, 0);
    // SHORT.LST does not name Arguments, yet its entry must go too: uninstalling works by group,
    // not by the programs listed.
    ASSERT_EQ(pelnar({"-FSHORT.LST", "--uninstall"}).exitCode, 0);
    EXPECT_EQ(installed(), (std::set<std::string>{"data/applications/zephon--before-any-group.desktop",
                                                  "data/desktop-directories/zephon-x811c9dc5.directory",
                                                  "config/menus/applications-merged/zephon-x811c9dc5.menu"}));
}

TEST_F(Pelnar, DryRunPrintsAndWritesNothing) {
    // The list says C:, but the error below names E:, so -DE puts its letter in place of the
    // list's drive.
    const auto r = pelnar({"-FAPPS.LST", "--dry-run", "-DE"});
    EXPECT_EQ(r.exitCode, 2);  // drive E is not mapped: those programs cannot be installed
    EXPECT_NE(r.err.find("E:\\APP\\BIN\\ARGS.SH is on a drive that is not in the drive map"),
              std::string::npos)
        << r.err;
    // Files that do not depend on the missing drive are still announced, despite exit code 2.
    EXPECT_NE(
        r.out.find("would write " + (data() / "desktop-directories/zephon-order-entry.directory").string()),
        std::string::npos)
        << r.out;
    EXPECT_TRUE(installed().empty());

    // With E mapped to the same directory every program resolves, and the working directory
    // follows the new letter too.
    const auto mapped = pelnar({"-FAPPS.LST", "--dry-run", "-DE"}, {"ZEPHON_DRIVES=E=" + root().string()});
    EXPECT_EQ(mapped.exitCode, 0) << mapped.err;
    EXPECT_NE(mapped.out.find("Path=" + (root() / "app/My Dir").string()), std::string::npos) << mapped.out;
}

TEST_F(Pelnar, TheDefaultListAndTheBaseDirectoryDefaults) {
    // Without -F the list is read from a file called pgmlst in the current directory.
    fs::rename(root() / "APPS.LST", root() / "pgmlst");
    // An empty or relative XDG value counts as unset, as the base directory specification
    // requires, so both fall back to places under HOME.
    const auto r = pelnar({}, {"HOME=" + root().string(), "XDG_DATA_HOME=", "XDG_CONFIG_HOME=relative"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(root() / ".local/share/applications/zephon-order-entry--orders.desktop"));
    EXPECT_TRUE(fs::exists(root() / ".config/menus/applications-merged/zephon-order-entry.menu"));
}

// A list named by its Linux path is found wherever the run stands, inside the drive map or not.
TEST_F(Pelnar, AListNamedByItsLinuxPathIsReadThere) {
    const fs::path elsewhere = root() / "lists";
    fs::create_directories(elsewhere);
    fs::rename(root() / "APPS.LST", elsewhere / "APPS.LST");
    // Started directly because pelnar() always runs in root() with C mapped there.
    const auto r = runProgram(
        PELNAR_PROGRAM, {"-F" + (elsewhere / "APPS.LST").string(), "--dry-run"}, elsewhere,
        {"ZEPHON_DRIVES=C=" + (root() / "app").string() + ";D=" + elsewhere.string(),
         "XDG_DATA_HOME=" + data().string(), "XDG_CONFIG_HOME=" + config().string(), "PATH=/usr/bin:/bin"});
    // Exit code 1 means the list could not be opened, which is what matters here; C now points at
    // app itself, so the programs' paths need not resolve.
    EXPECT_NE(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("would write"), std::string::npos) << r.out << r.err;
}

TEST_F(Pelnar, AListThatCannotBeOpenedIsReportedWithExitCode1) {
    // The unknown -x is reported and skipped, and the run still goes on to try the list.
    const auto r = pelnar({"-Fnolist", "-x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("HELP WINDOW: 5 can not open file nolist\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("argument ignored: -x"), std::string::npos) << r.err;
    EXPECT_TRUE(installed().empty());
}

}  // namespace
