#include "values/date_time_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "values/value_conversions.h"

namespace values {
namespace {

// Month lengths of date validation, with February set for the year being checked.
short MounthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The typed characters: at most len, fewer when a zero byte ends the text early.
struct TypedText {
    char chars[12] = {};
    int length = 0;
};

// Copies the first len characters and checks each is a digit, the separator or a blank;
// counts the separators and the blanks. False for any other character or a text shorter than len.
bool takeTyped(const char* buf, int len, char separator, TypedText* typed, int* separators, int* blanks) {
    *separators = 0;
    *blanks = 0;
    for (int i = 0; i < len; ++i) {
        const char c = buf[i];
        if (c == separator) {
            ++*separators;
        } else if (c == ' ') {
            ++*blanks;
        } else if (!isDigit(c)) {
            return false;  // a zero byte ends here too
        }
        typed->chars[i] = c;
    }
    typed->length = len;
    return true;
}

// Reads a number of at most two digits at pos after skipping blanks, as " %2d " does; the typed
// text is the whole input, so the blanks skipped never reach past it.
bool readTwoDigits(const TypedText& typed, int pos, int* value) {
    while (pos < typed.length && typed.chars[pos] == ' ') ++pos;
    int digits = 0;
    int v = 0;
    while (digits < 2 && pos < typed.length && isDigit(typed.chars[pos])) {
        v = v * 10 + (typed.chars[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0) return false;
    *value = v;
    return true;
}

bool readAll(const TypedText& typed, const int* positions, int count, int* values) {
    for (int i = 0; i < count; ++i)
        if (!readTwoDigits(typed, positions[i], &values[i])) return false;
    return true;
}

// Writes the first len characters of rendered and a terminating zero.
void copyOut(char* buf, const char* rendered, int len) {
    std::memcpy(buf, rendered, static_cast<std::size_t>(len));
    buf[len] = '\0';
}

}  // namespace

short TransText2Date(char* buf, char order, short len) {
    if ((len != 7 && len != 10) || (order != 'D' && order != 'A')) return 0;
    TypedText typed;
    int slashes = 0;
    int blanks = 0;
    if (!takeTyped(buf, len, '/', &typed, &slashes, &blanks)) return 0;

    std::int8_t date[4] = {0, 0, 0, 0};
    if (slashes == 0) {
        if (blanks != len) return 0;
    } else if (slashes == 1) {
        if (len != 7) return 0;
        static constexpr int kPositions[3] = {0, 3, 5};
        int v[3];  // month, century, year
        if (!readAll(typed, kPositions, 3, v)) return 0;
        date[0] = static_cast<std::int8_t>(v[1]);
        date[1] = static_cast<std::int8_t>(v[2]);
        date[2] = static_cast<std::int8_t>(v[0]);
        date[3] = (v[0] == 0 && v[1] == 0 && v[2] == 0) ? 0 : 1;
    } else if (slashes == 2) {
        if (len != 10) return 0;
        static constexpr int kPositions[4] = {0, 3, 6, 8};
        int v[4];  // first, second, century, year
        if (!readAll(typed, kPositions, 4, v)) return 0;
        const int day = order == 'D' ? v[0] : v[1];
        const int month = order == 'D' ? v[1] : v[0];
        date[0] = static_cast<std::int8_t>(v[2]);
        date[1] = static_cast<std::int8_t>(v[3]);
        date[2] = static_cast<std::int8_t>(month);
        date[3] = static_cast<std::int8_t>(day);
    } else {
        return 0;
    }
    if (CheckCodedDate(date) != 0) return 0;
    std::memcpy(buf, date, 4);
    return 1;
}

short TransDate2Text(char* buf, char order, short len) {
    if ((len != 7 && len != 10) || (order != 'D' && order != 'A')) return 0;
    const auto* date = reinterpret_cast<const std::int8_t*>(buf);
    const int century = date[0];
    const int year = date[1];
    const int month = date[2];
    const int day = date[3];
    char rendered[32];
    if (len == 10) {
        const int first = order == 'D' ? day : month;
        const int second = order == 'D' ? month : day;
        std::snprintf(rendered, sizeof rendered, "%02d/%02d/%02d%02d", first, second, century, year);
    } else {
        std::snprintf(rendered, sizeof rendered, "%02d/%02d%02d", month, century, year);
    }
    copyOut(buf, rendered, len);
    return 1;
}

short CheckCodedDate(const void* date) {
    const auto* bytes = static_cast<const std::int8_t*>(date);
    const int year = bytes[0] * 100 + bytes[1];
    const int month = bytes[2];
    const int day = bytes[3];
    if (year < 0) return 1;
    if (month < 0 || month > 12) return 3;
    if (month == 0 || day == 0) return (bytes[0] == 0 && bytes[1] == 0 && month == 0 && day == 0) ? 0 : 5;
    MounthDays[1] = static_cast<short>(isLeapYear(year) ? 29 : 28);
    if (day < 0 || day > MounthDays[month - 1]) return 4;
    return 0;
}

short TransText2Time(char* buf, short len) {
    if (len != 8 && len != 5) return 0;
    TypedText typed;
    int colons = 0;
    int blanks = 0;
    if (!takeTyped(buf, len, ':', &typed, &colons, &blanks)) return 0;

    std::int8_t time[3] = {0, 0, 0};
    int v[3] = {0, 0, 0};  // hour, minute, second
    static constexpr int kPositions[3] = {0, 3, 6};
    if (colons == 0) {
        if (blanks != len) return 0;
    } else if (colons == 1) {
        if (len != 5 || !readAll(typed, kPositions, 2, v)) return 0;
    } else if (colons == 2) {
        if (len != 8 || !readAll(typed, kPositions, 3, v)) return 0;
    } else {
        return 0;
    }
    for (int i = 0; i < 3; ++i) time[i] = static_cast<std::int8_t>(v[i]);
    if (CheckCodedTime(time) != 0) return 0;
    std::memcpy(buf, time, 3);
    return 1;
}

short TransTime2Text(char* buf, short len) {
    if (len != 8 && len != 5) return 0;
    const auto* time = reinterpret_cast<const std::int8_t*>(buf);
    char rendered[32];
    std::snprintf(rendered, sizeof rendered, "%02d:%02d:%02d", time[0], time[1], time[2]);
    copyOut(buf, rendered, len);
    return 1;
}

short CheckCodedTime(const void* time) {
    const auto* bytes = static_cast<const std::int8_t*>(time);
    const int hour = bytes[0];
    const int minute = bytes[1];
    const int second = bytes[2];
    if (hour > 24 || hour < 0) return 1;
    const int limit = hour == 24 ? 0 : 59;
    // A negative minute or second (a byte above 127) is no time of day either.
    if (minute > limit || minute < 0) return 2;
    if (second > limit || second < 0) return 3;
    return 0;
}

}  // namespace values
