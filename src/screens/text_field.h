// The text field windows: "TEXT WINDOW" edits one line from left to right, "AC_HEBREW" from right to
// left, each with an editor of its own, a caret of its own and a text that slides to follow the
// caret. They talk to field storage only when the line window asks (load, check, store).
#pragma once

#include <cstdint>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

inline constexpr const char* kTextWindowClass = "TEXT WINDOW";
inline constexpr const char* kHebrewClass = "AC_HEBREW";

pm::MRESULT TextWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT HebWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Draw the text (erasing first), update the visible range and the caret members. `msg` is the
// message being handled: any other than WM_PAINT also echoes the text into the text window.
void TxtStrDispCount(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* data, pm::ULONG msg);
void HebStrDispCount(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* data, pm::ULONG msg);
// The character under CursorPos x: kltIndex, CursorPos and CursorWidth.
void TxtCurs2Index(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* data);
void HebCurs2Index(pm::HWND hwnd, pm::HPS hps, _ZepHebrStrData* data);
// One key: 1 consumed, 0 for the default window procedure (and so the line window).
short TxtCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* data);
short HebCharInput(pm::HWND hwnd, pm::USHORT fs, pm::USHORT chr, pm::USHORT vkey, _ZepHebrStrData* data);

// Shared with the numeric window, which lays its number out right to left.
void measureFieldFont(pm::HWND hwnd, _ZepHebrStrData* data);
void placeFieldCaret(pm::HWND hwnd, const _ZepHebrStrData* data, bool rightToLeft);
// After a key: draw, then slide one character per step until the caret's character shows.
void slideRightToLeft(pm::HWND hwnd, _ZepHebrStrData* data);
// Editing steps of a right-to-left line, k the caret's cell (index 0 the leftmost): the caret one
// cell left or right, the view following (the alarm at either end); the character right of the caret
// removed, the caret staying on its own character (k < Size - 1); the caret's character removed.
// Either removal moves the cells left of the gap one right and enters a blank at the left end.
void rtlCaretLeft(_ZepHebrStrData* data, int& k);
void rtlCaretRight(_ZepHebrStrData* data, int& k);
void rtlCloseRightOfCaret(_ZepHebrStrData* data, int& k);
void rtlCloseAtCaret(_ZepHebrStrData* data, int k);
// The editing keys of a left-to-right line of `size` cells, k the caret's cell: Backspace, Delete,
// Home, End, Left, Right and Insert (which toggles insertMode). A step past either end sounds the
// warning alarm and changes nothing; Left and Right report Moved (consumed), the others Edited.
enum class LineKey { Other, Edited, Moved };
LineKey ltrEditingKey(pm::USHORT vkey, char* s, int size, int& k, std::uint16_t& insertMode);
// WM_PAINT of a right-to-left line: the ground, then the text.
void paintRightToLeft(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, _ZepHebrStrData* data);
// Hands a new text, right-to-left or numeric window its private data (window word 0), `width`
// cells wide; false when it cannot be allocated.
bool attachStringData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);
// A virtual key in the field editors' sense: KC_VIRTUALKEY with a character other than a blank.
bool isVirtualKey(pm::USHORT fs, pm::USHORT chr);
// The type letter of the field the window shows.
char fieldType(const _ZepHebrStrData* data);

}  // namespace screens
