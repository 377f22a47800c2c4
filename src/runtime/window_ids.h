// Identifiers of the windows the runtime creates (screens, lines, edit and text windows): one counter
// for the process, from 1000, never reset, so no two windows of one process share an identifier.
#pragma once

#include <cstdint>

namespace runtime {

// Returns the counter, then increments it. The argument is not used.
std::uint16_t ZepGenerateWinId(std::uint16_t ignored = 0);

}  // namespace runtime
