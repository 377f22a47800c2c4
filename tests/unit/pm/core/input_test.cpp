/*
 * Drives the keyboard and mouse paths by injecting events, running the message loop until idle and
 * comparing what the spy windows recorded. The fixture builds one frame with two fields, so that
 * focus, owner links, capture, enabling and hit testing decide which window hears an event.
 * Injected events wait in a queue until runUntilIdle delivers them, so state changed before that
 * call affects events already injected.
 */
#include "pm/core/input.h"

#include <gtest/gtest.h>

#include "pm/core/focus.h"
#include "pm/core/pointer.h"
#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;
using testing_support::Received;

// Desktop positions follow from the nesting: the frame covers 100 to 400 by 100 to 300, field1 110
// to 160 by 110 to 130, and field2 110 to 160 by 150 to 170. The local coordinates expected below
// are worked out from these origins.
class InputTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        frame = make(HWND_DESKTOP, 1, 100, 100, 300, 200);
        field1 = make(frame, 2, 10, 10, 50, 20);
        field2 = make(frame, 3, 10, 50, 50, 20);
        // Drain first and clear second, so that messages from creating the windows stay out of a
        // test's expectations.
        runUntilIdle();
        spy.log.clear();
    }
    HWND frame, field1, field2;
};

TEST_F(InputTest, KeystrokesGoToTheFocusAsPressAndRelease) {
    WinSetFocus(HWND_DESKTOP, field1);
    spy.only = {WM_CHAR};
    injectKeystroke(VK_BACKTAB, 0, KC_SHIFT);
    injectKeystroke(0, 'a');
    runUntilIdle();
    ASSERT_EQ(spy.seen().size(), 4u);
    const CHARMSG press = charMsg(spy.seen()[0].mp1, spy.seen()[0].mp2);
    EXPECT_EQ(press.fs, KC_VIRTUALKEY | KC_SHIFT);
    EXPECT_EQ(press.vkey, VK_BACKTAB);
    EXPECT_EQ(press.cRepeat, 1);
    const CHARMSG release = charMsg(spy.seen()[1].mp1, spy.seen()[1].mp2);
    // The release repeats the shift state of the press and adds that the key had been down.
    EXPECT_EQ(release.fs, KC_VIRTUALKEY | KC_SHIFT | KC_KEYUP | KC_PREVDOWN);
    const CHARMSG letter = charMsg(spy.seen()[2].mp1, spy.seen()[2].mp2);
    EXPECT_EQ(letter.fs, KC_CHAR);
    EXPECT_EQ(letter.chr, 'a');
    EXPECT_EQ(spy.seen()[2].window, "Spy:2");
}

TEST_F(InputTest, KeyGoesToTheWindowThatHasTheFocusWhenItIsTaken) {
    WinSetFocus(HWND_DESKTOP, field1);
    spy.only = {WM_CHAR};
    // The first key moves the focus; the second, already queued, follows it.
    spy.handlers[WM_CHAR] = [&](HWND hwnd, ULONG, MPARAM mp1, MPARAM, MRESULT&) {
        // The flags sit in the low half of mp1. Moving the focus on the press sends the Tab press
        // to field1 but its release to field2, followed by both halves of x, which gives the four
        // lines expected below.
        if (hwnd == field1 && !(SHORT1FROMMP(mp1) & KC_KEYUP)) WinSetFocus(HWND_DESKTOP, field2);
        return true;
    };
    injectKeystroke(VK_TAB, 0);
    injectKeystroke(0, 'x');
    runUntilIdle();
    EXPECT_EQ(spy.names(),
              (std::vector<std::string>{"Spy:2 WM_CHAR", "Spy:3 WM_CHAR", "Spy:3 WM_CHAR", "Spy:3 WM_CHAR"}));
}

TEST_F(InputTest, UnhandledKeysRiseToTheOwner) {
    const HWND owned = make(frame, 4, 100, 10, 20, 20, WS_VISIBLE, field2);
    // field2 already owns this window, so the call would close a circle and has to be refused.
    EXPECT_FALSE(WinSetOwner(field2, owned)) << "an owner chain that loops would pass keys round forever";
    WinSetFocus(HWND_DESKTOP, owned);
    spy.only = {WM_CHAR};
    // injectKey queues a single event, unlike injectKeystroke, hence one line per window. No
    // handler is set, so the default procedure passes the key to the owner; field2 has no owner
    // and the climb ends there.
    injectKey(KeyEvent{VK_ESC, 0x1b});
    runUntilIdle();
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:4 WM_CHAR", "Spy:3 WM_CHAR"}));
}

TEST_F(InputTest, ClicksGoToTheWindowUnderThePointInItsCoordinates) {
    spy.only = {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON2DOWN, WM_MOUSEMOVE, WM_BUTTON1DBLCLK};
    injectClick({115, 112});  // 5, 2 inside field1
    // 250 - 100 = 150 on both axes, which is beyond both fields, so the frame itself is hit.
    injectClick({250, 250}, 2);
    // 111 - 110 and 151 - 150 give 1, 1 in field2. No move message comes with it, whereas
    // injectClick sends move, down and up.
    injectMouse({MouseAction::DoubleClick, 1, {111, 151}, 0});
    runUntilIdle();
    const std::vector<Received> expected = {
        {"Spy:2", WM_MOUSEMOVE, MPFROM2SHORT(5, 2), MPFROM2SHORT(0, 0)},
        {"Spy:2", WM_BUTTON1DOWN, MPFROM2SHORT(5, 2), MPFROM2SHORT(0, 0)},
        {"Spy:2", WM_BUTTON1UP, MPFROM2SHORT(5, 2), MPFROM2SHORT(0, 0)},
        {"Spy:1", WM_MOUSEMOVE, MPFROM2SHORT(150, 150), MPFROM2SHORT(0, 0)},
        {"Spy:1", WM_BUTTON2DOWN, MPFROM2SHORT(150, 150), MPFROM2SHORT(0, 0)},
        {"Spy:3", WM_BUTTON1DBLCLK, MPFROM2SHORT(1, 1), MPFROM2SHORT(0, 0)},
    };
    // button-2 up is not listed: filtered out of the log on purpose
    EXPECT_EQ(spy.seen(), expected);
    POINTL p;
    WinQueryPointerPos(HWND_DESKTOP, &p);
    EXPECT_EQ(p, (POINTL{111, 151}));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame) << "a press activates its top window";
}

TEST_F(InputTest, CaptureTakesEveryMouseMessageAndDisabledWindowsTakeNone) {
    spy.only = {WM_BUTTON1DOWN};
    WinSetCapture(HWND_DESKTOP, field2);
    injectMouse({MouseAction::Down, 1, {115, 112}, 0});  // over field1
    runUntilIdle();
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    // Disabling the frame also shuts out field1, although field1 itself stays enabled.
    WinEnableWindow(frame, FALSE);
    injectMouse({MouseAction::Down, 1, {115, 112}, 0});  // field1 under a disabled frame
    injectMouse({MouseAction::Down, 1, {5, 5}, 0});      // the bare desktop
    runUntilIdle();
    ASSERT_EQ(spy.seen().size(), 1u);
    EXPECT_EQ(spy.seen()[0].window, "Spy:3");
    // field2 starts at 110, 150, so 115, 112 becomes 5, -38. Each packed half is 16 bits wide,
    // hence the cast, which turns -38 into 65498.
    EXPECT_EQ(spy.seen()[0].mp1, MPFROM2SHORT(5, static_cast<USHORT>(-38)))
        << "coordinates of the capture window";
    // Presses that no window could take are consumed, not left waiting.
    EXPECT_FALSE(inputPending());
}

TEST_F(InputTest, HitTestingClassesChooseWhetherTheyTakeTheClick) {
    ASSERT_TRUE(WinRegisterClass(hab, "SpyHit", &testing_support::Spy::proc, CS_HITTEST, 0));
    const HWND glass = WinCreateWindow(frame, "SpyHit", "", WS_VISIBLE, 0, 0, 300, 200, NULLHANDLE, HWND_TOP,
                                       9, nullptr, nullptr);
    // The handler captures this by reference, so each round has to run until idle before the
    // answer changes; otherwise the queued presses would all meet the last value.
    SHORT answer = HT_TRANSPARENT;
    spy.handlers[WM_HITTEST] = [&](HWND, ULONG, MPARAM, MPARAM, MRESULT& r) {
        r = MRFROMSHORT(static_cast<USHORT>(answer));
        return true;
    };
    spy.only = {WM_BUTTON1DOWN};
    injectMouse({MouseAction::Down, 1, {150, 150}, 0});
    runUntilIdle();
    answer = HT_NORMAL;
    injectMouse({MouseAction::Down, 1, {150, 150}, 0});
    runUntilIdle();
    answer = HT_DISCARD;
    injectMouse({MouseAction::Down, 1, {150, 150}, 0});
    runUntilIdle();
    // Transparent: the frame below gets it; normal: the glass itself; discard: nobody.
    EXPECT_EQ(spy.names(), (std::vector<std::string>{"Spy:1 WM_BUTTON1DOWN", "SpyHit:9 WM_BUTTON1DOWN"}));
    EXPECT_TRUE(WinIsWindow(hab, glass));
}

TEST_F(InputTest, PointerShapes) {
    // The handle of a system pointer is its SPTR_ number, so the two can be compared after a cast.
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_ARROW));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE)));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_WAIT));
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 999, FALSE), 0u);
}

}  // namespace
}  // namespace pm
