/*
 * Opens input on several subscreens at once. rDialog scans forward to the end-dialog command,
 * lists the Accept commands whose conditions hold, marks their subscreens for input and posts the
 * focus choice to the desktop. The list then stays alive until the interpreter, when the input
 * ends, asks sDialogPC which Accept belongs to the subscreen and clears it.
 */
#include "interp/dialog.h"

#include <new>

#include "interp/app_messages.h"
#include "interp/command_support.h"
#include "interp/desktop_link.h"
#include "interp/exec_window.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "interp/table_texts.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "task/interp_state.h"
#include "task/task_tables.h"

namespace interp {

_DlgSubscrnStrct* pDlgSubscrnList = nullptr;
std::int16_t sNmbDlgAccept = 0;
std::int16_t sForseSS = -10;
std::int16_t sForseAS = 0;

namespace {

// Index of the first OP_END_DIALOG from `from` on, or the end of the command list.
int scanEnd(int from) {
    const int count = commandCount();
    int pc = from;
    while (pc < count && task::pCommandsCtl[pc].sCmdOpCode != OP_END_DIALOG) ++pc;
    return pc;
}

bool qualifies(int pc) {
    // Indexes the command list directly, so pc must already be in range; rDialog keeps it below
    // the scan's stop.
    return task::pCommandsCtl[pc].sCmdOpCode == OP_ACCEPT && CheckCmdCondition(static_cast<short>(pc)) == 1;
}

bool subscreenInList(short subscreen) {
    for (int i = 0; i < sNmbDlgAccept; ++i)
        if (pDlgSubscrnList[i].sDialogSubscreen == subscreen) return true;
    return false;
}

}  // namespace

short rDialog(short sParam1, short sProgramCounter, pm::HWND hwndKltDesktop) {
    sNmbDlgAccept = 0;
    const int stop = scanEnd(sProgramCounter);
    int qualifying = 0;
    // This pass only counts, to size the array. The second pass repeats the same test with no flag
    // changed in between, so its entries fit.
    for (int pc = sProgramCounter; pc < stop; ++pc)
        if (qualifies(pc)) ++qualifying;
    if (qualifying == 0) return static_cast<short>(stop);

    ClearDlgSubscreenList();
    pDlgSubscrnList = new (std::nothrow) _DlgSubscrnStrct[static_cast<std::size_t>(qualifying)];
    if (!pDlgSubscrnList) {
        showBox(pm::HWND_DESKTOP, tableText(kTextNoMemoryForDialog), "", kBoxOk | kBoxIconHand);
        pm::WinPostMsg(hwndKltDesktop, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
        return -2;
    }
    for (int pc = sProgramCounter; pc < stop; ++pc) {
        if (!qualifies(pc)) continue;
        pDlgSubscrnList[sNmbDlgAccept].sProgramCounter = static_cast<std::int16_t>(pc);
        pDlgSubscrnList[sNmbDlgAccept].sDialogSubscreen = task::pCommandsCtl[pc].sParam1;
        ++sNmbDlgAccept;
    }

    for (int s = 0; s < task::MAX_SUBSCREENS; ++s) {
        task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[s];
        // For a subscreen listed once, the refresh mark ends as 1 just where the input state
        // changes: open before and listed now goes from 1 to 0, newly opened from 0 to 1, and one
        // that closes stays 1.
        sub.SSNeedsInputRfrsh = sub.sIsInputAble ? 1 : 0;
        sub.sIsInputAble = 0;
    }
    for (int i = 0; i < sNmbDlgAccept; ++i) {
        const short s = pDlgSubscrnList[i].sDialogSubscreen;
        task::_DSKTPWINCTL* win = subscreenWindow(s);
        if (!win || !win->hwndLineWnd) {
            AcceptDisplay("Accept");
            continue;
        }
        task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[s];
        sub.sIsInputAble = 1;
        sub.SSNeedsInputRfrsh = sub.SSNeedsInputRfrsh ? 0 : 1;
        win->sIsInputAble = 1;
    }

    int k = -1;
    if (sParam1 != -1) {
        const std::int32_t v = truncToLong(fieldNumber(sParam1));
        // With three entries, 2 picks the second, 4 and negative values pick none, and 0 keeps the
        // earlier choice if it is listed.
        k = v < 0 ? -1 : (v > 32767 ? 32767 : static_cast<int>(v));
    }
    if (k == -1 || k > sNmbDlgAccept) {
        sForseSS = -10;
        sForseAS = 0;
    } else if (k >= 1) {
        PendingSSId = -2;
        ActiveSubScreen = -2;
        PendingLineId = -2;
        PendingLineType = ' ';
        sForseSS = pDlgSubscrnList[k - 1].sDialogSubscreen;
        sForseAS = 1;
    } else if (!(sForseAS == 1 && subscreenInList(sForseSS))) {
        // Selector 0 keeps the previous dialog's focus choice only while that subscreen takes part in
        // this dialog too; anything else would send the desktop to a subscreen that is not open.
        sForseSS = -10;
        sForseAS = 0;
    }

    // The refresh is sent, so it finishes while AcceptIsOn is 0; AM_ACCEPT is posted and handled
    // later, with the flag back at 1.
    task::AcceptIsOn = 0;
    pm::WinSendMsg(hwndKltDesktop, AM_REFRESH_INPUT, pm::MPVOID, pm::MPVOID);
    task::AcceptIsOn = 1;
    postOrReport(hwndKltDesktop, AM_ACCEPT,
                 pm::MPFROM2SHORT(static_cast<pm::USHORT>(sForseSS), static_cast<pm::USHORT>(sForseAS)),
                 pm::MPVOID, "rDialog( ) - AM_ACCEPT");
    return -1;
}

short sDialogPC(short sActiveSubscreen) {
    for (int i = 0; i < sNmbDlgAccept && pDlgSubscrnList; ++i)
        if (pDlgSubscrnList[i].sDialogSubscreen == sActiveSubscreen)
            return pDlgSubscrnList[i].sProgramCounter;
    return -1;
}

void ClearDlgSubscreenList() {
    delete[] pDlgSubscrnList;
    // Pointer and count are cleared together, since the loops over the list take the count as
    // their bound.
    pDlgSubscrnList = nullptr;
    sNmbDlgAccept = 0;
}

void resetDialogState() {
    ClearDlgSubscreenList();
    sForseSS = -10;
    sForseAS = 0;
}

}  // namespace interp
