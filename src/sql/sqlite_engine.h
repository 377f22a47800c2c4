// The embedded engine: SQLite. Each database name of the statements is one database file, opened
// at its first statement and kept for the run: NAME.DB (the name as it stands when it has an
// extension) found on the search path, or created in the application's working directory (VARN).
#pragma once

#include <memory>

#include "sql/sql_engine.h"

namespace sql {

// busyTimeoutSeconds: how long a statement waits for a database another process holds locked.
std::unique_ptr<SqlEngine> makeSqliteEngine(int busyTimeoutSeconds);

}  // namespace sql
