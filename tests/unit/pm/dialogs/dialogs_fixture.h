// A headless session with the fixed test font, the standard controls and the program's resources,
// and a visible main window that owns the boxes and dialogs under test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pm/backend/script_driver.h"
#include "pm/controls/controls.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/font.h"
#include "pm/resources/resources.h"
#include "support/pm_session.h"

namespace pm::test {

class DialogsTest : public ::testing::Test {
  protected:
    DialogsTest() : DialogsTest(640, 480) {}
    // A screen of another size (the golden images are small), the main window still covering it.
    DialogsTest(int width, int height) : session(width, height) {
        setDefaultFont(makeFixedTestFont());
        WinRegisterClass(session.hab(), "TestMain", WinDefWindowProc, 0, 0);
        main = WinCreateWindow(HWND_DESKTOP, "TestMain", "", WS_VISIBLE, 0, 0, width, height, NULLHANDLE,
                               HWND_TOP, 1, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, main);
    }
    ~DialogsTest() override { EXPECT_TRUE(session.problems().empty()); }

    // Steps the modal loop takes while it waits; a failing one ends the loop.
    void script(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) ASSERT_EQ(session.queue(line), "");
    }
    // A script step that runs C++ inside the modal loop; one that gives input (injects events,
    // posts) lets the loop run before the next step.
    static void defineStep(const std::string& name, std::function<std::string()> body,
                           bool givesInput = false) {
        registerScriptCommand(name, [body, givesInput](const ScriptStep&) {
            const std::string failure = body();
            if (!failure.empty()) return StepResult::fail(failure);
            return givesInput ? StepResult::input() : StepResult::done();
        });
    }

    pm::testing::Session session;
    HWND main;
};

}  // namespace pm::test
