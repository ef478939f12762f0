// What recording a receipt or a payment against a document's customer
// checkout takes and gives, apart from the dialog: the money-row writer
// that the programs hand to the stand-in is written against these.
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace platform::maker {

enum class MoneyKind {
    receipt, // 销售送货收款: money the customer pays for a delivery
    payment, // 销售退货付款: money paid back to the customer for a return
};

// What a document's checkout stands at.
struct CheckoutMoney {
    std::string checkout_number; // empty: the document has no checkout
    std::string customer_number;
    std::string customer_name;
    std::string status;   // the checkout's [状态]
    double due = 0;       // the receivable (payable) items
    double discount = 0;  // the document's receipt (payment) discount
    double settled = 0;   // the receipts (payments) so far
    double open() const { return due - discount - settled; }
};

struct MoneyEntry {
    std::string date; // yyyy-mm-dd
    double amount = 0;
    std::string method; // 收付方式 (现金 ...)
    std::string summary;
};

enum class MoneyResult {
    recorded,
    no_checkout,      // the document has no checkout to record against
    not_above_zero,   // the amount is 0 or less
    above_open,       // more than is still open
    failed,           // a write failed; nothing was written
};

// Records one receipt (payment) of `entry` against the checkout of the
// document numbered `document_number`.
using CheckoutMoneyRecorder = std::function<MoneyResult(platform::db::Database& db, MoneyKind kind,
                                                        const std::string& document_number, const MoneyEntry& entry)>;

} // namespace platform::maker
