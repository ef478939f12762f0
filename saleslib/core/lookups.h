// What the sales windows ask about items and customers: the unit price for
// a customer, package factors and unit names, a stock row's spec number and
// batch, the packaging of a product, the discount share of a goods grid,
// and a customer's contact data and account sums. Routines hand back what a
// window shows; the window puts it into its boxes.
#pragma once

#include "common/datetime.h"
#include "common/item_price.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// ---- prices and products --------------------------------------------------

// The unit price to propose for an item: the till's chain (common), one rule
// for both programs; prices are doubles and a derived price is rounded
// before it is written back.
inline double lookup_customer_item_price(platform::db::Database& db, const std::string& item_number,
                                         const common::UnitPriceQuery& query = {}) {
    return common::lookup_unit_price(db, item_number, query);
}

// Small units in one package, at least 1 (the pack factor of the till).
double units_per_package(platform::db::Database& db, const std::string& item_number,
                         const std::optional<std::string>& spec_name = std::nullopt,
                         const std::optional<std::string>& spec_number = std::nullopt);

// The package unit and the small unit of an item: the spec's units when a
// spec number is given, else the product's, else those of its package spec,
// else the product's other unit. "" when none has one.
std::string package_unit_name(platform::db::Database& db, const std::string& item_number,
                              const std::optional<std::string>& product_table = std::nullopt,
                              const std::optional<std::string>& spec_name = std::nullopt,
                              const std::optional<std::string>& spec_number = std::nullopt);
std::string small_unit_name(platform::db::Database& db, const std::string& item_number,
                            const std::optional<std::string>& product_table = std::nullopt,
                            const std::optional<std::string>& spec_name = std::nullopt,
                            const std::optional<std::string>& spec_number = std::nullopt);

// [规格编号] of the first stock row of the item (and of the warehouse, spec,
// barcode and further column pairs that are given).
std::string stock_row_spec_number(platform::db::Database& db, const std::string& item_number,
                                  const std::optional<std::string>& warehouse = std::nullopt,
                                  const std::optional<std::string>& spec_name = std::nullopt,
                                  const std::optional<std::string>& barcode = std::nullopt,
                                  const std::vector<std::pair<std::string, std::string>>& filters = {});

// [单位] of a spec, by [规格编号] or by [规格名称].
std::string spec_unit(platform::db::Database& db, const std::optional<std::string>& spec_table,
                      const std::string& value, bool by_number);

// The spec number, spec name and unit boxes of a product; the spec-name box
// is enabled or disabled, or left as it is (nullopt).
struct SpecPackaging {
    std::optional<std::string> spec_number;
    std::optional<std::string> spec_name;
    std::string unit;
    std::optional<bool> spec_name_enabled;
};
// `goods_row`, the [ID] of one of the item's goods rows (a row per pack
// package), reads that row's package; without it the item's last row is read.
SpecPackaging lookup_spec_packaging(platform::db::Database& db, const std::string& item_number,
                                    const std::string& goods_row = {});

// The product's name and unit; nullopt when there is no product row (the
// boxes keep what they show).
struct ProductNameUnit {
    std::string name;
    std::string unit;
};
std::optional<ProductNameUnit> lookup_product_name_unit(platform::db::Database& db, const std::string& item_number);

// The batch of a stock row; a date that is blank (or no date) is nullopt, so
// its box keeps what it shows. nullopt for no row.
struct BatchRecord {
    std::string batch;
    std::optional<common::DateTime> production_date;
    std::optional<common::DateTime> expiry_date;
};
std::optional<BatchRecord> read_batch_record(platform::db::Database& db, const std::string& stock_row_id);

// Sum of (1 - rate) x 金额 over the grid's rows (or the one row given), the
// rate being the product's [折扣] for the row's 商品编号 and 包装规格. A rate
// that is empty or missing reads as full price (1): no discount.
double grid_discount_total(platform::db::Database& db, const platform::ui::ListModel& grid,
                           std::optional<int> row = std::nullopt);

// ---- customers --------------------------------------------------------------

struct CustomerContact {
    std::string address;     // [地址1], [地址2], [地址3]: those not empty, CR LF between
    std::string telephone;   // [电话1]
    std::string contact;     // [联系人1]
    std::string salesperson; // [业务员]
    std::string fax;         // [传真1]
};
// Empty texts for a customer without a row.
CustomerContact read_customer_contact(platform::db::Database& db, const std::string& customer_number);

// The named field of the statement's first row as a number with `decimals`
// decimals; no row or an empty value reads 0.
std::string read_sum_field(platform::db::Database& db, const std::string& statement, const std::string& field,
                           int decimals = 2);

// Receivable and debt of a customer over the customer checkouts, in total
// and for the month of `today` (the whole month: from its first day up to,
// not including, the first day of the next, so a checkout stored with a
// time on the last day counts). Debt and the month's receivable count
// settled (已结帐) checkouts only. 2 decimals.
std::string customer_receivable_total(platform::db::Database& db, const std::string& customer_number);
std::string customer_receivable_this_month(platform::db::Database& db, const std::string& customer_number,
                                           const common::DateTime& today = common::now_local());
std::string customer_debt_total(platform::db::Database& db, const std::string& customer_number);
std::string customer_debt_this_month(platform::db::Database& db, const std::string& customer_number,
                                     const common::DateTime& today = common::now_local());

} // namespace saleslib
