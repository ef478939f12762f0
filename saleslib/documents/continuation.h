// What of a sales order is still to be delivered: the order's lines less
// what its deliveries took, for the order continuation dialog, which fills a
// further delivery of the same order from it.
#pragma once

#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// The columns of both continuation grids after the mark column "*"; the
// further delivery takes each line with them, its barcode too.
inline constexpr const char* continuation_columns[] = {
    "商品编号", "商品名称", "数量",    "单位", "包装规格", "产品批号", "生产日期", "有效期至",
    "总重量",   "单价",     "单价/kg", "其他", "金额",     "备注",     "规格编号", "条形码"};

// Fills `open_lines` (未完成) with the order's lines, reduced by what was
// delivered, and `delivered_lines` (完成) with the lines of all deliveries
// of the order, both in stored order. A grid without columns gets "*" and
// continuation_columns. Each delivered line reduces the order lines of the
// same goods and package spec, first to last, each by what it still has
// open, so a quantity counts once; what no line has open is taken from the
// last of them (an over-delivery shows a negative 数量). The deliveries'
// 其他 reduces the lines' 其他 the same way (never below 0), so that each
// line's 其他 is billed once over all its deliveries. Then 总重量 := 数量 x
// the package factor and 金额 := 单价 x 数量 + 其他 (2 decimals). A line
// delivered in full (数量 0) is left out of `open_lines`.
void fill_order_continuation(platform::db::Database& db, const std::string& order_number,
                             platform::ui::ListModel& open_lines, platform::ui::ListModel& delivered_lines);

// Some line still has a quantity to deliver (above the zero tolerance); a
// negative line never makes up for a positive one.
bool anything_left_to_deliver(const platform::ui::ListModel& open_lines);

} // namespace saleslib
