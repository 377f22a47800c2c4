/*
 * Opens message boxes whose input comes from steps queued beforehand, as WinMessageBox returns
 * only when the box is gone. What can be seen only while a box is open is gathered by steps
 * defined with defineStep, whose lambdas write into locals of the test; the checks follow after
 * the call. A box that ends through a failed or exhausted script returns MBID_ERROR, and the
 * session's end code and message tell why.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "dialogs_fixture.h"
#include "pm/controls/control_paint.h"
#include "pm/controls/frame.h"
#include "pm/core/input.h"
#include "pm/core/trace.h"

namespace pm::test {
namespace {

using MessageBoxTest = DialogsTest;

// One button set: press is the button text handed to the "answer" step, and answer is the
// identifier WinMessageBox must then return.
struct ButtonSetCase {
    ULONG style;
    std::vector<std::string> buttons;  // as the user reads them
    const char* press;
    ULONG answer;
};

TEST_F(MessageBoxTest, EachButtonSetShowsItsButtonsAndAnswersThePressedOne) {
    const std::vector<ButtonSetCase> cases{
        {MB_OK, {"OK"}, "OK", MBID_OK},
        {MB_OKCANCEL, {"OK", "Cancel"}, "Cancel", MBID_CANCEL},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, "Retry", MBID_RETRY},
        {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, "Ignore", MBID_IGNORE},
        {MB_YESNO, {"Yes", "No"}, "No", MBID_NO},
        {MB_YESNOCANCEL, {"Yes", "No", "Cancel"}, "Yes", MBID_YES},
        {MB_CANCEL, {"Cancel"}, "Cancel", MBID_CANCEL},
        {MB_ENTER, {"Enter"}, "Enter", MBID_ENTER},
        {MB_ENTERCANCEL, {"Enter", "Cancel"}, "Enter", MBID_ENTER},
        {MB_OK | MB_HELP, {"OK", "Help"}, "Help", MBID_HELP},
    };
    for (const ButtonSetCase& c : cases) {
        SCOPED_TRACE(c.press);
        std::vector<std::string> seen;
        // The step is defined anew in each turn because its lambda refers to that turn's own seen
        // list, which dies with the turn.
        defineStep("list-buttons", [&] {
            seen.clear();
            // With no box open the list stays empty, and the comparison below fails instead of a
            // null box being read.
            if (auto box = findOpenBox())
                for (const auto& b : box->buttons) seen.push_back(b.text);
            return std::string{};
        });
        script({"list-buttons", std::string("answer ") + c.press});
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Text", "Caption", 0, c.style), c.answer);
        EXPECT_EQ(seen, c.buttons);
        // Zero shows that the run was not ended by a failing step.
        EXPECT_EQ(session.endCode(), 0) << session.endMessage();
    }
}

TEST_F(MessageBoxTest, EnterPressesTheDefaultButtonAndEscCancelsWhereItCan) {
    struct Case {
        ULONG style;
        const char* key;
        ULONG answer;
    };
    const std::vector<Case> cases{
        {MB_YESNO, "Enter", MBID_YES},
        {MB_YESNO | MB_DEFBUTTON2, "Enter", MBID_NO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "PadEnter", MBID_CANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "Enter", MBID_IGNORE},
        {MB_OKCANCEL, "Esc", MBID_CANCEL},
        {MB_OK, "Esc", MBID_OK},                      // the only button
        {MB_YESNO | MB_DEFBUTTON2, "Tab", MBID_YES},  // Tab wraps to Yes; then Enter presses it
        {MB_YESNO, "n", MBID_NO},                     // the mnemonic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        script({std::string("key ") + c.key});
        // Tab merely moves the focus and leaves the box open, so a second key is needed to answer
        // it. Both are queued before the box opens.
        if (std::string(c.key) == "Tab") script({"key Enter"});
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Sure?", "Question", 0, c.style | MB_QUERY), c.answer);
    }
}

TEST_F(MessageBoxTest, EscInAYesNoBoxIsIgnored) {
    // A Yes/No box has no Cancel for Esc to press. The expect-box step proves that the box is
    // still there after Esc, and only then is it answered.
    script({"key Esc", "expect-box \"Save\"", "answer No"});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Save the file?", "", 0, MB_YESNO), MBID_NO);
    EXPECT_EQ(session.endCode(), 0) << session.endMessage();
}

TEST_F(MessageBoxTest, ScriptsFindTheBoxByTheTextItShows) {
    // The first step matches on a part of the text and passes. The second finds no match, which
    // ends the run, so the box returns MBID_ERROR without a button having been pressed.
    script({"expect-box \"not acceptable\"", "expect-box \"nothing like it\""});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Password is not acceptable !", "Check", 0, MB_OK),
              MBID_ERROR);
    EXPECT_EQ(session.endCode(), kExitScriptFailed);
    EXPECT_NE(session.endMessage().find("Password is not acceptable !"), std::string::npos)
        << session.endMessage();
    // The run being over, the quit that ended the box stays for the caller's loop.
    EXPECT_FALSE(findOpenBox());
}

TEST_F(MessageBoxTest, ABoxWaitingWithNoScriptLeftSaysWhatItWaitsFor) {
    // Nothing is queued, so the wait itself ends the run instead of hanging the test.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, main, "Changes have been made !", "Exit", 0, MB_YESNO), MBID_ERROR);
    EXPECT_EQ(session.endCode(), kExitWaitingWithNoScript);
    EXPECT_NE(session.endMessage().find("Changes have been made !"), std::string::npos)
        << session.endMessage();
}

TEST_F(MessageBoxTest, OnlyTheOwnersWindowIsLockedUnlessTheBoxIsSystemModal) {
    WinRegisterClass(session.hab(), "Other", WinDefWindowProc, 0, 0);
    // A second top-level window that does not own the box; it tells the two kinds of modality
    // apart.
    const HWND other = WinCreateWindow(HWND_DESKTOP, "Other", "", WS_VISIBLE, 100, 100, 100, 100, NULLHANDLE,
                                       HWND_TOP, 2, nullptr, nullptr);
    struct Seen {
        bool mainEnabled, otherEnabled;
    } seen{};
    defineStep("look", [&] {
        // The comparisons yield plain bools, which the braces accept without a narrowing
        // conversion.
        seen = {WinIsWindowEnabled(main) != 0, WinIsWindowEnabled(other) != 0};
        return std::string{};
    });
    script({"look", "answer OK"});
    WinMessageBox(HWND_DESKTOP, main, "application modal", "", 0, MB_OK);
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_TRUE(seen.otherEnabled);
    // The step stays defined, so it is only queued again; it overwrites seen with the state under
    // the second box.
    script({"look", "answer OK"});
    WinMessageBox(HWND_DESKTOP, main, "system modal", "", 0, MB_OK | MB_SYSTEMMODAL);
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_FALSE(seen.otherEnabled);
    // Afterwards both take input again and the focus is back where it was.
    EXPECT_TRUE(WinIsWindowEnabled(main));
    EXPECT_TRUE(WinIsWindowEnabled(other));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), main);
}

TEST_F(MessageBoxTest, TheBoxStaysInFrontOfWindowsRaisedWhileItIsOpen) {
    WinRegisterClass(session.hab(), "Other", WinDefWindowProc, 0, 0);
    // Starts at the bottom and is as large as the screen, so it would cover the box entirely if
    // raising it put it in front.
    const HWND other = WinCreateWindow(HWND_DESKTOP, "Other", "", WS_VISIBLE, 0, 0, 640, 480, NULLHANDLE,
                                       HWND_BOTTOM, 2, nullptr, nullptr);
    HWND topAfterRaise;
    defineStep(
        "raise-other",
        [&] {
            // SWP_ZORDER alone is given, so the zeros for position and size are ignored.
            WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
            WinPostMsg(other, WM_NULL, MPVOID, MPVOID);  // something for the loop to take
            return std::string{};
        },
        true);
    defineStep("look", [&] {
        topAfterRaise = WinQueryWindow(HWND_DESKTOP, QW_TOP);
        return std::string{};
    });
    HWND box;
    defineStep("which", [&] {
        box = findOpenBox()->hwnd;
        return std::string{};
    });
    // The order matters: the box's handle is noted first, then the loop handles the raise, and
    // only then is the top window read.
    script({"which", "raise-other", "look", "answer OK"});
    WinMessageBox(HWND_DESKTOP, main, "in front", "", 0, MB_OK);
    EXPECT_EQ(topAfterRaise, box);
}

TEST_F(MessageBoxTest, OnlyAMoveableBoxFollowsItsTitleBar) {
    for (const bool moveable : {true, false}) {
        SCOPED_TRACE(moveable);
        SWP before{}, after{};
        defineStep(
            "drag-title",
            [&] {
                const HWND box = findOpenBox()->hwnd;
                // The position is taken before any event is injected, so the difference measured
                // later is the drag alone.
                WinQueryWindowPos(box, &before);
                const RECTL t = windowScreenRect(WinWindowFromID(box, FID_TITLEBAR));
                const POINTL from{(t.xLeft + t.xRight) / 2, (t.yBottom + t.yTop) / 2};
                injectMouse({MouseAction::Move, 1, from, 0});
                injectMouse({MouseAction::Down, 1, from, 0});
                // Screen coordinates grow upwards from the bottom left, so this drags 30 to the
                // left and 20 up. Move, press, move and release form one whole drag.
                injectMouse({MouseAction::Move, 1, {from.x - 30, from.y + 20}, 0});
                injectMouse({MouseAction::Up, 1, {from.x - 30, from.y + 20}, 0});
                return std::string{};
            },
            true);
        // Measured in a step of its own, because the injected events take effect only when the
        // loop handles them after the dragging step.
        defineStep("measure", [&] {
            WinQueryWindowPos(findOpenBox()->hwnd, &after);
            return std::string{};
        });
        script({"drag-title", "measure", "answer OK"});
        WinMessageBox(HWND_DESKTOP, main, "drag me", "Title", 0, MB_OK | (moveable ? MB_MOVEABLE : 0));
        EXPECT_EQ(after.x - before.x, moveable ? -30 : 0);
        EXPECT_EQ(after.y - before.y, moveable ? 20 : 0);
    }
}

TEST_F(MessageBoxTest, EveryBoxIsTraced) {
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    setTraceFile(trace);
    script({"answer No"});
    WinMessageBox(HWND_DESKTOP, main, "Do you want to exit with out saving the file ?",
                  "Changes have been made !", 0, MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2);
    // Tracing is detached before the file is read and closed, so nothing can write to a closed
    // stream later.
    setTraceFile(nullptr);
    // C requires a repositioning between writing to a stream and reading from it; this also goes
    // back to the start.
    std::rewind(trace);
    std::string all;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, trace)) all += buffer;
    std::fclose(trace);
    // The trace puts the caption before the text, the reverse of the argument order of
    // WinMessageBox.
    EXPECT_NE(
        all.find(
            "msgbox open \"Changes have been made !\" \"Do you want to exit with out saving the file ?\" "
            "buttons=Yes,No"),
        std::string::npos)
        << all;
    EXPECT_NE(all.find("msgbox answer No"), std::string::npos) << all;
}

TEST_F(MessageBoxTest, ABoxForAWindowThatIsGoneIsAnError) {
    // The owner did exist once, so this covers a stale handle and not a null one.
    const HWND gone = WinCreateWindow(HWND_DESKTOP, "TestMain", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 3,
                                      nullptr, nullptr);
    WinDestroyWindow(gone);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, gone, "text", "", 0, MB_OK), MBID_ERROR);
}

TEST_F(MessageBoxTest, LongTextsWrapInsideTheScreen) {
    std::string text;
    // Makes 270 characters: ten words of 6 and thirty of 7, each counted with its blank.
    for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
    RECTL rect{};
    defineStep("measure", [&] {
        rect = windowScreenRect(findOpenBox()->hwnd);
        return std::string{};
    });
    script({"measure", "answer OK"});
    WinMessageBox(HWND_DESKTOP, main, text.c_str(), "", 0, MB_OK);
    EXPECT_GE(rect.xLeft, 0);
    EXPECT_LE(rect.xRight, 640);
    EXPECT_GT(rect.yTop - rect.yBottom, 3 * 13);  // several lines
}

// Splits at any white space and treats a run of it as one gap, so a text compares equal however
// its lines were broken.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST_F(MessageBoxTest, WrappingKeepsEveryWordAndTheBlanksTheTextStartsWith) {
    std::string many;
    for (int i = 0; i < 40; ++i) many += "word" + std::to_string(i) + " ";
    const std::string cases[] = {
        "   abc def",
        " abc def ghi jkl mno",
        many,
        "    " + many,  // a Hebrew field's display text starts with the value's trailing blanks
        std::string(120, 'x') + " tail",  // a word wider than the box
    };
    for (const std::string& text : cases) {
        std::string shown;
        RECTL area{};
        defineStep("read", [&] {
            const HWND label = WinWindowFromID(findOpenBox()->hwnd, 0xfffe);
            // The longest case has 274 characters, so the buffer also has room for the added line
            // breaks.
            char buf[1024] = {};
            WinQueryWindowText(label, sizeof buf, buf);
            shown = buf;
            area = windowScreenRect(label);
            return std::string{};
        });
        script({"read", "answer OK"});
        WinMessageBox(HWND_DESKTOP, main, text.c_str(), "", 0, MB_OK);
        std::string joined;
        std::istringstream lines(shown);
        int count = 0;
        // count ends as the number of lines. Each line must fit the label's width, and a blank
        // replaces its break so that words of neighbouring lines do not run together.
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_LE(controlTextWidth(line), area.xRight - area.xLeft) << "[" << line << "]";
            joined += line + " ";
        }
        EXPECT_LE(count * controlLineHeight(), area.yTop - area.yBottom) << text;
        // The number of leading blanks: 3 for "   abc def", and 0 for the wide word, where two
        // empty strings are compared.
        const std::size_t lead = text.find_first_not_of(' ');
        EXPECT_EQ(shown.substr(0, lead), text.substr(0, lead)) << "the leading blanks stay";
        // The wide word is split over lines, so its word list cannot match. Its letters are
        // counted instead; " tail" adds no x.
        if (text[0] == 'x')
            EXPECT_EQ(std::count(shown.begin(), shown.end(), 'x'), 120)
                << "the long word goes on over the lines";
        else
            EXPECT_EQ(wordsOf(joined), wordsOf(text)) << text;
    }
}

}  // namespace
}  // namespace pm::test
