/*
 * Carries out one SQL request at a time: iosql picks the engine for a server letter, runs the
 * request and turns the outcome into a result in two steps, first into that server's own status
 * with serverStatus, then into a small common code with sqlerr. Engines sit in one static table,
 * are made at the first use of their letter and live until closeSqlEngines, which new settings
 * call too. Choosing slots and keeping cursor names is left to the caller.
 */
#include "sql/sql_io.h"

#include <array>
#include <memory>

#include "interp/interp_services.h"
#include "pm/core/trace.h"
#include "sql/postgres_engine.h"
#include "sql/sql_cursors.h"
#include "sql/sql_engine.h"
#include "sql/sql_words.h"
#include "sql/sqlite_engine.h"

namespace sql {

namespace {

using Kind = EngineOutcome::Kind;

struct EngineTable {
    SqlSettings settings;
    std::array<std::unique_ptr<SqlEngine>, 256> engines;  // by server letter
};

EngineTable& table() {
    static EngineTable t;
    return t;
}

// The engine of a server letter, made at its first use; null when the letter has none.
SqlEngine* engineFor(char server) {
    EngineTable& t = table();
    // Indexed through unsigned char because a plain char may be negative. The reference lets the
    // engine made below go straight into the table.
    std::unique_ptr<SqlEngine>& made = t.engines[static_cast<unsigned char>(server)];
    if (made) return made.get();
    const auto configured = t.settings.connections.find(server);
    std::unique_ptr<SqlEngine> engine;
    // A connection string wins for every letter, Q included; without one, Q falls to SQLite and
    // other letters get null, looked up again at each call.
    if (configured != t.settings.connections.end() && !configured->second.empty())
        engine = makePostgresEngine(server, configured->second, t.settings.connectTimeoutSeconds);
    else if (server == 'Q')
        engine = makeSqliteEngine(t.settings.connectTimeoutSeconds);
    else
        return nullptr;
    return (made = std::move(engine)).get();
}

// Each server's own status for what the engine reports, so that sqlerr maps it as that server's
// codes are mapped.
short serverStatus(char server, const EngineOutcome& o) {
    struct Codes {
        short noRow, duplicate, failed, notConnected;
    };
    const Codes codes = server == 'I'   ? Codes{100, -803, -1, -30081}
                        : server == 'O' ? Codes{1403, -1, -900, -3114}
                                        : Codes{100, -106, 1, -3000};
    switch (o.kind) {
        case Kind::Ok:
            return 0;
        case Kind::NoRow:
            return codes.noRow;
        case Kind::Duplicate:
            return codes.duplicate;
        // Codes of 100 and above are left out, since 100 would read as no row; they become the
        // general 1.
        case Kind::Failed:
            // SQLite's own result codes are the Q server's: 1 ... 7 and above.
            return server == 'Q' && o.code > 0 && o.code < 100 ? static_cast<short>(o.code) : codes.failed;
        case Kind::NotConnected:
            return codes.notConnected;
    }
    return codes.failed;
}

bool tracingSql() {
    return pm::tracing() || interp::runServices().trace;
}

std::string describe(short opcode, short slot, const SqlStatement* st) {
    if (opcode == kSqlFetch) return "fetch cursor " + std::to_string(slot);
    if (opcode == kWordClose) return "close cursor " + std::to_string(slot);
    std::string db = st ? std::string(st->szDBName) : std::string();
    std::string s = db.empty() ? std::string() : db + ": ";
    s += st ? st->shown : std::string();
    if (opcode == kWordSelect) s += " (cursor " + std::to_string(slot) + ")";
    return s;
}

}  // namespace

void setSqlSettings(SqlSettings settings) {
    // Engines made with the old settings are dropped together with their open cursors, and the
    // next statement makes new ones. Slots in the cursor table stay taken.
    closeSqlEngines();
    table().settings = std::move(settings);
}

void closeSqlEngines() {
    for (std::unique_ptr<SqlEngine>& engine : table().engines) engine.reset();
}

// Result 1 means no row or a duplicate, and negative results are kinds of failure, which RunSQL
// folds into the flag -1. For I, a duplicate arrives as -803 and gives 1, a failed statement
// arrives as -1 and gives -5.
short sqlerr(char server, short status) {
    switch (server) {
        case 'I':
            if (status == 100 || status == -803) return 1;
            return status == 1 ? -4 : -5;
        case 'O':
            if (status == 1403 || status == -1) return 1;
            return status == 1 ? -4 : -5;
        case 'Q':
            // Tested before the ranges, since 100 and -106 would both give -2 there.
            if (status == 100 || status == -106 || status == 107) return 1;
            if (status == 101) return -4;
            if (status >= 1 && status <= 7) return -1;
            if (status > 7) return -2;
            // Only zero and negative values get here, and iosql does not call for 0, so this takes
            // -1 to -99.
            if (status >= -99) return -3;
            if (status >= -2999) return -2;
            return -5;
        default:
            return -5;
    }
}

short iosql(short slot, char server, short opcode, const SqlStatement* statement, unsigned char* data,
            const std::vector<FieldType>* types, short* returnValue) {
    SqlEngine* engine = engineFor(server);
    // Made in place (no outcome moved over another): a fetch loop passes here for every row.
    EngineOutcome o = [&]() -> EngineOutcome {
        if (!engine)
            return {Kind::NotConnected, 0, -1,
                    "no engine connected (ZEPHON_SQL_" + std::string(1, server) + " is not set)"};
        // A fetch comes with a null statement, so it must leave before the branches that
        // dereference it.
        if (opcode == kSqlFetch)
            return engine->fetch(
                slot, types ? std::span<const FieldType>(*types) : std::span<const FieldType>(), data);
        if (opcode == kWordClose) return engine->closeCursor(slot);
        if (opcode == kWordSelect) return engine->openCursor(slot, *statement);
        return engine->execute(*statement);
    }();
    // A change that finds no row to change is "not found", as a find is.
    if (o.kind == Kind::Ok && o.returnValue == 0 && (opcode == kWordDelete || opcode == kWordUpdate))
        o.kind = Kind::NoRow;
    const short status = serverStatus(server, o);
    // Clamped to what a short holds: 40000 changed rows are returned as 32767, where a bare cast
    // would wrap to a negative number.
    const long value = o.returnValue < -32768 ? -32768 : (o.returnValue > 32767 ? 32767 : o.returnValue);
    *returnValue = static_cast<short>(value);
    const short result = status == 0 ? 0 : sqlerr(server, status);
    if (tracingSql()) {
        std::string line = "sql " + std::string(1, server) + " " + (engine ? engine->name() : "-") + " " +
                           describe(opcode, slot, statement) + " -> result " + std::to_string(result) +
                           " (status " + std::to_string(status) + ", return " + std::to_string(value) + ")";
        if (!o.message.empty()) line += ": " + o.message;
        interp::traceLine(line);
    }
    return result;
}

}  // namespace sql
