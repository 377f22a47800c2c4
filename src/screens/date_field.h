// The date and time field window "AC_DATE": the separators stand fixed and the user types digits
// only. The text is kept twice, the visible form with its separators and the digit form the keys
// edit; each drawing converts one into the other.
#pragma once

#include "pm/core/types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

inline constexpr const char* kDateClass = "AC_DATE";

pm::MRESULT DateWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Hands a new date or time window its private data (window word 0), `width` cells wide (at most 12);
// false when it cannot be allocated.
bool attachDateData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);
// Sets Size, SizeInv and the separators for the display length (5 HH:MM, 7 MM/CCYY, 8 HH:MM:SS,
// 10 DD/MM/CCYY). Another length is taken as that many plain digits.
void dateLayout(_ZepDateTimeDataStructure* data, int displayLength);
// The digit positions of the visible form, in order; the count is SizeInv.
const int* dateDigitPositions(const _ZepDateTimeDataStructure* data);
// One key on the digit form; 1 consumed (Left and Right), 0 for the default window procedure.
short DateCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey,
                    _ZepDateTimeDataStructure* data);

}  // namespace screens
