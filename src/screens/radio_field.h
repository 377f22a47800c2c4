// Radio groups over the platform's radio buttons: one button per shown choice (an element of the
// vector field), all sharing one record; the chosen element goes into the out-field. Style codes
// 5 and 6 end the input when a choice is clicked; 26 and 27 choose by a simulated click.
#pragma once

#include <vector>

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT RadioWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Hands the buttons of a group (in order) their shared record; false when it cannot be allocated
// (the group then shows its buttons without taking part in the input).
bool attachRadioGroup(const std::vector<pm::HWND>& buttons, const task::_WindowFields& record, short style,
                      int width);

}  // namespace screens
