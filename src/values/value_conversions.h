// Stored forms of field values and the working value (a double) that arithmetic, comparison,
// moves between types, sorting and the date commands use; day numbers and second counts.
//
// Stored forms, little-endian:
//   B 1 byte, value + 128        -128 ... 127 on store
//   I 2 bytes, signed            -32767 ... 32767 (not -32768)
//   L 4 bytes, signed            -2147483647 ... 2147483647
//   R 4 bytes, IEEE single       +-3.4028234663852886e38
//   F, M 8 bytes, IEEE double    no range
//   D 4 bytes: century, year within the century, month, day; four zero bytes are the empty date
//   T 3 bytes: hour, minute, second
// The working value of a date is its day number (1 January of year 0 is day 1, the empty date 0),
// of a time its seconds since midnight.
//
// The results of TransDoubleToOut, TransDaysToDate and TransSecToTime live in static buffers that
// the next call overwrites: copy them (normally straight into a field with VsHighPut) first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "task/field_storage.h"

namespace values {

// Month lengths; TransDateToDays and TransDaysToDate set the February entry for the year they
// convert, so it reflects the last year converted.
extern short DaysInMounth[12];

// Leap years: Y > 0, divisible by 4 and not by 100 unless by 400. Year 0 is a common year.
bool isLeapYear(int year);
// Length of month 1-12 of year; 0 for any other month.
int monthLength(int year, int month);

using task::storedWidth;

inline constexpr std::size_t kStoredValueBuffer = 20;  // size of TransDoubleToOut's result

// The working value of a stored form of type cType (stored holds storedWidth(cType) bytes).
// Any other type letter gives 0.0.
double workingValue(char cType, const void* stored);

// Writes the stored form of v for type cType into out (kStoredValueBuffer bytes, zero beyond the
// type's width). B, I, L and R values outside the type's range are replaced by the nearer limit
// after message 337 "Illegal calculation" is requested; so is a B, I or L value that is not a
// number, which becomes 0. D and F are stored without a range test; T saturates at 00:00:00 and
// 23:59:59. Any other type letter leaves out all zero.
void storeWorkingValue(char cType, double v, std::uint8_t* out);

// The current value of a field (the current element of a vector) as a working value. A field
// number outside the table, a vector without a current element or a type without a working value
// gives 0.0.
double TransInpToDouble(std::uint16_t field);

// The stored form of v for the field's type (see storeWorkingValue); all zero for a field number
// outside the table.
const std::uint8_t* TransDoubleToOut(std::uint16_t field, double v);

double TransDateToDays(const void* date);
// Day numbers below 1 give the empty date; those after 31 December 9999 give that day, the last a
// four-digit year can show.
const std::uint8_t* TransDaysToDate(double v);

// Seconds since midnight, at most 86399 (so 24:00:00 reads as 23:59:59).
double TransTimeToSec(const void* time);
const std::uint8_t* TransSecToTime(double v);

// Reads the current value of a field into a buffer that holds any field value, zero-filled past the
// field's bytes up to minimumSize (at most 65536); valid until the next call. Returns VsHighGet's
// result: 0 read, 1 no current element, -1 no such field.
short readFieldValue(short field, std::size_t minimumSize, const std::uint8_t** value);

}  // namespace values
