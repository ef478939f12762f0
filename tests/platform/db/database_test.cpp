/*
 * Exercises the Database component against whichever engine the test run selects: opening and
 * closing, driver messages on failure, literal quoting and LIKE escaping, typed and NULL reads,
 * catalogue lookups and how long they are kept, affected-row counts, server time and statement
 * capture. Each test gets a fresh TestDatabase through the DatabaseTest fixture, and db refers to
 * that database's connection. Tests that need a second connection open their own Database on the
 * same connection text. Values go in through db.literal or value_literal, so the same bracketed
 * statements run on every engine. Most assertions print last_error, so a failure shows the
 * driver's diagnostic.
 */
#include "tests/platform/db/db_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace platform::db {
namespace {

using dbtest::count_rows;
using dbtest::id_column;

// Members are initialised in declaration order, so tdb is built before db binds to its connection.
// That connection lives as long as the fixture.
class DatabaseTest : public ::testing::Test {
protected:
    testsupport::TestDatabase tdb;
    Database& db = tdb.db();
};

// The engine must follow the driver the run selected: MariaDB maps to Engine::MySQL, PostgreSQL to
// its own value, and anything else to SQLite. A fresh open leaves last_error empty.
TEST_F(DatabaseTest, OpensAndKnowsItsEngineFromTheDriver) {
    ASSERT_TRUE(db.is_open());
    EXPECT_EQ(db.engine(), testsupport::is_mariadb()      ? Engine::MySQL
                           : testsupport::is_postgresql() ? Engine::PostgreSQL
                                                          : Engine::SQLite);
    EXPECT_EQ(db.connection_text(), tdb.connection_text());
    EXPECT_EQ(db.last_error(), "");

    // Opening again on the same text replaces the connection.
    EXPECT_TRUE(db.open(tdb.connection_text()));
    EXPECT_TRUE(db.is_open());

    // After close, engine falls back to Unknown, and both execute and query fail with a non-empty
    // last_error instead of using a closed connection.
    db.close();
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(db.engine(), Engine::Unknown);
    EXPECT_FALSE(db.execute("select 1"));
    EXPECT_FALSE(db.query("select 1").is_open());
    EXPECT_NE(db.last_error(), "");
}

// Each case first opens a working connection on a fresh Database and then opens a failing text on
// it. A failed open therefore also drops the earlier connection (is_open false, query closed), and
// last_error keeps part of the driver's own message.
TEST_F(DatabaseTest, FailedOpenKeepsTheDriversMessage) {
    struct Case {
        std::string text;
        std::string message_part;
    };
    // Two cases hold on every engine: an unknown driver name, and a SQLite file under a folder
    // that does not exist. The server engines add a login whose password is the real one with a
    // prefix, so only the password is wrong.
    std::vector<Case> cases = {
        {"DRIVER={No Such Driver};Database=x;", "No Such Driver"},
        {"DRIVER={SQLite3};Database=" + tdb.folder() + "/missing/folder/x.db;", "SQLite"},
    };
    if (testsupport::is_mariadb())
        cases.push_back({"DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + tdb.server + ";DATABASE=" + tdb.database +
                             ";UID=" + tdb.user + ";PWD=wrong-" + tdb.password + ";PORT=" + tdb.port + ";",
                         "Access denied"});
    if (testsupport::is_postgresql())
        cases.push_back({"DRIVER={PostgreSQL ANSI};DATABASE=" + tdb.database + ";SERVER=" + tdb.server +
                             ";PORT=" + tdb.port + ";UID=" + tdb.user + ";PWD=wrong-" + tdb.password + ";",
                         "password authentication failed"});
    for (const auto& c : cases) {
        Database other;
        ASSERT_TRUE(other.open(tdb.connection_text()));
        EXPECT_FALSE(other.open(c.text)) << c.text;
        EXPECT_FALSE(other.is_open());
        // Only a fragment of the message is matched, so the rest of the driver's wording may vary.
        EXPECT_NE(other.last_error().find(c.message_part), std::string::npos) << other.last_error();
        EXPECT_FALSE(other.query("select 1").is_open());
    }
    EXPECT_TRUE(db.is_open()); // other components are not touched
}

// Chinese table and column names, one holding a slash, must go through create, insert and select.
// field_name counts from 1 in the order of the select list.
TEST_F(DatabaseTest, ChineseTextAndBracketedIdentifiersRoundTrip) {
    ASSERT_TRUE(db.execute("create table [商品] (" + id_column(db) +
                           ", [商品名称] varchar(100), [单价/kg] decimal(18,2), [说明] text)"))
        << db.last_error();
    // 5000 pieces of three CJK characters (3 UTF-8 bytes each) plus one digit make 5000 × 10 =
    // 50000 bytes, long enough to be read in pieces.
    std::string long_text;
    for (int i = 0; i < 5000; ++i) long_text += "长文本" + std::to_string(i % 10);
    // The price is sent as the quoted text 12.5 into a decimal column. The engine converts it, and
    // number reads it back as 12.5.
    ASSERT_TRUE(db.execute("insert into [商品] ([商品名称],[单价/kg],[说明]) values (" + db.literal("红富士苹果") +
                           "," + db.literal("12.5") + "," + db.literal(long_text) + ")"))
        << db.last_error();

    RecordSet rs =
        db.query("select [商品名称],[单价/kg],[说明] from [商品] where [商品名称]=" + db.literal("红富士苹果") + ";");
    ASSERT_TRUE(rs.is_open()) << db.last_error();
    ASSERT_EQ(rs.row_count(), 1u);
    EXPECT_EQ(rs.field_name(1), "商品名称");
    EXPECT_EQ(rs.field_name(2), "单价/kg");
    EXPECT_EQ(rs.text("商品名称"), "红富士苹果");
    EXPECT_DOUBLE_EQ(rs.number("单价/kg"), 12.5);
    EXPECT_EQ(rs.text("说明"), long_text); // read whole, in pieces

    // Stored as UTF-8, not merely given back as it was sent (a latin1
    // connection would give the text back too, stored double-encoded).
    EXPECT_EQ(db.query("select " + dbtest::stored_hex(db, "[商品名称]") + " from [商品]").text(1),
              "E7BAA2E5AF8CE5A3ABE88BB9E69E9C");
}

// Every value goes in through literal and must come back byte for byte. It must then match exactly
// one row, which shows that no literal ended early or swallowed the rest of its statement.
TEST_F(DatabaseTest, LiteralsRoundTripAndCannotChangeTheStatement) {
    ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] text)")) << db.last_error();
    std::string every_char;
    // Character codes 1 to 127. Code 0 is left out because literal drops NUL, as the NulByteTest
    // suite shows.
    for (int c = 1; c < 128; ++c) every_char += static_cast<char>(c);
    // Single and double quotes, backslashes alone, trailing or before a quote, LIKE wildcards,
    // comment and statement terminators, injection attempts with and without a backslash, a
    // bracketed name, mixed Chinese, and the empty string.
    const std::vector<std::string> values = {
        "it's",
        "\"quoted\"",
        "a\\b",
        "trailing\\",
        "\\",
        "\\'",
        "''",
        "100%",
        "a_b",
        "--",
        ";",
        "x'); drop table t; --",
        "x\\'); drop table t; --",
        "what?",
        "[v]",
        "中文'\\名称",
        every_char,
        "",
    };
    for (const auto& v : values)
        ASSERT_TRUE(db.execute("insert into [t] ([v]) values (" + db.literal(v) + ")")) << v << ": " << db.last_error();

    // Ordering by the auto-number ID gives insert order, so the loop compares the i-th row with
    // the i-th value.
    RecordSet rs = db.query("select [v] from [t] order by [ID]");
    ASSERT_TRUE(rs.is_open()) << db.last_error();
    ASSERT_EQ(rs.row_count(), values.size());
    for (const auto& v : values) {
        EXPECT_EQ(rs.text(1), v);
        rs.next();
    }
    // Each value finds exactly its own row.
    for (const auto& v : values)
        EXPECT_EQ(db.query("select count(*) from [t] where [v]=" + db.literal(v)).number(1), 1) << v;
}

// A suite of its own: a driver that met a NUL inside a statement used to
// write outside its buffers, which would take the other tests down with it.
using NulByteTest = DatabaseTest;

// literal removes a NUL, so 69, NUL, 01 is stored as 6901 and a search for 6, NUL, 901 also finds
// that row. A NUL written into the statement text outside a literal is refused, and the error
// names NUL.
TEST_F(NulByteTest, AValueLosesItsNulAndAStatementHoldingOneIsNeverSent) {
    const std::string nul(1, '\0');
    ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] varchar(20))")) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values (" + db.literal("69" + nul + "01") + ")")) << db.last_error();
    EXPECT_EQ(db.query("select [v] from [t]").text(1), "6901");
    EXPECT_EQ(db.query("select count(*) from [t] where [v]=" + db.literal("6" + nul + "901")).number(1), 1);

    // Written past the literal: refused before the driver; the connection
    // goes on.
    EXPECT_FALSE(db.execute("insert into [t] ([v]) values ('x" + nul + "y')"));
    EXPECT_NE(db.last_error().find("NUL"), std::string::npos) << db.last_error();
    EXPECT_FALSE(db.query("select [v] from [t] where [v]='6" + nul + "901'").is_open());
    EXPECT_FALSE(db.execute("update [t] set [v]='" + nul + "'"));
    // None of the refused statements reached the table: it still has one row, and that row still
    // holds 6901.
    EXPECT_EQ(count_rows(db, "[t]"), 1);
    EXPECT_EQ(db.query("select [v] from [t]").text(1), "6901");
}

// Turns off standard_conforming_strings for the test database and then opens a new connection,
// since a database-level setting applies to sessions that start afterwards. Values with
// backslashes, one ending in a backslash, must still insert and match one row each through that
// connection's literal.
TEST_F(DatabaseTest, LiteralsStaySafeOnAServerThatReadsBackslashEscapes) {
    if (db.engine() != Engine::PostgreSQL) GTEST_SKIP() << "a PostgreSQL server setting";
    // An old-style server: backslashes escape inside ordinary literals.
    ASSERT_TRUE(db.execute("alter database [" + tdb.database + "] set standard_conforming_strings = off"))
        << db.last_error();
    Database other;
    ASSERT_TRUE(other.open(tdb.connection_text())) << other.last_error();
    ASSERT_TRUE(other.execute("create table [t] ([v] text)")) << other.last_error();
    for (const std::string v : {"x\\'); drop table t; --", "trailing\\", "a\\b"}) {
        ASSERT_TRUE(other.execute("insert into [t] ([v]) values (" + other.literal(v) + ")"))
            << v << ": " << other.last_error();
        EXPECT_EQ(other.query("select count(*) from [t] where [v]=" + other.literal(v)).number(1), 1) << v;
    }
    // Three inserts give three rows, so the value that holds a drop statement ended neither the
    // insert nor the table.
    EXPECT_EQ(other.query("select count(*) from [t]").number(1), 3);
}

// escape_like puts the escape character before %, _ and ! itself, so a keyword matches them
// literally. The keyword is wrapped in % for a contains search, and like_escape_clause names the
// escape character to the engine.
TEST_F(DatabaseTest, LikeMatchesWildcardsInTheValueLiterally) {
    ASSERT_TRUE(db.execute("create table [t] ([v] varchar(20))"));
    // Each literal wildcard has a near miss that an unescaped pattern would also match: 50Xoff and
    // 500off for 50%, axb for a_b, and 中x文 for %文.
    const std::vector<std::string> rows = {"50%off", "50Xoff", "500off", "a_b", "axb", "a!b", "a!!b", "中%文", "中x文"};
    for (const auto& v : rows) ASSERT_TRUE(db.execute("insert into [t] values (" + db.literal(v) + ")"));

    struct Case {
        std::string keyword;
        std::vector<std::string> matches;
    };
    // The off case holds no wildcard and finds all three rows containing it, which shows that the
    // surrounding % still act as wildcards.
    const std::vector<Case> cases = {
        {"50%", {"50%off"}}, {"a_b", {"a_b"}},   {"a!b", {"a!b"}},
        {"!!", {"a!!b"}},    {"%文", {"中%文"}}, {"off", {"50%off", "50Xoff", "500off"}},
    };
    for (const auto& c : cases) {
        RecordSet rs = db.query("select [v] from [t] where [v] like " + db.literal("%" + escape_like(c.keyword) + "%") +
                                like_escape_clause(db.engine()) + " order by [v]");
        ASSERT_TRUE(rs.is_open()) << db.last_error();
        std::vector<std::string> found;
        for (; !rs.at_end(); rs.next()) found.push_back(rs.text(1));
        std::vector<std::string> expected = c.matches;
        // Both lists are sorted in byte order, so the comparison does not depend on the collation
        // the engine used for order by.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.keyword;
    }
}

// Decimal, date, date-time and integer columns read through text and number. In the second row
// every column is NULL, and each then reads as is_null, empty text and 0.
TEST_F(DatabaseTest, TypedColumnsReadAsTextAndNullsAsEmpty) {
    ASSERT_TRUE(db.execute("create table [单据] (" + id_column(db) +
                           ", [名称] varchar(50), [金额] decimal(18,2), [数量] decimal(18,5), [日期] date, "
                           "[时间] " +
                           dbtest::datetime_type(db) + ", [件数] integer)"))
        << db.last_error();
    // All values are given as quoted text, and the engine converts each one to its column type.
    ASSERT_TRUE(db.execute("insert into [单据] ([名称],[金额],[数量],[日期],[时间],[件数]) values "
                           "('甲','12.5','0.12345','2009-03-07','2009-03-07 09:05:03','3')"))
        << db.last_error();
    // Only [名称] is named, set to NULL, and the other columns have no declared default, so the
    // whole row is NULL.
    ASSERT_TRUE(db.execute("insert into [单据] ([名称]) values (NULL)"));

    RecordSet rs = db.query("select * from [单据] order by [ID]");
    ASSERT_EQ(rs.row_count(), 2u) << db.last_error();
    EXPECT_EQ(rs.text("名称"), "甲");
    EXPECT_DOUBLE_EQ(rs.number("金额"), 12.5);
    // decimal(18,5) keeps all five places of 0.12345.
    EXPECT_DOUBLE_EQ(rs.number("数量"), 0.12345);
    EXPECT_EQ(rs.text("日期"), "2009-03-07");
    EXPECT_EQ(rs.text("时间"), "2009-03-07 09:05:03");
    EXPECT_EQ(rs.text("件数"), "3");
    EXPECT_FALSE(rs.field("金额").is_null);

    rs.next();
    for (const char* name : {"名称", "金额", "数量", "日期", "时间", "件数"}) {
        EXPECT_TRUE(rs.field(name).is_null) << name;
        EXPECT_EQ(rs.text(name), "") << name;
        EXPECT_DOUBLE_EQ(rs.number(name), 0.0) << name;
    }
}

// column_is_text asks the catalogue: character types are text, numbers and dates are not. An
// unknown column or table counts as text. 单据X1 has the same column names with the opposite types,
// and _ matches any one character in a catalogue pattern, so a lookup that passed the name as a
// pattern would also meet it.
TEST_F(DatabaseTest, ColumnTypesComeFromTheCatalogue) {
    ASSERT_TRUE(db.execute("create table [单据_1] (" + id_column(db) +
                           ", [名称] varchar(50), [备注] text, [金额] decimal(18,2), [日期] date, [时间] " +
                           dbtest::datetime_type(db) + ", [件数] integer)"))
        << db.last_error();
    // A table whose name the first one's matches as a catalogue pattern.
    ASSERT_TRUE(db.execute("create table [单据X1] ([名称] integer, [金额] varchar(10))")) << db.last_error();

    struct Case {
        std::string column;
        bool text;
    };
    // ID and id both read as a number, so the column name is matched without regard to case.
    for (const Case& c : std::vector<Case>{{"名称", true},
                                           {"备注", true},
                                           {"金额", false},
                                           {"日期", false},
                                           {"时间", false},
                                           {"件数", false},
                                           {"ID", false},
                                           {"id", false},
                                           {"不存在", true}})
        EXPECT_EQ(db.column_is_text("单据_1", c.column), c.text) << c.column;
    EXPECT_TRUE(db.column_is_text("no_such_table", "x"));

    // An empty value gives NULL for a non-text column and '' for a text one. A non-empty value is
    // quoted whatever the type, so 12.5 for a decimal becomes '12.5'.
    EXPECT_EQ(db.value_literal("单据_1", "金额", ""), "NULL");
    EXPECT_EQ(db.value_literal("单据_1", "日期", ""), "NULL");
    EXPECT_EQ(db.value_literal("单据_1", "名称", ""), "''");
    EXPECT_EQ(db.value_literal("单据_1", "金额", "12.5"), "'12.5'");
    EXPECT_EQ(db.value_literal("单据_1", "名称", "it's"), db.literal("it's"));

    // Empty values for every column go in (MariaDB's strict mode refuses '' for a number or date).
    std::string values;
    // Builds a comma-joined list of literals. The first item has no comma before it because values
    // is still empty at that point.
    for (const char* column : {"名称", "备注", "金额", "日期", "时间", "件数"})
        values += std::string(values.empty() ? "" : ",") + db.value_literal("单据_1", column, "");
    ASSERT_TRUE(db.execute("insert into [单据_1] ([名称],[备注],[金额],[日期],[时间],[件数]) values (" + values + ")"))
        << db.last_error();
    RecordSet rs = db.query("select * from [单据_1]");
    // The text column holds '' and the decimal holds NULL, as value_literal chose.
    EXPECT_FALSE(rs.field("名称").is_null);
    EXPECT_TRUE(rs.field("金额").is_null);

    // A table created after a first miss is still found.
    ASSERT_TRUE(db.execute("create table [later] ([n] integer)"));
    // later_x is no table, so n counts as text there, while the real later table, created only
    // now, is found and n is an integer.
    EXPECT_TRUE(db.column_is_text("later_x", "n"));
    EXPECT_FALSE(db.column_is_text("later", "n"));
    // Upper-case table and column names still find the integer column.
    EXPECT_FALSE(db.column_is_text("LATER", "N"));
}

// A table of another database (a second shop on the same server) is not
// one of this database's.
TEST_F(DatabaseTest, ATableOfAnotherDatabaseIsNotThisOnes) {
    // other is a second TestDatabase with a database of its own. Its table is visible through its
    // own connection but not through db.
    testsupport::TestDatabase other;
    ASSERT_TRUE(other.db().execute("create table [别的店的表] ([n] integer)")) << other.db().last_error();
    EXPECT_TRUE(other.db().table_exists("别的店的表"));
    EXPECT_FALSE(db.table_exists("别的店的表"));
}

// Column lists and tables found are read from the catalogue once per
// connection (each read a counted round trip) and read again after this
// connection changes the schema, or rolls back a transaction that did.
TEST_F(DatabaseTest, CatalogueReadsAreKeptUntilTheSchemaChanges) {
    // 单据X2 matches 单据_2 as a pattern, so the counts below show each name is looked up and kept on
    // its own.
    ASSERT_TRUE(db.execute("create table [单据_2] (" + id_column(db) + ", [名称] varchar(20))")) << db.last_error();
    ASSERT_TRUE(db.execute("create table [单据X2] ([名称] integer)")) << db.last_error();
    // Runs read and returns how far statement_count rose during it, which is the number of
    // catalogue round trips.
    const auto statements_of = [&](const auto& read) {
        const long long before = db.statement_count();
        read();
        return db.statement_count() - before;
    };
    const std::vector<std::string> two = {"ID", "名称"};
    // The first column_names costs one statement. Repeating it, and table_exists on the same
    // table, cost none because the first read is kept.
    EXPECT_EQ(statements_of([&] { EXPECT_EQ(db.column_names("单据_2"), two); }), 1);
    EXPECT_EQ(statements_of([&] { EXPECT_EQ(db.column_names("单据_2"), two); }), 0);
    EXPECT_EQ(statements_of([&] { EXPECT_TRUE(db.table_exists("单据_2")); }), 0);
    EXPECT_EQ(statements_of([&] { EXPECT_TRUE(db.table_exists("单据X2")); }), 1);
    EXPECT_EQ(statements_of([&] { EXPECT_TRUE(db.table_exists("单据X2")); }), 0);
    // The name is no pattern, and a table missing is asked for each time.
    EXPECT_FALSE(db.table_exists("单据_3"));
    // 单据% would match both tables as a pattern, but it is looked up as a plain name, found
    // missing, and the miss is asked about again each time.
    EXPECT_EQ(statements_of([&] { EXPECT_FALSE(db.table_exists("单据%")); }), 1);
    // 单据_3 was already found missing two lines above, and its column list still costs a statement.
    EXPECT_EQ(statements_of([&] { EXPECT_TRUE(db.column_names("单据_3").empty()); }), 1);
    EXPECT_TRUE(db.column_is_text("单据_2", "金额"));   // not there: counts as text

    // The alter drops what was kept for the connection, so the next read shows the new column and
    // its decimal type.
    ASSERT_TRUE(db.execute("alter table [单据_2] add [金额] decimal(18,2)")) << db.last_error();
    EXPECT_EQ(db.column_names("单据_2"), (std::vector<std::string>{"ID", "名称", "金额"}));
    EXPECT_FALSE(db.column_is_text("单据_2", "金额"));
    // After the drop, table_exists and column_names read the table as missing instead of returning
    // the kept answer.
    ASSERT_TRUE(db.execute("drop table [单据X2]")) << db.last_error();
    EXPECT_FALSE(db.table_exists("单据X2"));
    EXPECT_TRUE(db.column_names("单据X2").empty());

    // MariaDB commits a CREATE at once; elsewhere the rollback takes it away.
    ASSERT_TRUE(db.begin()) << db.last_error();
    ASSERT_TRUE(db.execute("create table [单据_4] ([名称] varchar(20))")) << db.last_error();
    EXPECT_TRUE(db.table_exists("单据_4"));
    EXPECT_EQ(db.column_names("单据_4"), std::vector<std::string>{"名称"});
    // The rollback also drops the kept catalogue reads, so the answers below come from the
    // engine's real state.
    ASSERT_TRUE(db.rollback()) << db.last_error();
    const bool kept = db.engine() == Engine::MySQL;
    EXPECT_EQ(db.table_exists("单据_4"), kept);
    EXPECT_EQ(db.column_names("单据_4").empty(), !kept);

    // Another connection sees the schema as it is when it first asks.
    Database other;
    // A new connection reads the catalogue itself and sees the three columns that 单据_2 has after
    // the alter.
    ASSERT_TRUE(other.open(tdb.connection_text())) << other.last_error();
    EXPECT_EQ(other.column_names("单据_2").size(), 3u);
}

// A failed query returns a closed RecordSet that reads as at end and gives empty text. last_error
// names the missing table.
TEST_F(DatabaseTest, FailedStatementsKeepTheDiagnosticUntilASuccess) {
    RecordSet rs = db.query("select * from [no_such_table]");
    EXPECT_FALSE(rs.is_open());
    EXPECT_TRUE(rs.at_end());
    EXPECT_EQ(rs.text(1), "");
    EXPECT_NE(db.last_error().find("no_such_table"), std::string::npos) << db.last_error();

    EXPECT_FALSE(db.execute("insert into [no_such_table] values (1)"));
    std::string error = db.last_error();
    EXPECT_NE(error.find("no_such_table"), std::string::npos) << error;
    // Looking at the catalogue does not lose it.
    db.column_is_text("no_such_table", "x");
    // A catalogue lookup that finds nothing leaves the earlier statement's error exactly as it
    // was.
    EXPECT_EQ(db.last_error(), error);

    EXPECT_TRUE(db.execute("create table [t] ([v] integer)"));
    // Only a successful statement clears the error back to empty.
    EXPECT_EQ(db.last_error(), "");
}

// An update counts the rows it met, those that already held the values
// included, so that a caller can tell a row that is gone from one that did
// not change (MariaDB's connector counts only changed rows unless asked).
TEST_F(DatabaseTest, AnUpdateCountsTheRowsItMet) {
    ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] integer)"));
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values (1)"));
    ASSERT_TRUE(db.execute("update [t] set [v]=1 where [v]=1"));
    // The row already held 1, yet it counts because it was met. The next update meets no row and
    // counts 0.
    EXPECT_EQ(db.affected_rows(), 1);
    ASSERT_TRUE(db.execute("update [t] set [v]=1 where [v]=2"));
    EXPECT_EQ(db.affected_rows(), 0);
}

// last_insert_id gives the ID of the latest insert. The next insert's ID is that value plus one,
// and a row with that ID exists.
TEST_F(DatabaseTest, AffectedRowsAndLastInsertId) {
    ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] integer)"));
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values (1)"));
    EXPECT_EQ(db.affected_rows(), 1);
    long long first = db.last_insert_id();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values (1)"));
    EXPECT_EQ(db.last_insert_id(), first + 1);
    EXPECT_EQ(db.query("select [ID] from [t] where [ID]=" + std::to_string(first + 1)).row_count(), 1u);

    ASSERT_TRUE(db.execute("update [t] set [v]=2 where [v]=1"));
    // Both rows hold v=1, so the update counts 2.
    EXPECT_EQ(db.affected_rows(), 2);
    // A statement that meets no row still succeeds.
    ASSERT_TRUE(db.execute("delete from [t] where [v]=99"));
    EXPECT_EQ(db.affected_rows(), 0);
    ASSERT_TRUE(db.execute("delete from [t]"));
    // The earlier delete met no row, so both rows remain and this delete counts 2.
    EXPECT_EQ(db.affected_rows(), 2);
    EXPECT_EQ(count_rows(db, "[t]"), 0);
}

// server_time, and the engine's own time statement run directly, must both match YYYY-MM-DD
// HH:MM:SS with two-digit fields. Only the first 10 characters, the date, are compared, because
// the two calls run at slightly different times.
TEST_F(DatabaseTest, ServerTimeIsAPaddedDateTime) {
    const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::string time = db.server_time();
    EXPECT_TRUE(std::regex_match(time, form)) << time;
    std::string direct = db.query(server_time_statement(db.engine())).text(1);
    EXPECT_TRUE(std::regex_match(direct, form)) << direct;
    EXPECT_EQ(direct.substr(0, 10), time.substr(0, 10));
}

// While a StatementCapture lives, it records the statements of every Database (here two
// connections) in the order they were sent, failed ones included, and with the brackets as
// written. clear empties it.
TEST_F(DatabaseTest, CaptureKeepsEveryComponentsStatementsWhileItLives) {
    ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] integer)"));
    Database other;
    ASSERT_TRUE(other.open(tdb.connection_text()));
    std::vector<std::string> seen;
    {
        StatementCapture capture;
        ASSERT_TRUE(db.execute("insert into [t] ([v]) values (1)"));
        EXPECT_EQ(other.query("select [v] from [t]").text(1), "1");
        // A failed statement was sent too.
        EXPECT_FALSE(db.execute("select [nothing] from [no_table]"));
        seen = capture.statements();
        EXPECT_EQ(capture.count(), seen.size());
        // seen was copied out before clear, so it still holds the three statements after the count
        // drops to 0.
        capture.clear();
        EXPECT_EQ(capture.count(), 0u);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"insert into [t] ([v]) values (1)", "select [v] from [t]",
                                              "select [nothing] from [no_table]"}));
    // Without a capture nothing is kept, and a new one starts empty.
    ASSERT_TRUE(db.execute("delete from [t]"));
    // The delete ran while no capture existed, and a capture made afterwards starts at 0.
    StatementCapture later;
    EXPECT_EQ(later.count(), 0u);
}

} // namespace
} // namespace platform::db
