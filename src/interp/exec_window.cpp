/*
 * Runs the task's command list as a chain of window messages, one command per AM_EXECUTE. execute
 * tests the command's condition and calls its handler from a table; finish turns the outcome into
 * a next index in sNewPrgCount and posts AM_NEXT_STEP to the owner window; nextStep makes that
 * index current and posts AM_EXECUTE again. A command that needs the desktop posts a request and
 * breaks the chain until resume picks it up. Performs, task calls, edits and switches share one
 * control stack, which End unwinds.
 */
#include "interp/exec_window.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "interp/app_messages.h"
#include "interp/blocks.h"
#include "interp/command_support.h"
#include "interp/date_commands.h"
#include "interp/desktop_link.h"
#include "interp/dialog.h"
#include "interp/field_ops.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "interp/table_texts.h"
#include "interp/vector_commands.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/os/beep.h"
#include "task/interp_state.h"
#include "task/task_tables.h"

namespace interp {

namespace {

using task::ExecArea;

// The command being executed.
struct Exec {
    pm::HWND hwnd;
    short pc;
    // Refers to the record in the command table, not to a copy. It and pc keep naming the command
    // that was started, even when a handler moves ExecArea.sPrgCount.
    const task::_COMMANDSCTL& cmd;
};

// How a handler ends its command.
struct Outcome {
    // Next goes through GetNxtPC and so may still take the command's flag jump; Jump goes straight
    // to target; Wait leaves the chain to AM_RESUME; Stop posts no further step; Posted says the
    // handler has already posted its own message, and a second one would run two chains.
    enum Kind : std::uint8_t { Next, Jump, Wait, Stop, Posted } kind = Next;
    short target = -1;
};

constexpr Outcome next() {
    return {Outcome::Next, -1};
}
constexpr Outcome jump(short target) {
    return {Outcome::Jump, target};
}
constexpr Outcome wait() {
    return {Outcome::Wait, -1};
}
constexpr Outcome stop() {
    return {Outcome::Stop, -1};
}
constexpr Outcome posted() {
    return {Outcome::Posted, -1};
}
// A handler result: an index jumps, anything negative is normal completion.
constexpr Outcome jumpOrNext(short r) {
    // Index 0 is a valid target, so only negative results count as completion.
    return r >= 0 ? jump(r) : next();
}

// A command waits for AM_RESUME; a resume that arrives while no command waits would start a second
// program thread, so it is dropped.
bool bWaiting = false;

bool inCommandList(int pc) {
    return pc >= 0 && pc < commandCount();
}

void postNextStep(pm::HWND hwnd) {
    // sNewPrgCount must be set before this call, since nextStep copies it. Going through the queue
    // lets each command return to the message loop before the next one starts, so long runs do not
    // deepen the call stack.
    postOrReport(pm::WinQueryWindow(hwnd, pm::QW_OWNER), AM_NEXT_STEP, pm::MPVOID, pm::MPVOID,
                 "ExecWinProc( ) - AM_NEXT_STEP");
}

void jumpTo(pm::HWND hwnd, short target) {
    if (inCommandList(target)) {
        ExecArea.sNewPrgCount = target;
    } else {
        programingError(ExecArea.sPrgCount, "jump to command " + std::to_string(target) +
                                                ", outside the command list; the jump is ignored.");
        // A bad target does not stop the run: a jump from command 10 to 500 in a list of 200
        // continues at 11.
        ExecArea.sNewPrgCount = static_cast<short>(ExecArea.sPrgCount + 1);
    }
    postNextStep(hwnd);
}

// The run is over: quit, release the record locks, close the external-routine servers.
void endRun(pm::HWND hwnd) {
    pm::WinPostMsg(hwnd, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
    releaseRunResources();
}

void finish(pm::HWND hwnd, Outcome o) {
    switch (o.kind) {
        case Outcome::Next:
            GetNxtPC(hwnd);
            break;
        case Outcome::Jump:
            jumpTo(hwnd, o.target);
            break;
        case Outcome::Wait:
            // Raised only after the handler has returned. The screen commands here post their
            // request, so the answering AM_RESUME comes as a later message and finds the flag set.
            bWaiting = true;
            break;
        case Outcome::Stop:
        case Outcome::Posted:
            break;
    }
}

// A family whose layer has not registered: the command fails visibly.
Outcome unregistered(const Exec& e) {
    // Opcodes without a name are shown with the sign turned, so -3 reads as external command 3.
    const char* name = opcodeName(e.cmd.sCmdOpCode);
    traceLine(std::string("interp: ") +
              (name ? name : "external command " + std::to_string(-e.cmd.sCmdOpCode)) + " at command " +
              std::to_string(e.pc) + " has no handler registered; flag -1");
    // The flag is set before the normal step, so the command's own flag jump can react to the
    // failure.
    setCommandFlag(e.pc, -1);
    return next();
}

Outcome runRegistered(const Exec& e) {
    const CommandHandler* h = registeredHandler(e.cmd.sCmdOpCode);
    if (!h) return unregistered(e);
    const short r = (*h)(e.cmd, e.pc, e.hwnd);
    // The two special codes are tested first, because jumpOrNext would take a negative code for
    // normal completion.
    if (r == kWait) return wait();
    if (r == kStop) return stop();
    return jumpOrNext(r);
}

// The end of a task: its final breaks, then its report. An index to jump to, or -1 with `waiting`
// telling whether the print engine waits (for the user) or the task's report is finished.
short endPrinterOrBreaks(const Exec& e, bool& waiting) {
    waiting = false;
    // Both services are optional. Without LastBreak the final breaks are skipped, and without
    // ClosePrn the result is -1, so the task counts as finished at once. Only -2 from ClosePrn
    // makes the caller wait.
    if (runServices().LastBreak) {
        const short r = runServices().LastBreak(task::sTaskNum, e.cmd, e.pc);
        if (r != -1) return r;
    }
    const short r =
        runServices().ClosePrn ? runServices().ClosePrn(static_cast<short>(e.pc - 1), task::sTaskNum) : -1;
    if (r >= 0) return r;
    waiting = r == -2;
    return -1;
}

void unwindSwitchFrames() {
    // An End reached inside a switch leaves that switch's frames on top of the return frame.
    // Popping them from the inside out restores each outer state in turn, so the status ends as it
    // was before the outermost of these switches began.
    for (task::_PcStackStruct* top = task::topControlFrame();
         top && top->ProgramCounter == task::kSwitchFrameMark; top = task::topControlFrame()) {
        SetCaseStatus(top->Status == task::kSwitchMatched ? 1 : 0);
        task::popControlFrame();
    }
}

// Starts task `number`: its termination and main sections become return frames and the first
// section to run goes to sNewPrgCount.
void startTask(short number) {
    const task::_GnrlStruct& g = task::pGeneralStruct[number];
    // Frames hold the label minus one because End resumes at the frame's index plus one. With
    // termination at 50, main at 10 and initialisation at 3, frames 49 and 9 are pushed and the
    // run starts at 3; the first End leads to 10, the next to 50. The last section must therefore
    // be pushed first.
    if (g.sTermLabel != -1) {
        task::_PcStackStruct f;
        f.ProgramCounter = static_cast<std::int16_t>(g.sTermLabel - 1);
        task::pushControlFrame(f);
    }
    // Without an initialisation section the task starts in main, and no frame for main is pushed,
    // or main would run twice.
    ExecArea.sNewPrgCount = g.sMainLabel;
    if (g.sInitLabel != -1) {
        task::_PcStackStruct f;
        f.ProgramCounter = static_cast<std::int16_t>(g.sMainLabel - 1);
        task::pushControlFrame(f);
        ExecArea.sNewPrgCount = g.sInitLabel;
    }
}

// ---- Screen requests -------------------------------------------------------------------------------

// Display and message requests are answered by the desktop only; without one the run would wait
// for ever, so they are refused like the other screen commands before the screen is declared.
bool refusedWithoutScreen(const char* name) {
    if (task::NewScr) return false;
    PutLin_Edit(name);
    return true;
}

Outcome opAccept(const Exec& e) {
    const short s = e.cmd.sParam1;
    task::_DSKTPWINCTL* win = subscreenWindow(s);
    if (!win || !win->hwndLineWnd) {
        AcceptDisplay("Accept");
        return next();
    }
    // Holds Accept off while the desktop refreshes its input fields; the flag is back on before
    // the posted AM_ACCEPT is handled.
    task::AcceptIsOn = 0;
    for (int i = 0; i < task::MAX_SUBSCREENS; ++i) {
        task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[i];
        // The old input state must be copied before it is cleared, since the refresh mark of the
        // chosen subscreen is worked out from it below. Accepting again on the subscreen that was
        // already open leaves its mark at 0.
        sub.SSNeedsInputRfrsh = sub.sIsInputAble ? 1 : 0;
        sub.sIsInputAble = 0;
    }
    task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[s];
    sub.sIsInputAble = 1;
    sub.SSNeedsInputRfrsh = sub.SSNeedsInputRfrsh ? 0 : 1;
    win->sIsInputAble = 1;
    pm::WinSendMsg(hwndZepDesktop, AM_REFRESH_INPUT, pm::MPVOID, pm::MPVOID);
    task::AcceptIsOn = 1;
    // Same layout as in rDialog: the subscreen in the low word and, in the high word, 1 for a
    // focus choice in force.
    postOrReport(hwndZepDesktop, AM_ACCEPT, pm::MPFROM2SHORT(static_cast<pm::USHORT>(s), 1), pm::MPVOID,
                 "ExecWinProc( ) - OP_ACCEPT");
    return wait();
}

Outcome opDisplay(const Exec& e) {
    if (refusedWithoutScreen("Display")) return next();
    // The run stands still until the desktop answers with RESUME_DISPLAY_END.
    postOrReport(hwndZepDesktop, AM_DISPLAY, pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam1)),
                 pm::MPVOID, "ExecWinProc( ) - OP_DISPLAY");
    return wait();
}

Outcome opMessage(const Exec& e) {
    if (refusedWithoutScreen("Message")) return next();
    // The user's answer comes back as RESUME_MESSAGE_BOX, and resume turns it into this command's
    // flag.
    postOrReport(
        hwndZepDesktop, AM_ZEP_MSG,
        pm::MPFROM2SHORT(static_cast<pm::USHORT>(e.cmd.sParam1), static_cast<pm::USHORT>(e.cmd.sParam2)),
        pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam3)), "ExecWinProc( ) - OP_MESSAGE");
    return wait();
}

Outcome opNewScr(const Exec& e) {
    // bNewScr also marks the screen as declared when it returns 0, so it must be called once per
    // command and undone if no screen comes up.
    if (bNewScr()) return next();
    if (!runServices().New_Scrn) {
        // Takes back the mark set by bNewScr. Otherwise later screen commands would pass their
        // check and wait for a desktop that does not exist.
        task::NewScr = 0;
        traceLine("interp: OP_NEW_SCR at command " + std::to_string(e.pc) +
                  " has no screen layer registered; flag -1");
        setCommandFlag(e.pc, -1);
        return next();
    }
    const pm::HWND desktop = runServices().New_Scrn(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.hwnd);
    // A null result keeps the window used so far.
    if (desktop) hwndZepDesktop = desktop;
    hwndCONTROL1Client = e.hwnd;
    resetDesktopFocus();
    return next();
}

Outcome opPutWin(const Exec& e) {
    // A nonzero result means the command was refused and the user has been told, so the run goes
    // on without a request.
    if (PutLin_Edit("Put-Win")) return next();
    postOrReport(hwndZepDesktop, AM_PUT_WIN, pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam1)),
                 pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam3)), "ExecWinProc( ) - OP_PUT_WIN");
    return wait();
}

Outcome opRemoveWin(const Exec& e) {
    // Needs no answer, so the run does not wait. Posted messages keep their order, so the desktop
    // sees the removal ahead of requests posted by later commands.
    postOrReport(hwndZepDesktop, AM_REMOVE_WIN, pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam1)),
                 pm::MPVOID, "ExecWinProc( ) - OP_REMOVE_WIN");
    return next();
}

Outcome opEdit(const Exec& e) {
    if (PutLin_Edit("Edit")) return next();
    task::_PcStackStruct f;
    // The index before the Edit serves two ways back. For an Edit at 20 the frame holds 19: a
    // routine run during the edit returns through End to 20 and starts the Edit again, while
    // RESUME_EDIT_END adds one to find command 20 and set its flag.
    f.ProgramCounter = static_cast<std::int16_t>(e.pc - 1);
    task::pushControlFrame(f);
    postOrReport(hwndZepDesktop, AM_EDIT, pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam1)),
                 pm::MPFROMSHORT(static_cast<pm::USHORT>(e.cmd.sParam3)), "ExecWinProc( ) - OP_EDIT");
    return wait();
}

Outcome opDialog(const Exec& e) {
    // Set before the dialog opens, because resume uses it to tell a dialog's end of input from
    // that of a single Accept.
    task::bIsDialogOpened = 1;
    const short r = rDialog(e.cmd.sParam1, e.pc, hwndZepDesktop);
    if (r == -2) return stop();  // out of memory: the run is being ended
    if (r < 0) return wait();
    task::bIsDialogOpened = 0;
    // No Accept qualified, so the end-dialog command becomes the current one and the run goes on
    // after it, skipping the whole dialog range.
    ExecArea.sPrgCount = r;
    return next();
}

// ---- Flow --------------------------------------------------------------------------------------------

Outcome opSetFlag(const Exec& e) {
    // The normal step that follows tests this same flag, so a record that also names a target can
    // jump on the value just written.
    task::setFlag(e.cmd.GotoMtg, e.cmd.sCmdOpCode == OP_SET_FLAG ? 1 : 0);
    return next();
}

Outcome opGoto(const Exec& e) {
    // Jumps without looking at the command's flag, unlike the conditional jump in GetNxtPC.
    return jump(e.cmd.sGotoCmd);
}

Outcome opPerform(const Exec& e) {
    task::_PcStackStruct f;
    // End resumes at the index after this one. FlagsArr is left alone, and that is how End and
    // Restart tell a perform from a task call.
    f.ProgramCounter = e.pc;
    task::pushControlFrame(f);
    return jump(e.cmd.sGotoCmd);
}

Outcome opEnd(const Exec& e) {
    // Returns from whatever is on top of the stack. With no frame the run is over; a frame without
    // saved flags ends a perform or a section; a frame with saved flags ends a called task. Switch
    // frames must go first, or one of them would be taken for the return frame.
    unwindSwitchFrames();
    task::_PcStackStruct* top = task::topControlFrame();
    bool waiting = false;
    if (!top) {
        const short r = endPrinterOrBreaks(e, waiting);
        if (r >= 0) return jump(r);
        if (waiting) return wait();
        // The end of the run is posted to this same window, where runEnd decides between a restart
        // and the real end.
        postOrReport(e.hwnd, AM_RUN_END, pm::MPVOID, pm::MPVOID, "ExecWinProc( ) - AM_RUN_END");
        return posted();
    }
    // When the frame carries a nonzero mark, execute runs the resumed command without testing its
    // condition again.
    task::bIsCommandProcessed = top->bIsCommandExec;
    if (top->FlagsArr) {
        // Breaks and report run while the called task's flags and number are still in force, so
        // this has to come before the caller's are restored. If it jumps or waits, the frame stays
        // and a later End comes back to it.
        const short r = endPrinterOrBreaks(e, waiting);
        if (r >= 0) return jump(r);
        if (waiting) return wait();
        std::memcpy(task::Metagim, top->FlagsArr, sizeof(std::int16_t) * task::kTaskFlagCount);
        // The frame owns the array that opCallTask allocated; it is freed here, and the pointer
        // cleared, before the frame is popped.
        delete[] top->FlagsArr;
        top->FlagsArr = nullptr;
        task::sTaskNum = top->sTask;
        // After a restart the frame points one command before the call, so one is added to reach
        // the call's record.
        const task::_COMMANDSCTL* call =
            commandRecord(top->ProgramCounter + (task::bRestartWasPerformed ? 1 : 0));
        if (call) task::setFlag(call->GotoMtg, task::Metagim[task::kCallResultFlag]);
    }
    ExecArea.sPrgCount = top->ProgramCounter;
    ExecArea.sNewPrgCount = static_cast<short>(top->ProgramCounter + 1);
    ExecArea.sStatus = top->Status;
    // Copied because top must not be used once the frame has been popped.
    const short status = top->Status;
    task::popControlFrame();
    if (status != 0 && runServices().PrnNewStatus) runServices().PrnNewStatus(status);
    postNextStep(e.hwnd);
    return posted();
}

Outcome opCallTask(const Exec& e) {
    const int extCount = task::tableCount(task::SLOT_EXT_COMMANDS);
    if (e.cmd.sParam1 < 0 || e.cmd.sParam1 >= extCount) {
        programingError(e.pc, "the task call names external command " + std::to_string(e.cmd.sParam1) +
                                  ", which the task does not have; the call is skipped.");
        return next();
    }
    const task::_ExternalCommand& ext = task::pExtCmnStruct[e.cmd.sParam1];
    // The task number is kept in the first two bytes, low byte first: bytes 5 and 1 give 261. The
    // casts to unsigned keep a byte above 127 from spreading its sign into the other half. A high
    // byte of 128 or more makes the number negative, which is refused below.
    const auto number = static_cast<std::int16_t>(static_cast<std::uint8_t>(ext.acServer[0]) |
                                                  (static_cast<std::uint8_t>(ext.acServer[1]) << 8));
    // 0 cannot name a called task, since task 0 is the one the run itself starts with.
    if (number == 0) {
        pm::DosBeep(200, 200);
        showBox(e.hwnd, "External task was not linked !!", "CALLZEP", kBoxOk);
        return next();
    }
    if (number < 0 || number >= task::tableCount(task::SLOT_GENERAL)) {
        programingError(e.pc, "the task call names task " + std::to_string(number) +
                                  ", which the task file does not hold; the call is skipped.");
        return next();
    }
    task::_PcStackStruct f;
    f.ProgramCounter = e.pc;
    f.sTask = task::sTaskNum;
    const short caller = task::sTaskNum;
    // The number changes before the print service is asked, so that service already sees the new
    // task. A result of 290 cancels the call, and the caller's number is put back.
    task::sTaskNum = number;
    if (runServices().CallOpenPrint && runServices().CallOpenPrint(number) == 290) {
        task::sTaskNum = caller;
        task::bRestartWasPerformed = 0;
        return next();
    }
    f.FlagsArr = new (std::nothrow) std::int16_t[task::kTaskFlagCount];
    if (!f.FlagsArr) {
        pm::DosBeep(200, 200);
        showBox(e.hwnd, "Memory allocation error", "CALLZEP", kBoxOk);
        return stop();
    }
    std::memcpy(f.FlagsArr, task::Metagim, sizeof(std::int16_t) * task::kTaskFlagCount);
    // When the push fails no frame holds the array, so it is freed here. The task still runs, and
    // runEnd later notices that it has no caller.
    if (!task::pushControlFrame(f)) delete[] f.FlagsArr;  // a full stack drops the frame
    // The called task starts with its flags at 0, apart from the call result, which starts at 1.
    // The caller's values have to be saved in the frame by now.
    std::memset(task::Metagim, 0, sizeof(std::int16_t) * task::kTaskFlagCount);
    task::Metagim[task::kCallResultFlag] = 1;
    startTask(number);
    if (task::bRestartWasPerformed) {
        // A restarted task gets back the flags that opRestart saved, over the cleared ones. This
        // must follow the clearing, and the mark is dropped so that the next call starts normally.
        std::memcpy(task::Metagim, task::sArrayMetagim, sizeof task::sArrayMetagim);
        task::bRestartWasPerformed = 0;
    }
    postNextStep(e.hwnd);
    return posted();
}

Outcome opRestart(const Exec& e) {
    while (task::topControlFrame() && !task::topControlFrame()->FlagsArr) task::popControlFrame();
    // Only a task call's frame carries saved flags, so the frames above it, from performs,
    // sections and switches, were dropped by the loop.
    if (task::_PcStackStruct* top = task::topControlFrame()) {
        // End resumes at the frame's index plus one, so a call at command 40 now has 39 in its
        // frame and is executed again.
        --top->ProgramCounter;
        std::memcpy(task::sArrayMetagim, task::Metagim, sizeof task::sArrayMetagim);
    }
    task::bRestartWasPerformed = 1;
    // The restart goes by way of the last command of the list and counts on an End there to use
    // the frame. If the stack is empty, that End leads to runEnd, which starts the first task
    // again.
    ExecArea.sNewPrgCount = static_cast<short>(commandCount() - 1);
    ExecArea.sReturnCode = 1;
    postNextStep(e.hwnd);
    return posted();
}

Outcome opBreak(const Exec& e) {
    // An absent second operand or a field value of 0 selects the ordinary break; any other value
    // selects the final one. Only the service that is needed has to be registered.
    const bool last = e.cmd.sParam2 != -1 && fieldNumber(e.cmd.sParam2) != 0;
    if (last ? !runServices().LastBreak : !runServices().rBreak) return unregistered(e);
    const short r =
        last ? runServices().LastBreak(task::sTaskNum, e.cmd, e.pc) : runServices().rBreak(e.cmd, e.pc);
    return jumpOrNext(r);
}

Outcome opRegistered(const Exec& e) {
    return runRegistered(e);
}

Outcome opSql(const Exec& e) {
    const CommandHandler* h = registeredHandler(e.cmd.sCmdOpCode);
    if (!h) return unregistered(e);
    // Only an engine error is looked at. Other results are ignored, so these commands neither jump
    // nor wait, unlike those run by runRegistered.
    if ((*h)(e.cmd, e.pc, e.hwnd) == kSqlEngineError)
        showBox(e.hwnd, "ZEPHON ERROR !!.\n", "EXEC-SQL/FETCH", 0);
    return next();
}

Outcome opCloseFiles(const Exec& e) {
    // The result is dropped on purpose of the step: whatever the handler returns, and even without
    // one, no next command is posted.
    runRegistered(e);
    return stop();
}

Outcome opNothing(const Exec&) {
    return next();
}

Outcome opUnassigned(const Exec& e) {
    programingError(e.pc, "operation code " + std::to_string(e.cmd.sCmdOpCode) +
                              " names no command; the command is skipped.");
    setCommandFlag(e.pc, -1);
    return next();
}

Outcome opExternal(const Exec& e) {
    if (const CommandHandler* h = registeredHandler(e.cmd.sCmdOpCode)) {
        (*h)(e.cmd, e.pc, e.hwnd);
        // The handler's result is not used, so an external command cannot jump or wait; it can
        // only steer the run through its flag.
        return next();
    }
    return unregistered(e);
}

// ---- Field, date and vector commands ----------------------------------------------------------------

Outcome opMove(const Exec& e) {
    MoveFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc, e.cmd.sCmdOpCode == OP_MOVE_NUM ? 13 : 3);
    return next();
}
Outcome opAlgebra(const Exec& e) {
    ComputeAlgbr(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.cmd.sCmdOpCode);
    return next();
}
Outcome opCompare(const Exec& e) {
    CompFld(e.cmd.sParam1, e.cmd.sParam2, e.pc, e.cmd.sCmdOpCode == OP_COMP_NUM ? 13 : 3);
    return next();
}
Outcome opSearch(const Exec& e) {
    SearchFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opDateDiff(const Exec& e) {
    // The date functions are not given pc. They set the flag of the command at ExecArea.sPrgCount,
    // which is still this one while the handler runs, and the normal step then tests that flag.
    ComputeDiffDate(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.cmd.sCmdOpCode);
    return next();
}
Outcome opDateAdd(const Exec& e) {
    ComputeAddDate(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.cmd.sCmdOpCode);
    return next();
}
Outcome opWeekday(const Exec& e) {
    GetDayFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3);
    return next();
}
Outcome opGetUser(const Exec& e) {
    GetUsrFld(e.cmd.sParam3);
    return next();
}
Outcome opGetDate(const Exec& e) {
    GetDateFld(e.cmd.sParam1, e.cmd.sParam2, e.pc);
    return next();
}
Outcome opGetEnv(const Exec& e) {
    GetEnvFld(e.cmd.sParam3, e.pc);
    return next();
}
Outcome opRange(const Exec& e) {
    CompRange(e.cmd.sParam1, e.pc);
    return next();
}
Outcome opStrLen(const Exec& e) {
    StrLenFld(e.cmd.sParam1, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opInsert(const Exec& e) {
    InsertFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opSubstr(const Exec& e) {
    SubstrFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opEncode(const Exec& e) {
    EncodeFld(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opDecode(const Exec& e) {
    DecodeFld(e.cmd.sParam1, e.cmd.sParam3, e.pc);
    return next();
}
Outcome opExitValue(const Exec& e) {
    ExtVal(e.cmd.sParam1);
    return next();
}

Outcome opVector(const Exec& e) {
    const task::_COMMANDSCTL& c = e.cmd;
    switch (c.sCmdOpCode) {
        case OP_V_SET_INX:
            VSetInx(c.sParam1, c.sParam2, c.sParam3);
            break;
        case OP_V_ADD:
            VAdd(c.sParam1, c.sParam2, c.sParam3);
            break;
        case OP_V_UPD:
            VUpd(c.sParam1, c.sParam2, c.sParam3);
            break;
        case OP_V_DELETE:
            VDelete(c.sParam2, c.sParam3);
            break;
        case OP_V_FIND:
            VFind(c.sParam1, c.sParam2, c.sParam3);
            break;
        // Only OP_V_SORT arrives here, as the table binds opVector to the five opcodes above and
        // to this one. Another opcode bound to it without its own case would sort.
        default:
            VSort(c.sParam2, c.sParam3);
            break;
    }
    return next();
}

// ---- Blocks and switches --------------------------------------------------------------------------

Outcome opBlockHead(const Exec& e) {
    const short r = rBeginOfBlock(e.cmd.sParam1, e.cmd.sParam2, e.cmd.sParam3, e.pc, e.cmd.sCmdOpCode);
    // The missing target -1 plus one gives 0. Without this test the jump would start the command
    // list again from its first command.
    if (r == 0 && e.cmd.sGotoCmd == -1) {
        // A head whose block was not entered and that names no closing command.
        programingError(e.pc, "the block head names no closing command; the run goes on after it.");
        return jump(static_cast<short>(e.pc + 1));
    }
    return jump(r);
}
Outcome opBlockEnd(const Exec& e) {
    return jumpOrNext(rEndOfBlock(e.pc, e.cmd.sCmdOpCode));
}
Outcome opSwitch(const Exec&) {
    rSwitch();
    return next();
}
Outcome opCase(const Exec& e) {
    // A case that does not match and names no target returns -1, so its commands are entered like
    // those of a match.
    return jumpOrNext(rCase(e.cmd.sParam1, e.cmd.sParam2, e.pc));
}
Outcome opEndSwitch(const Exec&) {
    rEndOfSwitch();
    return next();
}

// ---- Dispatch table --------------------------------------------------------------------------------

using Handler = Outcome (*)(const Exec&);

// The handler of each opcode the interpreter binds, by the opcode's name in "task/opcode_table.h".
// An opcode of a family that registers later (file, print, lock, SQL) and is not listed here runs
// its registered handler; SQL, break and close-files need their own wrapper.
// clang-format off
#define ZEPHON_INTERP_HANDLERS(H) \
  H(OP_ACCEPT,         opAccept) \
  H(OP_DISPLAY,        opDisplay) \
  H(OP_MESSAGE,        opMessage) \
  H(OP_NEW_SCR,        opNewScr) \
  H(OP_PUT_WIN,        opPutWin) \
  H(OP_REMOVE_WIN,     opRemoveWin) \
  H(OP_EDIT,           opEdit) \
  H(OP_MOVE_NUM,       opMove) \
  H(OP_MOVE_STR,       opMove) \
  H(OP_ADD,            opAlgebra) \
  H(OP_SUB,            opAlgebra) \
  H(OP_MUL,            opAlgebra) \
  H(OP_DIV,            opAlgebra) \
  H(OP_COMP_NUM,       opCompare) \
  H(OP_COMP_STR,       opCompare) \
  H(OP_SEARCH,         opSearch) \
  H(OP_SET_FLAG,       opSetFlag) \
  H(OP_RESET_FLAG,     opSetFlag) \
  H(OP_EXEC_SQL,       opSql) \
  H(OP_FETCH,          opSql) \
  H(OP_GOTO,           opGoto) \
  H(OP_PERFORM,        opPerform) \
  H(OP_END,            opEnd) \
  H(OP_CALL_TASK,      opCallTask) \
  H(OP_MONTH_DIFF,     opDateDiff) \
  H(OP_YEAR_DIFF,      opDateDiff) \
  H(OP_ADD_MONTH,      opDateAdd) \
  H(OP_ADD_YEAR,       opDateAdd) \
  H(OP_WEEKDAY,        opWeekday) \
  H(OP_GET_USER,       opGetUser) \
  H(OP_GET_DATE,       opGetDate) \
  H(OP_GET_ENV,        opGetEnv) \
  H(OP_RANGE,          opRange) \
  H(OP_BREAK,          opBreak) \
  H(OP_STRLEN,         opStrLen) \
  H(OP_INSERT,         opInsert) \
  H(OP_SUBSTR,         opSubstr) \
  H(OP_ENCODE,         opEncode) \
  H(OP_DECODE,         opDecode) \
  H(OP_EXIT_VALUE,     opExitValue) \
  H(OP_CLOSE_FILES,    opCloseFiles) \
  H(OP_RESTART,        opRestart) \
  H(OP_V_SET_INX,      opVector) \
  H(OP_V_ADD,          opVector) \
  H(OP_V_UPD,          opVector) \
  H(OP_V_DELETE,       opVector) \
  H(OP_V_FIND,         opVector) \
  H(OP_V_SORT,         opVector) \
  H(OP_DIALOG,         opDialog) \
  H(OP_END_DIALOG,     opNothing) \
  H(OP_BLOCK_130,      opBlockHead) \
  H(OP_BLOCK_131,      opBlockHead) \
  H(OP_BLOCK_132,      opBlockHead) \
  H(OP_BLOCK_133,      opBlockHead) \
  H(OP_END_BLOCK_134,  opBlockEnd) \
  H(OP_SWITCH,         opSwitch) \
  H(OP_CASE,           opCase) \
  H(OP_END_SWITCH,     opEndSwitch) \
  H(OP_END_BLOCK_143,  opBlockEnd) \
  H(OP_BLOCK_144,      opBlockHead) \
  H(OP_END_BLOCK_145,  opBlockEnd) \
  H(OP_END_BLOCK_146,  opBlockEnd)
// clang-format on

// A second binding of one opcode empties its slot, so the count check below catches it.
constexpr std::array<Handler, kHighestOpcode + 1> boundHandlers() {
    std::array<Handler, kHighestOpcode + 1> table{};
// Two bindings leave the slot empty, so two rows stand against no filled slot. A third would fill
// it again, but then three rows stand against one, and the check still fails.
#define ZEPHON_BIND_HANDLER(name, handler) table[name] = table[name] ? nullptr : handler;
    ZEPHON_INTERP_HANDLERS(ZEPHON_BIND_HANDLER)
#undef ZEPHON_BIND_HANDLER
    return table;
}

constexpr auto kBound = boundHandlers();

constexpr int handlerCount() {
    int n = 0;
#define ZEPHON_COUNT_HANDLER(name, handler) ++n;
    ZEPHON_INTERP_HANDLERS(ZEPHON_COUNT_HANDLER)
#undef ZEPHON_COUNT_HANDLER
    return n;
}

constexpr int boundCount() {
    int n = 0;
    // Counts filled slots, while handlerCount counts table rows; the two agree only when each row
    // has a slot of its own.
    for (Handler h : kBound) n += h != nullptr;
    return n;
}

static_assert(handlerCount() == boundCount(), "an opcode is bound to two handlers");

// Every command of the interpreter's own family has a handler.
#define ZEPHON_CHECK_HANDLER(number, name, p1, p2, p3, target, family, what)              \
    static_assert(kBound[number] != nullptr || OpFamily::family != OpFamily::Interpreter, \
                  #name " is the interpreter's command but has no handler");
ZEPHON_OPCODES(ZEPHON_CHECK_HANDLER)
#undef ZEPHON_CHECK_HANDLER

constexpr std::array<Handler, kHighestOpcode + 1> buildDispatch() {
    // Fills the table in three layers: the handlers bound above, opRegistered for the other
    // opcodes that have a name, and opUnassigned for the remaining slots, index 0 among them. No
    // slot stays null, so execute can call through it without a test.
    std::array<Handler, kHighestOpcode + 1> table = kBound;
#define ZEPHON_REGISTERED_HANDLER(number, name, p1, p2, p3, target, family, what) \
    if (!table[number]) table[number] = opRegistered;
    ZEPHON_OPCODES(ZEPHON_REGISTERED_HANDLER)
#undef ZEPHON_REGISTERED_HANDLER
    for (Handler& h : table)
        if (!h) h = opUnassigned;
    return table;
}

constexpr auto kDispatch = buildDispatch();

// ---- Messages --------------------------------------------------------------------------------------

void execute(pm::HWND hwnd) {
    // A new command is starting, so a resume still on its way for an earlier one must find nothing
    // waiting.
    bWaiting = false;
    const short pc = ExecArea.sPrgCount;
    // CheckCmdCondition accepts an index outside the list, and the record is indexed directly
    // below, so the range has to be checked first.
    if (!inCommandList(pc)) {
        programingError(pc, "the run reached a command outside the command list (" +
                                std::to_string(commandCount()) + " commands); the run ends.");
        endRun(hwnd);
        return;
    }
    // Asked before each command. A result of 290 ends the run here, with no further step posted.
    if (const auto& openPrint = runServices().CallOpenPrint; openPrint && openPrint(0) == 290) {
        pm::WinPostMsg(hwnd, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
        return;
    }
    if (!CheckCmdCondition(pc) && !task::bIsCommandProcessed) {
        // A skipped command goes to the next index directly and not through GetNxtPC, so its own
        // flag jump is not taken either.
        ExecArea.sNewPrgCount = static_cast<short>(pc + 1);
        postNextStep(hwnd);
        return;
    }
    // The mark holds for one command only; the next one has its condition tested again.
    task::bIsCommandProcessed = 0;
    const task::_COMMANDSCTL& cmd = task::pCommandsCtl[pc];
    const int op = cmd.sCmdOpCode;
    const Exec e{hwnd, pc, cmd};
    // Opcodes outside 1 to kHighestOpcode have no slot in the table and go to the external
    // handler.
    finish(hwnd,
           (op >= 1 && op <= kHighestOpcode) ? kDispatch[static_cast<std::size_t>(op)](e) : opExternal(e));
}

void resume(pm::HWND hwnd, pm::USHORT reason, pm::MPARAM mp2) {
    // Reason 8, RESUME_START_EDIT, falls outside this range and is dropped before it can touch the
    // waiting flag.
    if (reason < RESUME_ACCEPT_END || reason > RESUME_RUN_ROUTINE) return;
    if (!bWaiting) {
        traceLine("interp: AM_RESUME " + std::to_string(reason) + " while no command waits; ignored");
        return;
    }
    bWaiting = false;
    // Read as signed, so that values such as -1 survive the trip through a 16-bit half of the
    // parameter.
    const auto lo = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp2));
    const auto hi = static_cast<std::int16_t>(pm::SHORT2FROMMP(mp2));
    const task::_COMMANDSCTL* cmd = commandRecord(ExecArea.sPrgCount);
    switch (reason) {
        case RESUME_ACCEPT_END: {
            if (task::bIsDialogOpened) {
                // The low word names the subscreen. The run continues from that subscreen's own
                // Accept, so the flag and the next step belong to it and not to the dialog
                // command. The lookup must come before the list is cleared.
                const short r = sDialogPC(lo);
                if (r != -1) ExecArea.sPrgCount = r;
                ClearDlgSubscreenList();
                task::bIsDialogOpened = 0;
                cmd = commandRecord(ExecArea.sPrgCount);
            }
            // This uses the record read again after sPrgCount moved; the earlier one would be the
            // dialog command's.
            if (cmd) task::setFlag(cmd->GotoMtg, hi == 1 ? 1 : 0);
            for (int i = 0; i < task::MAX_SUBSCREENS; ++i) {
                task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[i];
                // Closes the input that opAccept or rDialog opened, and marks just those
                // subscreens for the refresh sent below.
                if (sub.sIsInputAble) {
                    sub.sIsInputAble = 0;
                    sub.SSNeedsInputRfrsh = 1;
                }
            }
            pm::WinSendMsg(hwndZepDesktop, AM_REFRESH_INPUT, pm::MPVOID, pm::MPVOID);
            // -10 with 0 in the high word tells the desktop that no focus choice is in force, the
            // same pair rDialog uses.
            postOrReport(hwndZepDesktop, AM_ACCEPT, pm::MPFROM2SHORT(static_cast<pm::USHORT>(-10), 0),
                         pm::MPVOID, "ExecWinProc( ) - AM_RESUME");
            GetNxtPC(hwnd);
            return;
        }
        case RESUME_WINDOW_SHOWN:
            if (lo == 1) {
                // The waiting flag was cleared above. It is set again so that the resume which
                // really ends this wait is accepted.
                bWaiting = true;
                return;
            }
            GetNxtPC(hwnd);
            return;
        case RESUME_DISPLAY_END:
            GetNxtPC(hwnd);
            return;
        case RESUME_MESSAGE_BOX:
            // Cancel gives 1, Yes gives 0 and No gives -1; another answer leaves the flag as it
            // was.
            if (cmd) {
                if (lo == pm::MBID_CANCEL)
                    task::setFlag(cmd->GotoMtg, 1);
                else if (lo == pm::MBID_YES)
                    task::setFlag(cmd->GotoMtg, 0);
                else if (lo == pm::MBID_NO)
                    task::setFlag(cmd->GotoMtg, -1);
            }
            GetNxtPC(hwnd);
            return;
        case RESUME_EDIT_END: {
            // Switch frames left above the edit's frame would otherwise be read as that frame.
            unwindSwitchFrames();
            task::_PcStackStruct* top = task::topControlFrame();
            if (!top) {
                for (unsigned f : {250u, 350u, 450u, 550u}) pm::DosBeep(f, f);
                // Nothing to resume to: going on at a guessed command could run the wrong routine.
                programingError(ExecArea.sPrgCount,
                                "an edit ended with no edit frame on the control stack; the run ends.");
                endRun(hwnd);
                return;
            }
            // Undoes the minus one of opEdit, so the Edit command is current again and its flag
            // receives the result: 1 gives 0, 2 gives 1, 3 gives -1.
            ExecArea.sPrgCount = static_cast<short>(top->ProgramCounter + 1);
            task::popControlFrame();
            cmd = commandRecord(ExecArea.sPrgCount);
            if (cmd) {
                if (lo == 1)
                    task::setFlag(cmd->GotoMtg, 0);
                else if (lo == 2)
                    task::setFlag(cmd->GotoMtg, 1);
                else if (lo == 3)
                    task::setFlag(cmd->GotoMtg, -1);
            }
            GetNxtPC(hwnd);
            return;
        }
        case RESUME_RUN_ROUTINE:
            // The edit's frame stays on the stack, so the routine's End finds its way back to the
            // Edit command.
            jumpTo(hwnd, lo);
            return;
        default:
            return;
    }
}

void fieldHelp(pm::MPARAM mp1) {
    const auto field = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    if (field == -1) {
        pm::DosBeep(150, 150);
        return;
    }
    // The field's value, cut to an integer, is the number of the help panel. A missing help
    // service is reported to the user just like a failed one.
    const auto panel = static_cast<short>(truncToLong(fieldNumber(field)));
    if (runServices().ZepKltDisplayHelp && runServices().ZepKltDisplayHelp(546, panel) == 0) return;
    pm::DosBeep(150, 150);
    showBox(hwndZepDesktop, "Trouble getting the help requested", "", kBoxIconExclamation);
}

void runEnd(pm::HWND hwnd) {
    if (task::sTaskNum != 0) {
        bool callerWaits = false;
        // ControlStackPtr is the index of the top frame, so the loop includes it. A frame with
        // saved flags means a caller is still waiting, and the run simply takes its next step.
        for (int i = 0; i <= task::ControlStackPtr; ++i)
            callerWaits = callerWaits || task::ControlStack[i].FlagsArr;
        if (callerWaits) {
            postNextStep(hwnd);
            return;
        }
        // The call frame was dropped by a full stack: there is no caller to go back to.
        programingError(ExecArea.sPrgCount, "called task " + std::to_string(task::sTaskNum) +
                                                " has no caller to return to (the control stack was full).");
        // With no caller left, the end is treated as that of the first task, which may still
        // restart below.
        task::sTaskNum = 0;
    }
    if (task::bRestartWasPerformed) {
        task::bRestartWasPerformed = 0;
        // Pushes the first task's sections again. The mark is cleared first, or the next end would
        // restart the run once more.
        PushTermMainInitLabel();
        postNextStep(hwnd);
        return;
    }
    endRun(hwnd);
}

}  // namespace

pm::MRESULT ExecWinProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_CREATE:
            hwndCONTROL1Client = hwnd;
            // Creating the window sets the start position but posts no step, so the first
            // AM_EXECUTE has to come from elsewhere.
            std::memset(task::Metagim, 0, sizeof task::Metagim);
            bWaiting = false;
            PushTermMainInitLabel();
            task::AcceptIsOn = 1;
            return pm::MRESULT{};
        case AM_EXECUTE:
            execute(hwnd);
            return pm::MRESULT{};
        case AM_RESUME:
            resume(hwnd, pm::SHORT1FROMMP(mp1), mp2);
            return pm::MRESULT{};
        case AM_FIELD_HELP:
            fieldHelp(mp1);
            return pm::MRESULT{};
        case AM_RUN_END:
            runEnd(hwnd);
            return pm::MRESULT{};
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool nextStep(pm::HWND hwndInterp) {
    // The handlers choose the next index in sNewPrgCount, and it becomes current only here, so
    // sPrgCount still names the old command until the owner takes the step.
    ExecArea.sPrgCount = ExecArea.sNewPrgCount;
    return postOrReport(hwndInterp, AM_EXECUTE, pm::MPVOID, pm::MPVOID, "PelnarWinProc( ) - AM_NEXT_STEP");
}

void GetNxtPC(pm::HWND hwnd) {
    const short pc = ExecArea.sPrgCount;
    ExecArea.sNewPrgCount = static_cast<short>(pc + 1);
    if (const task::_COMMANDSCTL* cmd = commandRecord(pc)) {
        // Jumps only if the command has a flag, has a target and the flag holds the wanted value.
        // A command at 12 with target 30 goes to 30 when its flag matches and to 13 otherwise.
        if (cmd->GotoMtg != -1 && cmd->sGotoCmd != -1 && task::flagHolds(cmd->GotoMtg, cmd->GotoMtgVal)) {
            if (inCommandList(cmd->sGotoCmd))
                ExecArea.sNewPrgCount = cmd->sGotoCmd;
            else
                programingError(pc, "jump to command " + std::to_string(cmd->sGotoCmd) +
                                        ", outside the command list; the jump is ignored.");
        }
    }
    postNextStep(hwnd);
}

short CheckCmdCondition(short pc) {
    const task::_COMMANDSCTL* cmd = commandRecord(pc);
    // The second flag decides whether there is a condition at all: if it is -1 the command runs,
    // even when a first flag is given. An index outside the list also gives 1, so callers check
    // the range themselves.
    if (!cmd || cmd->Mtg2 == -1) return 1;
    const bool b = task::flagHolds(cmd->Mtg2, cmd->Mtg2Val);
    if (cmd->Mtg1 == -1) return b ? 1 : 0;
    const bool a = task::flagHolds(cmd->Mtg1, cmd->Mtg1Val);
    switch (cmd->sBoolCode) {
        case 0:
            return (a && b) ? 1 : 0;
        case 1:
            return (a || b) ? 1 : 0;
        default:
            // With a code other than 0 or 1 the first flag is ignored and the second decides
            // alone.
            return b ? 1 : 0;
    }
}

void PushTermMainInitLabel() {
    if (task::tableCount(task::SLOT_GENERAL) < 1 || !task::pGeneralStruct) return;
    startTask(0);
    // The first AM_EXECUTE comes without a nextStep before it, so the start index is made current
    // here. On a restart nextStep copies the same value again.
    ExecArea.sPrgCount = ExecArea.sNewPrgCount;
}

short AreMandatorySectionsFull() {
    return 1;
}

short bNewScr() {
    // Tests and sets in one call: 0 means the screen has just been marked as declared, 1 means a
    // second declaration was refused with a message.
    if (task::NewScr) {
        showBox(hwndZepDesktop, tableText(kTextSecondNewScr), tableText(kTextProgramingError),
                kBoxOk | kBoxIconHand | kBoxSystemModal);
        return 1;
    }
    task::NewScr = 1;
    return 0;
}

short PutLin_Edit(const char* name) {
    // 0 allows the command; 1 refuses it, after the message box.
    if (task::NewScr) return 0;
    showBox(hwndZepDesktop, tableText(kTextBeforeNewScr, name), tableText(kTextProgramingError),
            kBoxOk | kBoxIconHand | kBoxSystemModal);
    return 1;
}

short AcceptDisplay(const char* name) {
    // Makes no test of its own; callers come here once they have found that the subscreen has no
    // window.
    showBox(hwndZepDesktop, tableText(kTextBeforePutWin, name), tableText(kTextProgramingError),
            kBoxOk | kBoxIconHand | kBoxSystemModal);
    return 1;
}

void releaseRunResources() {
    // Either layer may be unregistered, so each service is tested on its own and a missing one
    // does not keep the other from running.
    if (runServices().rLockExit) runServices().rLockExit();
    if (runServices().CloseUdr) runServices().CloseUdr();
}

void resetInterpreter() {
    // Puts the shared state back to where a new run expects it, freeing an open dialog's list on
    // the way. hwndCONTROL1Client is left alone, since creating the next interpreter window
    // overwrites it.
    task::resetInterpState();
    InitBlockCommands();
    resetDialogState();
    resetDesktopFocus();
    hwndZepDesktop = pm::HWND_DESKTOP;
    sExitValue = 0;
    bWaiting = false;
}

}  // namespace interp
