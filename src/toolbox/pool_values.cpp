/*
 * Translates between the raw bytes of a field in the variable pool and value tokens of the text
 * form. valuesOf reads a field and applyValues writes one, and both use the same layout: a scalar
 * lies at the field's offset, while a vector starts with two 16-bit numbers, count and current
 * element, followed by its elements. For each type, renderValue and storeValue are inverses, so a
 * change to one encoding has to be made in both. What cannot be shown as a typed value is left out
 * when reading and raises an error when writing.
 */
#include "toolbox/pool_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "toolbox/task_references.h"
#include "values/value_conversions.h"

namespace toolbox {

using task::_FldStruct;

namespace {

// Searches for the shortest text that strtod turns back into the same bits: 0.1 fails with no
// decimals and matches with one. Values from 1e15 up, and small ones that 17 decimals cannot hold,
// use the %g form, where 17 significant digits are enough for any double.
std::string formatDouble(double value) {
    // A NaN is written as its bits in hexadecimal, since a plain nan would lose them; storeValue
    // reads the nan: form back.
    if (std::isnan(value)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "nan:%016llX",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        return buf;
    }
    char buf[64];
    const auto same = [&] {
        // Compares bits instead of numbers, so that -0 keeps its sign.
        return std::bit_cast<std::uint64_t>(std::strtod(buf, nullptr)) == std::bit_cast<std::uint64_t>(value);
    };
    if (std::fabs(value) < 1e15)
        for (int decimals = 0; decimals <= 17; ++decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
            if (same()) return buf;
        }
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (same()) break;
    }
    return buf;
}

// The value of one stored element as a token, or nullopt when its bytes are no value of the type
// (the pool's bytes are then written out as they are).
std::optional<Token> renderValue(char type, const std::uint8_t* p, std::size_t length) {
    Token t;
    // Strings have no fixed width and accept any bytes, so they are handled before the width
    // check.
    if (type == 'X') {
        t.kind = Token::String;
        t.text = trimPadded(std::span<const char>(reinterpret_cast<const char*>(p), length), ' ');
        return t;
    }
    if (length != values::storedWidth(type)) return std::nullopt;
    char buf[64];
    switch (type) {
        case 'B':
            // Stored with an offset of 128: byte 0 is -128, byte 128 is 0 and byte 255 is 127.
            t.text = std::to_string(static_cast<int>(p[0]) - 128);
            break;
        case 'I':
            t.text = std::to_string(task::getI16(p));
            break;
        case 'L':
            t.text = std::to_string(task::getI32(p));
            break;
        case 'R':
            t.text = formatFloat(task::getF32(p));
            break;
        case 'F':
        case 'M': {
            std::uint64_t bits = 0;
            // The lowest byte comes first in the pool, so the number is built from p[7] down to
            // p[0], which works on a host of any byte order.
            for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
            t.text = formatDouble(std::bit_cast<double>(bits));
            break;
        }
        case 'D':
            // The bytes are century, year in the century, month and day: 20, 24, 3, 1 reads
            // 2024-03-01. The day is checked only against 31, not against the month, and
            // storeValue has the same limit.
            if (p[0] > 99 || p[1] > 99 || p[2] < 1 || p[2] > 12 || p[3] < 1 || p[3] > 31) return std::nullopt;
            std::snprintf(buf, sizeof buf, "%02u%02u-%02u-%02u", p[0], p[1], p[2], p[3]);
            t.text = buf;
            break;
        case 'T':
            if (p[0] > 23 || p[1] > 59 || p[2] > 59) return std::nullopt;
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", p[0], p[1], p[2]);
            t.text = buf;
            break;
        default:
            return std::nullopt;
    }
    return t;
}

void storeValue(char type, const Token& t, std::uint8_t* p, std::size_t length, int line) {
    if (type == 'X') {
        fillPadded(std::span<char>(reinterpret_cast<char*>(p), length), t.text, ' ', line, "value");
        return;
    }
    const std::size_t natural = values::storedWidth(type);
    // A width of 0 marks a type without a typed form, which must be reported before the length is
    // compared.
    if (natural == 0)
        throw TextError(
            line, std::string("values of type ") + renderChar(type) + " cannot be written typed; use poke");
    if (natural != length)
        throw TextError(
            line, "a value of type " + std::string(1, type) + " needs length=" + std::to_string(natural));
    const std::string& s = t.text;
    switch (type) {
        case 'B':
            // The range check comes before the shift by 128, so the result lies in 0..255 and fits
            // the byte.
            p[0] = static_cast<std::uint8_t>(parseInteger(s, -128, 127, line, "value") + 128);
            break;
        case 'I':
            task::putI16(p, static_cast<std::int16_t>(parseInteger(s, -32768, 32767, line, "value")));
            break;
        case 'L':
            task::putI32(p, static_cast<std::int32_t>(parseInteger(s, INT32_MIN, INT32_MAX, line, "value")));
            break;
        case 'R':
            task::putF32(p, parseFloat(s, line, "value"));
            break;
        case 'F':
        case 'M': {
            double v;
            if (s.rfind("nan:", 0) == 0) {
                v = std::bit_cast<double>(
                    static_cast<std::uint64_t>(std::strtoull(s.c_str() + 4, nullptr, 16)));
            } else {
                char* end = nullptr;
                v = std::strtod(s.c_str(), &end);
                // Refuses an empty text, anything left after the number, and a plain nan, which
                // would not say which bits to store.
                if (s.empty() || *end != '\0' || std::isnan(v))
                    throw TextError(line, "value: '" + s + "' is not a number");
            }
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
            break;
        }
        case 'D': {
            unsigned y = 0, m = 0, d = 0;
            char extra = 0;
            // The extra %c catches trailing text: 2024-03-01 converts 3 items, but 2024-03-01x
            // converts 4 and is refused.
            if (std::sscanf(s.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &extra) != 3 || y > 9999 || m < 1 ||
                m > 12 || d < 1 || d > 31)
                throw TextError(line, "a date is written YYYY-MM-DD, e.g. 2024-03-01; not " + s);
            // The year is split into two bytes, 2024 into 20 and 24.
            p[0] = static_cast<std::uint8_t>(y / 100);
            p[1] = static_cast<std::uint8_t>(y % 100);
            p[2] = static_cast<std::uint8_t>(m);
            p[3] = static_cast<std::uint8_t>(d);
            break;
        }
        case 'T': {
            unsigned h = 0, m = 0, sec = 0;
            char extra = 0;
            if (std::sscanf(s.c_str(), "%2u:%2u:%2u%c", &h, &m, &sec, &extra) != 3 || h > 23 || m > 59 ||
                sec > 59)
                throw TextError(line, "a time is written HH:MM:SS, e.g. 08:30:00; not " + s);
            p[0] = static_cast<std::uint8_t>(h);
            p[1] = static_cast<std::uint8_t>(m);
            p[2] = static_cast<std::uint8_t>(sec);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void applyValues(const _FldStruct& f, const FieldValues& v, std::vector<std::uint8_t>& pool,
                 const std::string& name) {
    const std::size_t at = task::fieldOffset(f);
    const std::size_t size = task::fieldExtent(f);
    // Returns before the bounds check, so a field whose storage lies outside the pool is an error
    // only if it is given values.
    if (!v.count && !v.current && v.values.empty()) return;
    if (at + size > pool.size())
        throw TextError(v.line, "field " + name + ": its storage " + std::to_string(at) + ".." +
                                    std::to_string(at + size) + " lies outside the variable pool of " +
                                    std::to_string(pool.size()) + " bytes");
    if (v.count) task::putU16(&pool[at], *v.count);
    if (v.current) task::putU16(&pool[at + 2], *v.current);
    for (const auto& [index, token] : v.values) {
        // Index -1 stands for a scalar value, so a vector needs an index of 0 or more and a scalar
        // must not have one.
        if (task::isVector(f) != (index >= 0))
            throw TextError(v.line, "field " + name +
                                        (task::isVector(f) ? " is a vector: give value[<index>]="
                                                           : " is no vector: give value="));
        // Indexes count from 0: with 5 elements the last is 4, and value[5] is reported as element
        // 6. A scalar's -1 passes.
        if (index >= f.sRepFactor)
            throw TextError(v.line, "field " + name + " has " + std::to_string(f.sRepFactor) +
                                        " elements, not " + std::to_string(index + 1));
        // Elements follow the 4 bytes of the vector header. With the field at 100 and elements of
        // 8 bytes, index 2 starts at 100 + 4 + 16 = 120.
        const std::size_t off = task::isVector(f) ? at + 4 + static_cast<std::size_t>(index) * f.sLength : at;
        storeValue(f.Format.cType, token, &pool[off], f.sLength, v.line);
    }
}

FieldValues valuesOf(const _FldStruct& f, const std::vector<std::uint8_t>& pool) {
    FieldValues v;
    const std::size_t at = task::fieldOffset(f);
    // Checked once here for the whole field, so that the reads below stay inside the pool.
    if (at + task::fieldExtent(f) > pool.size() || f.sLength == 0) return v;
    const auto nonzero = [&](std::size_t off, std::size_t n) {
        return std::any_of(pool.begin() + static_cast<std::ptrdiff_t>(off),
                           pool.begin() + static_cast<std::ptrdiff_t>(off + n),
                           [](std::uint8_t b) { return b != 0; });
    };
    if (task::isVector(f)) {
        // A count or current element of 0 is left unset.
        if (const std::uint16_t n = task::getU16(&pool[at])) v.count = n;
        if (const std::uint16_t c = task::getU16(&pool[at + 2])) v.current = c;
        for (long long i = 0; i < f.sRepFactor; ++i) {
            const std::size_t off = at + 4 + static_cast<std::size_t>(i) * f.sLength;
            if (!nonzero(off, f.sLength)) continue;
            // An element whose bytes form no value of the type is skipped alone; the others keep
            // their own indexes.
            if (auto t = renderValue(f.Format.cType, &pool[off], f.sLength)) v.values.emplace_back(i, *t);
        }
    } else if (nonzero(at, f.sLength) || f.Format.cType == 'B') {  // zero bytes of a B field are -128
        if (auto t = renderValue(f.Format.cType, &pool[at], f.sLength)) v.values.emplace_back(-1, *t);
    }
    return v;
}

std::string renderToken(const Token& t) {
    // Only X fields are rendered as String tokens, so numbers, dates and times come out without
    // quotes.
    return t.kind == Token::String ? quoteBytes(t.text) : t.text;
}

}  // namespace toolbox
