/*
 * Works out which command runs next at block heads, block ends and cases; the caller does the
 * jump. A loop end clears bFirstProccess, and the next head executed, whatever its opcode, reads
 * it and sets it again. Switches share bCurrentCaseStatus, which rSwitch saves in a frame of the
 * control stack and rEndOfSwitch restores.
 */
#include "interp/blocks.h"

#include <cstring>

#include "interp/command_support.h"
#include "interp/field_ops.h"
#include "interp/opcodes.h"
#include "task/interp_state.h"

namespace interp {

std::uint16_t bFirstProccess = 1;
std::uint16_t bCurrentCaseStatus = 0;

short rBeginOfBlock(short sFirstParam, short sSecondParam, short sThirdParam, short sProgramCounter,
                    short sCmnOpCode) {
    // The counter steps only when the head is reached from a loop end, so the first pass keeps the
    // start value: start 1 and step 2 give 1, 3, 5.
    if (bFirstProccess == 0 && sCmnOpCode == OP_BLOCK_130 && sSecondParam != -1) {
        const double step = sThirdParam == -1 ? 1.0 : fieldNumber(sThirdParam);
        storeNumber(sSecondParam, fieldNumber(sSecondParam) + step);
    }
    bool enter = false;
    if (sCmnOpCode != OP_BLOCK_133) {
        enter = CheckRange(sFirstParam) == 1;
        if (sCmnOpCode == OP_BLOCK_132) enter = !enter;
    }
    bFirstProccess = 1;
    if (enter) return static_cast<short>(sProgramCounter + 1);
    const task::_COMMANDSCTL* cmd = commandRecord(sProgramCounter);
    // A target of 20 gives 21; a target of -1 gives 0, which opBlockHead recognises as a head
    // without a closing command.
    return static_cast<short>((cmd ? cmd->sGotoCmd : sProgramCounter) + 1);
}

short rEndOfBlock(short sProgramCounter, short sCmnOpCode) {
    if (sCmnOpCode == OP_END_BLOCK_134) bFirstProccess = 0;
    const task::_COMMANDSCTL* cmd = commandRecord(sProgramCounter);
    return cmd ? cmd->sGotoCmd : -1;
}

void rSwitch() {
    task::_PcStackStruct frame;
    frame.ProgramCounter = task::kSwitchFrameMark;
    frame.Status = bCurrentCaseStatus == 1 ? task::kSwitchMatched : task::kSwitchUnmatched;
    task::pushControlFrame(frame);
    bCurrentCaseStatus = 0;
}

short rCase(short sFirstParam, short sSecondParam, short sProgramCounter) {
    bool match = false;
    const task::_FldStruct* a = fieldRecord(sFirstParam);
    const task::_FldStruct* b = fieldRecord(sSecondParam);
    if (a && b) {
        if (a->Format.cType == 'X') {
            ValueArea va(0, a->sLength), vb(0, b->sLength);
            readValue(sFirstParam, va);
            readValue(sSecondParam, vb);
            // Trailing blanks and zero bytes do not count, so two fields of different length can
            // match.
            const int la = trimmedLength(va.data(), a->sLength);
            const int lb = trimmedLength(vb.data(), b->sLength);
            match =
                la == lb && (la == 0 || std::memcmp(va.data(), vb.data(), static_cast<std::size_t>(la)) == 0);
        } else {
            match = fieldNumber(sFirstParam) == fieldNumber(sSecondParam);
        }
    }
    // After a match the later cases of the same switch are entered too, until a jump or the
    // switch's end leaves it.
    if (match || bCurrentCaseStatus == 1) {
        bCurrentCaseStatus = 1;
        return static_cast<short>(sProgramCounter + 1);
    }
    const task::_COMMANDSCTL* cmd = commandRecord(sProgramCounter);
    return cmd ? cmd->sGotoCmd : -1;
}

void rEndOfSwitch() {
    bCurrentCaseStatus = 0;
    task::_PcStackStruct* top = task::topControlFrame();
    // Without this check a return frame could be popped in place of a switch frame.
    if (top && top->ProgramCounter == task::kSwitchFrameMark) {
        if (top->Status == task::kSwitchMatched) bCurrentCaseStatus = 1;
        task::popControlFrame();
    }
}

void InitBlockCommands() {
    bFirstProccess = 1;
    bCurrentCaseStatus = 0;
}

void SetCaseStatus(std::uint16_t bCaseStatus) {
    bCurrentCaseStatus = bCaseStatus;
}

}  // namespace interp
