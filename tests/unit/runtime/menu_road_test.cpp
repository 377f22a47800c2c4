// The menu road in process: where menu windows go, File -> Open's effect on the welcome window, and
// many tasks run from a menu one after another leaving nothing behind.
#include "runtime/menu_road.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "pm/controls/frame.h"
#include "pm/controls/menu.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "runtime/menu_exec.h"
#include "runtime/menu_windows.h"
#include "runtime/task_run.h"
#include "runtime/welcome_window.h"
#include "runtime/wiring.h"
#include "support/pm_session.h"
#include "support/process_runner.h"
#include "task/environment.h"
#include "toolbox/task_text.h"

namespace {

namespace fs = std::filesystem;

// Each window goes 40 to the right and 20 down from the one before: index 4 is at x = 10 + 4 * 40
// = 170 and y = 86 - 4 * 20 = 6. The next would be at y = -14, so index 5 goes back up to 86 and
// starts 40 further right than the first column did, at 50. Index 10 starts the third column at 90
// in the same way.
TEST(MenuWindows, CascadeIntoASecondColumn) {
    // A welcome client 318 pixels high: five windows fit above y = 0, the sixth starts column two.
    const struct {
        int index;
        pm::LONG x, y;
    } cases[] = {{0, 10, 86}, {1, 50, 66}, {4, 170, 6}, {5, 50, 86}, {6, 90, 66}, {10, 90, 86}};
    for (const auto& c : cases) {
        const pm::POINTL at = runtime::menuWindowPosition(c.index, 318);
        EXPECT_EQ(at.x, c.x) << c.index;
        EXPECT_EQ(at.y, c.y) << c.index;
    }
}

// The directory iterator holds a descriptor of its own while it counts. It is included in each
// count alike, so comparing two results is still exact.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class MenuRoadInProcess : public ::testing::Test {
  protected:
    pm::testing::Session session;
    e2e::TempDir dir;

    void SetUp() override {
        runtime::wireLayers(runtime::Settings{}, -1);
        runtime::hab = session.hab();
        runtime::SetQmgCreate(1);
        // Turns the scratch directory into a DOS search path: /tmp/x becomes C:\tmp\x\, with the
        // closing backslash that a directory on the path carries.
        std::string dos = "C:" + dir.path().string() + "/";
        for (char& c : dos)
            if (c == '/') c = '\\';
        task::Zepenviron.fPath = dos;
        // The menu state is shared by the process, so each test starts from a fresh one.
        runtime::menuRoadState() = {};
    }
    void TearDown() override {
        runtime::SetQmgCreate(0);
        runtime::FreeAllocations();
        task::Zepenviron.fPath.clear();
    }
};

// The task ends with the value of its field N, which is 3, and the menu line asks for the result
// in variable 4. That lets each run prove that it really took place, and not just that it returned
// 0.
TEST_F(MenuRoadInProcess, FiftyTasksLeaveNoDescriptorOrWindowBehind) {
    const auto bytes = toolbox::assembleTask(
        "task name=\"PLAIN\" main=MAIN\nprinter name=\"SCREEN\" form=-1\n"
        "field N type=I display=4 value=3\nMAIN: OP_EXIT_VALUE N\n OP_END\n");
    e2e::writeFile(dir.path() / "PLAIN.TSK", std::string(bytes.begin(), bytes.end()));
    runtime::_MenuStruct line;
    line.sCmndOpcode = runtime::MENU_TASK;
    // The name fills its eight bytes with blanks, and no closing zero is copied.
    std::memcpy(line.cParameter, "PLAIN   ", 8);
    line.sResult = 4;

    ASSERT_EQ(runtime::ExecTask(line), 0);  // the first run sets up what every run shares
    const std::size_t descriptors = openDescriptors();
    const std::size_t windows = pm::childWindows(pm::HWND_DESKTOP).size();
    for (int i = 0; i < 50; ++i) {
        // Cleared before each run, so that the 3 checked afterwards cannot be left over from the
        // run before.
        runtime::menuRoadState().VirCheckVariable[4] = 0;
        ASSERT_EQ(runtime::ExecTask(line), 0) << "run " << i;
        ASSERT_EQ(runtime::menuRoadState().VirCheckVariable[4], 3) << "run " << i;
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(pm::childWindows(pm::HWND_DESKTOP).size(), windows);
}

TEST_F(MenuRoadInProcess, FileOpenDisablesOpenAndRetitlesTheWelcomeWindow) {
    e2e::writeFile(dir.path() / "APP.MNU", std::string(4, '\0'));  // a menu file of no lines
    // The class has to be registered before the frame is made, because WinCreateStdWindow creates
    // the client window from it by name.
    ASSERT_TRUE(pm::WinRegisterClass(session.hab(), runtime::kWelcomeClass, runtime::WelcomProc, 0, 0));
    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_MENU;
    runtime::MenuRoadState& s = runtime::menuRoadState();
    s.hwndWelcomeFrame =
        pm::WinCreateStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, runtime::kWelcomeClass, "RZEPHON ",
                               0, 0, runtime::kWelcomeResources, &s.hwndWelcome);
    ASSERT_TRUE(s.hwndWelcomeFrame);
    const pm::HWND menu = pm::WinWindowFromID(s.hwndWelcomeFrame, pm::FID_MENU);
    // Passing TRUE makes the query look into submenus as well, which is needed because Open sits
    // under File and not on the menu bar. It is asked before and after, so the change is put down
    // to openChosenMenuFile.
    const auto disabled = [&] {
        return pm::SHORT1FROMMR(pm::WinSendMsg(menu, pm::MM_QUERYITEMATTR,
                                               pm::MPFROM2SHORT(runtime::kWelcomeOpen, pm::TRUE),
                                               pm::MPFROMSHORT(pm::MIA_DISABLED))) != 0;
    };
    EXPECT_FALSE(disabled());
    runtime::openChosenMenuFile((dir.path() / "APP.MNU").string());
    EXPECT_TRUE(disabled());
    EXPECT_EQ(pm::windowText(s.hwndWelcomeFrame), "Run Application " + (dir.path() / "APP.MNU").string());
    // Destroying the frame takes its client and menu with it.
    pm::WinDestroyWindow(s.hwndWelcomeFrame);
}

}  // namespace
