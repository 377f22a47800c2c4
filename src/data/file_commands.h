#pragma once
// The interpreter's file commands (find, read next, read previous, add, rewrite, delete, reopen)
// and the opening and closing of a task's data files. Keyed files go through the dispatcher
// (data/isam_dispatch.h), direct, work and memory files through data/direct_files.h. Every command
// leaves 0 (done), 1 (normal failure) or -1 (error) in its result flag.

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace data {

// Opcodes 11-16 and 19: the result, also written to the command's flag.
short ExecFil(const task::_COMMANDSCTL& command, pm::HWND hwnd);
// Writes the result into the command's flag (GotoMtg) when it has one.
void SetIOResFlag(const task::_COMMANDSCTL& command, short result);

// Units first ... last of the file table. OpenFils: 0 when the last file opened, else that file's
// error; 1 when last < first. CloseFils: 0; 1 when a close fails (the loop stops there) or when
// last < first.
short OpenFils(int first, int last, pm::HWND hwnd, bool messages);
short CloseFils(int first, int last, pm::HWND hwnd);

// The task's files, units 1 ... n - 1 of its file table: opened with messages at task start,
// closed at task end.
short openTaskFiles(pm::HWND hwnd);
short closeTaskFiles(pm::HWND hwnd);

// Registers the opcodes of the file and lock families with the interpreter
// and the release of the run's record locks (rLockExit) as the run service of that name.
void registerDataCommands();

}  // namespace data
