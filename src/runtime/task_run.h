// One task run: the window classes and application messages, the invisible top window "PELNAR"
// whose creation loads the task and creates the interpreter window, the message loop, and the
// clean-up. The top window's AM_NEXT_STEP is the runtime's half of the interpreter's stepping
// handshake (interp/exec_window.h has the other).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pm/core/types.h"

namespace pm {
class ScriptDriver;
}

namespace runtime {

inline constexpr const char* kTopWindowClass = "PELNAR";

// Exit statuses of a run (and of the process, for a direct task run).
inline constexpr int kExitOk = 0;
inline constexpr int kExitConfiguration = 1;  // configuration, environment or options unusable
inline constexpr int kExitTaskFile = 2;       // task file not found or rejected by the loader
inline constexpr int kExitScriptFailed = 3;   // a script step failed (an expectation among them)
inline constexpr int kExitWaiting = 4;        // a headless run waits for input and the script is through

// What a run needs besides `develop`, set once by start-up.
struct RunSettings {
    std::string dumpFieldsPath;          // the field dump made as each run ends; empty for none
    pm::ScriptDriver* script = nullptr;  // the headless display's script, null on the sdl display
};
void setRunSettings(RunSettings settings);

// The module whose resources every loader reads: the running program.
inline constexpr pm::ULONG ZepHmod = 0;

extern pm::HAB hab;
extern pm::HMQ hmq;
extern std::uint16_t bQmgCreate;       // the caller owns hab and hmq (the menu road)
extern pm::HWND hwndTopMostInvisible;  // the top window (class "PELNAR")
extern pm::HWND hwndControlFram;       // the interpreter window's frame

// Runs the task named by develop.szTskFile and returns when the run has ended: kExitOk, kExitTaskFile
// when the task could not be loaded (the loader's message on standard error), or the script's
// kExitScriptFailed / kExitWaiting.
int main1();

// The field dump of the last run under the menu road (which writes it when it ends), taken once;
// nullopt when no run has made one since.
std::optional<std::string> takeLastFieldDump();

// The menu road sets 1 once it has made its own anchor block and message queue, and 0 when it ends.
void SetQmgCreate(std::uint16_t flag);

// What the run waits for, for a headless run whose script has no step left: the command the
// interpreter waits on ("an Accept on subscreen 2 (command 7)"); empty when an open box says it best.
std::string describeInterpreterWait();

pm::MRESULT PelnarWinProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// 1 when the run may end, 0 when the user keeps it (unsaved section changes). hwnd owns the boxes.
short KltExit(pm::HWND hwnd);

// Closes and deletes the section store's scratch file, if open.
void CloseAll();

}  // namespace runtime
