// Real connections: kind 4 (a whole connection text) on the SQLite run, kind
// 0 (the MySQL text built from server and port) on the MariaDB run.
#include "services_fixture.h"

#include "common/cipher.h"
#include "common/role.h"

namespace services_test {
namespace {

// Connect.dat is written with the test database's server, database, user, password, port and kind,
// so connect_database reaches the live test database.
class RealConnectionTest : public ProgramFolderTest {
protected:
    void write_settings_of_test_database() {
        common::ConnectionSettings settings;
        settings.server = tdb_.server;
        settings.database = tdb_.database;
        settings.user = tdb_.user;
        settings.password = tdb_.password;
        settings.port = tdb_.port;
        settings.kind = tdb_.kind;
        ASSERT_TRUE(common::write_connection_file(lib("Connect.dat"), settings));
    }
    testsupport::TestDatabase tdb_;
};

TEST_F(RealConnectionTest, ConnectsFromTheSettingsFileAndRecordsTheText) {
    write_settings_of_test_database();
    // The fields before and after the connection are compared: fields 2 to 7 must stay as written,
    // and field 1 is checked separately.
    const auto before = stored_connection_fields(lib("Connect.dat"));

    platform::db::Database db;
    ASSERT_TRUE(common::connect_database(db)) << db.last_error();
    ASSERT_TRUE(db.is_open());
    auto rows = db.query("select 1+1");
    ASSERT_TRUE(rows.first());
    EXPECT_EQ(rows.number(1), 2);

    const auto after = stored_connection_fields(lib("Connect.dat"));
    ASSERT_EQ(after.size(), 7u);
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(after[i], before[i]) << "field " << (i + 1);
    // Field 1 must decrypt to the test database's connection text, so connecting records that text
    // encrypted, as hex.
    EXPECT_EQ(common::rc4_decrypt_hex(after[0], common::text_cipher_key()), tdb_.connection_text());

    // A second window connecting the same way leaves the file alone.
    const ino_t inode = inode_of(lib("Connect.dat"));
    platform::db::Database second;
    ASSERT_TRUE(common::connect_database(second));
    EXPECT_EQ(inode_of(lib("Connect.dat")), inode);
    EXPECT_TRUE(prompter_.shown().empty());
}

// The failure is forced per backend: a wrong password on a server run and an unknown driver in the
// connection text otherwise. Either way the file's fields and its inode stay the same.
TEST_F(RealConnectionTest, ConnectionThatFailsReturnsFalseAndKeepsTheFile) {
    write_settings_of_test_database();
    const auto before = stored_connection_fields(lib("Connect.dat"));
    const ino_t inode = inode_of(lib("Connect.dat"));

    platform::db::Database db;
    common::ConnectionOverrides overrides;
    if (testsupport::is_server()) overrides.password = "not the password";
    else overrides.database = "DRIVER={No Such Driver};Database=/nowhere;";
    EXPECT_FALSE(common::connect_database(db, overrides));
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(stored_connection_fields(lib("Connect.dat")), before);
    EXPECT_EQ(inode_of(lib("Connect.dat")), inode);
}

// ---- the operator's role -----------------------------------------------------

class RoleTest : public ProgramFolderTest {
protected:
    // RETAIL_ADMIN_ACCOUNT is saved and unset so the built-in account uses its default name, and
    // TearDown restores it. The table has "zhang" and "Zhang" as separate rows and a login
    // containing a quote.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        if (const char* account = std::getenv("RETAIL_ADMIN_ACCOUNT")) saved_account_ = account;
        ::unsetenv("RETAIL_ADMIN_ACCOUNT");
        auto& db = tdb_.db();
        ASSERT_TRUE(db.execute("create table [system_password] ([登陆名] varchar(40), [角色策略] varchar(40))"))
            << db.last_error();
        for (const auto& [login, role] : std::vector<std::pair<std::string, std::string>>{
                 {"zhang", "店长"}, {"varentis", "收银员"}, {"Zhang", "收银员"}, {"o'neil", "会计"}}) {
            ASSERT_TRUE(db.execute("insert into [system_password] ([登陆名],[角色策略]) values (" + db.literal(login) +
                                   "," + db.literal(role) + ")"))
                << db.last_error();
        }
    }
    void TearDown() override {
        if (saved_account_) ::setenv("RETAIL_ADMIN_ACCOUNT", saved_account_->c_str(), 1);
        else ::unsetenv("RETAIL_ADMIN_ACCOUNT");
        ProgramFolderTest::TearDown();
    }
    testsupport::TestDatabase tdb_;
    std::optional<std::string> saved_account_;
};

// The built-in login gets "管理员" in any letter case, even though the table and the user file both
// say "收银员". A longer name such as "varentis2" is not matched.
TEST_F(RoleTest, BuiltInAccountIsAdministratorInAnyLetterCase) {
    for (const char* login : {"varentis", "VARENTIS", "VaRenTis"}) {
        EXPECT_EQ(common::login_role(tdb_.db(), login), "管理员") << login;
        write_user(login, "收银员");
        EXPECT_EQ(common::current_user_role(tdb_.db(), true), "管理员") << login;
        EXPECT_EQ(common::current_user_role(tdb_.db(), false), "管理员") << login;
    }
    EXPECT_NE(common::login_role(tdb_.db(), "varentis2"), "管理员");
}

// Once RETAIL_ADMIN_ACCOUNT names another account, that name is matched without regard to case,
// and "varentis" gets its table role like any other login.
TEST_F(RoleTest, BuiltInAccountNameIsASetting) {
    ::setenv("RETAIL_ADMIN_ACCOUNT", "Boss", 1);
    EXPECT_EQ(common::login_role(tdb_.db(), "BOSS"), "管理员");
    EXPECT_EQ(common::login_role(tdb_.db(), "varentis"), "收银员") << "the default name is then an ordinary login";
}

// With false the role comes from field 4 of the user file; with true the login is looked up in
// system_password. A login that is not in the table gives "".
TEST_F(RoleTest, RoleComesFromTheFileOrFromTheAccountsTable) {
    write_user("zhang", "收银员");
    EXPECT_EQ(common::current_user_role(tdb_.db(), false), "收银员") << "field 4, whatever the table says";
    EXPECT_EQ(common::current_user_role(tdb_.db(), true), "店长");
    // The key is compared unchanged, not lowered.
    EXPECT_EQ(common::login_role(tdb_.db(), "Zhang"), "收银员");
    // A quote in a login name is a value, not a statement fragment.
    EXPECT_EQ(common::login_role(tdb_.db(), "o'neil"), "会计");
    write_user("nobody", "收银员");
    EXPECT_EQ(common::current_user_role(tdb_.db(), true), "");
    EXPECT_TRUE(prompter_.shown().empty());
}

// A missing current-user file ends the program with the USERO message, whether the role is asked
// from the file or from the database.
TEST_F(RoleTest, MissingCurrentUserEndsEvenWhenOnlyTheRoleIsAsked) {
    for (bool from_database : {false, true}) {
        prompter_.clear();
        expect_fatal([&] { common::current_user_role(tdb_.db(), from_database); },
                     "系统关键文件错误，请与技术人员联系！错误代码：USERO");
    }
}

} // namespace
} // namespace services_test
