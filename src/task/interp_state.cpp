/*
 * Holds the interpreter's shared state and the functions that keep access to it in range: flag
 * calls ignore numbers outside the store, and push and pop leave a full or empty stack as it is.
 */
#include "task/interp_state.h"

#include <cstring>

namespace task {

std::int16_t Metagim[kFlagCount] = {};
_ExecArea ExecArea;
_PcStackStruct ControlStack[kControlStackSize];
std::int16_t ControlStackPtr = -1;

std::int16_t sTaskNum = 0;
std::uint16_t bRestartWasPerformed = 0;
std::uint16_t bIsCommandProcessed = 0;
std::uint16_t bIsDialogOpened = 0;
std::uint16_t AcceptIsOn = 1;
std::int16_t sArrayMetagim[kTaskFlagCount] = {};
std::uint16_t NewScr = 0;

bool flagHolds(std::int16_t flag, char expected) {
    if (flag < 0 || flag >= kFlagCount) return false;
    if (expected == ' ') return Metagim[flag] != 0;
    return flagStateChar(Metagim[flag]) == expected;
}

void setFlag(std::int16_t flag, std::int16_t value) {
    if (flag >= 0 && flag < kFlagCount) Metagim[flag] = value;
}

bool pushControlFrame(const _PcStackStruct& frame) {
    // Index 199 is the last slot, so 200 frames fit. The frame is copied with its FlagsArr
    // pointer, not the flags behind it.
    if (ControlStackPtr >= kControlStackSize - 1) return false;
    ControlStack[++ControlStackPtr] = frame;
    return true;
}

_PcStackStruct* topControlFrame() {
    return ControlStackPtr < 0 ? nullptr : &ControlStack[ControlStackPtr];
}

void popControlFrame() {
    if (ControlStackPtr < 0) return;
    // Wipes the slot so no stale FlagsArr stays behind; a popper that has to release the array
    // must take the pointer first.
    ControlStack[ControlStackPtr] = _PcStackStruct{};
    --ControlStackPtr;
}

void clearControlStack() {
    while (ControlStackPtr >= 0) {
        // Must come before the pop, which nulls the pointer; delete[] on a null FlagsArr does
        // nothing.
        delete[] ControlStack[ControlStackPtr].FlagsArr;
        popControlFrame();
    }
}

void resetInterpState() {
    std::memset(Metagim, 0, sizeof Metagim);
    ExecArea = _ExecArea{};
    clearControlStack();
    sTaskNum = 0;
    bRestartWasPerformed = 0;
    bIsCommandProcessed = 0;
    bIsDialogOpened = 0;
    AcceptIsOn = 1;
    std::memset(sArrayMetagim, 0, sizeof sArrayMetagim);
    NewScr = 0;
}

}  // namespace task
