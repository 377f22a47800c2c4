// The date commands: months or years between two dates, a date plus months or years, and the
// weekday of a date.
#pragma once

namespace interp {

// dst = months (61) or years (62) from date b to date a; flag by the sign of the result.
void ComputeDiffDate(short a, short b, short dst, short op);
// dst = date src plus the number of field count as months (63) or years (64); the day is cut to the
// month's length; flag 1.
void ComputeAddDate(short src, short count, short dst, short op);
// name = the weekday's name in the configured language, number = 1 (Sunday) ... 7; flag 1.
void GetDayFld(short date, short name, short number);

}  // namespace interp
