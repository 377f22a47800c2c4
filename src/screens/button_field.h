// Push buttons and check boxes over the platform's button: a press (a click, the space bar or
// Enter) ends the input of the subscreen and counts at the next store, which writes 1 into the
// out-field, and 0 at every store after it.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT ButtonWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachButtonData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
