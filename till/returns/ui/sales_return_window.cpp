/*
 * A modal Qt dialog for entering a sales return, built the same way as the gift-redemption window.
 * The constructor lays out the controls and binds buttons and grid double-clicks to keys, and
 * dispatchKey runs each key through run(): read the boxes into the ReturnScreen, call one return
 * function, write the ReturnScreen back. Unlike the other steps, F5 goes through postAndClose,
 * which keeps the ReturnPosting and accepts the dialog only on success. The date edit writes into
 * screen_ directly through its dateChanged handler. showScreen writes the date back only while the
 * cashier has not set one, and blocks signals while it does.
 */
#include "till/returns/ui/sales_return_window.h"

#include "common/connection.h"
#include "common/datetime.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "common/ui/document_chooser.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace till {

namespace {

using platform::ui::ListView;
using platform::ui::PictureButton;

namespace vk = platform::ui::vk;

// The virtual-key code of a key the window takes (Enter, Esc, Up, Down and
// F1 to F12, bound or not); 0 for every other key, which goes on.
int return_window_key(const QKeyEvent& event) {
    const int key = platform::ui::virtual_key_of(event);
    // Up and Down are taken in addition to the gift window's keys, so they move the return
    // selection instead of the focused widget's own cursor.
    const bool taken = key == vk::enter || key == vk::escape || key == vk::up || key == vk::down ||
                       (key >= vk::f(1) && key <= vk::f(12));
    return taken ? key : 0;
}

using platform::ui::qt_text;

// Both grids share this left edge and width; showScreen resizes them from the screen's heights and
// 赠品框's top.
constexpr int grid_left = 8;
constexpr int grid_width = 774;
constexpr int grid_top = 42;

// Buttons start at 150 and step by 120: index 0 to 3 gives lefts 150, 270, 390 and 510.
constexpr int button_left(int index) { return 150 + index * 120; }

} // namespace

SalesReturnWindow::SalesReturnWindow(int inface, std::string chooser_handle, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)), chooser_handle_(std::move(chooser_handle)) {
    // The window works on the main window's connection, as the held-sale and
    // payment windows do: opening it never connects anew, so it can never
    // end the till and lose the sale on screen.
    attached_ = platform::db::attach_connection(chooser_handle_, 外部数据库);

    setObjectName(QStringLiteral("销售退货"));
    setTitle(QStringLiteral("销售退货"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(inface);
    setWindowColour(colour);
    QWidget* panel = background();

    make_label(panel, "销售退货标签7", QStringLiteral("销售退货"), QRect(8, 0, 0, 0))->hide();
    make_label(panel, "销售退货标签2", QStringLiteral("退货单号："), QRect(8, 12, 66, 18));
    销售退货单编号 = make_label(panel, "销售退货单编号", {}, QRect(74, 12, 120, 18));
    make_label(panel, "销售退货标签3", QStringLiteral("销售单号[F6]："), QRect(200, 12, 96, 18));
    销售单编号 = platform::ui::make_box(panel, "销售单编号", QRect(296, 9, 130, 24));
    auto* board_parent = panel;
    临时绘制画板 = make_scratch_board(board_parent, colour);
    临时绘制画板->setTextColour(text_colour_on(colour));
    auto* 按钮1 = make_wide_button(panel, *临时绘制画板, "销售退货按钮1", QStringLiteral("…"), QRect(428, 9, 24, 24));
    make_label(panel, "销售退货标签4", QStringLiteral("退货日期："), QRect(462, 12, 66, 18));
    // The date edit is what the cashier changes; the hidden 销售退货日期 label at the same place holds
    // the stored text form.
    日期 = new QDateEdit(panel);
    日期->setObjectName(QStringLiteral("日期"));
    日期->setGeometry(528, 9, 104, 24);
    日期->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    // The date as text, which the return is stored with; the box shows it.
    销售退货日期 = make_label(panel, "销售退货日期", {}, QRect(528, 12, 104, 18));
    销售退货日期->hide();
    make_label(panel, "销售退货标签5", QStringLiteral("会员编号："), QRect(640, 12, 66, 18));
    销售退货标签6 = make_label(panel, "销售退货标签6", {}, QRect(706, 12, 76, 18));

    框 = make_grid(panel, "框", screen_.框, QRect(grid_left, grid_top, grid_width, 399));
    // 赠品框 starts with zero height; showScreen gives it a size and shows it once screen_ has gifts.
    赠品框 = make_grid(panel, "赠品框", screen_.赠品框, QRect(grid_left, 446, grid_width, 0));

    make_label(panel, "销售退货标签1", QStringLiteral("商品编码/条码[F7]："), QRect(8, 456, 126, 18));
    销售商品编号 = platform::ui::make_box(panel, "销售商品编号", QRect(134, 453, 150, 24));
    auto* 按钮2 = make_wide_button(panel, *临时绘制画板, "销售退货按钮2", QStringLiteral("…"), QRect(286, 453, 24, 24));
    返现 = make_label(panel, "返现", {}, QRect(320, 456, 200, 18));
    make_label(panel, "销售退货标签8", QStringLiteral("选择商品[F8];选择赠品[F9];清空商品|赠品[F10]"),
               QRect(8, 482, 400, 18));

    const auto make_button = [&](const char* name, const QString& caption, int left) {
        return make_wide_button(panel, *临时绘制画板, name, caption, QRect(left, 506, 110, 22));
    };
    auto* 按钮3 = make_button("销售退货按钮3", QStringLiteral("数量[F3]"), button_left(0));
    auto* 按钮4 = make_button("销售退货按钮4", QStringLiteral("删除[F4]"), button_left(1));
    auto* 按钮5 = make_button("销售退货按钮5", QStringLiteral("退货处理[F5]"), button_left(2));
    auto* 按钮6 = make_button("销售退货按钮6", QStringLiteral("退出[Esc]"), button_left(3));
    connect(按钮1, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(6), "按钮"); });
    connect(按钮2, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(7), "按钮"); });
    connect(按钮3, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(3), "按钮"); });
    connect(按钮4, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(4), "按钮"); });
    connect(按钮5, &PictureButton::clicked, this, [this] { dispatchKey(vk::f(5), "按钮"); });
    connect(按钮6, &PictureButton::clicked, this, [this] { reject(); });
    // Double-clicking a return line acts as F3 on it, with 框 as the source.
    connect(框, &QAbstractItemView::doubleClicked, this, [this] { dispatchKey(vk::f(3), "框"); });
    for (QWidget* control : std::initializer_list<QWidget*>{框, 赠品框, 销售单编号, 销售商品编号})
        control->installEventFilter(this);

    layoutSkin();
    platform::ui::centre_on_screen(this);

    // The first date is set before dateChanged is connected, so this initial setDate does not mark
    // the date as typed.
    日期->setDate(QDate(screen_.日期.year, screen_.日期.month, screen_.日期.day));
    connect(日期, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // The typed day is stored at midnight, and date_typed stops showScreen from overwriting it
        // with the posting's day.
        screen_.日期 = common::DateTime{date.year(), date.month(), date.day(), 0, 0, 0};
        screen_.date_typed = true;
        screen_.销售退货日期 = common::date_text(screen_.日期);
        销售退货日期->setText(qt_text(screen_.销售退货日期));
    });
    // Unlike the gift window's reset, this one receives the connection.
    reset_return_window(screen_, 外部数据库);
    showScreen();
}

// Only the sale number and goods boxes are read back; the date reaches screen_ through the
// dateChanged handler instead.
void SalesReturnWindow::readBoxes() {
    screen_.销售单编号 = 销售单编号->text().trimmed().toStdString();
    screen_.销售商品编号 = 销售商品编号->text().trimmed().toStdString();
}

void SalesReturnWindow::showScreen() {
    销售退货单编号->setText(qt_text(screen_.销售退货单编号));
    销售单编号->setText(qt_text(screen_.销售单编号));
    销售退货日期->setText(qt_text(screen_.销售退货日期));
    // The box shows the day the return is stored under (the posting's day
    // until the cashier sets one).
    if (!screen_.date_typed) {
        // The blocker keeps setDate from running the dateChanged handler, which would mark the
        // program's own date as typed.
        const QSignalBlocker quiet(日期);
        日期->setDate(QDate(screen_.日期.year, screen_.日期.month, screen_.日期.day));
    }
    销售退货标签6->setText(qt_text(screen_.销售退货标签6));
    返现->setText(qt_text(screen_.返现));
    销售商品编号->setText(qt_text(screen_.销售商品编号));
    // The grid heights come from screen_ on every show, so a step can shrink 框 to make room for
    // 赠品框.
    框->setGeometry(grid_left, grid_top, grid_width, screen_.框_height);
    赠品框->setGeometry(grid_left, screen_.赠品框_top, grid_width, screen_.赠品框_height);
    // A zero-height 赠品框 is hidden outright rather than left as a line.
    赠品框->setVisible(screen_.赠品框_height > 0);
    if (!screen_.focus.empty()) {
        if (QWidget* target = findChild<QWidget*>(qt_text(screen_.focus))) target->setFocus();
        screen_.focus.clear();
    }
}

void SalesReturnWindow::run(const std::function<void()>& step) {
    readBoxes();
    step();
    showScreen();
}

// Reads the boxes like run, but keeps the posting result. showScreen runs before accept, so a
// refused or failed posting is shown and the window stays open.
void SalesReturnWindow::postAndClose() {
    readBoxes();
    posting_ = post_sales_return(screen_, 外部数据库);
    showScreen();
    if (posting_.ok) accept();
}

void SalesReturnWindow::dispatchKey(int key, const std::string& source) {
    platform::db::Database& db = 外部数据库;
    switch (key) {
    // Up and Down move the return selection by one line through screen_, not through the grid
    // widget.
    case vk::up: run([&] { move_return_selection(screen_, -1); }); return;
    case vk::down: run([&] { move_return_selection(screen_, +1); }); return;
    case vk::f(3): run([&] { edit_return_quantity(screen_, db); }); return;
    case vk::f(4): run([&] { delete_return_line(screen_); }); return;
    // F5 bypasses run because only postAndClose decides whether the window closes.
    case vk::f(5): postAndClose(); return;
    case vk::f(6):
        run([&] {
            const std::string handle = chooser_handle_;
            load_sale_for_return(screen_, db, [handle] { return common::choose_sales_document(handle, "客户结帐"); });
        });
        return;
    case vk::f(7):
        run([&] { add_returned_goods(screen_, db, [&db] { return common::pick_object(db, "商品", "", ""); }); });
        return;
    case vk::f(8):
        // Unlike the gift window, F8 and F9 also select the first row before focusing the grid.
        if (screen_.框.row_count() > 0) {
            screen_.框.set_current_row(0);
            框->setFocus();
        }
        return;
    case vk::f(9):
        if (screen_.赠品框.row_count() > 0) {
            screen_.赠品框.set_current_row(0);
            赠品框->setFocus();
        }
        return;
    case vk::f(10): run([&] { clear_return_grids(screen_); }); return;
    case vk::enter:
        // Enter acts only in the two boxes; Enter on a grid or from keyPressEvent does nothing.
        if (source == "销售单编号") run([&] { load_sale_for_return(screen_, db); });
        else if (source == "销售商品编号") run([&] { add_returned_goods(screen_, db); });
        return;
    case vk::escape: reject(); return;
    default: return;
    }
}

bool SalesReturnWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = return_window_key(*static_cast<QKeyEvent*>(event));
        // Same rule as the gift window: keypad Enter counts, and any Shift, Ctrl or Alt
        // combination goes to the base filter.
        if (key != 0 && (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            dispatchKey(key, watched->objectName().toStdString());
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void SalesReturnWindow::keyPressEvent(QKeyEvent* event) {
    const int key = return_window_key(*event);
    if (key != 0) {
        dispatchKey(key, {});
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void open_sales_return_window(platform::db::Database& main_db, int inface) {
    // Opened without a parent; the constructor centres it on the screen.
    SalesReturnWindow window(inface, platform::db::publish_connection(main_db), nullptr);
    if (!window.attached()) {
        common::show_message(window_unusable_message, common::message_error, true);
        return;
    }
    platform::ui::show_modal(window);
}

} // namespace till
