// What the execution asks of a database engine, and the result row layout every engine writes.
//
// An engine runs statements translated by sql/sql_translate.h, binding their parameters; it keeps
// the open cursors (one per cursor slot) and writes fetched rows into the result buffer: for each
// receiving field in INTO order its stored value (its storage length) and one separator byte, '@'
// when the column's value fitted the field's type, '#' when it did not (the execution then shows
// message 11 for a field that is not text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "sql/sql_translate.h"
#include "task/little_endian.h"
#include "values/value_conversions.h"

namespace sql {

// What happened, in the engine's neutral terms; the execution maps it to the status codes of the
// statement's server.
struct EngineOutcome {
    enum class Kind : std::uint8_t { Ok, NoRow, Duplicate, Failed, NotConnected };
    Kind kind = Kind::Ok;
    int code = 0;          // the engine's own error code, when it has one (SQLite's result code)
    long returnValue = 0;  // rows changed, 1 for a row fetched, 0 otherwise; -1 on failure
    std::string message;   // for the trace
};

class SqlEngine {
  public:
    virtual ~SqlEngine() = default;
    // "SQLite", "PostgreSQL": for the trace.
    virtual const char* name() const = 0;
    // A statement that is neither a SELECT nor a CLOSE.
    virtual EngineOutcome execute(const SqlStatement& st) = 0;
    // A SELECT: runs it and keeps its rows under the cursor slot.
    virtual EngineOutcome openCursor(short slot, const SqlStatement& st) = 0;
    // The next row of the cursor into `row` (kSqlBufferSize bytes) in the layout above.
    virtual EngineOutcome fetch(short slot, std::span<const FieldType> types, unsigned char* row) = 0;
    virtual EngineOutcome closeCursor(short slot) = 0;
};

// One column of a fetched row as the engine gives it.
struct ColumnValue {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Missing };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// Writes the row layout: one value per type, `column(i)` giving column i. false when the row does
// not fit the result buffer (nothing is then to be used).
template <typename ColumnOf>
bool writeRow(std::span<const FieldType> types, unsigned char* row, ColumnOf column);

// One value in the receiving field's stored form (type.sLength bytes) and its separator; false when
// the value does not fit the type (the stored form is then zero, or blank for a text).
bool storeColumn(const ColumnValue& value, const FieldType& type, unsigned char* out);

// The pairs a fetch loop meets in almost every row, written straight in the stored form: the cases
// in which storeWorkingValue stores the value as it is (an integer within the field's range, a
// number into a floating field, a day number into a date), without its way through a double and a
// second buffer. false for every other pair, which storeColumn takes the general way. Inline, so
// that writing a row costs no call for these columns; storeColumn tries it first as well.
inline bool storeExact(const ColumnValue& value, const FieldType& type, unsigned char* out) {
    using Kind = ColumnValue::Kind;
    const bool integer = value.kind == Kind::Integer;
    if (!integer && value.kind != Kind::Real) return false;
    switch (type.cType) {
        case 'L':
            if (!integer || type.sLength != 4 || value.integer < -2147483647 || value.integer > 2147483647)
                return false;
            task::putI32(out, static_cast<std::int32_t>(value.integer));
            return true;
        case 'I':
            if (!integer || type.sLength != 2 || value.integer < -32767 || value.integer > 32767)
                return false;
            task::putI16(out, static_cast<std::int16_t>(value.integer));
            return true;
        case 'F':
        case 'M': {
            if (type.sLength != 8) return false;
            const double v = integer ? static_cast<double>(value.integer) : value.real;
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            task::putU32(out, static_cast<std::uint32_t>(bits));
            task::putU32(out + 4, static_cast<std::uint32_t>(bits >> 32));
            return true;
        }
        case 'D':
            if (type.sLength != 4) return false;
            std::memcpy(
                out, values::TransDaysToDate(integer ? static_cast<double>(value.integer) : value.real), 4);
            return true;
        default:
            return false;
    }
}

template <typename ColumnOf>
bool writeRow(std::span<const FieldType> types, unsigned char* row, ColumnOf column) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const FieldType type = types[i];  // a copy: the row's bytes could alias the list
        if (at + type.sLength + 1 > kSqlBufferSize) return false;
        const ColumnValue value = column(static_cast<int>(i));
        const bool fits = storeExact(value, type, row + at) || storeColumn(value, type, row + at);
        at += type.sLength;
        row[at++] = fits ? '@' : '#';
    }
    return true;
}

}  // namespace sql
