// The screen ("Line") window: one child window per window-field record, laid out from character
// cells, the fields' titles and input frames, and the focus protocol of the screen -- which field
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

// Index into the class-name table (the kind); *resolvedStyle receives the style code used.
short FieldClass(char type, char subtype, short style, short* resolvedStyle = nullptr);
// The class's window style with WS_VISIBLE.
pm::ULONG FieldStyle(char type, char subtype, short style);
// The class of a kind ("TEXT WINDOW", the platform's WC_BUTTON ...).
const char* FieldKindClass(short kind);
long GetContrastColor(long background);
// Field ('F') or title ('T') part of record `record`'s rectangle, in cells; false when the title
// place names no side (then nothing is set).
bool CalcTitFldCoord(std::uint16_t record, task::_ZepPoint* pos, task::_ZepPoint* size, char part);

// The title of a record as the screen draws it: the first 15 characters of the out-field's
// description, reversed when the language is Hebrew, then stripped of blanks at both ends.
std::string fieldTitleText(std::uint16_t record);

// The buttons of a radio group record over `choices` elements with labels `labelLength` wide.
struct RadioLayout {
    int buttons = 0;
    float x = 0, y = 0;           // the first button
    float width = 0, height = 0;  // every button
    float dx = 0, dy = 0;         // from one button to the next
    int labelLength = 0;
};
RadioLayout radioGroupLayout(const task::_WindowFields& record, int choices, int labelLength);
// The rectangle a combo box record is created with: one lower than 2 cells grows to 5 cells,
// 3.8 cells lower, so that its list has room.
void comboCreationRect(task::_ZepPoint* pos, task::_ZepPoint* size);

}  // namespace screens
