/*
 * Drives the password dialog and a hand-made dialog through their real modal loops with scripted
 * input. Each script is queued first, because WinDlgBox and WinProcessDlg return only once the
 * dialog has ended. The dialog procedures are plain functions without a context argument, so they
 * reach the running test through the file-level pointers run and seen. Those pointers must be set
 * before a dialog is created and stay valid until it is destroyed.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs_fixture.h"
#include "pm/controls/button.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/static_text.h"

namespace pm::test {
namespace {

using DialogTest = DialogsTest;

// What the password dialog's procedure saw, the way the menu shell's own procedure works with it.
struct PasswordRun {
    std::string user, general;
    ULONG initParam = 0;
    int initDialogs = 0;
};
// Must point at a live PasswordRun before PasswordProc gets its first message. The fixture below
// sets and clears it.
PasswordRun* run = nullptr;

MRESULT PasswordProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            ++run->initDialogs;
            // For WM_INITDLG, mp2 carries the creation parameter given to WinDlgBox. It is read
            // without a check, so a caller must pass the address of a ULONG, as open() does.
            run->initParam = *static_cast<ULONG*>(PVOIDFROMMP(mp2));
            // A limit of 8 cuts typed input: of the 11 characters in "generalpw99" the field keeps
            // "generalp".
            WinSendDlgItemMsg(dlg, 4020, EM_SETTEXTLIMIT, MPFROMSHORT(8), MPVOID);
            WinSendDlgItemMsg(dlg, 4040, EM_SETTEXTLIMIT, MPFROMSHORT(8), MPVOID);
            // FALSE says that the procedure set no focus of its own, so the dialog gives it to the
            // first field that takes input.
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case 4110: {
                    char buffer[32];
                    // Both fields are read before the dismissal, while their windows surely exist.
                    // 32 bytes leave ample room for 8 characters and the terminator.
                    WinQueryDlgItemText(dlg, 4020, sizeof buffer, buffer);
                    run->user = buffer;
                    WinQueryDlgItemText(dlg, 4040, sizeof buffer, buffer);
                    run->general = buffer;
                    WinDismissDlg(dlg, 4110);
                    return MRESULT{};
                }
                // Esc arrives as DID_CANCEL and the CANCEL button as 4120. Both end with 4120, so
                // callers of open() need to know just one cancel value.
                case 4120:
                case DID_CANCEL:
                    WinDismissDlg(dlg, 4120);
                    return MRESULT{};
                // Other commands stop here, because WinDefDlgProc would answer a WM_COMMAND by
                // dismissing the dialog.
                default:
                    return MRESULT{};
            }
        default:
            return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

class PasswordDialogTest : public DialogsTest {
  protected:
    PasswordDialogTest() { run = &state; }
    ~PasswordDialogTest() override { run = nullptr; }
    // Blocks until the procedure dismisses the dialog and returns the value given to
    // WinDismissDlg. Because the call is modal, the local param outlives every use of its address.
    // Queue the script before calling this.
    ULONG open() {
        ULONG param = 4242;
        return WinDlgBox(HWND_DESKTOP, main, PasswordProc, 0, 4000, &param);
    }
    PasswordRun state;
};

TEST_F(PasswordDialogTest, KeyboardAloneFillsBothPasswordsAndAccepts) {
    script({"type \"alpha\"", "key Tab", "type \"generalpw99\"", "key Enter"});
    EXPECT_EQ(open(), 4110u);
    EXPECT_EQ(state.user, "alpha");
    EXPECT_EQ(state.general, "generalp");  // the limit the procedure set
    EXPECT_EQ(state.initDialogs, 1);
    EXPECT_EQ(state.initParam, 4242u);
}

TEST_F(PasswordDialogTest, BothEntryFieldsAreUnreadableAndAcceptIsTheDefault) {
    HWND dlg;
    defineStep("look", [&] {
        dlg = findOpenBox()->hwnd;
        return std::string{};
    });
    script({"look", "answer CANCEL"});
    EXPECT_EQ(open(), 4120u);
    // The dialog is gone now; its template says what it had.
    const DialogTemplate* t = findDialogTemplate(0, 4000);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->title, "PASSWORD");
    int unreadable = 0, defaults = 0;
    for (const DialogItemTemplate& item : t->items) {
        if (std::strcmp(item.windowClass, WC_ENTRYFIELD) == 0 && (item.style & ES_UNREADABLE)) ++unreadable;
        // The defaults are counted and not just looked for, so a second default button would fail
        // the test too.
        if (std::strcmp(item.windowClass, WC_BUTTON) == 0 && (item.style & BS_DEFAULT)) {
            EXPECT_EQ(item.id, 4110);
            ++defaults;
        }
    }
    EXPECT_EQ(unreadable, 2);
    EXPECT_EQ(defaults, 1);
}

// All cases share one state that is not reset between them. Cancelled runs leave it alone, while
// an accepted run overwrites both strings: the third case stores "u" as user, and the last one
// replaces it with an empty user and "g".
TEST_F(PasswordDialogTest, EscCancelsAndTheButtonsAnswerByTheirText) {
    struct Case {
        std::vector<std::string> steps;
        ULONG result;
    };
    const std::vector<Case> cases{
        {{"type \"x\"", "key Esc"}, 4120},
        {{"answer CANCEL"}, 4120},
        {{"type \"u\"", "answer ACCEPT"}, 4110},
        {{"key Tab", "key Tab", "key Tab", "key Enter"}, 4120},  // Tab to CANCEL, Enter presses it
        {{"key Alt+G", "type \"g\"", "key Enter"}, 4110},        // the mnemonic of the label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.front());
        // The steps are queued directly because script() takes an initializer list, which cannot
        // be made from a vector.
        for (const std::string& step : c.steps) ASSERT_EQ(session.queue(step), "");
        EXPECT_EQ(open(), c.result);
    }
    // The last case typed into the general password through the label's mnemonic.
    EXPECT_EQ(state.general, "g");
    EXPECT_EQ(state.user, "");
}

TEST_F(PasswordDialogTest, TheOwnerIsLockedWhileTheDialogRunsAndGetsTheFocusBack) {
    // Starts as true so that the test fails if the step never runs.
    bool ownerEnabled = true;
    std::string waits;
    defineStep("look", [&] {
        ownerEnabled = WinIsWindowEnabled(main);
        waits = describeWait();
        return std::string{};
    });
    script({"look", "key Esc"});
    open();
    EXPECT_FALSE(ownerEnabled);
    EXPECT_NE(waits.find("PASSWORD"), std::string::npos) << waits;
    EXPECT_TRUE(WinIsWindowEnabled(main));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), main);
}

TEST_F(PasswordDialogTest, TheFocusGoesBackToTheFieldThatHadIt) {
    // The focus sits on a child of main here, so merely giving it back to the owner would not
    // pass.
    const HWND field = WinCreateWindow(main, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 10, 100, 20, main, HWND_TOP,
                                       5, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, field);
    script({"key Esc"});
    EXPECT_EQ(open(), 4120u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
}

TEST_F(DialogTest, AnUnknownTemplateIsAnError) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, main, nullptr, 0, 12345, nullptr), DID_ERROR);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, main, nullptr, 0, 12345, nullptr), NULLHANDLE);
}

// A dialog of our own: two radio groups and a check box, to walk the keyboard through.
const DialogTemplate kChoices{
    900,
    "Choices",
    FCF_TITLEBAR | FCF_DLGBORDER,
    160,
    100,
    {
        {WC_STATIC, "~Size:", WS_VISIBLE | SS_TEXT | DT_MNEMONIC, 4, 84, 40, 10, 10},
        {WC_BUTTON, "Small", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 4, 72, 60, 10, 11},
        {WC_BUTTON, "Medium", WS_VISIBLE | BS_AUTORADIOBUTTON, 4, 60, 60, 10, 12},
        {WC_BUTTON, "Large", WS_VISIBLE | BS_AUTORADIOBUTTON, 4, 48, 60, 10, 13},
        {WC_BUTTON, "~Bold", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 80, 72, 60, 10, 20},
        {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN, 80, 48, 60, 12, 30},
        {WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, 20, 8, 50, 14,
         DID_OK},
        {WC_BUTTON, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 90, 8, 50, 14, DID_CANCEL},
    }};

// The starting values are ones the controls do not report, which shows whether OK was handled: -1
// is a real radio answer (none chosen), and a check state lies between 0 and 2.
struct ChoicesSeen {
    SHORT radio = -2;
    USHORT bold = 9;
    std::string text;
    std::vector<USHORT> notified;
};
ChoicesSeen* seen = nullptr;

MRESULT ChoicesProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) seen->notified.push_back(SHORT1FROMMP(mp1));
    // The items are read before the message goes on to WinDefDlgProc, which dismisses the dialog
    // on a command.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        // Any button of the group can be asked. The answer is the zero-based place of the chosen
        // one, so Large gives 2; the cast to SHORT turns 0xFFFF into -1 when none is chosen.
        seen->radio =
            static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(dlg, 11, BM_QUERYCHECKINDEX, MPVOID, MPVOID)));
        seen->bold = SHORT1FROMMR(WinSendDlgItemMsg(dlg, 20, BM_QUERYCHECK, MPVOID, MPVOID));
        char buffer[64];
        WinQueryDlgItemText(dlg, 30, sizeof buffer, buffer);
        seen->text = buffer;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

TEST_F(DialogTest, ArrowsMoveInsideAGroupAndTabBetweenGroups) {
    ChoicesSeen s;
    seen = &s;
    // seen is set first because creating the dialog already sends messages to ChoicesProc.
    const HWND dlg = WinCreateDlg(HWND_DESKTOP, main, ChoicesProc, kChoices, nullptr);
    ASSERT_TRUE(dlg);
    // Down twice in the radio group chooses Large; Space on the check box; the text; Enter is OK.
    script({"key Down", "key Down", "key Tab", "key Space", "key Tab", "type \"hi\"", "key Enter"});
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    EXPECT_EQ(s.radio, 2);
    EXPECT_EQ(s.bold, 1);
    EXPECT_EQ(s.text, "hi");
    // WinProcessDlg leaves the dismissed dialog in existence, so it is destroyed here. seen is
    // cleared only afterwards, since destruction still sends messages to the procedure.
    WinDestroyWindow(dlg);
    seen = nullptr;
}

TEST_F(DialogTest, ShiftTabGoesBackAndTabIntoAFieldSelectsItsText) {
    ChoicesSeen s;
    seen = &s;
    const HWND dlg = WinCreateDlg(HWND_DESKTOP, main, ChoicesProc, kChoices, nullptr);
    ASSERT_TRUE(dlg);
    WinSetDlgItemText(dlg, 30, "old");
    // From the first item back over Cancel and OK to the entry field, whose text typing replaces.
    script({"key Shift+Tab", "key Shift+Tab", "key Shift+Tab", "type \"new\"", "key Enter"});
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    EXPECT_EQ(s.text, "new");
    // Shift+Tab never entered the radio group, and opening the dialog with the focus there chose
    // nothing.
    EXPECT_EQ(s.radio, -1);
    WinDestroyWindow(dlg);
    seen = nullptr;
}

TEST_F(DialogTest, MnemonicsPressButtonsAndLabelsLeadToTheirItem) {
    ChoicesSeen s;
    seen = &s;
    const HWND dlg = WinCreateDlg(HWND_DESKTOP, main, ChoicesProc, kChoices, nullptr);
    ASSERT_TRUE(dlg);
    // "b" outside an editor ticks Bold; Alt+S leads to the first radio button, which it chooses.
    script({"type \"b\"", "key Alt+S", "key Enter"});
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    EXPECT_EQ(s.bold, 1);
    EXPECT_EQ(s.radio, 0);
    EXPECT_NE(std::find(s.notified.begin(), s.notified.end(), 20), s.notified.end());
    WinDestroyWindow(dlg);
    seen = nullptr;
}

TEST_F(DialogTest, ItemTextAndMessagesByIdentifier) {
    // No procedure and no modal loop: the item functions work on a dialog that has merely been
    // created.
    const HWND dlg = WinCreateDlg(HWND_DESKTOP, main, nullptr, kChoices, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(WinSetDlgItemText(dlg, 30, "12345"));
    EXPECT_EQ(WinQueryDlgItemTextLength(dlg, 30), 5);
    char small[4];
    // Four bytes hold three characters and the terminator, which the returned length leaves out.
    EXPECT_EQ(WinQueryDlgItemText(dlg, 30, sizeof small, small), 3);
    EXPECT_STREQ(small, "123");
    // The cast turns -7 into 65529; TRUE has it read as signed again, giving "-7".
    EXPECT_TRUE(WinSetDlgItemShort(dlg, 30, static_cast<USHORT>(-7), TRUE));
    char buffer[16];
    WinQueryDlgItemText(dlg, 30, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "-7");
    // A missing item also empties the buffer, which still held "-7" from the call before.
    EXPECT_EQ(WinQueryDlgItemText(dlg, 999, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    // Button 12 is checked but 13 is asked, which shows that the index belongs to the group: 11 is
    // 0, 12 is 1.
    WinSendDlgItemMsg(dlg, 12, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(dlg, 13, BM_QUERYCHECKINDEX, MPVOID, MPVOID)), 1);
    WinDestroyWindow(dlg);
}

TEST_F(DialogTest, TheProgramsDialogTemplatesAllLoad) {
    for (ULONG id : {71u, 72u, 200u, 4000u}) {
        SCOPED_TRACE(id);
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, main, nullptr, 0, id, nullptr);
        ASSERT_TRUE(dlg);
        // Items numbered 0xffff are passed over; each of the others must be found as a child
        // window by its identifier.
        for (const DialogItemTemplate& item : findDialogTemplate(0, id)->items)
            if (item.id != 0xffff) {
                EXPECT_TRUE(WinWindowFromID(dlg, item.id)) << item.id;
            }
        WinDestroyWindow(dlg);
    }
}

}  // namespace
}  // namespace pm::test
