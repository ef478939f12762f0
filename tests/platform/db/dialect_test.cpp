/*
 * Tests the engine-specific text functions that need no connection: render_identifiers,
 * sql_literal, quote_identifier, escape_like with like_escape_clause, and multi_table_update. Most
 * tests are tables of engine, input and expected output, checked in a loop that prints the engine
 * name and input on failure. One test feeds sql_literal output into render_identifiers to show
 * that a value written by the one passes unchanged through the other.
 */
#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

// One table-driven case. statement holds whatever the function under test takes: a whole statement
// for render_identifiers, a raw value for sql_literal.
struct RenderCase {
    Engine engine;
    std::string statement;
    std::string expected;
};

// Brackets become backticks on MySQL and double quotes on PostgreSQL, Oracle and DB2, while
// SQLite, SQLServer and Access keep them. Text inside single-quoted literals is never rewritten,
// and where a literal ends follows each engine's own escape rules.
TEST(RenderIdentifiers, RendersBracketsPerEngineAndLeavesLiteralsAlone) {
    const std::string statement = "select [名称],[单价/kg] from [商品] where [编号]='[x] it''s' and [状态]='已确认'";
    const std::vector<RenderCase> cases = {
        {Engine::MySQL, statement, "select `名称`,`单价/kg` from `商品` where `编号`='[x] it''s' and `状态`='已确认'"},
        {Engine::PostgreSQL, statement,
         "select \"名称\",\"单价/kg\" from \"商品\" where \"编号\"='[x] it''s' and \"状态\"='已确认'"},
        {Engine::Oracle, "select [a] from dual", "select \"a\" from dual"},
        {Engine::DB2, "select [a] from t", "select \"a\" from t"},
        {Engine::SQLite, statement, statement},
        {Engine::SQLServer, statement, statement},
        {Engine::Access, statement, statement},
        // MySQL reads \' as a quote inside a literal; PostgreSQL does not.
        {Engine::MySQL, "where [a]='x\\' [b]' and [c]=1", "where `a`='x\\' [b]' and `c`=1"},
        {Engine::PostgreSQL, "where [a]='C:\\' and [b]=1", "where \"a\"='C:\\' and \"b\"=1"},
        {Engine::MySQL, "where [a]='C:\\\\' and [b]=1", "where `a`='C:\\\\' and `b`=1"},
        // The engine's own quote inside a name is doubled.
        {Engine::MySQL, "select [a`b]", "select `a``b`"},
        {Engine::PostgreSQL, "select [a\"b]", "select \"a\"\"b\""},
        // Unfinished brackets and literals are copied as they are.
        {Engine::MySQL, "select [abc", "select [abc"},
        {Engine::MySQL, "select 'abc [x]", "select 'abc [x]"},
        {Engine::MySQL, "where [a]='x\\", "where `a`='x\\"},
        {Engine::MySQL, "where [a]='x\\'", "where `a`='x\\'"},
        {Engine::PostgreSQL, "where [a]='''' and [b]=''", "where \"a\"='''' and \"b\"=''"},
        {Engine::MySQL, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render_identifiers(c.engine, c.statement), c.expected)
            << engine_name(c.engine) << ": " << c.statement;
}

TEST(SqlLiteral, DoublesQuotesAndOnMySQLBackslashes) {
    const std::vector<RenderCase> cases = {
        {Engine::SQLite, "it's", "'it''s'"},    {Engine::SQLite, "", "''"},
        {Engine::SQLite, "a\\b\\", "'a\\b\\'"}, {Engine::PostgreSQL, "a\\b'", "'a\\b'''"},
        {Engine::MySQL, "a\\b'", "'a\\\\b'''"}, {Engine::MySQL, "x\\", "'x\\\\'"},
        {Engine::MySQL, "中文'", "'中文'''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql_literal(c.engine, c.statement), c.expected) << engine_name(c.engine) << ": " << c.statement;
}

// A NUL is removed rather than escaped: 69, NUL, 01 gives '6901', a quote between two NULs gives
// '''', and a lone NUL gives the empty literal.
TEST(SqlLiteral, DropsANulByteOnEveryEngine) {
    using namespace std::string_literals;
    for (Engine engine : {Engine::SQLite, Engine::MySQL, Engine::PostgreSQL}) {
        EXPECT_EQ(sql_literal(engine, "69"s + '\0' + "01"), "'6901'") << engine_name(engine);
        EXPECT_EQ(sql_literal(engine, "\0'\0"s), "''''") << engine_name(engine);
        EXPECT_EQ(sql_literal(engine, "\0"s), "''") << engine_name(engine);
    }
}

// The values mix brackets, quotes and backslashes that, if misread, would end the literal early or
// turn part of its text into a name.
TEST(SqlLiteral, RenderingNeverReachesIntoALiteral) {
    // Whatever a value holds, the rewrite of the statement around it keeps
    // it exactly as sql_literal wrote it.
    const std::vector<std::string> values = {"[x]", "a\\", "'; [t] --", "\\'[y]", "''", "中[文]\\\\'"};
    for (Engine engine : {Engine::MySQL, Engine::PostgreSQL}) {
        for (const auto& v : values) {
            std::string literal = sql_literal(engine, v);
            std::string rendered =
                render_identifiers(engine, "select [a] from [t] where [b]=" + literal + " and [c]=1");
            // The engine's quote for names, used to build the statement the rendering must
            // produce.
            std::string q = engine == Engine::MySQL ? "`" : "\"";
            EXPECT_EQ(rendered, "select " + q + "a" + q + " from " + q + "t" + q + " where " + q + "b" + q + "=" +
                                    literal + " and " + q + "c" + q + "=1")
                << engine_name(engine) << ": " << v;
        }
    }
}

// A name is wrapped in brackets as given, quotes included. An empty name, or one holding a closing
// bracket, CR, LF or NUL, gives an empty string instead.
TEST(QuoteIdentifier, BracketsSafeNamesAndRefusesOthers) {
    EXPECT_EQ(quote_identifier("商品名称"), "[商品名称]");
    EXPECT_EQ(quote_identifier("单价/kg"), "[单价/kg]");
    EXPECT_EQ(quote_identifier("it's"), "[it's]");
    // The NUL case is built with an explicit length of 3, because a string built from the pointer
    // alone would stop at the NUL.
    for (std::string bad : {std::string(), std::string("a]b"), std::string("]"), std::string("a\nb"),
                            std::string("a\rb"), std::string("a\0b", 3)})
        EXPECT_EQ(quote_identifier(bad), "") << bad;
    // The quote inside the bracketed name is part of the name, not the start of a literal, so
    // MySQL rendering turns the brackets into backticks.
    EXPECT_EQ(render_identifiers(Engine::MySQL, quote_identifier("it's")), "`it's`");
}

// ! is the escape character: each %, _ and ! gets a ! in front of it, so 50%_off! becomes
// 50!%!_off!!. The clause is the same on all three engines.
TEST(EscapeLike, EscapesWildcardsAndTheEscapeCharacter) {
    EXPECT_EQ(escape_like("50%_off!"), "50!%!_off!!");
    EXPECT_EQ(escape_like("中文"), "中文");
    EXPECT_EQ(escape_like(""), "");
    for (Engine engine : {Engine::SQLite, Engine::MySQL, Engine::PostgreSQL})
        EXPECT_EQ(like_escape_clause(engine), " ESCAPE '!'");
}

// MySQL keeps the table list and the qualified assignments as they are. PostgreSQL and SQLite use
// update target set ... from the others, with the target's qualifier removed from the assigned
// columns. The target is the table that the assignments name, or the first table if none is named.
// An empty result marks a case these forms cannot express: two targets, a target that is not
// listed, or no tables at all.
TEST(MultiTableUpdate, TakesTheFormOfEachEngine) {
    const std::vector<std::string> two = {"[销售送货]", "[销售订货]"};
    const std::string set = "[销售送货].[状态]=[销售订货].[状态],[销售送货].[备注]='a,b=c'";
    const std::string where = "[销售送货].[订货单号]=[销售订货].[销售订货单编号] and [销售订货].[状态]='x'";
    const struct {
        Engine engine;
        std::vector<std::string> tables;
        std::string set;
        std::string where;
        std::string expected;
    } cases[] = {
        {Engine::MySQL, two, set, where, "update [销售送货],[销售订货] set " + set + " where " + where},
        {Engine::PostgreSQL, two, set, where,
         "update [销售送货] set [状态]=[销售订货].[状态],[备注]='a,b=c' from [销售订货] where " + where},
        {Engine::SQLite, two, set, where,
         "update [销售送货] set [状态]=[销售订货].[状态],[备注]='a,b=c' from [销售订货] where " + where},
        // The target is the table the assignments name, wherever it stands.
        {Engine::PostgreSQL,
         {"[a]", "[b]", "[c]"},
         "[b].[x]=[a].[y]",
         "[a].[k]=[b].[k] and [c].[k]=[b].[k]",
         "update [b] set [x]=[a].[y] from [a],[c] where [a].[k]=[b].[k] and [c].[k]=[b].[k]"},
        // Nothing qualified: the first table; a value holding a function call.
        {Engine::SQLite,
         {"[a]", "[b]"},
         "[x]=coalesce([b].[y],'0')",
         "[a].[k]=[b].[k]",
         "update [a] set [x]=coalesce([b].[y],'0') from [b] where [a].[k]=[b].[k]"},
        {Engine::PostgreSQL, {"[a]"}, "[x]='1'", "[k]='2'", "update [a] set [x]='1' where [k]='2'"},
        // One statement cannot change two tables there, nor a table not listed.
        {Engine::PostgreSQL, two, "[销售送货].[状态]='1',[销售订货].[状态]='2'", where, ""},
        {Engine::SQLite, {"[a]", "[b]"}, "[c].[x]='1'", "1=1", ""},
        {Engine::SQLite, {}, "[x]='1'", "1=1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(multi_table_update(c.engine, c.tables, c.set, c.where), c.expected)
            << engine_name(c.engine) << ": " << c.set;
}

} // namespace
} // namespace platform::db
