/*
 * Shows a modal message dialog whose second read-only box, holding the statement, lies below the
 * buttons until the window grows from short_height to tall_height. The constructor starts the
 * dialog short and lays out the skin. Each later layout calls skinLaidOut, which stretches the
 * statement box to the panel. Left and Right on the three buttons go through eventFilter to
 * moveAmongButtons, which moves the focus and the default role together.
 */
#include "common/ui/error_dialog.h"

#include "platform/ui/core/end_program.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace common {

namespace {

using platform::ui::make_button;

// Read-only text boxes, filled once from a std::string that Qt converts as UTF-8.
QPlainTextEdit* make_text_box(QWidget* parent, const char* name, const QRect& place, const std::string& text) {
    auto* box = platform::ui::make_text_area(parent, name, place);
    box->setReadOnly(true);
    box->setPlainText(QString::fromStdString(text));
    return box;
}

} // namespace

ErrorDialog::ErrorDialog(const std::string& message, const std::string& statement, QWidget* parent)
    : SkinnedDialog(parent) {
    setTitle(QStringLiteral("信息"));
    QWidget* panel = background();
    message_ = make_text_box(panel, "编辑框1", QRect(16, 17, 385, 98), message);
    details_ = make_button(panel, "按钮3", QStringLiteral("详细 >>"), QRect(16, 122, 88, 22));
    ok_ = make_button(panel, "按钮1", QStringLiteral("确定(&O)"), QRect(222, 122, 88, 22));
    exit_ = make_button(panel, "按钮2", QStringLiteral("退出程序(&C)"), QRect(312, 122, 88, 22));
    // Out of sight below the buttons until the dialog is made tall.
    statement_ = make_text_box(panel, "编辑框2", QRect(17, 169, 384, 102), statement);

    connect(details_, &QPushButton::clicked, this, &ErrorDialog::toggleDetails);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(exit_, &QPushButton::clicked, this, &ErrorDialog::exitProgram);
    for (QPushButton* button : {details_, ok_, exit_}) button->installEventFilter(this);

    // The dialog is resized before layoutSkin, so the first layout already gives the short form
    // with the statement box out of sight.
    resize(width(), short_height);
    layoutSkin();
    ok_->setDefault(true);
    ok_->setFocus();
}

void ErrorDialog::toggleDetails() {
    // Any height other than tall_height counts as short, so a first click from the starting 186
    // grows the dialog to 311.
    resize(width(), height() == tall_height ? short_height : tall_height);
    layoutSkin();
}

void ErrorDialog::exitProgram() { platform::ui::end_program(platform::ui::exit_user_stop); }

void ErrorDialog::skinLaidOut(const platform::ui::SkinGeometry& geometry) {
    if (!statement_) return;
    // The rule gives a negative height while the dialog is short; the box is
    // then out of sight anyway.
    const int h = geometry.background.height - statement_->y() - statement_->x();
    // The box keeps its top and ends with a bottom margin as wide as its left offset. With a
    // background 290 high, the height is 290 - 169 - 17 = 104.
    statement_->setGeometry(statement_->x(), statement_->y(), statement_->width(), std::max(0, h));
}

bool ErrorDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only Left and Right pressed on one of the three buttons are taken; every other key and
    // object goes on to the base filter.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (QPushButton* button : {details_, ok_, exit_}) {
            if (watched != button) continue;
            if (key->key() == Qt::Key_Right) {
                moveAmongButtons(button, 1);
                return true;
            }
            if (key->key() == Qt::Key_Left) {
                moveAmongButtons(button, -1);
                return true;
            }
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void ErrorDialog::moveAmongButtons(QPushButton* from, int step) {
    const std::array<QPushButton*, 3> order{details_, ok_, exit_};
    const auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end()) return;
    const int count = static_cast<int>(order.size());
    const int index = static_cast<int>(at - order.begin());
    // Adding count before the modulo keeps a step of -1 from going negative. From 详细 at index 0,
    // (0 - 1 + 3) % 3 = 2 gives 退出程序.
    QPushButton* target = order[static_cast<std::size_t>((index + step + count) % count)];
    from->setDefault(false);
    target->setDefault(true);
    target->setFocus();
}

// The dialog lives on the stack for the modal run and is destroyed when this returns.
void run_error_dialog(const std::string& message, const std::string& statement) {
    ErrorDialog dialog(message, statement);
    platform::ui::centre_on_screen(&dialog);
    platform::ui::show_modal(dialog);
}

} // namespace common
