/*
 * Drives scripted input through the headless display and checks what the windows receive. Most
 * tests give steps to the session, which returns an empty string on success or the error text, and
 * then compare the notes that the probe window procedure left in one global record. Hooks and
 * choosers registered by a test stand in for message boxes, lists and menus. The exit tests run a
 * real script file in a child process, since such a run ends the process. The display tests open a
 * display directly, for its trace file and for the settings it refuses.
 */
#include "pm/backend/script_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "pm/backend/display.h"
#include "pm/backend/headless_display.h"
#include "pm/backend/window_system.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/os/beep.h"
#include "support/pm_session.h"

namespace pm {
namespace {

// A tiny program: windows of class "Probe" note every key press and button press they get.
struct Notes {
    std::string typed;                // characters of key presses
    std::vector<USHORT> vkeys;        // virtual keys of key presses
    std::vector<std::string> clicks;  // "label msg x,y"
    int quits = 0;
};
// Global because a window procedure is handed no test object; SetUp replaces it with an empty
// record before each ScriptDriverTest.
Notes g_notes;

MRESULT probeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CHAR: {
            const CHARMSG c = charMsg(mp1, mp2);
            // A key step delivers a press and a release. Leaving here on the release keeps one key
            // from being noted twice.
            if (c.fs & KC_KEYUP) return MRESULT{};
            // The two flags are tested separately because one press can carry both: Space adds
            // VK_SPACE to vkeys and a blank to typed.
            if (c.fs & KC_VIRTUALKEY) g_notes.vkeys.push_back(c.vkey);
            if (c.fs & KC_CHAR) g_notes.typed += static_cast<char>(c.chr);
            return MRFROMLONG(TRUE);
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
        case WM_BUTTON1DBLCLK:
            // Coordinates are relative to the window that was hit. The casts to SHORT keep a
            // negative value negative in the text.
            g_notes.clicks.push_back(windowLabel(hwnd) + " " + messageName(msg) + " " +
                                     std::to_string(static_cast<SHORT>(SHORT1FROMMP(mp1))) + "," +
                                     std::to_string(static_cast<SHORT>(SHORT2FROMMP(mp1))));
            return MRESULT{};
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class ScriptDriverTest : public ::testing::Test {
  protected:
    // The field starts at (10, 10) inside a frame at (100, 100), so its lower left corner is
    // screen pixel (110, 110). It gets the focus, so keys are noted by Probe:2.
    void SetUp() override {
        g_notes = Notes{};
        WinRegisterClass(session.hab(), "Probe", &probeProc, 0, 0);
        frame = probe(HWND_DESKTOP, 1, 100, 100, 300, 200);
        field = probe(frame, 2, 10, 10, 80, 20);
        WinSetFocus(HWND_DESKTOP, field);
    }
    // The finder and the describer outlive a single test unless they are reset, and a finder may
    // refer to a test's local variables. Problems the session collected turn into test failures
    // here.
    void TearDown() override {
        setOpenBoxFinder({});
        setWaitDescriber({});
        for (const std::string& problem : session.problems()) ADD_FAILURE() << problem;
    }
    static HWND probe(HWND parent, ULONG id, LONG x, LONG y, LONG cx, LONG cy) {
        return WinCreateWindow(parent, "Probe", "", WS_VISIBLE, x, y, cx, cy, NULLHANDLE, HWND_TOP, id,
                               nullptr, nullptr);
    }
    testing::Session session;
    HWND frame, field;
};

TEST_F(ScriptDriverTest, KeysAndTextReachTheFocusWindow) {
    EXPECT_EQ(session.run({"key Tab Shift+Tab Enter F3", "type \"1 2\"", "key a"}), "");
    // F3 adds a virtual key but no character. VK_SPACE comes from the blank inside the typed text,
    // and the digits and the letter a have no virtual key.
    EXPECT_EQ(g_notes.vkeys, (std::vector<USHORT>{VK_TAB, VK_BACKTAB, VK_NEWLINE, VK_F3, VK_SPACE}));
    // Tab, Back-tab and Enter carry their characters as the keyboard sends them.
    EXPECT_EQ(g_notes.typed, std::string("\x09\x09\x0d") + "1 2a");
}

TEST_F(ScriptDriverTest, HebrewIsTypedAsCodePage862) {
    EXPECT_EQ(session.run("type \"שלום\""), "");
    // The script text is UTF-8, but each Hebrew letter arrives as a single code page byte, so four
    // letters give four characters.
    EXPECT_EQ(g_notes.typed, "\x99\x8c\x85\x8d");  // shin, lamed, vav, final mem
    EXPECT_NE(session.run("type \"€\""), "") << "a character the code page lacks is refused, not replaced";
}

TEST_F(ScriptDriverTest, ClicksUseBottomLeftScreenPixels) {
    // The first click lands at (112 - 110, 113 - 110) = (2, 3) in the field. The second misses the
    // field and gives (250 - 100, 250 - 100) in the frame. A double click sends an ordinary button
    // press before WM_BUTTON1DBLCLK.
    EXPECT_EQ(session.run({"click 112 113", "rclick 250 250", "dblclick 100 100"}), "");
    EXPECT_EQ(g_notes.clicks,
              (std::vector<std::string>{"Probe:2 WM_BUTTON1DOWN 2,3", "Probe:1 WM_BUTTON2DOWN 150,150",
                                        "Probe:1 WM_BUTTON1DOWN 0,0", "Probe:1 WM_BUTTON1DBLCLK 0,0"}));
    EXPECT_NE(session.run("click 640 0"), "") << "outside the screen";
    EXPECT_NE(session.run("click 1"), "");
}

TEST_F(ScriptDriverTest, AnswerAndExpectBoxUseTheRegisteredFinder) {
    // With no box to be found, the step fails with a message; it does not wait for one to open.
    EXPECT_EQ(session.run("expect-box \"x\""), "no message box is open");
    const HWND box = probe(HWND_DESKTOP, 50, 200, 200, 200, 100);
    const HWND yes = probe(box, 51, 10, 10, 60, 20);
    const HWND no = probe(box, 52, 100, 10, 60, 20);
    // The lambda holds references to the local handles, so it must not be called after this test;
    // TearDown replaces it.
    setOpenBoxFinder([&]() -> std::optional<OpenBox> {
        return OpenBox{box, "Changes have been made !", "Do you want to exit?", {{"~Yes", yes}, {"~No", no}}};
    });
    EXPECT_EQ(session.run("expect-box \"want to exit\""), "");
    EXPECT_EQ(session.run("expect-box \"Saved\""), "the open box says \"Do you want to exit?\"");
    // The answer matches "~No" without regard to case or the mnemonic marker. The button is
    // pressed by a click at its centre, (30, 10) for a size of 60 by 20.
    EXPECT_EQ(session.run("answer no"), "");
    EXPECT_EQ(g_notes.clicks, (std::vector<std::string>{"Probe:52 WM_BUTTON1DOWN 30,10"}));
    // The message lists the labels as the finder gave them, with their markers, and no button is
    // clicked.
    EXPECT_EQ(session.run("answer Maybe"), "the open box has no button 'Maybe' (it has: ~Yes, ~No)");
}

TEST_F(ScriptDriverTest, RegisteredCommandsAndUnknownOnes) {
    std::vector<std::string> seen;
    // The handler gets the arguments already split and unquoted, so the leading blanks of the
    // quoted one survive. The text given to fail comes back as the result of the run.
    registerScriptCommand("expect-field", [&](const ScriptStep& s) {
        seen = s.args;
        return s.args.size() == 2 ? StepResult::done()
                                  : StepResult::fail("expected: expect-field N \"text\"");
    });
    EXPECT_EQ(session.run("expect-field 3 \"  42\""), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "  42"}));
    EXPECT_EQ(session.run("expect-field 3"), "expected: expect-field N \"text\"");
    EXPECT_EQ(session.run("klick 1 2"), "unknown command 'klick'");
}

// A list and a menu window that offer items while they are "open"; the menu is asked after the list.
TEST_F(ScriptDriverTest, ChooseAndExpectMenuAskTheChoosersThatOfferItems) {
    // Static, so the choosers need no captures and stay valid if they are asked after this test;
    // TearDown does not remove them.
    static bool listOpen = false, menuOpen = false;
    static std::vector<std::size_t> picked;
    // A chooser is a function returning its items, or nullopt while closed, a function that takes
    // the index picked, and a flag that is true for a menu window.
    addItemChooser(
        {[] {
             return listOpen ? std::optional(std::vector<std::string>{"ABC.TSK", "~Exit  "}) : std::nullopt;
         },
         [](std::size_t i) {
             picked.push_back(i);
             return StepResult::input();
         },
         false});
    addItemChooser({[] {
                        // The second item is in code page 862, while script steps and error
                        // messages show the same two letters as UTF-8.
                        return menuOpen ? std::optional(std::vector<std::string>{"Customers", "\x80\x81"})
                                        : std::nullopt;
                    },
                    [](std::size_t i) {
                        // Adding 100 tells picks from the menu apart from picks from the list in
                        // the shared vector.
                        picked.push_back(100 + i);
                        return StepResult::input();
                    },
                    true});
    EXPECT_EQ(session.run("choose \"Exit\""), "no menu window or list offers items");
    EXPECT_EQ(session.run("expect-menu \"Customers\""), "no menu window is shown");
    listOpen = menuOpen = true;
    EXPECT_EQ(session.run("choose \"Exit\""), "") << "the mnemonic marker and trailing blanks aside";
    // The error names the list's items only: the first chooser that offers items decides, even
    // though the menu is open too.
    EXPECT_EQ(session.run("choose \"XYZ\""), "no item \"XYZ\" (there are: \"ABC.TSK\", \"Exit\")");
    EXPECT_EQ(session.run("expect-menu \"אב\""), "") << "the menu, not the list, answers expect-menu";
    EXPECT_EQ(session.run("expect-menu \"ABC.TSK\""),
              "the menu window has no item \"ABC.TSK\" (it has: \"Customers\", \"אב\")");
    listOpen = false;
    // With the list closed, the same command goes on to the menu. The picks are therefore index 1
    // from the list and 100 + 0 from the menu.
    EXPECT_EQ(session.run("choose \"Customers\""), "");
    EXPECT_EQ(picked, (std::vector<std::size_t>{1, 100}));
    // Both choosers are closed again, so they offer nothing to a later test.
    menuOpen = false;
}

TEST_F(ScriptDriverTest, TheSpySeesSentAndPostedMessagesOfAnyWindowClass) {
    session.spy(true);
    EXPECT_EQ(session.run("key Tab"), "");
    WinSendMsg(frame, WM_USER + 1, MPVOID, MPVOID);
    // One Tab gives two WM_CHAR messages, press and release, and the spy sees both although the
    // probe notes only the press. A message without a known name is shown in hexadecimal.
    EXPECT_EQ(session.messageNames({WM_CHAR, WM_USER + 1}),
              (std::vector<std::string>{"Probe:2 WM_CHAR", "Probe:2 WM_CHAR", "Probe:1 0x1001"}));
    EXPECT_EQ(session.messages().front().how, Delivery::Posted);
    EXPECT_EQ(session.messages().back().how, Delivery::Sent);
    session.spy(false);
    WinSendMsg(frame, WM_USER + 1, MPVOID, MPVOID);
    // Switching the spy off leaves the list empty, and the message sent afterwards is not added to
    // it.
    EXPECT_TRUE(session.messages().empty());
}

TEST_F(ScriptDriverTest, TonesAreKeptSilentlyForTheTest) {
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    DosBeep(120, 200);
    // Each tone is a frequency and a duration. The warning alarm becomes 880 and 80, and DosBeep
    // passes its two arguments on as they are.
    EXPECT_EQ(session.display().tones(), (std::vector<HeadlessDisplay::Tone>{{880, 80}, {120, 200}}));
}

TEST_F(ScriptDriverTest, ScreenshotWritesAPng) {
    const auto path = std::filesystem::temp_directory_path() / "pmcore_script_shot.png";
    // A file left by an earlier run is removed first, as it could otherwise pass the check without
    // a new screenshot.
    std::filesystem::remove(path);
    EXPECT_EQ(session.run("screenshot " + path.string()), "");
    std::ifstream png(path, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // The first byte of a PNG signature is not a letter, so the comparison starts at the second.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_NE(session.run("screenshot /no/such/dir/x.png"), "");
}

TEST_F(ScriptDriverTest, AProgramsOwnLoopTakesQueuedStepsAndEndsWhenTheyRunOut) {
    // Queued steps do not run yet; the WinGetMsg loop below takes them when it looks for input.
    // The quit step makes WinGetMsg return FALSE, which ends the loop.
    session.queue("key x");
    session.queue("quit");
    QMSG m;
    while (WinGetMsg(session.hab(), &m, NULLHANDLE, 0, 0)) WinDispatchMsg(session.hab(), &m);
    EXPECT_EQ(g_notes.typed, "x");
    EXPECT_FALSE(queueEndedByHost()) << "ended by the script's quit";
    EXPECT_EQ(session.endCode(), 0);

    setWaitDescriber([] { return std::string("an Accept on subscreen 2"); });
    while (WinGetMsg(session.hab(), &m, NULLHANDLE, 0, 0)) WinDispatchMsg(session.hab(), &m);
    EXPECT_TRUE(queueEndedByHost());
    EXPECT_EQ(session.endCode(), kExitWaitingWithNoScript);
    EXPECT_EQ(session.endMessage(),
              "script: no step left after line 2; the program waits for an Accept on subscreen 2");
}

// The real end of a scripted run: exit codes 3 and 4, the message naming the line, the end hook.
class ScriptExitTest : public ::testing::Test {
  protected:
    // Does not return: either the display ends the process while the loop waits for messages, or
    // the exit at the bottom does. The window gets the focus and the id 7, which is why messages
    // call it Probe:7.
    static void runScript(const std::string& text) {
        const auto path =
            std::filesystem::temp_directory_path() / ("pmcore_exit_" + std::to_string(::getpid()) + ".txt");
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the display reads it.
        std::ofstream(path) << text;
        const HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "Probe", &probeProc, 0, 0);
        const HWND w = WinCreateWindow(HWND_DESKTOP, "Probe", "", WS_VISIBLE, 0, 0, 50, 50, NULLHANDLE,
                                       HWND_TOP, 7, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, w);
        DisplaySettings settings;
        settings.display = "headless";
        settings.scriptPath = path.string();
        std::string error;
        auto display = Display::open(settings, &error);
        // Removed here because exiting the process would skip any later clean-up. The run no
        // longer needs the file once open has returned.
        std::filesystem::remove(path);
        if (!display) {
            std::fprintf(stderr, "open failed: %s\n", error.c_str());
            // A code of its own keeps a failed open from looking like one of the endings under
            // test.
            std::exit(99);
        }
        // The tests expect this line ahead of the display's own message, which fixes the order:
        // first the hook, then the reason for the end.
        setRunEndHook([] { std::fprintf(stderr, "dump written\n"); });
        QMSG m;
        while (WinGetMsg(hab, &m, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &m);
        // Reached when the quit step has made WinGetMsg return FALSE.
        std::exit(0);
    }
};

TEST_F(ScriptExitTest, FailedExpectationExitsWithThreeNamingTheLine) {
    EXPECT_EXIT(runScript("key Tab\n\nexpect-box \"Saved\"\nquit\n"),
                ::testing::ExitedWithCode(kExitScriptFailed),
                "dump written\nscript line 3: expect-box \"Saved\": no message box is open");
}

TEST_F(ScriptExitTest, WaitingWithNoStepLeftExitsWithFour) {
    EXPECT_EXIT(runScript("type \"ok\"\n"), ::testing::ExitedWithCode(kExitWaitingWithNoScript),
                "dump written\nscript: no step left after line 1; the program waits for input to Probe:7");
    // A script of comments alone has no steps and is reported as no script at all, with a
    // different message but the same exit code.
    EXPECT_EXIT(runScript("# nothing to do\n"), ::testing::ExitedWithCode(kExitWaitingWithNoScript),
                "the headless display has no script; the program waits for input to Probe:7");
}

TEST_F(ScriptExitTest, QuitEndsTheRunNormally) {
    EXPECT_EXIT(runScript("key a\nquit\n"), ::testing::ExitedWithCode(0), "");
}

TEST(DisplayTest, TraceFileGetsOneLinePerApplicationMessage) {
    const auto path =
        std::filesystem::temp_directory_path() / ("pmcore_trace_" + std::to_string(::getpid()) + ".txt");
    {
        const HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        DisplaySettings settings;
        settings.display = "headless";
        settings.tracePath = path.string();
        std::string error;
        auto display = Display::open(settings, &error);
        ASSERT_TRUE(display) << error;
        EXPECT_TRUE(display->headless());
        WinRegisterClass(hab, "Probe", &probeProc, 0, 0);
        // Registering the message gives 0x1064 the name and parameter types that the trace line
        // uses; without it there would be no name to print.
        WinRegisterUserMsg(hab, 0x1064, DTYP_USHORT, RUM_IN, DTYP_USHORT, RUM_IN, DTYP_SHORT, "AM_NEXT_STEP");
        // An object window of id 0 is enough here, as the test needs a target for posts but
        // nothing on the screen. Its label is plain "Probe", with no number.
        const HWND w = WinCreateWindow(HWND_OBJECT, "Probe", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                       nullptr, nullptr);
        WinPostMsg(w, 0x1064, MPFROMSHORT(2), MPVOID);
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        // Closing the display ends the tracing, although the queue and the window live on until
        // WinTerminate.
        display.reset();
        WinPostMsg(w, 0x1064, MPFROMSHORT(3), MPVOID);  // after closing: not traced
        WinTerminate(hab);
    }
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // The alarm gives two lines, one for the call and one for the tone it makes. The parameters of
    // the post appear as plain numbers.
    EXPECT_EQ(text, "post AM_NEXT_STEP Probe 2 0\nalarm WA_NOTE\nbeep 660 80\n");
}

// Each case must give no display and exactly the stated text, so changing the wording of a message
// means changing it here too.
TEST(DisplayTest, OpenRefusesWhatCannotWork) {
    struct Case {
        DisplaySettings settings;
        const char* error;
    };
    DisplaySettings unknown;
    unknown.display = "vnc";
    DisplaySettings sdlWithScript;
    sdlWithScript.display = "sdl";
    sdlWithScript.scriptPath = "x.txt";
    DisplaySettings webWithScript = sdlWithScript;
    webWithScript.display = "web";
    DisplaySettings webElsewhere;
    webElsewhere.display = "web";
    webElsewhere.webAddress = "10.1.2.3:8080";
    DisplaySettings missingScript;
    missingScript.display = "headless";
    missingScript.scriptPath = "/no/such/script.txt";
    DisplaySettings badTrace;
    badTrace.display = "headless";
    badTrace.tracePath = "/no/such/dir/trace.txt";
    const Case cases[] = {
        {unknown, "unknown display 'vnc' (headless, sdl or web)"},
        {sdlWithScript, "a script runs on the headless display only"},
        {webWithScript, "a script runs on the headless display only"},
        {webElsewhere,
         "the web display listens on loopback addresses only (10.1.2.3 is not one); serve "
         "other machines with `zephon serve`, which adds TLS and logins"},
        {missingScript, "cannot read the script /no/such/script.txt"},
        {badTrace, "cannot create the trace file /no/such/dir/trace.txt"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Display::open(c.settings, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace pm
