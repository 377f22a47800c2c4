// Byte-area operations on the fixed-width, blank-padded texts of fields, table records and data
// records, which need not end with a zero byte.
//
// Length argument `sLen` (most operations):
//   -n  exactly n bytes, whatever they hold;
//    0  the zero-terminated string with its terminator (string length + 1);
//   +n  the string with its terminator, at most n bytes: min(n, string length + 1).
// sMove, sMover and sComp take a positive length as exactly that many bytes. A positive length never
// makes an operation read past n bytes looking for the terminator.
#pragma once

#include <cstddef>

namespace values {

// Bytes that count for `sLen`, by the convention above (clamped to 32767).
short sSize(const void* area, short sLen, short* psSize);

void sSpace(void* area, short n);  // n blanks; nothing for n <= 0

// Copies: a positive sLen is exactly that many bytes, otherwise sSize bytes. sMove copies forward,
// sMover from the last byte to the first; both are safe for overlapping areas.
void sMove(const void* source, short sLen, void* destination);
void sMover(const void* source, short sLen, void* destination);

// Unsigned comparison of exactly n bytes (n <= 0 compares nothing); *psResult < 0, 0 or > 0.
void sCompl(const void* area1, short n, const void* area2, short* psResult);

// Compares a positive sLen bytes exactly, otherwise sSize bytes of area1 (0: whole strings with
// their terminators, so only equal strings match). The result is stored and returned.
short sComp(const void* area1, short sLen, const void* area2, short* psResult);

// First position p, 0 <= p <= len1 - len2, where the pattern's first len2 characters occur
// (compared as C strings). A length of 0 is the string length. 1 and *psPos = p when found,
// 0 and *psPos = 0 otherwise (also for negative lengths).
short sIndex(const char* text, short len1, const char* pattern, short len2, short* psPos);

// Appends source (count by the sMove rule for sLen2) to destination at position p: the string
// length for sLen1 = 0, min(sLen1, string length + 1) - 1 for a positive sLen1, n for sLen1 = -n.
void sAdd(void* destination, short sLen1, const void* source, short sLen2);

// Index of the last of the first n bytes that is neither a blank nor zero; -1 when there is none
// (and for n <= 0).
short strim(const void* area, short n);

// Walks `end` back over blanks while end - 1 > start; returns the final end (never below start + 1
// when end > start). Zero bytes are not skipped.
short StLastChar(const void* area, short start, short end);

// Writes the n source bytes into destination in reverse order (separate areas).
void sTurn(const void* source, short n, void* destination);

// Reverses, in place, the bytes up to the last non-padding byte among the first n; the padding
// after it stays. An area with no such byte is left unchanged.
void ReversStrings(void* area, short n);

// Removes every leading and trailing c from the zero-terminated string s, in place.
void CleanStrEndZ(char* s, char c);

// Finds word as a whole token of a delimiter-separated list: 1 and the token's number counted from
// 1, or 0 and 0. Lengths of 0 are string lengths. The end of the list's len1 bytes ends a token as
// a delimiter does.
short sTokenIndex(const char* list, short len1, const char* word, short len2, char delimiter,
                  short* psNumber);

// Finds word among the fixed-width entries of len2 bytes each of list: 1 and the entry's number
// counted from 0, or 0 and 0. Lengths of 0 are string lengths.
short sTokenNIndex(const char* list, short len1, const char* word, short len2, short* psNumber);

// File-unit number of a one-character identifier: '0'-'9' give 0-9, 'A'-'Z' 10-35; any other
// character sounds a beep (300 Hz, 300 ms) and gives -1.
short TransFileId(char c);

}  // namespace values
