/*
 * Types, clicks and sends messages to entry fields and checks the text, the selection, the caret,
 * the clipboard and the notices the owner gets. Most tests make a focused field with field(), run
 * script steps through the session, and then query the field, while table tests repeat this with a
 * new field for each row. The clipboard, the host driver and the list of notices outlive a single
 * field, so tests set them to a known state before they rely on them.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "controls_fixture.h"
#include "pm/controls/clipboard.h"
#include "pm/controls/entry_field.h"
#include "pm/core/caret.h"
#include "pm/core/host_driver.h"

namespace pm::test {
namespace {

class EntryFieldTest : public ControlsTest {
  protected:
    HWND field(ULONG style = ES_MARGIN, LONG cx = 200, PCSZ initial = "") {
        const HWND ef = make(WC_ENTRYFIELD, initial, style, 10, 10, cx, 20, 7);
        WinSetFocus(HWND_DESKTOP, ef);
        // Also drops the EN_SETFOCUS notice that the line above causes. A test that wants to see
        // that notice must create its field with make() instead.
        heard().clear();
        return ef;
    }
    // The answer packs both ends into one result, the start in the low half and the end in the
    // high half. Equal ends mean a bare caret with nothing selected.
    std::pair<USHORT, USHORT> selection(HWND ef) {
        const MRESULT r = WinSendMsg(ef, EM_QUERYSEL, MPVOID, MPVOID);
        return {SHORT1FROMMR(r), SHORT2FROMMR(r)};
    }
};

struct EditCase {
    const char* name;
    const char* initial;
    std::vector<std::string> steps;
    const char* text;
    // Equal values stand for a caret, as after "typing appends", where both are 5.
    USHORT selFrom, selTo;
};

// The margin lies outside the rectangle the field is created with: that rectangle is the text's.
TEST_F(EntryFieldTest, TheMarginIsDrawnOutsideTheRectangleGiven) {
    const HWND ef = make(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 200, 20, 7);
    SWP swp;
    WinQueryWindowPos(ef, &swp);
    // The margin adds 3 pixels on each side: 10 - 3 = 7 for the origin, 200 + 6 = 206 and 20 + 6 =
    // 26 for the size. The field without a margin below keeps its rectangle.
    EXPECT_EQ((std::array<LONG, 4>{swp.x, swp.y, swp.cx, swp.cy}), (std::array<LONG, 4>{7, 7, 206, 26}));
    const HWND plain = make(WC_ENTRYFIELD, "", 0, 10, 40, 200, 20, 8);
    WinQueryWindowPos(plain, &swp);
    EXPECT_EQ((std::array<LONG, 4>{swp.x, swp.y, swp.cx, swp.cy}), (std::array<LONG, 4>{10, 40, 200, 20}));
}

TEST_F(EntryFieldTest, KeysEditTheTextAndMoveTheSelection) {
    // Two rows are worth tracing. In "backspace then insert", hello becomes hell with the caret at
    // 4, Left moves it to 3, and X lands there, giving helXl and a caret at 4. In "left collapses
    // a selection", characters 0 to 2 are selected and Left goes to the start, 0, not one back
    // from the caret, which would be 1.
    const std::vector<EditCase> cases{
        {"typing appends", "", {"type \"hello\""}, "hello", 5, 5},
        {"delete at home", "hello", {"key Home", "key Delete"}, "ello", 0, 0},
        {"backspace then insert",
         "hello",
         {"key End", "key Backspace", "key Left", "type \"X\""},
         "helXl",
         4,
         4},
        {"typing replaces a selection", "hello", {"key Home", "key Shift+End", "type \"ab\""}, "ab", 2, 2},
        {"overwrite mode", "hello", {"key Home", "key Insert", "type \"HE\""}, "HEllo", 2, 2},
        {"overwrite past the end appends", "ab", {"key End", "key Insert", "type \"cd\""}, "abcd", 4, 4},
        {"word left and shift+end",
         "one two",
         {"key End", "key Ctrl+Left", "key Shift+End"},
         "one two",
         4,
         7},
        {"left collapses a selection",
         "hello",
         {"key Home", "key Shift+Right", "key Shift+Right", "key Left"},
         "hello",
         0,
         0},
        {"space types a blank", "", {"type \"a\"", "key Space", "type \"b\""}, "a b", 3, 3},
        {"backspace at the start does nothing", "x", {"key Home", "key Backspace"}, "x", 0, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND ef = field(ES_MARGIN, 200, c.initial);
        for (const std::string& step : c.steps) ASSERT_EQ(session.run(step), "");
        EXPECT_EQ(text(ef), c.text);
        EXPECT_EQ(selection(ef), std::make_pair(c.selFrom, c.selTo));
        // The fields share one place and one id, so each is removed before the next is made.
        WinDestroyWindow(ef);
    }
}

TEST_F(EntryFieldTest, TheLimitKeepsOutWhatDoesNotFitAndTellsTheOwner) {
    const HWND ef = field();
    WinSendMsg(ef, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    // Tones from before would make the check for a beep below pass without one.
    session.display().clearTones();
    ASSERT_EQ(session.run("type \"abcdefg\""), "");
    EXPECT_EQ(text(ef), "abcde");
    const std::vector<USHORT> codes = codesOf(7);
    // Seven characters meet a limit of 5, so f and g are refused, with one notice for each.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_OVERFLOW), 2);
    EXPECT_FALSE(session.display().tones().empty());
    // A shorter limit cuts what is there; setting the text obeys it too.
    WinSendMsg(ef, EM_SETTEXTLIMIT, MPFROMSHORT(3), MPVOID);
    EXPECT_EQ(text(ef), "abc");
    // Text set by the program is cut to the limit of 3 as well, not refused as a whole.
    WinSetWindowText(ef, "123456");
    EXPECT_EQ(text(ef), "123");
}

struct ClipboardCase {
    const char* name;
    std::vector<std::string> steps;
    const char* text;
    const char* clipboard;
};

TEST_F(EntryFieldTest, ClipboardKeysCutCopyAndPaste) {
    // In the first row, End drops the selection before the paste; with abc still selected, the
    // paste would replace it and leave abc instead of abcabc.
    const std::vector<ClipboardCase> cases{
        {"ctrl+ins copies, shift+ins pastes",
         {"key Home", "key Shift+End", "key Ctrl+Insert", "key End", "key Shift+Insert"},
         "abcabc",
         "abc"},
        {"shift+del cuts", {"key Home", "key Shift+Right", "key Shift+Delete"}, "bc", "a"},
        {"ctrl+c and ctrl+v",
         {"key End", "key Shift+Left", "key Ctrl+C", "key Home", "key Ctrl+V"},
         "cabc",
         "c"},
        {"ctrl+x", {"key Home", "key Shift+End", "key Ctrl+X"}, "", "abc"},
        {"copy without a selection keeps the clipboard", {"key Ctrl+C"}, "abc", "old"},
    };
    for (const ClipboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard outlives the field. Without this the last row would find the abc that the
        // row before it cut, not the old text it expects to be kept.
        clipboardSetText("old");
        const HWND ef = field(ES_MARGIN, 200, "abc");
        for (const std::string& step : c.steps) ASSERT_EQ(session.run(step), "");
        EXPECT_EQ(text(ef), c.text);
        EXPECT_EQ(clipboardText(), c.clipboard);
        WinDestroyWindow(ef);
    }
}

// A display that shares the host's clipboard: cut, copy and paste go through it.
class ClipboardDisplay final : public HostDriver {
  public:
    // Keeps only a reference, so the wrapped driver must outlive this one. Input, painting, tones
    // and the pointer still go to it, and the session goes on working while this display is
    // installed.
    explicit ClipboardDisplay(HostDriver& inner) : inner_(inner) {}
    bool waitForInput() override { return inner_.waitForInput(); }
    void present() override { inner_.present(); }
    void playTone(ULONG frequency, ULONG milliseconds) override { inner_.playTone(frequency, milliseconds); }
    void setPointer(HPOINTER pointer) override { inner_.setPointer(pointer); }
    // Answering true is what brings the two clipboard calls below into use in place of the
    // process's own text.
    bool hasClipboard() const override { return true; }
    bool setClipboardText(const std::string& text) override {
        host = text;
        return true;
    }
    std::string clipboardText() override { return host; }
    std::string host = "from the host";

  private:
    HostDriver& inner_;
};

TEST_F(EntryFieldTest, ADisplayWithAClipboardOfItsOwnTakesTheCopiesAndGivesThePastes) {
    // Differs from the text the host holds, so a paste shows which of the two clipboards it came
    // from.
    clipboardSetText("in the process");
    ClipboardDisplay display(session.display());
    setHostDriver(&display);
    const HWND ef = field(ES_MARGIN, 200, "abc");
    // EXPECT, not ASSERT, up to the point where the session's display is set back: a failing
    // ASSERT would leave the test at once, with the driver still pointing at a local object that
    // is gone.
    EXPECT_EQ(session.run({"key End", "key Shift+Insert"}), "");
    EXPECT_EQ(text(ef), "abcfrom the host");
    EXPECT_EQ(session.run({"key Home", "key Shift+Right", "key Ctrl+C"}), "");
    EXPECT_EQ(display.host, "a");
    setHostDriver(&session.display());
    // With the session's display back in place, this reads the process's own text again.
    EXPECT_EQ(clipboardText(), "in the process") << "the process's own clipboard is untouched";
}

TEST_F(EntryFieldTest, PastingTakesOneLineAndRespectsTheLimit) {
    const HWND ef = field();
    WinSendMsg(ef, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
    clipboardSetText("abcdef\nsecond line");
    ASSERT_EQ(session.run("key Shift+Insert"), "");
    // The line break ends the paste at abcdef, and the limit of 4 leaves abcd.
    EXPECT_EQ(text(ef), "abcd");
}

TEST_F(EntryFieldTest, AnUnreadableFieldNeverHandsItsTextToTheClipboard) {
    const HWND ef = field(ES_MARGIN | ES_UNREADABLE);
    clipboardSetText("before");
    ASSERT_EQ(session.run({"type \"secret\"", "key Home", "key Shift+End", "key Ctrl+Insert", "key Ctrl+X"}),
              "");
    EXPECT_EQ(clipboardText(), "before");
    // Ctrl+X must do nothing at all here: a cut that deleted without copying would lose the text.
    EXPECT_EQ(text(ef), "secret");  // the program still reads the real text
}

TEST_F(EntryFieldTest, ReadOnlyFieldsMoveTheCaretButKeepTheirText) {
    const HWND ef = field(ES_MARGIN, 200, "fixed");
    // The answer is the state before the call, so FALSE says the field could be edited until now.
    EXPECT_FALSE(WinSendMsg(ef, EM_SETREADONLY, MPFROMSHORT(TRUE), MPVOID));
    ASSERT_EQ(session.run({"key End", "type \"x\"", "key Backspace", "key Shift+Home", "key Shift+Delete"}),
              "");
    EXPECT_EQ(text(ef), "fixed");
    // Shift+Home selects backward from 5 to 0, yet the smaller end is reported first.
    EXPECT_EQ(selection(ef), std::make_pair(USHORT{0}, USHORT{5}));
    EXPECT_TRUE(WinSendMsg(ef, EM_QUERYREADONLY, MPVOID, MPVOID));
}

TEST_F(EntryFieldTest, ANarrowFieldScrollsToKeepTheCaretInView) {
    // 40 pixels less the border: four characters of the test font show.
    const HWND ef = field(ES_MARGIN, 40);
    ASSERT_EQ(session.run("type \"abcdefghij\""), "");
    const USHORT first = SHORT1FROMMR(WinSendMsg(ef, EM_QUERYFIRSTCHAR, MPVOID, MPVOID));
    // Ten characters are typed and four fit, so the first one shown must be at least 10 - 4 = 6
    // for the caret to be in view. The upper bound leaves room for a field that scrolls further
    // than it has to.
    EXPECT_GE(first, 6);
    EXPECT_LE(first, 8);
    const std::vector<USHORT> codes = codesOf(7);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_SCROLL), codes.end());
    ASSERT_EQ(session.run("key Home"), "");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(ef, EM_QUERYFIRSTCHAR, MPVOID, MPVOID)), 0);
    WinSendMsg(ef, EM_SETFIRSTCHAR, MPFROMSHORT(3), MPVOID);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(ef, EM_QUERYFIRSTCHAR, MPVOID, MPVOID)), 3);
}

TEST_F(EntryFieldTest, TheMouseSetsTheCaretAndDoubleClickSelectsAll) {
    const HWND ef = field(0, 200, "abcdef");  // no margin: text starts one pixel in
    // Takes the focus away from the field, so that the click has to bring it back.
    WinSetFocus(HWND_DESKTOP, owner);
    // Just right of the third character's middle, then just left of it.
    ASSERT_EQ(session.run(click(10 + 1 + 3 * 8 - 3, 20)), "");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ef);
    // The click is at x = 32, 21 pixels into the text. The third character spans 16 to 24 with its
    // middle at 20, so the caret goes behind it, to 3.
    EXPECT_EQ(selection(ef), std::make_pair(USHORT{3}, USHORT{3}));
    ASSERT_EQ(session.run(click(10 + 1 + 3 * 8 - 5, 20)), "");
    // Two pixels further left is 19, before the middle, so the caret goes in front of the
    // character, to 2.
    EXPECT_EQ(selection(ef), std::make_pair(USHORT{2}, USHORT{2}));
    ASSERT_EQ(session.run("dblclick 40 20"), "");
    EXPECT_EQ(selection(ef), std::make_pair(USHORT{0}, USHORT{6}));
}

TEST_F(EntryFieldTest, TheCaretFollowsTheAlignment) {
    struct Case {
        ULONG style;
        LONG caretX;
    };
    // A 102-pixel field without margin: 100 pixels inside; "ab" is 16 pixels wide, caret at its end.
    const std::vector<Case> cases{{ES_LEFT, 1 + 16}, {ES_CENTER, 1 + 42 + 16}, {ES_RIGHT, 101 - 1}};
    // Centred, the text starts (100 - 16) / 2 = 42 pixels into the inside. At the right the caret
    // would fall on 101, the border, so it is held one pixel back, at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const HWND ef = field(c.style, 102, "ab");
        ASSERT_EQ(session.run("key End"), "");
        CURSORINFO info;
        ASSERT_TRUE(WinQueryCursorInfo(HWND_DESKTOP, &info));
        EXPECT_EQ(info.hwnd, ef);
        EXPECT_EQ(info.x, c.caretX);
        WinDestroyWindow(ef);
    }
}

TEST_F(EntryFieldTest, TheOwnerHearsFocusAndChangesInOrder) {
    // Made without field(), which would set the focus and clear the notice expected first.
    const HWND ef = make(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 100, 20, 7);
    heard().clear();
    WinSetFocus(HWND_DESKTOP, ef);
    ASSERT_EQ(session.run("type \"a\""), "");
    WinSetFocus(HWND_DESKTOP, owner);
    EXPECT_EQ(codesOf(7), (std::vector<USHORT>{EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS}));
    EXPECT_TRUE(WinSendMsg(ef, EM_QUERYCHANGED, MPVOID, MPVOID));
    // Asking resets the mark, so a second question with no edit in between gets FALSE.
    EXPECT_FALSE(WinSendMsg(ef, EM_QUERYCHANGED, MPVOID, MPVOID));
}

TEST_F(EntryFieldTest, SelectionMessagesClampAndClearDeletesTheSelection) {
    const HWND ef = field(ES_MARGIN, 200, "abcdef");
    // The end, 400, lies beyond the six characters and is brought back to 6.
    WinSendMsg(ef, EM_SETSEL, MPFROM2SHORT(2, 400), MPVOID);
    EXPECT_EQ(selection(ef), std::make_pair(USHORT{2}, USHORT{6}));
    EXPECT_TRUE(WinSendMsg(ef, EM_CLEAR, MPVOID, MPVOID));
    EXPECT_EQ(text(ef), "ab");
    EXPECT_FALSE(WinSendMsg(ef, EM_CLEAR, MPVOID, MPVOID));  // nothing selected now
    EXPECT_EQ(text(ef), "ab");
}

TEST_F(EntryFieldTest, KeysTheFieldDoesNotUseGoToTheOwner) {
    struct Spy {
        // Notes key presses only, since counting releases as well would list a key twice, and
        // hands each message on to the usual owner procedure.
        static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
            if (msg == WM_CHAR && !(charMsg(mp1, mp2).fs & KC_KEYUP))
                keys().push_back(charMsg(mp1, mp2).vkey);
            return OwnerProc(hwnd, msg, mp1, mp2);
        }
        static std::vector<USHORT>& keys() {
            static std::vector<USHORT> k;
            return k;
        }
    };
    Spy::keys().clear();
    WinSubclassWindow(owner, Spy::proc);
    field();
    ASSERT_EQ(session.run({"key Tab", "key Enter", "key Esc", "key Up", "key Left", "type \"z\""}), "");
    // Left and z are missing because the field uses them itself, Left even when there is no text
    // to move through. Enter arrives as VK_NEWLINE.
    EXPECT_EQ(Spy::keys(), (std::vector<USHORT>{VK_TAB, VK_NEWLINE, VK_ESC, VK_UP}));
}

}  // namespace
}  // namespace pm::test
