// The money a till posting books, in one place: the one routine that turns
// a confirmed tender into the sale's receipt rows, the check every till
// posting runs on its checkout's money rows before it writes them (and so
// before it commits), and the booking of cash the cashier pays out outside
// a sale (the cash-back a gift redemption hands over), so that the shift
// hand-over counts every cash that left the drawer.
//
// A posting whose money rows fail the check is refused as a fault of the
// posting: the fault is logged and shown as a storage failure
// (common::report_posting_failure), the posting's transaction rolls
// back and nothing is stored.
#pragma once

#include "platform/ui/core/list_model.h"
#include "till/checkout/payment.h"

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;
struct PaymentState;

using platform::db::Database;

// ---- the sale's tender ---------------------------------------------------------------

// The receipt rows of the confirmed tender (screen.payment.tender, the
// value the payment window checked; never its texts) in 实收框, each
// dated 销售日期 with the summary "销售结帐单编号：" + 单据编号: 现金 books
// the cash the drawer keeps (the cash part less the change), 代金券 and
// 储值卡 their part; 联合结帐 books 现金 (kept), 代金券 and, with a member
// attached, 储值卡, each even when it is zero. A 储值卡 row names the
// member's card. A payment without a confirmed tender books nothing, which
// the check below refuses.
void book_tender(SaleScreen& screen);

// ---- the check before a posting writes its checkout ----------------------------------

// The four money grids of a checkout about to be written.
struct CheckoutMoney {
    const platform::ui::ListModel& receivable_items; // 应收框: 应收金额
    const platform::ui::ListModel& receipts;         // 实收框: 收款金额 by 收付方式
    const platform::ui::ListModel& payable_items;    // 应付框: 应付金额
    const platform::ui::ListModel& payments;         // 实付框: 付款金额 by 收付方式
};

// The sum of a money grid's column, named by its title (0 without it).
double column_total(const platform::ui::ListModel& grid, const char* title);

// What is wrong with a checkout's money rows, or nothing: an amount that is
// no number or below zero, receipts that do not make the receivable items,
// or payments that do not make the payable items (to the cent).
std::optional<std::string> money_rows_fault(const CheckoutMoney& money);

// What is wrong with a paid sale's money rows on `screen` (its totals in
// screen.payment summed from its grids), or nothing: the rows as above;
// the four totals as the grids sum them; the tender of `confirmed` (the
// payment as the window confirmed it, its amount due after the rounding)
// there, named by the method, and sound as check_tender finds it, with the
// change the cashier was shown;
// and the receipts by method the tender's parts (the cash kept, with the
// rounding on top, received in cash), every card receipt naming its card.
std::optional<std::string> sale_money_fault(const SaleScreen& screen, const PaymentState& confirmed);

// The pay's check, inside its transaction, before it writes the checkout:
// false (reported, see above) when sale_money_fault finds a fault.
[[nodiscard]] bool check_sale_money(Database& db, const SaleScreen& screen, const PaymentState& confirmed);

// A return's check, inside its transaction and under its locks on the
// sale, before it writes the refund checkout: its money rows as
// money_rows_fault finds them, and what it pays back by each method never
// above what the sale `sale` received by that method less what the earlier
// refunds of its delivery's returns paid back by it. False (reported) on a
// fault or a failed read.
[[nodiscard]] bool check_refund_money(Database& db, const std::string& sale, const std::string& delivery,
                                      const CheckoutMoney& refund);

// ---- cash paid out outside a sale ----------------------------------------------------

// The cash-back of a sale that the cashier hands over outside the sale
// (a gift redemption): a settled checkout of its own, of the kind
// cash_out_kind, under the signed-in cashier, with the payable 销售返现 and
// its 现金 payment, so that the hand-over counts it as cash that left the
// drawer. Its 货单编号 is the sale's checkout number; the customer is the
// sale's.
inline constexpr const char* cash_out_kind = "销售返现";

struct CashOut {
    std::string number;       // the checkout's (客户结帐) number, reserved in the posting's numbers step
    std::string sale;         // the sale's checkout number
    std::string member;       // the member paid
    double amount = 0;        // nothing is booked for an amount not above zero
};

// Inside the caller's transaction: the cash-out's checkout, its money rows
// checked before they are written. False after the first failed write, or
// (reported) without a reserved number.
[[nodiscard]] bool book_cash_out(Database& db, const CashOut& cash_out);

} // namespace till
