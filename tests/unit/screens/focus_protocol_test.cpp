// The screen's focus protocol between fields, line window and desktop: navigation keys, Enter and
// Tab, refused checks, the two passes of storing, abandoning the input, and clicks.
#include "screen_fixture.h"

#include <cstring>

#include "pm/controls/frame.h"
#include "pm/dialogs/message_box.h"
#include "screens/control_field.h"
#include "task/field_storage.h"

namespace {

using screens_test::resumes;

class FocusProtocol : public screens_test::ScreenTest {
  protected:
    // Window 0: subscreen 1 with a text, a date and a text field; subscreen 2 with one numeric field.
    void build(std::uint16_t firstStyle = 19) {
        w_ = window(1, 1, 60, 20);
        a_ = field('X', 6, 6, ' ', "ALPHA");
        d_ = field('D', 4, 10, 'D', "WHEN");
        c_ = field('X', 6, 6, ' ', "GAMMA");
        n_ = field('I', 2, 5, '0', "COUNT");
        place(w_, a_, 10, 16, 7, 1, firstStyle, 1);
        place(w_, d_, 10, 14, 11, 1, 99, 1);
        place(w_, c_, 10, 12, 7, 1, 19, 1);
        place(w_, n_, 10, 8, 6, 1, 99, 2);
        install();
        setText(a_, "old a");
        setText(c_, "old c");
        declareAndShow(w_);
    }
    void spoilDate() {
        screens::_ZepDateTimeDataStructure* d = dateData(d_);
        std::memcpy(d->StringInv, "31022024", 8);
    }
    short w_ = 0, a_ = 0, d_ = 0, c_ = 0, n_ = 0;
};

TEST_F(FocusProtocol, AnAcceptEntersItsSubscreenAtTheFirstField) {
    build();
    accept(1);
    EXPECT_TRUE(hasFocus(a_));
    EXPECT_EQ(current(), idOf(a_));
    EXPECT_EQ(interp::ActiveSubScreen, 1);
}

TEST_F(FocusProtocol, ASingleFieldSubscreenChecksAndKeepsItsFieldOnEveryMoveAndEndsOnTab) {
    build();
    accept(2);
    ASSERT_TRUE(hasFocus(n_));
    for (const char* key : {"Up", "Down", "Shift+Tab"}) {
        const int checks = traceCount("AM_CHECK_VALUE");
        EXPECT_EQ(run(std::string("key ") + key), "");
        EXPECT_TRUE(hasFocus(n_)) << key;
        EXPECT_EQ(traceCount("AM_CHECK_VALUE"), checks + 1) << key;
        EXPECT_TRUE(resumes().empty()) << key;
    }
    EXPECT_EQ(run("key Tab"), "");
    ASSERT_EQ(resumes().size(), 1u);
    EXPECT_EQ(resumes()[0].reason, interp::RESUME_ACCEPT_END);
    EXPECT_EQ(resumes()[0].lo, 2);
}

TEST_F(FocusProtocol, EnterWithNoActiveFieldDoesNothingAndTabEntersTheLowestInputAbleSubscreen) {
    build();
    task::ctlDesktopSub[2].sIsInputAble = 1;
    pm::WinSetFocus(pm::HWND_DESKTOP, line());
    screens::lineWords(line()).focus->sCurrentFieldActive = -1;
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_TRUE(resumes().empty());
    EXPECT_EQ(traceCount("AM_ACCEPT_END"), 0);
    task::ctlDesktopSub[1].sIsInputAble = 1;
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_TRUE(hasFocus(a_));
    EXPECT_EQ(current(), idOf(a_));
}

TEST_F(FocusProtocol, StyleCode99RecordsKeepLeftAndRightButNotUpAndDown) {
    build(99);
    accept(1);
    const auto right = pm::MPFROM2SHORT(0, pm::VK_RIGHT);
    const auto press = pm::MPFROMSHORT(pm::KC_VIRTUALKEY);
    pm::WinSendMsg(line(), pm::WM_CHAR, press, right);
    session_.runUntilIdle();
    EXPECT_EQ(current(), idOf(a_));
    pm::WinSendMsg(line(), pm::WM_CHAR, press, pm::MPFROM2SHORT(0, pm::VK_UP));
    session_.runUntilIdle();
    EXPECT_EQ(current(), idOf(d_));
}

TEST_F(FocusProtocol, OtherRecordsMoveOnLeftAndRight) {
    build(19);
    accept(1);
    pm::WinSendMsg(line(), pm::WM_CHAR, pm::MPFROMSHORT(pm::KC_VIRTUALKEY),
                   pm::MPFROM2SHORT(0, pm::VK_RIGHT));
    session_.runUntilIdle();
    EXPECT_EQ(current(), idOf(d_));
}

TEST_F(FocusProtocol, AFieldWhoseCheckFailsKeepsTheInputOnKeysAndClicks) {
    build();
    accept(1);
    EXPECT_EQ(run("key Up"), "");  // Up and Right go to the next field, Down and Left to the previous
    ASSERT_TRUE(hasFocus(d_));
    spoilDate();
    for (const char* step : {"key Down", "key Up", "key Tab", "key Shift+Tab"}) {
        EXPECT_EQ(run(step), "");
        EXPECT_TRUE(hasFocus(d_)) << step;
        EXPECT_EQ(current(), idOf(d_)) << step;
    }
    EXPECT_EQ(run("click-field " + std::to_string(c_)), "");
    EXPECT_TRUE(hasFocus(d_));
    EXPECT_TRUE(resumes().empty());
}

TEST_F(FocusProtocol, StoringStoresNothingWhenTheSecondOfThreeFieldsRefuses) {
    build();
    accept(1);
    EXPECT_EQ(run("key Insert"), "");
    EXPECT_EQ(run("type \"new a\""), "");
    EXPECT_EQ(run("key Up"), "");
    ASSERT_TRUE(hasFocus(d_));
    spoilDate();
    EXPECT_EQ(run("key Up"), "");  // refused: the date keeps the input
    EXPECT_TRUE(hasFocus(d_));
    pm::WinSendMsg(line(), pm::WM_CHAR, pm::MPFROMSHORT(pm::KC_VIRTUALKEY),
                   pm::MPFROM2SHORT(0, pm::VK_NEWLINE));
    session_.runUntilIdle();
    EXPECT_TRUE(resumes().empty());
    EXPECT_EQ(storedText(a_), "old a ");
    EXPECT_EQ(storedText(c_), "old c ");
    EXPECT_EQ(current(), idOf(d_));
    EXPECT_TRUE(hasFocus(d_));
}

TEST_F(FocusProtocol, StoringChecksEveryFieldBeforeItStoresAny) {
    build();
    accept(1);
    EXPECT_EQ(run("key Insert"), "");
    EXPECT_EQ(run("type \"new a\""), "");
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(storedText(a_), "new a ");
    const std::string t = traceText();
    const std::size_t lastCheck = t.rfind("AM_CHECK_VALUE");
    const std::size_t firstStore = t.find("AM_STORE_VALUE");
    ASSERT_NE(firstStore, std::string::npos);
    EXPECT_LT(lastCheck, firstStore);
    ASSERT_EQ(resumes().size(), 1u);
    EXPECT_EQ(resumes()[0].hi, 0xFFFF);  // the user ended the input
}

TEST_F(FocusProtocol, EscAndRightClickDropWhatWasTypedAndShowTheStoredValues) {
    build();
    for (const std::string& abandon : {std::string("key Esc"), std::string("rclick")}) {
        resumes().clear();
        accept(1);
        ASSERT_TRUE(hasFocus(a_)) << abandon;
        if (abandon == "key Esc") {
            EXPECT_EQ(run("key Insert"), "");  // overwrite; the mode survives the rounds
        }
        EXPECT_EQ(run("type \"zz\""), "");
        EXPECT_EQ(shown(a_).substr(0, 2), "zz") << abandon;
        std::string step = abandon;
        if (abandon == "rclick") {
            const pm::RECTL r = pm::windowScreenRect(fieldWindow(a_));
            step += " " + std::to_string(r.xLeft + 10) + " " + std::to_string(r.yBottom + 5);
        }
        EXPECT_EQ(run(step), "");
        EXPECT_EQ(shown(a_), "old a ") << abandon;
        EXPECT_EQ(storedText(a_), "old a ") << abandon;
        ASSERT_EQ(resumes().size(), 1u) << abandon;
        EXPECT_EQ(resumes()[0].reason, interp::RESUME_ACCEPT_END);
        EXPECT_EQ(resumes()[0].hi, 1) << abandon;  // abandoned
        EXPECT_EQ(current(), -1);
        EXPECT_EQ(interp::ActiveSubScreen, -2);
    }
}

TEST_F(FocusProtocol, AClickIntoAnotherFieldOfTheSubscreenMovesTheInputAfterTheCheck) {
    build();
    accept(1);
    EXPECT_EQ(run("click-field " + std::to_string(c_)), "");
    EXPECT_TRUE(hasFocus(c_));
    EXPECT_EQ(current(), idOf(c_));
    // click-field clicks a quarter into the field: 14 px, the second cell after the 4 px margin.
    EXPECT_EQ(textData(c_)->kltIndex, 1);
}

TEST_F(FocusProtocol, AFocusRequestFromASubscreenWithoutInputIsRefusedWhileNoAcceptRuns) {
    build();
    task::AcceptIsOn = 1;
    interp::ActiveSubScreen = -2;
    EXPECT_EQ(run("click-field " + std::to_string(n_)), "");
    EXPECT_FALSE(hasFocus(n_));
    task::ctlDesktopSub[2].sIsInputAble = 1;
    EXPECT_EQ(run("click-field " + std::to_string(n_)), "");
    EXPECT_TRUE(hasFocus(n_));
}

// A static text stands for the whole screen: a click on it asks the focus for the screen (-10)
// and leaves the field that has the input as it is.
TEST_F(FocusProtocol, AClickOnAStaticTextAsksTheFocusForTheWholeScreen) {
    w_ = window(1, 1, 60, 20);
    a_ = field('X', 6, 6, ' ', "NOTE");
    c_ = field('X', 6, 6, ' ', "NAME");
    place(w_, a_, 10, 16, 7, 1, 0, 1);  // a static text
    place(w_, c_, 10, 12, 7, 1, 19, 1);
    install();
    setText(a_, "fixed");
    declareAndShow(w_);
    EXPECT_EQ(pm::windowText(fieldWindow(a_)), "fixed ");
    accept(1);
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_TRUE(hasFocus(c_));
    EXPECT_EQ(run("click-field " + std::to_string(a_)), "");
    const std::string trace = traceText();
    const std::size_t ask = trace.find("post AM_ASKFOCUS Line:");
    ASSERT_NE(ask, std::string::npos) << trace;
    EXPECT_EQ(trace.substr(trace.find(' ', ask + 22), 7), " 65526 ") << trace;  // -10 as 16 bits
}

// An entry field shows its value without the trailing blanks, takes the input at its bottom-left
// corner when Tab brings it, drops what its type refuses, and stores padded to its width.
TEST_F(FocusProtocol, AnEntryFieldShowsItsValueTrimmedAndStoresItPadded) {
    w_ = window(1, 1, 60, 20);
    a_ = field('X', 6, 6, ' ', "LABEL");
    c_ = field('L', 4, 4, ' ', "COUNT");
    place(w_, a_, 10, 16, 7, 1, 9, 1);  // entry fields
    place(w_, c_, 10, 12, 7, 1, 9, 1);
    install();
    setText(a_, "fixed");
    declareAndShow(w_);
    EXPECT_EQ(traceCount("shown read-only"), 0);
    accept(1);
    EXPECT_TRUE(hasFocus(a_));
    EXPECT_EQ(screens::controlText(fieldWindow(a_)), "fixed");
    EXPECT_EQ(run("type \"a\""), "");
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_TRUE(hasFocus(c_));
    EXPECT_EQ(screens::controlText(fieldWindow(c_)), "   0");
    for (const char* step :
         {"key End", "key Backspace", "key Backspace", "key Backspace", "key Backspace", "type \"1x.2\""})
        EXPECT_EQ(run(step), "");
    EXPECT_EQ(screens::controlText(fieldWindow(c_)), "12");
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(storedText(a_), "afixed");
}

}  // namespace

// A post that cannot be delivered sounds the tone of its place and shows that place's box, owned by
// the window that posted; the run goes on.
TEST_F(FocusProtocol, AFailedPostIsReportedWithTheToneAndBoxOfItsPlace) {
    build();
    accept(1);
    std::vector<std::string> boxes;
    interp::runServices().messageBox = [&](pm::HWND owner, const std::string& text,
                                           const std::string& caption, pm::ULONG style) {
        const std::string by = owner == line()                   ? "line"
                               : owner == interp::hwndZepDesktop ? "desktop"
                                                                 : "other";
        boxes.push_back(caption + "|" + text + "|" + by + (style == pm::MB_OK ? "" : "|icon"));
        return pm::MBID_OK;
    };
    // Tab past the last field while the desktop cannot take the end of the input.
    const pm::HWND desktop = interp::hwndZepDesktop;
    interp::hwndZepDesktop = interpWindow_;
    pm::WinDestroyWindow(interpWindow_);
    EXPECT_EQ(run("click-field " + std::to_string(c_)), "");
    EXPECT_EQ(run("key Tab"), "");
    interp::hwndZepDesktop = desktop;
    // The desktop cannot resume the interpreter.
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_DISPLAY_END, pm::MPVOID, pm::MPVOID);
    session_.runUntilIdle();
    interp::runServices().messageBox = nullptr;
    EXPECT_EQ(boxes, (std::vector<std::string>{"LineWndProc(): case WM_TAB|POST Failure\n|line",
                                               "case: AM_DISPLAY_END|POST Failure !!.\n|desktop"}));
    EXPECT_EQ(traceCount("beep 300 250"), 1);
    EXPECT_EQ(traceCount("beep 200 500"), 1);
}

namespace {

// A radio group's buttons share one record: the arrow keys choose within it, a store writes the
// chosen element, and the record goes once, with the last button (the sanitizers watch the end).
TEST_F(FocusProtocol, ARadioGroupChoosesWithTheArrowsAndStoresTheElement) {
    w_ = window(1, 1, 60, 20);
    a_ = field('X', 4, 4, ' ', "COLOUR");
    const short choices = field('X', 4 + 3 * 4, 4, ' ', "CHOICES");
    const std::uint16_t group = place(w_, a_, 10, 16, 10, 3, 5, 1, 0, 0);
    install();
    task::pWindowFields[group].sInFieldPtr = static_cast<std::uint16_t>(choices);
    task::_FldStruct& vector = task::pFldStruct[choices];
    vector.sLength = 4;
    vector.sRepFactor = 3;
    unsigned char* v = task::pVarPool + task::fieldOffset(vector);
    v[0] = 3;  // count 3, current 0, then the elements
    std::memcpy(v + 4, "RED GREYBLUE", 12);
    setText(a_, "GREY");
    declareAndShow(w_);
    accept(1);
    EXPECT_EQ(run("key Down"), "");
    EXPECT_EQ(run("key Down"), "");  // on the last button: ignored
    EXPECT_EQ(run("key Enter"), "");
    EXPECT_EQ(storedText(a_), "BLUE");
}

}  // namespace

namespace {

// A click on the frame of a screen that is not the current one asks the desktop for that screen
// (-10 to its line window) and does not reach the frame's controls.
TEST_F(FocusProtocol, AClickOnAnInactiveScreensFrameAsksForThatScreen) {
    w_ = window(1, 1, 30, 8);
    const short other = window(40, 1, 30, 8);
    a_ = field('X', 4, 4, ' ', "NAME");
    c_ = field('X', 4, 4, ' ', "CITY");
    place(w_, a_, 2, 2, 8, 1, 19, 1);
    place(other, c_, 2, 2, 8, 1, 19, 2);
    install();
    declareAndShow(other);
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_PUT_WIN, pm::MPFROMSHORT(static_cast<pm::USHORT>(w_)),
                   pm::MPVOID);
    EXPECT_EQ(run("key Tab"), "");  // nothing waits: the queue runs until idle
    accept(1);
    const pm::HWND title =
        pm::WinWindowFromID(pm::WinQueryWindow(line(other), pm::QW_PARENT), pm::FID_TITLEBAR);
    ASSERT_TRUE(title);
    EXPECT_FALSE(pm::WinSendMsg(title, pm::TBM_QUERYHILITE, pm::MPVOID, pm::MPVOID));
    const pm::RECTL r = pm::windowScreenRect(title);
    EXPECT_EQ(run("click " + std::to_string((r.xLeft + r.xRight) / 2) + " " +
                  std::to_string((r.yBottom + r.yTop) / 2)),
              "");
    const std::string trace = traceText();
    const std::string label = "post AM_ASKFOCUS " + pm::windowLabel(line(other)) + " 65526";
    EXPECT_NE(trace.find(label), std::string::npos) << trace;
}

}  // namespace
