// The data-access helpers against a real database: the statements they
// build, values that hold quotes, reads that find nothing, the failure
// reports of the writers, the operation log and the date conditions.
#include "tests/common/data_access/data_access_fixture.h"

#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <functional>

namespace data_access_test {
namespace {

using common::DateTime;

// Adds the tables the helpers read. 商品 has text, decimal and date columns so the typing rules
// show. system_dx maps the object 商品 to its table. setup_biaodan gives form 销售订货 a header table in
// [库] and a line table in [表]. list_log receives the operation log.
class DataAccessTest : public DataAccessFixture {
protected:
    void SetUp() override {
        DataAccessFixture::SetUp();
        create_table("商品",
                     {"[商品编号] varchar(40) not null default ''", "[商品名称] varchar(100) not null default ''",
                      "[数量] decimal(18,5)", "[金额] decimal(18,2)", "[日期] date"});
        create_table("system_dx",
                     {"[对象名称] varchar(40) not null default ''", "[数据表] varchar(60) not null default ''"});
        create_table("setup_biaodan", {"[表单名称] varchar(40) not null default ''",
                                       "[库] varchar(60) not null default ''", "[表] varchar(60) not null default ''"});
        create_table("list_log",
                     {"[业务对象] varchar(60) not null default ''", "[业务项目] varchar(60) not null default ''",
                      "[业务内容] varchar(200) not null default ''", "[业务日期] date",
                      "[操作员] varchar(40) not null default ''"});
        exec("insert into [system_dx] ([对象名称],[数据表]) values ('商品','商品')");
        exec("insert into [setup_biaodan] ([表单名称],[库],[表]) values ('销售订货','销售订货','销售订货明细')");
    }

    // sql_values looks at the table's column types, so the quantity given as text is written
    // quoted, or as NULL when it is empty.
    void add_goods(const std::string& code, const std::string& name, const std::string& quantity) {
        ASSERT_TRUE(common::db_insert(
            db(), "商品",
            common::sql_values(db(), "商品", {{"商品编号", code}, {"商品名称", name}, {"数量", quantity}})));
    }
};

// ---- statement texts ----------------------------------------------------------

TEST_F(DataAccessTest, HelpersWriteTheStatementShapesTheirCallersRelyOn) {
    add_goods("A1", "苹果", "2");
    auto& d = db();
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string statement;
    };
    // Each case runs one helper and compares last_statement() with the exact text. Reads select *
    // even for one field, and count and exists use count([ID]). A count or delete with a clause
    // ends in a semicolon, a clause-less count does not, and a sum never does. The cases run in
    // order, so B2 is inserted before it is deleted, and the clause-less delete runs last.
    const std::vector<Case> cases = {
        {"read by key", [&] { common::db_read_field_eq(d, "商品", "商品名称", "商品编号", "A1"); },
         "select * from [商品] where [商品编号]='A1';"},
        {"read by clause", [&] { common::db_read_field_where(d, "商品", "商品名称", "[商品编号]='A1'"); },
         "select * from [商品] where [商品编号]='A1';"},
        {"count with clause ends in a semicolon",
         [&] { common::db_count(d, "商品", common::sql_eq(d, "商品编号", "A1")); },
         "select count([ID]) from [商品] where [商品编号]='A1';"},
        {"count without clause ends with the table", [&] { common::db_count(d, "商品"); },
         "select count([ID]) from [商品]"},
        {"exists", [&] { common::db_exists(d, "商品", "[商品编号]='A1'"); },
         "select count([ID]) from [商品] where [商品编号]='A1';"},
        {"sum has no semicolon", [&] { common::db_sum(d, "商品", "数量"); }, "select sum([数量]) from [商品]"},
        {"sum with clause has no semicolon", [&] { common::db_sum(d, "商品", "数量", "[商品编号]='A1'"); },
         "select sum([数量]) from [商品] where [商品编号]='A1'"},
        {"sum under an alias", [&] { common::db_sum_as(d, "商品", "数量", "总数量", "[商品编号]='A1'"); },
         "select sum([数量]) as [总数量] from [商品] where [商品编号]='A1'"},
        {"update",
         [&] {
             // Numeric values are quoted like text ('3'); only an empty value in a non-text column
             // becomes NULL.
             common::db_update(d, "商品", common::sql_assign(d, "商品", {{"商品名称", "红苹果"}, {"数量", "3"}}),
                               common::sql_eq(d, "商品编号", "A1"));
         },
         "update [商品] set [商品名称]='红苹果',[数量]='3' where [商品编号]='A1';"},
        {"insert",
         [&] { common::db_insert(d, "商品", common::sql_values(d, "商品", {{"商品编号", "B2"}, {"数量", "1.5"}})); },
         "insert into [商品] ([商品编号],[数量]) values ('B2','1.5');"},
        {"delete with clause", [&] { common::db_delete(d, "商品", "[商品编号]='B2'"); },
         "delete from [商品] where [商品编号]='B2';"},
        {"dictionary: object table", [&] { common::object_table_name(d, "商品"); },
         "select * from [system_dx] where [对象名称]='商品';"},
        {"dictionary: header table", [&] { common::header_table_of_form(d, "销售订货"); },
         "select * from [setup_biaodan] where [表单名称]='销售订货';"},
        {"delete without clause", [&] { common::db_delete(d, "商品"); }, "delete from [商品];"},
    };
    for (const auto& c : cases) {
        c.run();
        EXPECT_EQ(common::last_statement(), c.statement) << c.what;
    }
    EXPECT_TRUE(dialogs_.empty());
    // The clause-less delete emptied the table.
    EXPECT_EQ(common::db_count(d, "商品"), "0");
}

// Each comma-separated name is trimmed and bracketed on its own, and an already bracketed name is
// kept. A name containing a closing bracket yields an empty string.
TEST_F(DataAccessTest, TableNamesAreQuotedOneByOne) {
    EXPECT_EQ(common::sql_table("商品"), "[商品]");
    EXPECT_EQ(common::sql_table("销售送货,销售订货"), "[销售送货],[销售订货]");
    EXPECT_EQ(common::sql_table("销售送货, 销售订货"), "[销售送货],[销售订货]");
    EXPECT_EQ(common::sql_table("[商品]"), "[商品]");
    // A name that cannot be quoted safely never reaches a statement as written.
    EXPECT_EQ(common::sql_table("商品] where 1=1 --"), "");
}

// An update over joined tables, as the engine takes it: the order's status
// copied into its deliveries, and only into them.
TEST_F(DataAccessTest, AnUpdateOverJoinedTablesRunsOnEveryEngine) {
    // Sets up three deliveries. S1 joins order D1, whose status is 已处理, so it takes that status
    // and its amount goes from 10 to 11. S2's order fails the status test and S3 has no order, so
    // both stay as inserted.
    create_table("订单", {"[订单号] varchar(20) not null default ''", "[状态] varchar(20) not null default ''"});
    create_table("送货", {"[送货号] varchar(20) not null default ''", "[订单号] varchar(20) not null default ''",
                          "[状态] varchar(20) not null default ''", "[金额] decimal(18,2)"});
    exec("insert into [订单] ([订单号],[状态]) values ('D1','已处理')");
    exec("insert into [订单] ([订单号],[状态]) values ('D2','未处理')");
    exec("insert into [送货] ([送货号],[订单号],[状态],[金额]) values ('S1','D1','待处理','10')");
    exec("insert into [送货] ([送货号],[订单号],[状态],[金额]) values ('S2','D2','待处理','20')");
    exec("insert into [送货] ([送货号],[订单号],[状态],[金额]) values ('S3','D9','待处理','30')");

    // A comma-separated table list asks for a joined update; the assignments and the condition
    // name each column with its table.
    EXPECT_TRUE(common::db_update(db(), "送货,订单", "[送货].[状态]=[订单].[状态],[送货].[金额]=[送货].[金额]+1",
                                  "[送货].[订单号]=[订单].[订单号] and [订单].[状态]=" + db().literal("已处理")))
        << db().last_error() << "\n"
        << common::last_statement();
    std::vector<std::string> shown;
    platform::db::RecordSet records = db().query("select [送货号],[状态],[金额] from [送货] order by [送货号]");
    for (bool more = records.first(); more; more = records.next())
        shown.push_back(records.text("送货号") + " " + records.text("状态") + " " +
                        platform::text::number_text(records.number("金额")));
    EXPECT_EQ(shown, (std::vector<std::string>{"S1 已处理 11", "S2 待处理 20", "S3 待处理 30"}));
    EXPECT_TRUE(dialogs_.empty());

    // Two tables changed at once cannot be one statement everywhere: refused
    // and reported like any failed update, nothing changed.
    if (db().engine() != platform::db::Engine::MySQL) {
        // The refusal counts as a failed update, so exactly one error dialog appears and no
        // delivery gets status 'x'.
        EXPECT_FALSE(common::db_update(db(), "送货,订单", "[送货].[状态]='x',[订单].[状态]='y'",
                                       "[送货].[订单号]=[订单].[订单号]"));
        EXPECT_EQ(dialogs_.size(), 1u);
        EXPECT_EQ(common::db_count(db(), "送货", common::sql_eq(db(), "状态", "x")), "0");
    }
}

// ---- values with quotes ------------------------------------------------------

TEST_F(DataAccessTest, AValueWithQuotesStaysAValueInEveryHelper) {
    // The odd value holds single and double quotes, a backslash, % and _, while the attack value
    // would close the quote if pasted raw. Each read, count, sum and exists below must find
    // exactly the odd row and nothing for the attack.
    const std::string odd = "O'Neil's \"best\" \\ 50% _x";
    const std::string attack = "x' or '1'='1";
    add_goods(odd, odd, "4");
    add_goods("A1", "plain", "1");
    auto& d = db();

    EXPECT_EQ(common::db_read_field_eq(d, "商品", "商品名称", "商品编号", odd), odd);
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "商品名称", "商品编号", attack), "");
    EXPECT_EQ(common::db_read_field_where(d, "商品", "商品编号", common::sql_eq(d, "商品名称", odd)), odd);
    EXPECT_EQ(common::db_count(d, "商品", common::sql_eq(d, "商品编号", odd)), "1");
    EXPECT_EQ(common::db_count(d, "商品", common::sql_eq(d, "商品编号", attack)), "0");
    EXPECT_TRUE(common::db_exists(d, "商品", common::sql_eq(d, "商品编号", odd)));
    EXPECT_FALSE(common::db_exists(d, "商品", common::sql_eq(d, "商品编号", attack)));
    EXPECT_DOUBLE_EQ(common::db_sum(d, "商品", "数量", common::sql_eq(d, "商品编号", odd)), 4);
    EXPECT_DOUBLE_EQ(common::db_sum_as(d, "商品", "数量", "总数量", common::sql_eq(d, "商品编号", odd)), 4);
    EXPECT_EQ(common::object_table_name(d, attack), "");

    // The new name adds more quotes; only the odd row changes, and A1 keeps its name.
    const std::string renamed = odd + " 'again'";
    ASSERT_TRUE(common::db_update(d, "商品", common::sql_assign(d, "商品", {{"商品名称", renamed}}),
                                  common::sql_eq(d, "商品编号", odd)));
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "商品名称", "商品编号", odd), renamed);
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "商品名称", "商品编号", "A1"), "plain");

    ASSERT_TRUE(common::db_delete(d, "商品", common::sql_eq(d, "商品编号", odd)));
    EXPECT_EQ(common::db_count(d, "商品"), "1");
    EXPECT_TRUE(dialogs_.empty());
}

// Empty values in decimal and date columns are written as NULL, while an empty text value stays
// ''. A NULL then reads back as an empty string and sums as 0.
TEST_F(DataAccessTest, EmptyValuesOfNonTextColumnsAreStoredAsNull) {
    auto& d = db();
    ASSERT_TRUE(common::db_insert(
        d, "商品", common::sql_values(d, "商品", {{"商品编号", "E1"}, {"数量", ""}, {"金额", ""}, {"日期", ""}})));
    EXPECT_EQ(common::last_statement(),
              "insert into [商品] ([商品编号],[数量],[金额],[日期]) values ('E1',NULL,NULL,NULL);");
    ASSERT_TRUE(common::db_update(d, "商品", common::sql_assign(d, "商品", {{"数量", ""}, {"商品名称", ""}}),
                                  common::sql_eq(d, "商品编号", "E1")));
    EXPECT_EQ(common::last_statement(), "update [商品] set [数量]=NULL,[商品名称]='' where [商品编号]='E1';");
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "数量", "商品编号", "E1"), "");
    EXPECT_DOUBLE_EQ(common::db_sum(d, "商品", "数量"), 0);
    EXPECT_TRUE(dialogs_.empty());
}

// A batch writes the rows of one column list in one statement, in the order
// they were added: a row of other columns starts a statement of its own, and
// a row of the first columns after it another one. A row that names fewer
// of the last row's columns joins it, the others empty as the schema's
// defaults leave them ('' in a text column, NULL in any other).
TEST_F(DataAccessTest, ABatchWritesEachRunOfOneColumnListInOneStatement) {
    // P1 and P2' share [商品编号],[数量] and form one statement, with the quote doubled and the empty
    // quantity as NULL. P3's other column list starts a second statement and P4 a third. P5 and
    // the quantity-only row name subsets of P4's list, so they join it with 数量 NULL and 商品编号 ''
    // respectively. That makes three NULL quantities: P2', P3 and P5.
    auto& d = db();
    common::InsertBatch batch("商品");
    batch.add(d, {{"商品编号", "P1"}, {"数量", "1"}});
    batch.add(d, {{"商品编号", "P2'"}, {"数量", ""}});
    batch.add(d, {{"商品编号", "P3"}, {"商品名称", "梨"}});
    batch.add(d, {{"商品编号", "P4"}, {"数量", "4"}});
    batch.add(d, {{"商品编号", "P5"}});
    batch.add(d, {{"数量", "6"}});
    // Records every statement the database runs from here on, so the three statements of write()
    // can be compared.
    platform::db::StatementCapture capture;
    ASSERT_TRUE(batch.write(d));
    // A successful write leaves the batch empty.
    EXPECT_TRUE(batch.empty());
    const std::vector<std::string> expected = {
        "insert into [商品] ([商品编号],[数量]) values ('P1','1'),('P2''',NULL);",
        "insert into [商品] ([商品编号],[商品名称]) values ('P3','梨');",
        "insert into [商品] ([商品编号],[数量]) values ('P4','4'),('P5',NULL),('','6');",
    };
    EXPECT_EQ(capture.statements(), expected);
    EXPECT_EQ(common::db_count(d, "商品"), "6");
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "数量", "商品编号", "P2'"), "");
    EXPECT_EQ(common::db_count(d, "商品", "[数量] is null"), "3");
    EXPECT_EQ(common::db_count(d, "商品", "[商品编号]=''"), "1");
    EXPECT_TRUE(dialogs_.empty());
}

// ---- reads that find nothing -----------------------------------------------------

TEST_F(DataAccessTest, ReadsThatFindNothingReadEmptyAndReportNothing) {
    // header_table_of_form returns the form row's [库] and line_table_of_form its [表]; an unknown
    // form gives empty text. Sums over no rows are 0, and a count over an empty table is "0".
    auto& d = db();
    EXPECT_EQ(common::db_read_field_eq(d, "商品", "商品名称", "商品编号", "none"), "");
    EXPECT_EQ(common::object_table_name(d, "供应商"), "");
    EXPECT_EQ(common::header_table_of_form(d, "销售订货"), "销售订货");
    EXPECT_EQ(common::line_table_of_form(d, "销售订货"), "销售订货明细");
    EXPECT_EQ(common::header_table_of_form(d, "商品入库"), "");
    EXPECT_DOUBLE_EQ(common::db_sum(d, "商品", "数量"), 0);
    EXPECT_DOUBLE_EQ(common::db_sum_as(d, "商品", "数量", "总数量"), 0);
    EXPECT_EQ(common::db_count(d, "商品"), "0");
    EXPECT_FALSE(common::db_exists(d, "商品", "[商品编号]='none'"));

    // A statement that fails reads as empty, and a failed read is neither
    // logged nor shown.
    EXPECT_EQ(common::db_read_field_where(d, "没有的表", "x", "[a]='1'"), "");
    // A failed count reads "" rather than "0", so a caller can tell a failure from an empty table.
    EXPECT_EQ(common::db_count(d, "没有的表"), "");
    EXPECT_DOUBLE_EQ(common::db_sum(d, "没有的表", "x"), 0);
    EXPECT_FALSE(common::db_exists(d, "没有的表", "[a]='1'"));
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_TRUE(error_log().empty());
}

// Only an empty result or a failed query has no rows; the cursor position does not matter.
TEST_F(DataAccessTest, RecordSetHasRowsOnlyWhenItHoldsOne) {
    auto& d = db();
    EXPECT_FALSE(common::recordset_has_rows(d.query("select * from [商品]")));
    EXPECT_FALSE(common::recordset_has_rows(d.query("select * from [没有的表]")));
    add_goods("A1", "苹果", "1");
    platform::db::RecordSet records = d.query("select * from [商品]");
    EXPECT_TRUE(common::recordset_has_rows(records));
    records.next();
    ASSERT_TRUE(records.at_end());
    EXPECT_TRUE(common::recordset_has_rows(records)); // past the end, but not empty
}

// ---- failed writes -------------------------------------------------------------------

TEST_F(DataAccessTest, FailedWritesAreLoggedAndOnlyUpdateAndInsertShowTheDialog) {
    // Each case targets a missing table so the write fails, and each must add exactly one
    // error-log record with the helper's message and the fixture's login. Insert and update also
    // raise the SQL-error dialog with the fixed problem text and the statement. Delete only logs,
    // though its statement is still what last_statement() returns.
    const std::string problem = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。";
    auto& d = db();
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string log;
        std::string statement;
        bool dialog;
    };
    const std::vector<Case> cases = {
        {"insert", [&] { return common::db_insert(d, "没有的表", "([a]) values ('1')"); },
         "对数据表没有的表保存数据记录时操作错误！保存数据", "insert into [没有的表] ([a]) values ('1');", true},
        {"update", [&] { return common::db_update(d, "没有的表", "[a]='1'", "[b]='2'"); },
         "对数据表没有的表改记录时操作错误！改数据记录", "update [没有的表] set [a]='1' where [b]='2';", true},
        {"delete", [&] { return common::db_delete(d, "没有的表", "[b]='2'"); },
         "删除数据表没有的表条件数据记录时操作错误！条件：[b]='2'", "delete from [没有的表] where [b]='2';", false},
        {"delete without clause", [&] { return common::db_delete(d, "没有的表"); },
         "删除数据表没有的表条件数据记录时操作错误！条件：", "delete from [没有的表];", false},
    };
    for (const auto& c : cases) {
        dialogs_.clear();
        // Counted before each call because the log file still holds the records of earlier cases.
        const std::size_t logged = error_log().size();
        EXPECT_FALSE(c.run()) << c.what;
        const auto log = error_log();
        ASSERT_EQ(log.size(), logged + 1) << c.what;
        EXPECT_EQ(log.back().message, c.log) << c.what;
        EXPECT_EQ(log.back().login_name, login_name) << c.what;
        if (c.dialog) {
            ASSERT_EQ(dialogs_.size(), 1u) << c.what;
            EXPECT_EQ(dialogs_[0].message, problem) << c.what;
            EXPECT_EQ(dialogs_[0].statement, c.statement) << c.what;
        } else {
            EXPECT_TRUE(dialogs_.empty()) << c.what;
            EXPECT_EQ(common::last_statement(), c.statement) << c.what;
        }
    }
    // None of these failures reaches the message-box prompter; the dialog hook is the only thing
    // shown.
    EXPECT_TRUE(prompter_.shown().empty());
}

// ---- operation log ---------------------------------------------------------------------

TEST_F(DataAccessTest, OperationLogRowCarriesTodayAndTheOperator) {
    // Times taken before and after bracket the write, so the stored day may match either one if
    // the day changes during the call.
    const DateTime before = common::now_local();
    common::write_operation_log(db(), "C001", "销售订货", "销售订货单编号：XS0001 'quoted'");
    const DateTime after = common::now_local();

    const std::string statement = common::last_statement();
    // rfind with position 0 is a prefix test: the statement must start with the full column list
    // in this order.
    EXPECT_EQ(
        statement.rfind("insert into [list_log] ([业务对象],[业务项目],[业务内容],[业务日期],[操作员]) values (", 0),
        0u)
        << statement;
    auto records = db().query("select * from [list_log]");
    ASSERT_EQ(records.row_count(), 1u);
    EXPECT_EQ(records.text("业务对象"), "C001");
    EXPECT_EQ(records.text("业务项目"), "销售订货");
    EXPECT_EQ(records.text("业务内容"), "销售订货单编号：XS0001 'quoted'");
    EXPECT_EQ(records.text("操作员"), login_name);
    const auto stored = common::parse_datetime(records.text("业务日期"));
    ASSERT_TRUE(stored) << records.text("业务日期");
    EXPECT_TRUE(common::sql_date_text(*stored) == common::sql_date_text(before) ||
                common::sql_date_text(*stored) == common::sql_date_text(after));
    // The DATE column is written zero-padded, like every date in a statement.
    EXPECT_NE(statement.find("'" + common::sql_date_text(*stored) + "'"), std::string::npos) << statement;
    EXPECT_TRUE(dialogs_.empty());
}

TEST_F(DataAccessTest, OperationLogThatCannotBeWrittenIsReportedLikeAnyInsert) {
    // With list_log dropped the log insert fails, which raises one dialog and writes one error
    // record naming list_log.
    exec("drop table [list_log]");
    common::write_operation_log(db(), "C001", "销售订货", "x");
    EXPECT_EQ(dialogs_.size(), 1u);
    const auto log = error_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "对数据表list_log保存数据记录时操作错误！保存数据");
}

// ---- date conditions -----------------------------------------------------------------

TEST_F(DataAccessTest, DateConditionQuotesFollowTheDatabaseKind) {
    // The kind written to the connection file picks the quoting: kind 5 wraps the value in #, and
    // kinds 0, 4 and 7 in single quotes. with_time 1 writes date and time, while 0 or none writes
    // only the date. time_only 1 gives only the time when with_time is 1, but the date when
    // with_time is 2. The operator defaults to =, and single-digit month, day and time parts gain
    // a leading zero.
    const DateTime at{2009, 3, 7, 9, 5, 3};
    struct Case {
        const char* kind;
        const char* column;
        std::optional<int> with_time;
        std::optional<std::string> op;
        std::optional<int> time_only;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"0", "日期", std::nullopt, std::nullopt, std::nullopt, "[日期]='2009-03-07'"},
        {"4", "日期", 0, std::string(">="), std::nullopt, "[日期]>='2009-03-07'"},
        {"7", "时间", 1, std::string("<"), std::nullopt, "[时间]<'2009-03-07 09:05:03'"},
        {"0", "时间", 1, std::nullopt, 1, "[时间]='09:05:03'"},
        {"0", "时间", 2, std::nullopt, 1, "[时间]='2009-03-07'"},
        {"5", "时间", 1, std::string(">="), std::nullopt, "[时间]>=#2009-03-07 09:05:03#"},
        {"5", "日期", std::nullopt, std::nullopt, std::nullopt, "[日期]=#2009-03-07#"},
        {"5", "时间", 1, std::string("<="), 1, "[时间]<=#09:05:03#"},
    };
    for (const auto& c : cases) {
        // The connection file is rewritten for every case, and each expectation depends on the
        // kind just written.
        write_connection_kind(c.kind);
        EXPECT_EQ(common::sql_date_condition(db(), c.column, at, c.with_time, c.op, c.time_only), c.expected)
            << "kind " << c.kind;
    }
}

// Of the four inserted days, march7 and the two later ones pass >=, giving 3. Only the equal day
// passes =, and only the February day passes <.
TEST_F(DataAccessTest, DateConditionComparesDatesCorrectlyInTheDatabase) {
    auto& d = db();
    for (const char* day : {"2009-02-28", "2009-03-07", "2009-10-01", "2010-01-05"})
        ASSERT_TRUE(common::db_insert(d, "商品", common::sql_values(d, "商品", {{"商品编号", day}, {"日期", day}})));
    const DateTime march7{2009, 3, 7};
    // Unpadded dates would compare as texts ('2009-10-01' < '2009-3-7') on
    // engines that keep dates as text.
    EXPECT_EQ(common::db_count(d, "商品", common::sql_date_condition(d, "日期", march7, std::nullopt, ">=")), "3");
    EXPECT_EQ(common::db_count(d, "商品", common::sql_date_condition(d, "日期", march7)), "1");
    EXPECT_EQ(common::db_count(d, "商品", common::sql_date_condition(d, "日期", march7, std::nullopt, "<")), "1");
}

} // namespace
} // namespace data_access_test
