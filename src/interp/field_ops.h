// The interpreter's value commands: arithmetic, moves, compares, text search and cutting, encoding
// of numbers as text and back, range checks, the date and time, the system code and the user name
// into fields, and the task's exit value.
//
// Operands are field numbers (-1 absent). A command's outcome goes into its result flag (the
// GotoMtg of command pc) only when it has one.
#pragma once

namespace interp {

// p3 = p1 op p2 (op 23 add, 24 subtract, 25 multiply, 26 divide); the result as a long. A division
// by zero stores 0 after message 337.
long ComputeAlgbr(short p1, short p2, short p3, short op);
// kind 13: p3 = number of p1; kind 3: p3 = text of p1 followed by the trimmed text of p2.
void MoveFld(short p1, short p2, short p3, short pc, short kind);
// kind 13 numbers, kind 3 texts (trailing blanks never count).
void CompFld(short p1, short p2, short pc, short kind);
// Looks for p1's trimmed text in p2; the 1-based position (0 when absent) into p3.
void SearchFld(short p1, short p2, short p3, short pc);
// Cuts p3 in place to length p1 from 1-based start p2.
void SubstrFld(short p1, short p2, short p3, short pc);
// Overlays p1 onto p3 at 1-based position p2.
void InsertFld(short p1, short p2, short p3, short pc);
// p3 = trimmed length of p1.
void StrLenFld(short p1, short p3, short pc);
// Number p1 as display text right-aligned into p3; p2 = text for zero.
void EncodeFld(short p1, short p2, short p3, short pc);
// The number at the start of text p1 into p3.
void DecodeFld(short p1, short p3, short pc);
// Today's date into p1, the time into p2 (local time).
void GetDateFld(short p1, short p2, short pc);
// The system code name of the environment file's general record into p3.
void GetEnvFld(short p3, short pc);
// The signed-on user's name into p3.
void GetUsrFld(short p3);
// Flag 0 when the range group starting at range record p1 holds, else 1.
void CompRange(short p1, short pc);
// 1 when the range group starting at range record `first` holds, 0 otherwise.
short CheckRange(short first);
// The task's exit value = integer part of p1.
void ExtVal(short p1);

}  // namespace interp
