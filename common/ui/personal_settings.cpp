/*
 * Registers the 个人设置 picker, which opens a password-change window on a connection named by its
 * first argument. The window's three password boxes are filtered so that Enter submits, Esc
 * cancels, and Up or Down move the focus among them in a cycle. Submitting hands all three texts
 * to change_password, and only a changed or write_failed outcome closes the window. The picker
 * returns an empty string on both its paths.
 */
#include "common/ui/personal_settings.h"

#include "common/data_files.h"
#include "common/password_change.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"
#include "platform/ui/widget_parts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace common {

namespace {

constexpr int window_width = 300;
constexpr int window_height = 170;

// A password box with its caption on its left.
QLineEdit* make_password_box(QWidget* panel, const char* name, const char* caption, int top) {
    // Captions sit at x 20 and boxes at x 92, leaving 2 pixels between a 70-wide caption and its
    // box.
    platform::ui::make_label(panel, QString::fromUtf8(caption), QRect(20, top, 70, 22));
    QLineEdit* box = platform::ui::make_box(panel, name, QRect(92, top, 170, 22));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

PasswordWindow::PasswordWindow(platform::db::Database& db, std::string login, QWidget* parent)
    : SkinnedDialog(parent,
                    platform::ui::layout_skin(window_width, window_height, platform::ui::standard_skin_design())),
      db_(db), login_(std::move(login)) {
    setTitle(QStringLiteral("密码修改"));
    QWidget* panel = background();
    密码修改编辑框1_ = make_password_box(panel, "密码修改编辑框1", "原密码：", 12);
    密码修改编辑框2_ = make_password_box(panel, "密码修改编辑框2", "新密码：", 40);
    密码修改编辑框3_ = make_password_box(panel, "密码修改编辑框3", "再输入：", 68);
    密码修改按钮1_ = new QPushButton(QStringLiteral("确定[Enter]"), panel);
    密码修改按钮1_->setObjectName(QStringLiteral("密码修改按钮1"));
    密码修改按钮1_->setGeometry(92, 102, 80, 24);
    密码修改按钮2_ = new QPushButton(QStringLiteral("取消[Esc]"), panel);
    密码修改按钮2_->setObjectName(QStringLiteral("密码修改按钮2"));
    密码修改按钮2_->setGeometry(182, 102, 80, 24);
    connect(密码修改按钮1_, &QPushButton::clicked, this, &PasswordWindow::changePassword);
    connect(密码修改按钮2_, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sits on the boxes, not the buttons, so Enter and Esc work while the operator is
    // typing.
    for (QLineEdit* box : {密码修改编辑框1_, 密码修改编辑框2_, 密码修改编辑框3_}) box->installEventFilter(this);
    密码修改编辑框1_->setFocus();
}

void PasswordWindow::changePassword() {
    const PasswordChange outcome =
        change_password(db_, login_, 密码修改编辑框1_->text().toStdString(), 密码修改编辑框2_->text().toStdString(),
                        密码修改编辑框3_->text().toStdString());
    // Any other outcome leaves the window open with the boxes as typed, so the operator can try
    // again.
    if (outcome == PasswordChange::changed || outcome == PasswordChange::write_failed) accept();
}

bool PasswordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QLineEdit* boxes[] = {密码修改编辑框1_, 密码修改编辑框2_, 密码修改编辑框3_};
        int at = 0;
        while (at < 3 && boxes[at] != watched) ++at;
        // at is 3 when the event came from something other than the three boxes, and such events
        // go on to the base filter.
        if (at < 3) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                changePassword();
                return true;
            }
            if (key == Qt::Key_Escape) {
                reject();
                return true;
            }
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                // Adding 2 modulo 3 steps back one box. Up in the first box (0) goes to (0 + 2) %
                // 3 = 2, the third; Down in the third goes to (2 + 1) % 3 = 0.
                boxes[(at + (key == Qt::Key_Down ? 1 : 2)) % 3]->setFocus();
                return true;
            }
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void install_personal_settings() {
    platform::ui::register_picker("个人设置", [](const std::vector<std::string>& arguments) -> std::string {
        platform::db::Database db;
        // An empty argument list or a failed attach shows the connection error and returns without
        // opening a window.
        if (arguments.empty() || !platform::db::attach_connection(arguments[0], db)) {
            platform::ui::prompter().message("连接数据库服务器失败，请与管理员联系！", "错误",
                                             platform::ui::MessageIcon::Error, true);
            return {};
        }
        // The login comes from read_current_user, and the window is parented to whichever window
        // is active when the picker runs.
        PasswordWindow window(db, read_current_user(), QApplication::activeWindow());
        platform::ui::centre_on_screen(&window);
        platform::ui::show_modal(window);
        return {};
    });
}

} // namespace common
