// Report breaks: nested break levels, each watching one field. The engine runs no routine itself:
// it stacks the end, init and add routines of the levels on the interpreter's control stack and
// returns where the interpreter goes on, so that they run one after another and execution comes
// back to the command after the break command.
//
// The old values of the changed levels are brought up to date once their end routines have run
// (not before, as the routines are only stacked), so that the end routines can print the values
// that ended. The frame that runs after the last end routine carries a break status for that.
//
// A level without an init routine (a task-file fault the system leaves undefined) is passed over
// when the init routines are stacked.
#pragma once

#include "task/task_tables.h"

namespace print {

// The break command `command` (its first parameter is the group's first level) at index `pc`.
short rBreak(const task::_COMMANDSCTL& command, short pc);
// The end routines of the open levels of task `taskNumber`: of the command's group for a break
// command, of every level otherwise; -1 when there is nothing to run.
short LastBreak(short taskNumber, const task::_COMMANDSCTL& command, short pc);

// Statuses from kBreakStatusBase up, restored from the control stack, belong to the breaks: the old
// values of level (status - kBreakStatusBase) and the levels inside it take the current values.
inline constexpr short kBreakStatusBase = 0x100;
bool isBreakStatus(short status);
void BreakNewStatus(short status);

}  // namespace print
