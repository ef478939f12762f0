// The login: the account check on both engines, the current-user file it
// writes, and the dialog "登录" with its three tries.
#include "common/login.h"
#include "common/schema.h"
#include "common/ui/common_windows.h"
#include "common/ui/login_dialog.h"
#include "tests/support/other_schema_version.h"

#include "modal_driver.h"
#include "platform/files/record_file.h"
#include "platform/ui/picture_button.h"
#include "program_home.h"

#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace common_windows_test {
namespace {

using common::LoginDialog;
using common::LoginStatus;

class LoginTest : public ProgramHome {
protected:
    void SetUp() override {
        ProgramHome::SetUp();
        if (HasFatalFailure()) return;
        add_account("o'brien", "p'w 1", "收银员");
        add_account("zhang", "secret", "店长");
        add_account("管理员", "密码一", "管理员");
        add_account("locked", "pw", "收银员", "停用");
        add_account("no-state", "pw", "收银员", "");
        add_account("varentis", "root1", "收银员");
        set_store_name("城南店");
        // The tables are this program's version, as an installation stores it.
        const common::SchemaResult stamped = common::stamp_schema_version(db());
        ASSERT_TRUE(stamped) << stamped.error;
    }

    void type_and_confirm(LoginDialog& dialog, const std::string& login, const std::string& password) {
        dialog.loginBox()->setText(QString::fromStdString(login));
        dialog.passwordBox()->setText(QString::fromStdString(password));
        dialog.okButton()->click();
    }

    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const auto& shown : prompter_.messages()) texts.push_back(shown.text);
        return texts;
    }
};

TEST_F(LoginTest, ChecksTheAccountByExactNameDecipheredPasswordAndState) {
    struct Case {
        std::string login, password;
        LoginStatus expected;
    };
    const std::vector<Case> cases = {
        {"o'brien", "p'w 1", LoginStatus::accepted},
        {"o'brien", "p'w", LoginStatus::refused},
        {"zhang", "secret", LoginStatus::accepted},
        {"zhang", "Secret", LoginStatus::refused},
        // The server may compare names without case or trailing blanks; the
        // account's name must be the typed one exactly.
        {"Zhang", "secret", LoginStatus::refused},
        {"zhang ", "secret", LoginStatus::refused},
        {"管理员", "密码一", LoginStatus::accepted},
        {"管理员", "", LoginStatus::refused},
        {"nobody", "", LoginStatus::refused},
        {"' or '1'='1", "' or '1'='1", LoginStatus::refused},
        // A locked account is told only to someone with its password.
        {"locked", "pw", LoginStatus::locked},
        {"locked", "wrong", LoginStatus::refused},
        {"no-state", "pw", LoginStatus::locked},
        // The built-in account signs in with its row and password like any other.
        {"varentis", "root1", LoginStatus::accepted},
        {"varentis", "", LoginStatus::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("login [" + c.login + "] password [" + c.password + "]");
        const common::LoginResult result = common::check_login(db(), c.login, c.password);
        EXPECT_EQ(result.status, c.expected);
        EXPECT_EQ(result.login_name, c.expected == LoginStatus::accepted ? c.login : "");
    }

    // Without the accounts table nobody signs in.
    ASSERT_TRUE(db().execute("drop table [system_password]"));
    EXPECT_EQ(common::check_login(db(), "zhang", "secret").status, LoginStatus::refused);
}

TEST_F(LoginTest, RecordsTheStoreTheLoginAndTheRole) {
    struct Case {
        std::string login, role;
    };
    for (const Case& c : std::vector<Case>{{"o'brien", "收银员"}, {"varentis", "管理员"}, {"管理员", "管理员"}}) {
        SCOPED_TRACE(c.login);
        ASSERT_TRUE(common::record_signed_in_user(db(), c.login));
        const common::UserInfoRecord user = read_user();
        EXPECT_EQ(user.store_name, "城南店");
        EXPECT_EQ(user.login_name, c.login);
        EXPECT_EQ(user.role, c.role);
        EXPECT_EQ(user.field2, "");
        EXPECT_EQ(user.field5, "");
    }
    EXPECT_EQ(std::filesystem::status(lib("userinfo.dat")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The operator is the program's own: another machine signing in on the same
// program folder rewrites lib/userinfo.dat, but this program goes on as the
// operator who signed in here, until it signs someone in itself.
TEST_F(LoginTest, ALaterSignInElsewhereInTheFolderNeverChangesTheOperator) {
    const auto login_in_file = [&] {
        std::vector<platform::files::RecordField> fields;
        EXPECT_EQ(platform::files::read_record_file(
                      lib("userinfo.dat"), platform::files::data_file_key(), fields,
                      std::vector<platform::files::RecordField::Kind>(5, platform::files::RecordField::Kind::Text)),
                  platform::files::RecordFileError::None);
        return fields.size() == 5 ? fields[2].value : std::string("<unreadable>");
    };
    ASSERT_TRUE(common::record_signed_in_user(db(), "o'brien"));
    EXPECT_EQ(login_in_file(), "o'brien");

    common::UserInfoRecord elsewhere;
    elsewhere.store_name = "城南店";
    elsewhere.login_name = "varentis";
    elsewhere.role = "管理员";
    ASSERT_TRUE(common::write_current_user(lib("userinfo.dat"), elsewhere));
    EXPECT_EQ(login_in_file(), "varentis");
    const common::UserInfoRecord user = read_user();
    EXPECT_EQ(user.login_name, "o'brien");
    EXPECT_EQ(user.role, "收银员");
    EXPECT_EQ(user.store_name, "城南店");

    ASSERT_TRUE(common::record_signed_in_user(db(), "管理员"));
    EXPECT_EQ(read_user().login_name, "管理员");
    EXPECT_EQ(login_in_file(), "管理员");
}

TEST_F(LoginTest, DialogTellsAWrongPasswordStaysOpenAndThenSignsIn) {
    LoginDialog dialog(db());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(dialog.passwordBox()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.okButton()->isDefault());

    type_and_confirm(dialog, "o'brien", "guess");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.failures(), 1);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, "用户名或密码错误！");
    EXPECT_EQ(prompter_.messages()[0].caption, "城南店收银");
    // The wrong password is not left in the box; the name stays.
    EXPECT_TRUE(dialog.passwordBox()->text().isEmpty());
    EXPECT_EQ(dialog.loginBox()->text(), QStringLiteral("o'brien"));
    EXPECT_FALSE(user_file_exists());

    type_and_confirm(dialog, "o'brien", "p'w 1");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(prompter_.messages().size(), 1u);
    const common::UserInfoRecord user = read_user();
    EXPECT_EQ(user.store_name, "城南店");
    EXPECT_EQ(user.login_name, "o'brien");
    EXPECT_EQ(user.role, "收银员");
}

TEST_F(LoginTest, DialogGivesUpAfterThreeFailures) {
    LoginDialog dialog(db());
    dialog.show();
    type_and_confirm(dialog, "nobody", "x");
    type_and_confirm(dialog, "locked", "pw");
    EXPECT_TRUE(dialog.isVisible());
    type_and_confirm(dialog, "zhang", "wrong");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(message_texts(), (std::vector<std::string>{"用户名或密码错误！", "对不起，您的帐号已被锁定，谢谢！",
                                                         "用户名或密码错误！"}));
    EXPECT_FALSE(user_file_exists());
}

TEST_F(LoginTest, CancelAndTheCloseButtonSignNobodyIn) {
    for (bool by_close_button : {false, true}) {
        LoginDialog dialog(db());
        dialog.show();
        dialog.loginBox()->setText(QStringLiteral("zhang"));
        dialog.passwordBox()->setText(QStringLiteral("secret"));
        if (by_close_button) dialog.closeButton()->click();
        else dialog.cancelButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(user_file_exists());
    EXPECT_TRUE(prompter_.shown().empty());
}

TEST_F(LoginTest, TheLoginCommandConnectsItsOwnDatabase) {
    common::install_common_windows();
    testsupport::when_modal<LoginDialog>([this](LoginDialog& dialog) { type_and_confirm(dialog, "zhang", "secret"); });
    int address = 0;
    EXPECT_EQ(common::call_login(address), 1);
    EXPECT_EQ(read_user().login_name, "zhang");
    EXPECT_EQ(read_user().role, "店长");

    testsupport::when_modal<LoginDialog>([](LoginDialog& dialog) { dialog.cancelButton()->click(); });
    EXPECT_EQ(common::call_login(address), 0);

    // A database that cannot be reached: the connection message, a fatal stop.
    write_connection_settings(true);
    try {
        common::call_login(address);
        ADD_FAILURE() << "the program did not end";
    } catch (const platform::ui::ProgramEnded& ended) {
        EXPECT_EQ(ended.code, 1);
    }
    ASSERT_FALSE(prompter_.messages().empty());
    EXPECT_EQ(prompter_.messages().back().text, "连接数据库服务器失败，请与管理员联系！main");
}

// Tables of another version than the program's: said before the dialog
// asks for anybody's password, and the program stops (exit code 1). An
// older database is brought up by the upgrade; a newer one wants the later
// program.
TEST_F(LoginTest, TheLoginCommandRefusesTablesOfAnotherVersion) {
    common::install_common_windows();
    for (const testsupport::OtherSchemaVersion& c : testsupport::other_schema_versions()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::store_schema_version(db(), c)) << db().last_error();
        prompter_.clear();
        testsupport::ModalGuard no_dialog;
        int address = 0;
        try {
            common::call_login(address);
            ADD_FAILURE() << "the program did not end";
        } catch (const platform::ui::ProgramEnded& ended) {
            EXPECT_EQ(ended.code, 1);
        }
        EXPECT_FALSE(no_dialog.opened());
        EXPECT_EQ(message_texts(), std::vector<std::string>{c.said});
        EXPECT_EQ(prompter_.messages().front().icon, platform::ui::MessageIcon::Error);
    }
}

} // namespace
} // namespace common_windows_test
