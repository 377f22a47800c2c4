// Loading a task file into the tables of "task/task_tables.h", and releasing them.
//
// A load is all or nothing: the file is read whole and checked whole (task/task_check.h) before any
// table is installed, so a damaged file, a read error or an allocation failure leaves no table of it
// behind (and nothing of an earlier program either: a failed load ends with everything wiped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "task/task_file_codec.h"

namespace task {

// Results of sVirLoad.
inline constexpr short kLoadOk = 0;
inline constexpr short kLoadCannotRead = 1;  // the file cannot be opened or read
inline constexpr short kLoadDamaged = 2;     // the file fails the check
inline constexpr short kLoadNoMemory = 3;    // a table could not be allocated

// Loads the task file named path (a DOS name as the search-path lookup found it, resolved through the
// drive map), builds the derived arrays and the subscreen map. 0, or one of the results above with
// sVirLoadMessage() saying why.
short sVirLoad(const char* path);

// The same from a file image in memory; name is used in the message only.
short sVirLoadImage(const std::uint8_t* data, std::size_t size, const char* name = "task file");

// Installs a program built in memory as a load would (tables with their spare records, derived
// arrays, subscreen map), for test fixtures and tools. Each used slot's directory counts are set from
// its table: usTimes records (usLen the record size when 0), or one block of the byte block's size.
// The program is not checked.
void installProgram(TaskProgram program);

// The message of the last failed load: the file, then the first problem (table, record and what is
// wrong), e.g. "CUST.TSK: pFldStruct record 12: storage 100..140 lies outside the variable pool
// (128 bytes)"; further problems are counted, not listed ("zephon check" lists them all).
const std::string& sVirLoadMessage();

// Rebuilds the subscreen map ctlDesktopSub from the window-field records.
void updSubScr();

// Releases every table and derived array; returns how many of the four derived arrays were absent
// (0 after a successful load, 4 when nothing was loaded).
short sVirWipe();

}  // namespace task
