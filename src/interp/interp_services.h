// What the interpreter asks of the layers above it, and how they register.
//
// File, print, lock and SQL commands and external routines are carried out by higher layers; each
// registers a handler for its opcodes at start-up (runtime/wiring.h). Until one does, such a command
// sets its result flag to -1 and writes one trace line naming itself: it never pretends to have run.
// The run services (printer open and close, final breaks, lock release, help, the desktop's
// creation, message boxes) are hooks with honest defaults: nothing to print, no breaks, no help,
// boxes written to the trace.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "pm/core/types.h"
#include "pm/dialogs/message_box.h"
#include "task/task_tables.h"

namespace interp {

// ---- Command handlers of other families --------------------------------------------------------

// What a handler returns: an index >= 0 is jumped to; the values below end the command otherwise.
inline constexpr short kNext = -1;  // normal completion (the command's own jump test applies)
inline constexpr short kWait = -2;  // the handler has asked another window to post AM_RESUME
inline constexpr short kStop = -3;  // post nothing and expect nothing
// RunSQL's "engine error": the interpreter shows its box and completes normally.
inline constexpr short kSqlEngineError = -10;

using CommandHandler = std::function<short(const task::_COMMANDSCTL& command, short pc, pm::HWND hwnd)>;

// Registers the handler of a file, print, lock or SQL opcode (the families of "task/opcode_table.h"
// other than the interpreter's own); false for an opcode the interpreter carries out itself.
bool registerCommandHandler(int opcode, CommandHandler handler);
// The external-command layer: operation codes <= 0 and above 146.
void registerExternalHandler(CommandHandler handler);
// The handler in force for an opcode (the external one for codes <= 0 and above 146); nullptr when
// none has registered.
const CommandHandler* registeredHandler(int opcode);
// Forgets every registration (a new process state; tests).
void clearCommandHandlers();

// ---- Run services --------------------------------------------------------------------------------

// Message box styles, the window system's values.
inline constexpr pm::ULONG kBoxOk = pm::MB_OK;
inline constexpr pm::ULONG kBoxIconExclamation = pm::MB_ICONEXCLAMATION;
inline constexpr pm::ULONG kBoxIconHand = pm::MB_ICONHAND;
inline constexpr pm::ULONG kBoxSystemModal = pm::MB_SYSTEMMODAL;

struct RunServices {
    // Opens task `task`'s printer when it needs one; 290 when the user cancelled the selection.
    std::function<short(short task)> CallOpenPrint;
    // Closes the task's report: an index >= 0 to jump to, -2 wait, -1 the report is finished.
    std::function<short(short pc, short task)> ClosePrn;
    // Final breaks of a task; an index to jump to or -1.
    std::function<short(short task, const task::_COMMANDSCTL& command, short pc)> LastBreak;
    // Ordinary break processing; an index to jump to or -1.
    std::function<short(const task::_COMMANDSCTL& command, short pc)> rBreak;
    // A print status restored from the control stack.
    std::function<void(short status)> PrnNewStatus;
    // Releases the run's record locks; closes the external-routine servers.
    std::function<void()> rLockExit;
    std::function<void()> CloseUdr;
    // Creates the desktop for the screen declaration; returns its client window (null on failure).
    std::function<pm::HWND(short p1, short p2, short p3, pm::HWND hwndInterp)> New_Scrn;
    // Shows help panel `panel` of help table `table`; 0 when shown.
    std::function<short(short table, short panel)> ZepKltDisplayHelp;
    // Shows a message box; returns the answer (the window system's button ids).
    std::function<pm::ULONG(pm::HWND owner, const std::string& text, const std::string& caption,
                            pm::ULONG style)>
        messageBox;
    // The name of the user who signed on (empty when nobody did).
    std::function<std::string()> signedOnUser;
    // One line for the run's trace.
    std::function<void(std::string_view line)> trace;
};

// The services in force, filled once at start-up by the runtime's wiring point (runtime/wiring.h).
// Unset members behave as stated at the top of this file.
RunServices& runServices();
// Back to the defaults.
void resetRunServices();

// Helpers the command families use.
pm::ULONG showBox(pm::HWND owner, const std::string& text, const std::string& caption, pm::ULONG style);
void traceLine(std::string_view line);
// A fault in the task program that the system leaves undefined: a "PROGRAMING ERROR" box naming the
// command and what is wrong; the caller then skips the command.
void programingError(int pc, const std::string& what);
// How a failed post is reported: the tones in order (up to the first of frequency 0), then a box
// with `text` titled `where`, owned by `owner`. The defaults are the interpreter's own report.
struct PostFailure {
    struct Tone {
        unsigned frequency = 0;
        unsigned duration = 0;
    };
    const char* where = "";
    const char* text = "POST Failure\n";
    std::array<Tone, 3> tones{{{200, 200}}};
    pm::HWND owner = pm::HWND_DESKTOP;
    pm::ULONG style = kBoxOk | kBoxIconHand;
};
// Sounds the tones and shows the box of `failure` (also for a failure that is not a post).
void reportFailure(const PostFailure& failure);
// Posts a message; a failed post is reported as `failure` says. False when the post failed.
bool postOrReport(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const PostFailure& failure);
bool postOrReport(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const char* where);

// The task's exit value (the menu layer stores it after the run).
extern std::int16_t sExitValue;

}  // namespace interp
