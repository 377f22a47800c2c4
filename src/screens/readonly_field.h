// The window of a field kind whose own window class is not built yet (buttons, radio groups, combo
// and list boxes, entry and multi-line fields, bitmaps, embedded edit windows). It shows the field's
// value read-only, takes no input and passes every key on to its line window, so a screen that
// holds such a field still works; the trace names each one when it is created.
#pragma once

#include "pm/core/types.h"

namespace screens {

inline constexpr const char* kReadOnlyFieldClass = "ZEPHON READ-ONLY FIELD";

pm::MRESULT ReadOnlyFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace screens
