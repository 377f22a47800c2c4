/*
 * Checks how a program list is turned into freedesktop entries, folders and menus.
 * desktopGroupFiles works out paths and contents in memory, along with problems, warnings and the
 * list of owned paths; writeDesktopFiles then puts the files on disk, and removeDesktopFiles takes
 * the owned paths away again. The helpers for quoting, splitting parameters and testing UTF-8 are
 * checked by themselves first. DOS paths go through the process-wide drive map, which the fixture
 * points at a directory of its own and resets afterwards.
 */
#include "runtime/desktop_group.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pm/os/dos_path.h"

namespace {

namespace fs = std::filesystem;
using runtime::ProgramDetails;
using runtime::ProgramGroup;

// Two layers of escaping apply in turn. Inside quotes a backslash, quote, dollar sign or backquote
// gets a backslash before it, and then each backslash is doubled for the file's string value. So
// one backslash in C:\DATA becomes two and then four, and $HOME becomes \$HOME and then \\$HOME. A
// percent sign is doubled without needing quotes, and an empty argument must be written as "" or
// it would vanish.
TEST(DesktopExec, ArgumentsQuotedAsTheDesktopEntryConventionAsks) {
    struct Case {
        std::vector<std::string> args;
        const char* line;  // as written in the file
    } const cases[] = {
        {{"/usr/bin/rzephon", "MAIN.MNU"}, "/usr/bin/rzephon MAIN.MNU"},
        {{"/opt/my app/run", "two words"}, R"("/opt/my app/run" "two words")"},
        {{"/bin/x", R"(C:\DATA\F.DAT)"}, R"(/bin/x "C:\\\\DATA\\\\F.DAT")"},
        {{"/bin/x", R"(say "hi")"}, R"(/bin/x "say \\"hi\\"")"},
        {{"/bin/x", "$HOME", "`id`"}, R"(/bin/x "\\$HOME" "\\`id\\`")"},
        {{"/bin/x", "100%", "a;b", ""}, R"(/bin/x 100%% "a;b" "")"},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime::desktopExecLine(c.args), c.line);
}

// Quotes group text but do not start a new argument, so x"y z" gives the one argument xy z. A pair
// of quotes with nothing between them still counts as an argument, while runs of blanks add none.
TEST(DesktopExec, ParametersSplitAtBlanksWithQuotesGrouping) {
    using V = std::vector<std::string>;
    EXPECT_EQ(runtime::splitParameters(""), V{});
    EXPECT_EQ(runtime::splitParameters("  A.TSK   B  "), (V{"A.TSK", "B"}));
    EXPECT_EQ(runtime::splitParameters(R"(/C "two words" x"y z")"), (V{"/C", "two words", "xy z"}));
    EXPECT_EQ(runtime::splitParameters(R"(a "")"), (V{"a", ""}));
}

TEST(DesktopText, OnlyWellFormedUtf8IsText) {
    EXPECT_TRUE(runtime::isUtf8Text("plain /a b"));
    EXPECT_TRUE(runtime::isUtf8Text("\xd7\x90 \xe2\x82\xac \xf0\x9f\x98\x80"));
    // In order: a continuation byte alone, a lead byte with nothing after it, overlong forms of
    // two and three bytes, a surrogate, a code point above U+10FFFF, and a byte that can never
    // lead a sequence.
    for (const char* bad :
         {"\x80", "\xd7", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8"})
        EXPECT_FALSE(runtime::isUtf8Text(bad)) << bad;
}

class DesktopGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        root_ = fs::temp_directory_path() / ("desktop-group-test-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "app" / "Bin");
        // The mixed case is deliberate input: the list below says D:\BIN and d:\bin\RUN.EXE, and
        // both must come out spelled as they are on disk.
        std::ofstream(root_ / "app" / "Bin" / "Run.exe") << "";
        // D leads into the scratch directory, so the map differs from one with C alone, and
        // entries for the runtime must then carry it.
        pm::setDriveMap({{'C', "/"}, {'D', root_ / "app"}});
    }
    void TearDown() override {
        // The map belongs to the process, so a D pointing at the removed directory would otherwise
        // stay behind for later tests.
        pm::setDriveMap({{'C', "/"}});
        fs::remove_all(root_);
    }

    // Nothing is written here: the files exist only in the returned value until writeDesktopFiles
    // is called. Data and configuration get separate directories, so the tests can tell where each
    // kind of file goes.
    runtime::DesktopGroupFiles filesOf(const std::vector<ProgramGroup>& groups) {
        runtime::ProgramList list;
        list.groups = groups;
        return runtime::desktopGroupFiles(list, {root_ / "data", root_ / "config"}, "/usr/bin/rzephon");
    }
    std::string contentsOf(const runtime::DesktopGroupFiles& files, const std::string& name) {
        for (const runtime::DesktopFile& f : files.files)
            if (f.path.filename() == name) return f.contents;
        // A missing file is recorded as a failure and empty text is returned, so the test goes on
        // and its later checks can report too.
        ADD_FAILURE() << "no file " << name;
        return "";
    }

    fs::path root_;
};

TEST_F(DesktopGroup, EachGroupAFolderAndEachProgramAnEntry) {
    const auto files = filesOf({{"Sales",
                                 false,
                                 {{"Orders", R"(C:\ZEPHON\RZEPHON.EXE)", "ORD.TSK", R"(D:\BIN)"},
                                  {"Run", R"(d:\bin\RUN.EXE)", "-x", ""}}}});
    EXPECT_TRUE(files.problems.empty());
    ASSERT_EQ(files.files.size(), 4u);
    // The order is fixed: the program entries first, then the folder's .directory file, then the
    // .menu file that ties them together.
    EXPECT_EQ(files.files[0].path, root_ / "data/applications/zephon-sales--orders.desktop");
    EXPECT_EQ(files.files[2].path, root_ / "data/desktop-directories/zephon-sales.directory");
    EXPECT_EQ(files.files[3].path, root_ / "config/menus/applications-merged/zephon-sales.menu");
    EXPECT_EQ(files.owned.size(), 4u);

    // The runtime gets the drive map, which is not the default one; the directory is matched.
    const std::string orders = contentsOf(files, "zephon-sales--orders.desktop");
    EXPECT_NE(orders.find("\nName=Orders\n"), std::string::npos) << orders;
    // The listed C:\ZEPHON\RZEPHON.EXE is not run as such; the runtime's path given to
    // desktopGroupFiles takes its place. The drive map is one quoted argument because it holds a
    // semicolon.
    EXPECT_NE(orders.find("\nExec=env \"ZEPHON_DRIVES=C=/;D=" + (root_ / "app").string() +
                          "\" /usr/bin/rzephon ORD.TSK\n"),
              std::string::npos)
        << orders;
    EXPECT_NE(orders.find("\nPath=" + (root_ / "app" / "Bin").string() + "\n"), std::string::npos) << orders;
    // Any other program through the drive map, its file found whatever the case of the list.
    const std::string run = contentsOf(files, "zephon-sales--run.desktop");
    EXPECT_NE(run.find("\nExec=" + (root_ / "app" / "Bin" / "Run.exe").string() + " -x\n"), std::string::npos)
        << run;
    // The Run program has no start directory, so its entry must have no Path line at all.
    EXPECT_EQ(run.find("Path="), std::string::npos) << run;

    EXPECT_TRUE(files.warnings.empty());

    // Not there yet: installed as written under the drive, and said.
    const auto later = filesOf({{"Sales", false, {{"Later", R"(D:\New\RUN)", "", R"(D:\New)"}}}});
    EXPECT_NE(
        contentsOf(later, "zephon-sales--later.desktop").find("\nExec=" + (root_ / "app/New/RUN").string()),
        std::string::npos);
    // Neither the program nor its start directory exists under drive D, which makes two warnings,
    // yet the entry is still produced.
    EXPECT_EQ(later.warnings.size(), 2u);

    const std::string menu = contentsOf(files, "zephon-sales.menu");
    EXPECT_NE(menu.find("<Directory>zephon-sales.directory</Directory>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Filename>zephon-sales--orders.desktop</Filename>\n"
                        "      <Filename>zephon-sales--run.desktop</Filename>"),
              std::string::npos)
        << menu;
}

// File names are built from the titles in small letters, with other characters turned into dashes.
// "Sales" stays plain, but "Sales & Stock" loses its ampersand that way, so a hash of the title is
// added. A title with no usable letters, or an empty one, becomes x and its hash. If two names
// still agree, the later one gets -2, as with Orders and ORDERS or with the second "Sales &
// Stock".
TEST_F(DesktopGroup, NamesFollowTheTitlesStablyAndNeverCollide) {
    const std::vector<ProgramGroup> groups = {
        {"", true, {{"Loose", "C:\\BIN\\TRUE", "", ""}}},
        {"Sales & Stock",
         false,
         {{"Orders", "C:\\A", "", ""}, {"ORDERS", "C:\\B", "", ""}, {"\x80\x81", "C:\\C", "", ""}}},
        {"Sales & Stock", false, {}},
        {"", false, {{"", "C:\\D", "", ""}}},
    };
    const auto files = filesOf(groups);
    std::vector<std::string> names;
    for (const fs::path& p : files.owned) names.push_back(p.filename().string());
    const std::vector<std::string> expected = {
        "zephon--loose.desktop",
        "zephon-sales-stock-4db87717--orders.desktop",
        "zephon-sales-stock-4db87717--orders-2.desktop",
        "zephon-sales-stock-4db87717--x8f38983a.desktop",
        "zephon-sales-stock-4db87717.directory",
        "zephon-sales-stock-4db87717.menu",
        "zephon-sales-stock-4db87717-2.directory",
        "zephon-sales-stock-4db87717-2.menu",
        "zephon-x811c9dc5--x811c9dc5.desktop",
        "zephon-x811c9dc5.directory",
        "zephon-x811c9dc5.menu",
    };
    EXPECT_EQ(names, expected);
    // The same list gives the same files.
    const auto again = filesOf(groups);
    ASSERT_EQ(again.files.size(), files.files.size());
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        EXPECT_EQ(again.files[i].path, files.files[i].path);
        EXPECT_EQ(again.files[i].contents, files.files[i].contents);
    }
    // Hebrew titles (code page 862) are written as UTF-8; an empty title stays empty.
    EXPECT_NE(
        contentsOf(files, "zephon-sales-stock-4db87717--x8f38983a.desktop").find("\nName=\u05d0\u05d1\n"),
        std::string::npos);
    EXPECT_NE(contentsOf(files, "zephon-x811c9dc5.directory").find("\nName=\n"), std::string::npos);
}

TEST_F(DesktopGroup, ProgramsThatCannotRunAreReportedAndStillOwned) {
    const auto files = filesOf({{"G",
                                 false,
                                 {{"No drive", R"(Q:\APP\RUN.EXE)", "", ""},
                                  {"No dir drive", R"(C:\BIN\TRUE)", "", R"(Q:\APP)"},
                                  {"Nothing", "", "", ""}}}});
    // One problem for each program: a program on the unmapped drive Q, a start directory on Q
    // although the program itself can be placed, and an empty program name.
    ASSERT_EQ(files.problems.size(), 3u);
    EXPECT_NE(files.problems[0].find("Q:\\APP\\RUN.EXE is on a drive that is not in the drive map"),
              std::string::npos);
    EXPECT_NE(files.problems[2].find("no executable"), std::string::npos);
    EXPECT_EQ(files.files.size(), 2u);  // the folder alone
    // The three entries that were not made, plus the .directory and .menu files.
    EXPECT_EQ(files.owned.size(), 5u);  // so that removing the list still finds any old entries

    runtime::ProgramList list;
    list.groups = {{"G", false, {{"Orders", R"(C:\ZEPHON\RZEPHON.EXE)", "", ""}}}};
    // With an empty runtime path, a program that needs the runtime becomes a problem, and no
    // guessed command takes its place.
    const auto noRuntime = runtime::desktopGroupFiles(list, {root_, root_}, "");
    ASSERT_EQ(noRuntime.problems.size(), 1u);
    EXPECT_NE(noRuntime.problems[0].find("rzephon was found neither"), std::string::npos);
}

TEST_F(DesktopGroup, WritesWholeFilesAndRemovesOnlyWhatExists) {
    const auto files = filesOf({{"Sales", false, {{"Orders", R"(C:\BIN\TRUE)", "", ""}}}});
    std::string error;
    ASSERT_TRUE(runtime::writeDesktopFiles(files.files, error)) << error;
    ASSERT_TRUE(runtime::writeDesktopFiles(files.files, error)) << error;  // again: replaced, not added
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "data"))
        count += entry.is_regular_file();
    // The entry and the .directory file; the menu file lies under config and is not counted here.
    EXPECT_EQ(count, 2u);
    // A file the list does not own, put next to its entries to show that removal goes by the owned
    // paths and not by directory.
    std::ofstream(root_ / "data" / "applications" / "other.desktop") << "[Desktop Entry]\n";

    std::vector<fs::path> removed;
    ASSERT_TRUE(runtime::removeDesktopFiles(files.owned, removed, error)) << error;
    EXPECT_EQ(removed.size(), 3u);
    // The second removal finds nothing and still succeeds, so removing a list twice is no error.
    // The vector is emptied first so that it shows this call's work alone.
    removed.clear();
    ASSERT_TRUE(runtime::removeDesktopFiles(files.owned, removed, error)) << error;
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(fs::exists(root_ / "data" / "applications" / "other.desktop"));

    // The earlier write left a config directory here, and it must go before a plain file can take
    // its name.
    fs::remove_all(root_ / "config");
    std::ofstream(root_ / "config") << "";  // a file where a directory must go
    EXPECT_FALSE(runtime::writeDesktopFiles(files.files, error));
    EXPECT_NE(error.find("cannot make the directory"), std::string::npos) << error;
}

}  // namespace
