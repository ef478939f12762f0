// The till's settings windows: POS设置 (Shift+F2, 打印设置: behind the
// administrator check of the main window), 钱箱客显设置 (Shift+F3) and
// 密码修改 (Shift+F5). Each writes only when it is confirmed.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"
#include "till/admin/till_admin_settings.h"

#include <map>

class QCheckBox;
class QComboBox;
class QFontDialog;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace platform::ui { class PictureButton; }

namespace till {

// POS设置. Enter and F2 save and close, F3 closes, F1 the font, F4 F5 F8
// F9 F10 F11 F12 End toggle the check boxes, F6 adds (or replaces) an
// extra line, F7 deletes the selected one, Insert chooses the super-user;
// Up and Down follow the focus order.
class PosSettingsWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    PosSettingsWindow(platform::db::Database& db, const std::string& connection_handle, QWidget* parent = nullptr);

    // The boxes as the settings they stand for.
    PosSettings settings() const;
    // 确定: saves and closes; a failed save keeps the window open.
    bool save();
    void putExtraLine();
    void deleteExtraLine();
    void chooseSuperUser();
    void chooseFont();

    QLineEdit* 编辑框_收银机台号;
    QLineEdit* 编辑框_横打长度;
    QLineEdit* 编辑框_左边距;
    QLineEdit* 编辑框_顶边距;
    QCheckBox* 打印设置选择框2;   // 打印收银小票
    QCheckBox* 打印设置选择框3;   // 自动打开钱箱
    QLineEdit* 编辑框_主标题;
    QLineEdit* 编辑框_副标题;
    QLineEdit* 编辑框_尾标题1;
    QLineEdit* 编辑框_尾标题2;
    QLineEdit* 编辑框_尾标题3;
    QLineEdit* 编辑框_其他;
    QComboBox* 组合框1;
    QCheckBox* 打印设置选择框1;   // 换班打印交班小票
    QCheckBox* 选择框1;           // printchuku
    QCheckBox* 选择框2;           // printtamode
    QCheckBox* 打印设置选择框4;   // clearyinye: clears the clerk box 营业员
    QCheckBox* 选择框3;           // cleardaogou: clears the guide box 业务员
    QCheckBox* 选择框4;           // neinavsale
    QLabel* 标签1;                // the super-user

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(QLineEdit* box, double by);
    platform::db::Database db_;
    std::string connection_handle_;
    std::string font_name_;
    std::string font_size_;
    std::map<QWidget*, std::pair<QWidget*, QWidget*>> focus_order_;   // up, down
};

// 钱箱客显设置. F2 toggles the display, F3 saves and closes, Esc closes.
class DeviceSettingsWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    explicit DeviceSettingsWindow(QWidget* parent = nullptr);

    DeviceSettingsForm form() const;
    bool save();
    void setDisplayTicked(bool ticked);

    QComboBox* 组合框1;
    QLineEdit* 字符参数1;
    QLineEdit* 字符参数2;
    QLineEdit* 字符参数3;
    QLineEdit* 字符参数4;
    QCheckBox* 钱箱客显选择框1;
    QGroupBox* 钱箱客显分组框2;
    QComboBox* 组合框2;
    QLineEdit* 字符参数5;
    QLineEdit* 字符参数6;
    QLineEdit* 字符参数7;
    QLineEdit* 字符参数8;
    QLineEdit* 字符参数9;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// 密码修改. Enter in a box or 确定 changes the password; Up and Down cycle
// the three boxes.
class PasswordWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    PasswordWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void change();

    QLineEdit* 密码修改编辑框1;
    QLineEdit* 密码修改编辑框2;
    QLineEdit* 密码修改编辑框3;
    platform::ui::PictureButton* 密码修改按钮1;
    platform::ui::PictureButton* 密码修改按钮2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::db::Database db_;
};

} // namespace till
