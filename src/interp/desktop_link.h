// What the interpreter shares with the desktop: the desktop window and its focus bookkeeping.
//
// The desktop (a higher layer) reads and writes these; they live here because the interpreter
// resets them when a screen is declared and when a dialog forces the focus.
#pragma once

#include <cstdint>

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace interp {

// The desktop's client window: the system desktop until the task declares its screen.
extern pm::HWND hwndZepDesktop;
// The interpreter's window (class "CONTROL1").
extern pm::HWND hwndCONTROL1Client;

// Focus bookkeeping of the desktop; -2 means none.
extern std::int16_t CurrentLineId;
extern char CurrentLineType;
extern std::int16_t PendingLineId;
extern char PendingLineType;
extern std::int16_t PendingSSId;
extern std::int16_t ActiveSubScreen;

// Active subscreen, pending and current line, pending subscreen -2; line types blank.
void resetDesktopFocus();

// The window record that subscreen `subscreen` lives in, or nullptr when the subscreen or its window
// number lies outside the desktop's arrays.
task::_DSKTPWINCTL* subscreenWindow(short subscreen);

}  // namespace interp
