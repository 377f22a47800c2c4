// Multi-line fields (style codes 12 and 13) over the platform's multi-line editor, word-wrapped;
// the value is imported without its trailing blanks and exported padded to the display width.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT MultiWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachMultiData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
