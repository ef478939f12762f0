/*
 * Builds the SQL for the signed-in cashier's settled sales in a date-and-time range, either line
 * by line or summed per goods, loads the rows into a list grid and appends one negative row per
 * cash-out checkout. It then totals the grid's quantity and amount columns. cashier_conditions
 * gives the same operator, kind, state and range filter to both statements and to the cash-out
 * query. Both show functions set up the grid, load the rows, then call add_cash_outs last, because
 * it appends after the rows already there and numbers on from their count. cashier_report_lines
 * then prints whatever the grid holds as fixed-width receipt lines.
 */
#include "till/admin/cashier_details.h"

#include "common/data_access.h"
#include "common/grid_loader.h"
#include "common/list_query.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/receipt.h"
#include "till/posting/tender.h"

#include <cmath>

namespace till {

namespace {

using platform::db::Engine;
using platform::ui::ListModel;

// These are the data columns after the "*" marker, in grid order. show_cashier_summary fills its
// cells by position in this same order, so a change here must be matched there.
const char* const grid_titles[] = {"商品编号", "商品名称", "数量", "金额"};

// A quantity as both lists show it: its stored decimals, no trailing zeros.
std::string shown_quantity(const std::string& stored) {
    return platform::text::stored_number(platform::text::to_number(stored), 5);
}

// Both tables are looked up by the same form name, so the header and line tables always belong
// together.
std::string header_table(Database& db) { return common::header_table_of_form(db, "客户结帐"); }
std::string line_table(Database& db) { return common::line_table_of_form(db, "客户结帐"); }

// The cashier's settled checkouts of `kind` in the range.
std::string cashier_conditions(Database& db, const std::string& t, const CashierQuery& query,
                               const std::string& kind = "销售商品") {
    // Every column is qualified with the header table, because each statement joins it to a line
    // or money table that also has [客户结帐单编号].
    const std::string q = common::sql_table(t);
    return q + "." + common::sql_eq(db, "操作员", query.login) + " and " + q + "." +
           common::sql_eq(db, "结帐类型", kind) + " and " + q + "." + common::sql_eq(db, "状态", "已结帐") + " and " +
           cashier_range_condition(db.engine(), t, query.from, query.to);
}

// The cash the cashier paid out of the drawer outside a sale (a gift
// redemption's cash-back, which the hand-over's 应交现金 takes off): one row
// after the goods for each, named 销售返现 under the sale it was for, its
// amount below zero as the cash that left. So the list's total is the
// cash the goods brought in less the cash paid back out.
void add_cash_outs(Database& db, ListModel& grid, const CashierQuery& query) {
    const std::string t = header_table(db);
    const std::string q = common::sql_table(t);
    // The money-out rows are summed per checkout, so a cash-out paid in several rows shows as one
    // grid row.
    const std::string m = common::sql_table(t + "_tk");
    platform::db::RecordSet records = db.query(
        "select " + q + ".[客户结帐单编号]," + q + ".[货单编号],sum(" + m + ".[付款金额]) as [返现金额] from " + q +
        "," + m + " where " + cashier_conditions(db, t, query, cash_out_kind) + " and " + m + ".[客户结帐单编号]=" + q +
        ".[客户结帐单编号] group by " + q + ".[客户结帐单编号]," + q + ".[货单编号] order by " + q +
        ".[客户结帐单编号]");
    // The existing rows are copied so the cash-outs follow them and the grid is replaced in one
    // call.
    std::vector<platform::ui::ListRow> rows = grid.rows();
    // Cells are written by column title. A title the grid lacks is skipped, which drops 客户结帐单编号 in
    // the summary grid, and a row shorter than the column is grown first.
    const auto put = [&](platform::ui::ListRow& row, const char* title, const std::string& value) {
        const int column = grid.column_index(title);
        if (column < 0) return;
        if (row.cells.size() <= static_cast<std::size_t>(column))
            row.cells.resize(static_cast<std::size_t>(column) + 1);
        row.cells[static_cast<std::size_t>(column)] = value;
    };
    for (records.first(); !records.at_end(); records.next()) {
        platform::ui::ListRow row;
        row.cells.resize(static_cast<std::size_t>(grid.column_count()));
        // Numbering continues from the rows so far: after three goods rows, the cash-outs get 4, 5
        // and so on, since each push_back grows `rows`.
        put(row, "*", std::to_string(rows.size() + 1));
        put(row, "商品编号", records.text("货单编号"));
        put(row, "商品名称", cash_out_kind);
        // The sum is negated, so a cash-back of 10 lowers the amount total by 10.
        put(row, "金额", platform::text::money_text(-records.number("返现金额")));
        put(row, "客户结帐单编号", records.text("客户结帐单编号"));
        rows.push_back(std::move(row));
    }
    grid.replace_rows(std::move(rows));
}

} // namespace

std::string step_time_field(const std::string& value, int step, int kind) {
    // Hours wrap at 23 and every other kind at 59. "23"+1 gives 24, which is past the top, so it
    // returns "00". "00"-1 gives -1, so it returns "23". "7"+1 gives "08" through the padding
    // below.
    const long long top = kind == 1 ? 23 : 59;
    const long long stepped = platform::text::to_integer(value) + step;
    if (stepped < 0) return std::to_string(top);
    if (stepped > top) return "00";
    return (stepped < 10 ? "0" : "") + std::to_string(stepped);
}

std::string cashier_range_condition(Engine engine, const std::string& checkout_table, const common::DateTime& from,
                                    const common::DateTime& to) {
    const std::string t = common::sql_table(checkout_table) + ".";
    const std::string date = t + "[结帐日期]";
    const std::string time = t + "[结帐时间]";
    // A checkout is on or after `from` if its date is later, or if its date is the same and its
    // time is no earlier. With a from of 3-7 09:00, a checkout on 3-8 at 02:00 counts even though
    // its time is earlier.
    const auto after_from = "(" + common::sql_date_compare_condition(engine, date, from, std::nullopt, ">") + " or (" +
                            common::sql_date_compare_condition(engine, date, from) + " and " +
                            common::sql_date_compare_condition(engine, time, from, 1, ">=", 1) + "))";
    // This mirrors the check above for the end of the range, inclusive at the to-time.
    const auto before_to = "(" + common::sql_date_compare_condition(engine, date, to, std::nullopt, "<") + " or (" +
                           common::sql_date_compare_condition(engine, date, to) + " and " +
                           common::sql_date_compare_condition(engine, time, to, 1, "<=", 1) + "))";
    return "(" + after_from + " and " + before_to + ")";
}

// Every column of each matching line, ordered by goods number and then [ID], so the lines of one
// goods stand together in the order they were stored.
std::string cashier_details_statement(Database& db, const CashierQuery& query) {
    const std::string t = header_table(db);
    const std::string l = common::sql_table(line_table(db));
    return "select " + l + ".* from " + common::sql_table(t) + "," + l + " where " + cashier_conditions(db, t, query) +
           " and " + l + ".[客户结帐单编号]=" + common::sql_table(t) + ".[客户结帐单编号] order by " + l +
           ".[商品编号]," + l + ".[ID]";
}

// Lines are grouped by number and name together, so a goods sold under two names gives two rows.
std::string cashier_summary_statement(Database& db, const CashierQuery& query) {
    const std::string t = header_table(db);
    const std::string l = common::sql_table(line_table(db));
    return "select " + l + ".[商品编号]," + l + ".[商品名称],sum(" + l + ".[数量]) as [数量总和],sum(" + l +
           ".[金额]) as [金额总和] from " + common::sql_table(t) + " inner join " + l + " on " + l +
           ".[客户结帐单编号]=" + common::sql_table(t) + ".[客户结帐单编号] where " + cashier_conditions(db, t, query) +
           " group by " + l + ".[商品编号]," + l + ".[商品名称] order by " + l + ".[商品编号]";
}

void set_cashier_grid_columns(ListModel& grid) {
    // The grid is cleared before the marker and the four data columns are added, so calling this
    // on a grid already set up does not stack columns.
    ListModel::Batch batch(grid);
    grid.clear();
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 40;
    grid.add_column(marker);
    for (const char* title : grid_titles) {
        platform::ui::ListColumn column;
        column.title = title;
        column.width = std::string(title) == "商品名称" ? 200 : 100;
        // Only quantity and amount are right-aligned and numeric.
        if (std::string(title) == "数量" || std::string(title) == "金额") {
            column.alignment = platform::ui::Alignment::Right;
            column.kind = platform::ui::numeric_kind;
        }
        grid.add_column(column);
    }
}

CashierTotals cashier_grid_totals(const ListModel& grid) {
    CashierTotals totals;
    // Totals are read back from the grid, after add_cash_outs, so the amount already has the cash
    // paid back out taken off.
    totals.quantity = common::grid_column_sum(grid, grid.column_index("数量"));
    totals.amount = common::grid_column_sum(grid, grid.column_index("金额"));
    return totals;
}

CashierTotals show_cashier_details(Database& db, ListModel& grid, const CashierQuery& query) {
    // The details list sets up columns only on an empty grid, while the summary always resets
    // them.
    if (grid.column_count() == 0) set_cashier_grid_columns(grid);
    common::load_grid_from_sql(db, grid, cashier_details_statement(db, query));
    // Amounts show with their two decimals and quantities as the summary
    // shows them, whatever form the engine reads them in ("3", never
    // "3.00000").
    const int amount = grid.column_index("金额");
    const int quantity = grid.column_index("数量");
    // The loaded text is rewritten in place. Columns missing from the grid (index -1) are skipped.
    for (int row = 0; row < grid.row_count(); ++row) {
        if (amount >= 0)
            grid.set_cell(row, amount, platform::text::money_text(platform::text::to_number(grid.cell(row, amount))));
        if (quantity >= 0) grid.set_cell(row, quantity, shown_quantity(grid.cell(row, quantity)));
    }
    // The cash-outs come after the reformatting and are added already formatted.
    add_cash_outs(db, grid, query);
    return cashier_grid_totals(grid);
}

CashierTotals show_cashier_summary(Database& db, ListModel& grid, const CashierQuery& query) {
    set_cashier_grid_columns(grid);
    platform::db::RecordSet records = db.query(cashier_summary_statement(db, query));
    std::vector<platform::ui::ListRow> rows;
    for (records.first(); !records.at_end(); records.next()) {
        platform::ui::ListRow row;
        // The cells are positional: the marker, then the grid_titles order.
        row.cells = {std::to_string(rows.size() + 1), records.text("商品编号"), records.text("商品名称"),
                     shown_quantity(records.text("数量总和")), platform::text::money_text(records.number("金额总和"))};
        rows.push_back(std::move(row));
    }
    grid.replace_rows(std::move(rows));
    add_cash_outs(db, grid, query);
    return cashier_grid_totals(grid);
}

std::vector<std::string> cashier_report_lines(const CashierReport& report, const ListModel& grid) {
    const int w = report.width;
    // The width splits a quarter each to quantity (q) and amount (s), and the rest to the name
    // (n). A width of 32 gives 8, 8 and 16; a width of 30 gives q = half_up(7.5) = 8, s = 8 and n
    // = 14.
    const int q = half_up(w / 4.0);
    const int s = q;
    const int n = w - q - s;
    std::vector<std::string> lines;
    lines.push_back((report.subheading.empty() ? std::string() : report.subheading + " ") + report.operator_number +
                    " - " + report.kind);
    if (!report.range.empty()) lines.push_back(report.range);
    lines.push_back(common::date_text(report.printed_at) + " " + common::time_text(report.printed_at));
    const std::string till = "收银机: " + report.till_number;
    const std::string cashier =
        "收银员: " + (report.cashier_name.empty() ? report.operator_number : report.cashier_name);
    lines.push_back(till + receipt_spaces(w - receipt_columns(till) - receipt_columns(cashier)) + cashier);
    lines.push_back(std::string(static_cast<std::size_t>(w > 0 ? w : 0), '-'));
    // The subtracted constants match the labels' receipt widths if each Chinese character takes
    // two columns: 9 for the name label, 4 for each of the other two.
    lines.push_back("货号/品名" + receipt_spaces(n - 9) + receipt_spaces(q - 4) + "数量" + receipt_spaces(s - 4) +
                    "小计");
    for (int row = 0; row < grid.row_count(); ++row) {
        const std::string name = grid.cell(row, "商品名称");
        const std::string code = grid.cell(row, "商品编号");
        const double quantity = platform::text::to_number(grid.cell(row, "数量"));
        // A cash-out has no quantity: none is printed.
        const std::string qty =
            platform::text::trim(grid.cell(row, "数量")).empty()
                ? std::string()
                : platform::text::number_text(platform::text::to_number(platform::text::fixed_text(quantity, 2)));
        const std::string amount = platform::text::money_text(platform::text::to_number(grid.cell(row, "金额")));
        const int qty_width = receipt_columns(qty);
        // The quantity is centred in its q columns, with any odd space on the left. With q = 8,
        // "3" gets 4 spaces before it and 3 after.
        const int left = half_up((q - qty_width) / 2.0);
        const int right = q - qty_width - left;
        const std::string columns =
            receipt_spaces(left) + qty + receipt_spaces(right) + receipt_spaces(s - receipt_columns(amount)) + amount;
        const std::string item = code + "/" + name;
        // A code/name wider than n goes on its own line, and the figures go on the next line,
        // indented by n.
        if (receipt_columns(item) > n) {
            lines.push_back(item);
            lines.push_back(receipt_spaces(n) + columns);
        } else {
            lines.push_back(item + receipt_spaces(n - receipt_columns(item)) + columns);
        }
    }
    lines.push_back(std::string(static_cast<std::size_t>(w > 0 ? w : 0), '-'));
    const CashierTotals totals = cashier_grid_totals(grid);
    // 件数 is the grid's row count, so cash-out rows count too.
    lines.push_back("数量: " + platform::text::money_text(totals.quantity) +
                    " 件数: " + platform::text::money_text(grid.row_count()));
    lines.push_back("合计: " + platform::text::money_text(totals.amount));
    lines.push_back("");
    lines.push_back("");
    return lines;
}

platform::print::TextDocument cashier_report_document(const CashierReport& report, const ListModel& grid) {
    platform::print::TextDocument document;
    // The document name uses the operator number and the report's title, font and width; its lines
    // are the report lines.
    document.document_name = "打印-" + report.operator_number;
    document.title = report.title;
    document.title_font = {report.font_name, static_cast<double>(report.font_size), true};
    document.width = report.width;
    document.lines = cashier_report_lines(report, grid);
    return document;
}

} // namespace till
