// Conversions between a field's stored form and the fixed-width text it is edited and shown in,
// driven by its format descriptor (type letter, subtype, display width sLength):
//
//   B I L    decimal integer right-aligned in sLength characters
//   F M R    fixed point with cSubType decimals (a digit; any other subtype shows no decimals)
//   D        sLength 10: DD/MM/CCYY (subtype 'D') or MM/DD/CCYY ('A'); sLength 7: MM/CCYY
//   T        sLength 8: HH:MM:SS; sLength 5: HH:MM
//   X        the text itself; subtype 'H' (right-to-left) keeps the reading order in store, so the
//            display is the stored bytes reversed
//
// The width is a minimum: a number that needs more characters is shown whole when the text buffer
// holds it (displayTextCapacity() always does), and as asterisks when it does not, so that a cut
// number is never mistaken for the value.
//
// Text buffers carry their size: nothing is read or written past it. Input text ends at its size
// or at a zero byte, whichever comes first. None of these functions allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "task/task_tables.h"

namespace values {

// Text buffer size that holds every display text of the format with its terminating zero.
std::size_t displayTextCapacity(const task::_FldFormat& fmt);
// Bytes of the stored form the format's conversions read and write: sLength for X, else the width
// of the type (0 for a letter with no stored form).
std::size_t storedFormSize(const task::_FldFormat& fmt);

// 0 done; 1 type letter not handled, or a date or time whose sLength (or date order) has no text
// form (an empty text is written then). The text is zero-terminated when the buffer has room past
// sLength characters (X texts may fill exactly sLength bytes, padded with zero bytes).
short TransNum2Text(const void* stored, char* text, const task::_FldFormat& fmt, std::size_t textSize);

// 0 done; 1 rejected (out of range, invalid date or time, type not handled), nothing stored.
// Text that does not begin with a number reads as 0 and is not rejected; all blanks is 0.
short TransText2Num(const char* text, void* stored, const task::_FldFormat& fmt, std::size_t textSize);

inline constexpr short TRANS_TEXT_TO_FIELD = 1;
inline constexpr short TRANS_FIELD_TO_TEXT = 2;

// Converts between text and the field's current value (the current element of a vector) with the
// field's own format. The conversion's result; 1 for another direction, a field number outside the
// table, or a vector without a current element (the text is then left empty).
short TransField(char* text, short field, short direction, std::size_t textSize);

// Adjusts the window style the line window computed for a field window, by its kind code:
//   1, 3, 10  set 0x8000 unless the subtype is 'D', 'E' or 'T'
//   11        set 0x0200 unless the subtype is 'D', 'E' or 'T'
//   6         clear 0x0008; then 'H' sets 0x2000 and 0x0002, 'D', 'E', 'T' nothing, others 0x0002
//   9999      clear 0x8000, 0x2000, 0x0200 and 0x0002
// The bits belong to the field-window classes; other kinds are left as they are.
void RightFieldStyle(std::uint32_t* style, char subtype, short kind);

}  // namespace values
