/*
 * Measures, copies, compares, searches and reverses byte areas that may lack a terminator. The
 * copying and comparing operations turn their signed length argument into a byte count through two
 * helpers, one that stops at a terminator and one that takes positive lengths as exact; the
 * searches use a third helper in which 0 means the string length. Apart from the caller's areas
 * nothing is kept between calls, and the caller must provide room in every destination.
 */
#include "values/string_utils.h"

#include <algorithm>
#include <cstring>

#include "pm/os/beep.h"

namespace values {
namespace {

using Byte = unsigned char;

// Bytes that count for sLen; size_t because a zero-terminated area may be longer than a short.
std::size_t countedBytes(const void* area, short sLen) {
    // With sLen 5, "AB" and its terminator count 3 bytes, while "ABCDE" without a terminator
    // counts 5. The negative case widens to int before negating, because 32768 does not fit a
    // short.
    const char* text = static_cast<const char*>(area);
    if (sLen < 0) return static_cast<std::size_t>(-static_cast<int>(sLen));
    if (sLen == 0) return std::strlen(text) + 1;
    const std::size_t n = static_cast<std::size_t>(sLen);
    const std::size_t length = strnlen(text, n);  // never looks past the n bytes
    return length < n ? length + 1 : n;
}

// The sMove rule: a positive length is exact.
std::size_t moveBytes(const void* area, short sLen) {
    return sLen > 0 ? static_cast<std::size_t>(sLen) : countedBytes(area, sLen);
}

// A length argument of 0 means the string length; negative ones are not lengths.
bool stringOrGiven(const char* text, short given, std::size_t* length) {
    // On false *length is left untouched, so callers must return before using it.
    if (given < 0) return false;
    *length = given == 0 ? std::strlen(text) : static_cast<std::size_t>(given);
    return true;
}

// Reduces memcmp's result to -1, 0 or 1; only the sign of that result is specified, and a plain
// cast to short could lose it.
short signOf(int v) {
    return static_cast<short>((v > 0) - (v < 0));
}

}  // namespace

short sSize(const void* area, short sLen, short* psSize) {
    const std::size_t size = countedBytes(area, sLen);
    // Clamped before the cast, so a longer area cannot turn into a negative size.
    const short result = static_cast<short>(std::min<std::size_t>(size, 32767));
    if (psSize != nullptr) *psSize = result;
    return result;
}

void sSpace(void* area, short n) {
    if (n > 0) std::memset(area, ' ', static_cast<std::size_t>(n));
}

void sMove(const void* source, short sLen, void* destination) {
    std::memmove(destination, source, moveBytes(source, sLen));
}

void sMover(const void* source, short sLen, void* destination) {
    // memmove already copies from the end when the destination lies above the source.
    std::memmove(destination, source, moveBytes(source, sLen));
}

void sCompl(const void* area1, short n, const void* area2, short* psResult) {
    const int result = n > 0 ? std::memcmp(area1, area2, static_cast<std::size_t>(n)) : 0;
    *psResult = signOf(result);
}

short sComp(const void* area1, short sLen, const void* area2, short* psResult) {
    // The count comes from area1 alone. With sLen 0 its terminator takes part, so "AB" against
    // "ABC" compares 0 with 'C' and gives -1.
    const short result = signOf(std::memcmp(area1, area2, moveBytes(area1, sLen)));
    if (psResult != nullptr) *psResult = result;
    return result;
}

short sIndex(const char* text, short len1, const char* pattern, short len2, short* psPos) {
    *psPos = 0;
    std::size_t textLength = 0;
    std::size_t patternLength = 0;
    if (!stringOrGiven(text, len1, &textLength) || !stringOrGiven(pattern, len2, &patternLength)) return 0;
    // Must precede the loop: the lengths are unsigned, and the subtraction in its condition would
    // wrap to a huge limit.
    if (patternLength > textLength) return 0;
    for (std::size_t p = 0; p <= textLength - patternLength; ++p) {
        if (std::strncmp(text + p, pattern, patternLength) == 0) {
            *psPos = static_cast<short>(p);
            return 1;
        }
    }
    return 0;
}

void sAdd(void* destination, short sLen1, const void* source, short sLen2) {
    const char* text = static_cast<const char*>(destination);
    std::size_t at = 0;
    if (sLen1 < 0) {
        at = static_cast<std::size_t>(-static_cast<int>(sLen1));
    } else if (sLen1 == 0) {
        at = std::strlen(text);
    } else {
        const std::size_t n = static_cast<std::size_t>(sLen1);
        // "AB" in a 5-byte area gives position 2. A full area without a terminator gives 4, so the
        // source then starts over the last byte.
        at = std::min(strnlen(text, n), n - 1);
    }
    sMove(source, sLen2, static_cast<char*>(destination) + at);
}

short strim(const void* area, short n) {
    const Byte* bytes = static_cast<const Byte*>(area);
    for (short i = static_cast<short>(n - 1); i >= 0; --i)
        if (bytes[i] != ' ' && bytes[i] != 0) return i;
    return -1;
}

short StLastChar(const void* area, short start, short end) {
    // Testing the position before the byte keeps the walk from reading at or before start: four
    // blanks from 0 to 4 give 1, and "AB" with two blanks gives 2.
    const Byte* bytes = static_cast<const Byte*>(area);
    while (end - 1 > start && bytes[end - 1] == ' ') --end;
    return end;
}

void sTurn(const void* source, short n, void* destination) {
    const Byte* from = static_cast<const Byte*>(source);
    Byte* to = static_cast<Byte*>(destination);
    // Overlapping areas would lose source bytes that are overwritten before being read.
    for (short i = 0; i < n; ++i) to[n - 1 - i] = from[i];
}

void ReversStrings(void* area, short n) {
    const short last = strim(area, n);
    if (last < 0) return;
    Byte* bytes = static_cast<Byte*>(area);
    std::reverse(bytes, bytes + last + 1);
}

void CleanStrEndZ(char* s, char c) {
    const std::size_t length = std::strlen(s);
    std::size_t begin = 0;
    while (begin < length && s[begin] == c) ++begin;
    // Covers both the empty string and one made only of c. Past this point some other character
    // exists, which is what stops the backward scan without a bounds check.
    if (begin == length) {
        s[0] = '\0';
        return;
    }
    std::size_t end = length;  // one past the last character that is not c
    while (s[end - 1] == c) --end;
    std::memmove(s, s + begin, end - begin);
    s[end - begin] = '\0';
}

short sTokenIndex(const char* list, short len1, const char* word, short len2, char delimiter,
                  short* psNumber) {
    *psNumber = 0;
    std::size_t listLength = 0;
    std::size_t wordLength = 0;
    if (!stringOrGiven(list, len1, &listLength) || !stringOrGiven(word, len2, &wordLength)) return 0;
    if (wordLength > listLength) return 0;
    const std::size_t limit = listLength - wordLength;
    short token = 1;
    std::size_t i = 0;
    // Each pass starts at the beginning of a token. For "ABC,AB" and word "AB", the match at 0
    // fails because 'C' follows it; the scan then moves to 4, just after the delimiter, and token
    // 2 matches at the end of the list.
    while (i <= limit) {
        if (std::memcmp(list + i, word, wordLength) == 0) {
            // The byte after the list's own bytes is not the caller's: the end closes the token.
            const std::size_t after = i + wordLength;
            if (after == listLength || list[after] == delimiter || list[after] == '\0') {
                *psNumber = token;
                return 1;
            }
        }
        // Stepping first guarantees progress and makes list[i - 1] a valid byte.
        ++i;
        while (i <= limit && list[i - 1] != delimiter) ++i;
        ++token;
    }
    return 0;
}

short sTokenNIndex(const char* list, short len1, const char* word, short len2, short* psNumber) {
    *psNumber = 0;
    std::size_t listLength = 0;
    std::size_t entryLength = 0;
    if (!stringOrGiven(list, len1, &listLength) || !stringOrGiven(word, len2, &entryLength)) return 0;
    if (entryLength == 0) return 0;  // no entries to step through
    // Steps by whole entries, so a match straddling two entries is not found and a shorter
    // remainder at the end is not compared. In "AABBCC", "BB" is found at byte 2, entry 1.
    for (std::size_t at = 0; at + entryLength <= listLength; at += entryLength) {
        if (std::memcmp(list + at, word, entryLength) == 0) {
            *psNumber = static_cast<short>(at / entryLength);
            return 1;
        }
    }
    return 0;
}

short TransFileId(char c) {
    // Lower-case letters match neither range and end in the beep.
    if (c >= '0' && c <= '9') return static_cast<short>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<short>(c - 'A' + 10);
    pm::DosBeep(300, 300);
    return -1;
}

}  // namespace values
