/*
 * Runs translated SQL statements on a PostgreSQL server through libpq and hands rows back in the
 * layout of writeRow. execute and openCursor both go through run, which calls connect first and
 * sorts errors into outcome kinds. openCursor keeps the whole result on the client under its slot,
 * and fetch reads from that copy without asking the server, so open cursors outlive a connection
 * that breaks and is made again. The connection, the last connection error and the cursor map are
 * shared by the calls on one engine, with no locking.
 */
#include "sql/postgres_engine.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

namespace sql {

namespace {

using Kind = EngineOutcome::Kind;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string oneLine(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// Oracle's to_date keeps the time of day, PostgreSQL's drops it: the O dialect's host variables
// (to_date ($n, ...)) are read with to_timestamp, which keeps it.
std::string oracleDates(std::string text) {
    static constexpr std::string_view kOracle = "to_date ($", kHere = "to_timestamp ($";
    // Each search starts behind the text just written: "to_date ($1" becomes "to_timestamp ($1"
    // and the scan goes on at the 1. A to_date of anything but a $ parameter stays.
    for (std::size_t at = text.find(kOracle); at != std::string::npos;
         at = text.find(kOracle, at + kHere.size()))
        text.replace(at, kOracle.size(), kHere);
    return text;
}

struct Cursor {
    Result rows;
    int next = 0;
};

class PostgresEngine final : public SqlEngine {
  public:
    PostgresEngine(char server, std::string connection, int timeoutSeconds)
        : server_(server),
          connection_(std::move(connection)),
          timeout_(std::to_string(timeoutSeconds)),
          timeoutSeconds_(timeoutSeconds) {}
    ~PostgresEngine() override {
        cursors_.clear();
        if (conn_) PQfinish(conn_);
    }
    const char* name() const override { return "PostgreSQL"; }

    EngineOutcome execute(const SqlStatement& st) override {
        Result r;
        EngineOutcome o = run(st, r);
        if (o.kind != Kind::Ok) return o;
        // PQcmdTuples gives the count as text: "3" for three changed rows, and an empty text for a
        // command without a count, which atol reads as 0.
        o.returnValue =
            PQresultStatus(r.get()) == PGRES_TUPLES_OK ? PQntuples(r.get()) : std::atol(PQcmdTuples(r.get()));
        return o;
    }

    EngineOutcome openCursor(short slot, const SqlStatement& st) override {
        // The old rows go before the statement runs: if it fails, a fetch on this slot finds no
        // cursor instead of the previous statement's rows.
        cursors_.erase(slot);
        Result r;
        EngineOutcome o = run(st, r);
        if (o.kind != Kind::Ok) return o;
        cursors_[slot] = Cursor{std::move(r), 0};
        return o;
    }

    EngineOutcome fetch(short slot, std::span<const FieldType> types, unsigned char* row) override {
        const auto it = cursors_.find(slot);
        if (it == cursors_.end()) return {Kind::Failed, 0, -1, "the cursor has no statement open"};
        Cursor& c = it->second;
        PGresult* r = c.rows.get();
        if (c.next >= PQntuples(r)) return {Kind::NoRow, 0, 0, {}};
        // The row counts as read even when it does not fit below, so the next fetch goes on with
        // the one after it.
        const int tuple = c.next++;
        const int count = PQnfields(r);
        const bool fits = writeRow(types, row, [&](int i) {
            ColumnValue v;
            // With more receiving fields than columns, the extra ones are Missing, which
            // storeColumn refuses, so their separator becomes '#'. A NULL keeps the default kind
            // and is stored as the type's empty value.
            if (i >= count) return v.kind = ColumnValue::Kind::Missing, v;
            if (PQgetisnull(r, tuple, i)) return v;
            v.kind = ColumnValue::Kind::Text;
            v.text = std::string_view(PQgetvalue(r, tuple, i), PQgetlength(r, tuple, i));
            return v;
        });
        if (!fits) return {Kind::Failed, 0, -1, "the row does not fit the result buffer"};
        return {Kind::Ok, 0, 1, {}};
    }

    EngineOutcome closeCursor(short slot) override {
        cursors_.erase(slot);
        return {};
    }

  private:
    // Made at the first statement and kept; a broken connection is made again. The connection
    // string is never traced: it may hold a password.
    EngineOutcome connect() {
        // PQstatus asks nothing of the server: a break shows only once a statement has failed on
        // it. That statement returns NotConnected and is not repeated; the next one comes past
        // here and connects anew.
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return {};
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        // A server that did not answer is asked again only once the timeout has passed once more, so
        // that a run of statements does not wait the timeout for every one of them.
        const auto now = std::chrono::steady_clock::now();
        if (!lastError_.empty() && now - failedAt_ < std::chrono::seconds(timeoutSeconds_))
            return {Kind::NotConnected, 0, -1, lastError_ + " (not asked again yet)"};
        const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
        const char* vals[] = {connection_.c_str(), timeout_.c_str(), "rzephon", nullptr};
        // The 1 lets libpq read dbname as a whole connection string; the keys after it override
        // the same settings in that string.
        conn_ = PQconnectdbParams(keys, vals, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            lastError_ = "cannot connect to the server of ZEPHON_SQL_" + std::string(1, server_) + ": " +
                         oneLine(conn_ ? PQerrorMessage(conn_) : "out of memory");
            // The clock is read again because the attempt itself may have used up the timeout:
            // counted from `now`, the wait could be over at once.
            failedAt_ = std::chrono::steady_clock::now();
            if (conn_) PQfinish(conn_);
            conn_ = nullptr;
            return {Kind::NotConnected, 0, -1, lastError_};
        }
        lastError_.clear();
        // The setting belongs to the session, so each new connection needs it again.
        Result r(PQexec(conn_, "SET DateStyle = 'ISO, DMY'"));
        EngineOutcome o;
        o.message = std::string("connected to database ") + PQdb(conn_) + " as " + PQuser(conn_);
        return o;
    }

    EngineOutcome run(const SqlStatement& st, Result& r) {
        EngineOutcome o = connect();
        if (o.kind != Kind::Ok) return o;
        std::vector<const char*> values;
        for (const SqlParam& p : st.params) values.push_back(p.value.c_str());
        const std::string text = server_ == 'O' ? oracleDates(st.text) : st.text;
        // The extended protocol runs exactly one statement: a second one in the text is refused.
        r.reset(PQexecParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return o;
        // No SQLSTATE comes with a failure libpq found itself, such as a lost connection; the
        // empty string then matches neither code below and PQstatus decides.
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        const std::string sqlState = state ? state : "";
        o.returnValue = -1;
        o.message = oneLine(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
        if (sqlState == "23505")
            o.kind = Kind::Duplicate;
        else if (PQstatus(conn_) != CONNECTION_OK || sqlState.rfind("08", 0) == 0)
            o.kind = Kind::NotConnected;
        else
            o.kind = Kind::Failed;
        return o;
    }

    char server_;
    std::string connection_;
    std::string timeout_;
    int timeoutSeconds_;
    std::string lastError_;  // why the last connection failed; empty once one is made
    std::chrono::steady_clock::time_point failedAt_;
    PGconn* conn_ = nullptr;
    std::map<short, Cursor> cursors_;
};

}  // namespace

std::unique_ptr<SqlEngine> makePostgresEngine(char server, std::string connection,
                                              int connectTimeoutSeconds) {
    return std::make_unique<PostgresEngine>(server, std::move(connection), connectTimeoutSeconds);
}

}  // namespace sql
