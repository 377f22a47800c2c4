// Static texts and group boxes over the platform's static: they show the out-field's value, and a
// click on one asks the focus for the screen as a whole.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT StaticWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachStaticData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
