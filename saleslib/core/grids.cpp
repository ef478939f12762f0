/*
 * Each loader here clears the grid before filling it, numeric columns are rewritten as plain
 * number text, and item lists get their rows from a statement. Sorting runs from
 * sort_by_clicked_column, which asks column_sort_kind for a kind and hands it to
 * sort_grid_by_column. That function turns each cell into a key, stable-sorts row positions with
 * compare_cells, and writes the rows back in the new order. A trailing 合计 row is held aside and
 * appended last, and the current row follows its row to its new place. The grid's tag carries the
 * sort direction from one click to the next when no direction is given.
 */
#include "saleslib/core/grids.h"

#include "common/column_limits.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <string_view>

namespace saleslib {

using platform::ui::ListModel;
using platform::ui::ListRow;

void reset_grid_basic(ListModel& grid) { common::reset_grid(grid); }

int load_grid_from_sql_basic(platform::db::Database& db, ListModel& grid, const std::string& statement,
                             const common::GridLoadOptions& options) {
    reset_grid_basic(grid);
    // The caller's options are copied with keep_layout cleared, so the common loader always works
    // on the grid reset just above and has no prior layout to keep, whatever the caller passed.
    common::GridLoadOptions given = options;
    given.keep_layout.reset();
    return common::load_grid_from_sql(db, grid, statement, given);
}

std::string load_keyword_list_basic(platform::db::Database& db, const std::string& table, ListModel& grid,
                                    const std::string& keyword, int row_picture,
                                    const std::optional<common::DateRange>& dates,
                                    const std::optional<std::string>& status_column,
                                    const std::optional<std::string>& status_value) {
    // Cleared first so no rows of an earlier search remain; the statement returned is whatever the
    // common keyword loader built.
    reset_grid_basic(grid);
    return common::load_keyword_list(db, table, grid, keyword, row_picture, dates, status_column, status_value);
}

void normalise_number_columns(ListModel& grid, const std::vector<std::string>& columns) {
    for (const std::string& title : columns) {
        const int column = grid.column_index(title);
        if (column < 0) continue;
        // An amount stored as a float may read back as 1.2999999999999998:
        // shown without the noise, with its two decimals as every amount on
        // screen (24.00), more where it has more.
        const bool money = title == "金额";
        // A price and the line's other amount keep the digits their columns
        // store (a cell edited to 9.9996 shows the 10 a save writes).
        const int stored_decimals = title == "单价" || title == "单价/kg" ? common::price_decimals
                                    : title == "其他"                     ? 2
                                                                          : -1;
        // Each cell is read, rounded to its column's stored digits when it has any, and written
        // back as text; a column absent from the grid was skipped above.
        for (int row = 0; row < grid.row_count(); ++row) {
            // A cell that is not a number reads as whatever to_number gives for it and is written
            // back as that number.
            double value = platform::text::to_number(grid.cell(row, column));
            if (stored_decimals >= 0) value = platform::text::round_half_away(value, stored_decimals);
            std::string shown = platform::text::number_text(money ? platform::text::round_half_away(value, 6) : value);
            // A 金额 that still has three or more decimals after the six-decimal rounding, such as
            // 1.2345, keeps number_text's digits; one with two or fewer, or none, such as 24, is
            // rewritten by money_text.
            if (money) {
                const std::size_t point = shown.find('.');
                if (point == std::string::npos || shown.size() - point - 1 <= 2)
                    shown = platform::text::money_text(value);
            }
            grid.set_cell(row, column, shown);
        }
    }
}

void fill_item_list(platform::db::Database& db, ListModel& list, const std::string& statement,
                    const std::string& text_field, int picture, const std::string& filter_field,
                    const std::string& filter_value, int highlight_picture) {
    // Only the rows are cleared; a column is added just when the list has none, so a caller's own
    // layout stays.
    list.clear_rows();
    if (list.column_count() == 0) list.add_column({text_field});
    platform::db::RecordSet records = db.query(statement);
    for (records.first(); !records.at_end(); records.next()) {
        // With an empty filter field no row is highlighted, whatever the filter value.
        const bool highlight = !filter_field.empty() && records.text(filter_field) == filter_value;
        const int row = list.add_row(records.text(text_field), highlight ? highlight_picture : picture);
        // The record's [ID] becomes the row's item number, so a caller can map a picked row back
        // to its record.
        list.set_item(row, platform::text::to_integer(records.text("ID")));
    }
}

namespace {

// A row counts as a totals row when its cell in column 1 ends in the bytes of 合计, so a label that
// merely ends in 合计 counts too.
bool is_totals_row(const ListModel& grid, int row) {
    const std::string first = grid.cell(row, 1);
    static const std::string totals = "合计";
    return first.size() >= totals.size() && first.compare(first.size() - totals.size(), totals.size(), totals) == 0;
}

// Only the bytes A to Z change; every other byte, including those of multi-byte characters, is
// left as it is.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The fields are packed as one mixed-radix number (month base 13, day 32, hour 24, minute 60,
// second 60), so a later moment always gets a larger key. A cell that is empty or does not parse
// keys as 0 and sorts with the other such cells, before every date with a positive year.
long long date_key(const std::string& text) {
    const std::optional<common::DateTime> date = common::parse_datetime(platform::text::trim(text));
    if (!date) return 0;
    return ((((static_cast<long long>(date->year) * 13 + date->month) * 32 + date->day) * 24 + date->hour) * 60 +
            date->minute) *
               60 +
           date->second;
}

// -1, 0, 1 as a is before, equal to or after b.
int compare_cells(const std::string& a, const std::string& b, int kind, bool case_sensitive) {
    // Numbers closer together than is_zero's tolerance count as equal, so the stable sort keeps
    // them in their reading order.
    if (kind == sort_numbers) {
        const double x = platform::text::to_number(a), y = platform::text::to_number(b);
        if (platform::text::is_zero(x - y)) return 0;
        return x < y ? -1 : 1;
    }
    if (kind == sort_dates) {
        const long long x = date_key(a), y = date_key(b);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // Without case sensitivity both sides are compared as lowered copies; the result is squeezed
    // to -1, 0 or 1.
    const int order = case_sensitive ? a.compare(b) : lower_ascii(a).compare(lower_ascii(b));
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

} // namespace

void sort_grid_by_column(ListModel& grid, int column, int kind, std::optional<bool> case_sensitive,
                         std::optional<bool> descending) {
    if (grid.row_count() == 0) return;
    // Any kind other than numbers or dates is treated as texts.
    if (kind != sort_numbers && kind != sort_dates) kind = sort_texts;
    const bool sensitive = case_sensitive.value_or(true);

    std::vector<ListRow> rows = grid.rows();
    std::optional<ListRow> totals;
    // The totals row is taken out before sorting so it can be put back last, wherever its values
    // would place it.
    if (is_totals_row(grid, grid.row_count() - 1)) {
        totals = rows.back();
        rows.pop_back();
    }
    bool down = false;
    // Without a direction the tag alternates between 真 and 假, so the click after a descending sort
    // sorts ascending, and so on.
    if (descending) {
        down = *descending;
    } else {
        grid.set_tag(grid.tag() == "真" ? "假" : "真");
        down = grid.tag() == "真";
    }
    const int current = grid.current_row();
    std::int64_t current_item = current >= 0 ? grid.item(current) : 0;
    // A current row whose item number is 0 is given item 1, both in the grid and in the copied
    // rows; the copy is left alone when the current row is the totals row already taken out.
    if (current >= 0 && current_item == 0) {
        current_item = 1;
        grid.set_item(current, 1);
        if (current < static_cast<int>(rows.size())) rows[current].item = 1;
    }

    // Texts compare in GBK byte order, as the system compared them (安徽
    // before 李四 before 王五 before 张三); each key is converted once.
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ListRow& row : rows) {
        // A row with fewer cells than the column keys as an empty text.
        const std::string cell = column < static_cast<int>(row.cells.size()) ? row.cells[column] : std::string();
        keys.push_back(kind == sort_texts ? platform::text::utf8_to_gbk(cell) : cell);
    }
    // Ascending and stable (equal keys keep their reading order); a
    // descending sort writes the same sequence backwards. The rows are
    // followed by their places, so the current row stays the row it was.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compare_cells(keys[a], keys[b], kind, sensitive) < 0;
    });
    if (down) std::reverse(order.begin(), order.end());
    std::vector<ListRow> sorted;
    sorted.reserve(rows.size() + 1);
    int new_current = -1;
    for (std::size_t place = 0; place < order.size(); ++place) {
        // new_current becomes the place in the sorted order of the row that was current before the
        // sort.
        if (static_cast<int>(order[place]) == current) new_current = static_cast<int>(place);
        sorted.push_back(std::move(rows[order[place]]));
    }
    if (totals) {
        // rows keeps its length after the moves, so this test is true only when the totals row was
        // the current row; it stays current at the end.
        if (current == static_cast<int>(rows.size())) new_current = static_cast<int>(sorted.size());
        sorted.push_back(*totals);
    }
    grid.replace_rows(std::move(sorted));
    // With no current row before the sort, none is set after it.
    if (new_current >= 0) grid.set_current_row(new_current);
}

namespace {

// A cell that reads as a number as a whole: "12", "-3", "4.50", "43.75%".
bool number_cell(const std::string& cell) {
    std::string_view text = cell;
    // One trailing % is dropped, so "43.75%" is tested as 43.75.
    if (!text.empty() && text.back() == '%') text.remove_suffix(1);
    return platform::text::typed_number(text).has_value();
}

} // namespace

int column_sort_kind(const ListModel& grid, int column) {
    // A column the grid marks numeric sorts as numbers without looking at its cells.
    if (grid.column_numeric(column)) return sort_numbers;
    // A column laid out by a window's description, or one it computes,
    // carries no kind: its cells tell, so that numbers sort by value and
    // dates by date.
    bool any = false, numbers = true, dates = true;
    for (int row = 0; row < grid.row_count(); ++row) {
        // Only a totals row in the last place is skipped; empty cells are skipped too, so they do
        // not decide the kind.
        if (is_totals_row(grid, row) && row == grid.row_count() - 1) continue;
        const std::string cell = platform::text::trim(grid.cell(row, column));
        if (cell.empty()) continue;
        any = true;
        if (numbers && !number_cell(cell)) numbers = false;
        // A date, not a bare time or number.
        if (dates && ((cell.find('-', 1) == std::string::npos && cell.find("年") == std::string::npos) ||
                      !common::parse_datetime(cell)))
            dates = false;
        // Once a cell rules out both numbers and dates, the remaining rows are not read.
        if (!numbers && !dates) return sort_texts;
    }
    if (!any) return sort_texts;
    // A column whose cells pass both tests sorts as numbers.
    return numbers ? sort_numbers : sort_dates;
}

void sort_by_clicked_column(ListModel& grid, int column) {
    // Column 0 and any index past the last column are ignored.
    if (column < 1 || column >= grid.column_count()) return;
    sort_grid_by_column(grid, column, column_sort_kind(grid, column));
}

void hide_kg_price_column(ListModel& grid) {
    const int column = grid.column_index("单价/kg");
    // A width of 0 hides the column; a grid without 单价/kg is left as it is.
    if (column >= 0) grid.set_column_width(column, 0);
}

} // namespace saleslib
