// Blocks and switches over the flat command list.
//
// A block head enters its block or continues after the block's closing command (its sGotoCmd); the
// counted head (130) also steps its counter when it is reached again from its loop end (134). A
// switch keeps whether one of its cases has matched; nested switches save the outer state in a
// switch frame of the control stack.
#pragma once

#include <cstdint>

namespace interp {

extern std::uint16_t bFirstProccess;      // 0 from a loop end to the next block head executed
extern std::uint16_t bCurrentCaseStatus;  // 1 when a case of the innermost open switch has matched

// Index of the next command (always an index).
short rBeginOfBlock(short sFirstParam, short sSecondParam, short sThirdParam, short sProgramCounter,
                    short sCmnOpCode);
// The end command's sGotoCmd; -1 = go on normally.
short rEndOfBlock(short sProgramCounter, short sCmnOpCode);
void rSwitch();
// Index of the next command; -1 = go on normally.
short rCase(short sFirstParam, short sSecondParam, short sProgramCounter);
void rEndOfSwitch();

void InitBlockCommands();
void SetCaseStatus(std::uint16_t bCaseStatus);

}  // namespace interp
