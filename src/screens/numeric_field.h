// The numeric field window "AC_NUMERIC": numbers typed the way a calculator takes them. The number
// stands right-aligned, a digit enters at the caret and pushes the digits left of it further left,
// and the decimal point, the minus sign and the number of decimals are tested as they are typed.
#pragma once

#include "pm/core/types.h"
#include "screens/field_data.h"

namespace screens {

inline constexpr const char* kNumericClass = "AC_NUMERIC";

pm::MRESULT IntWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// One key; 1 when consumed (Left and Right), 0 for the default window procedure.
short NumericCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* data);
// 2 the caret is left of the decimal point, 0 on it, 1 right of it, -1 there is none.
short WhereIsDecimalPoint(const _ZepHebrStrData* data);
// The caret of the numeric window: a half-height halftone frame over a decimal number's point in
// overwrite mode, else the usual shapes.
void CreateCursor(pm::HWND hwnd, const _ZepHebrStrData* data);

}  // namespace screens
