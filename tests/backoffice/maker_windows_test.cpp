// The maker's windows the back office opens, driven through their widgets
// offscreen: the password window, the backup and restore window and the
// barcode label window.
#include "backoffice_folder.h"

#include "common/cipher.h"
#include "common/ui/personal_settings.h"
#include "platform/maker/about_box.h"
#include "platform/maker/barcode_labels.h"
#include "platform/maker/system_commands.h"
#include "platform/ui/qt_prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Typing as a person does: one key event per character.
void type_into(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        // With key code 0 and the character as the event's text, the line edit inserts that text
        // at the cursor, so each call appends to whatever the box already holds.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

void press_key(QWidget* target, int key) {
    // This event carries only a key code and no text, so it acts as a key such as Return or Escape
    // and inserts no character.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

using MakerWindows = backofficetest::BackofficeFolder;

TEST_F(MakerWindows, ThePasswordWindowChangesTheOwnPasswordOnEnter) {
    common::PasswordWindow window(db, db::cashier_login);
    window.show();
    type_into(window.oldBox(), QString::fromStdString(db::cashier_initial_password()));
    type_into(window.newBox(), QStringLiteral("新的"));
    type_into(window.repeatBox(), QStringLiteral("新旧"));
    // Return in the repeat box submits the window just as the OK button does; the repeat differs
    // from the new password, so the mismatch message is the only one shown.
    press_key(window.repeatBox(), Qt::Key_Return);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"两次输入新密码不相同！"}));
    EXPECT_TRUE(window.isVisible()); // the boxes stay as typed
    EXPECT_EQ(window.newBox()->text(), QStringLiteral("新的"));

    // The box is cleared first because type_into appends, and typing into it unchanged would give
    // "新旧新的".
    window.repeatBox()->clear();
    type_into(window.repeatBox(), QStringLiteral("新的"));
    window.okButton()->click();
    EXPECT_EQ(shown_messages().back(), "密码修改成功！");
    EXPECT_FALSE(window.isVisible());
    // The stored field is hex text of the RC4-encrypted password, so it is decrypted with the text
    // cipher key before it is compared with what was typed.
    const std::string stored = common::db_read_field_eq(db, "system_password", "密码", "登陆名", db::cashier_login);
    EXPECT_EQ(common::rc4_decrypt_hex(stored, common::text_cipher_key()), "新的");
}

TEST_F(MakerWindows, TheBackupWindowBacksUpAndRestoresTheChosenFile) {
    const std::string file = test_db.folder() + "/window.bak";
    std::vector<bool> asked;
    // The chooser stands in for the file dialog and records each request: true for a backup, false
    // for a restore. Both get the same path, so the restore reads the file the backup wrote.
    platform::maker::set_backup_file_chooser([&](bool for_backup) {
        asked.push_back(for_backup);
        return file;
    });
    platform::maker::BackupRestoreWindow window(db);
    window.show();
    window.backupButton()->click();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"数据库已备份到：" + file}));

    // This row is deleted after the backup, so its return after the restore shows the backup's
    // contents were loaded.
    ASSERT_TRUE(db.execute("delete from system_info where [项目]='企业名称'"));
    // The restore asks for confirmation first, so the answer is set before the click.
    prompts.answer_ok();
    window.restoreButton()->click();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(shown_messages().back(), "数据库已从备份恢复：" + file);
    EXPECT_FALSE(common::db_read_field_eq(db, "system_info", "项目值", "项目", "企业名称").empty());
}

TEST_F(MakerWindows, TheLabelWindowPrintsWhatWasTyped) {
    const std::string pdf = test_db.folder() + "/labels.pdf";
    // A "PDF:" printer setting sends the print to that file, which the test then checks for.
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.set("PDF:" + pdf);
    platform::maker::BarcodeLabelWindow window;
    window.show();
    type_into(window.codeBox(), QStringLiteral("6901234567892"));
    type_into(window.captionBox(), QStringLiteral("可乐"));
    window.copiesBox()->setValue(3);
    window.findChild<QPushButton*>(QStringLiteral("打印按钮"))->click();
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"条码标签已打印：" + pdf}));
    EXPECT_TRUE(std::filesystem::exists(pdf));

    // A code Code 128 cannot carry is told, and nothing is printed.
    prompts.clear();
    // Only the code is cleared; the caption and the copies stay, so an empty code is the only
    // cause of the error.
    window.codeBox()->clear();
    window.findChild<QPushButton*>(QStringLiteral("打印按钮"))->click();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
}

} // namespace

namespace {

// The maker's small windows close with Esc, and Enter answers their default
// button, as a person at the keyboard expects.
TEST_F(MakerWindows, TheSmallWindowsCloseWithEscAndHaveADefaultButton) {
    platform::maker::BackupRestoreWindow backup(db);
    platform::maker::BarcodeLabelWindow labels;
    platform::maker::AboutBox about(platform::maker::AboutInfo{"零售通", "1.0", "城南店"});
    const struct {
        const char* what;
        QDialog* window;
        const char* default_button; // "" for none of QPushButton's
    } cases[] = {{"backup", &backup, "备份按钮"}, {"labels", &labels, "打印按钮"}, {"about", &about, ""}};
    for (const auto& c : cases) {
        c.window->show();
        ASSERT_TRUE(c.window->isVisible()) << c.what;
        // This tests the first character, so the about box's "" skips the default button lookup.
        if (*c.default_button) {
            auto* button = c.window->findChild<QPushButton*>(QString::fromUtf8(c.default_button));
            ASSERT_NE(button, nullptr) << c.what;
            EXPECT_TRUE(button->isDefault()) << c.what;
        }
        // Escape rejects a QDialog and hides it, so each window must be hidden afterwards.
        press_key(c.window, Qt::Key_Escape);
        EXPECT_FALSE(c.window->isVisible()) << c.what;
    }
    // The about box's one button is Enter's too.
    about.show();
    // Return triggers the dialog's default button, and the dialog then reports Accepted rather
    // than Rejected.
    press_key(&about, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace
