// The program's string table: the numbered texts of message boxes and titles, in the program's own
// words. The window system has no resource files yet, so the table is kept here.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace runtime {

// Size of a GetString buffer, the terminating NUL included.
inline constexpr std::size_t kStringBufferSize = 140;

// Copies string `id` into buffer (at most kStringBufferSize bytes, NUL-terminated). A number the table
// does not hold leaves buffer empty, as a failed load does, and writes a trace line naming it.
void GetString(short id, char* buffer);

// The text of string `id`, or nullopt.
std::optional<std::string_view> stringTableText(short id);

}  // namespace runtime
