// Dates and times as typed and shown: DD/MM/CCYY (order 'D'), MM/DD/CCYY (order 'A') or MM/CCYY,
// and HH:MM:SS or HH:MM; checks of stored dates and times.
//
// The text functions read no more than len characters of their buffer (less when a zero byte ends
// the text, which then is rejected) and, on success, write the stored form into the same buffer.
// The display functions write len characters and a terminating zero.
#pragma once

namespace values {

// buf: 11 bytes. 1 valid (stored date in the first 4 bytes), 0 rejected (buf unchanged). Blanks
// count as leading zeros; all blanks is the empty date.
short TransText2Date(char* buf, char order, short len);
// buf: 11 bytes holding the stored date. 1 done; 0 for a length other than 7 or 10 or an order
// other than 'D' or 'A'.
short TransDate2Text(char* buf, char order, short len);

// 0 valid (the empty date included); 1 year below 0, 3 month outside 0-12, 5 month or day 0 in a
// date that is not empty, 4 day past the end of the month.
short CheckCodedDate(const void* date);

// buf: len + 1 bytes. 1 valid (stored time in the first 3 bytes), 0 rejected (buf unchanged).
// All blanks is 00:00:00.
short TransText2Time(char* buf, short len);
// buf: 9 bytes holding the stored time. 1 done; 0 for a length other than 5 or 8.
short TransTime2Text(char* buf, short len);

// 0 valid; 1 hour outside 0-24, 2 minute and 3 second outside 0-59 (0 at hour 24, so 24:00:00
// is valid and 24:00:01 is not).
short CheckCodedTime(const void* time);

}  // namespace values
