/*
 * Shows a salesperson's customer checkouts over a date period, read one page at a time, with the
 * period's totals and the current month's order and delivery totals underneath. query builds the
 * period's condition into period_condition_, sums the totals in the database and loads the first
 * page. read_checkouts reads each page with that condition in the order the list asks for, and
 * complete_rows fills the computed rate and balance and formats the new rows. Choosing a row shows
 * that checkout's receipt and payment lines, its goods, and the customer and date of its delivery.
 */
#include "saleslib/queries/ui/customer_windows.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/list_query.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/ui/record_editor.h"
#include "platform/db/database.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/widget_parts.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/descriptive_item_windows.h"
#include "saleslib/queries/customer_queries.h"

#include "saleslib/queries/ui/customer_window_parts.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace saleslib {

using namespace customer_ui;
using platform::ui::ListModel;

namespace {

// The list columns read from the checkout header; 回款率 and 应收余款 are added by complete_rows.
const std::vector<std::string> checkout_columns{"客户结帐单编号", "货单编号", "客户编号", "客户名称", "业务员",
                                                "结帐日期",       "应收帐款", "应付帐款", "实收帐款", "实付帐款"};

// Money shows with its two decimals in every grid and box of the window,
// as 应收余款 and the month's totals do.
void show_money_columns(ListModel& grid, const std::vector<std::string>& columns) {
    // A title the grid lacks is skipped, so one list of columns serves grids that hold only some
    // of them.
    for (const std::string& title : columns) {
        const int column = grid.column_index(title);
        if (column < 0) continue;
        for (int row = 0; row < grid.row_count(); ++row)
            grid.set_cell(row, column, platform::text::money_text(platform::text::to_number(grid.cell(row, column))));
    }
}

QueryDescription performance_description() {
    QueryDescription d;
    d.caption = "业务员业绩查询";
    d.width = 900;
    d.height = 640;
    d.search_controls = {{.name = "业务员", .kind = ControlKind::list, .label = "业务员"},
                         {.name = "编辑框1", .label = "客户编号"},
                         {.name = "日期1", .kind = ControlKind::date, .label = "结帐日期"},
                         {.name = "日期2", .kind = ControlKind::date, .label = "至"}};
    d.search_buttons = {{"按钮1", "..."}, {"超级按钮5", "查询"}};
    d.from_box = "日期1";
    d.to_box = "日期2";
    d.keyword_box = "";
    d.search_button = "超级按钮5";
    d.list.columns = checkout_columns;
    // These two are not read from the database; complete_rows fills them for each new page.
    d.list.computed_columns = {"回款率", "应收余款"};
    // A rate is a number: sorted as one and exported as a number cell.
    d.list.number_columns = {"回款率"};
    d.pages = {{"收付款",
                {{.name = "编号", .label = "客户编号", .read_only = true},
                 {.name = "名称", .label = "客户名称", .read_only = true},
                 {.name = "送货日期", .label = "送货日期", .read_only = true}},
                {{"应收框"}, {"实收框"}, {"应付框"}, {"实付框"}}},
               {"货品", {}, {{"货品"}}}};
    d.footer_controls = {{.name = "累计应收", .label = "累计应收", .read_only = true},
                         {.name = "累计实收", .label = "累计实收", .read_only = true},
                         {.name = "回款率", .label = "回款率", .read_only = true},
                         {.name = "当月订单总额", .label = "当月订单总额", .read_only = true},
                         {.name = "当月送货总额", .label = "当月送货总额", .read_only = true}};
    d.footer_buttons = {{"超级按钮1", "打印"}};
    d.close_button = "按钮6";
    return d;
}

// Declared here because the constructor's page callback uses it before its definition further
// down.
void complete_rows(ListModel& list, int first);

} // namespace

SalespersonPerformanceWindow::SalespersonPerformanceWindow(platform::db::Database& db, QWidget* parent)
    : QueryWindow(db, performance_description(), parent), today_(today()) {
    fill_salespeople(*this);
    set_date("日期1", first_of_year());
    set_date("日期2", today_);
    on_button("按钮1", [this] { pick_salesperson_into(*this, "业务员"); });
    on_typed_lookup(*this, "业务员", "业务员", "", "业务员");
    on_search([this] { query(); });
    on_current_row([this] { show_checkout(); });
    // The period is read a page at a time (a year may hold 40,000
    // checkouts); printing takes the rest first.
    PagedList paged;
    paged.key_column = "客户结帐单编号";
    paged.page_rows = page_rows;
    paged.first_row_current = true;
    // The callback reports false when there is no period to read, for instance before the first
    // query or when the checkout table is missing.
    paged.read = [this](ListModel& page, const PageRequest& request) { return read_checkouts(page, request); };
    paged.complete = [](ListModel& list, int first) { complete_rows(list, first); };
    set_paged_list(std::move(paged));
    // The heading takes the dates in the boxes at print time, which can differ from the period
    // last queried if the boxes were changed since.
    on_button("超级按钮1", [this] {
        print_grid("框", "业务员业绩明细表",
                   "日期段：" + common::date_text(date_value("日期1")) + "----" +
                       common::date_text(date_value("日期2")));
    });
}

namespace {

// The rate and the balance of each row from `first` on; the money columns
// without float noise.
void complete_rows(ListModel& list, int first) {
    // Only rows from first on are computed, so rows of earlier pages keep their values when a new
    // page arrives.
    for (int row = first; row < list.row_count(); ++row) {
        CheckoutMoney money;
        money.receivable = platform::text::to_number(list.cell(row, "应收帐款"));
        money.payable = platform::text::to_number(list.cell(row, "应付帐款"));
        money.received = platform::text::to_number(list.cell(row, "实收帐款"));
        money.paid = platform::text::to_number(list.cell(row, "实付帐款"));
        list.set_cell(row, "回款率", checkout_collection_rate(money));
        list.set_cell(row, "应收余款", platform::text::money_text(checkout_balance(money)));
    }
    // This formatting runs over every row of the list, not only the new ones.
    show_money_columns(list, {"应收帐款", "应付帐款", "实收帐款", "实付帐款"});
    // The date zero-padded on every engine (a DATE column of PostgreSQL
    // would read back unpadded, "2026-1-1").
    if (const int date = list.column_index("结帐日期"); date >= 0)
        for (int row = first; row < list.row_count(); ++row)
            if (const std::optional<common::DateTime> day = common::parse_datetime(list.cell(row, date)))
                list.set_cell(row, date, common::sql_date_text(*day));
}

} // namespace

void SalespersonPerformanceWindow::query() {
    platform::db::Database& db = database();
    const std::string table = header_of(db, "客户结帐");
    // Cleared first, so when the checkout table is missing read_checkouts returns false and the
    // list is emptied.
    period_condition_.clear();
    if (table.empty()) {
        load_first_page();   // reads nothing: the list is emptied
        return;
    }
    const std::string salesperson = platform::text::trim(text("业务员"));
    // The salesperson must match exactly; the customer box narrows by keyword on 客户编号 and the
    // dates cover whole days.
    std::string condition = common::sql_eq(db, "业务员", salesperson);
    const std::string customer = keyword_condition(db, {"客户编号"}, platform::text::trim(text("编辑框1")));
    if (!customer.empty()) condition += " and " + customer;
    condition += " and " + whole_days_condition(db, "结帐日期", date_value("日期1"), date_value("日期2"));

    // The totals of the whole period, summed by the database.
    platform::db::RecordSet sums =
        db.query("select sum([应收帐款]) as [应收],sum([实收帐款]) as [实收] from " + table + " where " + condition);
    // Without a result row both totals are shown as zero.
    const bool summed = sums.first() && !sums.at_end();
    const double receivable = summed ? sums.number("应收") : 0;
    const double received = summed ? sums.number("实收") : 0;
    sums.close();

    // The first page; the list's current row comes with it.
    period_condition_ = condition;
    load_first_page();

    set_text("累计应收", platform::text::money_text(receivable));
    set_text("累计实收", platform::text::money_text(received));
    // The rate of the whole period, from the database's sums rather than from the loaded pages.
    set_text("回款率", collection_rate_text(received, receivable));
    // Depends only on the salesperson and today_; the period and the customer box have no effect
    // on it.
    const MonthTotals totals = salesperson_month_totals(db, salesperson, today_);
    set_text("当月订单总额", platform::text::money_text(totals.orders));
    set_text("当月送货总额", platform::text::money_text(totals.deliveries));
}

// Builds the order clause from the columns the list asks for, dropping any name quote_identifier
// returns empty, then reads one page with period_condition_ and the request's offset and limit. It
// reports success when the load count is zero or more.
bool SalespersonPerformanceWindow::read_checkouts(ListModel& page, const PageRequest& request) {
    if (period_condition_.empty()) return false;
    platform::db::Database& db = database();
    const std::string table = header_of(db, "客户结帐");
    if (table.empty()) return false;
    std::string order;
    for (const auto& [column, descending] : request.order) {
        const std::string name = platform::db::quote_identifier(column);
        if (!name.empty()) order += (order.empty() ? " order by " : ",") + name + (descending ? " desc" : "");
    }
    common::GridLoadOptions options;
    options.columns_from_records = std::string();
    // The period's column after the unique number: the order stays, and
    // the engine reads the salesperson's period through the salesperson
    // rather than walking the numbers of every checkout before it.
    const bool by_date = std::any_of(request.order.begin(), request.order.end(),
                                     [](const auto& column) { return column.first == "结帐日期"; });
    // The date is added only when an order is asked for and does not already use it; for example,
    // sorting by 客户名称 descending reads order by 客户名称 desc, then 结帐日期.
    if (!order.empty() && !by_date) order += ",[结帐日期]";
    return load_grid_from_sql_basic(db, page,
                                    common::sql_select_rows_first(
                                        db.engine(), table, period_condition_,
                                        order + common::sql_page_clause(db.engine(), request.offset, request.limit)),
                                    options) >= 0;
}

// Each money grid reads the table named after the header plus its suffix and is skipped when that
// table is missing; the goods come from the form's line table, and all of them match on the form's
// key column.
void SalespersonPerformanceWindow::show_checkout() {
    platform::db::Database& db = database();
    const std::optional<FormTables> tables = checked_form_tables(db, "客户结帐");
    if (!tables) return;
    const std::string number = current("客户结帐单编号");
    const std::string delivery = current("货单编号");
    // With no current checkout, nothing is read and the grids and boxes keep their contents.
    if (number.empty()) return;
    const std::string by_number = " where " + common::sql_eq(db, tables->key, number);
    const struct {
        const char* grid;
        const char* suffix;
    } money[] = {{"实收框", "_sk"}, {"应收框", "_skxm"}, {"实付框", "_tk"}, {"应付框", "_tkxm"}};
    for (const auto& m : money) {
        const std::string table = tables->header + m.suffix;
        if (!table_exists(db, table)) continue;
        load_grid(m.grid, "select * from " + common::sql_table(table) + by_number);
        show_money_columns(grid(m.grid), {"应收金额", "收款金额", "应付金额", "付款金额"});
    }
    load_grid("货品", "select * from " + common::sql_table(tables->line) + by_number);
    normalise_number_columns(grid("货品"), {"数量", "单价"});
    show_money_columns(grid("货品"), {"金额"});
    const std::string deliveries = header_of(db, "销售送货");
    if (deliveries.empty()) return;
    platform::db::RecordSet row = db.query("select [客户编号],[客户名称],[送货日期] from " + deliveries + " where " +
                                           common::sql_eq(db, "销售送货单编号", delivery));
    // When no delivery has that number, the three boxes are emptied.
    const bool found = row.first() && !row.at_end();
    set_text("编号", found ? row.text("客户编号") : std::string());
    set_text("名称", found ? row.text("客户名称") : std::string());
    std::string date = found ? row.text("送货日期") : std::string();
    // A date that cannot be parsed is shown as it was read.
    if (const std::optional<common::DateTime> parsed = common::parse_datetime(date)) date = common::date_text(*parsed);
    set_text("送货日期", date);
}

} // namespace saleslib
