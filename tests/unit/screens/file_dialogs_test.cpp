// The open and save dialogs over a drive X mapped to a scratch directory holding DIR with A.MNU,
// AB.MNU, B.TXT and SUB\NAME.MNU, driven through their controls as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "interp/app_messages.h"
#include "pm/core/focus.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/os/dos_path.h"
#include "screens/entry_field.h"
#include "screens/file_dialogs.h"
#include "screens/screens.h"
#include "support/pm_session.h"

namespace {

namespace fs = std::filesystem;

class FileDialogs : public ::testing::Test {
  protected:
    FileDialogs() {
        root_ = fs::temp_directory_path() / ("zephon_dialogs_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "dir" / "sub");
        for (const char* f : {"dir/a.mnu", "dir/Ab.Mnu", "dir/b.txt", "dir/sub/NAME.MNU"})
            std::ofstream(root_ / f) << "x";
        savedMap_ = pm::driveMap();
        pm::setDriveMap({{'C', "/"}, {'X', root_}});
        pm::DosSelectDisk(24);
        pm::DosChDir("\\DIR");
        screens::installScreenServices();
    }
    ~FileDialogs() override {
        pm::setDriveMap(savedMap_);
        fs::remove_all(root_);
    }
    // Runs a dialog over the queued steps, its buffer holding `given`; its result, the buffer in `name`.
    pm::ULONG dialog(pm::PFNWP proc, pm::ULONG id, const char* given,
                     std::initializer_list<const char*> steps, std::string& name) {
        for (const char* s : steps) EXPECT_EQ(session_.queue(s), "") << s;
        char buffer[screens::kFileDialogBuffer] = {};
        std::snprintf(buffer, sizeof buffer, "%s", given);
        const pm::ULONG r = pm::WinDlgBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, proc, 0, id, buffer);
        name = buffer;
        return r;
    }
    pm::ULONG open(std::initializer_list<const char*> steps, std::string& name) {
        return dialog(screens::OpenDlgProc, screens::kOpenDialogId, "*.MNU", steps, name);
    }
    pm::ULONG save(std::initializer_list<const char*> steps, std::string& name) {
        return dialog(screens::DlgDirProc, screens::kSaveDialogId, "MNU", steps, name);
    }

    pm::testing::Session session_;
    fs::path root_;
    pm::DriveMap savedMap_;
};

TEST_F(FileDialogs, TheOpenDialogListsThePatternAndReturnsTheChosenFile) {
    std::string name;
    // The file list offers A.MNU and AB.MNU; choosing one and Enter returns its full path.
    EXPECT_EQ(open({"key Tab", "key Tab", "choose \"A.MNU\"", "key Enter"}, name), 1u)
        << session_.endMessage();
    EXPECT_EQ(name, "X:\\DIR\\A.MNU");
    // B.TXT is not offered: the step fails and names what is.
    EXPECT_EQ(open({"key Tab", "key Tab", "choose \"B.TXT\""}, name), pm::DID_ERROR);
    EXPECT_NE(session_.endMessage().find("(there are: \"A.MNU\", \"AB.MNU\")"), std::string::npos)
        << session_.endMessage();
}

TEST_F(FileDialogs, TypedNamesMoveThroughDirectoriesOrNameAFile) {
    std::string name;
    // .. moves to the parent and empties the entry field; then DIR\SUB\NAME.MNU is opened.
    EXPECT_EQ(open({"type \"..\"", "key Enter", "expect-box \"Current Directory\"",
                    "type \"dir\\\\sub\\\\name.mnu\"", "key Enter"},
                   name),
              1u)
        << session_.endMessage();
    EXPECT_EQ(name, "X:\\DIR\\SUB\\NAME.MNU");
    EXPECT_EQ(pm::currentDosDirectory(), "X:\\dir\\sub");
    // A file that does not exist keeps the dialog open; Esc cancels and the directory stays.
    EXPECT_EQ(open({"type \"none.mnu\"", "key Enter", "key Esc"}, name), 0u) << session_.endMessage();
}

TEST_F(FileDialogs, ParseFileNameCases) {
    char out[screens::kFileDialogBuffer] = {};
    EXPECT_EQ(screens::ParseFileName(out, "A"), screens::PARSE_MOVED);  // one character: no name
    EXPECT_EQ(screens::ParseFileName(out, "sub\\name.mnu"), screens::PARSE_FILE);
    EXPECT_STREQ(out, "X:\\DIR\\SUB\\NAME.MNU");
    EXPECT_EQ(screens::ParseFileName(out, "\\"), screens::PARSE_MOVED);  // one character too
    EXPECT_EQ(pm::currentDosDirectory(), "X:\\dir\\sub");
    EXPECT_EQ(screens::ParseFileName(out, "x:\\"), screens::PARSE_MOVED);
    EXPECT_EQ(pm::currentDosDirectory(), "X:\\");
    EXPECT_EQ(screens::ParseFileName(out, "\\top.mnu"), screens::PARSE_FILE);
    EXPECT_STREQ(out, "X:\\TOP.MNU");
    EXPECT_EQ(screens::ParseFileName(out, "Q:\\"), screens::PARSE_INVALID);  // no drive Q
    EXPECT_EQ(screens::ParseFileName(out, "verylongname.mnu"), screens::PARSE_INVALID);
    EXPECT_EQ(screens::ParseFileName(out, "nodir\\x.mnu"), screens::PARSE_INVALID);
    EXPECT_EQ(screens::bInvalidFileName("X:\\DIR\\LONGFILENAME.MNU"), 1);
    EXPECT_EQ(screens::bInvalidFileName("X:\\DIR\\.MNU"), 1);
    EXPECT_EQ(screens::bInvalidFileName("X:\\DIR\\EIGHTCHR.MNU"), 0);
    EXPECT_EQ(screens::bInvalidFileName("X:\\NOEXT"), 0);
}

TEST_F(FileDialogs, TheSaveDialogChecksTheExtensionTheNameAndOverwriting) {
    std::string name;
    EXPECT_EQ(save({"type \"NEW\"", "key Enter"}, name), 1u) << session_.endMessage();
    EXPECT_EQ(name, "X:\\DIR\\NEW.MNU");
    EXPECT_EQ(save({"type \"NEW.TXT\"", "key Enter", "expect-box \"The Extension Must Be '.MNU'\"",
                    "answer OK", "key Esc"},
                   name),
              0u)
        << session_.endMessage();
    // A name of more than 12 characters is refused by its length alone; a shorter one whose base
    // name passes 8 characters is explained.
    EXPECT_EQ(save({"type \"LONGFILENAM\"", "key Enter",
                    "expect-box \"The File Name 'X:\\\\DIR\\\\LONGFILENAM.MNU' Is Invalid\"", "answer OK",
                    "type \"LONGFILENAME.MNU\"", "key Enter", "key Esc"},
                   name),
              0u)
        << session_.endMessage();
    // Over an existing file: Cancel on the question keeps the dialog open, OK takes the name.
    EXPECT_EQ(
        save({"type \"AB\"", "key Enter", "expect-box \"The File 'X:\\\\DIR\\\\AB.MNU' Is Alredy Exist\"",
              "answer Cancel", "key Enter", "answer OK"},
             name),
        1u)
        << session_.endMessage();
    EXPECT_EQ(name, "X:\\DIR\\AB.MNU");
}

}  // namespace

namespace {

// The entry fields of a dialog box through TextInBoxEntryField (the password dialog's use).
TEST(TextInBoxEntryField, SetsTheLimitAndTheTextAndReadsAtMost29Characters) {
    pm::testing::Session session;
    const pm::HWND dlg =
        pm::WinLoadDlg(pm::HWND_DESKTOP, pm::HWND_DESKTOP, pm::WinDefDlgProc, 0, 4000, nullptr);
    ASSERT_TRUE(dlg);
    char text[40] = "secret";
    EXPECT_EQ(screens::TextInBoxEntryField(dlg, 4020, 8, text, screens::TIB_SET_LIMIT), 0);
    EXPECT_EQ(screens::TextInBoxEntryField(dlg, 4020, 0, text, screens::TIB_SET_TEXT), 0);
    char back[40] = {};
    screens::TextInBoxEntryField(dlg, 4020, 0, back, screens::TIB_QUERY_TEXT);
    EXPECT_STREQ(back, "secret");
    pm::WinSetFocus(pm::HWND_DESKTOP, pm::WinWindowFromID(dlg, 4020));
    EXPECT_EQ(session.run("key End"), "");
    EXPECT_EQ(session.run("type \"abcdef\""), "");  // the limit of 8 keeps the rest out
    screens::TextInBoxEntryField(dlg, 4020, 0, back, screens::TIB_QUERY_TEXT);
    EXPECT_STREQ(back, "secretab");
    std::string longText(40, 'x');
    screens::TextInBoxEntryField(dlg, 4040, 40, longText.data(), screens::TIB_SET_LIMIT);
    screens::TextInBoxEntryField(dlg, 4040, 0, longText.data(), screens::TIB_SET_TEXT);
    screens::TextInBoxEntryField(dlg, 4040, 0, back, screens::TIB_QUERY_TEXT);
    EXPECT_EQ(std::string(back), std::string(29, 'x'));
    pm::WinDestroyWindow(dlg);
}

}  // namespace
