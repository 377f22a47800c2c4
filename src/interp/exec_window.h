// The interpreter window (class "CONTROL1"): one command per AM_EXECUTE.
//
// Stepping: a command ends by posting AM_NEXT_STEP to the window's owner (the run's top window),
// which copies ExecArea.sNewPrgCount into sPrgCount and posts AM_EXECUTE back (nextStep below). A
// command that needs the user posts a request to the desktop and nothing else; the run goes on when
// a window posts AM_RESUME with a reason code (interp/app_messages.h).
#pragma once

#include "pm/core/types.h"

namespace interp {

inline constexpr const char* kExecWindowClass = "CONTROL1";
inline constexpr pm::ULONG kExecWindowData = 192;

pm::MRESULT ExecWinProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The top window's half of the handshake, for its AM_NEXT_STEP: sPrgCount = sNewPrgCount, then
// AM_EXECUTE to the interpreter window. False when the post failed.
bool nextStep(pm::HWND hwndInterp);

// Normal completion of the command at sPrgCount: next command, the command's own jump test, and
// AM_NEXT_STEP to the owner of hwnd.
void GetNxtPC(pm::HWND hwnd);
// 1 when command pc may run, 0 otherwise.
short CheckCmdCondition(short pc);
// Prepares the start of task 0: its termination and main sections as return frames, then the
// initialisation section (or the main one) as the next command.
void PushTermMainInitLabel();
// Asked by the desktop before saving: always 1.
short AreMandatorySectionsFull();

// Declaration checks of the screen commands; 1 means the command is refused (its box was shown).
short bNewScr();
short PutLin_Edit(const char* name);
short AcceptDisplay(const char* name);

// Releases the run's record locks and closes its external-routine servers: at the end of a run,
// however it ended. Doing it twice does no harm.
void releaseRunResources();

// Resets the interpreter's own state for a new run (flags, stack, program counter, blocks,
// dialogs, desktop bookkeeping).
void resetInterpreter();

}  // namespace interp
