// Executing menu lines: the start-up lines before the first menu, the line chosen in a menu window,
// batches, go-to lines and menu changes. Tasks run in this process one after another (main1, each
// loaded, run and wiped), operating-system commands as sessions of the configured command processor.
// The trace names every line executed.
#pragma once

#include "runtime/menu_file.h"

namespace runtime {

// Runs the start-up lines and builds the first menu; 1 when the menu window table cannot be made.
short ExecMainMenu();
// Executes line n (following go-to lines and batches that jump out); the line's result. A result of
// 0 rebuilds the current menu.
short ExecMenuLine(int n);
// Builds the menu whose header is line n: its window, and its items whose condition holds.
void MakeStamMenu(const _MenuStruct& header, int n);
// Runs the batch from line *n to its end-of-batch line. *n becomes -1 when the batch ends there, or
// the line a go-to out of the batch names (the result is then 1).
short ExecBatch(const _MenuStruct& first, int* n);
// Starts the line's command as a session; the session's start result (kept in the line's result slot).
short CallSystem(const _MenuStruct& line);
// Runs the line's task to its end; its exit value goes into the line's result variable.
short ExecTask(const _MenuStruct& line);

}  // namespace runtime
