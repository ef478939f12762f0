// The configured-list engine on a small shop: the header and line searches, the
// role's group, and the column catalogue in the table's own order.
#include "common/configuration.h"
#include "common/data_access.h"
#include "common/list_query.h"
#include "tests/common/choosers/chooser_fixture.h"
#include "tests/support/statement_plans.h"

#include <gtest/gtest.h>

namespace {

using chooser_test::ChooserHome;
using common::ConfiguredListRequest;
using platform::ui::ListModel;

class ConfiguredList : public ChooserHome {
protected:
    void SetUp() override {
        ChooserHome::SetUp();
        if (HasFatalFailure()) return;
        line("JZ001", "010101", "惠民矿泉水");
        line("JZ004", "010102", "惠民可乐");
        line("JZ006", "990002", "百分百XX果汁");
    }

    void line(const std::string& number, const std::string& code, const std::string& name) {
        insert("客户结帐明细",
               {{"客户结帐单编号", number}, {"商品编号", code}, {"商品名称", name}, {"数量", "1"}, {"金额", "12.50"}});
    }

    ConfiguredListRequest request(const std::string& keyword, int days_back = 0) {
        ConfiguredListRequest r;
        r.form_name = "客户结帐";
        r.from = common::add_days(common::now_local(), -days_back);
        r.to = common::now_local();
        r.keyword = keyword;
        r.status_column = "状态";
        r.status_value = "已结帐";
        r.extra_condition = " and " + common::sql_eq(db(), "结帐类型", "销售商品");
        return r;
    }

    ListModel list_;
};

TEST_F(ConfiguredList, AKeywordWidensToTheLineTableOnlyWhenTheListedColumnsFindNothing) {
    struct Case {
        std::string keyword;
        int days_back;
        int searches;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"", 0, 1, {"JZ001", "JZ005", "JZ006"}},      // no keyword: one statement
        {"幼儿园", 0, 1, {"JZ001"}},                  // a listed column matches
        {"惠民矿泉水", 0, 2, {"JZ001"}},              // only a line exactly
        {"010102", 10, 2, {"JZ004"}},                 // exact code, older checkout
        {"矿泉", 0, 2, {"JZ001"}},                    // only a line as a substring
        {"XX果", 0, 2, {"JZ006"}},
        {"_X", 0, 2, {}},                             // "_" is no wildcard
        {"没有的", 0, 2, {}},                         // nowhere: the lines asked once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        ConfiguredListRequest r = request(c.keyword, c.days_back);
        const common::ConfiguredListResult result = common::load_configured_list(db(), list_, r);
        EXPECT_EQ(result.searches, c.searches);
        EXPECT_EQ(numbers(list_), c.numbers);
        EXPECT_EQ(result.rows, static_cast<int>(c.numbers.size()));
        EXPECT_TRUE(list_.visible());
        // The form definition's columns come back to the caller.
        EXPECT_EQ(r.date_column, "结帐日期");
        EXPECT_EQ(r.key_column, "客户结帐单编号");
    }
    // The configured columns, row numbers from 1 and the record's [ID].
    ConfiguredListRequest r = request("矿泉");
    common::load_configured_list(db(), list_, r);
    ASSERT_EQ(list_.row_count(), 1);
    EXPECT_EQ(list_.column_title(0), "*");
    EXPECT_EQ(list_.column_title(1), "客户结帐单编号");
    EXPECT_EQ(list_.row_title(0), "1");
    EXPECT_EQ(std::to_string(list_.item(0)), id_of("JZ001"));
    EXPECT_EQ(list_.cell(0, "客户名称"), "阳光幼儿园");
}

// The lines are asked once, and a line that holds the keyword exactly wins
// over one that holds it as a part, read whole or a page at a time: the
// exact match JZ004 comes after the part in JZ001 in number order, and a
// page of one row still shows it. A later page runs the search the first
// one found.
TEST_F(ConfiguredList, AnExactLineMatchWinsOverAPartInOneSearchOfTheLines) {
    line("JZ001", "010109", "惠民可乐零度");
    struct Case {
        std::string keyword;
        long long limit;
        std::vector<std::string> numbers;
        int step;
    };
    const Case cases[] = {
        {"惠民可乐", -1, {"JZ004"}, 1},   {"惠民可乐", 1, {"JZ004"}, 1},       {"惠民可乐", 2, {"JZ004"}, 1},
        {"惠民可乐零", -1, {"JZ001"}, 2}, {"惠民", -1, {"JZ001", "JZ004"}, 2}, {"惠民", 1, {"JZ001"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword + " " + std::to_string(c.limit));
        ConfiguredListRequest r = request(c.keyword, 10);
        r.order_by = {{"客户结帐单编号", false}};
        r.limit = c.limit;
        const common::ConfiguredListResult result = common::load_configured_list(db(), list_, r);
        EXPECT_EQ(result.searches, 2);
        EXPECT_EQ(numbers(list_), c.numbers);
        EXPECT_EQ(r.step, c.step);
    }
    ConfiguredListRequest next = request("惠民", 10);
    next.order_by = {{"客户结帐单编号", false}};
    next.limit = 1;
    next.offset = 1;
    next.step = 2;
    const common::ConfiguredListResult result = common::load_configured_list(db(), list_, next);
    EXPECT_EQ(result.searches, 1);
    EXPECT_EQ(numbers(list_), std::vector<std::string>{"JZ004"});
    EXPECT_EQ(list_.row_title(0), "2");
}

// A keyword no line holds asks the lines once for the whole range, as one
// statement whose plan runs no question per document: with a few
// documents as with many, the header's statement and one of the lines.
TEST_F(ConfiguredList, TheLinesAreAskedOnceWhateverTheNumberOfDocuments) {
    for (int documents : {0, 4}) {
        SCOPED_TRACE(documents);
        for (int i = 0; i < documents; ++i) {
            const std::string number = "JZ10" + std::to_string(i);
            checkout(number, "已结帐", "销售商品", common::sql_date_text(common::now_local()), "阳光幼儿园",
                     "SH10" + std::to_string(i), "主仓库");
            line(number, "01010" + std::to_string(i), "惠民矿泉水");
        }
        for (const long long limit : {-1LL, 2LL}) {
            ConfiguredListRequest r = request("没有的", 10);
            r.order_by = {{"客户结帐单编号", false}};
            r.limit = limit;
            const common::ConfiguredListResult result = common::load_configured_list(db(), list_, r);
            EXPECT_EQ(result.rows, 0);
            ASSERT_EQ(result.statements.size(), 2u);
            EXPECT_EQ(testsupport::plans::per_row_subqueries(db(), result.statements[1]), 0) << result.statements[1];
        }
    }
}

TEST_F(ConfiguredList, ANonAdministratorRoleSeesTheDocumentsOfItsGroup) {
    struct Case {
        std::string group;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"", {"JZ001", "JZ005", "JZ006"}},
        {"J", {"JZ001", "JZ005", "JZ006"}},     // a one-character group too
        {"JZ00", {"JZ001", "JZ005", "JZ006"}},
        {"JZ005", {"JZ005"}},
        {"JZ005.", {"JZ005"}},                  // numbers begin with the group without its "."
        {".", {"JZ001", "JZ005", "JZ006"}},     // "." is no group
        {"X", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_TRUE(db().execute("delete from setup_biaodan_z_js"));
        if (!c.group.empty())
            insert("setup_biaodan_z_js",
                   {{"角色策略", db::cashier_role}, {"业务名称", "客户结帐"}, {"分组号", c.group}});
        // The role's groups are kept for the session: a change is seen after a sign-in.
        common::refresh_configuration();
        ConfiguredListRequest r = request("");
        common::load_configured_list(db(), list_, r);
        EXPECT_EQ(numbers(list_), c.numbers);
        // The administrator is never restricted.
        r.role = "管理员";
        common::load_configured_list(db(), list_, r);
        EXPECT_EQ(numbers(list_), (std::vector<std::string>{"JZ001", "JZ005", "JZ006"}));
    }
    // The group in the widened search, with qualified names.
    ASSERT_TRUE(db().execute("delete from setup_biaodan_z_js"));
    insert("setup_biaodan_z_js", {{"角色策略", db::cashier_role}, {"业务名称", "客户结帐"}, {"分组号", "JZ006"}});
    common::refresh_configuration();
    ConfiguredListRequest r = request("果汁");
    const common::ConfiguredListResult result = common::load_configured_list(db(), list_, r);
    EXPECT_EQ(numbers(list_), std::vector<std::string>{"JZ006"});
    EXPECT_EQ(result.searches, 2);
}

TEST_F(ConfiguredList, AKeywordWithNoSearchableListedColumnGoesStraightToTheLines) {
    ASSERT_TRUE(db().execute("delete from setup_biaodan_zdy where [业务名称]='客户结帐'"));
    insert("setup_biaodan_zdy",
           {{"业务名称", "客户结帐"}, {"序号", "1"}, {"列表字段", "应收帐款"}, {"显示长度", "80"}});
    ConfiguredListRequest r = request("惠民矿泉水");
    const common::ConfiguredListResult result = common::load_configured_list(db(), list_, r);
    for (const std::string& statement : result.statements) EXPECT_EQ(statement.find("()"), std::string::npos);
    ASSERT_EQ(list_.row_count(), 1);
    EXPECT_EQ(std::to_string(list_.item(0)), id_of("JZ001"));
    EXPECT_EQ(list_.cell(0, "应收帐款").substr(0, 4), "12.5");
}

TEST_F(ConfiguredList, TheCatalogueGivesTheColumnsInTheTablesOwnOrder) {
    std::vector<std::string> names;
    ASSERT_EQ(common::table_column_names(db(), "客户结帐_sk", "", names, true), 8);
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "客户结帐单编号", "收款日期", "收款金额", "收付方式", "摘要",
                                               "结转状态", "会员编号"}));
    // "_" in a name is no pattern: 客户结帐_sk is not 客户结帐Xsk, and a
    // table that does not exist has no columns.
    EXPECT_EQ(common::table_column_names(db(), "客户结帐_s", "", names, true), 0);
    EXPECT_TRUE(names.empty());
    // A closed component opens its own connection from lib/Connect.dat,
    // the password braced.
    platform::db::Database closed;
    EXPECT_EQ(common::table_column_names(closed, "客户结帐_sk", "", names, true), 8);
    EXPECT_EQ(names.back(), "会员编号");
    // Without the fill flag only the count.
    names = {"kept"};
    EXPECT_EQ(common::table_column_names(db(), "客户结帐明细", "", names, false), 15);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

} // namespace
