// The screen ("Line") window: one child window per window-field record (field_kinds.h creates
// them), the fields' titles and input frames, and the focus protocol of the screen -- which field
// holds the keyboard, how the keys and the mouse move or end the input, and how the screen and the
// desktop agree when the input passes to another subscreen or screen.
#pragma once

#include <cstdint>
#include <string>

#include "pm/core/types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

inline constexpr const char* kLineClass = "Line";
inline constexpr pm::ULONG kLineWindowWords = 8;  // _WNDCTL array, _WNDFOCUSCTL
inline constexpr std::uint16_t kNoEntry = 0xFFFF;

pm::MRESULT LineWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The records a line window keeps in its window words (set by the desktop before it sends
// AM_CREATE_FIELDS). The entries are owned by the screen and released when it goes.
struct LineWords {
    _WNDCTL* entries = nullptr;
    _WNDFOCUSCTL* focus = nullptr;
};
LineWords lineWords(pm::HWND hwndLine);
// Allocates both records for window `window` with `fields` entries and stores them.
bool attachLineWords(pm::HWND hwndLine, short window, std::uint16_t fields);

std::uint16_t FindSSEntry(short subscreen, pm::HWND hwndLine);
std::uint16_t FindChildEntry(std::uint16_t id, pm::HWND hwndLine);

long GetContrastColor(long background);
// The title of a record as the screen draws it: the first 15 characters of the out-field's
// description, reversed when the language is Hebrew, then stripped of blanks at both ends.
std::string fieldTitleText(std::uint16_t record);

}  // namespace screens
