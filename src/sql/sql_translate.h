// Compiled SQL statements turned into the text of their server's dialect.
//
// A compiled statement lies in the task's SQL text (pBinarySQLBuff): byte 0 unused, byte 1 the
// server letter (I, O or Q), then items, 16-bit numbers little-endian:
//   K code(2)                      keyword, from the keyword table (sql/sql_words.h)
//   T file-id(1)                   table: the cFile of that file unit ('0'-'9', 'A'-'Z')
//   F n(2) file-id(1) n chars      column qualified by its table
//   W n(2) unused(1) n chars       column
//   I n(2) n chars                 literal text
//   V field(2)                     host variable, an SQL literal of the server's style
//   L field(2)                     host variable written as plain text (the application's own SQL)
//   A field(2)                     receives a selected column (INTO target); writes nothing
//   C count(2)                     number of selected columns
//   E, S                           end of statement
//
// The three dialects differ in dates and times only:
//   date   I '05.03.1992'   O to_date ('05.03.1992', 'DD.MM.YYYY')    Q the day number
//   time   I '10:20:30'     O to_date ('10:20:30', 'HH24:MI:SS')      Q the seconds since midnight
// and server O reads date and time columns that land in date and time fields through to_char.
//
// V items are never pasted into the statement the engine runs: it gets a placeholder ($1, $2 ...)
// and the value as a parameter, so no field value can change what a statement does. The text with
// the values written in is kept beside it for the trace and the tool box; it is what the statement
// buffer SQLQuery holds. L items stay text in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sql {

inline constexpr std::size_t kSqlBufferSize = 32000;  // SQLQuery and ResBuff

// A host variable bound as a statement parameter: its value as the literal would have written it,
// without the quotes (and with quotes not doubled).
struct SqlParam {
    enum class Kind : std::uint8_t { Text, Number, Date, Time };
    Kind kind = Kind::Text;
    std::string value;
};

struct SqlStatement {
    std::int16_t opcode = 0;   // code of the first keyword (1 SELECT, 99 CLOSE ...)
    char cSrvrCode = 0;        // server letter
    std::int16_t columns = 0;  // number of selected columns
    char szDBName[9] = {};     // first 8 characters of the first table's cDBaseName
    std::string text;          // what the engine runs: placeholders for the V items
    std::vector<SqlParam> params;
    std::string shown;  // the statement with the values written in (= SQLQuery)
};

// The receiving fields of a fetch and the type list handed to the engine with it.
struct FieldType {
    char cType = 0;
    std::uint16_t sLength = 0;  // storage length
};
struct FetchTargets {
    char cSrvrCode = 0;
    std::int16_t columns = 0;
    std::vector<std::int16_t> fields;  // in INTO order, at most `columns`
    std::vector<FieldType> types;      // one per field
};

// Translates the statement at `offset` of the task's SQL text (the server letter of the statement,
// or `serverOverride` when it is not 0) into `out`, which is also written into `SQLQuery`
// (kSqlBufferSize bytes, blank-filled first; null for none). 0 translated; -1 failed: an item letter
// not listed above (six tones), a field or file that is not in the task, an item that runs past the
// SQL text, a server letter other than I, O, Q, or the buffer full (message 20). The INTO clause of
// a SELECT never reaches the engine.
short SQLTranslate(std::size_t offset, SqlStatement& out, char* SQLQuery, char serverOverride = 0);

// The fields that receive the selected columns of the SELECT at `offset`: every A, L or V item
// while fewer than the selected count are recorded, counted again from INTO on when the statement
// has an INTO list; the scan stops at FROM. 0 done; -1 for a
// statement that cannot be read.
short SQLFetchTranslate(std::size_t offset, FetchTargets& out);

// Copies `length` bytes to position `at` of the statement buffer, or sets IsSQLBuffFull instead
// when the copy would pass its last position.
void sMoveSQL(const char* source, std::size_t length, char* buffer, std::size_t at);
extern bool IsSQLBuffFull;

}  // namespace sql
