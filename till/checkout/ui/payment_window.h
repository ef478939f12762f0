// The payment window "付款": the amount due, the tendered amount, the four
// methods (cash, voucher, stored-value card, combined), the change, the
// rounding step and the receipt box "打印小票(F3)". Its controls mirror a
// PaymentForm (till/checkout/payment.h), whose routines hold every rule; the
// window only moves texts, the focus and the layout.
//
// How the pay command uses it:
//
//     screen.payment.payment_confirmed = 0;
//     ... receivable_total set ...
//     if (open_payment_window(screen, owner) == 1) {
//         show_payment_info_popup(screen.payment, screen.inface, owner);
//         ... book and post from screen.payment ...
//     } else {
//         close_payment_info_popup();
//     }
//
// The window reads screen.payment.receivable_total, screen.member_selected,
// screen.会员编号, screen.inface and the receipt setting 打印收银小票; it
// writes screen.payment (rounding_amount emptied on opening; receivable_total
// lowered by a rounding; the rest at OK) and never the database.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/checkout/payment.h"

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace platform::ui { class PictureButton; }

namespace till {

class DrawingBoard;
struct PaymentState;
struct SaleScreen;

class PaymentWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 574;
    static constexpr int design_height = 547;

    // Connects the window's database component first (the balance check
    // reads through it): common::connect_window_database, so a running till
    // shares its own connection and opens none.
    explicit PaymentWindow(SaleScreen& screen, QWidget* parent = nullptr);

    const PaymentForm& form() const { return form_; }
    QLineEdit* box(PaymentBox which) const;
    QRadioButton* methodBox(PaymentMethod method) const;
    QCheckBox* receiptBox() const { return 销售付款选择框1; }
    QLabel* amountDueLabel() const { return 销售付款标签3; }
    QLabel* changeLabel() const { return 销售付款标签5; }
    QLabel* methodLabel() const { return 销售付款标签8; }
    QFrame* remarkFrame() const { return 备注方式外形框; }
    platform::ui::PictureButton* roundingButton() const { return 销售付款按钮1; }
    platform::ui::PictureButton* okButton() const { return 销售付款按钮2; }
    platform::ui::PictureButton* closeWindowButton() const { return 销售付款按钮3; }

    // "确定[F5]": the checks; a passed OK closes the window confirmed.
    void confirm();
    // "抹零[F6]": the rounding window over this one, then the new amount due.
    void round();
    // "退出[F4]": closes without confirming.
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseMethod(PaymentMethod method);
    // Puts the form's texts, layout and states into the controls.
    void showForm();
    void focusBox(PaymentBox which);
    int boxIndex(QObject* object) const;
    int methodIndex(QObject* object) const;
    void boxTextChanged(PaymentBox which, const QString& text);
    bool boxKey(PaymentBox which, int key);

    SaleScreen& screen_;
    PaymentState& state_;
    PaymentForm form_;
    bool showing_ = false;
    platform::db::Database 外部数据库;

    QLabel* 销售付款标签1 = nullptr;
    QLabel* 销售付款标签2 = nullptr;
    QLabel* 销售付款标签3 = nullptr;
    QLabel* 销售付款标签4 = nullptr;
    QLabel* 销售付款标签5 = nullptr;
    QLabel* 销售付款标签6 = nullptr;
    QLabel* 销售付款标签7 = nullptr;
    QLabel* 销售付款标签8 = nullptr;
    QLabel* 销售付款标签9 = nullptr;
    QLabel* 销售付款标签10 = nullptr;
    QLineEdit* 销售付款编辑框1 = nullptr;
    QLineEdit* 销售付款编辑框2 = nullptr;
    QLineEdit* 销售付款编辑框3 = nullptr;
    QLineEdit* 销售付款编辑框4 = nullptr;
    QFrame* 备注方式外形框 = nullptr;
    QRadioButton* 销售付款单选框1 = nullptr;
    QRadioButton* 销售付款单选框2 = nullptr;
    QRadioButton* 销售付款单选框3 = nullptr;
    QRadioButton* 销售付款单选框4 = nullptr;
    QCheckBox* 销售付款选择框1 = nullptr;
    platform::ui::PictureButton* 销售付款按钮1 = nullptr;
    platform::ui::PictureButton* 销售付款按钮2 = nullptr;
    platform::ui::PictureButton* 销售付款按钮3 = nullptr;
    DrawingBoard* 临时绘制画板 = nullptr;
    std::array<QLineEdit*, 4> boxes_{};        // by PaymentBox - 1
    std::array<QRadioButton*, 4> methods_{};   // by PaymentMethod - 1
};

// Opens the payment window modally over `owner` for the sale on `screen`
// and returns screen.payment.payment_confirmed when it has closed.
int open_payment_window(SaleScreen& screen, QWidget* owner);

} // namespace till
