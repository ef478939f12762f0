/*
 * Reads from the database what the sales windows show about goods and customers, each routine
 * building its condition with sql_eq and reading one field, one row or one sum. Both unit names
 * share one fallback chain in unit_name, told apart only by column names. The account sums share
 * checkout_sum over the customer checkout table, the month variants adding the range that
 * month_condition builds. Several lookups return empty text, nullopt or zero when a table name
 * resolves to nothing or no row matches.
 */
#include "saleslib/core/lookups.h"

#include "common/data_access.h"
#include "common/list_query.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace saleslib {

namespace {

using common::db_read_field_eq;
using common::db_read_field_where;
using common::sql_eq;
using platform::db::Database;
using platform::text::to_number;

// A given name is used only when it is non-empty; nullopt and "" both fall back to
// object_table_name for 商品.
std::string product_table(Database& db, const std::optional<std::string>& given) {
    return given && !given->empty() ? *given : common::object_table_name(db, "商品");
}

// One path for both unit names: `spec_column` / `product_column` /
// `other_product_column` are the columns of the wanted unit.
std::string unit_name(Database& db, const std::string& item_number, const std::optional<std::string>& table_name,
                      const std::optional<std::string>& spec_name, const std::optional<std::string>& spec_number,
                      const char* spec_column, const char* product_column, const char* other_product_column) {
    // Returns the first non-empty unit of four sources: the spec row of `spec_number`, the
    // product's own column, the spec row of the product's package spec, then the product's other
    // column. For package_unit_name these are 包装单位, 单位, 包装单位 and 小单位; small_unit_name swaps 单位 and
    // 小单位.
    const std::string specs = common::object_table_name(db, "规格");
    if (spec_number && !spec_number->empty()) {
        const std::string unit = db_read_field_eq(db, specs, spec_column, "规格编号", *spec_number);
        if (!unit.empty()) return unit;
    }
    const std::string products = product_table(db, table_name);
    std::string unit = db_read_field_eq(db, products, product_column, "商品编号", item_number);
    if (!unit.empty()) return unit;
    // A spec_name that is given, even empty, replaces the product's [包装规格]; an empty one sends the
    // lookup through the product's [规格编号] instead.
    const std::string spec =
        spec_name ? *spec_name : db_read_field_eq(db, products, "包装规格", "商品编号", item_number);
    if (spec.empty()) {
        const std::string number = db_read_field_eq(db, products, "规格编号", "商品编号", item_number);
        unit = db_read_field_eq(db, specs, spec_column, "规格编号", number);
    } else {
        unit = db_read_field_eq(db, specs, spec_column, "规格名称", spec);
    }
    if (!unit.empty()) return unit;
    // Reached only when every spec source is empty, so package_unit_name may show the small unit,
    // and small_unit_name the product's 单位.
    return db_read_field_eq(db, products, other_product_column, "商品编号", item_number);
}

// Accepts 1 to 18 ASCII digits, so every accepted id fits a signed 64-bit integer; signs, spaces
// and decimal points are refused.
bool is_record_id(const std::string& text) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string debt_expression() { return "[应收帐款]-[应付帐款]-[实收帐款]+[实付帐款]"; }

// The month runs from its first day at midnight to the first day of the next; month 12 rolls over
// to month 1 of the next year.
std::string month_condition(Database& db, const common::DateTime& today) {
    common::DateTime first{today.year, today.month, 1, 0, 0, 0};
    common::DateTime next = first;
    if (++next.month > 12) {
        next.month = 1;
        ++next.year;
    }
    common::DateRangeOptions options;
    // An exclusive upper bound keeps any time on the last day while leaving out the first instant
    // of the next month.
    options.to_operator = "<";
    return common::sql_bracket_range_condition(db.engine(), "结帐日期", first, next, options);
}

// When the 客户结帐 header table resolves to no name, no query runs and the result is the money text
// of 0; otherwise the single aliased sum is read back with 2 decimals.
std::string checkout_sum(Database& db, const std::string& expression, const std::string& alias,
                         const std::string& where) {
    const std::string table = common::sql_table(common::header_table_of_form(db, "客户结帐"));
    if (table.empty()) return platform::text::money_text(0);
    return read_sum_field(db, "select sum(" + expression + ") as [" + alias + "] from " + table + " where " + where,
                          alias, 2);
}

} // namespace

double units_per_package(Database& db, const std::string& item_number, const std::optional<std::string>& spec_name,
                         const std::optional<std::string>& spec_number) {
    return common::pack_unit_factor(db, item_number, spec_name, spec_number);
}

std::string package_unit_name(Database& db, const std::string& item_number,
                              const std::optional<std::string>& table_name, const std::optional<std::string>& spec_name,
                              const std::optional<std::string>& spec_number) {
    return unit_name(db, item_number, table_name, spec_name, spec_number, "包装单位", "单位", "小单位");
}

std::string small_unit_name(Database& db, const std::string& item_number, const std::optional<std::string>& table_name,
                            const std::optional<std::string>& spec_name,
                            const std::optional<std::string>& spec_number) {
    return unit_name(db, item_number, table_name, spec_name, spec_number, "单位", "小单位", "单位");
}

std::string stock_row_spec_number(Database& db, const std::string& item_number,
                                  const std::optional<std::string>& warehouse,
                                  const std::optional<std::string>& spec_name,
                                  const std::optional<std::string>& barcode,
                                  const std::vector<std::pair<std::string, std::string>>& filters) {
    // Each given optional adds one equality. A filter with an empty column is skipped, but one
    // whose name cannot be quoted returns "" without querying, so it never widens the search.
    std::string condition = sql_eq(db, "商品编号", item_number);
    if (warehouse) condition += " and " + sql_eq(db, "分仓", *warehouse);
    if (spec_name) condition += " and " + sql_eq(db, "规格", *spec_name);
    if (barcode) condition += " and " + sql_eq(db, "条形码", *barcode);
    for (const auto& [column, value] : filters) {
        if (column.empty()) continue;
        if (platform::db::quote_identifier(column).empty()) return {};
        condition += " and " + sql_eq(db, column, value);
    }
    return db_read_field_where(db, "shop_num_hp", "规格编号", condition);
}

std::string spec_unit(Database& db, const std::optional<std::string>& spec_table, const std::string& value,
                      bool by_number) {
    // An absent or empty spec table falls back to 规格; `by_number` picks whether `value` matches
    // [规格编号] or [规格名称].
    const std::string table = spec_table && !spec_table->empty() ? *spec_table : common::object_table_name(db, "规格");
    return db_read_field_eq(db, table, "单位", by_number ? "规格编号" : "规格名称", value);
}

SpecPackaging lookup_spec_packaging(Database& db, const std::string& item_number, const std::string& goods_row) {
    const std::string products = common::sql_table(common::object_table_name(db, "商品"));
    const std::string specs = common::object_table_name(db, "规格");
    std::string number, spec, unit;
    if (!products.empty()) {
        std::string condition = sql_eq(db, "商品编号", item_number);
        // The row picked, when it is a row of this goods.
        const std::string picked = condition + " and " + sql_eq(db, "ID", goods_row);
        // The ID must read as a positive integer and belong to this item; otherwise every row of
        // the item is read.
        if (platform::text::to_integer(goods_row) > 0 &&
            common::db_exists(db, common::object_table_name(db, "商品"), picked))
            condition = picked;
        platform::db::RecordSet rows = db.query("select * from " + products + " where " + condition);
        // Each row overwrites number, spec and unit, so with several rows the last one returned
        // wins.
        for (bool more = rows.first(); more; more = rows.next()) {
            number = rows.text("规格编号");
            spec = rows.text("包装规格");
            unit = rows.text("单位");
        }
    }
    SpecPackaging shown;
    // No spec at all: the spec number and name stay nullopt so their boxes keep their text, and
    // the spec-name box is enabled.
    if (spec.empty() && number.empty()) {
        shown.unit = unit;
        shown.spec_name_enabled = true;
    } else if (spec.empty()) {
        shown.spec_number = number;
        const std::string name = db_read_field_eq(db, specs, "规格名称", "规格编号", number);
        shown.spec_name = name.empty() ? number : name;
        if (unit.empty()) unit = db_read_field_eq(db, specs, "包装单位", "规格编号", number);
        shown.unit = unit;
        shown.spec_name_enabled = false;
    } else {
        // A spec name: a missing number is looked up by that name, else the name itself is used;
        // spec_name_enabled stays nullopt.
        if (number.empty()) {
            number = db_read_field_eq(db, specs, "规格编号", "规格名称", spec);
            if (number.empty()) number = spec;
        }
        shown.spec_number = number;
        shown.spec_name = spec;
        shown.unit = unit;
    }
    return shown;
}

std::optional<ProductNameUnit> lookup_product_name_unit(Database& db, const std::string& item_number) {
    const std::string products = common::sql_table(common::object_table_name(db, "商品"));
    if (products.empty()) return std::nullopt;
    platform::db::RecordSet rows =
        db.query("select * from " + products + " where " + sql_eq(db, "商品编号", item_number));
    if (!rows.first()) return std::nullopt;
    return ProductNameUnit{rows.text("商品名称"), rows.text("单位")};
}

std::optional<BatchRecord> read_batch_record(Database& db, const std::string& stock_row_id) {
    // A record id is a whole number; anything else names no row (some
    // engines would read "5 or 1=1" as 5).
    if (!is_record_id(stock_row_id)) return std::nullopt;
    platform::db::RecordSet rows = db.query("select * from shop_num_hp where " + sql_eq(db, "ID", stock_row_id));
    if (!rows.first()) return std::nullopt;
    BatchRecord record;
    record.batch = rows.text("产品批号");
    // Blank or whitespace-only text gives nullopt; other text goes to common::parse_datetime
    // trimmed.
    auto date_of = [&](const char* column) -> std::optional<common::DateTime> {
        const std::string text = platform::text::trim(rows.text(column));
        if (text.empty()) return std::nullopt;
        return common::parse_datetime(text);
    };
    record.production_date = date_of("生产日期");
    record.expiry_date = date_of("有效期至");
    return record;
}

// With `row` given only that row counts, and a negative or past-the-end row gives 0; an empty grid
// makes last -1, so nothing is summed.
double grid_discount_total(Database& db, const platform::ui::ListModel& grid, std::optional<int> row) {
    const std::string products = common::sql_table(common::object_table_name(db, "商品"));
    double total = 0;
    const int first = row ? *row : 0;
    const int last = row ? *row : grid.row_count() - 1;
    for (int r = first; r <= last && r < grid.row_count(); ++r) {
        if (r < 0) continue;
        const std::string rate_text =
            products.empty() ? std::string()
                             : db_read_field_where(db, common::object_table_name(db, "商品"), "折扣",
                                                   sql_eq(db, "商品编号", grid.cell(r, "商品编号")) + " and " +
                                                       sql_eq(db, "包装规格", grid.cell(r, "包装规格")));
        // A blank rate counts as 1 and adds nothing; a rate of 0.9 on a 金额 of 200 adds (1 - 0.9) x
        // 200 = 20. When 商品 resolves to no table every rate is blank and the total is 0.
        const double rate = platform::text::trim(rate_text).empty() ? 1.0 : to_number(rate_text);
        total += (1 - rate) * to_number(grid.cell(r, "金额"));
    }
    return total;
}

CustomerContact read_customer_contact(Database& db, const std::string& customer_number) {
    CustomerContact contact;
    const std::string customers = common::sql_table(common::object_table_name(db, "客户"));
    if (customers.empty()) return contact;
    platform::db::RecordSet rows =
        db.query("select * from " + customers + " where " + sql_eq(db, "客户编号", customer_number));
    if (!rows.first()) return contact;
    // The parts the customer has, a line each: an empty part leaves no
    // empty line in the box or on the printed form.
    for (const char* part : {"地址1", "地址2", "地址3"}) {
        const std::string line = rows.text(part);
        if (platform::text::trim(line).empty()) continue;
        if (!contact.address.empty()) contact.address += "\r\n";
        contact.address += line;
    }
    contact.telephone = rows.text("电话1");
    contact.contact = rows.text("联系人1");
    contact.salesperson = rows.text("业务员");
    contact.fax = rows.text("传真1");
    return contact;
}

// Only the first row is read; with no row the value is 0 before formatting to `decimals` places.
std::string read_sum_field(Database& db, const std::string& statement, const std::string& field, int decimals) {
    platform::db::RecordSet rows = db.query(statement);
    const double value = rows.first() ? to_number(rows.text(field)) : 0;
    return platform::text::fixed_text(value, decimals);
}

std::string customer_receivable_total(Database& db, const std::string& customer_number) {
    // Counts every checkout of the customer whatever its 状态; the other three sums require 已结帐.
    return checkout_sum(db, "[应收帐款]", "总应收", sql_eq(db, "客户编号", customer_number));
}

std::string customer_receivable_this_month(Database& db, const std::string& customer_number,
                                           const common::DateTime& today) {
    return checkout_sum(db, "[应收帐款]", "总应收",
                        sql_eq(db, "客户编号", customer_number) + " and " + month_condition(db, today) + " and " +
                            sql_eq(db, "状态", "已结帐"));
}

std::string customer_debt_total(Database& db, const std::string& customer_number) {
    return checkout_sum(db, debt_expression(), "总欠款",
                        sql_eq(db, "客户编号", customer_number) + " and " + sql_eq(db, "状态", "已结帐"));
}

std::string customer_debt_this_month(Database& db, const std::string& customer_number, const common::DateTime& today) {
    return checkout_sum(db, debt_expression(), "总欠款",
                        sql_eq(db, "客户编号", customer_number) + " and " + sql_eq(db, "状态", "已结帐") + " and " +
                            month_condition(db, today));
}

} // namespace saleslib
