/*
 * Builds the sign-in dialog and counts failed attempts across clicks of 确定. tryLogin asks
 * check_login and, on success, records the signed-in user before accepting. Each failure clears
 * the password, shows the locked or refused text, and rejects the dialog once failures reach
 * max_failures. run_login_dialog owns the connection for the whole modal run, so the dialog's
 * reference stays valid.
 */
#include "common/ui/login_dialog.h"

#include "common/connection.h"
#include "common/login.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace common {

namespace {

platform::ui::SkinGeometry login_skin() {
    return platform::ui::layout_skin(LoginDialog::dialog_width, LoginDialog::dialog_height,
                                     platform::ui::standard_skin_design());
}

// The login and password boxes: 40 characters at most.
QLineEdit* make_login_box(QWidget* parent, const char* name, int top) {
    QLineEdit* box = platform::ui::make_box(parent, name, QRect(96, top, 190, 22));
    box->setMaxLength(40);
    return box;
}

} // namespace

LoginDialog::LoginDialog(platform::db::Database& db, QWidget* parent) : SkinnedDialog(parent, login_skin()), db_(db) {
    setTitle(QStringLiteral("登录"));
    QWidget* panel = background();
    platform::ui::make_label(panel, QStringLiteral("用户名："), QRect(24, 16, 70, 22), "标签1");
    login_ = make_login_box(panel, "编辑框1", 16);
    platform::ui::make_label(panel, QStringLiteral("密  码："), QRect(24, 48, 70, 22), "标签2");
    password_ = make_login_box(panel, "编辑框2", 48);
    password_->setEchoMode(QLineEdit::Password);

    ok_ = new QPushButton(QStringLiteral("确定(&O)"), panel);
    ok_->setObjectName(QStringLiteral("按钮1"));
    ok_->setGeometry(106, 90, 88, 22);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), panel);
    cancel_->setObjectName(QStringLiteral("按钮2"));
    cancel_->setGeometry(200, 90, 88, 22);
    // 取消 is not auto-default, so Enter in either box presses 确定, the dialog's default.
    cancel_->setAutoDefault(false);

    connect(ok_, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    login_->setFocus();
}

void LoginDialog::tryLogin() {
    const std::string login_name = login_->text().toStdString();
    const LoginResult result = check_login(db_, login_name, password_->text().toStdString());
    if (result) {
        // After a sign-in the current-user file must name this operator; a
        // program that went on without it would run as whoever it named before.
        if (!record_signed_in_user(db_, result.login_name))
            fatal_message("系统关键文件错误，请与技术人员联系！错误代码：USERO");
        accept();
        return;
    }
    // With max_failures at 3, the first two failures leave the dialog open and the third rejects
    // it.
    ++failures_;
    password_->clear();
    // The message is shown before any reject, so the third failure is still told.
    show_message(result.status == LoginStatus::locked ? locked_text : refused_text, message_info, false);
    if (failures_ >= max_failures) {
        reject();
        return;
    }
    password_->setFocus();
}

int run_login_dialog(int& main_connection_address) {
    // The connection is declared before the dialog, so it is destroyed after it.
    platform::db::Database db;
    // A failed connection goes to connection_failed before any dialog is built.
    if (!connect_database(db)) connection_failed();
    // Tables of another version: said before anybody types a password.
    refuse_other_schema(db);
    LoginDialog dialog(db);
    platform::ui::centre_on_screen(&dialog);
    // Accepted gives 1; Cancel, the close button or the last failure give 0.
    return platform::ui::show_modal(dialog) == QDialog::Accepted ? 1 : 0;
}

} // namespace common
