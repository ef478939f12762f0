// The payment window "付款", the rounding window "销售抹零" over it and the
// payment-info popup "付款信息", offscreen, driven by keys and buttons as the
// cashier drives them; the results are read from PaymentState.
#include "till/checkout/ui/payment_window.h"

#include "common/program.h"
#include "payment_fixture.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/checkout/ui/rounding_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace till_payment_test {
namespace {

using till::PaymentBox;
using till::PaymentMethod;
using till::PaymentWindow;
using till::RoundingWindow;

// Sends one key press straight to the target, whatever has the focus, and returns after the
// handler has run. No key release follows. Function and arrow keys pass an empty text; typed
// characters pass the character itself.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

// Types into the widget that has the focus, as the keyboard would.
void type(const QString& text) {
    // The focus is looked up again for each character, because a key the window handles can move
    // it (Down does, between the part boxes), and later characters must land where the window put
    // it. The ASSERT only returns from type, not from the calling test.
    for (const QChar ch : text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        press(focused, ch.unicode(), QString(ch));
    }
}

// Activation and the event pass let the window run its queued start-up work, such as the first
// focus and the selection in the tendered box. Tests read focusWidget and selectedText right after
// this call.
void settle(QWidget& window) {
    window.activateWindow();
    QApplication::processEvents();
}

// A label that is not found yields a "<missing name>" text instead of a null dereference, so a
// renamed label fails the comparison with its name in the message.
QString label_text(const QWidget& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QString::fromUtf8(name));
    return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromUtf8(name));
}

// Each test gets a fresh SaleScreen. The windows read and write screen.payment, and each test
// checks it after the modal call returns.
class PaymentWindowTest : public PaymentFixture {
protected:
    till::SaleScreen screen;

    // The fixture's own setup runs first, then the Qt application is made ready before any widget
    // is built. Every test starts from 100.00 due unless it sets its own amount.
    void SetUp() override {
        PaymentFixture::SetUp();
        testsupport::qt_app();
        screen.payment.receivable_total = "100.00";
    }

    // Besides storing the member through the fixture, this marks the screen as having that member
    // selected. With no member selected, the card method and its box are disabled, as the first
    // test checks. The balance string is what the card check compares against.
    void attach_member(const std::string& number, const std::string& balance) {
        add_member(number, balance);
        screen.member_selected = 1;
        screen.会员编号 = number;
    }
};

// Builds the window directly, with no modal loop, and checks its state right after construction.
TEST_F(PaymentWindowTest, OpensWithItsNamedControlsInTheCashLayout) {
    // A leftover rounding is set before the window is built, to show that the constructor clears
    // it.
    screen.payment.rounding_amount = "0.50";
    PaymentWindow window(screen);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("付款"));
    EXPECT_EQ(window.titleLabel()->text(), QStringLiteral("付款"));
    EXPECT_EQ(window.size(), QSize(574, 547));
    EXPECT_EQ(screen.payment.rounding_amount, "");
    EXPECT_EQ(window.form().payment_window_loading, 0);

    // Before anything is typed, 销售付款标签3 shows the full 100.00 due, and 销售付款标签5 shows 0.00 change.
    const std::pair<const char*, const char*> labels[] = {
        {"销售付款标签1", "应付金额："}, {"销售付款标签2", "付款金额："}, {"销售付款标签3", "￥100.00"},
        {"销售付款标签4", "找零金额："}, {"销售付款标签5", "￥0.00"},     {"销售付款标签6", "销售备注："},
        {"销售付款标签7", "支付方式："}, {"销售付款标签8", "现金"},       {"销售付款标签9", "代金券额："},
    };
    // The streamed name tells which label failed.
    for (const auto& [name, text] : labels) EXPECT_EQ(label_text(window, name), QString::fromUtf8(text)) << name;
    EXPECT_EQ(window.box(PaymentBox::Tendered)->objectName(), QStringLiteral("销售付款编辑框1"));
    EXPECT_EQ(window.box(PaymentBox::Remark)->objectName(), QStringLiteral("销售付款编辑框2"));
    EXPECT_EQ(window.box(PaymentBox::Card)->text(), QStringLiteral("￥0.00"));
    EXPECT_EQ(window.box(PaymentBox::Voucher)->text(), QStringLiteral("￥0.00"));
    // The check is contains, not equality, because the box text carries the ￥ sign once formatted,
    // while the selection covers only the bare amount.
    EXPECT_TRUE(window.box(PaymentBox::Tendered)->text().contains(QStringLiteral("100.00")));

    // The cast assumes the methods are numbered 1 to 4 in caption order. The digit in each caption
    // is the key that chooses that method from the radio group. Only the first, 现金, starts
    // checked.
    const char* radios[] = {"现金(1)", "代金券(2)", "储值卡(3)", "联合结帐(4)"};
    for (int i = 0; i < 4; ++i) {
        const QRadioButton* radio = window.methodBox(static_cast<PaymentMethod>(i + 1));
        EXPECT_EQ(radio->objectName(), QStringLiteral("销售付款单选框%1").arg(i + 1));
        EXPECT_EQ(radio->text(), QString::fromUtf8(radios[i]));
        EXPECT_EQ(radio->isChecked(), i == 0);
    }
    EXPECT_EQ(window.receiptBox()->objectName(), QStringLiteral("销售付款选择框1"));
    EXPECT_EQ(window.receiptBox()->text(), QStringLiteral("打印小票(F3)"));
    // The receipt box is ticked under the fixture's default setting.
    EXPECT_TRUE(window.receiptBox()->isChecked()) << "打印收银小票 0 means print";
    EXPECT_EQ(window.roundingButton()->objectName(), QStringLiteral("销售付款按钮1"));
    EXPECT_EQ(window.roundingButton()->text(), QStringLiteral("抹零[F6]"));
    EXPECT_EQ(window.okButton()->text(), QStringLiteral("确定[F5]"));
    EXPECT_EQ(window.closeWindowButton()->text(), QStringLiteral("退出[F4]"));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("临时绘制画板")), nullptr);
    EXPECT_EQ(window.remarkFrame()->objectName(), QStringLiteral("备注方式外形框"));
    // This is the remark frame's place in the cash layout. The combined layout moves it below the
    // change line.
    EXPECT_EQ(window.remarkFrame()->y(), 188);
    // The card and voucher part boxes, and the voucher caption, are hidden in the cash layout and
    // shown in the combined one.
    EXPECT_TRUE(window.box(PaymentBox::Card)->isHidden());
    EXPECT_TRUE(window.box(PaymentBox::Voucher)->isHidden());
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("销售付款标签9"))->isHidden());
    // No member: no card.
    EXPECT_FALSE(window.methodBox(PaymentMethod::Card)->isEnabled());
    EXPECT_FALSE(window.box(PaymentBox::Card)->isEnabled());

    // The receipt setting is read when the window is built, so a second window is needed to see
    // the setting "1" leave the box unticked.
    set_receipt_setting("1");
    PaymentWindow unticked(screen);
    EXPECT_FALSE(unticked.receiptBox()->isChecked());
}

// What the cashier sees in the payment window, the rounding window over it
// and the popup after it: captions and amounts that stand out from the
// window colour and the button faces, on the till's default dark grey.
TEST_F(PaymentWindowTest, CaptionsAndAmountsCanBeRead) {
    screen.inface = till::default_inface_colour;
    // border is handed to caption_contrast; buttons are measured with 4 instead of 1. The ASSERT
    // returns from the lambda only. A widget must be visible before its contrast is measured.
    const auto readable = [](QWidget* widget, int border = 1) {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        EXPECT_GE(testsupport::caption_contrast(widget, border), testsupport::readable_contrast)
            << widget->objectName().toStdString();
    };
    // driven turns true only inside the callback, so the test fails if no PaymentWindow ever
    // opened modally.
    bool driven = false;
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& payment) {
        driven = true;
        settle(payment);
        readable(payment.amountDueLabel());
        readable(payment.changeLabel());
        for (auto* button : {payment.roundingButton(), payment.okButton(), payment.closeWindowButton()})
            readable(button, 4);
        readable(payment.titleLabel());
        // This handler is registered before F6 opens the rounding window. Esc closes the rounding
        // window without changing the rounding.
        testsupport::when_modal<RoundingWindow>([&](RoundingWindow& rounding) {
            settle(rounding);
            readable(rounding.beforeLabel());
            readable(rounding.okButton(), 4);
            readable(rounding.cancelButton(), 4);
            press(rounding.roundingBox(), Qt::Key_Escape);
        });
        press(payment.box(PaymentBox::Tendered), Qt::Key_F6);
        // Enter is the window's default: it confirms.
        settle(payment);
        // After the rounding window closes, focus and selection are set again so that 120 replaces
        // the amount instead of being appended to it.
        payment.box(PaymentBox::Tendered)->setFocus();
        payment.box(PaymentBox::Tendered)->selectAll();
        type("120");
        press(payment.box(PaymentBox::Tendered), Qt::Key_Return);
    });
    // 1 means the payment was confirmed. A cancel returns 0, as the refusal tests check.
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    ASSERT_TRUE(driven);

    // The popup is built from the payment just confirmed: 120.00 tendered on 100.00 due gives the
    // ￥20.00 change checked below.
    till::PaymentInfoPopup* popup = till::show_payment_info_popup(screen.payment, screen.inface, nullptr);
    QApplication::processEvents();
    for (const char* name : {"付款信息标签1", "付款信息标签3", "付款信息标签5"})
        readable(popup->findChild<QLabel*>(QString::fromUtf8(name)));
    EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("付款信息标签5"))->text(), QStringLiteral("￥20.00"));
    // After this, payment_info_popup() returns null, so no popup carries over to the next test.
    till::close_payment_info_popup();
}

TEST_F(PaymentWindowTest, CashWithChangeConfirmedByEnter) {
    bool driven = false;
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        driven = true;
        settle(window);
        QLineEdit* tendered = window.box(PaymentBox::Tendered);
        // The window opens with focus on the tendered box and the bare amount selected, so the
        // first key replaces it.
        ASSERT_EQ(QApplication::focusWidget(), tendered);
        EXPECT_EQ(tendered->selectedText(), QStringLiteral("100.00")) << "the bare amount, ready to be typed over";
        type("120");
        // The change follows each key: 120 − 100 = 20.00.
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥20.00"));
        press(tendered, Qt::Key_Return);
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    ASSERT_TRUE(driven);

    const till::PaymentState& paid = screen.payment;
    EXPECT_EQ(paid.payment_confirmed, 1);
    EXPECT_EQ(paid.payment_method, "现金");
    EXPECT_EQ(paid.tendered_amount, "120.00");
    EXPECT_EQ(paid.change_amount, "20.00");
    EXPECT_EQ(paid.card_amount, "0.00");
    EXPECT_EQ(paid.voucher_amount, "0.00");
    // received_total is the amount due, 100.00, not the 120.00 handed over. The difference is the
    // change.
    EXPECT_EQ(paid.received_total, "100.00");
    EXPECT_EQ(paid.sale_remark, "");
    EXPECT_EQ(paid.print_receipt, 1);
    // A valid cash payment raises no prompt.
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PaymentWindowTest, CombinedPaymentByKeysWithAMember) {
    // A balance of 30 is exactly the card part typed below, so the card check passes.
    attach_member("M001", "30");
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        settle(window);
        // F1 moves the focus from the tendered box to the method radios.
        press(window.box(PaymentBox::Tendered), Qt::Key_F1);
        ASSERT_EQ(QApplication::focusWidget(), window.methodBox(PaymentMethod::Cash));
        // A digit on the radios chooses that method and sends the focus back to the tendered box.
        press(window.methodBox(PaymentMethod::Cash), Qt::Key_4, QStringLiteral("4"));
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Tendered));
        EXPECT_TRUE(window.methodBox(PaymentMethod::Combined)->isChecked());
        EXPECT_EQ(window.methodLabel()->text(), QStringLiteral("联合结帐"));
        EXPECT_FALSE(window.box(PaymentBox::Card)->isHidden());
        EXPECT_FALSE(window.box(PaymentBox::Voucher)->isHidden());
        // In the combined layout, 标签2 captions the cash part and 标签4 the card part, instead of the
        // tendered amount and the change.
        EXPECT_EQ(label_text(window, "销售付款标签2"), QStringLiteral("现金金额："));
        EXPECT_EQ(label_text(window, "销售付款标签4"), QStringLiteral("储值卡额："));

        // The change stays in view under the parts, captioned, covered by
        // no box, and the remark frame below it.
        QLabel* change_caption = window.findChild<QLabel*>(QStringLiteral("销售付款标签10"));
        ASSERT_NE(change_caption, nullptr);
        EXPECT_TRUE(change_caption->isVisible());
        EXPECT_EQ(change_caption->text(), QStringLiteral("找零金额："));
        EXPECT_TRUE(window.changeLabel()->isVisible());
        EXPECT_EQ(window.changeLabel()->y(), change_caption->y());
        for (PaymentBox part : {PaymentBox::Tendered, PaymentBox::Card, PaymentBox::Voucher})
            EXPECT_FALSE(window.changeLabel()->geometry().intersects(window.box(part)->geometry()));
        EXPECT_GE(window.remarkFrame()->y(), window.changeLabel()->geometry().bottom());

        type("50");
        // Down moves to the next part box, and the box left behind is reformatted with the ￥ sign
        // and two decimals.
        press(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Card));
        EXPECT_EQ(window.box(PaymentBox::Tendered)->text(), QStringLiteral("￥50.00"));
        type("30");
        // The change is cash + card + voucher − due: 50 + 30 − 100 = −20.00. It is shown negative,
        // not clamped.
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥-20.00"));
        press(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Voucher));
        type("25");
        // 50 + 30 + 25 − 100 = 5.00.
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥5.00")) << "the change before confirming";
        // Two backspaces clear the "25", so 20 can be typed in its place, giving 50 + 30 + 20 −
        // 100 = 0.00.
        press(QApplication::focusWidget(), Qt::Key_Backspace);
        press(QApplication::focusWidget(), Qt::Key_Backspace);
        type("20");
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥0.00"));
        // F3 toggles the receipt box from any box without moving the focus.
        press(QApplication::focusWidget(), Qt::Key_F3);
        EXPECT_FALSE(window.receiptBox()->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Voucher));
        press(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Remark));
        type("会员卡");
        // F5 confirms just as the OK button does.
        press(QApplication::focusWidget(), Qt::Key_F5);
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    const till::PaymentState& paid = screen.payment;
    EXPECT_EQ(paid.payment_method, "联合结帐");
    EXPECT_EQ(paid.tendered_amount, "50.00");
    EXPECT_EQ(paid.card_amount, "30.00");
    EXPECT_EQ(paid.voucher_amount, "20.00");
    EXPECT_EQ(paid.change_amount, "0.00");
    EXPECT_EQ(paid.sale_remark, "会员卡");
    EXPECT_EQ(paid.print_receipt, 0);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PaymentWindowTest, CombinedWithoutAMemberSkipsTheCardBox) {
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        settle(window);
        // Digit 3 cannot choose the card without a member; 4 can.
        press(window.box(PaymentBox::Tendered), Qt::Key_F1);
        // Without a member, digit 3 leaves the method on cash but still sends the focus back to
        // the tendered box.
        press(QApplication::focusWidget(), Qt::Key_3, QStringLiteral("3"));
        EXPECT_EQ(window.methodLabel()->text(), QStringLiteral("现金"));
        EXPECT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Tendered));
        window.methodBox(PaymentMethod::Combined)->click();
        window.box(PaymentBox::Tendered)->setFocus();
        settle(window);
        // Down and Up step over the disabled card box, going straight between the cash and voucher
        // parts.
        press(window.box(PaymentBox::Tendered), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Voucher));
        press(window.box(PaymentBox::Voucher), Qt::Key_Up);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Tendered));
        type("70");
        // 70 in cash and 30 in vouchers cover the 100.00 due exactly, with no card part.
        press(window.box(PaymentBox::Tendered), Qt::Key_Down);
        type("30");
        window.okButton()->click();
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    EXPECT_EQ(screen.payment.payment_method, "联合结帐");
    EXPECT_EQ(screen.payment.tendered_amount, "70.00");
    EXPECT_EQ(screen.payment.voucher_amount, "30.00");
    EXPECT_EQ(screen.payment.card_amount, "0.00");
}

TEST_F(PaymentWindowTest, RefusedOkKeepsTheWindowAndACancelConfirmsNothing) {
    // The three ways of cancelling: the F4 key, the 退出 button, and the title bar's close button.
    const std::function<void(PaymentWindow&)> closers[] = {
        [](PaymentWindow&) { press(QApplication::focusWidget(), Qt::Key_F4); },
        [](PaymentWindow& w) { w.closeWindowButton()->click(); },
        [](PaymentWindow& w) { w.closeButton()->click(); },
    };
    for (const auto& close_it : closers) {
        // The prompts and the payment are reset on each pass, so each closer starts from 100.00
        // due with nothing recorded.
        prompts.clear();
        screen.payment = {};
        screen.payment.receivable_total = "100.00";
        bool driven = false;
        testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
            driven = true;
            settle(window);
            type("99.99");
            // Enter with 99.99 on 100.00 due is refused. The prompt states the difference as
            // tendered minus due, −0.01. The window stays open with the typed amount selected
            // again.
            press(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(window.isVisible()) << "a short payment keeps the window open";
            EXPECT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Tendered));
            EXPECT_EQ(window.box(PaymentBox::Tendered)->selectedText(), QStringLiteral("99.99"));
            press(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(window.isVisible()) << "Esc is not the payment window's close key";
            close_it(window);
        });
        // Each pass has exactly one prompt, from the refused Enter; cancelling adds none and
        // confirms nothing.
        EXPECT_EQ(till::open_payment_window(screen, nullptr), 0);
        ASSERT_TRUE(driven);
        EXPECT_EQ(screen.payment.payment_confirmed, 0);
        const auto messages = prompts.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "付款金额不能小于应付金额！差额为：-0.01");
        EXPECT_EQ(messages[0].caption, "系统提示");
    }
}

TEST_F(PaymentWindowTest, CardShortfallKeepsTheWindowOpen) {
    attach_member("M002", "25");
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        settle(window);
        // The card method is chosen with the tendered amount still at 100.00, above the 25
        // balance, so OK is refused.
        window.methodBox(PaymentMethod::Card)->click();
        window.okButton()->click();
        EXPECT_TRUE(window.isVisible());
        // F4 cancels, so the call returns 0.
        press(window.box(PaymentBox::Tendered), Qt::Key_F4);
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 0);
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "储值卡付款金额大于储值卡帐户金额，不能支付！");
    EXPECT_EQ(messages[0].caption, "储值卡额不足");
}

// The member's card pays at most what is due: 100 typed for 10 on a sale of
// 18.00 with no cash would leave the drawer as 82.00 change. Refused in the
// window, which stays open on the card box with nothing written; the card
// part corrected beside cash, the change comes out of the cash.
TEST_F(PaymentWindowTest, ACardPartAboveWhatIsDueIsRefusedAndTheWindowStays) {
    // A balance of 500 leaves the amount due, not the balance, as the limit on the card part.
    attach_member("M001", "500");
    screen.payment.receivable_total = "18.00";
    // Reads 帐户金额 from the member table on each call, to show that the refused confirm left the
    // balance unchanged.
    const auto card_balance = [&] {
        return platform::text::to_number(
            common::db_read_field_eq(db, common::object_table_name(db, "会员"), "帐户金额", "会员编号", "M001"));
    };
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        settle(window);
        window.methodBox(PaymentMethod::Combined)->click();
        window.box(PaymentBox::Tendered)->setFocus();
        window.box(PaymentBox::Tendered)->selectAll();
        type("0");
        press(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Card));
        // 0 in cash with 100 on the card shows 0 + 100 − 18 = 82.00 change. The display allows it;
        // confirming does not.
        type("100");
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥82.00")) << "the window's formula stays";
        // A card part of 100 above the 18.00 due is refused. The focus goes to the card box, and
        // nothing is written to the payment.
        press(QApplication::focusWidget(), Qt::Key_F5);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), window.box(PaymentBox::Card));
        EXPECT_EQ(screen.payment.payment_confirmed, 0);
        EXPECT_DOUBLE_EQ(card_balance(), 500);
        const auto messages = prompts.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "储值卡额不能大于18.00元，储值卡不能找零！");
        EXPECT_EQ(messages[0].caption, "系统提示");

        // 10.00 on the card beside 10.00 in cash: the change comes out of
        // the cash.
        window.box(PaymentBox::Tendered)->setFocus();
        window.box(PaymentBox::Tendered)->selectAll();
        type("10");
        window.box(PaymentBox::Card)->setFocus();
        window.box(PaymentBox::Card)->selectAll();
        type("10");
        EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥2.00"));
        press(QApplication::focusWidget(), Qt::Key_F5);
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    const till::PaymentState& paid = screen.payment;
    EXPECT_EQ(paid.payment_method, "联合结帐");
    EXPECT_EQ(paid.tendered_amount, "10.00");
    EXPECT_EQ(paid.card_amount, "10.00");
    EXPECT_EQ(paid.change_amount, "2.00");
    // Still one prompt: the corrected tender raised none.
    EXPECT_EQ(prompts.messages().size(), 1u);
}

// The boxes are one tender at OK: a voucher gives no change, alone or
// beside the cash, and no part is below zero. Each refusal names its box,
// keeps the window open on that box and confirms nothing; the tender put
// right is confirmed with the change the window shows.
TEST_F(PaymentWindowTest, AVoucherAboveWhatIsDueOrAPartBelowZeroIsRefusedOnItsBox) {
    attach_member("M001", "500");
    // Each case gives a name for the trace, the method to click, the boxes to fill in order, the
    // expected refusal, and the box that should hold the focus after the refusal.
    struct Case {
        const char* name;
        PaymentMethod method;
        std::vector<std::pair<PaymentBox, const char*>> typed;
        const char* message;
        PaymentBox focused;
    };
    // The cases in order: a voucher alone at 20 on 18 due, where the tendered box holds the
    // voucher amount; a combined voucher part of 140; −82 cash beside 100 on the card, whose sum
    // is exactly 18 but has a part below zero; and a card payment of −10.
    const Case cases[] = {
        {"voucher alone above the amount due",
         PaymentMethod::Voucher,
         {{PaymentBox::Tendered, "20"}},
         "代金券额不能大于18.00元，代金券不能找零！",
         PaymentBox::Tendered},
        {"combined voucher part above the amount due",
         PaymentMethod::Combined,
         {{PaymentBox::Tendered, "0"}, {PaymentBox::Voucher, "140"}},
         "代金券额不能大于18.00元，代金券不能找零！",
         PaymentBox::Voucher},
        {"negative cash beside the card",
         PaymentMethod::Combined,
         {{PaymentBox::Tendered, "-82"}, {PaymentBox::Card, "100"}},
         "现金金额不能小于零！",
         PaymentBox::Tendered},
        {"negative card payment",
         PaymentMethod::Card,
         {{PaymentBox::Tendered, "-10"}},
         "付款金额不能小于零！",
         PaymentBox::Tendered},
    };
    // The trace names the failing case. The prompts and payment are reset so each case sees only
    // its own refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        screen.payment = {};
        screen.payment.receivable_total = "18.00";
        testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
            settle(window);
            window.methodBox(c.method)->click();
            // Each box is focused and selected before typing, so the text replaces the box's
            // content. Cash is filled before the other part.
            for (const auto& [box, text] : c.typed) {
                window.box(box)->setFocus();
                window.box(box)->selectAll();
                type(QString::fromUtf8(text));
            }
            press(QApplication::focusWidget(), Qt::Key_F5);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), window.box(c.focused));
            EXPECT_EQ(screen.payment.payment_confirmed, 0);
            const auto messages = prompts.messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);

            // Put right: the amount due in cash, 2.00 over, the change shown.
            window.methodBox(PaymentMethod::Cash)->click();
            window.box(PaymentBox::Tendered)->setFocus();
            window.box(PaymentBox::Tendered)->selectAll();
            type("20");
            EXPECT_EQ(window.changeLabel()->text(), QStringLiteral("￥2.00"));
            press(QApplication::focusWidget(), Qt::Key_F5);
        });
        // Under the cash method, the card and voucher parts are written as 0.00, even where a part
        // had been typed before the switch.
        EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
        EXPECT_EQ(screen.payment.payment_method, "现金");
        EXPECT_EQ(screen.payment.change_amount, "2.00");
        EXPECT_EQ(screen.payment.card_amount, "0.00");
        EXPECT_EQ(screen.payment.voucher_amount, "0.00");
    }
}

TEST_F(PaymentWindowTest, RoundingWindowLowersTheAmountDue) {
    bool rounded = false;
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& payment) {
        settle(payment);

        testsupport::when_modal<RoundingWindow>([&](RoundingWindow& rounding) {
            rounded = true;
            settle(rounding);
            EXPECT_EQ(rounding.windowTitle(), QStringLiteral("销售抹零"));
            // Before and after both start at the 100.00 due, with the rounding box selected on
            // 0.00.
            EXPECT_EQ(rounding.beforeLabel()->text(), QStringLiteral("100.00"));
            EXPECT_EQ(rounding.afterLabel()->text(), QStringLiteral("100.00"));
            ASSERT_EQ(QApplication::focusWidget(), rounding.roundingBox());
            EXPECT_EQ(rounding.roundingBox()->selectedText(), QStringLiteral("0.00"));
            type("0.5");
            // The after amount follows typing: 100.00 − 0.5 = 99.50.
            EXPECT_EQ(rounding.afterLabel()->text(), QStringLiteral("99.50"));
            press(rounding.roundingBox(), Qt::Key_Return);
        });
        // F6 on the tendered box opens the rounding window. Its handler runs, and the window
        // closes, before press returns.
        press(payment.box(PaymentBox::Tendered), Qt::Key_F6);
        ASSERT_TRUE(rounded);
        // Confirming the rounding stores it, lowers the amount due, refills the tendered box,
        // writes the remark, and updates the amount-due label.
        EXPECT_EQ(screen.payment.rounding_amount, "0.50");
        EXPECT_EQ(screen.payment.receivable_total, "99.50");
        EXPECT_TRUE(payment.box(PaymentBox::Tendered)->text().contains(QStringLiteral("99.50")));
        EXPECT_EQ(payment.box(PaymentBox::Remark)->text(), QStringLiteral("销售抹零：0.50元"));
        EXPECT_EQ(payment.amountDueLabel()->text(), QStringLiteral("￥99.50")) << "应付金额 follows the rounding";

        // Reopened: the earlier rounding, ready to be replaced; Esc keeps it.
        testsupport::when_modal<RoundingWindow>([&](RoundingWindow& rounding) {
            settle(rounding);
            EXPECT_EQ(rounding.beforeLabel()->text(), QStringLiteral("100.00"));
            EXPECT_EQ(rounding.roundingBox()->text(), QStringLiteral("0.50"));
            EXPECT_EQ(rounding.afterLabel()->text(), QStringLiteral("99.50"));
            type("2");
            press(rounding.roundingBox(), Qt::Key_Escape);
        });
        // The rounding button opens the same window as F6. Esc left the 0.50 rounding and 99.50
        // due as they were.
        payment.roundingButton()->click();
        EXPECT_EQ(screen.payment.rounding_amount, "0.50");
        EXPECT_EQ(screen.payment.receivable_total, "99.50");

        // A rounding above the amount is refused and the window stays.
        testsupport::when_modal<RoundingWindow>([&](RoundingWindow& rounding) {
            settle(rounding);
            // 150 is above the 100.00 amount, so it is refused. The window stays open with 150
            // selected.
            type("150");
            press(rounding.roundingBox(), Qt::Key_F5);
            EXPECT_TRUE(rounding.isVisible());
            EXPECT_EQ(rounding.roundingBox()->selectedText(), QStringLiteral("150"));
            rounding.cancelButton()->click();
        });
        press(payment.box(PaymentBox::Tendered), Qt::Key_F6);
        EXPECT_EQ(screen.payment.rounding_amount, "0.50");

        // OK with 99.50 tendered on 99.50 due: the change is 0.00.
        payment.okButton()->click();
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 1);
    const till::PaymentState& paid = screen.payment;
    EXPECT_EQ(paid.receivable_total, "99.50");
    EXPECT_EQ(paid.received_total, "99.50");
    EXPECT_EQ(paid.tendered_amount, "99.50");
    EXPECT_EQ(paid.change_amount, "0.00");
    EXPECT_EQ(paid.rounding_amount, "0.50");
    EXPECT_EQ(paid.sale_remark, "销售抹零：0.50元");
    // The only prompt in the whole test is the refused 150.
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "抹零金额不能大于应付金额！");
}

TEST_F(PaymentWindowTest, PaymentInfoPopupShowsThePaymentUntilClosed) {
    // A standalone state, with no window behind it. Its parts add up to 50 + 30 + 20 = 100.00, the
    // ￥100.00 the popup shows as 付款金额.
    till::PaymentState paid;
    paid.receivable_total = "99.50";
    paid.tendered_amount = "50.00";
    paid.card_amount = "30.00";
    paid.voucher_amount = "20.00";
    paid.change_amount = "0.50";

    // The owner is shown so that the popup opens over a visible window.
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    till::PaymentInfoPopup* popup = till::show_payment_info_popup(paid, screen.inface, &owner);
    ASSERT_NE(popup, nullptr);
    // payment_info_popup() returns the popup now open.
    EXPECT_EQ(till::payment_info_popup(), popup);
    EXPECT_TRUE(popup->isVisible());
    // The popup is not modal, so the till keeps working while it is shown.
    EXPECT_FALSE(popup->isModal());
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("付款信息"));
    EXPECT_EQ(popup->size(), QSize(396, 257));
    const std::pair<const char*, const char*> labels[] = {
        {"付款信息标签1", "应付金额："}, {"付款信息标签3", "￥99.50"},    {"付款信息标签2", "付款金额："},
        {"付款信息标签6", "￥100.00"},   {"付款信息标签4", "找零金额："}, {"付款信息标签5", "￥0.50"},
    };
    for (const auto& [name, text] : labels) EXPECT_EQ(label_text(*popup, name), QString::fromUtf8(text)) << name;
    EXPECT_EQ(popup->panel()->objectName(), QStringLiteral("付款信息面板框1"));

    // It reads the state once: later changes do not reach it.
    paid.change_amount = "9.99";
    EXPECT_EQ(popup->changeLabel()->text(), QStringLiteral("￥0.50"));

    // A new payment replaces it; the till closes it; a click on the panel
    // (left or right) or a double click closes it.
    till::PaymentInfoPopup* second = till::show_payment_info_popup(paid, screen.inface, &owner);
    EXPECT_EQ(till::payment_info_popup(), second);
    till::close_payment_info_popup();
    EXPECT_EQ(till::payment_info_popup(), nullptr);
    // Closing when no popup is open leaves the accessor null.
    till::close_payment_info_popup();  // none open: nothing happens

    // Each pass opens a new popup, then sends a left press, a right press or a double click to a
    // label on its panel.
    for (const auto& [type_of, button] :
         {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, std::pair{QEvent::MouseButtonPress, Qt::RightButton},
          std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton}}) {
        till::PaymentInfoPopup* shown = till::show_payment_info_popup(paid, screen.inface, &owner);
        QWidget* label = shown->findChild<QLabel*>(QStringLiteral("付款信息标签6"));
        // The local point lies inside the label, and the global position is derived from it, so
        // the event looks like a real click.
        const QPointF at(5, 5);
        QMouseEvent click(type_of, at, label->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(label, &click);
        EXPECT_EQ(till::payment_info_popup(), nullptr) << "the click goes through the label to the panel";
    }
    // Runs the events left pending by the closes before the test ends.
    QApplication::processEvents();
}

// Once the till runs, its windows share its connection: with the settings
// file pointing nowhere (a connection made now would fail) the payment
// window still opens and reads the card balance through the till's
// connection, and the rounding window and the popup need none at all. No
// connection is attempted and nothing ends the program.
TEST_F(PaymentWindowTest, TheWindowsOfARunningTillOpenNoConnection) {
    // The opener is replaced by one that counts each attempt and fails, so any connection the
    // windows tried to make would show in connects.
    break_connection();
    int connects = 0;
    common::set_connection_opener([&](platform::db::Database&, const std::string&) {
        ++connects;
        return false;
    });
    // Publishes the test's database and sets the till's main connection address to the handle's
    // integer value. std::stoi throws if the handle is not numeric.
    const std::string handle = platform::db::publish_connection(db);
    common::main_connection_address() = std::stoi(handle);
    attach_member("M002", "25");
    testsupport::when_modal<PaymentWindow>([&](PaymentWindow& window) {
        settle(window);
        // The 100.00 due on a card balance of 25 can only be refused if the balance was read
        // through the published connection.
        window.methodBox(PaymentMethod::Card)->click();
        window.okButton()->click();
        press(window.box(PaymentBox::Tendered), Qt::Key_F4);
    });
    EXPECT_EQ(till::open_payment_window(screen, nullptr), 0);
    // The balance was read: 100.00 is more than the card's 25.00.
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "储值卡付款金额大于储值卡帐户金额，不能支付！");
    // The rounding window and the popup are each built and destroyed in their own scope, to check
    // that building them attempts no connection.
    till::PaymentState state;
    { RoundingWindow window(state, screen.inface); }
    { till::PaymentInfoPopup popup(state, screen.inface); }
    EXPECT_EQ(connects, 0);
    // The handle is withdrawn so that later tests do not see the published connection.
    platform::db::withdraw_connection(handle);
}

// Before the till has its connection (a window shown on its own), the
// payment window connects its own, and a failure ends the program as at
// start-up.
TEST_F(PaymentWindowTest, WithoutTheTillsConnectionAFailedConnectEndsTheProgram) {
    break_connection();
    // With the connection broken and nothing published, the constructor must throw ProgramEnded.
    // If it returns, ADD_FAILURE records it.
    try {
        PaymentWindow window(screen);
        ADD_FAILURE() << "a window opened without a database";
    } catch (const platform::ui::ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_fatal);
    }
    // The last prompt is checked, since it is the one raised just before the program ended.
    const auto messages = prompts.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "连接数据库服务器失败，请与管理员联系！main");
    EXPECT_EQ(messages.back().icon, MessageIcon::Error);
}

} // namespace
} // namespace till_payment_test
