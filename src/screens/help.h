// Help for a run: one help instance created with the desktop, help panels shown by number, help
// errors reported. Our own help window takes the help manager's place; as long as no reader of the
// help library format exists, every display request says "Help Not Available" (never invented text).
#pragma once

#include <cstdint>

#include "pm/core/types.h"

namespace screens {

inline constexpr pm::USHORT HM_DISPLAY_HELP = 546;
inline constexpr pm::USHORT HM_ERROR = 558;
inline constexpr pm::ULONG HMERR_NO_MEMORY = 0x2007;

void ZepKltInitHelp(pm::HAB hab, pm::HWND frame, short kind);
void ZepKltDestroyHelp();
// 546: show panel (low word of argument); 558: report help error `argument`. 0 when done.
short ZepKltDisplayHelp(pm::USHORT code, std::uint32_t argument);

}  // namespace screens
