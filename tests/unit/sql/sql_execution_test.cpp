// The execute and fetch commands on the embedded engine: a real SQLite database made in the
// working directory, cursors, flags and return values, fetched rows in the fields' stored forms,
// the type check, the cursor failures, servers without an engine, and values that try to change
// the statement.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "sql/sql_cursors.h"
#include "sql/sql_engine.h"
#include "sql/sql_io.h"
#include "sql_fixture.h"
#include "values/value_conversions.h"

namespace sql_test {
namespace {

// Runs SQL commands of a small task against a real SQLite file and checks the fields, cursors,
// results and trace they leave. SetUp defines the fields, statements and commands, loads them and
// runs Create, so each ExecutionTest begins with an empty ITEMS table in SHOP.DB. A test then sets
// fields, runs commands through pc_ and reads the fields back: a select opens the cursor named in
// CUR, each fetch takes one row, and a close frees the name. The table-driven tests at the end
// call the status mapping, the cursor table and the column conversion directly, without a
// database.
class ExecutionTest : public SqlTest {
  protected:
    // These are field numbers, so the order must match the field definitions in SetUp. The V and A
    // operands in the statements use the same numbers: V2 reads PRICE and A7 fills QTY.
    enum : short { CODE, NAME, PRICE, BORN, AT, CUR, RET, QTY, OTHER };
    // Indexes pc_, which must have room for every value listed here.
    enum Stmt {
        Create,
        Insert,
        SelectAll,
        Close,
        Fetch,
        UpdatePrice,
        SelectNameIntoNumber,
        FetchNameIntoNumber,
        SelectMore,
        FetchMore,
        InsertI,
        InsertO,
        DeleteNone
    };

    // A fatal failure in here keeps the test body from running, so tests can rely on the table
    // being there.
    void SetUp() override {
        SqlTest::SetUp();
        SqlTask t;
        t.field("CODE", 'L', 4, 6);
        t.field("NAME", 'X', 12);
        t.field("PRICE", 'F', 8, 10, '2');
        t.date("BORN");
        t.time("AT");
        t.field("CUR", 'X', 8);
        t.field("RET", 'I', 2, 6);
        t.field("QTY", 'I', 2, 6);
        t.field("OTHER", 'X', 4);
        t.table("ITEMS", "SHOP");
        const std::vector<int> at = t.statements({
            "Q CREATE I<TABLE> T1 I<(CODE INTEGER PRIMARY KEY, NAME TEXT, PRICE REAL, BORN INTEGER, AT "
            "INTEGER)> E",
            "Q INSERT INTO T1 VALUES ( V0 , V1 , V2 , V3 , V4 ) E",
            "Q SELECT C5 W:CODE , W:NAME , W:PRICE , W:BORN , W:AT INTO A0 A1 A2 A3 A4 FROM T1 ORDER BY "
            "W:CODE E",
            "Q CLOSE E",
            "Q SELECT C5 W:CODE , W:NAME , W:PRICE , W:BORN , W:AT INTO A0 A1 A2 A3 A4 FROM T1 ORDER BY "
            "W:CODE E",
            "Q UPDATE T1 SET W:PRICE = V2 WHERE W:CODE > V0 E",
            "Q SELECT C2 W:NAME , W:CODE INTO A7 A0 FROM T1 E",
            "Q SELECT C2 W:NAME , W:CODE INTO A7 A0 FROM T1 E",
            "Q SELECT C1 W:NAME INTO A1 A8 FROM T1 WHERE W:CODE = V0 E",
            "Q SELECT C1 W:NAME INTO A1 A8 FROM T1 WHERE W:CODE = V0 E",
            "I INSERT INTO T1 VALUES ( V0 ) E",
            "O INSERT INTO T1 VALUES ( V0 ) E",
            "Q DELETE FROM T1 WHERE W:CODE = V0 E",
        });
        // The arguments after the statement are the cursor field and the return-value field, with
        // -1 where a command has no cursor.
        pc_[Create] = t.command(interp::OP_EXEC_SQL, at[0]);
        pc_[Insert] = t.command(interp::OP_EXEC_SQL, at[1], -1, RET);
        pc_[SelectAll] = t.command(interp::OP_EXEC_SQL, at[2], CUR);
        pc_[Close] = t.command(interp::OP_EXEC_SQL, at[3], CUR);
        pc_[Fetch] = t.command(interp::OP_FETCH, at[4], CUR, RET);
        pc_[UpdatePrice] = t.command(interp::OP_EXEC_SQL, at[5], -1, RET);
        pc_[SelectNameIntoNumber] = t.command(interp::OP_EXEC_SQL, at[6], CUR);
        pc_[FetchNameIntoNumber] = t.command(interp::OP_FETCH, at[7], CUR);
        pc_[SelectMore] = t.command(interp::OP_EXEC_SQL, at[8], CUR);
        pc_[FetchMore] = t.command(interp::OP_FETCH, at[9], CUR);
        pc_[InsertI] = t.command(interp::OP_EXEC_SQL, at[10], -1, RET);
        pc_[InsertO] = t.command(interp::OP_EXEC_SQL, at[11], -1, RET);
        pc_[DeleteNone] = t.command(interp::OP_EXEC_SQL, at[12], -1, RET);
        ASSERT_TRUE(t.load());
        // Fields can be set only once load has put the task in place. Commands that take a cursor
        // use the name C1 unless a test changes CUR.
        setText(CUR, "C1");
        ASSERT_EQ(run(pc_[Create]), 0) << lastTrace();
    }

    // Each row gets the same date and time, so tests tell rows apart by code, name and price. The
    // values stay in the fields afterwards, and a later WHERE on V0 sees the last code inserted
    // unless the test sets another.
    void insert(int code, const std::string& name, double price) {
        setNumber(CODE, code);
        setText(NAME, name);
        setNumber(PRICE, price);
        setDate(BORN, 1992, 3, 5);
        setTime(AT, 10, 20, 30);
        ASSERT_EQ(run(pc_[Insert]), 0) << lastTrace();
    }
    std::string lastTrace() const { return trace_.empty() ? std::string() : trace_.back(); }
    // Counts over a connection of its own, which sees only committed rows. Any failure leaves the
    // answer at -1, which cannot be mistaken for an empty table.
    std::int16_t sqliteCount(const char* table) {
        sqlite3* db = nullptr;
        std::int16_t n = -1;
        if (sqlite3_open((c_.root() / "SHOP.DB").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            const std::string q = std::string("SELECT COUNT(*) FROM ") + table;
            if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = static_cast<std::int16_t>(sqlite3_column_int(st, 0));
            // The statement must be finalized before the close, or SQLite would refuse to close
            // the connection. Both calls accept null, so the failure paths need no branches.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }

    short pc_[16] = {};
};

TEST_F(ExecutionTest, DatabaseIsMadeInTheWorkingDirectoryAndRowsComeBackInStoredForms) {
    EXPECT_TRUE(std::filesystem::exists(c_.root() / "SHOP.DB"));
    insert(1, "APPLE", 1.5);
    EXPECT_EQ(number(RET), 1);  // rows changed
    insert(2, "PEAR", 2.25);
    // Every parameter reached the database as a value of its kind.
    EXPECT_NE(lastTrace().find("VALUES (      2 , 'PEAR        ' ,       2.25 ,     727627 , 37230 )"),
              std::string::npos)
        << lastTrace();

    ASSERT_EQ(run(pc_[SelectAll]), 0) << lastTrace();
    // Overwrites what insert left in the fields, so the values checked below can only have come
    // from the fetch.
    setNumber(CODE, 0);
    setText(NAME, "");
    setDate(BORN, 0, 0, 0);
    setTime(AT, 0, 0, 0);
    ASSERT_EQ(run(pc_[Fetch]), 0) << lastTrace();
    EXPECT_EQ(number(CODE), 1);
    EXPECT_EQ(text(NAME), "APPLE       ");
    EXPECT_EQ(number(PRICE), 1.5);
    // A date is stored as century, year, month and day, one byte each.
    EXPECT_EQ(bytes(BORN), (std::vector<std::uint8_t>{19, 92, 3, 5}));
    // Hour, minute and second, the same moment the trace shows as 37230: 10 * 3600 + 20 * 60 + 30.
    EXPECT_EQ(bytes(AT), (std::vector<std::uint8_t>{10, 20, 30}));
    EXPECT_EQ(number(RET), 1);
    ASSERT_EQ(run(pc_[Fetch]), 0);
    EXPECT_EQ(text(NAME), "PEAR        ");
    EXPECT_EQ(run(pc_[Fetch]), 1);  // no more rows
    EXPECT_EQ(number(RET), 0);
    EXPECT_EQ(text(NAME), "PEAR        ");  // left as they were
    ASSERT_EQ(run(pc_[Close]), 0);
    // Cursor names are looked up at their full padded size, here 2 characters and 254 blanks.
    EXPECT_EQ(sql::CursorExists(std::string("C1").append(254, ' ').c_str()), sql::kCursorFailure);
}

TEST_F(ExecutionTest, DuplicateKeyAndChangesWithoutARowAreNormalFailures) {
    insert(1, "APPLE", 1.5);
    setNumber(CODE, 1);
    // A duplicate key gives result 1, not -1, and the return field tells it apart from a change
    // that found no row: -1 here, 0 for the delete below.
    EXPECT_EQ(run(pc_[Insert]), 1) << lastTrace();
    EXPECT_EQ(number(RET), -1);
    // The update takes rows with a code above V0, so 0 makes it match the single row with code 1.
    setNumber(CODE, 0);
    setNumber(PRICE, 9);
    ASSERT_EQ(run(pc_[UpdatePrice]), 0);
    EXPECT_EQ(number(RET), 1);
    setNumber(CODE, 77);
    EXPECT_EQ(run(pc_[DeleteNone]), 1);
    EXPECT_EQ(number(RET), 0);
}

TEST_F(ExecutionTest, ValuesThatLookLikeSqlStayValues) {
    // Quotes, statement ends and comment marks would each break or extend the statement if the
    // text were pasted into it.
    const std::string attacks[] = {"x'); DROP TABLE ITEMS; --", "' OR '1'='1", "a;b -- c /*"};
    int code = 10;
    for (const std::string& a : attacks) {
        setNumber(CODE, code++);
        setText(NAME, a);
        ASSERT_EQ(run(pc_[Insert]), 0) << lastTrace();
    }
    // Three rows mean that the table still exists and that each text went in as a single value.
    EXPECT_EQ(sqliteCount("ITEMS"), 3);
    // The trace writes the value in, its quotes doubled.
    EXPECT_NE(lastTrace().find("'a;b -- c /* '"), std::string::npos) << lastTrace();
    ASSERT_EQ(run(pc_[SelectAll]), 0);
    ASSERT_EQ(run(pc_[Fetch]), 0);
    // The row with the lowest code comes first, and NAME keeps only 12 characters of its text.
    EXPECT_EQ(text(NAME), attacks[0].substr(0, 12));
}

TEST_F(ExecutionTest, CursorNamesAndSlots) {
    insert(1, "APPLE", 1.5);
    // A fetch before its select, a close of a name not in use.
    EXPECT_EQ(run(pc_[Fetch]), -1);
    EXPECT_EQ(lastResult_, -10);
    EXPECT_EQ(run(pc_[Close]), -1);
    EXPECT_EQ(lastResult_, -10);
    EXPECT_EQ(pm::recordedBeeps().size(), 10u);  // five tones each
    // A second select under the same name.
    ASSERT_EQ(run(pc_[SelectAll]), 0);
    EXPECT_EQ(run(pc_[SelectAll]), -1);
    EXPECT_EQ(lastResult_, -10);
    // Frees the slot C1 held, so that all thirty names below find room.
    ASSERT_EQ(run(pc_[Close]), 0);
    // Thirty open cursors; the thirty-first is refused; closing one makes room.
    for (int i = 0; i < 30; ++i) {
        setText(CUR, "K" + std::to_string(i));
        ASSERT_EQ(run(pc_[SelectAll]), 0) << i;
    }
    setText(CUR, "K30");
    EXPECT_EQ(run(pc_[SelectAll]), -1);
    EXPECT_EQ(lastResult_, -10);
    setText(CUR, "K4");
    ASSERT_EQ(run(pc_[Close]), 0);
    setText(CUR, "K30");
    EXPECT_EQ(run(pc_[SelectAll]), 0);
    // K4 was the fifth cursor opened and held slot 4, so K30 takes over that slot.
    EXPECT_EQ(sql::CursorExists(std::string("K30").append(253, ' ').c_str()), 4);
    // Every cursor reads its own rows.
    setText(CUR, "K7");
    ASSERT_EQ(run(pc_[Fetch]), 0);
    EXPECT_EQ(text(NAME), "APPLE       ");
}

TEST_F(ExecutionTest, MismatchedTypeGivesMessageElevenAndStillFillsTheFields) {
    insert(5, "APPLE", 1.5);
    // The first column, NAME, goes to the integer field QTY, and the second goes to CODE.
    ASSERT_EQ(run(pc_[SelectNameIntoNumber]), 0);
    setNumber(CODE, 0);
    EXPECT_EQ(run(pc_[FetchNameIntoNumber]), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Field number 1 is mismatch type.");
    EXPECT_EQ(boxes_[0].caption, "ZEPHON MESSAGE");
    // A mismatch does not stop the row: the remaining columns are still stored, although the fetch
    // as a whole answers -1.
    EXPECT_EQ(number(CODE), 5);  // the field after it is filled all the same
    EXPECT_EQ(number(QTY), 0);
}

TEST_F(ExecutionTest, MoreIntoTargetsThanColumnsLeavesTheRestAlone) {
    insert(3, "PLUM", 1);
    setText(OTHER, "KEEP");
    // The select filters on V0, so the code has to be set before it runs.
    setNumber(CODE, 3);
    ASSERT_EQ(run(pc_[SelectMore]), 0);
    setText(NAME, "");
    // The statement has one column and two targets: NAME gets the column and OTHER has nothing to
    // receive.
    ASSERT_EQ(run(pc_[FetchMore]), 0);
    EXPECT_EQ(text(NAME), "PLUM        ");
    EXPECT_EQ(text(OTHER), "KEEP");
}

TEST_F(ExecutionTest, ServersWithoutAnEngineAnswerNoEngineConnected) {
    setNumber(CODE, 1);
    // Both statements would be valid inserts elsewhere. They fail because of the server letter
    // alone, with -5 as the server result and -1 in the return field.
    for (Stmt s : {InsertI, InsertO}) {
        EXPECT_EQ(run(pc_[s]), -1);
        EXPECT_EQ(lastResult_, -5);
        EXPECT_EQ(number(RET), -1);
        EXPECT_NE(lastTrace().find("no engine connected"), std::string::npos) << lastTrace();
    }
}

TEST_F(ExecutionTest, EngineErrorsMapToTheServersResult) {
    // A statement the database refuses: SQLite's error 1 is the Q server's -1.
    ASSERT_EQ(run(pc_[Create]), -1);
    EXPECT_EQ(lastResult_, -1);
    EXPECT_NE(lastTrace().find("already exists"), std::string::npos) << lastTrace();
}

struct ErrCase {
    char server;
    short status, result;
};

TEST(Sqlerr, StatusTable) {
    // The same status means different things to different servers: -1 gives -5 for I, 1 for O and
    // -3 for Q. For Q the neighbours 7 and 8, -99 and -100, and -2999 and -3000 mark where the
    // result changes, while -106 stands out from its range with 1. A letter that is no known
    // server gives -5.
    const ErrCase kCases[] = {
        {'I', 100, 1},  {'I', -803, 1},  {'I', 1, -4},     {'I', -1, -5},    {'I', 2, -5},     {'O', 1403, 1},
        {'O', -1, 1},   {'O', 1, -4},    {'O', 100, -5},   {'Q', 100, 1},    {'Q', -106, 1},   {'Q', 107, 1},
        {'Q', 101, -4}, {'Q', 1, -1},    {'Q', 7, -1},     {'Q', 8, -2},     {'Q', 99, -2},    {'Q', -1, -3},
        {'Q', -99, -3}, {'Q', -100, -2}, {'Q', -2999, -2}, {'Q', -3000, -5}, {'Q', -9999, -5}, {'X', 100, -5},
    };
    for (const ErrCase& c : kCases)
        EXPECT_EQ(sql::sqlerr(c.server, c.status), c.result) << c.server << " " << c.status;
}

TEST(CursorTable, SlotsAreReusedLowestFirst) {
    // The cursor table is global, so cursors left by an earlier test would shift the slots
    // expected here.
    sql::ResetCursors();
    // Pads to the full name size with blanks, since the table compares whole names and not
    // null-terminated ones.
    auto name = [](const char* n) {
        return std::string(n).append(sql::kCursorNameSize - std::strlen(n), ' ');
    };
    EXPECT_EQ(sql::AddNewCursor(name("A").c_str()), 0);
    EXPECT_EQ(sql::AddNewCursor(name("B").c_str()), 1);
    EXPECT_EQ(sql::AddNewCursor(name("C").c_str()), 2);
    sql::RemoveCursor(0);
    EXPECT_EQ(sql::CursorExists(name("A").c_str()), sql::kCursorFailure);
    // MaxCursorIndex is one past the highest slot in use. Emptying slot 0 leaves it at 3 because C
    // still sits in slot 2, and removing C lowers it to 2.
    EXPECT_EQ(sql::MaxCursorIndex, 3);
    sql::RemoveCursor(2);
    EXPECT_EQ(sql::MaxCursorIndex, 2);
    // Slot 0 is free again and is taken before a new slot is opened at the end.
    EXPECT_EQ(sql::AddNewCursor(name("D").c_str()), 0);
    EXPECT_EQ(sql::CursorExists(name("D").c_str()), 0);
    EXPECT_EQ(sql::CursorExists(name("B").c_str()), 1);
}

// fits is the answer expected from storeColumn, and stored holds the bytes expected whether or not
// the value fits.
struct ColumnCase {
    const char* name;
    sql::ColumnValue value;
    char type;
    std::uint16_t length;
    bool fits;
    std::vector<std::uint8_t> stored;
};

TEST(StoreColumn, EngineValuesBecomeStoredForms) {
    using K = sql::ColumnValue::Kind;
    // A null counts as a fit, while a missing column does not. Unusable text and impossible dates
    // or times answer false and still leave the field zeroed. Day number 727627 and the text
    // 1992-03-05 give the same four bytes.
    const ColumnCase kCases[] = {
        {"integer into I", {K::Integer, 42, 0, {}}, 'I', 2, true, {42, 0}},
        {"text number into L", {K::Text, 0, 0, " 7 "}, 'L', 4, true, {7, 0, 0, 0}},
        {"text into I", {K::Text, 0, 0, "abc"}, 'I', 2, false, {0, 0}},
        {"null into B", {K::Null, 0, 0, {}}, 'B', 1, true, {128}},
        {"ISO date", {K::Text, 0, 0, "1992-03-05"}, 'D', 4, true, {19, 92, 3, 5}},
        {"timestamp date", {K::Text, 0, 0, "2024-02-29 10:00:00"}, 'D', 4, true, {20, 24, 2, 29}},
        {"DD.MM.YYYY date", {K::Text, 0, 0, "05.03.1992"}, 'D', 4, true, {19, 92, 3, 5}},
        {"day number", {K::Integer, 727627, 0, {}}, 'D', 4, true, {19, 92, 3, 5}},
        {"impossible date", {K::Text, 0, 0, "1999-02-30"}, 'D', 4, false, {0, 0, 0, 0}},
        {"null date", {K::Null, 0, 0, {}}, 'D', 4, true, {0, 0, 0, 0}},
        {"time text", {K::Text, 0, 0, "10:20:30.25"}, 'T', 3, true, {10, 20, 30}},
        {"short time", {K::Text, 0, 0, "07:05"}, 'T', 3, true, {7, 5, 0}},
        {"seconds", {K::Integer, 37230, 0, {}}, 'T', 3, true, {10, 20, 30}},
        {"bad time", {K::Text, 0, 0, "25:00:00"}, 'T', 3, false, {0, 0, 0}},
        {"text padded", {K::Text, 0, 0, "AB"}, 'X', 4, true, {'A', 'B', ' ', ' '}},
        {"text cut", {K::Text, 0, 0, "ABCDEF"}, 'X', 4, true, {'A', 'B', 'C', 'D'}},
        {"number into text", {K::Real, 0, 2.5, {}}, 'X', 4, true, {'2', '.', '5', ' '}},
        {"missing column", {K::Missing, 0, 0, {}}, 'F', 8, false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const ColumnCase& c : kCases) {
        // The filler byte occurs in no expected result, so a byte storeColumn fails to write shows
        // up in the comparison.
        std::vector<std::uint8_t> out(c.length, 0xEE);
        EXPECT_EQ(sql::storeColumn(c.value, {c.type, c.length}, out.data()), c.fits) << c.name;
        EXPECT_EQ(out, c.stored) << c.name;
    }
}

// Numbers take a short way into the fields that hold them as they are; at and past the limits of
// that way the stored form must still be storeWorkingValue's.
TEST(StoreColumn, NumbersAreStoredAsTheWorkingValueWouldBe) {
    using K = sql::ColumnValue::Kind;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The integers sit at and beyond the 16-bit and 32-bit limits. 4294967296 is two to the power
    // 32, one more than 32 bits can hold even unsigned.
    const struct {
        sql::ColumnValue value;
        char type;
        std::uint16_t length;
    } kCases[] = {
        {{K::Integer, 2147483647, 0, {}}, 'L', 4},
        {{K::Integer, -2147483647, 0, {}}, 'L', 4},
        {{K::Integer, -2147483648LL, 0, {}}, 'L', 4},
        {{K::Integer, 4294967296LL, 0, {}}, 'L', 4},
        {{K::Real, 0, -2.9, {}}, 'L', 4},
        {{K::Integer, 5, 0, {}}, 'L', 8},
        {{K::Integer, 70000, 0, {}}, 'L', 2},
        {{K::Integer, 32767, 0, {}}, 'I', 2},
        {{K::Integer, -32768, 0, {}}, 'I', 2},
        {{K::Integer, 123, 0, {}}, 'F', 8},
        {{K::Real, 0, nan, {}}, 'F', 8},
        {{K::Real, 0, 1e300, {}}, 'M', 8},
        {{K::Real, 0, 2.5, {}}, 'F', 4},
        {{K::Integer, 727627, 0, {}}, 'D', 4},
        {{K::Real, 0, 727627.9, {}}, 'D', 4},
        {{K::Integer, 0, 0, {}}, 'D', 4},
        {{K::Integer, -5, 0, {}}, 'D', 4},
    };
    for (const auto& c : kCases) {
        // Every integer in the table converts to double exactly, so the expected value loses
        // nothing on the way.
        const double v = c.value.kind == K::Integer ? static_cast<double>(c.value.integer) : c.value.real;
        // storeWorkingValue is not told the field length, so it gets a buffer of at least
        // kStoredValueBuffer bytes and the result is cut afterwards. For the 2-byte L case only
        // the first two bytes are compared, and for the 8-byte one the bytes it leaves alone must
        // be zero.
        std::vector<std::uint8_t> expected(std::max<std::size_t>(c.length, values::kStoredValueBuffer), 0);
        values::storeWorkingValue(c.type, v, expected.data());
        expected.resize(c.length);
        std::vector<std::uint8_t> out(c.length, 0xEE);
        EXPECT_TRUE(sql::storeColumn(c.value, {c.type, c.length}, out.data())) << c.type << " " << v;
        // Comparing bytes also works for the NaN case, where comparing the numbers would always
        // fail.
        EXPECT_EQ(out, expected) << c.type << " " << v;
    }
}

}  // namespace
}  // namespace sql_test
