// Bitmap fields (style code 25): the field's value names a bitmap file, painted stretched over
// the whole window; a name not on the search path shows nobmp.bmp. Clicks do nothing.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

inline constexpr const char* kBitmapFieldClass = "BITFIELD";

pm::MRESULT BitmapFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachBitmapData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

}  // namespace screens
