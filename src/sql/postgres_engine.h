// PostgreSQL through libpq, for a server letter whose connection string is configured. The
// connection is made at the first statement (waiting at most the connection timeout) and kept;
// one that breaks is made again at the next statement. Dates travel in the day-month order the
// dialects write them (DateStyle ISO, DMY).
#pragma once

#include <memory>
#include <string>

#include "sql/sql_engine.h"

namespace sql {

std::unique_ptr<SqlEngine> makePostgresEngine(char server, std::string connection, int connectTimeoutSeconds);

}  // namespace sql
