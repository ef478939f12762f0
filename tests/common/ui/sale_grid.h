// The till's sale grid as the record editor meets it: fifteen columns, the
// row-title column 0, the hidden 规格编号 and 商品编号 (10, 11) and the
// hidden batch dates (13, 14); 数量, 单价, 折扣 and 金额 carry the numeric mark.
#pragma once

#include "platform/ui/core/list_model.h"

#include <string>
#include <utility>
#include <vector>

namespace record_editor_test {

inline constexpr int barcode = 1, name = 2, batch = 3, spec = 4, quantity = 5, unit = 6, price = 7, discount = 8,
                     amount = 9, spec_number = 10, goods_number = 11, note = 12, produced = 13, expires = 14;

inline void make_sale_grid(platform::ui::ListModel& grid) {
    using platform::ui::ListColumn;
    const std::vector<std::pair<std::string, int>> columns = {
        {"*", 0},        {"条形码", 100}, {"商品名称", 115}, {"产品批号", 100}, {"包装规格", 100},
        {"数量", 85},    {"单位", 62},    {"单价", 100},     {"折扣", 69},      {"金额", 150},
        {"规格编号", 0}, {"商品编号", 0}, {"备注", 55},      {"生产日期", 0},   {"有效期至", 0},
    };
    for (const auto& [title, width] : columns) {
        ListColumn column;
        column.title = title;
        column.width = width;
        if (title == "数量" || title == "单价" || title == "折扣" || title == "金额") {
            column.kind = platform::ui::numeric_kind;
            column.alignment = platform::ui::Alignment::Right;
        }
        grid.add_column(column);
    }
    const std::vector<std::vector<std::string>> rows = {
        {"1", "6901234567890", "矿泉水", "B2009", "箱(24瓶)", "2", "箱", "36.00", "-1.00", "70.00", "GG01", "SP0001",
         "  ", "2009-1-2", "2010-1-1"},
        {"2", "6909876543210", "绿茶", "B2010", "瓶", "5", "瓶", "3.50", "0.00", "17.50", "GG02", "SP0002", "赠送",
         "2009-2-3", "2010-2-2"},
    };
    for (const auto& cells : rows) {
        const int row = grid.add_row(cells[0]);
        for (int c = 1; c < static_cast<int>(cells.size()); ++c)
            grid.set_cell(row, c, cells[static_cast<std::size_t>(c)]);
    }
    grid.set_current_row(0);
}

} // namespace record_editor_test
