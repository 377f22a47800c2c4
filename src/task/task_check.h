// The whole-file check a task file passes before the interpreter may start on it.
//
// A task file is outside input. Everything the runtime later trusts is checked here once: every table
// the directory names lies inside the file, fixed-record slots give at least their record size as
// usLen, every field's storage (a vector's header and all its elements included) lies inside the
// variable pool, a field a window shows is no wider than a field window and a number, date or time
// is stored in no more bytes than its working value, every place and size of a window, window field
// and edit window is a number within reach of a screen, and every field, flag, window, edit window,
// subscreen, key, file, command, break, range, SQL offset, task and external-command reference of
// every table is -1 (where absence is allowed) or names an existing record. All problems are
// collected, not just the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "task/opcode_table.h"
#include "task/task_file_codec.h"

namespace task {

inline constexpr int kFlagCount = 260;

// Every problem of the file's bytes, in table order; empty when the file may be run.
std::vector<TaskFileProblem> checkTaskFile(const std::uint8_t* data, std::size_t size);

// The same for a file named by a DOS name (resolved through the drive map); a file that cannot be
// read is one problem of table "file".
std::vector<TaskFileProblem> checkTaskFileNamed(const char* name);

// The checks after decoding: record lengths of the directory and every reference of the program.
// program is decodeTaskProgram's output of an image that decoded without problems.
void checkTaskProgram(const TaskProgram& program, std::vector<TaskFileProblem>& problems);

}  // namespace task
