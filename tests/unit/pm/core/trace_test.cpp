/*
 * Checks the text trace: application messages, alarms and beeps each write a line to the installed
 * file, while system messages write none. The fixture points the trace at a temporary file that
 * written() reads back as one string. A second test covers which registrations are accepted and
 * how messages are named.
 */
#include "pm/core/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pm/core/host_driver.h"
#include "pm/core/pointer.h"
#include "pm/os/beep.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

constexpr ULONG AM_EXECUTE = 0x1065;
constexpr ULONG AM_SHOW_VALUE = 0x100b;

class TraceTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(WinRegisterUserMsg(hab, AM_EXECUTE, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT,
                                       "AM_EXECUTE"));
        ASSERT_TRUE(WinRegisterUserMsg(hab, AM_SHOW_VALUE, DTYP_PCH, RUM_IN, DTYP_PCH, RUM_IN, DTYP_LONG,
                                       "AM_SHOW_VALUE"));
        w = make(HWND_DESKTOP, 1004, 0, 0, 10, 10);
        // Installed last, so the file starts with what the test itself does.
        setTraceFile(file);
    }
    void TearDown() override {
        // Tracing has to stop before the file is closed, because the base teardown still works on
        // the window system.
        setTraceFile(nullptr);
        std::fclose(file);
        PmTest::TearDown();
    }
    std::string written() {
        // C streams need a flush or a seek between writing and reading; rewinding then reads from
        // the first line.
        std::fflush(file);
        std::rewind(file);
        std::string s;
        // c is an int so that EOF stays distinct from the byte 0xff.
        for (int c; (c = std::fgetc(file)) != EOF;) s += static_cast<char>(c);
        return s;
    }
    std::FILE* file = nullptr;
    HWND w;
};

TEST_F(TraceTest, ApplicationMessagesBeepsAndAlarmsOneLineEach) {
    struct Silent : HostDriver {
        bool waitForInput() override { return false; }
        void present() override {}
        void playTone(ULONG f, ULONG ms) override { tones.push_back({f, ms}); }
        void setPointer(HPOINTER) override {}
        std::vector<std::pair<ULONG, ULONG>> tones;
    } driver;
    setHostDriver(&driver);
    // Traced when posted; the message is never dispatched in this test. Its parameters print as 3
    // and 1, following the registered number types.
    WinPostMsg(w, AM_EXECUTE, MPFROMSHORT(3), MPFROM2SHORT(1, 0));
    int onStack = 0;
    // Pointer parameters print as ptr or null, so the expected text does not depend on an address.
    WinSendMsg(w, AM_SHOW_VALUE, MPFROMP(&onStack), MPVOID);
    WinSendMsg(w, WM_SIZE, MPVOID, MPVOID);  // system messages are not traced
    // Writes two lines, the alarm and the beep it causes.
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    DosBeep(120, 200);
    setHostDriver(nullptr);
    EXPECT_EQ(written(),
              "post AM_EXECUTE Spy:1004 3 1\n"
              "send AM_SHOW_VALUE Spy:1004 ptr null\n"
              "alarm WA_ERROR\n"
              "beep 220 150\n"
              "beep 120 200\n");
    // One tone from the alarm and one from DosBeep also reached the driver.
    EXPECT_EQ(driver.tones.size(), 2u);
}

TEST_F(TraceTest, RegistrationChecksNumbersAndTypes) {
    // WM_PAINT is a system message number, so registering it is refused.
    EXPECT_FALSE(
        WinRegisterUserMsg(hab, WM_PAINT, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "X"));
    EXPECT_FALSE(WinRegisterUserMsg(hab, WM_USER + 9, 99, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "X"));
    EXPECT_EQ(messageName(WM_BUTTON1DBLCLK), "WM_BUTTON1DBLCLK");
    EXPECT_EQ(messageName(AM_EXECUTE), "AM_EXECUTE");
    // Unregistered numbers print in hex: 0x1000 + 77 = 0x104d.
    EXPECT_EQ(messageName(WM_USER + 77), "0x104d");
    EXPECT_EQ(WM_CHAR, 0x7au);
    EXPECT_EQ(WM_QUIT, 0x2au);
}

}  // namespace
}  // namespace pm
