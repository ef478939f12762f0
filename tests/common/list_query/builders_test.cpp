// The condition builders are pure text: one table of outputs per engine.
#include "common/list_query.h"

#include <gtest/gtest.h>

namespace {

using common::DateRangeOptions;
using common::DateTime;
using platform::db::Engine;

// Every field of `from` below ten tests zero padding, so 2009-3-7 9:05:03 must print as 2009-03-07
// 09:05:03, while `to` has two-digit fields throughout.
const DateTime from{2009, 3, 7, 9, 5, 3};
const DateTime to{2009, 3, 9, 18, 0, 0};

// Each case calls sql_date_range_condition with the same column text and moments, and default
// options give a date-only pair of >= and <= comparisons joined by and.
TEST(ConditionBuilders, DatesAreZeroPaddedAndQuotedPerEngine) {
    struct Case {
        Engine engine;
        DateRangeOptions options;
        std::string expected;
    };
    // with_time adds the clock time, and time_only together with with_time keeps the time alone;
    // between swaps the two comparisons for one between test, and strict replaces the operators
    // with the given texts.
    DateRangeOptions with_time;
    with_time.with_time = 1;
    DateRangeOptions time_only;
    time_only.with_time = 1;
    time_only.time_only = 1;
    DateRangeOptions between;
    between.between = 1;
    DateRangeOptions strict;
    strict.from_operator = ">";
    strict.to_operator = "<";
    // Access delimits its literals with # where SQLite, MySQL and PostgreSQL use single quotes.
    const Case cases[] = {
        {Engine::SQLite, {}, "T.[D]>='2009-03-07' and T.[D]<='2009-03-09'"},
        {Engine::MySQL, {}, "T.[D]>='2009-03-07' and T.[D]<='2009-03-09'"},
        {Engine::PostgreSQL, {}, "T.[D]>='2009-03-07' and T.[D]<='2009-03-09'"},
        {Engine::Access, {}, "T.[D]>=#2009-03-07# and T.[D]<=#2009-03-09#"},
        {Engine::SQLite, with_time, "T.[D]>='2009-03-07 09:05:03' and T.[D]<='2009-03-09 18:00:00'"},
        {Engine::PostgreSQL, time_only, "T.[D]>='09:05:03' and T.[D]<='18:00:00'"},
        {Engine::MySQL, between, "T.[D] between '2009-03-07' and '2009-03-09'"},
        {Engine::SQLite, strict, "T.[D]>'2009-03-07' and T.[D]<'2009-03-09'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::db::engine_name(c.engine) + std::string(" ") + c.expected);
        EXPECT_EQ(common::sql_date_range_condition(c.engine, "T.[D]", from, to, c.options), c.expected);
    }
    // sql_bracket_range_condition brackets a bare name itself, Chinese text included, and a name
    // holding ] makes it return an empty string rather than a condition.
    EXPECT_EQ(common::sql_bracket_range_condition(Engine::SQLite, "结帐日期", from, to),
              "[结帐日期]>='2009-03-07' and [结帐日期]<='2009-03-09'");
    EXPECT_EQ(common::sql_bracket_range_condition(Engine::SQLite, "bad]name", from, to), "");
    // sql_date_compare_condition defaults to = against a date-only literal, and with 1, ">=", 1
    // the Access case compares against a time-only literal.
    EXPECT_EQ(common::sql_date_compare_condition(Engine::SQLite, "T.[D]", from), "T.[D]='2009-03-07'");
    EXPECT_EQ(common::sql_date_compare_condition(Engine::Access, "T.[t]", from, 1, ">=", 1), "T.[t]>=#09:05:03#");
}

// The substring length is the group's character count, so 门店 gives 2 though it spans more bytes in
// UTF-8; the function name follows the engine, and qualify prefixes the column with [T].
TEST(ConditionBuilders, TheGroupPrefixCountsCharactersAndUsesTheEnginesSubstring) {
    struct Case {
        Engine engine;
        std::string group;
        bool qualify;
        std::string expected;
    };
    const Case cases[] = {
        {Engine::SQLite, "A", false, " and substr([K],1,1)='A' "},
        {Engine::PostgreSQL, "AB", true, " and substr([T].[K],1,2)='AB' "},
        {Engine::MySQL, "AB", false, " and substring([K],1,2)='AB' "},
        {Engine::Access, "AB", false, " and mid([K],1,2)='AB' "},
        {Engine::SQLite, "门店", false, " and substr([K],1,2)='门店' "},
        {Engine::MySQL, "a'b\\", false, " and substring([K],1,4)='a''b\\\\' "},
        {Engine::SQLite, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(common::group_prefix_condition(c.engine, "K", c.group, "T", c.qualify), c.expected);
    }
}

TEST(ConditionBuilders, ColumnKinds) {
    struct Case {
        const char* name;
        bool numeric;
        bool date;
    };
    const Case cases[] = {
        {"金额", true, false},      {"单价", true, false},      {"商品编号", false, false},
        {"数量编号", false, false}, {"客户名称", false, false}, {"ID", true, false},
        {"结帐日期", false, true},  {"结帐时间", false, true},  {"备注", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::is_numeric_column(c.name), c.numeric);
        EXPECT_EQ(common::is_date_column(c.name), c.date);
    }
}

// qualify_condition_columns prefixes each bracketed name outside quotes with [T]., but leaves
// brackets inside a literal untouched, even after a doubled quote; already qualified names and
// unbracketed text stay as given.
TEST(ConditionBuilders, ConditionsAreQualifiedOutsideTheirLiterals) {
    struct Case {
        std::string condition;
        std::string expected;
    };
    const Case cases[] = {
        {"[状态]='已结帐'", "[T].[状态]='已结帐'"},
        {" and [状态]='[x]' and [a]='b'", " and [T].[状态]='[x]' and [T].[a]='b'"},
        {" and [状态]='it''s [x]'", " and [T].[状态]='it''s [x]'"},
        {"T.[状态]='已结帐'", "T.[状态]='已结帐'"},
        {"a=1", "a=1"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(common::qualify_condition_columns("T", c.condition), c.expected);
}

// The password p;w}d is wrapped in braces with its } doubled, so neither ; nor } ends the value;
// kinds 0 and 9 share the MySQL text, and kind 4 returns the database argument alone.
TEST(ConditionBuilders, ConnectionTextsBraceThePassword) {
    struct Case {
        std::string kind;
        std::string expected;
    };
    const Case cases[] = {
        {"0", "DRIVER={MySQL ODBC 3.51 Driver};SERVER=h;DATABASE=d;UID=u;PWD={p;w}}d};PORT=3306;"},
        {"9", "DRIVER={MySQL ODBC 3.51 Driver};SERVER=h;DATABASE=d;UID=u;PWD={p;w}}d};PORT=3306;"},
        {"1", "DRIVER={SQL Server};SERVER=h;DATABASE=d;UID=u;PWD={p;w}}d};PORT=3306;"},
        {"3", "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=h;DATABASE=d;PROTOCOL=TCPIP;UID=u;PWD={p;w}}d};PORT=3306;"},
        {"4", "d"},
        {"7", "DRIVER={PostgreSQL ANSI};DATABASE=d;SERVER=h;PORT=3306;UID=u;PWD={p;w}}d};"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(common::connection_string_for(c.kind, "h", "d", "u", "p;w}d", "3306"), c.expected);
    }
    // For kind 6 the DBQ is the folder of the database path, and an empty password still gets its
    // braces.
    EXPECT_EQ(common::connection_string_for("6", "", "C:\\data\\shop.dbf", "", "", ""),
              "ODBC;DBQ=C:\\data\\;Driver={Microsoft dBASE Driver (*.dbf)};Pwd={};");
}

} // namespace
