// What the salesperson and customer windows of the sales library compute
// and write, without a display: collection rates and balances of a
// salesperson's checkouts, the month's order and delivery totals, the bulk
// update of a customer's prices and quotation lines, a record deleted with
// its lines, and a follow-up case saved under a number reserved in the same
// transaction.
#pragma once

#include "common/datetime.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace common { class KeptNumbers; }

namespace platform::db { class Database; }

namespace saleslib {

// ---- collection ----------------------------------------------------------------

// collected / due x 100 with two decimals and "%"; empty when nothing is
// due (a rate over zero has no meaning).
std::string collection_rate_text(double collected, double due);

struct CheckoutMoney {
    double receivable = 0; // 应收帐款
    double payable = 0;    // 应付帐款
    double received = 0;   // 实收帐款
    double paid = 0;       // 实付帐款
};

// (实收 − 实付) / (应收 − 应付) as collection_rate_text writes it.
std::string checkout_collection_rate(const CheckoutMoney& money);
// 应收 − 应付 − 实收 + 实付, rounded to two decimals.
double checkout_balance(const CheckoutMoney& money);

// The salesperson's totals of the month `today` falls in: orders by
// 订货日期 and deliveries by 送货日期, each counting only documents
// 已确认, 已锁定 or 已处理.
struct MonthTotals {
    double orders = 0;
    double deliveries = 0;
};
MonthTotals salesperson_month_totals(platform::db::Database& db, const std::string& salesperson,
                                     const common::DateTime& today);

// ---- bulk price update -----------------------------------------------------------

// The factor of a percentage text: 95 -> 0.95; nullopt unless the text is a
// number above 0.
std::optional<double> percentage_factor(const std::string& text);

enum class PriceScope {
    none,           // no price changes
    all_of_customer, // every cost_sale row of the customer by the percentage
    listed,         // the listed rows by the percentage
    manual,         // the listed rows take the prices typed into them
};
enum class QuoteScope { none, all, confirmed, unconfirmed };

struct ManualPrice {
    long long id = 0;
    std::string price;    // 单价
    std::string kg_price; // 单价/kg
};

struct PriceUpdate {
    std::string customer;
    PriceScope prices = PriceScope::none;
    std::string percentage;            // the percentage modes
    std::vector<long long> ids;        // PriceScope::listed
    std::vector<ManualPrice> manual;   // PriceScope::manual
    QuoteScope quotes = QuoteScope::none;
    common::DateTime today;
};

enum class PriceUpdateResult {
    updated,          // everything asked was written
    nothing,          // nothing was asked
    nothing_changed,  // asked, but no price or quotation line of the customer matched
    no_customer,
    empty_percentage, // "请输入调价比例"
    bad_percentage,   // not a number above 0
    bad_price,        // a typed price is not a number
    negative_price,   // a typed price below zero: refused with "<column>不能小于零，请重新核对！"
    price_too_large,  // a typed price beyond what its column holds: refused with the range message; a
                      // scaled one with "“调价比例”<percentage>%使单价超出范围（整数部分最多15位），请修改！"
    failed,           // a statement failed: nothing was written
};

// The prices and then the quotation lines of the customer's chosen
// quotations, in one transaction: a scaled or typed price is rounded to the
// column's 3 decimals and stamped with the day; a quotation line takes the
// price of the customer's cost_sale row of the same goods, 包装规格, 条形码
// and 产品批号.
PriceUpdateResult update_customer_prices(platform::db::Database& db, const PriceUpdate& update);

// ---- records -----------------------------------------------------------------------

enum class RecordDeleteResult { deleted, not_found, failed };

// Deletes the table's row [ID] = id in one transaction; when the table is
// the header of a form in setup_biaodan, the form's lines go with it, found
// by the key read from the stored row.
RecordDeleteResult delete_record_with_lines(platform::db::Database& db, const std::string& table, long long id);

// ---- follow-up cases -----------------------------------------------------------------

inline constexpr const char* followup_form = "客户跟踪回执";

struct FollowupCase {
    std::string number;                                      // 客服跟踪号
    std::vector<std::pair<std::string, std::string>> texts;  // column, value
    std::string date_column = "客服日期";
    common::DateTime date;
    // Where the window keeps the number of a save whose outcome is unknown
    // (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

enum class FollowupSaveResult { saved, incomplete, not_found, failed };

// A new case (stored == false) takes the number reserved inside the save's
// transaction and written into `record.number`; a stored case is updated
// under its number.
FollowupSaveResult save_followup(platform::db::Database& db, FollowupCase& record, bool stored);

} // namespace saleslib
