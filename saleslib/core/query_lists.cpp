/*
 * Builds the SQL fragments and the list load of the sales query windows. checked_form_tables reads
 * a form's definition and verifies its tables before any statement names them.
 * whole_days_condition and keyword_condition produce quoted fragments, and load_query_list joins
 * them into the extra condition it hands to the list engine. load_query_list also lays the columns
 * out when they differ, then post-processes the rows: it rewrites numbers, and only when no page
 * is used it widens columns and sorts on the client.
 */
#include "saleslib/core/query_lists.h"

#include "common/data_access.h"
#include "common/document_form.h"
#include "common/list_query.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/grids.h"

#include <algorithm>

namespace saleslib {

using platform::db::Database;
using platform::ui::ListModel;

bool table_exists(Database& db, const std::string& table) {
    // A name that cannot be quoted is refused before any catalogue lookup, so no unquotable text
    // reaches SQL.
    if (table.empty() || platform::db::quote_identifier(table).empty()) return false;
    if (db.is_open()) return db.table_exists(table);
    // Without an open connection the catalogue's column list stands in: a table with at least one
    // column counts as existing.
    std::vector<std::string> names;
    return common::table_column_names(db, table, "", names, false) > 0;
}

std::optional<FormTables> checked_form_tables(Database& db, const std::string& form, bool with_lines,
                                              std::string* problem) {
    const common::DocumentForm definition = common::read_document_form(db, form);
    FormTables tables{form, definition.header_table, definition.line_table, definition.key_column,
                      definition.date_column};
    // Every refusal fills `problem` when it is given and returns nullopt, so callers may pass null
    // and just test the result.
    const auto refuse = [&](const std::string& text) -> std::optional<FormTables> {
        if (problem) *problem = text;
        return std::nullopt;
    };
    if (tables.header.empty()) return refuse("表单" + form + "没有定义，请与管理员联系！");
    if (!table_exists(db, tables.header)) return refuse("表单" + form + "的数据表" + tables.header + "不存在！");
    if (with_lines && !table_exists(db, tables.line))
        return refuse("表单" + form + "的明细表" + tables.line + "不存在！");
    // The key column is only checked for being quotable, not for existing in the table.
    if (platform::db::quote_identifier(tables.key).empty()) return refuse("表单" + form + "的索引字段无效！");
    return tables;
}

std::string whole_days_condition(Database& db, const std::string& column, const common::DateTime& from,
                                 const common::DateTime& to, const std::string& table) {
    const std::string quoted = platform::db::quote_identifier(column);
    // An unquotable column or table yields an empty string, which callers treat as no condition.
    if (quoted.empty()) return {};
    std::string name = quoted;
    if (!table.empty()) {
        const std::string quoted_table = platform::db::quote_identifier(table);
        if (quoted_table.empty()) return {};
        name = quoted_table + "." + quoted;
    }
    // The upper bound is the start of the day after `to`, compared with <: for to = 5 March, after
    // is 6 March 00:00:00, so a row at 5 March 23:59:59 still matches.
    common::DateTime first = from, after = common::add_days(to, 1);
    first.hour = first.minute = first.second = 0;
    after.hour = after.minute = after.second = 0;
    common::DateRangeOptions options;
    options.to_operator = "<";
    return common::sql_date_range_condition(db.engine(), name, first, after, options);
}

std::string keyword_condition(Database& db, const std::vector<std::string>& columns, const std::string& keyword,
                              const std::string& table) {
    // An empty keyword, or columns that give no clause, give an empty string; otherwise the
    // clauses are ORed inside parentheses so the caller can AND the result in.
    if (keyword.empty()) return {};
    std::string prefix;
    if (!table.empty()) {
        prefix = platform::db::quote_identifier(table);
        if (prefix.empty()) return {};
        prefix += ".";
    }
    std::string any;
    for (const std::string& column : columns) {
        const std::string clause = common::keyword_like_condition(db, column, keyword, prefix);
        if (!clause.empty()) any += (any.empty() ? "" : " or ") + clause;
    }
    return any.empty() ? std::string() : "(" + any + ")";
}

int load_query_list(Database& db, ListModel& list, const QueryListConstants& constants, const QueryCriteria& criteria,
                    QueryListPage* page) {
    std::string problem;
    const std::optional<FormTables> tables = checked_form_tables(db, constants.form, false, &problem);
    if (!tables) {
        list.clear_rows();
        common::show_message(problem, common::message_warning);
        return -1;
    }
    // The window's own columns, laid out once.
    std::vector<std::string> shown = constants.columns;
    shown.insert(shown.end(), constants.computed_columns.begin(), constants.computed_columns.end());
    // Laid out means one extra leading column (the mark) plus every shown title, in order, from
    // index 1; any difference rebuilds all the columns from scratch.
    bool laid_out = list.column_count() == static_cast<int>(shown.size()) + 1;
    for (std::size_t i = 0; laid_out && i < shown.size(); ++i)
        laid_out = list.column_title(static_cast<int>(i) + 1) == shown[i];
    if (!laid_out) {
        ListModel::Batch batch(list);
        list.clear();
        platform::ui::ListColumn marker;
        marker.title = "*";
        marker.width = 50;
        list.add_column(marker);
        for (const std::string& title : shown) {
            platform::ui::ListColumn column;
            column.title = title;
            column.width = 90;
            // A number column by its name, or one the window says holds
            // numbers (a computed one too): it sorts by value and exports
            // as a number.
            if (common::is_numeric_column(title) ||
                std::find(constants.number_columns.begin(), constants.number_columns.end(), title) !=
                    constants.number_columns.end()) {
                column.alignment = platform::ui::Alignment::Right;
                column.kind = platform::ui::numeric_kind;
            }
            list.add_column(column);
        }
    }

    // The range covers the whole last day; it goes in as a condition of
    // the caller, so the engine's own (up to the day's first moment) stays off.
    std::string extra;
    const std::string range = whole_days_condition(db, constants.date_column, criteria.from, criteria.to);
    // Each fragment starts with " and ", so extra is either empty or a chain ready to append after
    // the engine's own conditions.
    if (!range.empty()) extra += " and " + range;
    if (!constants.status_column.empty())
        extra += " and " + common::sql_eq(db, constants.status_column, constants.status_value);
    if (constants.by_role_group) {
        const std::string group = common::role_group_number(db, constants.form);
        if (!group.empty() && group != ".") extra += " and " + common::sql_eq(db, "组码", group);
    }

    common::ConfiguredListRequest request;
    request.form_name = constants.form;
    request.from = criteria.from;
    request.to = criteria.to;
    request.keyword = criteria.keyword;
    request.header_table = tables->header;
    request.key_column = tables->key;
    request.date_column.clear();
    request.keep_columns = true;
    request.columns = constants.columns;
    request.extra_condition = extra;
    if (page) {
        request.order_by = page->order;
        // The range's column after the page's order, whose last column is
        // unique: the order stays the same, but no index gives it any more,
        // so MariaDB reads the range by its date and sorts it instead of
        // walking the whole history in number order for a keyword that
        // fills no page.
        if (!range.empty() && !request.order_by.empty()) request.order_by.emplace_back(constants.date_column, false);
        request.offset = page->offset;
        request.limit = page->limit;
        request.step = page->step;
    }
    const common::ConfiguredListResult result = common::load_configured_list(db, list, request);
    // Copied back so the caller's next page call passes the step this call settled.
    if (page) page->step = request.step;

    for (const std::string& title : constants.number_columns) {
        const int column = list.column_index(title);
        if (column < 0) continue;
        // Non-empty cells are parsed and written back through number_text, so every row of the
        // column shows one number format.
        for (int row = 0; row < list.row_count(); ++row) {
            const std::string cell = list.cell(row, column);
            // A hidden column stays empty rather than showing a 0 nobody stored.
            if (!cell.empty()) list.set_cell(row, column, platform::text::number_text(platform::text::to_number(cell)));
        }
    }
    // Widening and client-side sorting happen only for a full load; a page keeps its database
    // order and widths.
    if (!page) widen_to_contents(list, constants.fitted_columns);
    // A page comes in the database's order.
    if (!page && !constants.sort_column.empty()) {
        const int column = list.column_index(constants.sort_column);
        // column > 0 keeps the mark column from being sorted, and a missing sort column (index -1)
        // skips sorting while the rows are still renumbered.
        if (column > 0) sort_grid_by_column(list, column, column_sort_kind(list, column), true, false);
        // The row numbers follow the shown order.
        for (int row = 0; row < list.row_count(); ++row) list.set_cell(row, 0, std::to_string(row + 1));
    }
    // The row count comes from the engine's result, not from list.row_count().
    return result.rows;
}

void widen_to_contents(ListModel& list, const std::vector<std::string>& columns) {
    for (const std::string& title : columns) {
        const int column = list.column_index(title);
        // Missing columns and hidden ones (width 0) are skipped; the max means a column never
        // shrinks.
        if (column < 0 || list.column_width(column) == 0) continue;
        list.set_column_width(column, std::max(list.column_width(column), list.content_width(column)));
    }
}

std::string current_cell(const ListModel& list, const std::string& column) {
    const int row = list.current_row();
    // No current row gives an empty string, as does a blank cell after trimming.
    if (row < 0) return {};
    return platform::text::trim(list.cell(row, column));
}

} // namespace saleslib
