// What a sale line costs: the unit price chain, the small units in a
// package, and the line's rate (the goods' own or the attached member's
// better one) turned into the per-unit discount of the line.
#pragma once

#include "common/item_price.h"

#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// The price chain and the pack factor are the common ones (one chain for
// the till and the sales windows).
using common::lookup_unit_price;
using common::pack_unit_factor;
using common::PriceFilter;
using common::UnitPriceQuery;

// Writes the 折扣 cell of a row of the sale grid: (rate - 1) x 单价, to 2
// decimals. The rate (a price multiplier, 1 = full price) is the [折扣] of
// the goods-table row of the line's 商品名称, 商品编号, 包装规格 and 规格编号,
// or the attached member's better rate (the lower of [常扣] and [促扣]) when
// the member's [限品种] is empty or the goods' [分类码]. An empty rate on the
// goods or the member, or no row at all, means no discount (rate 1): a line
// never becomes free because a rate is missing. A row outside the grid is
// left alone.
void apply_line_rate(platform::db::Database& db, SaleScreen& screen, const std::string& goods_table, int row);

} // namespace till
