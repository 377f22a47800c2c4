// The interpreter's run state: the flag store, the program counter record and the control stack.
//
// It lives in the task layer because every layer that runs task routines shares it: the interpreter
// steps through it, the print engine and the report breaks push their routine frames onto the same
// stack, and the screens read the flags that govern their fields.
#pragma once

#include <cstdint>

namespace task {

// ---- Flags -----------------------------------------------------------------------------------------

inline constexpr int kFlagCount = 260;       // flags 0 ... 259
inline constexpr int kTaskFlagCount = 250;   // flags 0 ... 249 belong to the running task
inline constexpr int kCallResultFlag = 250;  // carries a called task's result back to the caller

// Three states: 0 is "=", 1 is "+", anything else (the runtime writes -1) is "-".
extern std::int16_t Metagim[kFlagCount];

// The character a flag value is written as in command records.
inline char flagStateChar(std::int16_t value) {
    return value == 0 ? '=' : value == 1 ? '+' : '-';
}

// Whether flag `flag` is in the state `expected`; a blank expects any non-zero state. A flag number
// outside the store never holds (a damaged command cannot read past the table).
bool flagHolds(std::int16_t flag, char expected);

// Writes `value` into `flag` when it names one; -1 (and any other number outside the store) is ignored.
void setFlag(std::int16_t flag, std::int16_t value);

// ---- Program counter -------------------------------------------------------------------------------

struct _ExecArea {
    std::int16_t sReturnCode = 0;   // 0 normally, 1 after a restart command
    std::int16_t sPrgCount = 0;     // the command being executed
    std::int16_t sStatus = 0;       // print status restored from the control stack
    std::int16_t sNewPrgCount = 0;  // the next command
};
extern _ExecArea ExecArea;

// ---- Control stack ---------------------------------------------------------------------------------

inline constexpr int kControlStackSize = 200;
inline constexpr std::int16_t kSwitchFrameMark = -10;  // ProgramCounter of a switch frame
inline constexpr std::int16_t kSwitchMatched = -11;    // Status of a switch frame: outer case had matched
inline constexpr std::int16_t kSwitchUnmatched = -12;  // ... had not

struct _PcStackStruct {
    std::int16_t ProgramCounter = 0;   // the command index before the one to resume at
    std::int16_t Status = 0;           // print status to restore; the case state in a switch frame
    std::int16_t* FlagsArr = nullptr;  // the caller's flags 0 ... 249 (task-call frames only; new[])
    std::int16_t sTask = 0;            // task number to restore (task-call frames)
    std::uint16_t bIsCommandExec = 0;  // the next command runs without testing its conditions
};

extern _PcStackStruct ControlStack[kControlStackSize];
extern std::int16_t ControlStackPtr;  // index of the top entry, -1 when empty

// Pushes a frame; a push onto a full stack is skipped and reports false (the caller carries on as if
// it had pushed).
bool pushControlFrame(const _PcStackStruct& frame);
// The top frame, or nullptr when the stack is empty.
_PcStackStruct* topControlFrame();
// Pops the top frame (nothing when empty). The frame's FlagsArr is the popper's to release.
void popControlFrame();
// Empties the stack, releasing the flag copies of task-call frames.
void clearControlStack();

// ---- Other interpreter state -----------------------------------------------------------------------

extern std::int16_t sTaskNum;  // the running task, 0 for the one a run starts with
extern std::uint16_t bRestartWasPerformed;
extern std::uint16_t bIsCommandProcessed;  // force the next command past its conditions
extern std::uint16_t bIsDialogOpened;
extern std::uint16_t AcceptIsOn;                    // 0 while an Accept sets up input; the desktop then
                                                    // ignores focus requests
extern std::int16_t sArrayMetagim[kTaskFlagCount];  // flags saved by the restart command
extern std::uint16_t NewScr;                        // the task has declared its screen; cleared per run

// Resets everything above to the state of a new run (flags 0, stack empty, ExecArea zero).
void resetInterpState();

}  // namespace task
