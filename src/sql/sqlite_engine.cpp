/*
 * Runs translated statements on SQLite database files, opening each file when a statement first
 * needs it. A statement passes through connect, which finds or opens its database, then prepare,
 * which compiles it and binds its parameters; execute steps it to the end at once, whereas
 * openCursor parks it in a slot for fetch to step row by row. Connections and open cursors belong
 * to the engine object and are released by its destructor. Errors are turned into an EngineOutcome
 * by failure.
 */
#include "sql/sqlite_engine.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>

#include "pm/os/dos_path.h"
#include "sql/sql_cursors.h"
#include "sql/sql_words.h"
#include "task/environment.h"

namespace sql {

namespace {

using Kind = EngineOutcome::Kind;

// Needs the extended result code, since a duplicate key is told from other constraint errors by
// it; the reported code is just the low byte, so SQLITE_CONSTRAINT_UNIQUE, 2067, is reported as
// 19. The message comes from the connection's latest error, so no other call on it should come in
// between.
EngineOutcome failure(sqlite3* db, int rc, const std::string& context = {}) {
    EngineOutcome o;
    const int primary = rc & 0xff;
    o.kind =
        rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ? Kind::Duplicate : Kind::Failed;
    o.code = primary;
    o.returnValue = -1;
    o.message = context + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return o;
}

// The database file of a statement's database name, as a Linux path; the DOS name for messages.
std::optional<std::string> databaseFile(std::string name, std::string& dosName) {
    // A name without an extension gets one: CUST is looked for as CUST.DB.
    if (name.find('.') == std::string::npos) name += ".DB";
    dosName = name;
    std::string found = name;
    if (task::FIndPath(found, found.size()) == 0) {
        dosName = found;
        if (auto path = pm::resolveForReading(found)) return path->string();
    }
    // Not found along the search path: the file is to be created in this directory, with a
    // backslash added if needed, so C:\DATA and CUST.DB give C:\DATA\CUST.DB.
    std::string directory = task::Zepenviron.Varn;
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
    dosName = directory + name;
    if (auto path = pm::resolveForCreating(dosName)) return path->string();
    return std::nullopt;
}

bool bindParams(sqlite3_stmt* stmt, const SqlStatement& st) {
    for (std::size_t i = 0; i < st.params.size(); ++i) {
        // SQLite treats $1 as a name and numbers parameters by first appearance, so the index has
        // to be looked up. A value whose placeholder does not occur in the text is skipped.
        const int index = sqlite3_bind_parameter_index(stmt, ("$" + std::to_string(i + 1)).c_str());
        if (index == 0) continue;
        const SqlParam& p = st.params[i];
        int rc = SQLITE_OK;
        if (p.kind == SqlParam::Kind::Number) {
            // Numbers keep their kind: an integer column compares with an integer.
            const char* begin = p.value.c_str();
            char* end = nullptr;
            // strtoll reports overflow through errno alone and never clears it, so an old error
            // would otherwise make a good integer look too large.
            errno = 0;
            const long long n = std::strtoll(begin, &end, 10);
            if (!p.value.empty() && *end == 0 && errno == 0) {
                rc = sqlite3_bind_int64(stmt, index, n);
            } else {
                // Reached when the text is not a whole integer: 42.50 is bound as a double, as is
                // an integer too large for 64 bits. What strtod cannot read to the end, or an
                // empty value, is bound as text.
                const double d = std::strtod(begin, &end);
                rc = !p.value.empty() && *end == 0
                         ? sqlite3_bind_double(stmt, index, d)
                         : sqlite3_bind_text(stmt, index, begin, static_cast<int>(p.value.size()),
                                             SQLITE_TRANSIENT);
            }
        } else {
            rc = sqlite3_bind_text(stmt, index, p.value.data(), static_cast<int>(p.value.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

class SqliteEngine final : public SqlEngine {
  public:
    explicit SqliteEngine(int busyTimeoutSeconds) : busyMs_(busyTimeoutSeconds * 1000) {}
    ~SqliteEngine() override {
        // Statements go before their connections, since SQLite keeps a connection alive while
        // statements on it are open. Finalizing the null pointer of an empty slot does nothing.
        for (sqlite3_stmt* stmt : cursors_) sqlite3_finalize(stmt);
        for (auto& [name, db] : databases_) sqlite3_close_v2(db);
    }
    const char* name() const override { return "SQLite"; }

    EngineOutcome execute(const SqlStatement& st) override {
        sqlite3* db = nullptr;
        EngineOutcome o = connect(st, db);
        if (o.kind != Kind::Ok) return o;
        // Statements commit one by one; COMMIT and ROLLBACK with no transaction open have nothing
        // to do.
        if ((st.opcode == kWordCommit || st.opcode == kWordRollback) && sqlite3_get_autocommit(db)) return o;
        sqlite3_stmt* stmt = nullptr;
        if (EngineOutcome p = prepare(db, st, stmt); p.kind != Kind::Ok) return p;
        int rc;
        // Rows of a statement run this way are discarded; the loop just drives it to its end.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return failure(db, sqlite3_extended_errcode(db));
        o.returnValue = sqlite3_changes(db);
        // This is the outcome of connect, so the first statement on a database also carries its
        // "opened" message.
        return o;
    }

    EngineOutcome openCursor(short slot, const SqlStatement& st) override {
        if (!validSlot(slot)) return {Kind::Failed, SQLITE_MISUSE, -1, "no such cursor slot"};
        // The old statement of the slot goes first, so if the new one fails the slot is empty and
        // a fetch reports that no statement is open.
        closeCursor(slot);
        sqlite3* db = nullptr;
        EngineOutcome o = connect(st, db);
        if (o.kind != Kind::Ok) return o;
        sqlite3_stmt* stmt = nullptr;
        if (EngineOutcome p = prepare(db, st, stmt); p.kind != Kind::Ok) return p;
        cursors_[static_cast<std::size_t>(slot)] = stmt;
        return o;
    }

    EngineOutcome fetch(short slot, std::span<const FieldType> types, unsigned char* row) override {
        sqlite3_stmt* stmt = validSlot(slot) ? cursors_[static_cast<std::size_t>(slot)] : nullptr;
        if (!stmt) return {Kind::Failed, SQLITE_MISUSE, -1, "the cursor has no statement open"};
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return {Kind::NoRow, 0, 0, {}};
        if (rc != SQLITE_ROW)
            return failure(sqlite3_db_handle(stmt), sqlite3_extended_errcode(sqlite3_db_handle(stmt)));
        const int count = sqlite3_column_count(stmt);
        const bool fits = writeRow(types, row, [&](int i) {
            ColumnValue v;  // one return: made in place
            // More types than result columns is allowed for: with three types and two columns,
            // index 2 is marked Missing instead of being read from SQLite.
            if (i >= count) {
                v.kind = ColumnValue::Kind::Missing;
                return v;
            }
            // One look-up of the column, its type and value then read from the value object: the
            // connection has no mutex (opened NOMUTEX), so the unprotected value may be read.
            sqlite3_value* column = sqlite3_column_value(stmt, i);
            switch (sqlite3_value_type(column)) {
                case SQLITE_INTEGER:
                    v.kind = ColumnValue::Kind::Integer;
                    v.integer = sqlite3_value_int64(column);
                    break;
                case SQLITE_FLOAT:
                    v.kind = ColumnValue::Kind::Real;
                    v.real = sqlite3_value_double(column);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    v.kind = ColumnValue::Kind::Text;
                    // The text must be fetched before its byte count, because fetching may convert
                    // the value. The view points into SQLite's memory and lasts until the cursor
                    // is stepped or closed, so it must be used up within this fetch.
                    if (const unsigned char* text = sqlite3_value_text(column))
                        v.text = std::string_view(reinterpret_cast<const char*>(text),
                                                  sqlite3_value_bytes(column));
            }
            return v;
        });
        if (!fits) return {Kind::Failed, SQLITE_TOOBIG, -1, "the row does not fit the result buffer"};
        return {Kind::Ok, 0, 1, {}};
    }

    // Succeeds for an empty or invalid slot too, so openCursor can call it without checking
    // whether anything is open.
    EngineOutcome closeCursor(short slot) override {
        if (validSlot(slot)) {
            sqlite3_finalize(cursors_[static_cast<std::size_t>(slot)]);
            cursors_[static_cast<std::size_t>(slot)] = nullptr;
        }
        return {};
    }

  private:
    static bool validSlot(short slot) { return slot >= 0 && slot < kCursorSlots; }

    // The statement's database, opened at its first use; a statement without a database name uses
    // the database used last.
    EngineOutcome connect(const SqlStatement& st, sqlite3*& db) {
        std::string name(st.szDBName);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) name = last_;
        if (name.empty()) return {Kind::NotConnected, SQLITE_CANTOPEN, -1, "the statement names no database"};
        last_ = name;
        if (const auto it = databases_.find(name); it != databases_.end())
            return db = it->second, EngineOutcome{};
        std::string dosName;
        const std::optional<std::string> path = databaseFile(name, dosName);
        if (!path)
            return {Kind::NotConnected, SQLITE_CANTOPEN, -1, "no place for the database file " + dosName};
        // The runtime has one thread: the connection needs no locking of its own.
        const int rc = sqlite3_open_v2(
            path->c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            EngineOutcome o = failure(db, rc, *path + ": ");
            o.kind = Kind::NotConnected;
            // SQLite usually hands back a handle even when opening fails, and it has to be closed;
            // the message was read from it before.
            sqlite3_close_v2(db);
            return o;
        }
        // Without this, step and prepare return the primary code alone, and failure could not
        // recognise a duplicate key.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyMs_);
        databases_[name] = db;
        EngineOutcome o;
        o.message = "opened " + *path;
        return o;
    }

    // On success the caller owns stmt and must finalize it or put it in a cursor slot. Where a
    // check after compiling fails, it is finalized here.
    EngineOutcome prepare(sqlite3* db, const SqlStatement& st, sqlite3_stmt*& stmt) {
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db, st.text.c_str(), static_cast<int>(st.text.size()), &stmt, &tail);
        if (rc != SQLITE_OK) return failure(db, rc);
        // SQLite accepts a text of nothing but blanks or comments and returns no statement for it.
        if (!stmt) return {Kind::Failed, SQLITE_ERROR, -1, "the statement is empty"};
        // One statement per command: a text that holds a second never runs it.
        while (tail && *tail && (*tail == ' ' || *tail == ';' || *tail == '\n')) ++tail;
        if (tail && *tail) {
            sqlite3_finalize(stmt);
            return {Kind::Failed, SQLITE_ERROR, -1, "more than one statement in one command"};
        }
        if (!bindParams(stmt, st)) {
            sqlite3_finalize(stmt);
            return failure(db, sqlite3_errcode(db));
        }
        return {};
    }

    int busyMs_;
    // Trimmed name of the database used last, empty until a statement has named one.
    std::string last_;
    std::map<std::string, sqlite3*> databases_;
    std::array<sqlite3_stmt*, kCursorSlots> cursors_{};  // by cursor slot
};

}  // namespace

std::unique_ptr<SqlEngine> makeSqliteEngine(int busyTimeoutSeconds) {
    return std::make_unique<SqliteEngine>(busyTimeoutSeconds);
}

}  // namespace sql
