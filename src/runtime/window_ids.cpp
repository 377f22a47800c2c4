/*
 * Hands out window identifiers from one counter private to this file.
 */
#include "runtime/window_ids.h"

namespace runtime {

namespace {
std::uint16_t sCurrentId = 1000;
}

std::uint16_t ZepGenerateWinId(std::uint16_t) {
    return sCurrentId++;
}

}  // namespace runtime
