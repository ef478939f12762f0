// Our stand-ins for the maker's receipt and payment commands, as the sales
// windows call them through prompter().pick after a posting:
//
//   销售送货收款   (handle, delivery number, "")   a receipt for the delivery; always ""
//   销售退货付款   (handle, return number, "")     a payment for the return; always ""
//
// Both work on the customer checkout (form 客户结帐) that the posting made
// for the document ([货单编号] = its number). A receipt is a row of the
// checkout's receipts (header table + "_sk") against its receivable items
// ("_skxm"); a payment a row of its payments ("_tk") against its payable
// items ("_tkxm"). The delivery's receipt discount (list_sk_skyh) or the
// return's payment discount (list_fk_fkyh) lowers what is still open.
//
// Recording one is the checkout writer's work, which the program hands in at
// registration (CheckoutMoneyRecorder): in one transaction it writes the
// money row, the checkout header's four totals summed again from its money
// tables with [状态] 已结帐 (so the customer's debt counts it), and the
// discount row's 已收金额 / 已付金额 when the document has one. The amount
// must be above zero and no more than what is still open; that is checked
// again under a lock on the checkout's row, so two clerks cannot both take
// the last of it.
#pragma once

#include "platform/maker/checkout_money_entry.h"
#include "platform/maker/maker_window.h"

#include <string>

class QLineEdit;

namespace platform::maker {

CheckoutMoney read_checkout_money(platform::db::Database& db, MoneyKind kind, const std::string& document_number);

// The messages of the results (recorded: the confirmation).
std::string money_result_text(MoneyKind kind, MoneyResult result);

// The dialog: what the checkout stands at (结帐标签), the date, the amount
// 金额框 (the open amount to start with), the method 方式框 and the summary.
class CheckoutMoneyDialog : public EntryDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 380;
    static constexpr int design_height = 300;

    // Works on `db`, which must outlive the dialog; records through `record`.
    CheckoutMoneyDialog(platform::db::Database& db, MoneyKind kind, const std::string& document_number,
                        CheckoutMoneyRecorder record, QWidget* parent = nullptr);

    const CheckoutMoney& money() const { return money_; }

protected:
    std::pair<std::string, bool> enter(double amount) override;

private:
    platform::db::Database& db_;
    MoneyKind kind_;
    std::string document_number_;
    CheckoutMoneyRecorder record_;
    CheckoutMoney money_;
    QLineEdit* 方式框;
};

// Registers 销售送货收款 and 销售退货付款 with the Qt prompter's picker
// registry; their dialogs record through `record`.
void register_checkout_money_commands(CheckoutMoneyRecorder record);

} // namespace platform::maker
