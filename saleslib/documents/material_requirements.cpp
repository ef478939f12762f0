/*
 * Backs the 商品需求 window: it parses typed quantities, converts between packages and small units,
 * finds and completes grid rows, and writes the grid into hpxq. Every cell is reached by its
 * column title, so a grid without a column reads "" for it instead of failing. submit_requirements
 * checks every row before anything is written, then runs one posting whose writes put all rows
 * into a single insert batch; the first bad row stops it with a message naming that row counted
 * from 1.
 */
#include "saleslib/documents/material_requirements.h"

#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/documents/posting_steps.h"

#include <algorithm>

namespace saleslib {

namespace {

using platform::text::number_text;
using platform::text::to_number;

// A column the grid lacks (index below 0) gives "", so callers treat it like an empty cell.
std::string cell(const platform::ui::ListModel& grid, int row, const char* title) {
    const int column = grid.column_index(title);
    return column < 0 ? std::string() : grid.cell(row, column);
}

// Units per package below 1 (0, negative, unset) count as 1, so the conversions never divide by
// zero; with 0, "5" packages stay "5" small units.
double at_least_one(double factor) { return factor < 1 ? 1 : factor; }

} // namespace

std::optional<double> requirement_quantity(const std::string& text) {
    // The text must be non-blank number text; blanks around it are trimmed before converting.
    if (platform::text::trim(text).empty() || !is_number_text(text)) return std::nullopt;
    const double value = to_number(platform::text::trim(text));
    // Values at or below the zero tolerance are rejected, so "0" and "-1" give nullopt while " 2.5
    // " gives 2.5.
    if (value <= platform::text::zero_tolerance) return std::nullopt;
    return value;
}

// Built once; its order is the grid's column order after the mark column.
const std::vector<const char*>& requirement_columns() {
    static const std::vector<const char*> columns{"商品编号", "商品名称", "条形码",   "规格编号", "规格", "产品批号",
                                                  "生产日期", "有效期至", "需求数量", "单位",     "备注"};
    return columns;
}

// For example, "3" packages at 12 per package give "36".
std::string small_units_of(const std::string& packages, double units_per_package) {
    return number_text(to_number(packages) * at_least_one(units_per_package));
}

// For example, "30" small units at 12 per package give 30 / 12 = 2.5.
std::string packages_of(const std::string& small_units, double units_per_package) {
    return number_text(to_number(small_units) / at_least_one(units_per_package));
}

// A linear scan over all rows; an item in no row gives an empty list.
std::vector<int> rows_of_item(const platform::ui::ListModel& grid, const std::string& item_number) {
    std::vector<int> rows;
    for (int row = 0; row < grid.row_count(); ++row)
        if (cell(grid, row, "商品编号") == item_number) rows.push_back(row);
    return rows;
}

void complete_imported_requirements(platform::db::Database& db, platform::ui::ListModel& grid) {
    const std::string goods = common::object_table_name(db, "商品");
    // Writes only into a column that exists and a cell that is empty, so values already in the
    // grid are never overwritten.
    const auto fill = [&](int row, const char* title, const std::string& value) {
        const int column = grid.column_index(title);
        if (column >= 0 && grid.cell(row, column).empty()) grid.set_cell(row, column, value);
    };
    for (int row = 0; row < grid.row_count(); ++row) {
        // The number is looked up by name first, so the lookups by number below can use a number
        // the row did not bring.
        if (cell(grid, row, "商品编号").empty() && !cell(grid, row, "商品名称").empty())
            fill(row, "商品编号",
                 common::db_read_field_eq(db, goods, "商品编号", "商品名称", cell(grid, row, "商品名称")));
        const std::string item = cell(grid, row, "商品编号");
        // A row that still has no number after the name lookup is left as it is.
        if (item.empty()) continue;
        fill(row, "商品名称", common::db_read_field_eq(db, goods, "商品名称", "商品编号", item));
        fill(row, "规格编号", common::db_read_field_eq(db, goods, "规格编号", "商品编号", item));
        fill(row, "规格", common::db_read_field_eq(db, goods, "包装规格", "商品编号", item));
    }
}

bool submit_requirements(platform::db::Database& db, const platform::ui::ListModel& grid,
                         const common::DateTime& today) {
    // An empty grid shows the empty message and writes nothing.
    if (grid.row_count() == 0) {
        common::show_message(requirements_empty_message);
        return false;
    }
    // All rows are checked before any write, and the first failing row stops the submit, so
    // nothing is partly stored.
    for (int row = 0; row < grid.row_count(); ++row) {
        if (const std::optional<std::string> problem = number_problem(
                db, requirements_table, "需求数量", cell(grid, row, "需求数量"), NumberRule::above_zero)) {
            // The row is shown counted from 1: grid row 0 reads "第1行的…".
            common::show_message("第" + std::to_string(row + 1) + "行的" + *problem);
            return false;
        }
        if (const std::optional<std::string> problem =
                text_length_problem(db, requirements_table, {{"备注", cell(grid, row, "备注")}})) {
            common::show_message("第" + std::to_string(row + 1) + "行的" + *problem);
            return false;
        }
    }
    // One transaction through the runner: every row or none.
    common::Posting posting;
    posting.what = "商品需求";
    posting.writes = [&] {
        common::InsertBatch rows(requirements_table);
        // The date text is made once, so every row gets the same [汇总日期].
        const std::string date = common::sql_date_text(today);
        for (int row = 0; row < grid.row_count(); ++row)
            rows.add(db, {{"商品编号", cell(grid, row, "商品编号")},
                          {"商品名称", cell(grid, row, "商品名称")},
                          {"需求数量", cell(grid, row, "需求数量")},
                          {"单位", cell(grid, row, "单位")},
                          {"汇总日期", date},
                          {"备注", cell(grid, row, "备注")},
                          {"条形码", cell(grid, row, "条形码")},
                          {"规格编号", cell(grid, row, "规格编号")},
                          {"规格", cell(grid, row, "规格")}});
        // A failed insert has been reported where it failed.
        return rows.write(db);
    };
    // The runner's outcome picks the done or the failed message, and the same outcome is returned.
    const bool stored = common::run_posting(db, posting);
    common::show_message(stored ? requirements_done_message : requirements_failed_message);
    return stored;
}

} // namespace saleslib
