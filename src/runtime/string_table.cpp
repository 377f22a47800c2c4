/*
 * Loads a numbered text from the program's resources into the caller's fixed-size buffer.
 */
#include "runtime/string_table.h"

#include <string>

#include "pm/core/trace.h"
#include "pm/resources/resources.h"
#include "runtime/task_run.h"

namespace runtime {

void GetString(short id, char* buffer) {
    if (pm::WinLoadString(hab, ZepHmod, static_cast<pm::ULONG>(id), static_cast<pm::LONG>(kStringBufferSize),
                          buffer) == 0) {
        // KltExit passes uninitialised arrays, so the terminator has to be written here.
        buffer[0] = '\0';
        pm::traceLine("string " + std::to_string(id) + " is not in the string table");
    }
}

}  // namespace runtime
