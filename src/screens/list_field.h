// List boxes over the platform's list box: the vector's elements in vector order; the chosen item
// goes into the out-field at once (a click, Up or Down, losing the focus) and at the store.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT ListboxWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT ListboxChildWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachListboxData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
