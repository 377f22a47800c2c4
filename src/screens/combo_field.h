// Combo boxes over the platform's combo box: the vector's elements as sorted items, the out-field's
// value chosen among them or typed into the entry field (filtered by the out-field's type).
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT ComboWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT ComboChildWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachComboData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
