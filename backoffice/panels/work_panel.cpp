/*
 * Builds the SQL for a work panel's list and totals, and pages through the result into a list
 * model. A query resets PanelState and reads the per-date row counts and totals once. It then lays
 * out the columns from a statement that returns no rows and loads the first page. The page buttons
 * move page_start and load again with the kept criteria. Each page asks for one row beyond the
 * page to decide whether another follows. When the per-date counts cover a page, its statement is
 * narrowed to the dates it spans, with an offset counted from the first of them.
 */
#include "backoffice/panels/work_panel.h"

#include "common/data_access.h"
#include "common/grid_loader.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <optional>

namespace backoffice {

namespace {

using platform::db::Engine;
using platform::db::quote_identifier;

// The table name arrives already quoted by the caller, so only the column is quoted here.
std::string column_of(const std::string& table, const std::string& column) {
    return table + "." + quote_identifier(column);
}

// The part after FROM: tables, date range, join and keyword, then the order.
std::string from_and_where(platform::db::Database& db, const PanelConstants& panel, const PanelCriteria& criteria,
                           const std::string& header, const std::string& lines, const PageWindow* window = nullptr) {
    const std::string date = column_of(header, "订货日期");
    // The date range includes both ends, and each line is joined to its header on key_column; the
    // tables are listed with a comma, so the join sits in the WHERE.
    std::string sql = " from " + header + "," + lines + " where " + date +
                      ">=" + db.literal(common::sql_date_text(criteria.from)) + " and " + date +
                      "<=" + db.literal(common::sql_date_text(criteria.to)) + " and " +
                      column_of(lines, panel.key_column) + " = " + column_of(header, panel.key_column);
    // A window narrows the rows to the dates a page spans, on top of the criteria's range, so the
    // offset applied later counts from the window's first date.
    if (window)
        sql += " and " + date + ">=" + db.literal(window->first_date) + " and " + date +
               "<=" + db.literal(window->last_date);
    if (!criteria.keyword.empty()) {
        // The keyword is escaped for LIKE and wrapped in %, so it matches anywhere in the text;
        // the engine's escape clause follows each pattern.
        const std::string pattern = db.literal("%" + platform::db::escape_like(criteria.keyword) + "%") +
                                    platform::db::like_escape_clause(db.engine());
        std::vector<std::string> tests;
        for (const std::string& column : panel.header_keyword_columns)
            tests.push_back(column_of(header, column) + " like " + pattern);
        for (const std::string& column : panel.line_keyword_columns)
            tests.push_back(column_of(lines, column) + " like " + pattern);
        // One matching column, header or line, is enough; the tests are joined by or inside one
        // pair of brackets so they do not bind to the date and join tests.
        sql += " and (";
        for (std::size_t i = 0; i < tests.size(); ++i) sql += (i ? " or " : "") + tests[i];
        sql += ")";
    }
    return sql;
}

std::string order_clause(const PanelCriteria& criteria, const std::string& header, const std::string& lines) {
    // With a keyword the oldest orders come first, without one the newest;
    // within a date the lines newest first.
    return " order by " + column_of(header, "订货日期") + (criteria.keyword.empty() ? " desc," : ",") +
           column_of(lines, "ID") + " desc";
}

// The dates a page of `count` rows after `skip` rows spans, and the rows of
// the query before the first of them; nullopt when nothing is known of it.
std::optional<std::pair<PageWindow, long long>> page_window(const PanelState& state, long long skip, long long count) {
    // Whole dates are skipped while they end at or before row `skip`. Example: counts 60, 70, 50
    // with skip 100 and count 101. The first date is skipped, so before = 60. through = 130 < 201
    // takes in the third date, giving 180, and the list ends there. The window then spans the
    // second and third dates, and the page starts 40 rows into it.
    long long before = 0;
    std::size_t first = 0;
    while (first < state.date_rows.size() && before + state.date_rows[first].second <= skip)
        before += state.date_rows[first++].second;
    // Either skip lies at or past the last counted row, or there are no counts; the caller then
    // falls back to the plain offset.
    if (first == state.date_rows.size()) return std::nullopt;
    std::size_t last = first;
    long long through = before + state.date_rows[first].second;
    while (through < skip + count && last + 1 < state.date_rows.size()) through += state.date_rows[++last].second;
    PageWindow window{state.date_rows[first].first, state.date_rows[first].first};
    // The list may run newest or oldest first, so the ends are taken by min and max of the date
    // text rather than by position.
    for (std::size_t i = first; i <= last; ++i) {
        window.first_date = std::min(window.first_date, state.date_rows[i].first);
        window.last_date = std::max(window.last_date, state.date_rows[i].first);
    }
    return std::make_pair(window, before);
}

// Sums the per-date groups into the query's totals and keeps each date's row count; a group whose
// count reads as 0 or less adds to the totals but not to date_rows.
void read_totals(platform::db::Database& db, const PanelStatements& statements, PanelState& state) {
    double quantity = 0, amount = 0;
    state.date_rows.clear();
    platform::db::RecordSet totals = db.query(statements.totals);
    for (totals.first(); !totals.at_end(); totals.next()) {
        quantity += totals.number("总数量");
        amount += totals.number("总金额");
        const long long rows = platform::text::to_integer(totals.text("行数"));
        if (rows > 0) state.date_rows.emplace_back(totals.text("订货日期"), rows);
    }
    // Newest first without a keyword, oldest first with one, as the list.
    std::sort(state.date_rows.begin(), state.date_rows.end());
    // date_rows must follow the list's date order, or page_window would count its rows against the
    // wrong dates.
    if (state.criteria.keyword.empty()) std::reverse(state.date_rows.begin(), state.date_rows.end());
    // A total of a column hidden from the user is not shown either.
    state.total_quantity = common::is_column_hidden(db, "数量") ? "" : platform::text::stored_number(quantity, 5);
    // Quantity is formatted with 5 decimals, the amount with 2.
    state.total_amount = common::is_column_hidden(db, "金额") ? "" : platform::text::stored_number(amount, 2);
}

// The row numbers' column as wide as its widest number: from 10 on they
// would not fit the marker's width and show as "…".
void fit_row_numbers(platform::ui::ListModel& list) {
    // Only widens, so a column already wider stays as it is; a list with no columns is left alone.
    if (list.column_count() > 0) list.set_column_width(0, std::max(list.column_width(0), list.content_width(0)));
}

void load_page(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
               platform::ui::ListModel& list, bool new_query) {
    // The per-date counts read here are what page_window works from below; only the totals
    // statement of this call is used.
    if (new_query) read_totals(db, panel_statements(db, panel, state.criteria, 0), state);
    // The columns are also laid out when the list has one column or none, so a list not yet laid
    // out gets its columns before a page.
    if (new_query || list.column_count() <= 1) {
        // The columns come from the statement: its shape, without rows.
        common::lay_out_columns_from_statement(db, list, panel_statements(db, panel, state.criteria, 0, 0).list,
                                               common::line_table_of_form(db, panel.form));
    }
    const long long count = panel_page_rows + 1;
    // With a window the statement skips only the window's rows before the page: page_start 100
    // with 60 rows in earlier dates skips 40.
    const auto window = page_window(state, state.page_start, count);
    const PanelStatements statements =
        window ? panel_statements(db, panel, state.criteria, state.page_start - window->second, count, &window->first)
               : panel_statements(db, panel, state.criteria, state.page_start, count);
    common::GridLoadOptions options;
    options.row_picture = -1;
    common::load_grid_from_sql(db, list, statements.list, options);
    // The row after the page tells whether another page follows.
    state.next_enabled = list.row_count() > panel_page_rows;
    if (state.next_enabled) list.remove_row(list.row_count() - 1);
    // Row titles continue across pages: page_start 200 numbers the rows from 201.
    for (int r = 0; r < list.row_count(); ++r) list.set_row_title(r, std::to_string(state.page_start + r + 1));
    fit_row_numbers(list);
    state.previous_enabled = state.page_start > 0;
    // Counted after the extra row is removed, so only the shown page's rows are included.
    state.rows_through_page = state.page_start + list.row_count();
}

} // namespace

// Built once on the first call, with the fields in PanelConstants' order; the pairs show 订货日期 as
// 进货日期 and 收货状态 as 进货状态.
const PanelConstants& purchase_panel() {
    static const PanelConstants panel{
        "采购订货",
        "采购订货单编号",
        {{"供应商名称", ""}, {"订货日期", "进货日期"}, {"供货日期", ""}, {"收货状态", "进货状态"}},
        {"采购订货单编号", "供应商名称", "采购员", "操作员", "联系人", "电话", "传真", "交货地点"},
        {"商品名称", "商品编号", "包装规格", "条形码", "规格编号", "备注"},
        "进货明细表",
        "进货日期：",
        "-进货总量：",
        "数量",
        "进货_",
        "进",
    };
    return panel;
}

// The sales counterpart: its own form, key, customer columns, keyword columns and labels, with 金额
// as the printed total.
const PanelConstants& sales_panel() {
    static const PanelConstants panel{
        "销售订货",
        "销售订货单编号",
        {{"客户名称", ""}, {"订货日期", "销售日期"}, {"交货日期", ""}, {"送货状态", "出货状态"}},
        {"销售订货单编号", "客户名称", "营业员", "业务员", "联系人", "电话", "传真", "送货地址"},
        {"商品名称", "商品编号", "包装规格", "条形码", "规格编号", "备注"},
        "销售明细表",
        "销售日期：",
        "-销售总额：",
        "金额",
        "销货_",
        "出",
    };
    return panel;
}

// The count comes before the skip, the reverse of panel_statements; count 0 gives a clause that
// returns no rows, which the column layout relies on.
std::string page_clause(platform::db::Database& db, long long count, long long skip) {
    switch (db.engine()) {
    case Engine::SQLServer:
    case Engine::Oracle:
    case Engine::DB2:
        return " OFFSET " + std::to_string(skip) + " ROWS FETCH NEXT " + std::to_string(count) + " ROWS ONLY";
    case Engine::Access: return " limit " + std::to_string(count) + " offset " + std::to_string(skip);
    default:
        // Upper case: the list filler leaves it to the database.
        return " LIMIT " + std::to_string(count) + " OFFSET " + std::to_string(skip);
    }
}

PanelStatements panel_statements(platform::db::Database& db, const PanelConstants& panel, const PanelCriteria& criteria,
                                 long long skip, long long count, const PageWindow* window) {
    // Both table names come from the form's setup; they are quoted once here and passed on quoted.
    const std::string header = quote_identifier(common::header_table_of_form(db, panel.form));
    const std::string lines = quote_identifier(common::line_table_of_form(db, panel.form));
    // Every line column comes first, then 包装规格 again under the name 规格, then the header columns
    // with their aliases.
    std::string select = "select " + lines + ".*," + column_of(lines, "包装规格") + " as " + quote_identifier("规格");
    for (const auto& [column, alias] : panel.header_columns)
        select += "," + column_of(header, column) + (alias.empty() ? "" : " as " + quote_identifier(alias));
    // The totals always use the unwindowed part, so they cover the whole query even when the list
    // asks for a window.
    const std::string rest = from_and_where(db, panel, criteria, header, lines);
    PanelStatements out;
    // count -1 leaves the page clause off for the whole query; count 0 keeps it and asks for no
    // rows.
    out.list = select + (window ? from_and_where(db, panel, criteria, header, lines, window) : rest) +
               order_clause(criteria, header, lines) + (count < 0 ? std::string() : page_clause(db, count, skip));
    const std::string date = column_of(header, "订货日期");
    // One row per order date with its line count and sums, which read_totals adds up.
    out.totals = "select " + date + " as " + quote_identifier("订货日期") + ",count(*) as " + quote_identifier("行数") +
                 ",sum(" + column_of(lines, "数量") + ") as " + quote_identifier("总数量") + ",sum(" +
                 column_of(lines, "金额") + ") as " + quote_identifier("总金额") + rest + " group by " + date;
    return out;
}

void panel_query(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                 platform::ui::ListModel& list, const PanelCriteria& criteria) {
    // Pages, counts and totals from the last query are all reset before the new criteria are
    // stored.
    state = PanelState{};
    state.criteria = criteria;
    state.queried = true;
    load_page(db, panel, state, list, true);
}

void panel_next_page(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                     platform::ui::ListModel& list) {
    // Nothing happens before the first query, or when the last load found no extra row.
    if (!state.queried || !state.next_enabled) return;
    state.page_start += panel_page_rows;
    load_page(db, panel, state, list, false);
}

void panel_previous_page(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                         platform::ui::ListModel& list) {
    if (!state.queried || state.page_start <= 0) return;
    // Clamped at 0 so the start never goes below the first row.
    state.page_start = std::max(0LL, state.page_start - panel_page_rows);
    load_page(db, panel, state, list, false);
}

void panel_whole_query(platform::db::Database& db, const PanelConstants& panel, const PanelState& state,
                       platform::ui::ListModel& list) {
    // The columns are laid out even without a query, so print and export still get the panel's
    // columns with no rows.
    common::lay_out_columns_from_statement(db, list, panel_statements(db, panel, state.criteria, 0, 0).list,
                                           common::line_table_of_form(db, panel.form));
    if (!state.queried) return;
    common::GridLoadOptions options;
    options.row_picture = -1;
    // count -1 means no page clause and no window: every row, in the list's order.
    common::load_grid_from_sql(db, list, panel_statements(db, panel, state.criteria, 0, -1).list, options);
    fit_row_numbers(list);
}

std::string panel_print_subtitle(const PanelConstants& panel, const PanelState& state) {
    // Any print_total_column other than 数量 takes the amount.
    const std::string& total = panel.print_total_column == "数量" ? state.total_quantity : state.total_amount;
    // Zero-padded: "2026-12-01-2026-12-15" reads as two dates, where
    // "2026-12-1-2026-12-15" does not.
    const std::string dates = panel.subtitle_date_label + common::sql_date_text(state.criteria.from) + "-" +
                              common::sql_date_text(state.criteria.to);
    // Blank: the column is hidden from the user.
    if (state.queried && total.empty()) return dates;
    // The stored total is parsed and shown with 2 decimals, so a quantity kept with 5 is cut to 2;
    // before any query the default 0.00 is shown.
    return dates + panel.subtitle_total_label + platform::text::fixed_text(platform::text::to_number(total), 2);
}

} // namespace backoffice
