// Sorting a grid by a column and the list utilities, on plain lists.
#include "platform/ui/core/list_model.h"
#include "saleslib/core/grids.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::ListModel;
using namespace saleslib;

// A grid "*", 名称, 数量 (numeric), 日期 with the rows given, items 1..n.
ListModel grid_of(const std::vector<std::vector<std::string>>& rows) {
    ListModel grid;
    grid.add_column({"*"});
    grid.add_column({"名称"});
    platform::ui::ListColumn amount{"数量"};
    amount.kind = platform::ui::numeric_kind;
    grid.add_column(amount);
    grid.add_column({"日期"});
    for (const auto& cells : rows) {
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        for (std::size_t c = 0; c < cells.size(); ++c) grid.set_cell(row, static_cast<int>(c) + 1, cells[c]);
        grid.set_item(row, row + 1);
    }
    return grid;
}

std::vector<std::string> column_of(const ListModel& grid, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < grid.row_count(); ++row) cells.push_back(grid.cell(row, column));
    return cells;
}

const std::vector<std::vector<std::string>> sample = {
    {"b", "10", "2009-3-7"}, {"B", "9.5", "2009-12-1"}, {"a", "100", "2008-11-30"}, {"b", "10.00000001", "2009-3-7"}};

TEST(SortGrid, EachKindOrdersItsOwnWay) {
    const struct {
        int column;
        int kind;
        bool case_sensitive;
        std::vector<std::string> names; // column 1 after an ascending sort
    } cases[] = {
        {2, sort_numbers, true, {"B", "b", "b", "a"}},     // 9.5, 10, 10.00000001 (equal: order kept), 100
        {1, sort_texts, true, {"B", "a", "b", "b"}},       // bytes: upper case first
        {1, sort_texts, false, {"a", "b", "B", "b"}},      // b and B equal: reading order
        {3, sort_dates, true, {"a", "b", "b", "B"}},       // 2009-12-1 after 2009-3-7 as a date
        {3, sort_texts, true, {"a", "B", "b", "b"}},       // as text "2009-12-1" < "2009-3-7"
        {1, 7, true, {"B", "a", "b", "b"}},                // an unknown kind sorts as text
    };
    for (const auto& c : cases) {
        ListModel grid = grid_of(sample);
        sort_grid_by_column(grid, c.column, c.kind, c.case_sensitive, false);
        EXPECT_EQ(column_of(grid, 1), c.names) << c.column << " kind " << c.kind;
    }
}

TEST(SortGrid, ClicksAlternateFromDescendingAndTheTotalsRowStaysLast) {
    auto rows = sample;
    rows.push_back({"合计", "129.5", ""});
    ListModel grid = grid_of(rows);
    grid.set_current_row(2); // "a", item 3
    sort_grid_by_column(grid, 2, sort_numbers);
    EXPECT_EQ(grid.tag(), "真");
    EXPECT_EQ(column_of(grid, 2), (std::vector<std::string>{"100", "10.00000001", "10", "9.5", "129.5"}));
    EXPECT_EQ(grid.cell(grid.current_row(), 1), "a");
    sort_grid_by_column(grid, 2, sort_numbers);
    EXPECT_EQ(grid.tag(), "假");
    // Equal keys keep the order they were read in (here the previous sort's).
    EXPECT_EQ(column_of(grid, 2), (std::vector<std::string>{"9.5", "10.00000001", "10", "100", "129.5"}));
    EXPECT_EQ(grid.cell(grid.current_row(), 1), "a");

    ListModel empty = grid_of({});
    sort_grid_by_column(empty, 1, sort_texts);
    EXPECT_EQ(empty.row_count(), 0);
    EXPECT_EQ(empty.tag(), "");
}

// Names sort in the GBK order the system compared in, not by their UTF-8
// bytes (张 comes before 李 there); the current row stays on its row even
// when the rows carry no items of their own.
TEST(SortGrid, NamesSortInGbkOrderAndTheCurrentRowStaysOnItsRow) {
    ListModel grid = grid_of({{"张三", "1", ""}, {"王五", "2", ""}, {"安徽", "3", ""}, {"李四", "4", ""}});
    for (int row = 0; row < grid.row_count(); ++row) grid.set_item(row, 0);
    grid.set_current_row(1); // 王五
    sort_grid_by_column(grid, 1, sort_texts, true, false);
    EXPECT_EQ(column_of(grid, 1), (std::vector<std::string>{"安徽", "李四", "王五", "张三"}));
    EXPECT_EQ(grid.cell(grid.current_row(), 1), "王五");
    grid.set_current_row(0); // 安徽
    sort_grid_by_column(grid, 1, sort_texts, true, true);
    EXPECT_EQ(column_of(grid, 1), (std::vector<std::string>{"张三", "王五", "李四", "安徽"}));
    EXPECT_EQ(grid.cell(grid.current_row(), 1), "安徽");
}

TEST(SortGrid, AHeaderClickSortsByTheKindOfTheColumn) {
    ListModel grid = grid_of(sample);
    EXPECT_EQ(column_sort_kind(grid, 1), sort_texts);
    EXPECT_EQ(column_sort_kind(grid, 2), sort_numbers);
    EXPECT_EQ(column_sort_kind(grid, 3), sort_dates);
    // A text column is not compared as numbers (which would only reverse it).
    sort_by_clicked_column(grid, 1);
    EXPECT_EQ(column_of(grid, 1), (std::vector<std::string>{"b", "b", "a", "B"}));
    sort_by_clicked_column(grid, 3);
    EXPECT_EQ(column_of(grid, 3), (std::vector<std::string>{"2008-11-30", "2009-3-7", "2009-3-7", "2009-12-1"}));
}

TEST(GridUtilities, NumbersArePlainAndTheKgPriceStaysHidden) {
    ListModel grid = grid_of({{"x", "12.50", ""}, {"y", "", "abc"}, {"z", "007", "3"}});
    normalise_number_columns(grid, {"数量", "日期", "没有"});
    EXPECT_EQ(column_of(grid, 2), (std::vector<std::string>{"12.5", "0", "7"}));
    EXPECT_EQ(column_of(grid, 3), (std::vector<std::string>{"0", "0", "3"}));

    grid.add_column({"单价/kg"});
    hide_kg_price_column(grid);
    EXPECT_EQ(grid.column_width(grid.column_index("单价/kg")), 0);
}

} // namespace
