// The window of a field kind whose own window class is not built yet (buttons, radio groups, combo
// and list boxes, entry and multi-line fields, bitmaps, embedded edit windows). It shows the field's
// value read-only, takes no input and passes every key on to its line window, so a screen that
// holds such a field still works; the trace names each one when it is created.
#pragma once

#include "pm/core/types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

inline constexpr const char* kReadOnlyFieldClass = "ZEPHON READ-ONLY FIELD";

pm::MRESULT readOnlyFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Hands a new read-only window of kind `kind` its private data; false when it cannot be allocated.
bool attachReadOnlyData(pm::HWND hwnd, const task::_WindowFields& record, short kind);

}  // namespace screens
