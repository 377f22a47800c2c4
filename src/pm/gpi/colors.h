#pragma once
// The default colour table: colour index → 0xRRGGBB.

#include "pm/gpi/gpi_types.h"

#include <cstdint>
#include <optional>

namespace pm {

// The colour of an index, or nothing for an index outside the table. CLR_DEFAULT and
// CLR_BACKGROUND are the default foreground (black) and background (white) of a space.
std::optional<std::uint32_t> rgbOfColorIndex(LONG index, bool asBackground = false);

}  // namespace pm
