// The hand-over to the database engines: which engine serves a server letter, the call of one
// statement or fetch (iosql), and the mapping of the engine's status to the task's result (sqlerr).
//
//   server Q                  SQLite (sql/sqlite_engine.h), unless ZEPHON_SQL_Q names a server
//   a letter with a setting   PostgreSQL (sql/postgres_engine.h)
//   I, O without one          no engine connected: return value -1, result -5
//
// Engines are made at the first statement of their letter and kept for the run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sql/sql_translate.h"

namespace sql {

// Handed down from the configuration at start-up.
struct SqlSettings {
    std::map<char, std::string> connections;  // server letter -> PostgreSQL connection string
    int connectTimeoutSeconds = 5;            // connecting, and waiting for a locked SQLite file
};
void setSqlSettings(SqlSettings settings);
// Closes every engine and its cursors (the end of a run).
void closeSqlEngines();

inline constexpr short kSqlFetch = 9;  // operation code of a fetch

// Result of sqlerr for status values of each server:
//   I  100, -803 -> 1    1 -> -4    others -> -5
//   O  1403, -1 -> 1     1 -> -4    others -> -5
//   Q  100, -106, 107 -> 1   101 -> -4   1...7 -> -1   above 7 -> -2   -99...-1 -> -3
//      -2999...-100 -> -2    -3000 and below -> -5
//   other letters -> -5
short sqlerr(char server, short status);

// Runs operation `opcode` (1 SELECT: opens cursor `slot`; 99 CLOSE; 9 fetch into `data` by the
// type list; any other: the statement) on the engine of `server`. The engine's return value goes
// to *returnValue. 0, or sqlerr of the engine's status.
short iosql(short slot, char server, short opcode, const SqlStatement* statement, unsigned char* data,
            const std::vector<FieldType>* types, short* returnValue);

}  // namespace sql
