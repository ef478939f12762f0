// The payment-info popup "付款信息": after a confirmed payment it keeps the
// amount due, the amount paid and the change in view while the cashier goes
// on with the next sale; and, when the member is handed cash-back with the
// sale, the cash-back too (a fourth row "返现金额："). Non-modal and shown without taking the keyboard
// from the main window; it reads PaymentState once, when it is shown.
//
// At most one is open, and one is built: closed, it is hidden and kept, and
// the next payment shows in it again. It closes on a left or right button press or a
// double click on its panel and by its close box; the till closes it
// (close_payment_info_popup) when a later payment is cancelled, when a
// character is typed into the goods-code or quantity box, and when a held
// sale is recalled.
#pragma once

#include "platform/ui/skinned_dialog.h"

class QFrame;
class QLabel;
class QWidget;

namespace till {

struct PaymentState;

class PaymentInfoPopup : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 396;
    static constexpr int design_height = 257;
    // The cash-back row below the change, when there is cash-back.
    static constexpr int cashback_row_height = 68;

    // It reads nothing from the database, so it has no database component:
    // it opens no connection that could fail after the payment is confirmed.
    PaymentInfoPopup(const PaymentState& state, int inface, QWidget* parent = nullptr, double cashback = 0);

    QFrame* panel() const { return 付款信息面板框1; }
    QLabel* amountDueLabel() const { return 付款信息标签3; }
    QLabel* paidLabel() const { return 付款信息标签6; }
    QLabel* changeLabel() const { return 付款信息标签5; }
    // Shown only when there is cash-back to hand over.
    QLabel* cashbackLabel() const { return 付款信息标签8; }
    int inface() const { return inface_; }

    // Shows another confirmed payment in place of the one shown.
    void showPayment(const PaymentState& state, double cashback = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* 付款信息面板框1 = nullptr;
    QLabel* 付款信息标签1 = nullptr;
    QLabel* 付款信息标签2 = nullptr;
    QLabel* 付款信息标签3 = nullptr;
    QLabel* 付款信息标签4 = nullptr;
    QLabel* 付款信息标签5 = nullptr;
    QLabel* 付款信息标签6 = nullptr;
    QLabel* 付款信息标签7 = nullptr;
    QLabel* 付款信息标签8 = nullptr;
    int inface_ = 0;
    int skin_height_ = 0; // the height the skin is designed for
};

// Opens the popup over `owner` for a confirmed payment, in place of one
// still open, and hands it back (it stays the till's popup when it closes).
// `cashback` is what the stored sale hands the member (0: none).
PaymentInfoPopup* show_payment_info_popup(const PaymentState& state, int inface, QWidget* owner, double cashback = 0);
// The open popup, or nullptr.
PaymentInfoPopup* payment_info_popup();
// Closes the open popup, if any.
void close_payment_info_popup();

} // namespace till
