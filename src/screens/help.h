// Help for a run: one help instance created with the desktop, help panels shown by number, help
// errors reported. The instance stands for a help library that can be opened; no reader of the
// library's panels exists yet, so a display request is reported as a help error (never invented
// text).
#pragma once

#include <cstdint>

#include "pm/core/types.h"

namespace screens {

inline constexpr pm::USHORT HM_DISPLAY_HELP = 546;
inline constexpr pm::USHORT HM_ERROR = 558;
inline constexpr pm::ULONG HMERR_NO_MEMORY = 0x2007;
// Ours: the library opened but its panels cannot be read.
inline constexpr pm::ULONG HMERR_PANELS_UNREADABLE = 0x3001;

// Creates the instance; without one says "Help Not Available" (caption "Help Creation Error").
void ZepKltInitHelp(pm::HAB hab, pm::HWND frame, short kind);
void ZepKltDestroyHelp();
// 546: show panel (low word of argument), 0 when shown or when there is no instance; 558: report
// help error `argument`, 0.
short ZepKltDisplayHelp(pm::USHORT code, std::uint32_t argument);

}  // namespace screens
