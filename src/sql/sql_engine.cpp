#include "sql/sql_engine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "values/date_time_text.h"
#include "values/value_conversions.h"

namespace sql {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A whole text read as a number; blanks alone read 0.
bool textNumber(std::string_view text, double& out) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return out = 0, true;
    // strtod wants a terminated text: a short one is copied on the stack, not allocated per column.
    char small[64];
    std::string large;
    const char* s = small;
    if (t.size() < sizeof small) {
        std::memcpy(small, t.data(), t.size());
        small[t.size()] = 0;
    } else {
        s = (large = t).c_str();
    }
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    return end == s + t.size() && std::isfinite(out);
}

// Digits at `at` of exactly `n` characters.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// A date column: ISO (YYYY-MM-DD, what the engines give for their date and timestamp types),
// DD.MM.YYYY (what server O's to_char asks for) or a day number (what server Q stores).
bool textDate(std::string_view text, unsigned char* out) {
    const std::string_view s = trimmed(text);
    int y = 0, m = 0, d = 0;
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && digits(s, 0, 4, y) && digits(s, 5, 2, m) &&
        digits(s, 8, 2, d)) {
    } else if (s.size() == 10 && s[2] == '.' && s[5] == '.' && digits(s, 0, 2, d) && digits(s, 3, 2, m) &&
               digits(s, 6, 4, y)) {
    } else {
        double days = 0;
        if (!textNumber(s, days)) return false;
        std::memcpy(out, values::TransDaysToDate(days), 4);
        return true;
    }
    const unsigned char date[4] = {static_cast<unsigned char>(y / 100), static_cast<unsigned char>(y % 100),
                                   static_cast<unsigned char>(m), static_cast<unsigned char>(d)};
    if (values::CheckCodedDate(date) != 0) return false;
    std::memcpy(out, date, 4);
    return true;
}

// A time column: HH:MM:SS (fractions dropped), HH:MM, or seconds since midnight.
bool textTime(std::string_view text, unsigned char* out) {
    const std::string_view s = trimmed(text);
    int h = 0, m = 0, sec = 0;
    if (s.size() >= 5 && s[2] == ':' && digits(s, 0, 2, h) && digits(s, 3, 2, m)) {
        if (s.size() >= 8 && s[5] == ':' && !digits(s, 6, 2, sec)) return false;
        if (s.size() != 5 && (s.size() < 8 || (s.size() > 8 && s[8] != '.'))) return false;
        const unsigned char time[3] = {static_cast<unsigned char>(h), static_cast<unsigned char>(m),
                                       static_cast<unsigned char>(sec)};
        if (values::CheckCodedTime(time) != 0) return false;
        std::memcpy(out, time, 3);
        return true;
    }
    double seconds = 0;
    if (!textNumber(s, seconds)) return false;
    std::memcpy(out, values::TransSecToTime(seconds), 3);
    return true;
}

}  // namespace

bool storeColumn(const ColumnValue& value, const FieldType& type, unsigned char* out) {
    using Kind = ColumnValue::Kind;
    const std::size_t length = type.sLength;
    if (type.cType == 'X') {
        std::memset(out, ' ', length);
        char number[32];
        std::string_view text = value.text;
        if (value.kind == Kind::Integer) {
            text = std::string_view(
                number, std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value.integer)));
        } else if (value.kind == Kind::Real) {
            text = std::string_view(number, std::snprintf(number, sizeof number, "%.15g", value.real));
        } else if (value.kind != Kind::Text) {
            text = {};
        }
        std::memcpy(out, text.data(), std::min(text.size(), length));
        return value.kind != Kind::Missing;
    }
    if (storeExact(value, type, out)) return true;
    // The stored form is built whole (storeWorkingValue writes all of the buffer, zero beyond the
    // type's width) and copied in one piece: a fetch loop does this for every column of every row.
    unsigned char stored[values::kStoredValueBuffer];
    bool fits = value.kind != Kind::Missing && values::storedWidth(type.cType) != 0;
    if (!fits) {
    } else if ((type.cType == 'D' || type.cType == 'T') && value.kind == Kind::Text) {
        std::memset(stored, 0, sizeof stored);
        fits = type.cType == 'D' ? textDate(value.text, stored) : textTime(value.text, stored);
    } else {
        // NULL is the empty value of every type: zero, the empty date, midnight.
        double v = value.kind == Kind::Integer ? static_cast<double>(value.integer)
                   : value.kind == Kind::Real  ? value.real
                                               : 0.0;
        if (value.kind == Kind::Text) fits = textNumber(value.text, v);
        if (fits) values::storeWorkingValue(type.cType, v, stored);
    }
    const std::size_t n = std::min(length, sizeof stored);
    if (fits)
        std::memcpy(out, stored, n);
    else
        std::memset(out, 0, n);
    if (length > n) std::memset(out + n, 0, length - n);
    return fits;
}

}  // namespace sql
