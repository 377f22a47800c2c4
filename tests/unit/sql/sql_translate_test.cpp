// The dialects: each compiled statement translated for its server, the text with the values written
// in (the statement buffer, the trace) beside the text the engine runs and its parameters; the
// fetch scan; and the statements that must not translate.
#include <gtest/gtest.h>

#include "sql/sql_translate.h"
#include "sql/sql_words.h"
#include "sql_fixture.h"

namespace sql_test {
namespace {

using Kind = sql::SqlParam::Kind;

struct Param {
    Kind kind;
    std::string value;
};

struct DialectCase {
    // Becomes part of the gtest test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string statement;
    std::string shown;  // SQLQuery
    std::string text;   // what the engine runs
    std::vector<Param> params;
    // The word code of the statement's leading word: 1 for SELECT (the default here), 4 INSERT, 5
    // DELETE, 6 UPDATE.
    std::int16_t opcode = 1;
};

class TranslateTest : public SqlTest {
  protected:
    // The fields every case uses, by number.
    enum : short {
        // V, A and L items in the statements refer to fields by these numbers, so the order must
        // match the field calls in build: V4 is QTY and V12 is SHORTAT.
        NAME,
        PATTERN,
        BORN,
        AT,
        QTY,
        PRICE,
        EMPTY,
        BLANK,
        DTARGET,
        TTARGET,
        CLAUSE,
        HEBREW,
        SHORTAT
    };

    // Each call makes a new program with the same fields and one table, T1, so that only the
    // statements differ. offsets_ keeps their positions in the order given, and the tests pass
    // those to the translator.
    void build(const std::vector<std::string>& statements) {
        SqlTask t;
        t.field("NAME", 'X', 10);
        t.field("PATTERN", 'X', 6);
        t.date("BORN");
        t.time("AT");
        t.field("QTY", 'I', 2, 6);
        t.field("PRICE", 'F', 8, 10, '2');
        t.field("EMPTY", 'X', 4);
        t.field("BLANK", 'X', 4);
        t.date("DTARGET");
        t.time("TTARGET");
        t.field("CLAUSE", 'X', 20);
        t.field("HEBREW", 'X', 5, 5, 'H');
        t.field("SHORTAT", 'T', 3, 5);
        t.table("CUSTOMERS", "SHOP");
        offsets_ = t.statements(statements);
        // Values can be set only after the load, because setText and the other setters write to
        // the loaded variable pool and look fields up in the loaded table.
        ASSERT_TRUE(t.load());
        setText(NAME, "O'HARA");
        setText(PATTERN, "AB%");
        setDate(BORN, 1992, 3, 5);
        setTime(AT, 10, 20, 30);
        setTime(SHORTAT, 7, 5, 0);
        setNumber(QTY, 42);
        setNumber(PRICE, 3.14159);
        // Zero bytes, unlike the blanks BLANK keeps from the program's pool: EMPTY must come out
        // as '' and BLANK as four blanks.
        std::memset(task::pVarPool + task::pFldStruct[EMPTY].lBufPtr, 0, 4);
        setText(CLAUSE, "QTY > 5");
        setText(HEBREW, "CBA");
    }
    std::vector<int> offsets_;
};

// Numbers are padded on the left to the display width in the shown text and bound without padding:
// QTY has width 6, so 42 gets four blanks. On server Q the date is a day count, 727627 for 5 March
// 1992 (727262 counting 1 January of year 1 as day 1, plus 365), and 10:20:30 is 10*3600 + 20*60 +
// 30 = 37230 seconds. Text compared with = keeps its blanks to the stored length, while a LIKE
// pattern loses them, since they would have to match too. An L item is written in as plain text
// and gives no parameter.
const DialectCase kDialectCases[] = {
    {"QuoteDoubledBlanksKept",
     "Q SELECT C1 W:NAME FROM T1 WHERE W:NAME = V0 E",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   = 'O''HARA    '",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   = $1",
     {{Kind::Text, "O'HARA    "}}},
    {"LikePatternTrimmed",
     "Q SELECT C1 W:NAME FROM T1 WHERE W:NAME LIKE V1 E",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   LIKE 'AB%'",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   LIKE $1",
     {{Kind::Text, "AB%"}}},
    {"DateServerI",
     "I DELETE FROM T1 WHERE W:BORN = V2 E",
     "DELETE FROM CUSTOMERS WHERE BORN   = '05.03.1992'",
     "DELETE FROM CUSTOMERS WHERE BORN   = $1",
     {{Kind::Date, "05.03.1992"}},
     5},
    {"DateServerO",
     "O DELETE FROM T1 WHERE W:BORN = V2 E",
     "DELETE FROM CUSTOMERS WHERE BORN   = to_date ('05.03.1992', 'DD.MM.YYYY')",
     "DELETE FROM CUSTOMERS WHERE BORN   = to_date ($1, 'DD.MM.YYYY')",
     {{Kind::Date, "05.03.1992"}},
     5},
    {"DateServerQ",
     "Q DELETE FROM T1 WHERE W:BORN = V2 E",
     "DELETE FROM CUSTOMERS WHERE BORN   =     727627",
     "DELETE FROM CUSTOMERS WHERE BORN   = $1",
     {{Kind::Number, "727627"}},
     5},
    {"TimeServerI",
     "I DELETE FROM T1 WHERE W:AT = V3 E",
     "DELETE FROM CUSTOMERS WHERE AT   = '10:20:30'",
     "DELETE FROM CUSTOMERS WHERE AT   = $1",
     {{Kind::Time, "10:20:30"}},
     5},
    {"ShortTimeServerO",
     "O DELETE FROM T1 WHERE W:AT = V12 E",
     "DELETE FROM CUSTOMERS WHERE AT   = to_date ('07:05', 'HH24:MI:SS')",
     "DELETE FROM CUSTOMERS WHERE AT   = to_date ($1, 'HH24:MI:SS')",
     {{Kind::Time, "07:05"}},
     5},
    {"TimeServerQ",
     "Q DELETE FROM T1 WHERE W:AT = V3 E",
     "DELETE FROM CUSTOMERS WHERE AT   = 37230",
     "DELETE FROM CUSTOMERS WHERE AT   = $1",
     {{Kind::Number, "37230"}},
     5},
    {"NumbersRightAligned",
     "Q UPDATE T1 SET W:QTY = V4 , W:PRICE = V5 E",
     "UPDATE CUSTOMERS SET QTY   =     42 , PRICE   =       3.14",
     "UPDATE CUSTOMERS SET QTY   = $1 , PRICE   = $2",
     {{Kind::Number, "42"}, {Kind::Number, "3.14"}},
     6},
    {"EmptyAndBlankText",
     "Q INSERT INTO T1 VALUES ( V6 , V7 ) E",
     "INSERT INTO CUSTOMERS VALUES ( '' , '    ' )",
     "INSERT INTO CUSTOMERS VALUES ( $1 , $2 )",
     {{Kind::Text, ""}, {Kind::Text, "    "}},
     4},
    {"HebrewStoredOrder",
     "Q INSERT INTO T1 VALUES ( V11 ) E",
     "INSERT INTO CUSTOMERS VALUES ( 'CBA  ' )",
     "INSERT INTO CUSTOMERS VALUES ( $1 )",
     {{Kind::Text, "CBA  "}},
     4},
    {"IntoClauseRemoved",
     "Q SELECT C2 W:NAME , W:QTY INTO A0 V4 FROM T1 WHERE W:QTY > V4 E",
     "SELECT NAME   , QTY   FROM CUSTOMERS WHERE QTY   >     42",
     "SELECT NAME   , QTY   FROM CUSTOMERS WHERE QTY   > $1",
     {{Kind::Number, "42"}}},
    {"ServerOWrapsDateAndTimeColumns",
     "O SELECT C2 F1:BORN A8 , W:AT A9 FROM T1 E",
     "SELECT to_char ( CUSTOMERS.BORN  , 'DD.MM.YYYY') , to_char ( AT  , 'HH24:MI:SS') FROM CUSTOMERS",
     "SELECT to_char ( CUSTOMERS.BORN  , 'DD.MM.YYYY') , to_char ( AT  , 'HH24:MI:SS') FROM CUSTOMERS",
     {}},
    {"ServerIReadsColumnsPlain",
     "I SELECT C2 F1:BORN A8 , W:AT A9 FROM T1 E",
     "SELECT CUSTOMERS.BORN   , AT   FROM CUSTOMERS",
     "SELECT CUSTOMERS.BORN   , AT   FROM CUSTOMERS",
     {}},
    {"DoubleQuotedLiteral",
     "Q SELECT C1 W:NAME FROM T1 WHERE W:NAME = I<\"X\"> E",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   = 'X'",
     "SELECT NAME   FROM CUSTOMERS WHERE NAME   = 'X'",
     {}},
    {"PlainTextItemStaysText",
     "Q SELECT C1 W:NAME FROM T1 WHERE L10 E",
     "SELECT NAME   FROM CUSTOMERS WHERE QTY > 5             ",
     "SELECT NAME   FROM CUSTOMERS WHERE QTY > 5             ",
     {}},
    {"CodeSeventyOneIsExists", "Q K71 E", "EXISTS", "EXISTS", {}, 71},
};

// TranslateTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DialectTest : public TranslateTest, public ::testing::WithParamInterface<DialectCase> {};

TEST_P(DialectTest, WritesTheServersDialect) {
    const DialectCase& c = GetParam();
    build({c.statement});
    // Static, which keeps this large array off the stack; the cases share it, and each translation
    // has to write its text from the start again.
    static char buffer[sql::kSqlBufferSize];
    sql::SqlStatement st;
    ASSERT_EQ(sql::SQLTranslate(offsets_[0], st, buffer), 0);
    EXPECT_EQ(std::string(buffer), c.shown);
    EXPECT_EQ(st.shown, c.shown);
    EXPECT_EQ(st.text, c.text);
    // Fatal on a mismatch, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(st.params.size(), c.params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        EXPECT_EQ(st.params[i].kind, c.params[i].kind) << i;
        EXPECT_EQ(st.params[i].value, c.params[i].value) << i;
    }
    EXPECT_EQ(st.opcode, c.opcode);
}

INSTANTIATE_TEST_SUITE_P(Dialects, DialectTest, ::testing::ValuesIn(kDialectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslateTest, StatementStateAndDatabaseName) {
    build({"Q SELECT C3 W:NAME FROM T1 E"});
    sql::SqlStatement st;
    ASSERT_EQ(sql::SQLTranslate(offsets_[0], st, nullptr), 0);
    EXPECT_EQ(st.cSrvrCode, 'Q');
    // The count comes from the C3 item and not from the select list, which names one column.
    EXPECT_EQ(st.columns, 3);
    EXPECT_EQ(std::string(st.szDBName), "SHOP");
    // A server code passed as the last argument takes precedence over the Q written in the
    // statement.
    ASSERT_EQ(sql::SQLTranslate(offsets_[0], st, nullptr, 'O'), 0);
    EXPECT_EQ(st.cSrvrCode, 'O');
}

// In the first statement A8 stands before INTO and is ignored; INTO then offers fields 0, 4 and 5,
// and the column count of 2 drops the last. V4 counts as a target there just as A0 does, although
// after WHERE a V item is a value.
TEST_F(TranslateTest, FetchScanTakesTheIntoFieldsUpToTheColumnCount) {
    build({"Q SELECT C2 W:NAME A8 , W:QTY INTO A0 V4 A5 FROM T1 WHERE W:QTY > V5 E",
           "Q SELECT C2 W:NAME A0 FROM T1 E"});
    sql::FetchTargets t;
    ASSERT_EQ(sql::SQLFetchTranslate(offsets_[0], t), 0);
    EXPECT_EQ(t.cSrvrCode, 'Q');
    EXPECT_EQ(t.columns, 2);
    EXPECT_EQ(t.fields, (std::vector<std::int16_t>{NAME, QTY}));
    ASSERT_EQ(t.types.size(), 2u);
    EXPECT_EQ(t.types[0].cType, 'X');
    EXPECT_EQ(t.types[0].sLength, 10);
    EXPECT_EQ(t.types[1].cType, 'I');
    // The stored length of QTY, not its display width of 6.
    EXPECT_EQ(t.types[1].sLength, 2);
    // Without INTO the targets that follow the columns receive them.
    ASSERT_EQ(sql::SQLFetchTranslate(offsets_[1], t), 0);
    // The same t is used again, so a scan must replace the earlier fields and not append to them.
    EXPECT_EQ(t.fields, (std::vector<std::int16_t>{NAME}));
}

// In order: an item that is not accepted, a field number beyond the 13 fields, a table number with
// only T1 defined, a server letter that is not accepted, and a statement without its closing E.
TEST_F(TranslateTest, FaultyStatementsDoNotTranslate) {
    build({"Q SELECT ?Z E", "Q SELECT W:NAME V99 E", "Q SELECT W:NAME FROM T9 E", "X SELECT C1 W:NAME E",
           "Q SELECT W:NAME"});
    sql::SqlStatement st;
    EXPECT_EQ(sql::SQLTranslate(offsets_[0], st, nullptr), -1);
    // Checked before the next translation, since the recorded tones add up over the test; SetUp
    // cleared them.
    EXPECT_EQ(pm::recordedBeeps().size(), 6u);
    EXPECT_EQ(sql::SQLTranslate(offsets_[1], st, nullptr), -1);
    EXPECT_EQ(sql::SQLTranslate(offsets_[2], st, nullptr), -1);
    EXPECT_EQ(sql::SQLTranslate(offsets_[3], st, nullptr), -1);
    EXPECT_EQ(sql::SQLTranslate(offsets_[4], st, nullptr), -1);  // runs past the SQL text
    // An offset equal to the text's size is already one past the last byte.
    EXPECT_EQ(sql::SQLTranslate(task::ulSQLBuffSize, st, nullptr), -1);
    sql::FetchTargets t;
    // The fetch scan reads the same statements by itself, so it has to refuse the bad item and the
    // bad server letter too.
    EXPECT_EQ(sql::SQLFetchTranslate(offsets_[0], t), -1);
    EXPECT_EQ(sql::SQLFetchTranslate(offsets_[3], t), -1);
}

// The limit holds even though no caller's buffer is passed, and each failing statement records its
// own message.
TEST_F(TranslateTest, FullBufferGivesMessageTwenty) {
    // "SELECT " and the literal: 32002 characters; then exactly 32000, which leaves no room for the
    // terminating zero.
    build({"Q SELECT I<" + std::string(31995, 'x') + "> E", "Q SELECT I<" + std::string(31993, 'z') + "> E"});
    sql::SqlStatement st;
    EXPECT_EQ(sql::SQLTranslate(offsets_[0], st, nullptr), -1);
    EXPECT_EQ(sql::SQLTranslate(offsets_[1], st, nullptr), -1);
    ASSERT_EQ(values::recordedMessages().size(), 2u);
    EXPECT_EQ(values::recordedMessages()[0].sMessage, 20);
    EXPECT_EQ(values::recordedMessages()[1].sMessage, 20);
}

// The upper edge of the limit: 6 + 1 + 31992 = 31999 characters, which with the terminating zero
// make 32000. The literal is written without quotes, or it would not fit.
TEST_F(TranslateTest, StatementThatJustFitsTranslates) {
    build({"Q SELECT I<" + std::string(31992, 'y') + "> E"});
    sql::SqlStatement st;
    EXPECT_EQ(sql::SQLTranslate(offsets_[0], st, nullptr), 0);
    EXPECT_EQ(st.shown.size(), 6u + 1 + 31992);
    EXPECT_TRUE(values::recordedMessages().empty());
}

// The table begins with an empty word, found under code 0, and ends with an entry whose code is
// -1.
TEST(SqlWords, TableShapeAndLookup) {
    EXPECT_STREQ(sql::SqlWordsArr[0].SqlWord, "");
    EXPECT_EQ(sql::SqlWordsArr[sql::kSqlWordCount - 1].WordCode, -1);
    int coded = 0;
    // The comparison adds 1 for each positive code, so the empty first word and the end entry are
    // not counted.
    for (const auto& w : sql::SqlWordsArr) coded += w.WordCode > 0;
    EXPECT_EQ(coded, 55);
    const char* word = nullptr;
    struct {
        std::int16_t code;
        const char* word;
    } const kWords[] = {{1, "SELECT"}, {29, "INTO"}, {46, "="}, {71, "EXISTS"},
                        {99, "CLOSE"}, {114, "SUM"}, {0, ""}};
    for (const auto& k : kWords) {
        ASSERT_EQ(sql::FindSQLToken(k.code, &word), 0) << k.code;
        EXPECT_STREQ(word, k.word);
    }
    // 19 is a gap in the codes. -1 is the end entry's own code, so the lookup must not report that
    // entry as a word.
    EXPECT_EQ(sql::FindSQLToken(19, &word), -1);
    EXPECT_EQ(sql::FindSQLToken(-1, &word), -1);
}

}  // namespace
}  // namespace sql_test
