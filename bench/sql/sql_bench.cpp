// A fetch loop of 100,000 rows against the embedded SQLite database, run by the interpreter through
// the real message queue (headless): a SELECT opens the cursor, then each row is one fetch command
// into four fields (number, text, real, date) and one conditional jump back. Beside it the same
// query through SQLite's own C API, each row's columns read into C++ variables. The figure to read
// is the ratio of the two items_per_second (rows per second).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "interp/app_messages.h"
#include "interp/exec_window.h"
#include "interp/opcodes.h"
#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/os/dos_path.h"
#include "sql/sql_commands.h"
#include "support/sql_statement_text.h"
#include "task/environment.h"
#include "task/interp_state.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace {

// Compares the interpreter's fetch loop with direct SQLite calls on one table of 100,000 rows.
// database() makes the file at its first call and both benchmarks share it. taskFile encodes a
// five-command task, which the first benchmark loads afresh in each iteration and runs by pumping
// messages: TopProc answers AM_NEXT_STEP by calling nextStep until the message loop ends. The
// second benchmark steps through the same columns with a prepared statement. Both report rows as
// items, so their rates can be divided.
constexpr int kRows = 100'000;
// The SELECT in taskFile names the same four columns in the same order; change both together or
// the ratio loses its meaning.
constexpr const char* kQuery = "SELECT CODE, NAME, PRICE, BORN FROM ITEMS";

// The database and the drive it lies on, made once.
struct Database {
    std::filesystem::path dir;
    std::filesystem::path file;
    Database() {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zsqlbenchXXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        file = dir / "BENCH.DB";
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE ITEMS (CODE INTEGER PRIMARY KEY, NAME TEXT, PRICE REAL, BORN INTEGER)",
                     nullptr, nullptr, nullptr);
        // One transaction spans the inserts; otherwise SQLite would commit 100,000 times.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ITEMS VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const std::string name = "ITEM" + std::to_string(i);
            sqlite3_bind_int(insert, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since name is destroyed at the end of
            // this pass.
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.25);
            sqlite3_bind_int(insert, 4, 727627 + i % 1000);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Runs at program exit, because the object is a static in database(). The error code overload
    // keeps a failed removal from throwing out of the destructor.
    ~Database() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Database& database() {
    static Database d;
    return d;
}

// Fields CODE, NAME, PRICE, BORN, CUR, ROWS; commands 0 open, 1 fetch, 2 back to 1 while the fetch
// found a row, 3 close, 4 end.
std::vector<std::uint8_t> taskFile() {
    task::TaskProgram p;
    task::_GnrlStruct g;
    g.sMainLabel = 0;
    p.general.push_back(g);
    // A blank file entry takes index 0, so ITEMS is entry 1.
    p.files.emplace_back();
    task::_FilStruct items;
    std::memset(items.cFile, ' ', sizeof items.cFile);
    std::memcpy(items.cFile, "ITEMS", 5);
    std::memset(items.cDBaseName, ' ', sizeof items.cDBaseName);
    std::memcpy(items.cDBaseName, "BENCH", 5);
    p.files.push_back(items);
    // Appends a field and reserves its bytes at the end of the pool, blanks for type X and zeros
    // for other types. The lengths 4, 12, 8, 4 and 8 below give offsets 0, 4, 16, 24 and 28. A
    // date is 4 bytes in the pool, though its format length is 10.
    auto field = [&](char type, std::uint16_t length, char sub = '0') {
        task::_FldStruct f;
        f.Format = {type, sub, type == 'D' ? std::uint16_t{10} : length};
        f.lBufPtr = static_cast<std::int32_t>(p.varPool.size());
        f.sLength = length;
        p.varPool.resize(p.varPool.size() + length, type == 'X' ? ' ' : 0);
        p.fields.push_back(f);
    };
    field('L', 4);
    field('X', 12);
    field('F', 8, '2');
    field('D', 4, 'D');
    field('X', 8);
    p.varPool.resize(p.varPool.size() + 16, 0);
    const sqltest::SqlText sql(
        {"Q SELECT C4 W:CODE , W:NAME , W:PRICE , W:BORN INTO A0 A1 A2 A3 FROM T1 E", "Q CLOSE E"});
    p.sqlText = sql.bytes;
    // The returned pointer is good until the next call, because push_back may move the commands.
    // Callers set the extra members at once.
    auto command = [&](short op, short p1, short p2) {
        task::_COMMANDSCTL c;
        c.sCmdOpCode = op;
        c.sParam1 = p1;
        c.sParam2 = p2;
        p.commands.push_back(c);
        return &p.commands.back();
    };
    command(interp::OP_EXEC_SQL, static_cast<short>(sql.offsets[0]), 4);
    // Flag 1 receives the fetch's outcome, and the jump after it tests the same flag. For 100,000
    // rows the fetch runs 100,001 times, the last finding no row.
    command(interp::OP_FETCH, static_cast<short>(sql.offsets[0]), 4)->GotoMtg = 1;
    task::_COMMANDSCTL* back = command(interp::OP_GOTO, -1, -1);
    back->Mtg2 = 1;
    back->Mtg2Val = '=';
    back->sGotoCmd = 1;
    command(interp::OP_EXEC_SQL, static_cast<short>(sql.offsets[1]), 4);
    command(interp::OP_END, -1, -1);
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    if (!task::layoutTaskFileImage(p, image, problems)) return {};
    return task::encodeTaskFileImage(image);
}

// Kept at namespace scope because a window procedure has a fixed signature and TopProc needs this
// handle. It is set again in each iteration, before the first step is posted.
pm::HWND hwndInterp;

pm::MRESULT TopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == interp::AM_NEXT_STEP) {
        interp::nextStep(hwndInterp);
        return pm::MRESULT{};
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void BM_FetchLoopThroughTheInterpreter(benchmark::State& state) {
    // Drive C is mapped to the database's directory, and Varn points the task there.
    pm::setDriveMap({{'C', database().dir}});
    task::Zepenviron.Varn = "C:\\";
    const std::vector<std::uint8_t> image = taskFile();
    sql::registerSqlCommands();
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (task::sVirLoadImage(image.data(), image.size(), "bench") != 0) {
            state.SkipWithError(task::sVirLoadMessage().c_str());
            break;
        }
        // Each iteration gets a new window session, message queue and loaded task, built with the
        // clock stopped.
        pm::WinTerminate(0);
        const pm::HAB hab = pm::WinInitialize(0);
        pm::WinCreateMsgQueue(hab, 0);
        interp::registerAppMessages(hab);
        pm::WinRegisterClass(hab, "BENCHTOP", TopProc, 0, 0);
        pm::WinRegisterClass(hab, interp::kExecWindowClass, interp::ExecWinProc, 0, interp::kExecWindowData);
        interp::resetInterpreter();
        // The top window comes first, because the execution window takes it as its owner.
        const pm::HWND top = pm::WinCreateWindow(pm::HWND_OBJECT, "BENCHTOP", "", 0, 0, 0, 0, 0,
                                                 pm::NULLHANDLE, pm::HWND_TOP, 0, nullptr, nullptr);
        hwndInterp = pm::WinCreateWindow(pm::HWND_OBJECT, interp::kExecWindowClass, "", 0, 0, 0, 0, 0, top,
                                         pm::HWND_TOP, 0, nullptr, nullptr);
        // This first message is posted before the clock restarts but handled in the timed loop
        // below.
        pm::WinPostMsg(top, interp::AM_NEXT_STEP, pm::MPVOID, pm::MPVOID);
        state.ResumeTiming();

        // The timed part: it covers opening the cursor, the fetches and the close, and ends when
        // WinGetMsg returns false on a quit message.
        pm::QMSG q;
        while (pm::WinGetMsg(hab, &q, pm::NULLHANDLE, 0, 0)) pm::WinDispatchMsg(hab, &q);

        // The results are read before sVirWipe discards the task. The last code equals kRows
        // because the table is scanned in primary key order.
        state.PauseTiming();
        // The last row's code, and the flag of the fetch that found no more.
        if (values::TransInpToDouble(0) != kRows || task::Metagim[1] != 1)
            state.SkipWithError("wrong result");
        rows += kRows;
        pm::WinTerminate(hab);
        sql::endSqlRun();
        task::sVirWipe();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_FetchLoopThroughTheInterpreter)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same query through SQLite's own API, the columns read into plain variables.
void BM_SqliteOwnApi(benchmark::State& state) {
    sqlite3* db = nullptr;
    // Opened as the runtime opens its databases (one thread, no connection mutex).
    sqlite3_open_v2(database().file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Preparing is inside the timed loop, as the task's opening of its cursor is.
        sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
        long code = 0;
        char name[12];
        double price = 0;
        int born = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            code = static_cast<long>(sqlite3_column_int64(stmt, 0));
            const int n = sqlite3_column_bytes(stmt, 1);
            // Fills the 12 bytes as the task's NAME field is laid out: blank padded, with no
            // terminator. ITEM100000 has 10 characters and gets two blanks.
            std::memset(name, ' ', sizeof name);
            std::memcpy(name, sqlite3_column_text(stmt, 1), n < 12 ? n : 12);
            price = sqlite3_column_double(stmt, 2);
            born = sqlite3_column_int(stmt, 3);
            benchmark::DoNotOptimize(name);
            ++rows;
        }
        // Using the three values here stops the compiler from dropping the column reads.
        benchmark::DoNotOptimize(code + price + born);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_SqliteOwnApi)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
