// The shift hand-over: the signed-in cashier's totals of the settled
// checkouts not yet carried forward, the carry of their money rows into the
// customer ledger jcb_sk with its running balance, and the hand-over slip.
//
// Each checkout is carried in one transaction: its ledger rows, the marks
// on its money rows ([结转状态] 已结转) and its own mark ([结存状态] 已结存)
// are stored together or not at all, so a failed write leaves the whole
// checkout for the next hand-over. A [结转状态] or [结存状态] that is NULL
// or empty counts as not carried (a header's [结存状态] is never NULL).
#pragma once

#include "common/datetime.h"
#include "platform/print/print_document.h"

#include <cstddef>
#include <string>

namespace platform::db { class Database; }

namespace till {

using platform::db::Database;

// The slip's figures add up: 现金金额 + 储值卡额 + 代金券额 = 销售金额;
// 入款金额 = 销售金额 - 退货金额 - 返现抹零额; and the cash the drawer
// holds, 应交现金 = 现金金额 - 已出款额 - 返现抹零额. 已出款额 counts only
// the refunds paid in cash: with the refunds to cards (储值卡退额) and those
// given back as vouchers (代金券退额) it makes 退货金额, so 入款金额 =
// 应交现金 + 储值卡额 - 储值卡退额 + 代金券额 - 代金券退额.
struct ShiftTotals {
    double 销售金额 = 0;   // receipts of sales, by any method
    double 现金金额 = 0;   // ... in cash
    double 储值卡额 = 0;   // ... from stored-value cards
    double 代金券额 = 0;   // ... in vouchers
    double 退货金额 = 0;   // payments of returns, by any method
    double 储值卡退额 = 0; // ... back to stored-value cards
    double 代金券退额 = 0; // ... given back as vouchers
    double 已出款额 = 0;   // ... paid out of the drawer in cash
    double 应出款额 = 0;   // payable items of returns
    double 返现抹零额 = 0; // cash the sales paid back (cash-back, rounding) and the cash-back handed over
                           // later, less what returns took back of it
    double 入款金额 = 0;   // what the shift took in, net
    double 应交现金 = 0;   // the cash in the drawer
};

// The totals of the operator's settled, not carried checkouts.
ShiftTotals read_shift_totals(Database& db, const std::string& login);

// The text of the OK/Cancel box "交班小票" (lines joined by CR LF).
std::string hand_over_text(const ShiftTotals& totals, const std::string& login, const common::DateTime& now);

// The customer's balance: the [结存余款] of the customer's latest ledger
// row (each row carries the balance after it), 0 for a customer without
// one. Read under the lock on the customer, inside the carry's transaction.
double customer_ledger_balance(Database& db, const std::string& customer_number);

// The checkout a carry works on.
struct CheckoutToCarry {
    std::string number;         // [客户结帐单编号]
    std::string customer_number;
    std::string customer_name;
    std::string date;           // the checkout date, as stored
    std::string delivery_number;
    std::string invoice_number;
    std::string kind;           // [结帐类型]
    std::string method;         // [结帐方式]
};

// Carries one checkout's money rows (receivable items, receipts by date,
// payable items, payments by date) into the ledger and marks them and the
// checkout, in one transaction. False (nothing stored) on the first failed
// write. `rows` counts the ledger rows written.
bool carry_forward_checkout(Database& db, const std::string& checkout_table, const CheckoutToCarry& checkout,
                            int* rows = nullptr);

struct CarryResult {
    int checkouts = 0;   // carried
    int failed = 0;      // left for the next hand-over
    int ledger_rows = 0;
};

// Checkouts carried in one transaction by a hand-over.
inline constexpr std::size_t checkouts_per_transaction = 50;

// Every settled, not carried checkout of the login, of any kind, in
// transactions of checkouts_per_transaction: each customer's balance is read
// once per transaction, under a lock on the customer, and carried on row by
// row. A transaction that fails is carried again one checkout at a time, so
// only a checkout that cannot be carried stays for the next hand-over.
CarryResult carry_forward_checkouts(Database& db, const std::string& checkout_table, const std::string& login);
// The same for the signed-in operator and the checkout table of 客户结帐.
CarryResult carry_forward_shift(Database& db);

// The hand-over slip: the sub-title and operator, the time, till and
// cashier on one line of `width` GBK columns, a rule, then the box's text;
// titled with 小票主标题 in the receipt font.
struct HandOverSlip {
    int width = 32;
    std::string title;          // 小票主标题
    std::string subheading;     // [possale] subheading
    std::string operator_number;
    std::string cashier_name;   // the login name the 收银员 column names; the number when empty
    std::string till_number;
    std::string text;           // hand_over_text
    common::DateTime printed_at;
    std::string font_name = "宋体";
    int font_size = 11;
};
platform::print::TextDocument hand_over_slip(const HandOverSlip& slip);

} // namespace till
