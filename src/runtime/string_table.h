// The program's string table: the numbered texts of message boxes and titles, loaded from the
// program's own resources.
#pragma once

#include <cstddef>

namespace runtime {

// Size of a GetString buffer, the terminating NUL included.
inline constexpr std::size_t kStringBufferSize = 140;

// Copies string `id` into buffer (at most kStringBufferSize bytes, NUL-terminated). A number the table
// does not hold leaves buffer empty, as a failed load does, and writes a trace line naming it.
void GetString(short id, char* buffer);

}  // namespace runtime
