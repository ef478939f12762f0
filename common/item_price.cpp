/*
 * Finds a goods item's unit price by trying sources in a fixed order and taking the first one
 * above zero, and finds how many small units one package holds. lookup_unit_price tries these
 * sources in turn: the customer's price in cost_sale, the public quote in cost_shop, the goods
 * table's 单价, 折合单位单价 times pack_unit_factor, shop_num_hp's 单价, and shop_num_hp's weight times its
 * price per weight. A price it derives is rounded to three decimals and written back into the rows
 * it was read from. price_condition builds the filter shared by the cost and stock steps, and 0
 * means nothing was found.
 */
#include "common/item_price.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace common {

namespace {

using platform::db::Database;
using platform::text::to_number;

// The price and weight columns keep three decimals; a derived price is
// rounded to them once, where it is written.
constexpr int stored_price_decimals = 3;

// A value counts as found only above zero, so a missing row read back as 0 falls through to the
// next source.
bool found(double value) { return platform::text::above_zero(value); }

// The conditions of one lookup step after "[商品编号]=<goods>". nullopt when
// a filter column cannot be quoted: the step then finds nothing.
std::optional<std::string> price_condition(Database& db, const std::string& goods_number, const UnitPriceQuery& query,
                                           bool customer_step) {
    std::string condition = sql_eq(db, "商品编号", goods_number);
    // Only the customer step matches 客户编号, and it matches the package spec against 包装规格 where the
    // other steps use 规格.
    if (customer_step) condition += " and " + sql_eq(db, "客户编号", query.customer_number.value_or(""));
    if (query.package_spec) condition += " and " + sql_eq(db, customer_step ? "包装规格" : "规格", *query.package_spec);
    if (query.barcode) condition += " and " + sql_eq(db, "条形码", *query.barcode);
    for (const PriceFilter& filter : query.filters) {
        if (filter.column.empty()) continue;
        // A filter whose column cannot be quoted voids the whole condition rather than being
        // dropped, so no step reads with a looser filter than was asked for.
        if (platform::db::quote_identifier(filter.column).empty()) return std::nullopt;
        condition += " and " + sql_eq(db, filter.column, filter.value);
    }
    return condition;
}

double read_number_where(Database& db, const std::string& table, const std::string& field,
                         const std::optional<std::string>& condition) {
    // A voided condition reads as 0, the same as not found.
    if (!condition) return 0;
    return to_number(db_read_field_where(db, table, field, *condition));
}

// The goods rows a lookup reads: the row of the package asked for
// when the goods has one (a case of 24 is its own row with its own price),
// else every row of the goods number.
std::string goods_rows_condition(Database& db, const std::string& goods_table, const std::string& goods_number,
                                 const UnitPriceQuery& query) {
    const std::string number = sql_eq(db, "商品编号", goods_number);
    if (!query.package_spec || query.package_spec->empty()) return number;
    const std::string of_spec = number + " and " + sql_eq(db, "包装规格", *query.package_spec);
    // A spec with no row of its own widens the read back to every row of the goods number.
    return db_exists(db, goods_table, of_spec) ? of_spec : number;
}

double spec_quantity(Database& db, const std::string& spec_table, const std::string& column, const std::string& value) {
    return to_number(db_read_field_eq(db, spec_table, "数量", column, value));
}

} // namespace

double pack_unit_factor(Database& db, const std::string& goods_number, const std::optional<std::string>& package_spec,
                        const std::optional<std::string>& spec_number, const std::optional<double>& default_factor) {
    const double fallback = default_factor.value_or(0);
    const std::string spec_table = object_table_name(db, "规格");
    const std::string goods_table = object_table_name(db, "商品");

    // The factor comes from the first positive source: the 数量 of the given spec number, then the
    // goods' 小单位数量, then the 数量 of the spec found by name or by the goods' stored 规格编号, then
    // default_factor. With none of these it is 1, so a price derived from it is never multiplied
    // by zero.
    if (spec_number && !spec_number->empty()) {
        const double n = spec_quantity(db, spec_table, "规格编号", *spec_number);
        if (found(n)) return n;
    }
    const double small_units = to_number(db_read_field_eq(db, goods_table, "小单位数量", "商品编号", goods_number));
    if (found(small_units)) return small_units;

    std::string name =
        package_spec ? *package_spec : db_read_field_eq(db, goods_table, "包装规格", "商品编号", goods_number);
    double n = 0;
    if (!name.empty()) {
        n = spec_quantity(db, spec_table, "规格名称", name);
    } else {
        const std::string number = db_read_field_eq(db, goods_table, "规格编号", "商品编号", goods_number);
        n = spec_quantity(db, spec_table, "规格编号", number);
    }
    if (found(n)) return n;
    if (found(fallback)) return fallback;
    return 1;
}

double lookup_unit_price(Database& db, const std::string& goods_number, const UnitPriceQuery& query) {
    const std::string goods_table = object_table_name(db, "商品");

    // When a customer is named, that customer's own price wins over every shared price.
    if (query.customer_number) {
        const double price = read_number_where(db, "cost_sale", "单价", price_condition(db, goods_number, query, true));
        if (found(price)) return price;
    }

    const std::optional<std::string> condition = price_condition(db, goods_number, query, false);

    double price = read_number_where(db, "cost_shop", "公共报价", condition);
    if (found(price)) return price;

    const std::string goods_rows = goods_rows_condition(db, goods_table, goods_number, query);
    price = to_number(db_read_field_where(db, goods_table, "单价", goods_rows));
    if (found(price)) return price;

    const double per_small_unit = to_number(db_read_field_where(db, goods_table, "折合单位单价", goods_rows));
    // Without a package spec, pack_unit_factor reads the goods' stored 包装规格 instead.
    const double factor = query.package_spec ? pack_unit_factor(db, goods_number, query.package_spec)
                                             : pack_unit_factor(db, goods_number);
    // For example, a 折合单位单价 of 2.5 with a factor of 24 gives 60.000, which is then stored in 单价 so
    // that later lookups stop at that step.
    price = platform::text::round_half_away(per_small_unit * factor, stored_price_decimals);
    if (found(price)) {
        db_update(db, goods_table, sql_assign(db, goods_table, {{"单价", platform::text::number_text(price)}}),
                  goods_rows);
        return price;
    }

    // The stock-table steps need the quoted filter, so without it the lookup ends here with 0.
    if (!condition) return 0;

    price = to_number(db_read_field_where(db, "shop_num_hp", "单价", *condition));
    if (found(price)) return price;

    // Both weight figures from the same stock row.
    platform::db::RecordSet records = db.query("select * from shop_num_hp where " + *condition + ";");
    records.first();
    const double weight = records.number("每单位重量");
    const double price_per_weight = records.number("单位重量单价");
    records.close();
    // For example, a 每单位重量 of 1.5 at a 单位重量单价 of 4.2 gives 6.3, which is rounded half away from
    // zero and stored back in shop_num_hp.
    price = platform::text::round_half_away(weight * price_per_weight, stored_price_decimals);
    if (found(price)) {
        db_update(db, "shop_num_hp", sql_assign(db, "shop_num_hp", {{"单价", platform::text::number_text(price)}}),
                  *condition);
        return price;
    }
    return 0;
}

} // namespace common
