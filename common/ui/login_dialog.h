// The login "登录": the operator types a login name and password; OK checks
// them against the operator accounts (common::check_login) and, when they
// are right, writes lib/userinfo.dat for the operator and closes with a
// non-zero result. A wrong name or password is told and the dialog stays,
// until the third failure closes it with 0. Cancel and the close button
// give 0.
#pragma once

#include "platform/ui/skinned_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::db { class Database; }

namespace common {

class LoginDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int dialog_width = 320;
    static constexpr int dialog_height = 150;
    // Failed attempts after which the dialog gives up.
    static constexpr int max_failures = 3;
    static constexpr const char* refused_text = "用户名或密码错误！";
    static constexpr const char* locked_text = "对不起，您的帐号已被锁定，谢谢！";

    // Checks the accounts on `db`, which must outlive the dialog.
    explicit LoginDialog(platform::db::Database& db, QWidget* parent = nullptr);

    QLineEdit* loginBox() const { return login_; }       // 编辑框1
    QLineEdit* passwordBox() const { return password_; } // 编辑框2
    QPushButton* okButton() const { return ok_; }        // 按钮1
    QPushButton* cancelButton() const { return cancel_; } // 按钮2
    int failures() const { return failures_; }

    // 按钮1 "确定(&O)".
    void tryLogin();

private:
    platform::db::Database& db_;
    QLineEdit* login_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
    int failures_ = 0;
};

// The login command of the programs: connects a database component of its
// own from lib/Connect.dat (a failed connection, or tables of another
// version than the program's, ends the program), runs the dialog modally and returns its result: non-zero when somebody signed in.
int run_login_dialog(int& main_connection_address);

} // namespace common
