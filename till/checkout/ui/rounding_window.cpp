/*
 * Runs the modal rounding dialog over the payment window. The due amount, the rounding box and the
 * amount after rounding come from a rounding form that open_rounding builds from PaymentState.
 * Each edit of the box passes through rounding_box_changed to refresh the amount after rounding.
 * Confirm hands the box text to confirm_rounding, which writes PaymentState only when it accepts;
 * a refusal leaves the window open with the box selected.
 */
#include "till/checkout/ui/rounding_window.h"

#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace till {

namespace {} // namespace

RoundingWindow::RoundingWindow(PaymentState& state, int inface, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)), state_(state) {

    setTitle(QStringLiteral("销售抹零"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(inface);
    const QColor ink = text_colour_on(colour);
    setWindowColour(colour);

    QWidget* panel = background();
    // The frame is created first, so the labels and box made after it on the same panel lie on top
    // of it.
    销售抹零外形框1 = make_coloured_frame(panel, "销售抹零外形框1", QRect(4, 4, 218, 124), colour);

    销售抹零标签1 = make_label(panel, "销售抹零标签1", QStringLiteral("销售抹零："), QRect(12, 8, 200, 22));
    销售抹零标签2 = make_label(panel, "销售抹零标签2", QStringLiteral("应付金额："), QRect(12, 36, 80, 22));
    销售抹零标签3 = make_label(panel, "销售抹零标签3", QStringLiteral("0.00"), QRect(92, 36, 120, 22));
    销售抹零标签4 = make_label(panel, "销售抹零标签4", QStringLiteral("抹零金额："), QRect(12, 64, 80, 22));
    销售抹零编辑框1 = platform::ui::make_box(panel, "销售抹零编辑框1", QRect(92, 64, 120, 22));
    销售抹零编辑框1->setText(QStringLiteral("0.00"));
    销售抹零标签5 = make_label(panel, "销售抹零标签5", QStringLiteral("抹后应付："), QRect(12, 92, 80, 22));
    销售抹零标签6 = make_label(panel, "销售抹零标签6", QStringLiteral("0.00"), QRect(92, 92, 120, 22));
    for (QLabel* label : {销售抹零标签1, 销售抹零标签2, 销售抹零标签3, 销售抹零标签4, 销售抹零标签5, 销售抹零标签6})
        label->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));

    临时绘制画板 = make_scratch_board(panel, colour);

    const auto make_button = [&](const char* name, const QString& caption, int left) {
        return make_wide_button(panel, *临时绘制画板, name, caption, QRect(left, 136, 106, 22));
    };
    销售抹零按钮1 = make_button("销售抹零按钮1", QStringLiteral("确定[F5]"), 6);
    销售抹零按钮2 = make_button("销售抹零按钮2", QStringLiteral("取消[Esc]"), 114);
    connect(销售抹零按钮1, &platform::ui::PictureButton::clicked, this, &RoundingWindow::confirm);
    connect(销售抹零按钮2, &platform::ui::PictureButton::clicked, this, &RoundingWindow::cancel);

    // The texts shown come from the form, not from state_ directly.
    form_ = open_rounding(state_);
    销售抹零标签3->setText(QString::fromStdString(form_.销售抹零标签3));
    销售抹零标签6->setText(QString::fromStdString(form_.销售抹零标签6));
    销售抹零编辑框1->setText(QString::fromStdString(form_.销售抹零编辑框1));
    // Every keystroke recomputes the amount after rounding.
    connect(销售抹零编辑框1, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.销售抹零编辑框1 = text.toStdString();
        rounding_box_changed(form_);
        销售抹零标签6->setText(QString::fromStdString(form_.销售抹零标签6));
    });
    销售抹零编辑框1->installEventFilter(this);

    layoutSkin();
    // Centred over the owner's frame, or on the screen without one.
    if (parent != nullptr) {
        QRect placed = frameGeometry();
        placed.moveCenter(parent->frameGeometry().center());
        move(placed.topLeft());
    } else {
        platform::ui::centre_on_screen(this);
    }
    销售抹零编辑框1->setFocus();
    销售抹零编辑框1->selectAll();
}

void RoundingWindow::confirm() {
    // Read again from the box, so the check always sees the text on screen.
    form_.销售抹零编辑框1 = 销售抹零编辑框1->text().toStdString();
    if (confirm_rounding(form_, state_) == RoundingCheck::Accepted) {
        accept();
        return;
    }
    // A refused amount leaves the window open and selects the box for retyping.
    销售抹零编辑框1->setFocus();
    销售抹零编辑框1->selectAll();
}

void RoundingWindow::cancel() { reject(); }

bool RoundingWindow::eventFilter(QObject* watched, QEvent* event) {
    // Unlike the payment window, this filter matches Qt key codes: Return, Enter and F5 confirm,
    // Escape cancels, and each is consumed.
    if (watched == 销售抹零编辑框1 && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F5: confirm(); return true;
        case Qt::Key_Escape: cancel(); return true;
        default: break;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// Returns nothing; the caller reads the result from state.
void open_rounding_window(PaymentState& state, int inface, QWidget* owner) {
    RoundingWindow window(state, inface, owner);
    platform::ui::show_modal(window);
}

} // namespace till
