/*
 * Runs an edit window as a state machine over routines that answer later. A command, click or
 * scroll checks that the window is idle (sState 100), hands a key to a routine and starts it with
 * a state number; AM_REACTIVATE then brings control to reactivate, which continues from that
 * state, often by starting the next routine. Rows live in pEditLine, and three keys (top, current,
 * chosen) tell the routines where to read on. Line numbers tie rows to keys: sCurrentTopLogLine
 * counts from 0, sChosen from 1. Script commands at the end dump the rows and click on one.
 */
#include "edit/edit_window.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "edit/edit_actions.h"
#include "edit/edit_display.h"
#include "edit/edit_services.h"
#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/backend/script_driver.h"
#include "pm/controls/frame.h"
#include "pm/controls/scroll_bar.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/beep.h"
#include "task/interp_state.h"
#include "task/task_tables.h"

namespace edit {

namespace {

using interp::AM_ASKFOCUS;
using interp::AM_BUTTON2;
using interp::AM_CREATE_FIELDS;
using interp::AM_DISPLAY_END;
using interp::AM_GIVEFOCUS;
using interp::AM_INITIALIZE;
using interp::AM_LEAVE_LINE;
using interp::AM_LINE_DEACTIVATED;
using interp::AM_REACTIVATE;
using interp::AM_REFRESH_INPUT;
using interp::AM_RESUME;

// Shared by every edit window, as the system has them.
short sPrevDispAfterPageUp = 0;
// Set when Last is started, because the flag of Previous says nothing about this walk until the
// first Previous has run; case 2 of reactivate clears it on its first answer.
bool bFirstPrevAfterLast = false;
// False while the scroll bar pages, so that the chosen line keeps its number even when it leaves
// the window. The ends of a page and of a fill set it back to true for the next action.
bool bChangeChosenLine = true;

// The edit windows alive, for the script commands.
std::vector<pm::HWND> liveWindows;

// Null before EditCreateWindow attaches the area and again after release; EditWndProc sends such
// messages to the default procedure.
_Edit_Reserv_Area* areaOf(pm::HWND hwnd) {
    return static_cast<_Edit_Reserv_Area*>(pm::WinQueryWindowPtr(hwnd, 0));
}

void refused() {
    pm::DosBeep(500, 100);
}

void failBox(const char* where) {
    interp::reportFailure({.where = where, .text = "POST FAIL", .tones = {{{200, 500}}}});
}

// The beep comes first and needs no service, so a refusal is still heard when neither the string
// table nor the message box is installed.
void warn(short message) {
    refused();
    EditScreenServices& s = editScreenServices();
    const std::string text = s.getString ? s.getString(message) : std::string();
    if (interp::runServices().messageBox)
        interp::runServices().messageBox(interp::hwndZepDesktop, text, "", pm::MB_OK | pm::MB_WARNING);
}

int rows(const _Edit_Reserv_Area* p) {
    return p->sNoOfRows;
}

// Row of the chosen line, which may lie outside the window.
int chosenRow(const _Edit_Reserv_Area* p) {
    return p->sChosen - p->sCurrentTopLogLine - 1;
}

bool chosenInWindow(const _Edit_Reserv_Area* p) {
    const int r = chosenRow(p);
    return r >= 0 && r < rows(p);
}

// Window coordinates grow upwards from the bottom edge, so row 0 has the highest base: with a
// height of 200 and rows of 20, row 0 starts at 180 and row 9 at 0.
short rowBase(const _Edit_Reserv_Area* p, int row) {
    return static_cast<short>(p->sWinHight - (row + 1) * p->sLineHight);
}

void repaint(pm::HWND hwnd) {
    pm::WinInvalidateRect(hwnd, nullptr, pm::TRUE);
}

// The top, current and chosen keys from the rows that show them.
void refreshKeys(_Edit_Reserv_Area* p) {
    const int shown = ShownRows(p);
    if (shown == 0) return;
    const int current = p->sCurrentLogLine - p->sCurrentTopLogLine;
    // A current line outside the shown rows falls back to the last shown row, the place from which
    // Next reads on.
    RowKeyToBuffer(p, current >= 0 && current < shown ? current : shown - 1, KEY_CURRENT);
    RowKeyToBuffer(p, 0, KEY_TOP);
    if (IsDisplayed(p, chosenRow(p))) RowKeyToBuffer(p, chosenRow(p), KEY_CHOSEN);
}

// State 100 is the one in which command, click and vscroll accept work, so a chain of routines has
// to end here or in stopFill; otherwise the window goes on refusing input.
void idle(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    p->sState = 100;
    p->sState1 = -1;
    repaint(hwnd);
}

void stopFill(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    // The fill leaves sCurrentLogLine one past the last line it read, and removeRow sets it up the
    // same way under mark 19. With top 0 and three lines read it goes from 3 back to 2, the last
    // line's number.
    if ((p->sState1 == 51 || p->sState1 == 19) && p->sCurrentLogLine > 0) --p->sCurrentLogLine;
    p->sState1 = -1;
    if (bChangeChosenLine && p->sChosen - 1 > p->sCurrentLogLine)
        p->sChosen = static_cast<short>(std::max(p->sCurrentLogLine + 1, 1));
    bChangeChosenLine = true;
    p->sState = 100;
    RecentreScrollBar(p);
    repaint(hwnd);
}

// Empties the rows and fills the window from the key in `type`, which becomes row 0.
void rebuildFrom(pm::HWND hwnd, _Edit_Reserv_Area* p, int type, short top) {
    if (type != KEY_TOP) {
        p->cCurTopPtr = type == KEY_CHOSEN ? p->cChosenPtr : p->cCurrentPtr;
    }
    p->cCurrentPtr = p->cCurTopPtr;
    PutKeyVal(p, KEY_TOP);
    CleanDisBuffer(p, 0, kMaxRows);
    p->sCurrentTopLogLine = p->sCurrentLogLine = std::max<short>(top, 0);
    p->sState1 = -1;
    StartAction(hwnd, p, 51, ACT_DISPLAY);
}

// What an edit goes back to when its routine fails: the window as it was, read again.
void saveForUndo(_Edit_Reserv_Area* p) {
    refreshKeys(p);
    p->savedTopKey = ShownRows(p) > 0 ? p->cCurTopPtr : std::vector<char>{};
    p->savedTop = p->sCurrentTopLogLine;
    p->savedChosen = p->sChosen;
}

void restore(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    // The chosen number goes back before the rebuild, since state 51 compares it with the top line
    // to decide whether row 0 supplies the chosen key.
    p->sChosen = p->savedChosen;
    if (p->savedTopKey.empty()) {
        p->sCurrentTopLogLine = p->sCurrentLogLine = 0;
        p->sChosen = p->sLastChosen = 1;
        EditFirst(hwnd, p);
        return;
    }
    p->cCurTopPtr = p->savedTopKey;
    rebuildFrom(hwnd, p, KEY_TOP, p->savedTop);
}

// The line window over row `row`, the action bar shut while the edit runs.
void beginEdit(pm::HWND hwnd, _Edit_Reserv_Area* p, int row) {
    p->IsBusy = true;
    p->sEditRow = static_cast<short>(row);
    EnablePullDowns(hwnd, p, false);
    // The keys of the operations would take letters from the line being typed.
    if (p->hAccel)
        pm::WinSetAccelTable(pm::WinQueryAnchorBlock(hwnd), 0, pm::WinQueryWindow(hwnd, pm::QW_PARENT));
    pm::WinSetWindowPos(p->hwndLine, pm::HWND_TOP, 0, rowBase(p, row), p->sWinWidth, p->sLineHight,
                        pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW);
    repaint(hwnd);
}

// Undoes beginEdit step by step, but leaves sEditRow alone. It does not repaint or set the state,
// so the caller goes on to restore, idle or another routine.
void endEdit(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    p->IsBusy = false;
    p->sPendingOP = 0;
    EnablePullDowns(hwnd, p, true);
    if (p->hAccel)
        pm::WinSetAccelTable(pm::WinQueryAnchorBlock(hwnd), p->hAccel,
                             pm::WinQueryWindow(hwnd, pm::QW_PARENT));
    pm::WinShowWindow(p->hwndLine, pm::FALSE);
    pm::WinSetWindowPos(p->hwndLine, pm::HWND_BOTTOM, 0, 0, 0, 0, pm::SWP_ZORDER);
    // State -2 means that the input has gone elsewhere; taking the focus then would pull it away
    // from that window.
    if (p->sFocusState != -2) pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
}

// A blank row at `row`, the rows below moving down (at the bottom edge the rows above move up).
int openRow(_Edit_Reserv_Area* p, int row) {
    const int last = rows(p) - 1;
    if (row > last) {
        LogScrlUp(p, 0, last);
        ++p->sCurrentTopLogLine;
        row = last;
    } else if (row < last) {
        LogScrlDown(p, row, last);
    }
    std::vector<char>& line = p->pEditLine[static_cast<std::size_t>(row)];
    std::fill(line.begin(), line.end(), 0);
    line.back() = 1;
    return row;
}

// The row of a deleted line goes; the rows below move up and one more line is read at the bottom.
void removeRow(pm::HWND hwnd, _Edit_Reserv_Area* p, int row) {
    LogScrlUp(p, row, rows(p) - 1);
    CleanDisBuffer(p, rows(p) - 1, rows(p));
    const int shown = ShownRows(p);
    if (shown > 0) {
        RowKeyToBuffer(p, shown - 1, KEY_CURRENT);
        PutKeyVal(p, KEY_CURRENT);
    } else {
        PutKeyVal(p, KEY_CHOSEN);
    }
    p->sCurrentLogLine = static_cast<short>(p->sCurrentTopLogLine + shown);
    // Mark 19 tells stopFill that sCurrentLogLine is one past the last line even if the first Next
    // finds nothing.
    p->sState1 = 19;
    StartAction(hwnd, p, 50, ACT_NEXT);
}

// refreshKeys takes the current key from the current line's row, and Next reads from there. The
// rows do not move until the answer arrives in state 52, so a failure at the end of the data
// leaves them untouched.
void lineDown(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    refreshKeys(p);
    PutKeyVal(p, KEY_CURRENT);
    StartAction(hwnd, p, 52, ACT_NEXT);
}

void lineUp(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    refreshKeys(p);
    PutKeyVal(p, KEY_TOP);
    StartAction(hwnd, p, 53, ACT_PREVIOUS);
}

void pageDown(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (ShownRows(p) < rows(p) || rows(p) == 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        return;
    }
    refreshKeys(p);
    // In a window of one row the index is held at 0, and Next then moves on by a whole line.
    RowKeyToBuffer(p, std::max(rows(p) - 2, 0), KEY_CURRENT);
    PutKeyVal(p, KEY_CURRENT);
    StartAction(hwnd, p, 54, ACT_NEXT);
}

void pageUp(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (ShownRows(p) == 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
        return;
    }
    refreshKeys(p);
    PutKeyVal(p, KEY_TOP);
    StartAction(hwnd, p, 55, ACT_PREVIOUS);
}

// The end of a line step: the keys from the rows, the thumb back in the middle.
void endStep(pm::HWND hwnd, _Edit_Reserv_Area* p, short moved) {
    p->sVscrollPos = static_cast<short>(p->sVscrollPos + moved);
    p->sCurrentLogLine = static_cast<short>(p->sCurrentTopLogLine + LastLineInArray(p));
    refreshKeys(p);
    p->sLastChosen = p->sChosen;
    RecentreScrollBar(p);
    idle(hwnd, p);
}

// The chosen line moves back with the rows; at the top of the numbering the numbers move instead.
void topBackOne(_Edit_Reserv_Area* p, bool chosenFollows) {
    if (p->sCurrentTopLogLine > 0) {
        --p->sCurrentTopLogLine;
        if (chosenFollows) p->sChosen = static_cast<short>(std::max(p->sChosen - 1, 1));
    } else if (!chosenFollows) {
        ++p->sChosen;
    }
}

void endPageUp(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (bChangeChosenLine) p->sChosen = static_cast<short>(p->sCurrentTopLogLine + 1);
    bChangeChosenLine = true;
    p->sCurrentLogLine = static_cast<short>(p->sCurrentTopLogLine + LastLineInArray(p));
    refreshKeys(p);
    RecentreScrollBar(p);
    idle(hwnd, p);
}

// Takes the answer of the routine started last. sState says which step was waiting, and a flag
// that is off counts as success. Fills alternate states 50 (Next) and 51 (Display) until the rows
// are full or Next fails; 52 and 53 are line steps, 54 is page down, 55, 59 and 60 page up, 16 to
// 19 the edits, and 56 and 57 read back after a locate or a delete.
void reactivate(pm::HWND hwnd, _Edit_Reserv_Area* p, pm::MPARAM mp1) {
    const short state = p->sState;
    if ((state >= 8 && state <= 10) || (state >= 16 && state <= 18))
        p->sFocusState = static_cast<short>(pm::SHORT1FROMMP(mp1));
    switch (state) {
        case 1:
            if (FlagIsOff(sGetFlagByName(p, ACT_FIRST))) {
                p->sState1 = -1;
                StartAction(hwnd, p, 50, ACT_NEXT);
            } else {
                idle(hwnd, p);
            }
            return;
        case 2: {
            // sState1 counts the steps back still to take. With 10 rows it starts at 10, and each
            // Previous lowers it by one until it reaches 0 or a Previous fails.
            const bool go = FlagIsOff(sGetFlagByName(p, ACT_LAST)) && p->sState1 >= 1 &&
                            (bFirstPrevAfterLast || FlagIsOff(sGetFlagByName(p, ACT_PREVIOUS)));
            bFirstPrevAfterLast = false;
            if (go) {
                --p->sState1;
                StartAction(hwnd, p, 2, ACT_PREVIOUS);
                return;
            }
            // With 10 rows, a failed Last leaves the count at 10 and a failed first Previous
            // leaves it at 9. In both cases there is nothing to fill from, so the walk ends here.
            if (p->sState1 >= rows(p) - 1) {
                idle(hwnd, p);
                return;
            }
            // The walk read back as far as it could: fill forwards from the record read last (a
            // Previous that failed left the fields on the first record).
            p->sChosen = static_cast<short>(rows(p));
            p->sState1 = -1;
            StartAction(hwnd, p, 51, ACT_DISPLAY);
            return;
        }
        case 3:
            DispServ(p, p->sDisplayLine);
            // State 3 serves several callers. Marks 52 and 53 say that the row came in through a
            // line step, whose counters are still to be settled; a plain Display of one row sets
            // -1 and goes idle.
            if (p->sState1 == 52 || p->sState1 == 53) {
                endStep(hwnd, p, p->sState1 == 52 ? 1 : -1);
                return;
            }
            idle(hwnd, p);
            return;
        case 8:
        case 9:
        case 10:
            if (FlagIsOff(sGetFlagByNumber(p))) {
                if (!interp::postOrReport(
                        interp::hwndCONTROL1Client, AM_RESUME, pm::MPFROMSHORT(interp::RESUME_EDIT_END),
                        pm::MPFROMSHORT(static_cast<pm::USHORT>(state - 7)),
                        interp::PostFailure{
                            .where = "EdtWin - exit", .text = "POST FAIL", .tones = {{{200, 500}}}}))
                    return;
            }
            idle(hwnd, p);
            return;
        case 16: {
            endEdit(hwnd, p);
            if (!FlagIsOff(sGetFlagByNumber(p))) {
                restore(hwnd, p);
                return;
            }
            // Rebuilt around the located line: read back as many lines as stood above it.
            GetKeyVal(p, KEY_CHOSEN);
            CleanDisBuffer(p, 0, kMaxRows);
            p->sCurrentTopLogLine = p->sCurrentLogLine = p->savedTop;
            // sState1 now holds the steps back still wanted, while sLocateBack starts again at 0
            // and counts the lines really found.
            p->sState1 = p->sLocateBack;
            p->sLocateBack = 0;
            if (p->sState1 > 0) {
                StartAction(hwnd, p, 56, ACT_PREVIOUS);
            } else {
                p->sChosen = static_cast<short>(p->sCurrentTopLogLine + 1);
                StartAction(hwnd, p, 51, ACT_DISPLAY);
            }
            return;
        }
        case 17: {
            const int row = p->sEditRow;
            endEdit(hwnd, p);
            if (!FlagIsOff(sGetFlagByNumber(p))) {
                p->IsConfirmed = false;
                restore(hwnd, p);
                return;
            }
            DispServ(p, row);
            GetKeyVal(p, KEY_CHOSEN);
            p->sCurrentLogLine = static_cast<short>(p->sCurrentTopLogLine + LastLineInArray(p));
            refreshKeys(p);
            idle(hwnd, p);
            // The next line is offered at once below the new one.
            p->IsConfirmed = true;
            // Posted, not called, so that this answer is finished and the window idle before the
            // same command runs again. IsConfirmed makes that run insert below the new line;
            // command clears it when a different entry is chosen.
            pm::WinPostMsg(hwnd, pm::WM_COMMAND,
                           pm::MPFROMSHORT(static_cast<pm::USHORT>(kEntryCommandBase + p->sEntryOperTab)),
                           pm::MPVOID);
            return;
        }
        case 18: {
            const int row = p->sEditRow;
            endEdit(hwnd, p);
            // A refused change leaves the row as it was; the fields may hold what was typed.
            if (FlagIsOff(sGetFlagByNumber(p))) DispServ(p, row);
            idle(hwnd, p);
            return;
        }
        case 19: {
            const int row = p->sEditRow;
            p->sPendingOP = 0;
            p->sEditRow = -1;
            if (!FlagIsOff(sGetFlagByNumber(p))) {
                idle(hwnd, p);
                return;
            }
            if (row == 0) {
                // The top line went: the line above it takes its row, when there is one.
                PutKeyVal(p, KEY_CHOSEN);
                StartAction(hwnd, p, 57, ACT_PREVIOUS);
                return;
            }
            // Any other row has a line above it on screen, so closing the gap and reading one line
            // at the bottom is enough.
            removeRow(hwnd, p, row);
            return;
        }
        case 56:
            if (FlagIsOff(sGetFlagByName(p, ACT_PREVIOUS))) {
                ++p->sLocateBack;
                if (--p->sState1 > 0) {
                    StartAction(hwnd, p, 56, ACT_PREVIOUS);
                    return;
                }
            }
            // If the chosen line stood in row 4 but just two lines exist above the located one,
            // sLocateBack is 2 and the chosen line becomes top + 3, that is row 2.
            p->sChosen = static_cast<short>(p->sCurrentTopLogLine + p->sLocateBack + 1);
            p->sState1 = -1;
            StartAction(hwnd, p, 51, ACT_DISPLAY);
            return;
        case 57:
            // Nothing stands above the deleted top line, so the rows below move up instead.
            if (!FlagIsOff(sGetFlagByName(p, ACT_PREVIOUS))) {
                removeRow(hwnd, p, 0);
                return;
            }
            topBackOne(p, true);
            p->sDisplayLine = 0;
            p->sState1 = -1;
            StartAction(hwnd, p, 3, ACT_DISPLAY);
            return;
        case 50: {
            const int filled = p->sCurrentLogLine - p->sCurrentTopLogLine;
            // Before anything is filled, the record just read is the one for row 0; if that row is
            // the chosen one, its key is taken from the fields now.
            if (chosenRow(p) == 0 && filled == 0) GetKeyVal(p, KEY_CHOSEN);
            if (filled < rows(p) && FlagIsOff(sGetFlagByName(p, ACT_NEXT))) {
                StartAction(hwnd, p, 51, ACT_DISPLAY);
                return;
            }
            stopFill(hwnd, p);
            return;
        }
        case 51: {
            const int row = p->sCurrentLogLine - p->sCurrentTopLogLine;
            if (row < 0 || row >= rows(p)) {
                stopFill(hwnd, p);
                return;
            }
            if (p->sChosen == p->sCurrentTopLogLine + 1 && row == 0) GetKeyVal(p, KEY_CHOSEN);
            DispServ(p, row);
            // From here sCurrentLogLine is one past the row just shown, which gives state 50 the
            // number of filled rows and the next state 51 its row. Mark 51 lets stopFill take the
            // step back.
            ++p->sCurrentLogLine;
            RowKeyToBuffer(p, row, KEY_CURRENT);
            if (row == 0) RowKeyToBuffer(p, 0, KEY_TOP);
            PutKeyVal(p, KEY_CURRENT);
            p->sState1 = 51;
            StartAction(hwnd, p, 50, ACT_NEXT);
            return;
        }
        case 52:
        case 53: {
            // One line moved: the rows rotate and the row that came in is read by Display.
            const bool down = state == 52;
            if (!FlagIsOff(sGetFlagByName(p, down ? ACT_NEXT : ACT_PREVIOUS))) {
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
                sPrevDispAfterPageUp = 0;
                idle(hwnd, p);
                return;
            }
            if (down) {
                LogScrlUp(p, 0, rows(p) - 1);
                ++p->sCurrentTopLogLine;
                // A key step from the last row marks itself with sLastChosen -1: top and chosen
                // number grow together and the mark stays on the last row. After a scroll bar step
                // the chosen number is unchanged, so the mark moves up with its line.
                if (p->sLastChosen == -1) ++p->sChosen;
            } else {
                LogScrlDown(p, 0, rows(p) - 1);
                topBackOne(p, p->sLastChosen == -1);
            }
            p->sDisplayLine = static_cast<short>(down ? rows(p) - 1 : 0);
            p->sState1 = state;
            StartAction(hwnd, p, 3, ACT_DISPLAY);
            return;
        }
        case 54: {
            if (!FlagIsOff(sGetFlagByName(p, ACT_NEXT))) {
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
                bChangeChosenLine = true;
                idle(hwnd, p);
                return;
            }
            // This must match the key chosen in pageDown: the new top lies rows - 1 lines further,
            // or one line in a window of a single row.
            const auto top = static_cast<short>(p->sCurrentTopLogLine + std::max(rows(p) - 1, 1));
            GetKeyVal(p, KEY_CURRENT);
            GetKeyVal(p, KEY_TOP);
            if (bChangeChosenLine) p->sChosen = static_cast<short>(top + 1);
            p->sCurrentTopLogLine = p->sCurrentLogLine = top;
            if (chosenInWindow(p)) GetKeyVal(p, KEY_CHOSEN);
            CleanDisBuffer(p, 0, kMaxRows);
            p->sVscrollPos = static_cast<short>(p->sVscrollPos + rows(p) - 1);
            StartAction(hwnd, p, 51, ACT_DISPLAY);
            return;
        }
        case 55:
            if (!FlagIsOff(sGetFlagByName(p, ACT_PREVIOUS))) {
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
                bChangeChosenLine = true;
                idle(hwnd, p);
                return;
            }
            // Together with the test in state 60 this gives rows - 1 lines: with 10 rows the
            // counter starts at 8, eight displays lower it to 0 and the ninth ends the page. One
            // line of the old page stays in sight, as with pageDown.
            sPrevDispAfterPageUp = static_cast<short>(rows(p) - 2);
            StartAction(hwnd, p, 60, ACT_DISPLAY);
            return;
        case 59:
            if (FlagIsOff(sGetFlagByName(p, ACT_PREVIOUS))) {
                StartAction(hwnd, p, 60, ACT_DISPLAY);
                return;
            }
            endPageUp(hwnd, p);
            return;
        case 60:
            // Lines arrive from the nearest to the farthest, so each pushes the rows down and
            // enters at row 0. Its key then becomes the top key, from which the next Previous
            // reads.
            LogScrlDown(p, 0, rows(p) - 1);
            DispServ(p, 0);
            topBackOne(p, false);
            RowKeyToBuffer(p, 0, KEY_TOP);
            PutKeyVal(p, KEY_TOP);
            if (ShownRows(p) < rows(p) || sPrevDispAfterPageUp > 0) {
                if (sPrevDispAfterPageUp > 0) --sPrevDispAfterPageUp;
                StartAction(hwnd, p, 59, ACT_PREVIOUS);
                return;
            }
            endPageUp(hwnd, p);
            return;
        default:
            // Shown again by a new Edit command: the window takes the input when it is current.
            if (static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1)) == -1) {
                p->sFocusState = -1;
                pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            }
            idle(hwnd, p);
            return;
    }
}

// Moves the mark within the window where it can. From row 0 it needs a new line from lineUp, and a
// chosen line out of sight is first brought back as row 0 without moving the choice.
void commandUp(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (!chosenInWindow(p)) {
        if (ShownRows(p) == 0) {
            refused();
            return;
        }
        rebuildFrom(hwnd, p, KEY_CHOSEN, static_cast<short>(p->sChosen - 1));
        return;
    }
    if (chosenRow(p) > 0) {
        --p->sChosen;
        repaint(hwnd);
        return;
    }
    // The -1 tells states 52 and 53 that the mark keeps its row while the lines move under it.
    p->sLastChosen = -1;
    lineUp(hwnd, p);
}

void commandDown(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (ShownRows(p) == 0) {
        refused();
        return;
    }
    if (!chosenInWindow(p)) {
        rebuildFrom(hwnd, p, KEY_CHOSEN, static_cast<short>(p->sChosen - 1));
        return;
    }
    const int r = chosenRow(p);
    // The mark moves down while a shown row lies below it and its number is under sNoOfRecords.
    // Otherwise only a mark on the window's last row scrolls; in a partly filled window there is
    // just the alarm.
    if (r + 1 < ShownRows(p) && p->sChosen < p->sNoOfRecords) {
        ++p->sChosen;
        repaint(hwnd);
    } else if (r == rows(p) - 1) {
        p->sLastChosen = -1;
        lineDown(hwnd, p);
    } else {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
    }
}

void command(pm::HWND hwnd, _Edit_Reserv_Area* p, pm::USHORT cmd) {
    if (p->sFocusState == -2) {
        pm::DosBeep(200, 500);
        if (interp::runServices().messageBox)
            interp::runServices().messageBox(interp::hwndZepDesktop, "ERROR - No focus in Edit", "",
                                             pm::MB_OK);
        return;
    }
    // One routine runs at a time: a second start would overwrite the state that the pending answer
    // needs.
    if (p->sState != 100 || p->IsBusy) {
        refused();
        return;
    }
    if (cmd == IDM_EDIT_REFRESH) {
        p->sVscrollPos = p->sCurrentTopLogLine;
        repaint(hwnd);
        return;
    }
    if (cmd < kEntryCommandBase) return;
    const auto entry = static_cast<short>(cmd - kEntryCommandBase);
    short routine = -1;
    const short action = GetOperByNumber(p, entry, &routine);
    if (action < 0) return;
    if (entry != p->sEntryOperTab) p->IsConfirmed = false;
    p->sEntryOperTab = entry;
    // The keys are taken from the rows as they stand before a command moves them; the cases below
    // hand them on with PutKeyVal.
    refreshKeys(p);
    switch (action) {
        case ACT_FIRST:
        case ACT_LAST:
            p->sCurrentTopLogLine = p->sCurrentLogLine = 0;
            p->sChosen = p->sLastChosen = 1;
            p->sVscrollPos = 0;
            EnablePullDowns(hwnd, p, true);
            if (action == ACT_FIRST) {
                EditFirst(hwnd, p);
            } else {
                p->sState1 = static_cast<short>(rows(p));
                bFirstPrevAfterLast = true;
                EditLast(hwnd, p);
            }
            return;
        case ACT_DISPLAY:
            if (!IsDisplayed(p, chosenRow(p))) {
                refused();
                return;
            }
            PutKeyVal(p, KEY_CHOSEN);
            p->sDisplayLine = static_cast<short>(chosenRow(p));
            p->sState1 = -1;
            StartRoutine(hwnd, p, 3, routine);
            return;
        case ACT_PREVIOUS:
            commandUp(hwnd, p);
            return;
        case ACT_NEXT:
            commandDown(hwnd, p);
            return;
        case ACT_EXIT:
        case ACT_EXIT_PLUS:
        case ACT_EXIT_MINUS:
            PutKeyVal(p, KEY_CHOSEN);
            // The action code itself serves as the state, and the exit cases of reactivate take
            // the answer.
            StartRoutine(hwnd, p, action, routine);
            return;
        case ACT_LOCATE:
            if (!chosenInWindow(p) || !IsDisplayed(p, chosenRow(p))) {
                warn(336);
                return;
            }
            saveForUndo(p);
            // Counted before openRow changes the rows, because the rebuilt window should have this
            // many lines above the located one.
            p->sLocateBack = static_cast<short>(chosenRow(p));
            beginEdit(hwnd, p, openRow(p, chosenRow(p)));
            PutKeyVal(p, KEY_CHOSEN);
            StartRoutine(hwnd, p, 16, routine);
            return;
        case ACT_INSERT:
        case ACT_APPEND: {
            const int shown = ShownRows(p);
            if (shown > 0 && !chosenInWindow(p)) {
                warn(324);
                return;
            }
            saveForUndo(p);
            // Append goes below the chosen line, and so does an Insert repeated after a confirmed
            // one, which keeps lines in the order they are typed. An empty window has no line to
            // go below and uses row 0.
            const bool below = shown > 0 && (action == ACT_APPEND || p->IsConfirmed);
            p->sPendingOP = static_cast<short>(below ? 2 : 1);
            const int row = openRow(p, shown == 0 ? 0 : chosenRow(p) + (below ? 1 : 0));
            p->sChosen = static_cast<short>(p->sCurrentTopLogLine + row + 1);
            beginEdit(hwnd, p, row);
            // A non-zero answer means the line window cannot start. openRow has already moved the
            // rows, so they are read again, whereas Update below moved none and just ends the
            // edit.
            if (pm::WinSendMsg(p->hwndLine, interp::AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID)) {
                refused();
                endEdit(hwnd, p);
                p->IsConfirmed = false;
                restore(hwnd, p);
                return;
            }
            StartRoutine(hwnd, p, 17, routine);
            return;
        }
        case ACT_UPDATE: {
            if (ShownRows(p) == 0 || !chosenInWindow(p)) {
                warn(320);
                return;
            }
            const int row = chosenRow(p);
            p->sPendingOP = 3;
            // The line window shows the row being changed.
            RowToFields(p, row);
            beginEdit(hwnd, p, row);
            if (pm::WinSendMsg(p->hwndLine, interp::AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID)) {
                refused();
                endEdit(hwnd, p);
                return;
            }
            PutKeyVal(p, KEY_CHOSEN);
            StartRoutine(hwnd, p, 18, routine);
            return;
        }
        case ACT_DELETE:
            if (ShownRows(p) == 0 || !chosenInWindow(p)) {
                warn(321);
                return;
            }
            PutKeyVal(p, KEY_CHOSEN);
            p->sPendingOP = 4;
            // Remembered for state 19, which needs to know which row to close up once the routine
            // has agreed to the delete.
            p->sEditRow = static_cast<short>(chosenRow(p));
            StartRoutine(hwnd, p, 19, routine);
            return;
        default:
            // 6, 7 and the key-only codes have no behaviour of their own.
            return;
    }
}

void click(pm::HWND hwnd, _Edit_Reserv_Area* p, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (p->sFocusState == 0) {
        pm::DosBeep(200, 300);
        return;
    }
    if (p->sFocusState == -2) {
        // The click is kept while the desktop is asked for the input; giveFocus sends it again
        // when the input arrives, so one click both activates the window and chooses the row.
        p->mp1 = mp1;
        p->mp2 = mp2;
        p->sPendingFocus = -3;
        if (!pm::WinPostMsg(
                interp::hwndZepDesktop, AM_ASKFOCUS,
                pm::MPFROM2SHORT(static_cast<pm::USHORT>(p->sPrivate), static_cast<pm::USHORT>(-1)),
                pm::MPFROMSHORT('E')))
            failBox("EdtWin - BUTTON1DOWN");
        return;
    }
    if (p->IsBusy || p->sState != 100) {
        refused();
        return;
    }
    bool boundary = false;
    const short line = sEditFindLine(static_cast<std::int16_t>(pm::SHORT2FROMMP(mp1)), p->sLineHight,
                                     p->sWinHight, p->sNoOfRows, &boundary);
    // The line counts from 1; -1, -2 and rows without a line leave the choice as it was.
    if (line < 1 || !IsDisplayed(p, line - 1)) return;
    p->sLastChosen = p->sChosen;
    p->sChosen = static_cast<short>(std::max(p->sCurrentTopLogLine + line, 1));
    RowKeyToBuffer(p, line - 1, KEY_CHOSEN);
    repaint(hwnd);
}

void vscroll(pm::HWND hwnd, _Edit_Reserv_Area* p, pm::MPARAM mp2) {
    if (p->sFocusState == -2 || p->sState != 100 || p->IsBusy) {
        refused();
        return;
    }
    switch (pm::SHORT2FROMMP(mp2)) {
        case pm::SB_LINEDOWN:
            if (ShownRows(p) < rows(p)) {
                pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
                return;
            }
            p->sLastChosen = p->sChosen;
            lineDown(hwnd, p);
            return;
        case pm::SB_LINEUP:
            p->sLastChosen = p->sChosen;
            lineUp(hwnd, p);
            return;
        case pm::SB_PAGEDOWN:
        case pm::SB_PAGEUP: {
            // EditWndProc sends 1 here for the page keys, which move the choice with the page.
            bChangeChosenLine = pm::SHORT1FROMMP(mp2) == 1;
            // The page keys keep the chosen line in sight: one outside the window rebuilds it there.
            if (bChangeChosenLine && !chosenInWindow(p) && ShownRows(p) > 0) {
                rebuildFrom(hwnd, p, KEY_CHOSEN, static_cast<short>(p->sChosen - 1));
                return;
            }
            if (pm::SHORT2FROMMP(mp2) == pm::SB_PAGEDOWN)
                pageDown(hwnd, p);
            else
                pageUp(hwnd, p);
            return;
        }
        default:
            return;
    }
}

void paint(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    pm::PaintPS ps(hwnd);
    if (!ps) return;
    // Keys are refreshed just when nothing runs: during an action or a pending edit they say where
    // to read on, and a repaint must not change them.
    if (p->sPendingOP == 0 && p->sState == 100) refreshKeys(p);
    pm::RECTL r = ps.rect();
    pm::WinFillRect(ps.hps(), &r, task::pEditWindow[p->sID].sBGColor);
    for (int row = 0; row < rows(p); ++row) {
        if (!IsDisplayed(p, row)) continue;
        EditDisplay(ps.hps(), p->sWinPtr, 0, rowBase(p, row), row == chosenRow(p) ? ROW_CHOSEN : ROW_NORMAL,
                    p->pEditLine[static_cast<std::size_t>(row)].data());
    }
}

// sPendingFocus says why the input was asked for: -3 for a click, -5 for a key and -2 for nothing
// pending. During an edit the input belongs to the line window, so sFocusState becomes 0 and
// AM_GIVEFOCUS is passed on to it.
void giveFocus(pm::HWND hwnd, _Edit_Reserv_Area* p, pm::MPARAM mp1) {
    if (pm::SHORT1FROMMP(mp1) == 0 && p->sPendingFocus == -2 && p->sFocusState != -2) return;
    const bool editing = p->IsBusy;
    if (p->sPendingFocus == -5 || p->sPendingFocus == -3) {
        pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
        p->sFocusState = static_cast<short>(editing ? 0 : -1);
        if (p->sPendingFocus == -3 && !editing) {
            const short pending = p->sPendingFocus;
            // Cleared before the click is sent again, with sFocusState already -1, so that click
            // handles it as an ordinary choice and does not ask for the input once more.
            p->sPendingFocus = -2;
            pm::WinSendMsg(hwnd, pm::WM_BUTTON1DOWN, p->mp1, p->mp2);
            pm::WinSendMsg(hwnd, pm::WM_BUTTON1UP, p->mp1, p->mp2);
            (void)pending;
        }
        repaint(hwnd);
        if (editing && p->hwndLine &&
            !pm::WinPostMsg(p->hwndLine, AM_GIVEFOCUS, pm::MPFROMSHORT(static_cast<pm::USHORT>(-10)),
                            pm::MPVOID))
            failBox("EdtWin - GIVEFOCUS");
    } else if (editing && p->hwndLine) {
        p->sFocusState = 0;
        if (!pm::WinPostMsg(p->hwndLine, AM_GIVEFOCUS, mp1, pm::MPVOID)) failBox("EdtWin - GIVEFOCUS");
    } else {
        p->sFocusState = -1;
        pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
    }
    p->sPendingFocus = -2;
}

// The title window keeps a pointer to the same area, so both pointers are cleared before the
// delete. If WM_DESTROY follows WM_CLOSE, EditWndProc finds no area and does not come here again.
void release(pm::HWND hwnd, _Edit_Reserv_Area* p) {
    if (!p) return;
    if (p->hAccel) pm::WinDestroyAccelTable(p->hAccel);
    pm::WinSetWindowPtr(p->hwndTitle, 0, nullptr);
    pm::WinSetWindowPtr(hwnd, 0, nullptr);
    delete p;
    liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), hwnd), liveWindows.end());
}

}  // namespace

pm::MRESULT EditWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    _Edit_Reserv_Area* p = areaOf(hwnd);
    if (!p) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case AM_CREATE_FIELDS: {
            pm::WindowPS ps(hwnd);
            EditCreate(hwnd, ps.hps(), p);
            if (p->sNoOfRows <= 0) warn(335);
            return pm::MRESULT{};
        }
        case AM_INITIALIZE:
            pm::WinSetPointer(pm::HWND_DESKTOP,
                              pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_WAIT, pm::FALSE));
            if (p->IsBusy && p->hwndLine) pm::WinSendMsg(p->hwndLine, AM_INITIALIZE, mp1, mp2);
            // A fill from First starts only for a zero parameter and an idle window; a running
            // action or an open edit is left alone.
            if (pm::SHORT1FROMMP(mp1) == 0 && p->sState == 100 && !p->IsBusy) {
                p->sCurrentTopLogLine = p->sCurrentLogLine = 0;
                p->sChosen = p->sLastChosen = 1;
                EditFirst(hwnd, p);
            }
            return pm::MRESULT{};
        case AM_DISPLAY_END:
            if (!interp::postOrReport(interp::hwndCONTROL1Client, AM_RESUME,
                                      pm::MPFROMSHORT(interp::RESUME_DISPLAY_END), pm::MPVOID,
                                      interp::PostFailure{.where = "case: AM_DISPLAY_END",
                                                          .text = "POST Failure !!.",
                                                          .tones = {{{200, 500}}}}))
                return pm::MRFROMSHORT(1);
            return pm::MRESULT{};
        case AM_REFRESH_INPUT:
            if (p->IsBusy && p->hwndLine) pm::WinSendMsg(p->hwndLine, AM_REFRESH_INPUT, mp1, mp2);
            return pm::MRESULT{};
        case AM_REACTIVATE:
            reactivate(hwnd, p, mp1);
            return pm::MRESULT{};
        case AM_ASKFOCUS:
            // The window holds the input itself and hands it down to its line window; in other
            // states the desktop has to be asked first.
            if (p->sFocusState == -1) {
                pm::WinPostMsg(p->hwndLine, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID);
                p->sFocusState = 0;
                return pm::MRESULT{};
            }
            {
                const bool keyboard = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1)) == -10;
                pm::WinPostMsg(
                    interp::hwndZepDesktop, AM_ASKFOCUS,
                    pm::MPFROM2SHORT(static_cast<pm::USHORT>(p->sPrivate),
                                     keyboard ? static_cast<pm::USHORT>(-1) : pm::SHORT2FROMMP(mp1)),
                    pm::MPFROMSHORT('E'));
                p->sPendingFocus = static_cast<short>(keyboard ? -5 : -4);
            }
            return pm::MRESULT{};
        case AM_LEAVE_LINE:
            // While a line is edited its fields store what was typed, wherever the focus went since.
            if ((p->sFocusState == 0 || p->IsBusy) && p->hwndLine) {
                // The field that refuses to let go: the desktop gives it the input back.
                const pm::MRESULT r = pm::WinSendMsg(p->hwndLine, AM_LEAVE_LINE, mp1, mp2);
                if (r) return r;
            }
            return pm::MRESULT{};
        case AM_GIVEFOCUS:
            giveFocus(hwnd, p, mp1);
            return pm::MRESULT{};
        case AM_LINE_DEACTIVATED:
            if (p->IsBusy && p->hwndLine) pm::WinPostMsg(p->hwndLine, AM_LINE_DEACTIVATED, mp1, mp2);
            p->sFocusState = -2;
            return pm::MRESULT{};
        case AM_BUTTON2:
            if (!pm::WinPostMsg(interp::hwndZepDesktop, AM_BUTTON2, mp1, mp2)) failBox("EdtWin - AM_BUTTON2");
            p->sPendingFocus = -4;
            return pm::MRESULT{};
        case pm::WM_BUTTON1DOWN:
            click(hwnd, p, mp1, mp2);
            return pm::MRFROMSHORT(1);
        case pm::WM_CHAR: {
            const pm::USHORT flags = pm::SHORT1FROMMP(mp1);
            const pm::USHORT vk = pm::SHORT2FROMMP(mp2);
            const bool keyUp = (flags & pm::KC_KEYUP) != 0;
            const bool repeat = !keyUp && (flags & pm::KC_PREVDOWN) != 0;
            if ((flags & pm::KC_VIRTUALKEY) && (vk == pm::VK_PAGEUP || vk == pm::VK_PAGEDOWN)) {
                // The first press does nothing and the release turns the page, while a held key
                // turns pages by its repeats. A short key stroke thus moves one page, not two.
                if (keyUp || repeat)
                    pm::WinSendMsg(
                        hwnd, pm::WM_VSCROLL, pm::MPVOID,
                        pm::MPFROM2SHORT(1, vk == pm::VK_PAGEUP ? pm::SB_PAGEUP : pm::SB_PAGEDOWN));
                return pm::MRFROMSHORT(1);
            }
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case pm::WM_VSCROLL:
            vscroll(hwnd, p, mp2);
            return pm::MRESULT{};
        case pm::WM_COMMAND:
            command(hwnd, p, pm::SHORT1FROMMP(mp1));
            return pm::MRESULT{};
        case pm::WM_PAINT:
            paint(hwnd, p);
            return pm::MRESULT{};
        case pm::WM_SETFOCUS:
            if (pm::SHORT1FROMMP(mp2)) p->sFocusState = static_cast<short>(p->IsBusy ? 0 : -1);
            return pm::MRESULT{};
        case pm::WM_MINMAXFRAME: {
            pm::WinShowWindow(pm::WinQueryWindow(hwnd, pm::QW_PARENT), pm::FALSE);
            if (p->sPrivate >= 0 && p->sPrivate < task::MAX_WINDOWS && task::ctlDesktopWin) {
                if (task::ctlDesktopWin[p->sPrivate].hwndBitMap)
                    pm::WinShowWindow(task::ctlDesktopWin[p->sPrivate].hwndBitMap, pm::TRUE);
                task::ctlDesktopWin[p->sPrivate].sIsOn = 0;
            }
            return pm::MRFROMSHORT(1);
        }
        case pm::WM_CLOSE:
        case pm::WM_DESTROY:
            release(hwnd, p);
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool registerEditClasses(pm::HAB hab) {
    bool ok = pm::WinRegisterClass(hab, kEditClass, EditWndProc, pm::CS_SIZEREDRAW | pm::CS_HITTEST, 4) != 0;
    // The second class is registered even when the first fails, because &= evaluates its right
    // side in any case.
    ok &= pm::WinRegisterClass(hab, kEditTitleClass, EditTitlePrc, 0, 4) != 0;
    return ok;
}

// Returns the client window, or NULLHANDLE for a record number outside the table or a failed
// creation. The area belongs to the window and is deleted by release.
pm::HWND EditCreateWindow(pm::HWND desktop, short w, short record, const pm::RECTL& rect,
                          const std::string& title) {
    if (record < 0 || record >= task::tableCount(task::SLOT_EDIT_WINDOWS)) return pm::NULLHANDLE;
    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_BORDER | pm::FCF_VERTSCROLL | pm::FCF_MENU;
    pm::HWND client;
    const pm::HWND frame =
        pm::WinCreateStdWindow(desktop, 0, &flags, kEditClass, title.empty() ? "LINE_EDIT" : title.c_str(),
                               pm::WS_CLIPCHILDREN, 0, 2, &client);
    if (!frame || !client) return pm::NULLHANDLE;
    auto* p = new _Edit_Reserv_Area;
    p->sID = record;
    p->sPrivate = w;
    // The area must be attached before AM_CREATE_FIELDS is sent, since EditWndProc gives messages
    // without an area to the default procedure and the rows would not be set up.
    pm::WinSetWindowPtr(client, 0, p);
    pm::WinSetWindowPos(frame, pm::HWND_TOP, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                        rect.yTop - rect.yBottom,
                        pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW);
    liveWindows.push_back(client);
    pm::WinSendMsg(client, AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
    pm::WinSetFocus(pm::HWND_DESKTOP, client);
    return client;
}

namespace {

// Prefers the edit window of the current line's task window; if none matches, the oldest one alive
// stands in.
pm::HWND inputWindow() {
    const short w = interp::CurrentLineId;
    for (const pm::HWND h : liveWindows)
        if (const _Edit_Reserv_Area* p = areaOf(h); p && p->sPrivate == w) return h;
    return liveWindows.empty() ? pm::NULLHANDLE : liveWindows.front();
}

// Keeps a dumped row on one line of printable ASCII: a quote or backslash gets a backslash before
// it, and a byte such as 10 becomes \x0A.
std::string escaped(const std::string& s) {
    std::string out;
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

pm::StepResult dumpEditCommand(const pm::ScriptStep& step) {
    if (step.args.size() != 1) return pm::StepResult::fail("expected: dump-edit FILE");
    if (!inputWindow()) return pm::StepResult::fail("dump-edit: no edit window is shown");
    std::ofstream out(step.args[0], std::ios::app);
    if (!out) return pm::StepResult::fail("dump-edit: cannot write " + step.args[0]);
    out << DumpEditRows();
    // The stream is tested again after writing, so a failed write also fails the step. Text is
    // appended, which lets one script collect several dumps in a file.
    return out ? pm::StepResult::done() : pm::StepResult::fail("dump-edit: cannot write " + step.args[0]);
}

pm::StepResult chooseRowCommand(const pm::ScriptStep& step) {
    if (step.args.size() != 1) return pm::StepResult::fail("expected: choose-row N");
    char* end = nullptr;
    const long n = std::strtol(step.args[0].c_str(), &end, 10);
    const pm::HWND h = inputWindow();
    const _Edit_Reserv_Area* p = h ? areaOf(h) : nullptr;
    if (!p) return pm::StepResult::fail("choose-row: no edit window is shown");
    if (!end || *end != '\0' || n < 1 || n > p->sNoOfRows)
        return pm::StepResult::fail("choose-row needs a row from 1 to " + std::to_string(p->sNoOfRows) +
                                    ", not " + step.args[0]);
    const pm::POINTL origin = pm::windowScreenOrigin(h);
    // Aims at the middle of row n: with a height of 200, rows of 20 and n = 3 this is 200 - 40 -
    // 10 - 1 = 149, inside the row's span from 140 to 159. The click goes through the normal
    // input, so a busy window refuses it as it would the mouse.
    const pm::LONG y = p->sWinHight - (n - 1) * p->sLineHight - p->sLineHight / 2 - 1;
    pm::injectClick({origin.x + 2, origin.y + y});
    return pm::StepResult::input();
}

}  // namespace

std::string DumpEditRows() {
    const pm::HWND h = inputWindow();
    const _Edit_Reserv_Area* p = h ? areaOf(h) : nullptr;
    if (!p) return {};
    std::string out = "edit " + std::to_string(p->sPrivate) + " rows " + std::to_string(p->sNoOfRows) +
                      " state " + std::to_string(p->sState) + "\n";
    // Rows without a line are written as "-", so the dump has sNoOfRows lines after its heading;
    // ">" marks the chosen row.
    for (int r = 0; r < p->sNoOfRows; ++r) {
        out += std::to_string(r + 1);
        if (!IsDisplayed(p, r)) {
            out += " -\n";
            continue;
        }
        out += r == chosenRow(p) ? " > \"" : "   \"";
        out += escaped(RowText(p, r)) + "\"\n";
    }
    return out;
}

void registerEditScriptCommands() {
    pm::registerScriptCommand("dump-edit", dumpEditCommand);
    pm::registerScriptCommand("choose-row", chooseRowCommand);
}

}  // namespace edit
