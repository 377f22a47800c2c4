/*
 * Converts field values between their stored bytes and the text a user sees or types, as the
 * field's format (type, length, subtype) directs. TransField is the entry by field number: towards
 * text it reads the field's value and passes it to TransNum2Text; towards the field it has
 * TransText2Num build the stored form in storedScratch and writes that only if the conversion
 * succeeded. Numbers are printed into renderBuffer and then fitted into the caller's text by emit.
 * Both buffers are shared by all calls, so two conversions must not overlap in time.
 */
#include "values/display_conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "values/date_time_text.h"
#include "values/value_conversions.h"

namespace values {
namespace {

// The largest finite single-precision value; R input is held to it before the narrowing cast.
constexpr double kSingleLimit = 3.4028234663852886e38;

// The longest fixed-point rendering of a double: sign, 309 integer digits, point, 9 decimals.
constexpr std::size_t kLongestNumber = 320;

// Renderings are built here before they are fitted into the caller's buffer; the width is at most
// 65535, so every rendering fits.
char renderBuffer[65536 + kLongestNumber + 1];

// A stored form is at most a field's 65535 bytes.
std::uint8_t storedScratch[65536];

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The print format is produced from a template in which %% stands for %, %s for the width printed
// with "%d" and %c for the subtype character, so width 10 and subtype 2 make %10.2lf of "%%%s.%clf".
void buildFormat(char* format, std::size_t size, const char* templ, std::uint16_t width, char subtype) {
    // A 16-bit width has at most five digits; the end passed to to_chars keeps one byte back for
    // the terminating zero.
    char widthText[8];
    const auto [end, ec] = std::to_chars(widthText, widthText + sizeof widthText - 1, width);
    *end = '\0';
    std::size_t out = 0;
    for (const char* t = templ; *t != '\0' && out + 1 < size; ++t) {
        // The pairs are taken left to right, so "%%%sd" with width 5 gives '%', then "5", then
        // 'd': "%5d". A width of 0 gives "%0d", where the 0 is a flag and no minimum width
        // applies.
        if (t[0] == '%' && t[1] == '%') {
            format[out++] = '%';
            ++t;
        } else if (t[0] == '%' && t[1] == 's') {
            for (const char* w = widthText; *w != '\0' && out + 1 < size; ++w) format[out++] = *w;
            ++t;
        } else if (t[0] == '%' && t[1] == 'c') {
            format[out++] = subtype;
            ++t;
        } else {
            format[out++] = *t;
        }
    }
    format[out] = '\0';
}

// The decimals digit of a floating format; anything else would make the print format invalid.
char decimalsOf(char subtype) {
    return isDigit(subtype) ? subtype : '0';
}

// Writes len characters into the caller's text, zero-terminated when there is room. A rendering
// the buffer cannot hold is shown as asterisks instead of being cut.
void emit(const char* rendered, std::size_t len, char* text, std::size_t textSize, std::size_t width) {
    if (textSize == 0) return;
    // The test is against the buffer, not the format's width: with width 4 and a 5-byte buffer,
    // 12345 is written whole without a terminating zero, while 123456 becomes "****" and a zero.
    // Width 0 still shows one asterisk.
    if (len > textSize) {
        const std::size_t stars = std::min(std::max<std::size_t>(width, 1), textSize);
        std::memset(text, '*', stars);
        if (stars < textSize) text[stars] = '\0';
        return;
    }
    std::memcpy(text, rendered, len);
    if (len < textSize) text[len] = '\0';
}

void emitEmpty(char* text, std::size_t textSize) {
    if (textSize > 0) text[0] = '\0';
}

// The template's conversion must match Value (int for d, long for ld, double for f and lf),
// because the format is built at run time and the compiler cannot check it.
template <typename Value>
void renderNumber(const char* templ, const task::_FldFormat& fmt, Value value, char* text,
                  std::size_t textSize) {
    char format[24];
    buildFormat(format, sizeof format, templ, fmt.sLength, decimalsOf(fmt.cSubType));
    const int len = std::snprintf(renderBuffer, sizeof renderBuffer, format, value);
    if (len < 0) {
        emitEmpty(text, textSize);
        return;
    }
    emit(renderBuffer, static_cast<std::size_t>(len), text, textSize, fmt.sLength);
}

// Serves M fields as well as F, so both types are read as the same stored double, matching
// writeDouble on the way back.
double readDouble(const std::uint8_t* bytes) {
    return workingValue('F', bytes);
}

// Stores the bit pattern low word first: 1.0 (0x3FF0000000000000) becomes six zero bytes, then F0
// 3F.
void writeDouble(std::uint8_t* out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    task::putU32(out, static_cast<std::uint32_t>(bits));
    task::putU32(out + 4, static_cast<std::uint32_t>(bits >> 32));
}

// The number at the start of text, read as " %lf" does: blanks skipped, an optional sign, digits
// with an optional point and exponent. No number there reads as 0. Only the available characters
// are looked at.
double leadingNumber(const char* text, std::size_t available) {
    std::size_t i = 0;
    while (i < available && isSpace(text[i])) ++i;
    // The sign is taken off here and applied at the end, because std::from_chars accepts neither a
    // leading '+' nor leading blanks.
    bool negative = false;
    if (i < available && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    // These counts, and the fraction's leading zeros below, serve only to tell overflow from
    // underflow if the conversion reports a value out of range.
    std::size_t significantIntegerDigits = 0;
    bool leading = true;
    while (i < available && isDigit(text[i])) {
        if (text[i] != '0') leading = false;
        if (!leading) ++significantIntegerDigits;
        ++i;
    }
    std::size_t digits = i - start;
    std::size_t fractionLeadingZeros = 0;
    if (i < available && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        bool zeros = true;
        while (i < available && isDigit(text[i])) {
            if (text[i] != '0') zeros = false;
            if (zeros) ++fractionLeadingZeros;
            ++i;
        }
        digits += i - fractionStart;
    }
    // A lone sign or point has no digits and reads as 0. Requiring a digit also keeps words such
    // as "inf" and "nan" away from from_chars.
    if (digits == 0) return 0.0;
    long exponent = 0;
    if (i < available && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < available && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        // The exponent counts only if a digit follows: "12e" and "12e+" leave i at the 'e' and
        // read as 12.
        if (j < available && isDigit(text[j])) {
            while (j < available && isDigit(text[j])) {
                // The cap keeps a long run of exponent digits from overflowing the long, and is
                // still far beyond a double's range.
                exponent = std::min(exponent * 10 + (text[j] - '0'), 1000000L);
                ++j;
            }
            if (exponentNegative) exponent = -exponent;
            i = j;
        }
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text + start, text + i, value, std::chars_format::general);
    // from_chars gives the same error for too large and too small, so the decimal magnitude
    // decides: "1e400" gives 1 + 400 = 401, infinity; "0.001e-400" gives -400 - 2 = -402, zero.
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as the C library's reading does.
        const long magnitude = significantIntegerDigits > 0
                                   ? static_cast<long>(significantIntegerDigits) + exponent
                                   : exponent - static_cast<long>(fractionLeadingZeros);
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || end != text + i) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// Callers test the value before it is truncated, so 127.5 is refused for a B field although its
// whole part would fit. Infinity is outside every range tested.
bool outside(double v, double low, double high) {
    return v > high || v < low;
}

}  // namespace

// A print width is only a minimum, so a number may run longer than sLength: a width of 10 still
// asks for 321 bytes, the terminating zero included. Other types fill at most sLength characters.
std::size_t displayTextCapacity(const task::_FldFormat& fmt) {
    switch (fmt.cType) {
        case 'B':
        case 'I':
        case 'L':
        case 'R':
        case 'F':
        case 'M':
            return std::max<std::size_t>(fmt.sLength, kLongestNumber) + 1;
        default:
            return std::size_t{fmt.sLength} + 1;
    }
}

std::size_t storedFormSize(const task::_FldFormat& fmt) {
    return fmt.cType == 'X' ? fmt.sLength : storedWidth(fmt.cType);
}

short TransNum2Text(const void* stored, char* text, const task::_FldFormat& fmt, std::size_t textSize) {
    const auto* bytes = static_cast<const std::uint8_t*>(stored);
    switch (fmt.cType) {
        case 'B':
            // B is stored with an offset of 128: byte 0 is -128, byte 128 is 0 and byte 255 is
            // 127.
            renderNumber("%%%sd", fmt, bytes[0] - 128, text, textSize);
            return 0;
        case 'I':
            renderNumber("%%%sd", fmt, static_cast<int>(task::getI16(bytes)), text, textSize);
            return 0;
        case 'L':
            renderNumber("%%%sld", fmt, static_cast<long>(task::getI32(bytes)), text, textSize);
            return 0;
        case 'F':
        case 'M':
            renderNumber("%%%s.%clf", fmt, readDouble(bytes), text, textSize);
            return 0;
        case 'R':
            renderNumber("%%%s.%cf", fmt, static_cast<double>(task::getF32(bytes)), text, textSize);
            return 0;
        case 'D': {
            // The date is converted in place, so the copy needs room for ten characters and a
            // zero, not just the four stored bytes.
            char date[11] = {};
            std::memcpy(date, bytes, 4);
            // The clamp keeps a large sLength within a short; 32767 is refused like any length
            // other than 7 or 10, so sLength is one of those two when emit runs.
            if (TransDate2Text(date, fmt.cSubType, static_cast<short>(std::min<int>(fmt.sLength, 32767))) ==
                0) {
                emitEmpty(text, textSize);
                return 1;
            }
            emit(date, fmt.sLength, text, textSize, fmt.sLength);
            return 0;
        }
        case 'T': {
            char time[9] = {};
            std::memcpy(time, bytes, 3);
            if (TransTime2Text(time, static_cast<short>(std::min<int>(fmt.sLength, 32767))) == 0) {
                emitEmpty(text, textSize);
                return 1;
            }
            emit(time, fmt.sLength, text, textSize, fmt.sLength);
            return 0;
        }
        case 'X': {
            const std::size_t n = fmt.sLength;
            const std::size_t room = std::min(n, textSize);
            // Subtype H puts the first stored byte at position n - 1: "ABCDE" shows as "EDCBA". In
            // a buffer of 3 it shows "EDC", losing the bytes stored first.
            if (fmt.cSubType == 'H') {
                // Right-to-left text is kept in reading order; the display runs the other way.
                for (std::size_t i = 0; i < n; ++i)
                    if (n - 1 - i < room) text[n - 1 - i] = static_cast<char>(bytes[i]);
            } else {
                // Copying stops at the first zero byte and the rest of the field's width is
                // cleared, so nothing stored after that byte is shown.
                std::size_t i = 0;
                for (; i < room && bytes[i] != 0; ++i) text[i] = static_cast<char>(bytes[i]);
                std::memset(text + i, 0, room - i);
            }
            if (n < textSize) text[n] = '\0';
            return 0;
        }
        default:
            return 1;
    }
}

short TransText2Num(const char* text, void* stored, const task::_FldFormat& fmt, std::size_t textSize) {
    auto* out = static_cast<std::uint8_t*>(stored);
    // Text that fills its buffer needs no terminating zero; nothing past textSize is read.
    const std::size_t available = strnlen(text, textSize);
    const std::size_t n = fmt.sLength;
    switch (fmt.cType) {
        case 'X':
            // The mirror image of the display: "AB" in a field of 4 is stored as 0, 0, 'B', 'A',
            // which TransNum2Text turns back into "AB" followed by zeros.
            if (fmt.cSubType == 'H') {
                for (std::size_t i = 0; i < n; ++i)
                    out[n - 1 - i] = i < available ? static_cast<std::uint8_t>(text[i]) : 0;
            } else {
                const std::size_t copied = std::min(n, available);
                std::memcpy(out, text, copied);
                std::memset(out + copied, 0, n - copied);
            }
            return 0;
        case 'D': {
            // The length is checked before the copy because work holds only 11 bytes. Text shorter
            // than n leaves zero bytes in work, which TransText2Date rejects, and the caller's
            // stored bytes change only after success.
            if (n != 7 && n != 10) return 1;
            char work[11] = {};
            std::memcpy(work, text, std::min(n, available));
            if (TransText2Date(work, fmt.cSubType, static_cast<short>(n)) == 0) return 1;
            std::memcpy(out, work, 4);
            return 0;
        }
        case 'T': {
            if (n != 5 && n != 8) return 1;
            char work[9] = {};
            std::memcpy(work, text, std::min(n, available));
            if (TransText2Time(work, static_cast<short>(n)) == 0) return 1;
            std::memcpy(out, work, 3);
            return 0;
        }
        default:
            break;
    }

    const double v = leadingNumber(text, available);
    switch (fmt.cType) {
        case 'F':
        case 'M':
            writeDouble(out, v);
            return 0;
        case 'R':
            if (outside(v, -kSingleLimit, kSingleLimit)) return 1;
            task::putF32(out, static_cast<float>(v));
            return 0;
        case 'B':
            if (outside(v, -128.0, 127.0)) return 1;
            // Truncation comes before the offset: -1.9 becomes -1 and is stored as 127.
            out[0] = static_cast<std::uint8_t>(static_cast<int>(std::trunc(v)) + 128);
            return 0;
        case 'I':
            // The range is symmetric, so -32768 is refused although 16 bits could hold it; L
            // likewise refuses -2147483648.
            if (outside(v, -32767.0, 32767.0)) return 1;
            task::putI16(out, static_cast<std::int16_t>(std::trunc(v)));
            return 0;
        case 'L':
            if (outside(v, -2147483647.0, 2147483647.0)) return 1;
            task::putI32(out, static_cast<std::int32_t>(std::trunc(v)));
            return 0;
        default:
            return 1;
    }
}

short TransField(char* text, short field, short direction, std::size_t textSize) {
    if (direction != TRANS_TEXT_TO_FIELD && direction != TRANS_FIELD_TO_TEXT) return 1;
    // A bad field number or an absent table is caught before pFldStruct is indexed. When text was
    // asked for, it is emptied so the caller does not show an old value.
    if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS) || task::pFldStruct == nullptr) {
        if (direction == TRANS_FIELD_TO_TEXT) emitEmpty(text, textSize);
        return 1;
    }
    const task::_FldStruct& fld = task::pFldStruct[field];
    // The floor of 8 bytes covers a stored double, the widest number the conversions write.
    const std::size_t formSize = std::max(storedFormSize(fld.Format), std::size_t{8});

    if (direction == TRANS_FIELD_TO_TEXT) {
        const std::uint8_t* value = nullptr;
        if (readFieldValue(field, formSize, &value) != 0) {
            emitEmpty(text, textSize);
            return 1;
        }
        return TransNum2Text(value, text, fld.Format, textSize);
    }

    // The field takes its stored length from the buffer: bytes the conversion leaves are zero.
    std::memset(storedScratch, 0, std::max<std::size_t>(formSize, fld.sLength));
    // storedScratch was cleared first because it still holds the previous call's value. A refused
    // text returns here, before VsHighPut, so the field keeps its value.
    const short result = TransText2Num(text, storedScratch, fld.Format, textSize);
    if (result != 0) return result;
    return task::VsHighPut(field, storedScratch) == 0 ? 0 : 1;
}

// Adjusts the caller's style bits in place according to kind. Subtypes D, E and T gain no bits,
// and an unlisted kind changes nothing.
void RightFieldStyle(std::uint32_t* style, char subtype, short kind) {
    const bool dateOrTime = subtype == 'D' || subtype == 'E' || subtype == 'T';
    switch (kind) {
        case 1:
        case 3:
        case 10:
            if (!dateOrTime) *style |= 0x8000;
            break;
        case 11:
            if (!dateOrTime) *style |= 0x0200;
            break;
        case 6:
            *style &= ~std::uint32_t{0x0008};
            // H is tested first because it is also not a date or time, and would otherwise get
            // only 0x0002 without 0x2000.
            if (subtype == 'H') {
                *style |= 0x2000 | 0x0002;
            } else if (!dateOrTime) {
                *style |= 0x0002;
            }
            break;
        // Clears exactly the bits the other kinds can set; the 0x0008 that kind 6 removes is not
        // put back.
        case 9999:
            *style &= ~std::uint32_t{0x8000 | 0x2000 | 0x0200 | 0x0002};
            break;
        default:
            break;
    }
}

}  // namespace values
