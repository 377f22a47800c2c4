// A message box and the password dialog as the user sees them, drawn with the fixed test font on
// a small screen and compared pixel for pixel with the expected images under golden/
// (UPDATE_GOLDEN=1 rewrites them). The comparison is a step the modal loop takes while it waits.
#include <filesystem>
#include <string>

#include "dialogs_fixture.h"
#include "support/golden_image.h"

namespace pm::test {
namespace {

class DialogsGoldenTest : public DialogsTest {
  protected:
    DialogsGoldenTest() : DialogsTest(440, 180) {}
    // Defines the step "compare-<name>", which compares the screen with golden/<name>.png.
    static void defineComparison(const std::string& name) {
        defineStep("compare-" + name, [name] {
            golden::expectScreenMatches(std::filesystem::path(GOLDEN_DIR) / (name + ".png"), TEST_ARTIFACTS);
            return std::string{};
        });
    }
};

TEST_F(DialogsGoldenTest, MessageBoxWithTheQueryIconAndThreeButtons) {
    defineComparison("message_box_yes_no_cancel");
    script({"compare-message_box_yes_no_cancel", "answer Cancel"});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Save the changes to CUSTOMER.DAT?", "Exit", 0,
                            MB_YESNOCANCEL | MB_QUERY),
              MBID_CANCEL);
    EXPECT_EQ(session.endCode(), 0) << session.endMessage();
}

TEST_F(DialogsGoldenTest, PasswordDialogWithAPasswordTyped) {
    defineComparison("password_dialog");
    // The user password field has the focus first; what is typed shows only as asterisks.
    script({"type \"secret\"", "compare-password_dialog", "answer CANCEL"});
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, main, WinDefDlgProc, 0, 4000, nullptr), 4120u);
    EXPECT_EQ(session.endCode(), 0) << session.endMessage();
}

}  // namespace
}  // namespace pm::test
