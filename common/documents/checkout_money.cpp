/*
 * Records one receipt or payment against the customer checkout whose [货单编号] is the document's
 * number, as one posting. The lock step finds the checkout, the recheck compares the amount with
 * what is still open, and the write step appends the money row and copies the re-summed total into
 * the discount row. The steps share `checkout_number` and `refused` by reference, and put_back
 * clears both.
 */
#include "common/documents/checkout_money.h"

#include "common/data_access.h"
#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <optional>

namespace common {

using platform::maker::MoneyEntry;
using platform::maker::MoneyKind;
using platform::maker::MoneyResult;

MoneyResult record_checkout_money(Database& db, MoneyKind kind, const std::string& document_number,
                                  const MoneyEntry& entry) {
    // Rounding comes before the zero test, so an entry of 0.004 becomes 0 and is refused as not
    // above zero.
    const double amount = platform::text::round_half_away(entry.amount, 2);
    if (!platform::text::above_zero(amount)) return MoneyResult::not_above_zero;
    const std::string header_table = header_table_of_form(db, "客户结帐");
    if (header_table.empty() || document_number.empty()) return MoneyResult::no_checkout;

    const bool receipt = kind == MoneyKind::receipt;
    const std::string discounts = receipt ? "list_sk_skyh" : "list_fk_fkyh";
    const std::string of_document = sql_eq(db, "货单编号", document_number);
    std::string checkout_number;
    // Why the posting stopped without a failure: nothing to record against,
    // or more than is open.
    std::optional<MoneyResult> refused;

    Posting posting;
    posting.what = receipt ? "收款记录" : "付款记录";
    // The checkout's row is the first read of the transaction: on MariaDB
    // the sums read after it then see what a clerk who held the lock
    // committed.
    posting.locks = [&] {
        const LockedRows locked = lock_rows(db, LockRank::checkout, header_table, {"客户结帐单编号"}, of_document);
        if (!locked.ok) return false;
        checkout_number = locked.first("客户结帐单编号");
        // Without a checkout row the lock step returns false, and `refused` makes the result
        // no_checkout rather than failed.
        if (!locked.found()) refused = MoneyResult::no_checkout;
        return !refused;
    };
    posting.recheck = [&] {
        const std::string of_checkout = sql_eq(db, "客户结帐单编号", checkout_number);
        const double due = db_sum_as(db, header_table + (receipt ? "_skxm" : "_tkxm"),
                                     receipt ? "应收金额" : "应付金额", "合计", of_checkout);
        const double settled = db_sum_as(db, header_table + (receipt ? "_sk" : "_tk"),
                                         receipt ? "收款金额" : "付款金额", "合计", of_checkout);
        const double discount = platform::text::to_number(db_read_field_where(db, discounts, "优惠金额", of_document));
        // Example: items due 100, discount 10, already settled 50 give open 40; an amount of 40.00
        // passes, while 40.01 is refused as above_open.
        const double open = platform::text::round_half_away(due - discount - settled, 2);
        if (platform::text::above_zero(amount - open)) refused = MoneyResult::above_open;
        return !refused;
    };
    posting.writes = [&] {
        CheckoutTotals totals;
        const CheckoutMoneyRow row{entry.date, platform::text::money_text(amount), entry.method, entry.summary};
        if (!append_checkout_money_row(
                db, checkout_number, receipt ? CheckoutMoneyRows::receipts : CheckoutMoneyRows::payments, row, totals))
            return false;
        // The discount row gets the total summed again from the money table, not just this entry's
        // amount.
        const double settled = receipt ? totals.received : totals.paid;
        return db_update(
            db, discounts,
            sql_assign(db, discounts, {{receipt ? "已收金额" : "已付金额", platform::text::stored_number(settled, 2)}}),
            of_document);
    };
    posting.put_back = [&] {
        checkout_number.clear();
        refused.reset();
    };
    if (run_posting(db, posting)) return MoneyResult::recorded;
    // A posting that stopped without a refusal reports failed.
    return refused.value_or(MoneyResult::failed);
}

} // namespace common
