// The chooser routines without a display: document rights, pick-list
// combos, the keyword list, the document list and its reply.
#include "chooser_fixture.h"
#include "common/error_log.h"
#include "common/grid_loader.h"
#include "platform/db/database.h"
#include "platform/db/link_faults.h"

namespace chooser_test {
namespace {

using common::DocumentQuery;
using platform::ui::ListModel;

// Builds a document query whose from and to are both the current local time, with optional keyword
// and warehouse. The list test gets fewer documents from it than from a range starting ten days
// back, and an empty warehouse lists more than "门店仓", so an empty field narrows nothing.
DocumentQuery today_query(const std::string& keyword = {}, const std::string& warehouse = {}) {
    DocumentQuery query;
    query.from = query.to = common::now_local();
    query.keyword = keyword;
    query.warehouse = warehouse;
    return query;
}

using DocumentRights = ChooserHome;

// Each case makes the login the current user, clears the prompter, then checks the returned right
// and the prompts together. A grant shows nothing; a refusal shows exactly "无操作权限！" as a warning.
// 管理员 is granted even change-status and delete. 收银员 is refused every kind but open and print on
// 客户结帐, and anything on 销售订货. 仓管 is refused both kinds tried.
TEST_F(DocumentRights, TheAdministratorAlwaysMayOtherRolesByTheirRightsRow) {
    // The cashier's row grants opening and printing 客户结帐, nothing else.
    struct Case {
        const char* login;
        const char* form;
        int kind;
        bool allowed;
    };
    const Case cases[] = {
        {"管理员", "客户结帐", common::right_change_status, true},
        {"管理员", "销售订货", common::right_delete, true},
        {"VARENTIS", "销售订货", common::right_open, true},
        {"收银员", "客户结帐", common::right_open, true},
        {"收银员", "客户结帐", common::right_print, true},
        {"收银员", "客户结帐", common::right_delete, false},
        {"收银员", "客户结帐", common::right_change_status, false},
        {"收银员", "销售订货", common::right_open, false},
        {"仓管", "客户结帐", common::right_open, false},
        {"仓管", "客户结帐", common::right_print, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.form + " " + std::to_string(c.kind));
        write_user(c.login);
        // Cleared on each pass so that message_texts() holds only this case's prompts.
        prompter_.clear();
        EXPECT_EQ(common::check_document_right(db(), c.form, c.kind), c.allowed);
        EXPECT_EQ(message_texts(), c.allowed ? std::vector<std::string>{} : std::vector<std::string>{"无操作权限！"});
        if (!c.allowed) {
            EXPECT_EQ(prompter_.messages()[0].icon, platform::ui::MessageIcon::Warning);
        }
    }
}

// The link to the server is lost and cannot be made again while the rights
// are checked: what could not be read is no refusal. The cashier hears that
// the server is out of reach, not that the role lacks the right; once it
// answers again the same check passes.
TEST_F(DocumentRights, ARightThatCannotBeReadIsAConnectionFailure) {
    write_user("收银员");
    // Captured by reference, because the relink hook reads it on each attempt; clearing it below
    // lets a reconnect through.
    bool refusing = true;
    platform::db::set_relink_refusal_hook([&] { return refusing; });
    // Forces the next commit to fail as if the link dropped before it. That failure is what leaves
    // db().link_lost() true for the check below. The hook is reset right after, so only that one
    // commit fails.
    platform::db::set_commit_fault_hook([] { return platform::db::CommitFault::lost_before; });
    ASSERT_TRUE(db().begin());
    EXPECT_FALSE(db().commit());
    platform::db::set_commit_fault_hook({});
    ASSERT_TRUE(db().link_lost());
    prompter_.clear();
    // With the link lost and relinking refused, the check returns false. It reports
    // connection_lost_message, not the missing-right warning.
    EXPECT_FALSE(common::check_document_right(db(), "客户结帐", common::right_open));
    EXPECT_EQ(message_texts(), std::vector<std::string>{common::connection_lost_message});

    // Relinking is allowed again, and the same check now succeeds. So the check reconnects rather
    // than staying failed.
    refusing = false;
    platform::db::set_relink_refusal_hook({});
    prompter_.clear();
    EXPECT_TRUE(common::check_document_right(db(), "客户结帐", common::right_open));
    EXPECT_TRUE(message_texts().empty());
}

// The role 店长' carries a quote, and its rights row marks only 删除 with √. Delete is granted and
// print refused, so the lookup matched that exact row rather than failing on the quote.
TEST_F(DocumentRights, TheRightsRowIsLookedUpForTheRoleAsTyped) {
    // A role holding a quote is only a value.
    add_account("o'neil", "1", "店长'");
    insert("guize_cl_yw", {{"角色", "店长'"}, {"业务名称", "客户结帐"}, {"删除", "√"}});
    write_user("o'neil");
    EXPECT_TRUE(common::check_document_right(db(), "客户结帐", common::right_delete));
    EXPECT_FALSE(common::check_document_right(db(), "客户结帐", common::right_print));
}

using PickLists = ChooserHome;

// The combo starts with a stale item that must be dropped. Filling it with 商品分仓 gives the
// fixture's 主仓库 first and then the added 门店仓, never the 业务员 row. Each item's id is that row's
// setup_sz [ID]. An unknown type leaves the combo empty instead of keeping old items.
TEST_F(PickLists, AComboGetsTheItemsOfItsTypeAndOnlyThose) {
    insert("setup_sz", {{"类型", "商品分仓"}, {"项目", "门店仓"}});
    insert("setup_sz", {{"类型", "业务员"}, {"项目", "张伟"}});
    std::vector<common::PickListItem> combo{{"旧的", 99}};
    common::fill_pick_list_combo(db(), combo, "商品分仓");
    ASSERT_EQ(combo.size(), 2u);
    EXPECT_EQ(combo[0].text, "主仓库");
    EXPECT_EQ(combo[1].text, "门店仓");
    EXPECT_EQ(std::to_string(combo[1].id), common::db_read_field_where(db(), "setup_sz", "ID", "[项目]='门店仓'"));
    common::fill_pick_list_combo(db(), combo, "没有的类型");
    EXPECT_TRUE(combo.empty());
}

// A list designed with a "*" marker column and three goods text columns before any load. goods()
// reads the 商品编号 cell of every row, in list order.
class KeywordList : public ChooserHome {
protected:
    void SetUp() override {
        ChooserHome::SetUp();
        for (const char* title : {"*", "商品编号", "商品名称", "单位"}) add(title);
    }
    void add(const char* title) {
        platform::ui::ListColumn column;
        column.title = title;
        list_.add_column(column);
    }
    std::vector<std::string> goods() const {
        std::vector<std::string> out;
        for (int row = 0; row < list_.row_count(); ++row) out.push_back(list_.cell(row, "商品编号"));
        return out;
    }
    ListModel list_;
};

// An empty keyword lists all four goods, and a keyword found in the number, name or unit selects
// that row. "%_" matches only the goods whose text holds those characters, so they are not treated
// as LIKE wildcards. A lone quote matches nothing without breaking the statement.
TEST_F(KeywordList, TheKeywordIsLookedForInTheListsTextColumnsAsTyped) {
    struct Case {
        const char* keyword;
        std::vector<std::string> goods;
    };
    const Case cases[] = {
        {"", {"010101", "010102", "990001", "990002"}},
        {"0101", {"010101", "010102"}},      // in the number
        {"可乐", {"010102"}},                // in the name
        {"罐", {"010102"}},                  // in the unit
        {"%_", {"990001"}},                  // the wildcards as text
        {"百分百_", {}},
        {"'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        common::load_keyword_list(db(), "商品", list_, c.keyword, 13);
        EXPECT_EQ(goods(), c.goods);
    }
    EXPECT_EQ(list_.column_count(), 4);   // the designed columns stay
}

// Adding 单价 gives the list a numeric column, which is left out of the search, so "8" finds
// nothing. The returned statement text orders by 商品编号, the first column after the "*" marker.
TEST_F(KeywordList, NumericAndDateColumnsAreNotSearchedAndTheStatementOrdersByTheFirstColumn) {
    add("单价");
    const std::string statement = common::load_keyword_list(db(), "商品", list_, "8", 13);
    // 8.00 is a price; no goods has an 8 in its number, name or unit.
    EXPECT_TRUE(goods().empty()) << statement;
    EXPECT_EQ(statement.find("[单价]"), std::string::npos);
    EXPECT_NE(statement.find(" order by [商品编号]"), std::string::npos);

    // Status and dates: the status value defaults to "Y".
    common::DateRange range{"最新入库日期", common::now_local(), common::now_local()};
    // Passes a date range on 最新入库日期 and the status column 分仓. The status is compared with 'Y', and
    // the range's start becomes a >= bound in sql_date_text form.
    const std::string filtered =
        common::load_keyword_list(db(), "shop_num_hp", list_, "", 13, range, std::string("分仓"));
    EXPECT_NE(filtered.find("[分仓]='Y'"), std::string::npos) << filtered;
    EXPECT_NE(filtered.find("[最新入库日期]>='" + common::sql_date_text(common::now_local()) + "'"), std::string::npos)
        << filtered;
}

using DocumentList = ChooserHome;

// Columns come from the form's configured rows: a "*" column of width 50, then the configured
// titles in order. Each width is derived from 显示长度 at 8 pixels per byte.
TEST_F(DocumentList, TheChooserListsTheFormsConfiguredColumns) {
    ListModel list;
    common::set_document_list_columns(db(), list, "客户结帐");
    std::vector<std::string> titles;
    for (int c = 0; c < list.column_count(); ++c) titles.push_back(list.column_title(c));
    EXPECT_EQ(titles, (std::vector<std::string>{"*", "客户结帐单编号", "状态", "结帐日期", "结帐时间", "客户名称",
                                                "结帐方式", "应收帐款", "实收帐款", "营业员"}));
    EXPECT_EQ(list.column_width(0), 50);
    EXPECT_EQ(list.column_width(1), 112);   // 14 bytes, 8 pixels each
    EXPECT_EQ(list.column_width(2), 80);

    // A configured length of 0 gives width 0, so the column stays in the list but is hidden.
    ASSERT_TRUE(db().execute("update setup_biaodan_zdy set [显示长度]=0 where [列表字段]='结帐时间'"));
    common::set_document_list_columns(db(), list, "客户结帐");
    EXPECT_EQ(list.column_width(list.column_index("结帐时间")), 0);

    // No configured columns: the designed ones.
    common::set_document_list_columns(db(), list, "销售订货");
    // The designed columns keep their designed widths, 230 and 190, rather than widths computed
    // from a byte count.
    ASSERT_EQ(list.column_count(), 3);
    EXPECT_EQ(list.column_title(1), "客户结帐单编号");
    EXPECT_EQ(list.column_width(1), 230);
    EXPECT_EQ(list.column_title(2), "货单编号");
    EXPECT_EQ(list.column_width(2), 190);
}

// Each case reloads the same list and checks both the returned count and the numbers in order.
// Moving from back ten days adds JZ004. A keyword holding a quote, % and _ matches only JZ005, as
// literal text. Keyword and warehouse together keep only documents meeting both, so "X" with 门店仓
// leaves just JZ006.
TEST_F(DocumentList, OnlySettledSalesOfTheRangeMatchingTheKeywordAreListed) {
    ListModel list;
    common::set_document_list_columns(db(), list, "客户结帐");
    struct Case {
        DocumentQuery query;
        std::vector<std::string> numbers;
    };
    DocumentQuery ten_days = today_query();
    ten_days.from = common::add_days(common::now_local(), -10);
    const Case cases[] = {
        {today_query(), {"JZ001", "JZ005", "JZ006"}},
        {ten_days, {"JZ001", "JZ004", "JZ005", "JZ006"}},
        {today_query("50%_折'"), {"JZ005"}},
        {today_query("幼儿园"), {"JZ001"}},
        {today_query("JZ00"), {"JZ001", "JZ005", "JZ006"}},
        {today_query("12.5"), {}},                       // amounts are not searched
        {today_query("", "门店仓"), {"JZ005", "JZ006"}},
        {today_query("X", "门店仓"), {"JZ006"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.keyword + " / " + c.query.warehouse);
        EXPECT_EQ(common::load_document_list(db(), list, "客户结帐", c.query), static_cast<int>(c.numbers.size()));
        EXPECT_EQ(numbers(list), c.numbers);
    }
    // Rows are numbered and carry the record's [ID].
    common::load_document_list(db(), list, "客户结帐", today_query());
    // Row titles count from 1, so row index 2 is titled "3". item() holds the record's [ID],
    // compared as text through id_of.
    EXPECT_EQ(list.row_title(2), "3");
    EXPECT_EQ(std::to_string(list.item(1)), id_of("JZ005"));
    EXPECT_EQ(list.cell(0, "状态"), "已结帐");
}

// The reply joins the [ID], the number and the values of the columns named by 关键字段2 and 关键字段3 with
// "|". An unconfigured key gives "*". After the update the same row yields its 客户名称 and 货单编号
// values, quote and % intact. No current row gives an empty reply.
TEST_F(DocumentList, TheReplyIsTheIdTheNumberAndTheTwoFurtherKeyColumns) {
    ListModel list;
    common::set_document_list_columns(db(), list, "客户结帐");
    common::load_document_list(db(), list, "客户结帐", today_query());
    list.set_current_row(1);
    EXPECT_EQ(common::document_reply_of_row(db(), list, "客户结帐"), id_of("JZ005") + "|JZ005|*|*");

    ASSERT_TRUE(db().execute("update setup_biaodan set [关键字段2]='客户名称',[关键字段3]='货单编号' "
                             "where [表单名称]='客户结帐'"));
    EXPECT_EQ(common::document_reply_of_row(db(), list, "客户结帐"), id_of("JZ005") + "|JZ005|百分之50%_折'扣店|SH005");

    list.set_current_row(-1);
    EXPECT_EQ(common::document_reply_of_row(db(), list, "客户结帐"), "");
}

// Without a current row, choosing fails, and "请选择一条记录！" is shown only when the last argument is
// true. The voided check reads the 状态 cell in the list, so changing only the cell is enough to
// refuse with a warning. A valid row returns the same reply as document_reply_of_row.
TEST_F(DocumentList, ChoosingNeedsARowAndRefusesAVoidedDocument) {
    ListModel list;
    common::set_document_list_columns(db(), list, "客户结帐");
    common::load_document_list(db(), list, "客户结帐", today_query());

    list.set_current_row(-1);
    EXPECT_FALSE(common::choose_listed_document(db(), list, "客户结帐", false));
    EXPECT_TRUE(prompter_.messages().empty());
    EXPECT_FALSE(common::choose_listed_document(db(), list, "客户结帐", true));
    EXPECT_EQ(message_texts(), std::vector<std::string>{"请选择一条记录！"});

    prompter_.clear();
    list.set_current_row(0);
    list.set_cell(0, "状态", "已作废");
    EXPECT_FALSE(common::choose_listed_document(db(), list, "客户结帐", true));
    EXPECT_EQ(message_texts(), std::vector<std::string>{"此业务已作废！"});
    EXPECT_EQ(prompter_.messages()[0].icon, platform::ui::MessageIcon::Warning);

    list.set_current_row(2);
    EXPECT_EQ(common::choose_listed_document(db(), list, "客户结帐", false), id_of("JZ006") + "|JZ006|*|*");
}

} // namespace
} // namespace chooser_test
