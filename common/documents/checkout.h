// The customer checkout: the header with the money totals of a sale or a
// return, its goods lines, the four money tables filled from the four money
// grids, and the header's carry-over status. Runs inside the caller's
// transaction (see writing.h).
#pragma once

#include "common/datetime.h"
#include "common/documents/posting_mode.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

using platform::db::Database;

// A customer checkout (header table of form 客户结帐).
struct CustomerCheckoutRecord {
    // The number of a resumed checkout, or the number reserved for a new one
    // (writing::has_reserved_number): the writer draws none.
    std::string 客户结帐单编号;
    std::string 货单编号;        // the document settled (the delivery of a sale)
    std::string 货单状态;        // that document's status
    std::string 客户编号, 客户名称, 联系人, 电话;
    // The columns below marked optional are left as stored when unset: the
    // sales library's pending checkout knows none of them, and its update
    // must not wipe what the receipt dialog wrote.
    std::optional<std::string> 结帐方式;  // the payment method
    std::string 结帐类型;        // "销售商品" for a sale, "销售退货" for a return
    std::string 状态;            // "待结帐" from the sale chain; post_mode writes "已结帐"
    DateTime 结帐日期;   // gives 结帐日期, and 结帐时间 unless it is a date alone (then the clock does)
    std::optional<std::string> 出纳, 会计;
    std::string 业务员, 发票号码;
    // Totals as texts; stored as numbers.
    std::optional<std::string> 应收帐款, 实收帐款, 应付帐款, 实付帐款;
    std::optional<std::string> 备注;
    // The member a till sale was made for ("" for none); unset: as stored.
    std::optional<std::string> 会员编号;
    std::string 营业员;          // the clerk; written only with the clerk flag on and when not empty
};

// The grids a checkout is written from: the goods lines (their 其他 under
// other_column, per unit or for the whole line) and the four money grids of
// the window.
struct CheckoutGrids {
    const platform::ui::ListModel& goods;
    const platform::ui::ListModel& receivable_items;  // 应收框 -> "_skxm"
    const platform::ui::ListModel& receipts;          // 实收框 -> "_sk"
    const platform::ui::ListModel& payable_items;     // 应付框 -> "_tkxm"
    const platform::ui::ListModel& payments;          // 实付框 -> "_tk"
    std::string other_column = "其他";                // the goods grid's 其他 column
    bool other_per_unit = true;                       // per unit (x 数量), else the whole line's
    // False: an update leaves the money rows and the carry-over status as
    // stored (a new checkout still gets the grids' rows).
    bool replace_money_rows = true;
};

// Writes the header (new under its reserved number with 结存状态 未结存, or
// updated in place when `existing`, 结存状态 untouched), replaces the goods
// lines (其他 = per-unit amount x 数量) and the rows of the four money
// tables, and sets the carry-over status. The clerk flag is on unless the
// caller turns it off. False after the first failed write.
[[nodiscard]] bool save_customer_checkout(Database& db, CustomerCheckoutRecord& checkout, const CheckoutGrids& grids,
                                          PostingMode mode, bool existing, bool clerk_flag = true);

// Sets the amount of one receivable item (_skxm, by [应收款项]) of a stored
// checkout, inserting the row with its summary when the checkout has none.
[[nodiscard]] bool save_receivable_item(Database& db, const std::string& checkout_number, const std::string& item,
                                        const std::string& amount, const std::string& summary);

// The same for one payable item (_tkxm, by [应付款项]): a return's refund.
[[nodiscard]] bool save_payable_item(Database& db, const std::string& checkout_number, const std::string& item,
                                     const std::string& amount, const std::string& summary);

// The money rows of a stored checkout that one amount is appended to.
enum class CheckoutMoneyRows {
    receipts, // "_sk": received from the customer
    payments, // "_tk": paid back to the customer
};

// One received (paid) amount, as texts.
struct CheckoutMoneyRow {
    std::string date;    // 收款日期 (付款日期), yyyy-mm-dd
    std::string amount;  // 收款金额 (付款金额); stored with 2 decimals
    std::string method;  // 收付方式
    std::string summary; // 摘要
};

// A checkout header's four totals as its money tables sum them.
struct CheckoutTotals {
    double receivable = 0, received = 0, payable = 0, paid = 0;
};

// Appends one row to the receipts or the payments of a stored checkout and
// keeps its header in step: the four totals are summed again from the money
// tables (and given back in `totals`) and [状态] becomes 已结帐, so the
// customer's debt counts the checkout. False after the first failed write.
[[nodiscard]] bool append_checkout_money_row(Database& db, const std::string& checkout_number, CheckoutMoneyRows rows,
                                             const CheckoutMoneyRow& row, CheckoutTotals& totals);

// The header's [结转状态] for the money grids (a new checkout is inserted with it).
std::string carry_over_status(const std::vector<std::pair<const platform::ui::ListModel*, int>>& money_grids);
// Sets the header's [结转状态]: "部分" while any row of the money grids has
// an empty cell in its carry-over column (given by index), else "全部".
[[nodiscard]] bool
update_carry_over_status(Database& db, const std::string& header_table, const std::string& key_column,
                         const std::string& key_value,
                         const std::vector<std::pair<const platform::ui::ListModel*, int>>& money_grids);

// The rounding record of a settled checkout in the checkout's "_ml" table;
// nothing for an amount not above_zero. False when the insert failed.
[[nodiscard]] bool save_rounding_record(Database& db, const std::string& checkout_number, const std::string& amount);

} // namespace common
