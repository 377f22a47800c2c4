// The recorder writes a person's keys and clicks as the script steps that replay them, as they
// happen; key names read back to the same keystrokes.
#include "pm/backend/session_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pm/backend/headless_display.h"
#include "pm/backend/script.h"
#include "pm/core/input.h"
#include "support/pm_session.h"

namespace pm {
namespace {

// Opens the file afresh on each call, so it sees only what the recorder has really written so far.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SessionRecorder, KeyNamesReadBackToTheSameKeystroke) {
    for (const char* name : {"Tab", "Shift+Tab", "Enter", "Esc", "F1", "F12", "Alt+O", "Ctrl+Home",
                             "Shift+Left", "PageDown", "Backspace", "Delete", "a", "/"}) {
        // The names listed use the spelling that keyNameOf produces; another accepted spelling,
        // such as a lower case one, would not come back unchanged.
        const auto stroke = parseKeyName(name);
        ASSERT_TRUE(stroke) << name;
        EXPECT_EQ(keyNameOf(*stroke), name);
    }
    EXPECT_FALSE(keyNameOf(Keystroke{0, 0x99, 0})) << "a Hebrew letter is typed, not named";
    // Quotes and backslashes get a backslash in front, the same escapes that the script parser
    // undoes.
    EXPECT_EQ(quotedScriptArgument("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
}

TEST(SessionRecorder, TypedTextKeysAndClicksBecomeSteps) {
    testing::Session session;
    const std::string path = ::testing::TempDir() + "recorder_test.script";
    std::string error;
    auto recorder = SessionRecorder::open(path, session.display(), {"Recorded for a test."}, &error);
    ASSERT_TRUE(recorder) << error;
    // Claims only clicks at x 5. For others it returns nothing, and the recorder writes the plain
    // coordinates.
    recorder->addClickDescriber([](POINTL pt, int) -> std::optional<std::string> {
        if (pt.x == 5) return "click-field 3";
        return std::nullopt;
    });
    // Characters in a row are gathered into one type step. The blank comes with VK_SPACE, yet it
    // stays part of the text.
    for (const char c : std::string("Dana "))
        injectKeystroke(c == ' ' ? VK_SPACE : 0, static_cast<unsigned char>(c));
    injectKey(KeyEvent{VK_SHIFT, 0, 0, KC_SHIFT});  // a modifier alone types nothing
    // Shift with a letter is still text, since the character is already a capital; Alt with a
    // letter becomes a key step.
    injectKeystroke(0, 'L', KC_SHIFT);
    injectKeystroke(0, 0x99);  // shin, in code page 862
    injectKeystroke(VK_BACKTAB, 0x09, KC_SHIFT);
    injectKeystroke(0, 'o', KC_ALT);
    injectMouse({MouseAction::Down, 1, {5, 7}, 0});
    // This press and the double click after it are one gesture, so the file holds a single
    // dblclick and no click before it. Replaying dblclick sends the first press too.
    injectMouse({MouseAction::Down, 1, {40, 50}, 0});
    injectMouse({MouseAction::DoubleClick, 1, {40, 50}, 0});
    injectMouse({MouseAction::Down, 2, {60, 70}, 0});
    EXPECT_EQ(readAll(path),
              "# Recorded for a test.\n"
              "type \"Dana Lש\"\n"
              "key Shift+Tab\n"
              "key Alt+o\n"
              "click-field 3\n"
              "dblclick 40 50\n"
              "rclick 60 70\n")
        << "each step is on disk as it happens";
    // Header lines given at the end go in below the first header, above the steps already written,
    // and the closing expectations follow the last step.
    recorder->finish({"Files the run changed: none."}, {"expect-field 1 \"x\""});
    EXPECT_EQ(readAll(path),
              "# Recorded for a test.\n"
              "# Files the run changed: none.\n"
              "type \"Dana Lש\"\n"
              "key Shift+Tab\n"
              "key Alt+o\n"
              "click-field 3\n"
              "dblclick 40 50\n"
              "rclick 60 70\n"
              "# What the run's end left in the fields:\n"
              "expect-field 1 \"x\"\n");
    // The recorder sits in the place of the host driver while it lives, so it is destroyed before
    // the driver is compared.
    recorder.reset();
    EXPECT_EQ(hostDriver(), static_cast<HostDriver*>(&session.display())) << "the display is back in place";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pm
