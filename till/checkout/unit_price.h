// What a sale line costs: the unit price chain, the small units in a
// package, and the line's rate (the goods' own or the attached member's
// better one) turned into the per-unit discount of the line.
#pragma once

#include "common/item_price.h"

#include <optional>
#include <string>

namespace platform::db {
class Database;
class RecordSet;
} // namespace platform::db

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

// What a line's rate is made of, as the rows hold it: the goods row's
// [分类码] and [折扣] (empty when there is no row), and the attached member's
// [常扣], [促扣] and [限品种] when a member row was found.
struct LineRateSource {
    std::string category;
    std::string goods_rate;
    bool member_found = false;
    std::string regular_rate, promotion_rate, limited_to;
};

// The columns a goods entry adds to the statement that reads its new line,
// so that the rate costs no statement of its own: ",<expression> as [...]"
// over the goods table joined in that statement under its own name (the
// line's 商品名称 and 商品编号) and the stock row's package spec and spec
// number (expressions), and for the screen's attached member.
std::string line_rate_columns(platform::db::Database& db, const SaleScreen& screen, const std::string& goods_table,
                              const std::string& package_spec, const std::string& spec_number);
// The source from a record of a statement with line_rate_columns; nullopt
// when more than one goods or member row answers and the record cannot say
// which counts (apply_line_rate that reads them decides then).
std::optional<LineRateSource> line_rate_source(const platform::db::RecordSet& record);

// apply_line_rate with the source already read.
void apply_line_rate(SaleScreen& screen, int row, const LineRateSource& source);

} // namespace till
