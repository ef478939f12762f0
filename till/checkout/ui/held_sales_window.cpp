/*
 * Builds the modal held-sale dialog: a list of held sales on top, the lines of the selected sale
 * below, and three buttons. The window makes no decisions itself. Each action hands form_ and the
 * window's database 外部数据库 to a HeldSalesForm routine. Then follow() reads form_.closed and
 * form_.focus and either ends the dialog or puts the focus back on the sale list. An event filter
 * on the sale list maps Enter, Delete and Esc onto the same three actions as the buttons.
 * open_held_sales_window runs the window inside resume_held_sale and hands back the chosen number.
 */
#include "till/checkout/ui/held_sales_window.h"

#include "common/connection.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/ui/dialog_parts.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/checkout/ui/payment_info_popup.h"

#include <QGroupBox>
#include <QKeyEvent>

namespace till {

namespace {

using platform::ui::ListView;
using platform::ui::PictureButton;

// setAutoFillBackground is needed for the Window colour to be painted behind a child widget such
// as the group box. The text colour is chosen to read on that colour.
void paint_background(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, text_colour_on(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The view shows a model held in form_, so the form routines fill the list by changing that model.
// The view belongs to `parent`.
ListView* make_list(QWidget* parent, const char* name, platform::ui::ListModel& model, const QRect& geometry) {
    auto* view = new ListView(parent, ListView::Look::Report);
    view->setObjectName(QString::fromUtf8(name));
    view->setGeometry(geometry);
    view->setListModel(&model);
    return view;
}

} // namespace

HeldSalesWindow::HeldSalesWindow(int inface, QWidget* parent)
    : SkinnedDialog(parent, dialog_skin(design_width, design_height)) {
    // The connection has to exist before list_held_sales reads held sales from 外部数据库 further down.
    common::connect_window_database(外部数据库);

    setObjectName(QStringLiteral("销售解挂"));
    setTitle(QStringLiteral("销售解挂"));
    resize(design_width, design_height);
    const QColor colour = windows_colour(inface);
    setWindowColour(colour);

    QWidget* panel = background();
    结帐框 = make_list(panel, "结帐框", form_.结帐框, QRect(4, 4, 372, 150));

    产品分组框 = new QGroupBox(panel);
    产品分组框->setObjectName(QStringLiteral("产品分组框"));
    产品分组框->setGeometry(4, 158, 372, 190);
    paint_background(产品分组框, colour);
    产品框 = make_list(产品分组框, "产品框", form_.产品框, QRect(6, 18, 360, 166));

    临时绘制画板 = make_scratch_board(panel, colour);
    临时绘制画板->setTextColour(text_colour_on(colour));

    const auto make_button = [&](const char* name, const QString& caption, int left) {
        return make_wide_button(panel, *临时绘制画板, name, caption, QRect(left, 356, 106, 22));
    };
    销售解挂按钮1 = make_button("销售解挂按钮1", QStringLiteral("删除[Delete]"), 20);
    销售解挂按钮2 = make_button("销售解挂按钮2", QStringLiteral("确定[Enter]"), 137);
    销售解挂按钮3 = make_button("销售解挂按钮3", QStringLiteral("取消[Esc]"), 254);
    connect(销售解挂按钮1, &PictureButton::clicked, this, &HeldSalesWindow::deleteSelected);
    connect(销售解挂按钮2, &PictureButton::clicked, this, &HeldSalesWindow::choose);
    connect(销售解挂按钮3, &PictureButton::clicked, this, &HeldSalesWindow::cancel);

    layoutSkin();
    // layoutSkin runs first so that frameGeometry has the final size before the window is centred
    // over the parent or the screen.
    if (parent != nullptr) {
        QRect placed = frameGeometry();
        placed.moveCenter(parent->frameGeometry().center());
        move(placed.topLeft());
    } else {
        platform::ui::centre_on_screen(this);
    }

    // Listing can itself close the form.
    list_held_sales(form_, 外部数据库);

    // A click loads the lines of the newly selected sale into 产品框. follow() then applies any
    // closing or focus the form asked for.
    connect(结帐框, &ListView::clicked, this, [this] {
        show_held_sale_lines(form_, 外部数据库);
        follow();
    });
    connect(结帐框, &ListView::doubleClicked, this, &HeldSalesWindow::choose);
    结帐框->installEventFilter(this);
    // If listing closed the form, done() runs here before the window is ever shown;
    // open_held_sales_window checks isClosing() and skips show_modal.
    follow();
}

void HeldSalesWindow::deleteSelected() {
    delete_held_sale(form_, 外部数据库);
    follow();
}

void HeldSalesWindow::choose() {
    choose_held_sale(form_);
    follow();
}

void HeldSalesWindow::cancel() {
    cancel_held_sales(form_);
    follow();
}

void HeldSalesWindow::follow() {
    if (form_.closed) {
        // A non-empty chosen number gives Accepted and an empty one gives Rejected, whichever
        // action closed the form.
        done(form_.chosen_number.empty() ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    // The focus request is matched against the object name given to the sale list.
    if (form_.focus == "结帐框") 结帐框->setFocus();
}

bool HeldSalesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the sale list are taken. Returning true keeps the list view from also
    // acting on Enter, Delete or Esc.
    if (watched == 结帐框 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (is_enter(key)) {
            choose();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// An Esc that reaches the dialog from another widget still goes through cancel(), so
// cancel_held_sales updates the form before the dialog closes.
void HeldSalesWindow::keyPressEvent(QKeyEvent* event) {
    // The caption 取消[Esc] promises it: Esc leaves without a choice.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void open_held_sales_window(SaleScreen& screen, platform::db::Database& db, QWidget* owner) {
    close_payment_info_popup();
    // The callback shows the window and returns the chosen number. It returns an empty string when
    // the window closed while it was being built.
    resume_held_sale(screen, db, [owner](SaleScreen& shown) -> std::string {
        HeldSalesWindow window(shown.inface, owner);
        if (window.isClosing()) return {};
        platform::ui::show_modal(window);
        return window.chosenNumber();
    });
}

} // namespace till
