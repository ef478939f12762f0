/*
 * Builds the modal payment dialog whose controls mirror a PaymentForm, with the till's payment
 * routines deciding every value. showForm copies the form into the controls, and the showing_ flag
 * keeps the resulting change signals from writing back. The event filter routes the four boxes'
 * focus-in, focus-out and keys into the payment_box_* routines. It also sends keys on the method
 * radios and the receipt box to their own routines, which always hand the focus back to the
 * tendered box. The constructor connects the database and builds the form before it wires any
 * signal or filter, so the first display does not echo back into the form.
 */
#include "till/checkout/ui/payment_window.h"

#include "common/connection.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/checkout/ui/rounding_window.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>

namespace till {

namespace {

// Rows of the amounts, in the background panel.
constexpr int caption_left = 24;
constexpr int amount_left = 170;
constexpr int amount_width = 250;
// Rows are 50 pixels apart (row_top) and 40 high, leaving a 10-pixel gap.
constexpr int row_height = 40;
// The fifth row is a combined payment's change, under its parts.
constexpr int row_top[5] = {20, 70, 120, 170, 220};
constexpr int remark_frame_left = 10;

using platform::ui::qt_text;

// A bold 20-point copy of the window font for the amounts and their captions.
QFont amount_font(const QFont& base) {
    QFont font = base;
    font.setPointSize(20);
    font.setBold(true);
    return font;
}

using platform::ui::make_box;

// The window's keys, from the key's virtual-key code; any modifier held
// with them leaves them what they are.
std::optional<PaymentKey> payment_key(int key) {
    namespace vk = platform::ui::vk;
    // Keys not listed give nullopt; boxKey then returns false and the box handles the key itself.
    switch (key) {
    case vk::enter: return PaymentKey::Enter;
    case vk::f(1): return PaymentKey::F1;
    case vk::f(3): return PaymentKey::F3;
    case vk::f(4): return PaymentKey::F4;
    case vk::f(5): return PaymentKey::F5;
    case vk::f(6): return PaymentKey::F6;
    case vk::up: return PaymentKey::Up;
    case vk::down: return PaymentKey::Down;
    default: return std::nullopt;
    }
}

} // namespace

PaymentWindow::PaymentWindow(SaleScreen& screen, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)), screen_(screen), state_(screen.payment) {
    // Connected before anything else, because confirm_payment reads through this database.
    common::connect_window_database(外部数据库);
    form_.payment_window_loading = 1;

    setTitle(QStringLiteral("付款"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(screen_.inface);
    const QColor ink = text_colour_on(colour);
    setWindowColour(colour);

    QWidget* panel = background();
    const QFont big = amount_font(font());
    // For example, amount_row(1, 170, 250) is QRect(170, 70, 250, 40), the tendered box.
    const auto amount_row = [](int row, int left, int width) { return QRect(left, row_top[row], width, row_height); };

    销售付款标签1 = make_label(panel, "销售付款标签1", QStringLiteral("应付金额："), amount_row(0, caption_left, 146));
    销售付款标签3 =
        make_label(panel, "销售付款标签3", QStringLiteral("￥0.00"), amount_row(0, amount_left, amount_width));
    销售付款标签2 = make_label(panel, "销售付款标签2", QStringLiteral("付款金额："), amount_row(1, caption_left, 146));
    销售付款编辑框1 = make_box(panel, "销售付款编辑框1", amount_row(1, amount_left, amount_width));
    销售付款标签4 = make_label(panel, "销售付款标签4", QStringLiteral("找零金额："), amount_row(2, caption_left, 146));
    销售付款标签5 =
        make_label(panel, "销售付款标签5", QStringLiteral("￥0.00"), amount_row(2, amount_left, amount_width));
    // The card part stands over the change label: a combined payment shows
    // the card box in its place.
    销售付款编辑框3 = make_box(panel, "销售付款编辑框3", amount_row(2, amount_left, amount_width));
    销售付款标签9 = make_label(panel, "销售付款标签9", QStringLiteral("代金券额："), amount_row(3, caption_left, 146));
    销售付款编辑框4 = make_box(panel, "销售付款编辑框4", amount_row(3, amount_left, amount_width));
    销售付款标签10 =
        make_label(panel, "销售付款标签10", QStringLiteral("找零金额："), amount_row(4, caption_left, 146));
    // Indexed by PaymentBox minus one; slot 1, the remark box, is filled once the remark frame
    // holding it exists.
    boxes_ = {销售付款编辑框1, nullptr, 销售付款编辑框3, 销售付款编辑框4};

    备注方式外形框 = new QFrame(panel);
    备注方式外形框->setObjectName(QStringLiteral("备注方式外形框"));
    备注方式外形框->setFrameShape(QFrame::StyledPanel);
    备注方式外形框->setAutoFillBackground(true);
    // Starts at the single-payment top; showForm moves it to the form's remark_frame_top.
    备注方式外形框->setGeometry(remark_frame_left, remark_frame_top_single, 410, 100);
    销售付款标签6 = make_label(备注方式外形框, "销售付款标签6", QStringLiteral("销售备注："), QRect(12, 16, 90, 26));
    销售付款编辑框2 = make_box(备注方式外形框, "销售付款编辑框2", QRect(100, 16, 296, 26));
    销售付款标签7 = make_label(备注方式外形框, "销售付款标签7", QStringLiteral("支付方式："), QRect(12, 58, 90, 26));
    销售付款标签8 = make_label(备注方式外形框, "销售付款标签8", QStringLiteral("现金"), QRect(100, 58, 296, 26));
    boxes_[1] = 销售付款编辑框2;

    const char* method_names[4] = {"销售付款单选框1", "销售付款单选框2", "销售付款单选框3", "销售付款单选框4"};
    const char* method_captions[4] = {"现金(1)", "代金券(2)", "储值卡(3)", "联合结帐(4)"};
    // Radios go down the right side at y 24, 64, 104 and 144; radio i stands for PaymentMethod i +
    // 1.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(method_captions[i]), panel);
        radio->setObjectName(QString::fromUtf8(method_names[i]));
        radio->setGeometry(440, 24 + 40 * i, 120, 30);
        methods_[static_cast<std::size_t>(i)] = radio;
    }
    销售付款单选框1 = methods_[0];
    销售付款单选框2 = methods_[1];
    销售付款单选框3 = methods_[2];
    销售付款单选框4 = methods_[3];
    销售付款单选框1->setChecked(true);

    销售付款选择框1 = new QCheckBox(QStringLiteral("打印小票(F3)"), panel);
    销售付款选择框1->setObjectName(QStringLiteral("销售付款选择框1"));
    销售付款选择框1->setGeometry(440, 200, 120, 30);

    临时绘制画板 = make_scratch_board(panel, colour);

    // The buttons take no focus: the focus stays in the boxes, whose keys
    // drive the window.
    const auto make_button = [&](const char* name, const QString& caption, int left) {
        // All three buttons share the bottom row at y 470, 120 pixels apart.
        return make_wide_button(panel, *临时绘制画板, name, caption, QRect(left, 470, 106, 22));
    };
    销售付款按钮1 = make_button("销售付款按钮1", QStringLiteral("抹零[F6]"), 200);
    销售付款按钮2 = make_button("销售付款按钮2", QStringLiteral("确定[F5]"), 320);
    销售付款按钮3 = make_button("销售付款按钮3", QStringLiteral("退出[F4]"), 440);
    connect(销售付款按钮1, &platform::ui::PictureButton::clicked, this, &PaymentWindow::round);
    connect(销售付款按钮2, &platform::ui::PictureButton::clicked, this, &PaymentWindow::confirm);
    connect(销售付款按钮3, &platform::ui::PictureButton::clicked, this, &PaymentWindow::quit);

    // The window colour on the frame, the labels, the radio and check boxes
    // and the remark box; the amount boxes keep their own colours.
    QPalette frame_colours = 备注方式外形框->palette();
    frame_colours.setColor(QPalette::Window, colour);
    备注方式外形框->setPalette(frame_colours);
    const QString ink_style = QStringLiteral("color: %1;").arg(ink.name());
    for (QLabel* label : {销售付款标签1, 销售付款标签2, 销售付款标签3, 销售付款标签4, 销售付款标签5, 销售付款标签6,
                          销售付款标签7, 销售付款标签8, 销售付款标签9, 销售付款标签10})
        label->setStyleSheet(ink_style);
    // Only the captions take the ink: the indicators keep their own colours.
    const std::array<QAbstractButton*, 5> choices = {销售付款单选框1, 销售付款单选框2, 销售付款单选框3, 销售付款单选框4,
                                                     销售付款选择框1};
    for (QAbstractButton* choice : choices) {
        QPalette colours = choice->palette();
        colours.setColor(QPalette::WindowText, ink);
        choice->setPalette(colours);
    }
    // The remark box takes the window colour; the three amount boxes below get white with dark red
    // text.
    销售付款编辑框2->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: %1; color: %2; }").arg(colour.name(), ink.name()));
    for (QLabel* label :
         {销售付款标签1, 销售付款标签2, 销售付款标签3, 销售付款标签4, 销售付款标签5, 销售付款标签9, 销售付款标签10})
        label->setFont(big);
    for (QLineEdit* box : {销售付款编辑框1, 销售付款编辑框3, 销售付款编辑框4}) {
        box->setFont(big);
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: #FFFFFF; color: #C00000; }"));
    }

    // The form is built and shown before the signals are connected, so the initial setText calls
    // trigger no boxTextChanged.
    form_ = open_payment(state_, screen_.member_selected, screen_.会员编号, receipt_settings().打印收银小票);
    showForm();

    // Box i is PaymentBox i + 1, captured per lambda so each text change reaches the routines with
    // its own box.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        QLineEdit* edit = boxes_[i];
        const auto which = static_cast<PaymentBox>(i + 1);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this,
                [this, which](const QString& text) { boxTextChanged(which, text); });
    }
    for (std::size_t i = 0; i < methods_.size(); ++i) {
        const auto method = static_cast<PaymentMethod>(i + 1);
        methods_[i]->installEventFilter(this);
        connect(methods_[i], &QRadioButton::clicked, this, [this, method] { chooseMethod(method); });
    }
    销售付款选择框1->installEventFilter(this);
    connect(销售付款选择框1, &QCheckBox::toggled, this, [this](bool checked) {
        // Ignored while showForm sets the tick, so only the cashier's toggles reach the form.
        if (!showing_) form_.print_receipt = checked;
    });

    layoutSkin();
    platform::ui::centre_on_screen(this);
    // The filter is already installed, so this focus runs the tendered box's focus-in handling.
    销售付款编辑框1->setFocus();
    销售付款编辑框1->selectAll();
    // Cleared only after the first box has taken the focus.
    form_.payment_window_loading = 0;
}

// Expects a PaymentBox from 1 to 4; other values index outside boxes_.
QLineEdit* PaymentWindow::box(PaymentBox which) const { return boxes_[static_cast<std::size_t>(which) - 1]; }

QRadioButton* PaymentWindow::methodBox(PaymentMethod method) const {
    return methods_[static_cast<std::size_t>(method) - 1];
}

void PaymentWindow::confirm() {
    // The focused amount box is read as its focus loss would leave it, so
    // Enter in the box and the button write the same texts.
    const int focused = boxIndex(focusWidget());
    // The remark box is skipped: focus loss rewrites only the amount boxes.
    if (focused >= 0 && static_cast<PaymentBox>(focused) != PaymentBox::Remark) {
        payment_box_left(form_, static_cast<PaymentBox>(focused));
        showForm();
    }
    switch (confirm_payment(form_, state_, 外部数据库)) {
    case PaymentCheck::Confirmed: accept(); return;
    case PaymentCheck::Shortfall:
    case PaymentCheck::BelowZero:
    case PaymentCheck::CardAboveDue:
    case PaymentCheck::VoucherAboveDue:
    // Amount refusals send the focus to the box the form marks as refused.
    case PaymentCheck::NotNumber: focusBox(form_.refused_box); return;
    case PaymentCheck::CardShortfall:
        // A card shortfall keeps the focus where it was, if that was one of the boxes.
        if (focused >= 0) focusBox(static_cast<PaymentBox>(focused));
        return;
    case PaymentCheck::BadRemark: focusBox(PaymentBox::Remark); return;
    }
}

void PaymentWindow::round() {
    // Kept so apply_rounding_step can compare the amount before the rounding window with what the
    // window left in state_.
    const std::string previous = state_.rounding_amount;
    // Modal: this returns only when the rounding window has closed, having written any rounding
    // into state_.
    open_rounding_window(state_, screen_.inface, this);
    apply_rounding_step(form_, state_, previous);
    showForm();
    focusBox(PaymentBox::Tendered);
}

void PaymentWindow::quit() { reject(); }

void PaymentWindow::chooseMethod(PaymentMethod method) {
    choose_payment_method(form_, state_, method);
    showForm();
}

void PaymentWindow::showForm() {
    // Held true for the whole copy, so every textChanged and toggled signal raised here is
    // ignored.
    showing_ = true;
    销售付款标签2->setText(qt_text(form_.销售付款标签2));
    销售付款标签3->setText(qt_text(form_.销售付款标签3));
    销售付款标签4->setText(qt_text(form_.销售付款标签4));
    销售付款标签5->setText(qt_text(form_.销售付款标签5));
    销售付款标签8->setText(qt_text(form_.销售付款标签8));
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const QString text = qt_text(form_.box(static_cast<PaymentBox>(i + 1)));
        // Only changed texts are set, because QLineEdit::setText moves the cursor to the end and
        // drops the selection in the box being typed in.
        if (boxes_[i]->text() != text) boxes_[i]->setText(text);
    }
    销售付款编辑框3->setVisible(form_.combined_rows_visible);
    销售付款编辑框4->setVisible(form_.combined_rows_visible);
    销售付款标签9->setVisible(form_.combined_rows_visible);
    // A combined payment's card part takes the change's row: the change
    // moves below the parts, in view before the payment is confirmed.
    销售付款标签10->setVisible(form_.combined_rows_visible);
    // Change sits in row 2 (y 120) for a single payment and drops to row 4 (y 220) when the
    // combined rows take row 2.
    销售付款标签5->move(amount_left, row_top[form_.combined_rows_visible ? 4 : 2]);
    // The card box shares the change label's row 2 rectangle and is raised to stay on top of it.
    销售付款编辑框3->raise();
    销售付款单选框3->setEnabled(form_.card_enabled);
    销售付款编辑框3->setEnabled(form_.card_enabled);
    备注方式外形框->move(remark_frame_left, form_.remark_frame_top);
    // Checking the form's method radio unchecks the others, as radios in one parent are exclusive.
    methodBox(form_.method)->setChecked(true);
    销售付款选择框1->setChecked(form_.print_receipt);
    showing_ = false;
}

// With the focus elsewhere, setFocus triggers the filter's FocusIn, which runs the same focus
// routine.
void PaymentWindow::focusBox(PaymentBox which) {
    QLineEdit* edit = box(which);
    if (edit->hasFocus()) {
        // No focus event comes for a box that already has the focus.
        payment_box_focused(form_, which);
        showForm();
    } else {
        edit->setFocus();
    }
    edit->selectAll();
}

// Returns 1 to 4 as PaymentBox values, or -1, never 0.
int PaymentWindow::boxIndex(QObject* object) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (object != nullptr && boxes_[i] == object) return static_cast<int>(i + 1);
    return -1;
}

int PaymentWindow::methodIndex(QObject* object) const {
    for (std::size_t i = 0; i < methods_.size(); ++i)
        if (object != nullptr && methods_[i] == object) return static_cast<int>(i + 1);
    return -1;
}

void PaymentWindow::boxTextChanged(PaymentBox which, const QString& text) {
    // Text set by showForm is already in the form; handling it again would recompute from its own
    // output.
    if (showing_) return;  // the form already holds what is being shown
    form_.box(which) = text.toStdString();
    payment_box_changed(form_, state_, which);
    showForm();
}

// Returns true when the key is consumed, false to let the box treat it as typing.
bool PaymentWindow::boxKey(PaymentBox which, int key) {
    const std::optional<PaymentKey> mapped = payment_key(key);
    if (!mapped) return false;
    const bool was_ticked = form_.print_receipt;
    const PaymentKeyAction action = payment_box_key(form_, which, *mapped);
    switch (action.kind) {
    case PaymentKeyAction::PassOn:
        // A pass-on key that toggled the receipt flag, such as F3, is still consumed once the tick
        // is shown.
        if (form_.print_receipt != was_ticked) {
            showForm();
            return true;
        }
        return false;
    case PaymentKeyAction::Confirm: confirm(); return true;
    case PaymentKeyAction::Close: quit(); return true;
    case PaymentKeyAction::Rounding: round(); return true;
    case PaymentKeyAction::FocusMethod: methodBox(form_.method)->setFocus(); return true;
    case PaymentKeyAction::Focus: focusBox(action.target); return true;
    }
    // Reached only for an action kind outside the listed ones.
    return false;
}

bool PaymentWindow::eventFilter(QObject* watched, QEvent* event) {
    // The four boxes first; their focus and key events are handled, then still passed to the base
    // filter unless boxKey consumed the key.
    if (const int index = boxIndex(watched); index > 0) {
        const auto which = static_cast<PaymentBox>(index);
        switch (event->type()) {
        case QEvent::FocusIn:
            payment_box_focused(form_, which);
            showForm();
            box(which)->selectAll();
            break;
        case QEvent::FocusOut:
            payment_box_left(form_, which);
            showForm();
            break;
        case QEvent::KeyPress:
            // Keys reach the routines as virtual-key codes, matching payment_key.
            if (boxKey(which, platform::ui::virtual_key_of(*static_cast<QKeyEvent*>(event)))) return true;
            break;
        default: break;
        }
        return SkinnedDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // On a method radio every key is consumed and given to payment_radio_key as the raw Qt
        // key, then the focus returns to the tendered box.
        if (methodIndex(watched) > 0) {
            payment_radio_key(form_, state_, key);
            showForm();
            focusBox(PaymentBox::Tendered);
            return true;
        }
        if (watched == 销售付款选择框1) {
            // On the receipt box every key is consumed too; only keys payment_key maps reach the
            // routine.
            const int translated = platform::ui::virtual_key_of(*static_cast<QKeyEvent*>(event));
            if (const std::optional<PaymentKey> mapped = payment_key(translated))
                payment_receipt_box_key(form_, *mapped);
            showForm();
            focusBox(PaymentBox::Tendered);
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

int open_payment_window(SaleScreen& screen, QWidget* owner) {
    // On the stack and shown modally, so the window is gone when the result is read.
    PaymentWindow window(screen, owner);
    platform::ui::show_modal(window);
    // The form's confirm path sets this field; the pay command takes 1 as confirmed.
    return screen.payment.payment_confirmed;
}

} // namespace till
