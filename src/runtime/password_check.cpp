/*
 * Asks for two passwords, looks them up in the users file and, on a match, stores the user's work
 * code where the menu conditions read it. ExecPassWrd runs the dialog and decides whether the road
 * goes on; PASSWORDDLGBOX collects the fields and calls CheckWorkCode, which reads the file and
 * reports its own errors. The dialog procedure and ExecPassWrd share one DialogOutcome through
 * gDialog, set only while the dialog is up. A check gives 0 for a match, 1 for no match and 2 for
 * an unusable file, and only 1 keeps the dialog open.
 */
#include "runtime/password_check.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pm/controls/entry_field.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/message_box.h"
#include "pm/os/dos_path.h"
#include "runtime/menu_road.h"
#include "runtime/string_table.h"
#include "runtime/task_run.h"
#include "runtime/users_file.h"
#include "screens/message_box.h"
#include "task/environment.h"

namespace runtime {

namespace {

constexpr short kTextUsersMissing = 7;
constexpr short kTextUsersNotOpen = 8;
constexpr short kTextUsersInputError = 9;
constexpr short kTitleCheckEnvironment = 10;
constexpr short kTitleNotAcceptable = 14;
constexpr short kTextTryAgain = 15;
// A CheckWorkCode result, beside 0 for a match and 1 for no match.
constexpr short kUsersFileProblem = 2;

std::string stringText(short id) {
    char text[kStringBufferSize];
    GetString(id, text);
    return text;
}

// Both numbers are string table ids, the text first and then the title.
void box(pm::HWND owner, short text, short title) {
    screens::showMessageBox(pm::HWND_DESKTOP, owner, stringText(text), stringText(title), 0,
                            pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
}

// The dialog's outcome, for ExecPassWrd (one dialog at a time).
struct DialogOutcome {
    _Password entered;
    // Starts as "no match", so a cancel before any attempt is not taken for a users file problem.
    short check = 1;  // the last CheckWorkCode result
};
// Points at a local of ExecPassWrd, so it is reset to null before that function returns.
DialogOutcome* gDialog = nullptr;

// Passwords leave memory as soon as they have been compared.
void forget(_Password& p) {
    std::fill(std::begin(p.cUser), std::end(p.cUser), '\0');
    std::fill(std::begin(p.cGenerl), std::end(p.cGenerl), '\0');
}

// The field is padded with blanks to kPasswordSize, since the lookup is given the full width and
// no length: "ABC" becomes ABC followed by blanks.
void readPassword(pm::HWND dialog, pm::USHORT field, char (&out)[9]) {
    // Zero-filled with one byte to spare, so strlen below stops at kPasswordSize at the latest and
    // the copy fits.
    char typed[kPasswordSize + 1] = {};
    TextInBoxEntryField(dialog, field, kPasswordSize, typed, kEntryReadText);
    std::memset(out, ' ', kPasswordSize);
    out[kPasswordSize] = '\0';
    std::memcpy(out, typed, std::strlen(typed));
    std::fill(std::begin(typed), std::end(typed), '\0');
}

}  // namespace

// For kEntryReadText the buffer must hold limit + 1 characters. The other operations do not write
// to text, and an unknown one does nothing.
void TextInBoxEntryField(pm::HWND dialog, pm::USHORT field, short limit, char* text, short operation) {
    switch (operation) {
        case kEntrySetLimit:
            pm::WinSendDlgItemMsg(dialog, field, pm::EM_SETTEXTLIMIT,
                                  pm::MPFROMSHORT(static_cast<pm::USHORT>(limit)), pm::MPVOID);
            pm::WinSetDlgItemText(dialog, field, "");
            break;
        case kEntrySetText:
            pm::WinSetDlgItemText(dialog, field, "");
            pm::WinSetDlgItemText(dialog, field, text);
            // Selects the whole text, so that the first key typed replaces it.
            pm::WinSendDlgItemMsg(dialog, field, pm::EM_SETSEL, pm::MPFROM2SHORT(0, 0x7fff), pm::MPVOID);
            break;
        case kEntryReadText:
            // One more than the limit, for the terminating null.
            pm::WinQueryDlgItemText(dialog, field, limit + 1, text);
            break;
        default:
            break;
    }
}

// On a match, entered also receives the work code and the user's name. A result of 2 has already
// been shown in a box; a result of 1 has not, and is left for the dialog to report.
short CheckWorkCode(_Password& entered) {
    const pm::HWND owner = menuRoadState().hwndWelcomeFrame;
    std::string name = "pass.usr";
    if (task::FIndPath(name, name.size()) != 0) {
        box(owner, kTextUsersMissing, kTitleCheckEnvironment);
        return kUsersFileProblem;
    }
    const auto path = pm::resolveForReading(name);
    std::ifstream in;
    if (path) in.open(*path, std::ios::binary);
    if (!in) {
        box(owner, kTextUsersNotOpen, kTitleCheckEnvironment);
        return kUsersFileProblem;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (in.bad()) {
        box(owner, kTextUsersInputError, kTitleCheckEnvironment);
        return kUsersFileProblem;
    }
    // The spans carry no terminator, so both fields must already be padded to their full width, as
    // readPassword does.
    const UserLookupResult found =
        lookupUser(bytes, std::span<const char, kPasswordSize>(entered.cUser, kPasswordSize),
                   std::span<const char, kPasswordSize>(entered.cGenerl, kPasswordSize));
    switch (found.outcome) {
        case UserLookup::Match: {
            entered.sWorkCode = found.sWorkCode;
            // The record number counts whole records from 0, so record 2 starts at 2 *
            // kUserRecordSize. subspan and first rely on that record lying inside the bytes read.
            const _Record r = decodeUserRecord(std::span<const std::uint8_t>(bytes)
                                                   .subspan(found.record * kUserRecordSize)
                                                   .first<kUserRecordSize>());
            entered.userName = paddedText(r.cRemark, sizeof r.cRemark);
            return 0;
        }
        case UserLookup::NoMatch:
            return 1;
        // Leaves the switch for the box below, the same text as for a failed read.
        case UserLookup::InputError:
            break;
    }
    box(owner, kTextUsersInputError, kTitleCheckEnvironment);
    return kUsersFileProblem;
}

pm::MRESULT PASSWORDDLGBOX(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_INITDLG: {
            // Each dialog starts with empty passwords, no user name and a default work code.
            if (gDialog) gDialog->entered = {};
            char empty[1] = {};
            for (const pm::USHORT field : {kUserPasswordField, kGeneralPasswordField}) {
                TextInBoxEntryField(hwnd, field, kPasswordSize, empty, kEntrySetLimit);
                TextInBoxEntryField(hwnd, field, kPasswordSize, empty, kEntrySetText);
            }
            return pm::MRESULT{};
        }
        case pm::WM_COMMAND: {
            const pm::USHORT command = pm::SHORT1FROMMP(mp1);
            if (command == kPasswordAccept || command == pm::DID_OK) {
                // Without an outcome there is nowhere to put the entry, so the command is dropped
                // and the dialog stays open.
                if (!gDialog) return pm::MRESULT{};
                _Password& p = gDialog->entered;
                readPassword(hwnd, kUserPasswordField, p.cUser);
                readPassword(hwnd, kGeneralPasswordField, p.cGenerl);
                // The check has to come before forget, which wipes the very arrays it compares.
                gDialog->check = CheckWorkCode(p);
                forget(p);
                if (gDialog->check == 1) {
                    box(hwnd, kTextTryAgain, kTitleNotAcceptable);
                    // Returning without WinDismissDlg keeps the dialog up for another try.
                    return pm::MRESULT{};
                }
                // An unusable file closes the dialog with the same answer as a cancel; ExecPassWrd
                // tells the two apart by check.
                pm::WinDismissDlg(hwnd, gDialog->check == 0 ? kPasswordAccept : kPasswordCancel);
                return pm::MRESULT{};
            }
            if (command == kPasswordCancel || command == pm::DID_CANCEL) {
                pm::WinDismissDlg(hwnd, kPasswordCancel);
                return pm::MRESULT{};
            }
            break;
        }
        default:
            break;
    }
    return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Returns 0 when the user was accepted and the menu may go on, 1 when the road is ending.
short ExecPassWrd(const _MenuStruct& line) {
    MenuRoadState& s = menuRoadState();
    const std::string bitmap = paddedText(line.sIconIDRes, sizeof line.sIconIDRes);
    if (!bitmap.empty()) {
        // Set before the dialog opens, so that the welcome window can paint the new bitmap behind
        // it.
        DrawBitmap(true);
        SaveMnuBmpFile(bitmap);
        pm::WinInvalidateRect(s.hwndWelcome, nullptr, pm::FALSE);
    }
    DialogOutcome outcome;
    gDialog = &outcome;
    // Does not return until the dialog is dismissed, so outcome outlives every use through
    // gDialog.
    const pm::ULONG answer = pm::WinDlgBox(pm::HWND_DESKTOP, s.hwndWelcomeFrame, PASSWORDDLGBOX, ZepHmod,
                                           kPasswordDialog, nullptr);
    gDialog = nullptr;
    forget(outcome.entered);
    // What the dialog covered is the welcome window's to paint again.
    pm::WinInvalidateRect(s.hwndWelcome, nullptr, pm::TRUE);
    if (answer == kPasswordAccept) {
        // A line whose sResult is outside the table, such as -1, still signs the user on but
        // stores no work code.
        if (line.sResult >= 0 && line.sResult < kMenuConditionVariables)
            s.VirCheckVariable[static_cast<std::size_t>(line.sResult)] = outcome.entered.sWorkCode;
        s.signedOnUser = outcome.entered.userName;
        pm::traceLine("password: accepted, work code " + std::to_string(outcome.entered.sWorkCode));
        return 0;
    }
    // The menu program ends. A users file that cannot be used is the installation's fault: say so
    // in the exit status; a user's cancel is an ordinary end. (A dialog the script's end closed has
    // ended the road already.)
    if (outcome.check == kUsersFileProblem && answer != pm::DID_ERROR) {
        endMenuRoad(kExitConfiguration,
                    "rzephon: the users file pass.usr cannot be used; the menu program ends");
    } else {
        pm::traceLine("password: not given; the menu program ends");
        endMenuRoad(kExitOk, "");
    }
    // WM_QUIT makes WinGetMsg return false, so a loop that is waiting for input ends too.
    pm::WinPostQueueMsg(hmq, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
    return 1;
}

std::string signedOnUser() {
    return menuRoadState().signedOnUser;
}

}  // namespace runtime
