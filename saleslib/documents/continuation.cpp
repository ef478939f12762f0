/*
 * Builds the two grids of an order continuation. The order's lines and its deliveries' lines are
 * each read into a grid by load, and fill_order_continuation must run both loads before anything
 * else, because every later step reads and writes cells by column title. Each delivered line's 数量
 * and 其他 is then taken off the matching open lines, and 总重量 and 金额 are derived from the result.
 * anything_left_to_deliver reads the open grid only after it has been filled.
 */
#include "saleslib/documents/continuation.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/lookups.h"

#include <vector>

namespace saleslib {

namespace {

using platform::text::to_number;
using platform::ui::ListModel;

void lay_out(ListModel& grid) {
    // A grid that already has columns keeps them as they are, and load then copies whichever
    // record field each existing title names.
    if (grid.column_count() != 0) return;
    grid.add_column({"*"});
    for (const char* title : continuation_columns) grid.add_column({title});
    grid.set_tag("销售送货表");
}

// One grid row per record: the cells under the grid's column titles.
void load(platform::db::Database& db, ListModel& grid, const std::string& statement) {
    lay_out(grid);
    // Rows are cleared on every load, so filling the same grid again replaces its rows instead of
    // adding to them.
    grid.clear_rows();
    platform::db::RecordSet records = db.query(statement);
    for (bool more = records.is_open() && records.first(); more; more = records.next()) {
        const int row = grid.add_row();
        grid.set_item(row, platform::text::to_integer(records.text("ID")));
        // Column 0 is the "*" mark column, which has no record field, so copying starts at column
        // 1.
        for (int column = 1; column < grid.column_count(); ++column)
            grid.set_cell(row, column, records.text(grid.column_title(column)));
    }
}

std::string number(double value) { return platform::text::number_text(value); }

} // namespace

void fill_order_continuation(platform::db::Database& db, const std::string& order_number, ListModel& open_lines,
                             ListModel& delivered_lines) {
    const std::string order_lines = common::sql_table(common::line_table_of_form(db, "销售订货"));
    const std::string delivery_lines = common::sql_table(common::line_table_of_form(db, "销售送货"));
    const std::string deliveries = common::sql_table(common::header_table_of_form(db, "销售送货"));
    load(db, open_lines,
         "select * from " + order_lines + " where " + common::sql_eq(db, "销售订货单编号", order_number) +
             " order by [ID]");
    load(db, delivered_lines,
         "select " + delivery_lines + ".* from " + delivery_lines + " inner join " + deliveries + " on " +
             delivery_lines + ".[销售送货单编号]=" + deliveries + ".[销售送货单编号] where " + deliveries + "." +
             common::sql_eq(db, "销售订货单编号", order_number) + " order by " + delivery_lines + ".[ID]");

    // These are working copies of each open row's 数量 and 其他, indexed like the grid rows. They are
    // reduced in place and written back only after all deliveries are applied.
    std::vector<double> open(static_cast<std::size_t>(open_lines.row_count()));
    std::vector<double> other_open(open.size());
    for (int row = 0; row < open_lines.row_count(); ++row) {
        open[static_cast<std::size_t>(row)] = to_number(open_lines.cell(row, "数量"));
        other_open[static_cast<std::size_t>(row)] = to_number(open_lines.cell(row, "其他"));
    }
    for (int delivered = 0; delivered < delivered_lines.row_count(); ++delivered) {
        const std::string item = delivered_lines.cell(delivered, "商品编号");
        const std::string spec = delivered_lines.cell(delivered, "包装规格");
        double left = to_number(delivered_lines.cell(delivered, "数量"));
        // The 其他 a delivery billed is billed once: it comes off what the
        // order's lines still have of theirs, first to last, never below 0.
        double other_billed = to_number(delivered_lines.cell(delivered, "其他"));
        int last_match = -1;
        for (int row = 0; row < open_lines.row_count(); ++row) {
            if (open_lines.cell(row, "商品编号") != item || open_lines.cell(row, "包装规格") != spec) continue;
            last_match = row;
            double& still = open[static_cast<std::size_t>(row)];
            const double taken = std::min(left, std::max(still, 0.0));
            still -= taken;
            left -= taken;
            double& other_still = other_open[static_cast<std::size_t>(row)];
            const double other_taken = std::min(other_billed, std::max(other_still, 0.0));
            other_still -= other_taken;
            other_billed -= other_taken;
        }
        if (last_match >= 0) open[static_cast<std::size_t>(last_match)] -= left;
    }
    for (int row = 0; row < open_lines.row_count(); ++row) {
        // Rounding to 5 decimals keeps floating-point residue out of the written quantity and out
        // of the zero test that removes rows.
        const double quantity = platform::text::round_half_away(open[static_cast<std::size_t>(row)], 5);
        const double factor = units_per_package(db, open_lines.cell(row, "商品编号"), open_lines.cell(row, "包装规格"),
                                                open_lines.cell(row, "规格编号"));
        open_lines.set_cell(row, "数量", number(quantity));
        const double other = platform::text::round_half_away(other_open[static_cast<std::size_t>(row)], 2);
        // The weight is the rounded quantity times the package factor, for example 4 × 2.5 = 10.
        open_lines.set_cell(row, "总重量", number(platform::text::round_half_away(quantity * factor, 5)));
        open_lines.set_cell(row, "其他", number(other));
        open_lines.set_cell(
            row, "金额",
            number(platform::text::round_half_away(to_number(open_lines.cell(row, "单价")) * quantity + other, 2)));
    }
    // A line delivered in full is done: it shows under 完成 only.
    for (int row = open_lines.row_count() - 1; row >= 0; --row)
        if (platform::text::is_zero(to_number(open_lines.cell(row, "数量")))) open_lines.remove_row(row);
    // The delivered lines keep their stored figures, only rewritten through number so both grids
    // show numbers in one format.
    for (int row = 0; row < delivered_lines.row_count(); ++row)
        for (const char* column : {"数量", "总重量", "单价", "单价/kg", "其他", "金额"})
            delivered_lines.set_cell(row, column, number(to_number(delivered_lines.cell(row, column))));
}

// Returns true at the first row above zero. An empty grid, or one holding only zero or negative
// rows, gives false.
bool anything_left_to_deliver(const ListModel& open_lines) {
    for (int row = 0; row < open_lines.row_count(); ++row)
        if (platform::text::above_zero(to_number(open_lines.cell(row, "数量")))) return true;
    return false;
}

} // namespace saleslib
