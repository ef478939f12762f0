// The unit price of an item: the one chain the till and the sales windows
// ask (the customer's own price, the public price, the goods' prices, the
// stock row's prices), and the small units in a package it relies on.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common {

// A further condition of the price lookup: [column]=value. It takes part
// only when the column name is not empty; the value is used as given, an
// empty one included.
struct PriceFilter {
    std::string column;
    std::string value;
};

// The optional parts of a price lookup. An omitted part takes no part; a
// given one takes part even when it is empty.
struct UnitPriceQuery {
    std::optional<std::string> customer_number{};  // only the customer step reads it
    std::optional<std::string> package_spec{};     // [包装规格] for the customer, [规格] elsewhere
    std::optional<std::string> barcode{};          // [条形码]
    std::array<PriceFilter, 3> filters{};
};

// The first price above the zero tolerance of the chain: the customer's own price
// (cost_sale, only with a customer), the public price (cost_shop), the
// goods' [单价], the goods' [折合单位单价] times pack_unit_factor (both read
// from the goods row whose [包装规格] is the package asked for when the
// goods has such a row, else from the goods number's rows), the first
// stock row's [单价] (any warehouse), and the stock row's [每单位重量] x
// [单位重量单价]. A derived price (the fourth and the last step) is written
// back, to the goods rows it was read from or to every matching stock row, so
// the next lookup finds it directly; it is rounded to the three decimals
// those columns keep, and the rounded price is what comes back, so the first
// and every later sale of the goods charge the same. 0 when no source has a
// price. A filter column whose name cannot be quoted makes the steps that
// use the filters find nothing.
double lookup_unit_price(platform::db::Database& db, const std::string& goods_number, const UnitPriceQuery& query = {});

// How many small units one package of the goods holds: the spec table's
// [数量] of the given spec number, the goods' [小单位数量], the spec table's
// [数量] of the package spec (the given one, else the goods' own [包装规格],
// else its [规格编号]); then the default factor when it is above_zero; else 1.
double pack_unit_factor(platform::db::Database& db, const std::string& goods_number,
                        const std::optional<std::string>& package_spec = std::nullopt,
                        const std::optional<std::string>& spec_number = std::nullopt,
                        const std::optional<double>& default_factor = std::nullopt);

} // namespace common
