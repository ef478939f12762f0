/*
 * Shows a confirmed payment's amounts in a non-modal popup and keeps one such popup for the whole
 * program. A function-local QPointer holds it: show_payment_info_popup builds it on first use, or
 * refreshes it in place through showPayment, and drops it for a different owner or colour. The
 * constructor lays out the rows and sizes the window for a cash-back row. showPayment resizes the
 * window and frame to match and fills the texts. A click or double click on the panel, caught by
 * the event filter, only hides the popup, so payment_info_popup reports it only while it is
 * visible.
 */
#include "till/checkout/ui/payment_info_popup.h"

#include "platform/text/text.h"
#include "platform/ui/qt_platform.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/main_window_look.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace till {

namespace {

// The single slot for the kept popup; QPointer reads null once the widget is destroyed, so a
// deleted popup is never handed out.
QPointer<PaymentInfoPopup>& open_popup() {
    static QPointer<PaymentInfoPopup> popup;
    return popup;
}

} // namespace

// The skin height is 257, or 325 with the 68-pixel cash-back row when cashback is above zero.
// skin_height_ records it so showPayment redesigns the skin only when the height changes.
PaymentInfoPopup::PaymentInfoPopup(const PaymentState& state, int inface, QWidget* parent, double cashback)
    : SkinnedDialog(
          parent,
          dialog_skin(design_width, design_height + (platform::text::above_zero(cashback) ? cashback_row_height : 0))),
      inface_(inface), skin_height_(design_height + (platform::text::above_zero(cashback) ? cashback_row_height : 0)) {
    setTitle(QStringLiteral("付款信息"));
    const QColor colour = windows_colour(inface);
    const QColor ink = text_colour_on(colour);
    setWindowColour(colour);

    QWidget* panel = background();
    付款信息面板框1 = make_coloured_frame(panel, "付款信息面板框1", QRect(4, 4, 382, 228), colour);

    QWidget* p = 付款信息面板框1;
    // Rows sit 68 pixels apart (24, 92, 160, 228), one cash-back row height. The fourth row starts
    // at the frame's 228-pixel bottom edge, so it is only in view once showPayment grows the
    // frame.
    付款信息标签1 = make_label(p, "付款信息标签1", QStringLiteral("应付金额："), QRect(20, 24, 140, 40));
    付款信息标签3 = make_label(p, "付款信息标签3", QString(), QRect(160, 24, 210, 40));
    付款信息标签2 = make_label(p, "付款信息标签2", QStringLiteral("付款金额："), QRect(20, 92, 140, 40));
    付款信息标签6 = make_label(p, "付款信息标签6", QString(), QRect(160, 92, 210, 40));
    付款信息标签4 = make_label(p, "付款信息标签4", QStringLiteral("找零金额："), QRect(20, 160, 140, 40));
    付款信息标签5 = make_label(p, "付款信息标签5", QString(), QRect(160, 160, 210, 40));
    付款信息标签7 = make_label(p, "付款信息标签7", QStringLiteral("返现金额："), QRect(20, 228, 140, 40));
    付款信息标签8 = make_label(p, "付款信息标签8", QString(), QRect(160, 228, 210, 40));
    QFont big = font();
    big.setPointSize(18);
    big.setBold(true);
    for (QLabel* label : {付款信息标签1, 付款信息标签2, 付款信息标签3, 付款信息标签4, 付款信息标签5, 付款信息标签6,
                          付款信息标签7, 付款信息标签8}) {
        label->setFont(big);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    }

    // The labels let the mouse through to the panel beneath them.
    付款信息面板框1->installEventFilter(this);
    // The texts, the cash-back row and the final size all come from this one call, shared with the
    // refresh path.
    showPayment(state, cashback);
}

// The cash-back row is shown when payment_info gives a non-empty cash-back text. The skin is sized
// from whether cashback is above zero.
void PaymentInfoPopup::showPayment(const PaymentState& state, double cashback) {
    const PaymentInfo info = payment_info(state, cashback);
    const bool with_cashback = !info.付款信息标签8.empty();
    const int extra = with_cashback ? cashback_row_height : 0;
    const int skin_height = design_height + (platform::text::above_zero(cashback) ? cashback_row_height : 0);
    // For example, a popup built for a sale without cash-back (257) that now shows cash-back gets
    // a 325-pixel skin here.
    if (skin_height != skin_height_) {
        setSkinDesign(dialog_skin(design_width, skin_height));
        skin_height_ = skin_height;
    }
    resize(design_width, design_height + extra);
    付款信息面板框1->resize(382, 228 + extra);

    付款信息标签3->setText(QString::fromStdString(info.付款信息标签3));
    付款信息标签6->setText(QString::fromStdString(info.付款信息标签6));
    付款信息标签5->setText(QString::fromStdString(info.付款信息标签5));
    付款信息标签8->setText(QString::fromStdString(info.付款信息标签8));
    付款信息标签7->setVisible(with_cashback);
    付款信息标签8->setVisible(with_cashback);
    // Laid out again after every resize and skin change so the skin follows the new height.
    layoutSkin();
}

bool PaymentInfoPopup::eventFilter(QObject* watched, QEvent* event) {
    // Only the panel is filtered. Left or right presses and double clicks close the popup; other
    // buttons and events go on to the base filter.
    if (watched == 付款信息面板框1) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            close();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton) {
                close();
                return true;
            }
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

PaymentInfoPopup* show_payment_info_popup(const PaymentState& state, int inface, QWidget* owner, double cashback) {
    // One popup serves every payment: built and styled once, it shows the
    // next payment in place. One kept for another window or colour goes.
    PaymentInfoPopup* popup = open_popup().data();
    // A kept popup is parented to its owner and coloured for its inface, so a call for another
    // owner or inface builds a new one.
    if (popup != nullptr && (popup->parentWidget() != owner || popup->inface() != inface)) {
        // Cleared before the deferred delete, so nothing finds the popup while its deletion is
        // pending.
        open_popup() = nullptr;
        popup->hide();
        popup->deleteLater();
        popup = nullptr;
    }
    if (popup == nullptr) {
        popup = new PaymentInfoPopup(state, inface, owner, cashback);
        // The cashier goes on typing in the main window.
        popup->setAttribute(Qt::WA_ShowWithoutActivating);
        open_popup() = popup;
    } else {
        // The kept popup keeps its widgets and styling; only the amounts and size change.
        popup->showPayment(state, cashback);
    }
    // Centred on the owner's frame. For example, an owner centred at (500, 400) puts the popup's
    // frame centre there too.
    if (owner != nullptr) {
        QRect placed = popup->frameGeometry();
        placed.moveCenter(owner->frameGeometry().center());
        popup->move(placed.topLeft());
    } else {
        platform::ui::centre_on_screen(popup);
    }
    popup->show();
    return popup;
}

PaymentInfoPopup* payment_info_popup() {
    // A closed popup is only hidden, kept for the next payment.
    PaymentInfoPopup* popup = open_popup().data();
    // A hidden popup stays in the slot but counts as not open.
    return popup != nullptr && popup->isVisible() ? popup : nullptr;
}

void close_payment_info_popup() {
    if (PaymentInfoPopup* popup = payment_info_popup()) popup->close();
}

} // namespace till
