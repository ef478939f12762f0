// Our stand-ins for the maker's packaging-loan commands, as the sales
// delivery and return windows call them through prompter().pick:
//
//   包装桶外借   (handle, "真", customer number)   drums lent with a delivery; always ""
//   包装桶归还   (handle, customer number, "真")   drums brought back with a return; always ""
//
// Each loan or return is one row of list_bzt ([外借数量] or [归还数量]);
// what a customer still has is the sum of the one less the other. A
// customer cannot bring back more than it has: that is checked again under
// a lock on the customer's row, so two clerks cannot both book the last ones.
#pragma once

#include "platform/maker/maker_window.h"

#include <string>

namespace platform::maker {

enum class LoanKind { lend, bring_back };

struct PackagingBalance {
    bool known = false; // the customer exists
    std::string customer_number;
    std::string customer_name;
    double lent = 0;
    double returned = 0;
    double out() const { return lent - returned; }
};

PackagingBalance read_packaging_balance(platform::db::Database& db, const std::string& customer_number);

struct LoanEntry {
    std::string date; // yyyy-mm-dd
    double quantity = 0;
    std::string summary;
};

enum class LoanResult {
    recorded,
    unknown_customer,
    not_above_zero,
    more_than_out, // bringing back more than the customer has
    failed,        // a write failed; nothing was written
};

LoanResult record_packaging_loan(platform::db::Database& db, LoanKind kind, const std::string& customer_number,
                                 const LoanEntry& entry);

std::string loan_result_text(LoanKind kind, LoanResult result);

// The dialog: the customer and the drums it has (客户标签), the date, the
// quantity 数量框 and the summary.
class PackagingLoanDialog : public EntryDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 360;
    static constexpr int design_height = 250;

    // Works on `db`, which must outlive the dialog.
    PackagingLoanDialog(platform::db::Database& db, LoanKind kind, const std::string& customer_number,
                        QWidget* parent = nullptr);

    const PackagingBalance& balance() const { return balance_; }

protected:
    std::pair<std::string, bool> enter(double quantity) override;

private:
    platform::db::Database& db_;
    LoanKind kind_;
    PackagingBalance balance_;
};

// Registers 包装桶外借 and 包装桶归还 with the Qt prompter's picker registry.
void register_packaging_loan_commands();

} // namespace platform::maker
