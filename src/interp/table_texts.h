// Texts of the program's string table ("pm/resources/resources.h") that the interpreter shows.
#pragma once

#include <string>
#include <string_view>

namespace interp {

// String-table numbers of the texts the interpreter shows.
inline constexpr short kTextProgramingError = 2;     // the title of a fault in the task program
inline constexpr short kTextSecondNewScr = 4;        // a second screen declaration
inline constexpr short kTextBeforeNewScr = 5;        // '%s' (a command) before the screen declaration
inline constexpr short kTextBeforePutWin = 6;        // '%s' (a command) before its window is shown
inline constexpr short kTextNoMemoryForDialog = 21;  // the dialog's list of subscreens cannot be made

// Text `id` of the string table; empty, with a trace line naming it, when the table holds none.
std::string tableText(short id);
// Text `id` with its "%s" replaced by `value`.
std::string tableText(short id, std::string_view value);

}  // namespace interp
