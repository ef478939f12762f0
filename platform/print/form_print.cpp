#include "platform/print/form_print.h"

#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform::print {

namespace {

using platform::db::Database;
using platform::db::RecordSet;

bool reads_as_number(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// A figure as money: two decimals, more when the value has more (a
// quantity of 0.125 kg stays 0.125).
std::string money_figure(const std::string& text) {
    if (!reads_as_number(text)) return text;
    const double value = platform::text::to_number(text);
    const std::string shortest = platform::text::number_text(value);
    const std::size_t point = shortest.find('.');
    if (point != std::string::npos && shortest.size() - point - 1 > 2) return shortest;
    return platform::text::money_text(value);
}

// A value as the page shows it: drivers write the same DECIMAL as 12.5,
// 12.50 or 12.50000, so numbers of non-text columns are put in one form.
// Amounts (2 decimals) and prices (3) read as money, 53.00 and not 53;
// quantities and rates keep their shortest form.
std::string shown_value(Database& db, const std::string& table, const std::string& column, const std::string& text) {
    if (!reads_as_number(text) || db.column_is_text(table, column)) return text;
    const platform::db::ColumnShape shape = db.column_shape(table, column);
    if (shape.precision > 0 && (shape.scale == 2 || shape.scale == 3)) return money_figure(text);
    return platform::text::number_text(platform::text::to_number(text));
}

bool is_id(const std::string& column) { return platform::text::iequals(column, "ID"); }

// Header columns kept for the office's own bookkeeping (the audits, the
// numbering groups, who typed it), never for the customer who keeps the form.
bool is_internal(const std::string& column) {
    static const char* const internal[] = {"利润审核", "审核状态", "预算毛利",   "毛利率", "总纯利",
                                           "总纯利率", "组码",     "分组流水号", "操作员"};
    return std::any_of(std::begin(internal), std::end(internal),
                       [&column](const char* name) { return column == name; });
}

// An order's links to the documents that followed it and their states: the
// office's workflow, not what the customer ordered. The form's own number
// column always stays (a stock-out's or a checkout's number is its key).
bool is_workflow(const std::string& column) {
    static const char* const workflow[] = {"送货状态", "出库状态", "出库单编号", "客户结帐单编号", "结帐状态"};
    return std::any_of(std::begin(workflow), std::end(workflow),
                       [&column](const char* name) { return column == name; });
}

HiddenColumnRule& hidden_column_rule() {
    static HiddenColumnRule rule;
    return rule;
}

bool hidden(Database& db, const std::string& column) {
    const HiddenColumnRule& rule = hidden_column_rule();
    return rule && rule(db, column);
}

} // namespace

void set_hidden_column_rule(HiddenColumnRule rule) { hidden_column_rule() = std::move(rule); }

std::optional<FormPage> form_page(Database& db, const std::string& form_name, const std::string& document_number) {
    return form_page(db, form_name, document_number, {});
}

std::vector<FormColumn> shown_columns(const platform::ui::ListModel& grid) {
    std::vector<FormColumn> columns;
    for (int c = 1; c < grid.column_count(); ++c)
        if (grid.column_width(c) > 0 && !grid.column_blanked(c))
            columns.push_back({grid.column_title(c), grid.column_width(c)});
    return columns;
}

std::optional<FormPage> form_page(Database& db, const std::string& form_name, const std::string& document_number,
                                  const std::vector<FormColumn>& shown) {
    RecordSet definition =
        db.query("select [库],[表],[索引] from setup_biaodan where [表单名称]=" + db.literal(form_name));
    if (!definition.first()) return std::nullopt;
    const std::string header_table = definition.text("库");
    const std::string line_table = definition.text("表");
    const std::string key_column = definition.text("索引");
    definition.close();

    const std::string header_name = platform::db::quote_identifier(header_table);
    const std::string key_name = platform::db::quote_identifier(key_column);
    if (header_name.empty() || key_name.empty()) return std::nullopt;
    const std::string condition = " where " + key_name + "=" + db.literal(document_number);

    RecordSet header = db.query("select * from " + header_name + condition);
    if (!header.first()) return std::nullopt;

    FormPage page;
    page.title = form_name;
    page.document_name = form_name + "-" + document_number;
    const bool as_window = !shown.empty();
    for (int f = 1; f <= header.field_count(); ++f) {
        const std::string& column = header.field_name(f);
        if (is_id(column) || is_internal(column) || hidden(db, column)) continue;
        if (is_workflow(column) && !platform::text::iequals(column, key_column)) continue;
        std::string value = shown_value(db, header_table, column, header.text(f));
        // The header as the clerk reads it: nothing empty.
        if (as_window && platform::text::trim(value).empty()) continue;
        page.fields.push_back({column, std::move(value)});
    }
    header.close();

    const std::string line_name = platform::db::quote_identifier(line_table);
    if (line_table.empty() || line_name.empty()) return page;
    RecordSet lines = db.query("select * from " + line_name + condition + " order by [ID]");
    if (!shown.empty()) {
        // The grid's columns, at its widths, each found in the line table.
        std::vector<int> positions;
        for (const FormColumn& column : shown) {
            if (is_id(column.title) || platform::text::iequals(column.title, key_column) || hidden(db, column.title))
                continue;
            for (int f = 1; f <= lines.field_count(); ++f) {
                if (!platform::text::iequals(lines.field_name(f), column.title)) continue;
                positions.push_back(f);
                page.columns.push_back(column.title);
                page.numeric.push_back(!db.column_is_text(line_table, lines.field_name(f)));
                page.widths.push_back(std::max(column.width, 0) * units_per_screen_pixel);
                break;
            }
        }
        for (bool more = lines.first(); more; more = lines.next()) {
            std::vector<std::string> row;
            // Each figure as its column holds it: amounts and prices as money,
            // quantities as quantities (20, not 20.00).
            for (std::size_t c = 0; c < positions.size(); ++c)
                row.push_back(shown_value(db, line_table, lines.field_name(positions[c]), lines.text(positions[c])));
            page.rows.push_back(std::move(row));
        }
        return page;
    }
    std::vector<int> positions;
    for (int f = 1; f <= lines.field_count(); ++f) {
        const std::string& column = lines.field_name(f);
        if (is_id(column) || platform::text::iequals(column, key_column) || hidden(db, column)) continue;
        positions.push_back(f);
    }
    std::vector<std::vector<std::string>> rows;
    for (bool more = lines.first(); more; more = lines.next()) {
        std::vector<std::string> row;
        for (int f : positions) row.push_back(shown_value(db, line_table, lines.field_name(f), lines.text(f)));
        rows.push_back(std::move(row));
    }
    // Columns that no line fills only take room from the others.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < positions.size(); ++c)
        if (std::any_of(rows.begin(), rows.end(), [c](const auto& row) { return !row[c].empty(); })) kept.push_back(c);
    for (std::size_t c : kept) {
        const std::string& column = lines.field_name(positions[c]);
        page.columns.push_back(column);
        page.numeric.push_back(!db.column_is_text(line_table, column));
    }
    for (const auto& row : rows) {
        std::vector<std::string> cells;
        for (std::size_t c : kept) cells.push_back(row[c]);
        page.rows.push_back(std::move(cells));
    }
    return page;
}

PrintOutcome 打印表单(const std::string& connection_handle, const std::string& form_name,
                      const std::string& document_number) {
    return 打印表单(connection_handle, form_name, document_number, {});
}

PrintOutcome 打印表单(const std::string& connection_handle, const std::string& form_name,
                      const std::string& document_number, const std::vector<FormColumn>& shown) {
    PrintOutcome outcome;
    Database db;
    if (!platform::db::attach_connection(connection_handle, db)) {
        outcome.error = "unknown connection handle";
        return outcome;
    }
    const std::optional<FormPage> page = form_page(db, form_name, document_number, shown);
    if (!page) {
        outcome.error = "no document " + document_number + " of form " + form_name;
        return outcome;
    }
    return print_form_page(*page);
}

} // namespace platform::print
