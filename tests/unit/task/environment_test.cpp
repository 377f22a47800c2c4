/*
 * Checks how a file name is found, how settings are read by name and how a language word becomes a
 * number. The file search first tries a name that carries a drive or directory as it stands, then
 * its bare name in the current directory, then in each element of the search path, the elements
 * being separated by '-'. The search path and the other settings live in the global
 * task::Zepenviron, so tests that change it must put the old values back. Files are made on a
 * scratch drive C.
 */
#include "task/environment.h"

#include <gtest/gtest.h>

#include "unit/pm/os/os_test_support.h"

namespace {

using pm::testing::ScratchDrive;

class FIndPathTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = task::Zepenviron; }
    void TearDown() override { task::Zepenviron = saved_; }

    // FIndPath rewrites the name in place, so the result pairs its return code with the name as
    // the call left it: the place found, or the bare name after a failure.
    static std::pair<int, std::string> find(std::string name) {
        const std::size_t length = name.size();
        const int rc = task::FIndPath(name, length);
        return {rc, name};
    }

    ScratchDrive c_;
    task::_ZepEnviron saved_;
};

TEST_F(FIndPathTest, ANameWithADriveOrDirectoryIsTakenAsItStandsAndUpperCased) {
    c_.file("App/Main.tsk");
    EXPECT_EQ(find("c:\\app\\main.tsk"), std::make_pair(0, std::string("C:\\APP\\MAIN.TSK")));
    EXPECT_EQ(find("\\app\\Main.tsk"), std::make_pair(0, std::string("\\APP\\MAIN.TSK")));
    ASSERT_EQ(pm::DosChDir("C:\\APP"), 0);
    // A drive without a backslash is relative to that drive's current directory, hence the change
    // to C:\APP; the directory is not added to the result.
    EXPECT_EQ(find("C:main.tsk"), std::make_pair(0, std::string("C:MAIN.TSK")));
}

TEST_F(FIndPathTest, AMissingPlacedNameIsSearchedByItsBareName) {
    c_.file("Lib/CUST.TSK");
    task::Zepenviron.fPath = "C:\\LIB\\";
    // The old drive and directories are dropped, and CUST.TSK is then found through the search
    // path.
    EXPECT_EQ(find("D:\\OLD\\PLACE\\CUST.TSK"), std::make_pair(0, std::string("C:\\LIB\\CUST.TSK")));
    EXPECT_EQ(find("C:\\OLD\\NONE.TSK"), std::make_pair(-1, std::string("NONE.TSK")));
    EXPECT_EQ(find("C:\\NODIR\\"), std::make_pair(-1, std::string("")));  // no bare name to search for
}

TEST_F(FIndPathTest, TheCurrentDirectoryComesBeforeTheSearchPath) {
    c_.file("Work/MENU.MNU");
    c_.file("Lib/MENU.MNU");
    task::Zepenviron.fPath = "C:\\LIB\\";
    ASSERT_EQ(pm::DosChDir("C:\\WORK"), 0);
    // The directory appears in the case it was created with and the name as the caller typed it;
    // only a name with its own drive or directory is upper-cased.
    EXPECT_EQ(find("menu.mnu"), std::make_pair(0, std::string("C:\\Work\\menu.mnu")));
    // The root holds no MENU.MNU, so the search goes on to the path.
    ASSERT_EQ(pm::DosChDir("C:\\"), 0);
    EXPECT_EQ(find("MENU.MNU"), std::make_pair(0, std::string("C:\\LIB\\MENU.MNU")));
}

// Cutting "C:\" + 27 + "\" to 30 characters removes the final backslash, so the file name is
// joined straight to the directory name and X.TSK is not found. With 26 characters the backslash
// is the 30th and stays.
TEST_F(FIndPathTest, SearchPathElementsAreTriedInOrderAndTheLastIsCutAtThirtyCharacters) {
    c_.file("B/ONLY_B.TSK");
    c_.file("A/BOTH.TSK");
    c_.file("B/BOTH.TSK");
    c_.file("A23456789012345678901234567/X.TSK");  // "C:\" + 27 + "\" is 31 characters
    c_.file("A2345678901234567890123456/Y.TSK");   // exactly 30
    struct Case {
        const char* fPath;
        const char* name;
        int rc;
        const char* found;
    };
    for (const Case& t : std::initializer_list<Case>{
             {"C:\\B\\", "ONLY_B.TSK", 0, "C:\\B\\ONLY_B.TSK"},
             {"C:\\A\\-C:\\B\\", "ONLY_B.TSK", 0, "C:\\B\\ONLY_B.TSK"},
             {"C:\\A\\-C:\\B\\", "BOTH.TSK", 0, "C:\\A\\BOTH.TSK"},
             {"C:\\B\\-C:\\A\\", "BOTH.TSK", 0, "C:\\B\\BOTH.TSK"},
             {"C:\\B", "ONLY_B.TSK", -1, "ONLY_B.TSK"},  // an element is used as written: no backslash added
             {"C:\\A2345678901234567890123456\\", "Y.TSK", 0, "C:\\A2345678901234567890123456\\Y.TSK"},
             {"C:\\A23456789012345678901234567\\", "X.TSK", -1, "X.TSK"},
             {"C:\\B\\-C:\\A23456789012345678901234567\\", "X.TSK", -1, "X.TSK"},
             {"C:\\A23456789012345678901234567\\-C:\\B\\", "ONLY_B.TSK", 0, "C:\\B\\ONLY_B.TSK"},
         }) {
        // The current directory has none of these files, so the path alone decides each case.
        task::Zepenviron.fPath = t.fPath;
        EXPECT_EQ(find(t.name), std::make_pair(t.rc, std::string(t.found))) << t.fPath << " " << t.name;
    }
    // An element before the last is used in full.
    task::Zepenviron.fPath = "C:\\A23456789012345678901234567\\-C:\\NONE\\";
    EXPECT_EQ(find("X.TSK").first, 0);
}

TEST_F(FIndPathTest, AnEmptySearchPathStillTriesTheCurrentDirectory) {
    c_.file("HERE.TSK");
    task::Zepenviron.fPath.clear();
    // The root already ends in a backslash, so none is added, while C:\Work above needs one before
    // the name.
    EXPECT_EQ(find("HERE.TSK"), std::make_pair(0, std::string("C:\\HERE.TSK")));
    EXPECT_EQ(find("GONE.TSK"), std::make_pair(-1, std::string("GONE.TSK")));
}

// Names must match in case and length, so a trailing blank or a missing letter gives a null
// pointer. The checks are EXPECT, which carries on after a failure, so the line that restores the
// settings is still reached.
TEST(Environment, cGetEnvKnowsThreeNamesExactly) {
    const task::_ZepEnviron saved = task::Zepenviron;
    task::Zepenviron.fPath = "C:\\A\\";
    task::Zepenviron.Varn = "C:\\APP\\";
    task::Zepenviron.envir = "ZEPHON.ENV";
    EXPECT_STREQ(task::cGetEnv("FPATH"), "C:\\A\\");
    EXPECT_STREQ(task::cGetEnv("VARN"), "C:\\APP\\");
    EXPECT_STREQ(task::cGetEnv("ZEPENV"), "ZEPHON.ENV");
    for (const char* other : {"fpath", "FPAT", "FPATH ", "LANGUAGE", ""})
        EXPECT_EQ(task::cGetEnv(other), nullptr) << other;
    task::Zepenviron = saved;
}

// The positions are 1 HEBREW, 2 ENGLISH and 3 GERMAN, with 0 for no match. Blanks or zeros may
// follow the word, but it must start the field and nothing else may come after it, so "HEBREW ENG"
// gives 0. The entry with zeros states its length of 10, since a string_view made from the literal
// alone would end at the first zero.
TEST(Environment, LanguageIsTheWholeWordsPosition) {
    struct Case {
        std::string_view word;
        std::int16_t language;
    };
    for (const Case& t : std::initializer_list<Case>{{"HEBREW    ", 1},
                                                     {"ENGLISH   ", 2},
                                                     {"GERMAN", 3},
                                                     {std::string_view("ENGLISH\0\0\0", 10), 2},
                                                     {"ENGL      ", 0},
                                                     {"english   ", 0},
                                                     {" ENGLISH  ", 0},
                                                     {"HEBREW ENG", 0},
                                                     {"          ", 0},
                                                     {"FRENCH    ", 0}}) {
        EXPECT_EQ(task::languageFromWord(t.word), t.language) << t.word;
    }
}

}  // namespace
