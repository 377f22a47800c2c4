/*
 * Resolves a colour index in two steps: the switch answers the special indices, and whatever it
 * leaves goes to a sixteen-entry table or comes back as nullopt.
 */
#include "pm/gpi/colors.h"

#include <array>

namespace pm {

std::optional<std::uint32_t> rgbOfColorIndex(LONG index, bool asBackground) {
    static constexpr std::array<std::uint32_t, 16> kTable = {
        0xFFFFFF,  // CLR_BACKGROUND
        0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
        0x000000,  // CLR_NEUTRAL
        0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000,
        0xCCCCCC,  // CLR_PALEGRAY
    };
    switch (index) {
        case CLR_WHITE:
            return 0xFFFFFFu;
        case CLR_BLACK:
            return 0x000000u;
        case CLR_DEFAULT:
            return asBackground ? 0xFFFFFFu : 0x000000u;
        case CLR_TRUE:
            return 0xFFFFFFu;
        case CLR_FALSE:
            return 0x000000u;
        default:
            break;
    }
    // The sign is tested before the cast, because a negative index would become a huge size_t; 15
    // is accepted, 16 is not.
    if (index < 0 || index >= static_cast<LONG>(kTable.size())) return std::nullopt;
    return kTable[static_cast<std::size_t>(index)];
}

}  // namespace pm
