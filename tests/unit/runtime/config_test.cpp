/*
 * Checks how the runtime finds and reads its configuration, and the environment file named there,
 * on a scratch drive C. OpenConfig fills the process-wide task::Zepenviron, and ReadEnvFile then
 * takes the language from the file that envir names, so envir must be set first, by OpenConfig or
 * by the test itself. Message boxes are collected in boxes_ through a hook and tones are read back
 * from a record, so the tests can compare both. The fixture saves the global settings and puts
 * them back after each test.
 */
#include "runtime/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pm/os/beep.h"
#include "pm/os/dos_path.h"
#include "task/environment.h"
#include "task/environment_file.h"
#include "unit/pm/os/os_test_support.h"

namespace {

using pm::testing::ScratchDrive;

std::string configText(const std::string& fpath, const std::string& varn, const std::string& zepenv) {
    return "ZEPHON configuration\r\nline 2\r\nline 3\r\nline 4\r\n FPATH=" + fpath + " \r\n VARN=" + varn +
           " \r\n ZEPENV=" + zepenv + " \r\nignored\r\n";
}

// Makes the bytes of one whole record, so results can be joined into a file of several records. A
// type other than the default gives a record with the same layout that must not count as the
// general one.
std::string environmentBytes(std::string_view language, char type = task::kEnvGeneralType) {
    task::_EnvGeneral general;
    general.cDic = type;
    task::setEnvText(general.cSysCodename, "DEMO");
    task::setEnvText(general.cLanguage, language);
    task::EnvRecord bytes{};
    task::encodeEnvGeneral(general, bytes);
    return std::string(bytes.begin(), bytes.end());
}

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // OpenConfig and ReadEnvFile write into this global, so it is copied here and put back in
        // TearDown.
        saved_ = task::Zepenviron;
        runtime::setConfigMessageHook([this](const runtime::ConfigMessage& m) { boxes_.push_back(m); });
        // Beeps are recorded for the whole process; without this, tones from an earlier test would
        // upset the count of five below.
        pm::clearRecordedBeeps();
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override {
        stderr_ = ::testing::internal::GetCapturedStderr();
        // The hook holds this fixture's address and must be taken out before the fixture is
        // destroyed.
        runtime::setConfigMessageHook({});
        task::Zepenviron = saved_;
    }

    ScratchDrive c_;
    task::_ZepEnviron saved_;
    std::vector<runtime::ConfigMessage> boxes_;
    std::string stderr_;
};

TEST_F(ConfigTest, AMissingConfigurationIsAnEnvironmentErrorWithItsTones) {
    EXPECT_EQ(runtime::OpenConfig(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Environment Error !");
    EXPECT_EQ(boxes_[0].text, "Chack your environment -     Quorell.cfg file is missing!");
    EXPECT_TRUE(boxes_[0].environmentError);
    const std::vector<pm::Beep>& beeps = pm::recordedBeeps();
    ASSERT_EQ(beeps.size(), 5u);  // the error alarm, then four tones
    // The comparison starts at the second beep, so the alarm counts towards the five but its pitch
    // and length are not checked.
    EXPECT_EQ(std::vector<pm::Beep>(beeps.begin() + 1, beeps.end()),
              (std::vector<pm::Beep>{{523, 100}, {392, 100}, {330, 100}, {261, 100}}));
}

TEST_F(ConfigTest, ReadsTheCurrentDirectoryFirstThenTheRootOfC) {
    c_.file("Zephon/ZEPHON.ENV", environmentBytes("ENGLISH"));
    c_.file("quorell.cfg", configText("C:\\ROOT\\", "C:\\ROOTAPP\\", "C:\\ZEPHON\\ZEPHON.ENV"));
    // The name is in capitals here and in small letters in the root, and both are found, so the
    // lookup must ignore case.
    c_.file("Work/QUORELL.CFG", configText("C:\\WORK\\-C:\\LIB\\", "C:\\APP\\", "C:\\ZEPHON\\ZEPHON.ENV"));
    ASSERT_EQ(pm::DosChDir("C:\\WORK"), 0);
    ASSERT_EQ(runtime::OpenConfig(), 0);
    EXPECT_EQ(task::Zepenviron.fPath, "C:\\WORK\\-C:\\LIB\\");
    EXPECT_EQ(task::Zepenviron.Varn, "C:\\APP\\");
    EXPECT_EQ(task::Zepenviron.envir, "C:\\ZEPHON\\ZEPHON.ENV");
    EXPECT_TRUE(boxes_.empty());

    // C:\ZEPHON holds no configuration, so the second call falls back to the root, and its values
    // replace those read from C:\WORK.
    ASSERT_EQ(pm::DosChDir("C:\\ZEPHON"), 0);
    ASSERT_EQ(runtime::OpenConfig(), 0);
    EXPECT_EQ(task::Zepenviron.fPath, "C:\\ROOT\\");
    EXPECT_EQ(task::Zepenviron.Varn, "C:\\ROOTAPP\\");
}

TEST_F(ConfigTest, MissingOrMalformedLinesLeaveTheirSettingsEmpty) {
    struct Case {
        const char* text;
        const char* fPath;
        const char* varn;
    };
    // In the third case the blank before the equals sign voids VARN. In the fourth the
    // small-letter key is refused, while tabs around VARN= are skipped and the value ends at the
    // blank before "trailing".
    for (const Case& t : std::initializer_list<Case>{
             {"1\n2\n3\n4\n", "", ""},
             {"1\n2\n3\n4\nFPATH=C:\\A\\\n", "C:\\A\\", ""},
             {"1\n2\n3\n4\nFPATH=C:\\A\\\nVARN = C:\\APP\\\n", "C:\\A\\", ""},
             {"1\n2\n3\n4\nfpath=C:\\A\\\n\tVARN=\tC:\\APP\\ trailing words\n", "", "C:\\APP\\"},
             {"1\n2\n3\n4\nVARN=C:\\APP\\\nFPATH=C:\\A\\\n", "", ""},  // each line has its own key
             {"", "", ""},
         }) {
        c_.file("quorell.cfg", t.text);
        // The hook keeps adding to boxes_, so it is emptied for each case to make the count of one
        // hold.
        boxes_.clear();
        ::testing::internal::CaptureStdout();
        const int rc = runtime::OpenConfig();
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << t.text;
        EXPECT_EQ(task::Zepenviron.fPath, t.fPath) << t.text;
        EXPECT_EQ(task::Zepenviron.Varn, t.varn) << t.text;
        EXPECT_EQ(task::Zepenviron.envir, "") << t.text;
        ASSERT_EQ(boxes_.size(), 1u) << t.text;  // no environment file named
        EXPECT_EQ(boxes_[0].text, "NO ENVIORNMENT WAS FOUND ");
    }
}

TEST_F(ConfigTest, TheEnvironmentFileIsFoundOnTheSearchPath) {
    c_.file("Lib/ZEPHON.ENV", environmentBytes("HEBREW"));
    c_.file("quorell.cfg", configText("C:\\NONE\\-C:\\LIB\\", "C:\\APP\\", "ZEPHON.ENV"));
    ASSERT_EQ(runtime::OpenConfig(), 0);
    EXPECT_EQ(task::Zepenviron.envir, "C:\\LIB\\ZEPHON.ENV");
    ASSERT_EQ(runtime::ReadEnvFile(), 0);
    EXPECT_EQ(task::Zepenviron.Language, task::kLanguageHebrew);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ConfigTest, ADirectoryNamedLikeTheConfigurationFallsBackToTheOneOnDriveC) {
    c_.dir("Work/quorell.cfg");
    c_.file("quorell.cfg", configText("C:\\LIB\\", "C:\\APP\\", "ZEPHON.ENV"));
    ASSERT_EQ(pm::DosChDir("C:\\WORK"), pm::NO_ERROR);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runtime::OpenConfig(), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(task::Zepenviron.fPath, "C:\\LIB\\");
    EXPECT_EQ(task::Zepenviron.Varn, "C:\\APP\\");
    c_.dir("quorell.cfg.d");  // a directory alone, with no file to fall back to: the missing file
    // The file has to go first, because a directory cannot be renamed onto a regular file. After
    // this, both the current directory and the root hold a directory of that name.
    std::filesystem::remove(c_.root() / "quorell.cfg");
    std::filesystem::rename(c_.root() / "quorell.cfg.d", c_.root() / "quorell.cfg");
    boxes_.clear();
    EXPECT_EQ(runtime::OpenConfig(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Chack your environment -     Quorell.cfg file is missing!");
}

// A missing environment file is met twice. OpenConfig prints a notice, shows a box that is not
// marked as an environment error and still returns 0; ReadEnvFile then returns 1, and its message
// gives the file name without the directory.
TEST_F(ConfigTest, AnEnvironmentFileNotFoundIsReportedThenFailsToOpen) {
    c_.file("quorell.cfg", configText("C:\\LIB\\", "C:\\APP\\", "C:\\OLD\\MISSING.ENV"));
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(runtime::OpenConfig(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " no enviornment was found \n ");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Quorell ERROR MESSAGE");
    EXPECT_FALSE(boxes_[0].environmentError);

    EXPECT_EQ(runtime::ReadEnvFile(), 1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].caption, "Environment Error !");
    EXPECT_EQ(boxes_[1].text, "Chack your environment -     MISSING.ENV file is missing!");
}

TEST_F(ConfigTest, TheLanguageComesFromAGeneralRecordZeroOnly) {
    struct Case {
        std::string bytes;
        std::int16_t language;
    };
    const std::string english = environmentBytes("ENGLISH");
    // The third case puts a HEBREW record of type 7 after the GERMAN general one, and the first
    // record still decides. "ENGL" shows that a language must match in full, as a mere beginning
    // gives 0.
    for (const Case& t : std::initializer_list<Case>{
             {environmentBytes("HEBREW"), 1},
             {english, 2},
             {environmentBytes("GERMAN") + environmentBytes("HEBREW", '7'), 3},
             {environmentBytes("ENGL"), 0},
             {environmentBytes("ENGLISH", '7'), 0},  // record 0 is no general record
             {english.substr(0, 40), 0},             // shorter than one record
             {"", 0},
         }) {
        c_.file("ZEPHON.ENV", t.bytes);
        task::Zepenviron.envir = "C:\\ZEPHON.ENV";
        // The 9 is no expected result, so a 0 afterwards proves that ReadEnvFile wrote the
        // language and did not just leave it alone.
        task::Zepenviron.Language = 9;
        EXPECT_EQ(runtime::ReadEnvFile(), 0);
        EXPECT_EQ(task::Zepenviron.Language, t.language) << t.bytes.size() << " bytes";
    }
    EXPECT_TRUE(boxes_.empty());
}

// The key must be the first thing on the line after blanks, in the same case, with the equals sign
// right behind it. Blanks after the sign are skipped and the value ends at a blank or carriage
// return; a dash is part of the value, so a list of directories stays whole.
TEST(ConfigValue, FollowsTheLinePattern) {
    struct Case {
        const char* line;
        const char* value;
    };
    for (const Case& t : std::initializer_list<Case>{{"FPATH=C:\\A\\-D:\\B\\", "C:\\A\\-D:\\B\\"},
                                                     {"  FPATH=C:\\A\\  ", "C:\\A\\"},
                                                     {"FPATH= C:\\A\\", "C:\\A\\"},
                                                     {"FPATH=C:\\A\\\r", "C:\\A\\"},
                                                     {"FPATH=", ""},
                                                     {"FPATH =C:\\A\\", ""},
                                                     {"FPATHS=C:\\A\\", ""},
                                                     {"Fpath=C:\\A\\", ""},
                                                     {"X FPATH=C:\\A\\", ""}}) {
        EXPECT_EQ(runtime::configValue(t.line, "FPATH"), t.value) << t.line;
    }
}

}  // namespace
