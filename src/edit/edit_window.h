// The edit (browse) window: a scrolling list of lines that the task's own routines fetch and
// change. The window never reads data: for every movement it asks the interpreter to run a routine
// of its operation table and, when the desktop hands control back with AM_REACTIVATE, continues
// according to its state (1-100), copying the routine's field values into its rows.
#pragma once

#include <string>

#include "pm/core/types.h"

namespace edit {

pm::MRESULT EditWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Registers "Edit" and "EditTitle"; false when one failed.
bool registerEditClasses(pm::HAB hab);

// The desktop's edit window for slot `w` (edit-window record `record`): a frame titled `title` with
// a vertical scroll bar and the edit action bar at `rect` on `desktop`. Returns the client (null
// when it could not be made).
pm::HWND EditCreateWindow(pm::HWND desktop, short w, short record, const pm::RECTL& rect,
                          const std::string& title);

// The rows of the edit window that holds the input (or the first one shown), as dump-edit writes them.
std::string DumpEditRows();

// dump-edit FILE and choose-row N.
void registerEditScriptCommands();

}  // namespace edit
