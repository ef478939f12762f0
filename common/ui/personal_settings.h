// The personal settings of the back office (the maker's command 个人设置):
// the password window "密码修改" for the signed-in operator's own account,
// over the caller's open connection.
#pragma once

#include "platform/ui/skinned_dialog.h"

class QLineEdit;
class QPushButton;

namespace platform::db { class Database; }

namespace common {

class PasswordWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    // Changes the password of `login` on `db`, which must outlive the window.
    PasswordWindow(platform::db::Database& db, std::string login, QWidget* parent = nullptr);

    QLineEdit* oldBox() const { return 密码修改编辑框1_; }
    QLineEdit* newBox() const { return 密码修改编辑框2_; }
    QLineEdit* repeatBox() const { return 密码修改编辑框3_; }
    QPushButton* okButton() const { return 密码修改按钮1_; }

    // Enter in a box, or 确定.
    void changePassword();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::db::Database& db_;
    std::string login_;
    QLineEdit* 密码修改编辑框1_;
    QLineEdit* 密码修改编辑框2_;
    QLineEdit* 密码修改编辑框3_;
    QPushButton* 密码修改按钮1_;
    QPushButton* 密码修改按钮2_;
};

// Registers 个人设置 (arguments: the ConnectionHandle, "", ""): attaches to
// the caller's connection and opens the window for the signed-in operator.
void install_personal_settings();

} // namespace common
