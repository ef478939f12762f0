/*
 * A modal Qt dialog for redeeming gifts against a sale, plus install_return_windows, which
 * registers it and the sales-return opener with the main till window. The constructor builds the
 * controls and binds each button to a key, so every button, key and check-box click ends in
 * dispatchKey. Each action goes through run(): it copies the typed boxes into the GiftScreen,
 * calls one gift-redemption function on it, then copies the GiftScreen back into the controls. The
 * GiftScreen is the state carried from one step to the next. Keys arrive either from the event
 * filter on the boxes and grids, with the control's object name as source, or from keyPressEvent
 * with an empty source.
 */
#include "till/returns/ui/gift_redemption_window.h"

#include "common/connection.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/ui/document_chooser.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/returns/ui/return_windows.h"
#include "till/returns/ui/sales_return_window.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace till {

namespace {

using platform::ui::ListView;
using platform::ui::PictureButton;

namespace vk = platform::ui::vk;

// The virtual-key code of a key the window takes (Enter, Esc and F1 to
// F12, bound or not); 0 for every other key, which goes on.
int redemption_window_key(const QKeyEvent& event) {
    const int key = platform::ui::virtual_key_of(event);
    // F-keys are taken as one range, so F10 to F12 are consumed even though dispatchKey does
    // nothing with them.
    const bool taken = key == vk::enter || key == vk::escape || (key >= vk::f(1) && key <= vk::f(12));
    return taken ? key : 0;
}

using platform::ui::qt_text;

} // namespace

GiftRedemptionWindow::GiftRedemptionWindow(int inface, std::string chooser_handle, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)), chooser_handle_(std::move(chooser_handle)) {
    // The window works on the main window's connection, as the held-sale and
    // payment windows do: opening it never connects anew, so it can never
    // end the till and lose the sale on screen.
    attached_ = platform::db::attach_connection(chooser_handle_, 外部数据库);

    setObjectName(QStringLiteral("赠品兑换"));
    setTitle(QStringLiteral("赠品兑换"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(inface);
    setWindowColour(colour);
    QWidget* panel = background();
    // Every make_wide_button call below dereferences the scratch board, so it has to exist before
    // the first button.
    临时绘制画板 = make_scratch_board(panel, colour);
    临时绘制画板->setTextColour(text_colour_on(colour));

    // The zero-size or hidden label, boxes and grid still exist as named children, so showScreen
    // can set 会员名称 and 分仓 like any visible control.
    make_label(panel, "赠品兑换标签7", QStringLiteral("赠品兑换"), QRect(8, 0, 0, 0))->hide();
    make_label(panel, "赠品兑换标签3", QStringLiteral("销售单号[F6]："), QRect(8, 12, 96, 18));
    销售单编号 = platform::ui::make_box(panel, "销售单编号", QRect(104, 9, 130, 24));
    auto* 按钮1 = make_wide_button(panel, *临时绘制画板, "赠品兑换按钮1", QStringLiteral("…"), QRect(236, 9, 24, 24));
    make_label(panel, "赠品兑换标签4", QStringLiteral("兑换日期："), QRect(272, 12, 66, 18));
    赠品兑换日期 = make_label(panel, "赠品兑换日期", {}, QRect(338, 12, 80, 18));
    赠品兑换选择框1 = new QCheckBox(QStringLiteral("会员"), panel);
    赠品兑换选择框1->setObjectName(QStringLiteral("赠品兑换选择框1"));
    赠品兑换选择框1->setGeometry(424, 10, 56, 22);
    // NoFocus keeps the check box from taking focus away from the filtered boxes, whose keys reach
    // dispatchKey only through the event filter.
    赠品兑换选择框1->setFocusPolicy(Qt::NoFocus);
    make_label(panel, "赠品兑换标签5", QStringLiteral("会员编号："), QRect(480, 12, 66, 18));
    会员编号 = platform::ui::make_box(panel, "会员编号", QRect(546, 9, 110, 24));
    auto* 按钮2 = make_wide_button(panel, *临时绘制画板, "赠品兑换按钮2", QStringLiteral("…"), QRect(658, 9, 24, 24));
    // Kept as a member so that showScreen can enable the member picker button only while
    // screen_.会员 is set.
    赠品兑换按钮2 = 按钮2;
    会员名称 = platform::ui::make_box(panel, "会员名称", QRect(0, 0, 0, 0));
    会员名称->hide();
    分仓 = platform::ui::make_box(panel, "分仓", QRect(0, 0, 0, 0));
    分仓->hide();

    make_label(panel, "赠品兑换标签1", QStringLiteral("商品编码/条码[F7]："), QRect(8, 42, 126, 18));
    商品赠品编号 = platform::ui::make_box(panel, "商品赠品编号", QRect(134, 39, 150, 24));
    auto* 按钮3 = make_wide_button(panel, *临时绘制画板, "赠品兑换按钮3", QStringLiteral("…"), QRect(286, 39, 24, 24));
    make_label(panel, "赠品兑换标签2", QStringLiteral("会员积分："), QRect(330, 42, 66, 18));
    赠品兑换标签6 = make_label(panel, "赠品兑换标签6", {}, QRect(396, 42, 80, 18));
    销售会员返现 = make_label(panel, "销售会员返现", {}, QRect(480, 42, 200, 18));

    // Each grid is bound to its model inside the GiftScreen, so the gift-redemption functions fill
    // the grids by changing screen_.
    所购商品框1 = make_grid(panel, "所购商品框1", screen_.所购商品框1, QRect(8, 70, 674, 200));
    赠品框 = make_grid(panel, "赠品框", screen_.赠品框, QRect(8, 276, 674, 160));
    赠品列表框1 = make_grid(panel, "赠品列表框1", screen_.赠品列表框1, QRect(0, 0, 0, 0));
    赠品列表框1->hide();
    make_label(panel, "赠品兑换标签8", QStringLiteral("会员[F1];选择会员[F2];选择商品[F8];选择赠品[F9]"),
               QRect(8, 442, 400, 18));

    // Buttons sit at 120 + index × 120 and are 110 wide: index 0 to 3 gives lefts 120, 240, 360
    // and 480, with 10 pixels between them.
    const auto make_button = [&](const char* name, const QString& caption, int index) {
        return make_wide_button(panel, *临时绘制画板, name, caption, QRect(120 + index * 120, 466, 110, 22));
    };
    auto* 按钮4 = make_button("赠品兑换按钮4", QStringLiteral("清空[F3]"), 0);
    auto* 按钮5 = make_button("赠品兑换按钮5", QStringLiteral("删除[F4]"), 1);
    auto* 按钮6 = make_button("赠品兑换按钮6", QStringLiteral("兑换处理[F5]"), 2);
    auto* 按钮7 = make_button("赠品兑换按钮7", QStringLiteral("退出[Esc]"), 3);
    // Each button replays its key with the source 按钮, which none of dispatchKey's Enter branches
    // matches, so only the F-key action runs.
    connect(按钮1, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(6), "按钮"); });
    connect(按钮2, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(2), "按钮"); });
    connect(按钮3, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(7), "按钮"); });
    connect(按钮4, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(3), "按钮"); });
    connect(按钮5, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(4), "按钮"); });
    connect(按钮6, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(5), "按钮"); });
    connect(按钮7, &PictureButton::clicked, this, [this] { reject(); });
    // The click passes the box's new state, while F1 passes the inverse of screen_.会员; both go
    // through run so the boxes are read first.
    connect(赠品兑换选择框1, &QCheckBox::clicked, this,
            [this](bool checked) { run([&] { set_gift_member_box(screen_, 外部数据库, checked); }); });
    // Only these controls are filtered; keys on the check box or buttons reach keyPressEvent
    // instead, with an empty source.
    for (QWidget* control : std::initializer_list<QWidget*>{销售单编号, 会员编号, 商品赠品编号, 所购商品框1, 赠品框})
        control->installEventFilter(this);

    layoutSkin();
    // With an owner the dialog is centred over it; without one, on the screen.
    if (parent != nullptr) {
        QRect placed = frameGeometry();
        placed.moveCenter(parent->frameGeometry().center());
        move(placed.topLeft());
    } else {
        platform::ui::centre_on_screen(this);
    }
    // The reset goes into screen_ first, and showScreen then copies it into the controls.
    reset_gift_window(screen_);
    showScreen();
}

// Only the three editable boxes are read back, trimmed; the labels and hidden boxes flow one way,
// from screen_ to the controls.
void GiftRedemptionWindow::readBoxes() {
    screen_.销售单编号 = 销售单编号->text().trimmed().toStdString();
    screen_.会员编号 = 会员编号->text().trimmed().toStdString();
    screen_.商品赠品编号 = 商品赠品编号->text().trimmed().toStdString();
}

// Overwrites every control from screen_, so any text a step did not keep in screen_ is lost from
// the boxes.
void GiftRedemptionWindow::showScreen() {
    销售单编号->setText(qt_text(screen_.销售单编号));
    赠品兑换日期->setText(qt_text(screen_.赠品兑换日期));
    赠品兑换选择框1->setChecked(screen_.会员);
    会员编号->setText(qt_text(screen_.会员编号));
    会员编号->setEnabled(screen_.会员);
    赠品兑换按钮2->setEnabled(screen_.会员);
    会员名称->setText(qt_text(screen_.会员名称));
    赠品兑换标签6->setText(qt_text(screen_.赠品兑换标签6));
    销售会员返现->setText(qt_text(screen_.销售会员返现));
    销售会员返现->setVisible(screen_.返现_visible);
    分仓->setText(qt_text(screen_.分仓));
    商品赠品编号->setText(qt_text(screen_.商品赠品编号));
    // The focus request is one-shot: it is cleared after use. A name with no matching child is
    // dropped without moving focus.
    if (!screen_.focus.empty()) {
        if (QWidget* target = findChild<QWidget*>(qt_text(screen_.focus))) target->setFocus();
        screen_.focus.clear();
    }
}

// The order matters: reading first lets the step see what was typed, and showing afterwards puts
// the step's results into the controls.
void GiftRedemptionWindow::run(const std::function<void()>& step) {
    readBoxes();
    step();
    showScreen();
}

void GiftRedemptionWindow::dispatchKey(int key, const std::string& source) {
    platform::db::Database& db = 外部数据库;
    switch (key) {
    case vk::escape: reject(); return;
    case vk::f(1): run([&] { set_gift_member_box(screen_, db, !screen_.会员); }); return;
    case vk::f(2):
        // F2 passes a picker callback, while Enter in 会员编号 calls the same function without one;
        // the callback is what makes the member picker open.
        run([&] { sign_in_gift_member(screen_, db, [&db] { return common::pick_object(db, "会员", "", ""); }); });
        return;
    case vk::f(3): run([&] { clear_purchased_goods(screen_, db); }); return;
    case vk::f(4): run([&] { delete_purchased_line(screen_, db); }); return;
    case vk::f(5): run([&] { redeem_gifts(screen_, db); }); return;
    case vk::f(6):
        run([&] {
            // The handle is copied into the chooser callback so the callback holds its own value.
            const std::string handle = chooser_handle_;
            load_sale_for_gifts(screen_, db, [handle] { return common::choose_sales_document(handle, "客户结帐"); });
        });
        return;
    case vk::f(7):
        run([&] { add_purchased_goods(screen_, db, [&db] { return common::pick_object(db, "商品", "", ""); }); });
        return;
    case vk::f(8):
        // F8 and F9 only move focus, and only when the grid has rows; they change nothing in
        // screen_.
        if (screen_.所购商品框1.row_count() > 0) 所购商品框1->setFocus();
        return;
    case vk::f(9):
        if (screen_.赠品框.row_count() > 0) 赠品框->setFocus();
        return;
    case vk::enter:
        // Enter acts only for these three sources, so an Enter reaching keyPressEvent (empty
        // source) or a button does nothing.
        if (source == "销售单编号") run([&] { load_sale_for_gifts(screen_, db); });
        else if (source == "会员编号") run([&] { sign_in_gift_member(screen_, db); });
        else if (source == "商品赠品编号") run([&] { add_purchased_goods(screen_, db); });
        return;
    default: return;
    }
}

bool GiftRedemptionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key_event = static_cast<QKeyEvent*>(event);
        const int key = redemption_window_key(*key_event);
        // Only the keypad modifier is ignored, so keypad Enter counts as Enter. A key pressed with
        // Shift, Ctrl or Alt, such as Shift+F7, passes to the base filter instead.
        if (key != 0 && (key_event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            dispatchKey(key, watched->objectName().toStdString());
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// Catches the window's keys when focus is on a control without the filter, such as the check box
// or a button.
void GiftRedemptionWindow::keyPressEvent(QKeyEvent* event) {
    const int key = redemption_window_key(*event);
    if (key != 0) {
        dispatchKey(key, {});
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void open_gift_redemption_window(platform::db::Database& main_db, int inface, QWidget* owner) {
    // The window lives on the stack for the length of the modal run. When the main connection
    // cannot be shared, it shows the error and returns without ever being shown.
    GiftRedemptionWindow window(inface, platform::db::publish_connection(main_db), owner);
    if (!window.attached()) {
        common::show_message(window_unusable_message, common::message_error, true);
        return;
    }
    platform::ui::show_modal(window);
}

void install_return_windows() {
    // Each opener receives the main window's screen and connection. The sales-return opener also
    // refreshes the next sale number once its window closes.
    set_till_window(TillWindow::sales_return, [](SaleScreen& screen, platform::db::Database& db, QWidget*) {
        open_sales_return_window(db, screen.inface);
        // A posted return took the checkout number the sale on screen showed.
        preview_next_sale_number(screen, db);
    });
    set_till_window(TillWindow::gift_redemption, [](SaleScreen& screen, platform::db::Database& db, QWidget* owner) {
        open_gift_redemption_window(db, screen.inface, owner);
    });
}

} // namespace till
