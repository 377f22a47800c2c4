/*
 * Checks that system values can be read and set within their index range, and that alarms take
 * their tone from them.
 */
#include "pm/core/sys_values.h"

#include <gtest/gtest.h>

#include "pm/core/pointer.h"
#include "pm/os/beep.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

class SysValuesTest : public PmTest {};

TEST_F(SysValuesTest, ScreenSizeFollowsTheDesktopAndCannotBeSet) {
    setDesktopSize(1024, 768);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 768);
    EXPECT_FALSE(WinSetSysValue(HWND_DESKTOP, SV_CXSCREEN, 10));
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, -1), 0);
    // The count is one past the last valid index, so it tests the upper bound as -1 tests the
    // lower.
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CSYSVALUES), 0);
    EXPECT_FALSE(WinSetSysValue(HWND_DESKTOP, SV_CSYSVALUES, 1));
}

TEST_F(SysValuesTest, AlarmTonesComeFromTheValuesAndTopWindowsHearOfChanges) {
    make(HWND_DESKTOP, 1, 0, 0, 10, 10);
    spy.only = {WM_SYSVALUECHANGED};
    ASSERT_TRUE(WinSetSysValue(HWND_DESKTOP, SV_ERRORFREQ, 300));
    // Heard without running the loop, so the change is sent, not posted.
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:1 WM_SYSVALUECHANGED"}));
    clearRecordedBeeps();
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinSetSysValue(HWND_DESKTOP, SV_ALARM, 0);
    WinAlarm(HWND_DESKTOP, WA_ERROR);  // silenced
    // One beep, since the second alarm was silenced; its frequency is the 300 set above.
    EXPECT_EQ(recordedBeeps(), (std::vector<Beep>{{300, 150}}));
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 3));
}

}  // namespace
}  // namespace pm
