// SQL as an application runs it: a task with compiled statements (written in the notation of
// support/sql_statement_text.h and assembled by `zephon asm`) creates a table, adds rows through
// host variables — one of them an injection attempt —, reads them back through a cursor into
// date, time, text and number fields, counts them, and runs into a duplicate key. The same task
// runs on the embedded SQLite database (server Q) and, in the O and I dialects, on a real
// PostgreSQL server started by the test. Judged by the dumped fields and flags, the trace and the
// database itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postgres_server.h"
#include "support/process_runner.h"
#include "support/sql_statement_text.h"

namespace {

using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

// The task for one server letter and table; the time column of the table is of type timeType.
std::string peopleTask(char server, const std::string& table, const std::string& timeType) {
    const std::string s(1, server);
    const sqltest::SqlText sql({
        s + " CREATE I<TABLE> T1 I<(CODE INTEGER PRIMARY KEY, NAME VARCHAR(40), BORN DATE, AT " + timeType +
            ")> E",
        s + " INSERT INTO T1 VALUES ( V0 , V1 , V2 , V3 ) E",
        s + " INSERT INTO T1 VALUES ( V9 , V10 , V2 , V3 ) E",
        s + " SELECT C3 W:NAME A5 , W:BORN A6 , W:AT A7 FROM T1 WHERE W:BORN = V2 AND W:CODE = V0 E",
        s + " CLOSE E",
        s + " SELECT C1 COUNT ( * ) INTO A8 FROM T1 E",
        s + " SELECT C1 W:NAME INTO A12 FROM T1 WHERE W:CODE = V9 E",
    });
    const std::vector<int>& at = sql.offsets;
    auto n = [&](int i) { return std::to_string(at[static_cast<std::size_t>(i)]); };
    return "task     name=\"PEOPLE\" main=MAIN\n"
           "printer  name=\"SCREEN\" form=-1\n"
           "file     name=\"" +
           table +
           "\" db=\"APP\" org=S\n"
           "file     name=\"" +
           table +
           "\" db=\"APP\" org=S\n"
           "field    CODE    type=L display=6 value=1\n"
           "field    NAME    type=X display=12 value=\"O'HARA\"\n"
           "field    BORN    type=D sub=D display=10 value=1992-03-05\n"
           "field    AT      type=T display=8 value=10:20:30\n"
           "field    CUR     type=X display=8 value=\"PEOPLE\"\n"
           "field    OUTNAME type=X display=12\n"
           "field    OUTBORN type=D sub=D display=10\n"
           "field    OUTAT   type=T display=8\n"
           "field    COUNT   type=L display=6\n"
           "field    CODE2   type=L display=6 value=2\n"
           "field    EVIL    type=X display=40 value=\"x'); DROP TABLE " +
           table +
           "; --\"\n"
           "field    RET     type=I display=6\n"
           "field    EVILOUT type=X display=40\n" +
           sql.taskText() + "MAIN:    OP_EXEC_SQL " + n(0) +
           " - RET  flag F1\n"
           "         OP_EXEC_SQL " +
           n(1) +
           " - RET  flag F2\n"
           "         OP_EXEC_SQL " +
           n(2) +
           " - -  flag F3\n"
           "         OP_EXEC_SQL " +
           n(1) +
           " - -  flag F4\n"
           "         OP_EXEC_SQL " +
           n(3) +
           " CUR -  flag F5\n"
           "         OP_FETCH    " +
           n(3) +
           " CUR RET  flag F6\n"
           "         OP_FETCH    " +
           n(3) +
           " CUR -  flag F7\n"
           "         OP_EXEC_SQL " +
           n(4) +
           " CUR -  flag F8\n"
           "         OP_EXEC_SQL " +
           n(5) +
           " CUR -  flag F9\n"
           "         OP_FETCH    " +
           n(5) +
           " CUR -  flag F10\n"
           "         OP_EXEC_SQL " +
           n(4) +
           " CUR -\n"
           "         OP_EXEC_SQL " +
           n(6) +
           " CUR -\n"
           "         OP_FETCH    " +
           n(6) +
           " CUR - flag F11\n"
           "         OP_EXEC_SQL " +
           n(4) +
           " CUR -\n"
           "         OP_END\n";
}

// The dump lines of a run that went as planned (EVILOUT aside, checked by the caller).
const std::vector<std::string> kExpected = {
    "field 5 OUTNAME X \"O'HARA      \"",
    "field 6 OUTBORN D \"05/03/1992\"",
    "field 7 OUTAT T \"10:20:30\"",
    "field 8 COUNT L \"     2\"",
};
// Flags 1 ... 11: create, insert, insert of the injection, duplicate (+), select, fetch, no more
// rows (+), close, count, its fetch, the fetch of the injected name.
const std::string kFlags = "===+==+====";

struct TaskRun {
    int exitCode = -1;
    std::string dump, trace, err;
};

const std::string& environmentFile() {
    static const std::string bytes = [] {
        e2e::TempDir dir;
        const auto r =
            runProgram(ZEPHON_PROGRAM, {"env", "asm", SQL_ENV_TEXT, "-o", "ZEPENV.DAT"}, dir.path());
        return r.exitCode == 0 ? readFile(dir.path() / "ZEPENV.DAT") : std::string();
    }();
    return bytes;
}

TaskRun runTask(const e2e::TempDir& dir, const std::string& taskText,
                const std::vector<std::string>& environment) {
    TaskRun run;
    writeFile(dir.path() / "ZEPENV.DAT", environmentFile());
    std::filesystem::create_directories(dir.path() / "DATA");
    writeFile(dir.path() / "quorell.cfg", "sql e2e\n\n\n\n FPATH=\n VARN=DATA\\\n ZEPENV=ZEPENV.DAT\n");
    writeFile(dir.path() / "TASK.txt", taskText);
    const auto assembled = runProgram(ZEPHON_PROGRAM, {"asm", "TASK.txt", "-o", "TASK.TSK"}, dir.path());
    if (assembled.exitCode != 0) {
        run.err = "zephon asm: " + assembled.err;
        return run;
    }
    std::vector<std::string> env = {"ZEPHON_SQL_I=", "ZEPHON_SQL_O=", "ZEPHON_SQL_Q="};
    env.insert(env.end(), environment.begin(), environment.end());
    const auto r =
        runProgram(RZEPHON_PROGRAM,
                   {"--display=headless", "--dump-fields", "dump.txt", "--trace", "trace.txt", "TASK.TSK"},
                   dir.path(), env);
    run.exitCode = r.exitCode;
    run.err = r.err;
    run.dump = readFile(dir.path() / "dump.txt");
    run.trace = readFile(dir.path() / "trace.txt");
    return run;
}

std::string flagsOf(const std::string& dump) {
    const std::size_t at = dump.find("flags ");
    return at == std::string::npos ? std::string() : dump.substr(at + 6 + 1, kFlags.size());
}

void expectPlannedRun(const TaskRun& run, const std::string& table) {
    ASSERT_EQ(run.exitCode, 0) << run.err << run.trace;
    for (const std::string& line : kExpected)
        EXPECT_NE(run.dump.find(line + "\n"), std::string::npos) << line << "\n" << run.dump;
    EXPECT_EQ(flagsOf(run.dump), kFlags) << run.trace;
    // The injected text came back as the value it was, and the table is still there (COUNT 2).
    EXPECT_NE(run.dump.find("field 12 EVILOUT X \"x'); DROP TABLE " + table + "; --"), std::string::npos)
        << run.dump;
    EXPECT_EQ(run.trace.find("has no handler registered"), std::string::npos) << run.trace;
}

TEST(SqlE2E, EmbeddedSqliteDatabase) {
    ASSERT_FALSE(environmentFile().empty()) << "the environment file did not assemble";
    e2e::TempDir dir;
    const TaskRun run = runTask(dir, peopleTask('Q', "PEOPLE", "INTEGER"), {});
    expectPlannedRun(run, "PEOPLE");
    // The database is made in the working directory (VARN).
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "DATA" / "APP.DB"));
    // The trace shows each statement with its values written in, and what became of it.
    EXPECT_NE(run.trace.find(
                  "sql Q SQLite APP: INSERT INTO PEOPLE VALUES (      1 , 'O''HARA      ' ,     727627 , "
                  "37230 ) -> result 0 (status 0, return 1)"),
              std::string::npos)
        << run.trace;
    EXPECT_NE(run.trace.find("-> result 1 (status -106, return -1): UNIQUE constraint failed"),
              std::string::npos)
        << run.trace;

    // The tool box shows the statements in each dialect.
    const auto dis = runProgram(ZEPHON_PROGRAM, {"sql", "dis", "TASK.TSK"}, dir.path());
    ASSERT_EQ(dis.exitCode, 0) << dis.err;
    EXPECT_NE(dis.out.find("  I  SELECT NAME   , BORN   , AT   FROM PEOPLE WHERE BORN   = '05.03.1992' AND "
                           "CODE   =      1\n"),
              std::string::npos)
        << dis.out;
    EXPECT_NE(dis.out.find(
                  "  O  SELECT NAME   , to_char ( BORN  , 'DD.MM.YYYY') , to_char ( AT  , 'HH24:MI:SS') FROM "
                  "PEOPLE WHERE BORN   = to_date ('05.03.1992', 'DD.MM.YYYY') AND CODE   =      1\n"),
              std::string::npos)
        << dis.out;
    EXPECT_NE(dis.out.find("  Q* SELECT COUNT ( * ) FROM PEOPLE\n  into COUNT\n"), std::string::npos)
        << dis.out;
}

TEST(SqlE2E, PriceListExampleReadsItsPriceBack) {
    ASSERT_FALSE(environmentFile().empty()) << "the environment file did not assemble";
    e2e::TempDir dir;
    const TaskRun run = runTask(dir, readFile(std::string(PRICE_LIST_DIR) + "/prices.txt"), {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.dump.find("field 9 ITEM X \"Za'atar, 100 g      \""), std::string::npos) << run.dump;
    EXPECT_NE(run.dump.find("field 11 SINCE D \"15/03/2026\""), std::string::npos) << run.dump;
    EXPECT_EQ(flagsOf(run.dump).substr(0, 4), "====") << run.trace;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "DATA" / "PRICES.DB"));
}

TEST(SqlE2E, PostgresServerInBothDialects) {
    ASSERT_FALSE(environmentFile().empty()) << "the environment file did not assemble";
    const e2e::PostgresServer server;
    ASSERT_TRUE(server.ok()) << "the PostgreSQL server for this test could not be started: "
                             << server.error();
    for (char dialect : {'O', 'I'}) {
        SCOPED_TRACE(std::string("dialect ") + dialect);
        e2e::TempDir dir;
        const std::string table = std::string("PEOPLE_") + dialect;
        const TaskRun run = runTask(dir, peopleTask(dialect, table, "TIME"),
                                    {std::string("ZEPHON_SQL_") + dialect + "=" + server.connection()});
        expectPlannedRun(run, table);
        EXPECT_NE(run.trace.find("sql " + std::string(1, dialect) + " PostgreSQL"), std::string::npos)
            << run.trace;
        EXPECT_EQ(run.trace.find("password"), std::string::npos);
    }
}

TEST(SqlE2E, ServerThatIsDownGivesTheErrorResultAtOnce) {
    ASSERT_FALSE(environmentFile().empty()) << "the environment file did not assemble";
    const e2e::PostgresServer server;
    ASSERT_TRUE(server.ok()) << "the PostgreSQL server for this test could not be started: "
                             << server.error();
    e2e::TempDir dir;
    const std::string task =
        "task name=\"DOWN\" main=MAIN\nprinter name=\"SCREEN\" form=-1\n"
        "field RET type=I display=6\n" +
        sqltest::SqlText({"I COMMIT E"}).taskText() +
        "MAIN: OP_EXEC_SQL 0 - RET flag F1\n"
        "      OP_EXEC_SQL 0 - RET flag F2\n"
        "      OP_END\n";
    const TaskRun run =
        runTask(dir, task, {"ZEPHON_SQL_I=" + server.deadConnection(), "ZEPHON_SQL_TIMEOUT=2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(flagsOf(run.dump).substr(0, 2), "--") << run.trace;
    EXPECT_NE(run.dump.find("field 0 RET I \"    -1\""), std::string::npos) << run.dump;
    EXPECT_NE(run.trace.find(
                  "-> result -5 (status -30081, return -1): cannot connect to the server of ZEPHON_SQL_I"),
              std::string::npos)
        << run.trace;
    // The second statement comes within the timeout: it fails without asking the server again.
    EXPECT_NE(run.trace.find("(not asked again yet)"), std::string::npos) << run.trace;
}

}  // namespace
