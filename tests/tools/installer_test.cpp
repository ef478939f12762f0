// The installation tool builds a program folder that the programs can start
// from: on SQLite (kind 4), MariaDB (kind 0) and PostgreSQL (kind 7) in
// their runs.
#include "common/cipher.h"
#include "common/connection.h"
#include "common/data_files.h"
#include "common/report_print.h"
#include "common/schema.h"
#include "db/installation_data.h"
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "platform/files/record_file.h"
#include "platform/maker/maintenance.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"
#include "tools/installer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::files::RecordField;

// RETAIL_HOME set for one test, as a program started in the folder sees it.
class ScopedRetailHome {
public:
    // Sets RETAIL_HOME through the member below. While this object is in scope,
    // common::read_system_info, common::connect_database and common::load_print_template are
    // called the way a program started in the given folder would call them.
    explicit ScopedRetailHome(const std::string& folder) { home_.set(folder); }

private:
    testsupport::EnvSetting home_{"RETAIL_HOME"};
};

// Runs the tool in-process as its main would. The tool's printed output goes into string streams
// and is copied out only through the pointers that are non-null. The tool's exit code is returned
// unchanged: 0 on success and 2 for refused arguments, as the tests below expect.
int run_command(std::vector<std::string> args, std::string* out_text = nullptr, std::string* err_text = nullptr) {
    // "retail-install" fills argv[0], so the tool's parser finds the first real argument at index
    // 1. For example, {"--folder", "/tmp/x"} becomes an argc of 3.
    std::vector<const char*> argv = {"retail-install"};
    // The c_str pointers stay valid for the whole call because args is a by-value parameter that
    // lives until this function returns.
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    int code = tools::run_install_command(static_cast<int>(argv.size()), argv.data(), out, err);
    if (out_text) *out_text = out.str();
    if (err_text) *err_text = err.str();
    return code;
}

class Installer : public testsupport::ProgramTest {
protected:
    // Only the path is set here and nothing is created. Several tests assert that a failed install
    // leaves folder_ absent, so the folder must not exist before the install runs.
    void SetUp() override { folder_ = (fs::path(tdb_.folder()) / "program").string(); }

    // Copies every connection field of the fixture's database, so an install reaches the database
    // the test made. Tests then override single fields, such as the kind, port or database, to
    // make a case.
    tools::InstallOptions options() const {
        tools::InstallOptions o;
        o.program_folder = folder_;
        o.kind = tdb_.kind;
        o.server = tdb_.server;
        o.database = tdb_.database;
        o.user = tdb_.user;
        o.password = tdb_.password;
        o.port = tdb_.port;
        return o;
    }
    // lib/ holds the three record files the tests decipher: Connect.dat, systeminfo.dat and
    // errorlog.dat.
    std::string lib(const char* name) const { return (fs::path(folder_) / "lib" / name).string(); }
    // The ini files and modules/ sit at the top of the program folder, not under lib/.
    std::string file(const char* name) const { return (fs::path(folder_) / name).string(); }

    // The deciphered fields of lib/Connect.dat.
    std::vector<std::string> connection_fields() {
        // The fields are read in two layers. The record file is opened with data_file_key as seven
        // text fields, and each field's hex text is then deciphered with text_cipher_key.
        std::vector<RecordField> fields;
        auto error = platform::files::read_record_file(lib("Connect.dat"), platform::files::data_file_key(), fields,
                                                       std::vector<RecordField::Kind>(7, RecordField::Kind::Text));
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. A failed read still returns, and callers' size checks then
        // fail.
        EXPECT_EQ(error, platform::files::RecordFileError::None);
        std::vector<std::string> out;
        for (const auto& f : fields) out.push_back(common::rc4_decrypt_hex(f.value, common::text_cipher_key()));
        return out;
    }

    testsupport::TestDatabase tdb_;
    std::string folder_;
};

TEST_F(Installer, BuildsAFolderTheProgramsStartFrom) {
    auto result = tools::install_program_folder(options());
    ASSERT_TRUE(result.ok()) << result.error;

    for (const char* name : {"systeminfo.dat", "Connect.dat", "errorlog.dat"}) {
        // The mask 0777 drops the file-type bits. A regular file with mode 0100600 therefore
        // compares as 0600, which is read and write for the owner only.
        struct stat st{};
        ASSERT_EQ(::stat(lib(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }

    // The connection settings decipher to the fields given; field 1 is empty
    // until a program connects.
    const auto fields = connection_fields();
    // Field order in Connect.dat is: an empty field, then server, database, user, password, port
    // and kind. The reconnect below depends on this order.
    ASSERT_EQ(fields.size(), 7u);
    const std::vector<std::string> expected = {"",        tdb_.server, tdb_.database, tdb_.user, tdb_.password,
                                               tdb_.port, tdb_.kind};
    EXPECT_EQ(fields, expected);
    // The raw bytes are scanned for the database name to show that the enciphering actually
    // happened.
    std::ifstream raw(lib("Connect.dat"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_EQ(bytes.find(tdb_.database), std::string::npos) << "the database field is stored in clear";

    // The system-info record: twelve fields of the kinds the programs read.
    std::vector<RecordField> info;
    using K = RecordField::Kind;
    // The twelve kinds must match the record's layout in order, with byte fields at the third,
    // ninth and twelfth places. A wrong kind list makes the read report an error.
    ASSERT_EQ(platform::files::read_record_file(lib("systeminfo.dat"), platform::files::data_file_key(), info,
                                                {K::Text, K::Text, K::Bytes, K::Text, K::Text, K::Text, K::Text,
                                                 K::Text, K::Bytes, K::Text, K::Text, K::Bytes}),
              platform::files::RecordFileError::None);
    ASSERT_EQ(info.size(), 12u);
    // The first field is the title that read_system_info returns later. The second holds "1.0",
    // and the eleventh is written empty.
    EXPECT_EQ(info[0].value, "零售管理系统");
    EXPECT_EQ(info[1].value, "1.0");
    EXPECT_EQ(info[10].value, "");

    std::vector<platform::files::ErrorLogRecord> log;
    // A fresh install writes an error log that reads back with no records.
    ASSERT_TRUE(platform::files::read_error_log(lib("errorlog.dat"), log));
    EXPECT_TRUE(log.empty());

    // The connection text built from the file's fields reaches the database
    // the tool filled.
    tools::InstallOptions stored;
    // Options are rebuilt from nothing but the deciphered file, using the same index order as the
    // expected vector, to show the file alone is enough to reconnect.
    stored.server = fields[1];
    stored.database = fields[2];
    stored.user = fields[3];
    stored.password = fields[4];
    stored.port = fields[5];
    stored.kind = fields[6];
    // Some kinds give more than one connection text (PostgreSQL gives two, as a later test shows),
    // so only the first is tried.
    const auto texts = tools::connection_texts(stored);
    ASSERT_FALSE(texts.empty());
    platform::db::Database db;
    ASSERT_TRUE(db.open(texts.front())) << db.last_error();
    // text() indexes are one-based here. Column 1 is the stored password, which deciphers to the
    // initial administrator password, and column 2 is the role.
    auto admin = db.query("SELECT [密码],[角色策略] FROM [system_password] WHERE [登陆名]=" + db.literal("管理员"));
    ASSERT_TRUE(admin.first()) << db.last_error();
    EXPECT_EQ(admin.text(2), "管理员");
    EXPECT_EQ(common::rc4_decrypt_hex(admin.text(1), common::text_cipher_key()), db::administrator_initial_password());

    // And the programs' own start-up reads the same folder.
    ScopedRetailHome home(folder_);
    EXPECT_EQ(common::read_system_info(), "零售管理系统");
    platform::db::Database program;
    ASSERT_TRUE(common::connect_database(program)) << program.last_error();
    auto forms = program.query("SELECT COUNT([ID]) FROM [setup_biaodan]");
    ASSERT_TRUE(forms.first());
    EXPECT_EQ(forms.number(1), 16);
}

TEST_F(Installer, WritesTheTillsDefaultSettings) {
    ASSERT_TRUE(tools::install_program_folder(options()).ok());
    struct Setting {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    };
    // Each entry is a file, section, key and the value a fresh install must write. The values are
    // compared as text exactly as they are stored.
    const Setting settings[] = {
        {"sysset.ini", "possale", "inface", "6316128"},     {"sysset.ini", "possale", "comuputer", "1"},
        {"sysset.ini", "possale", "adminuser", "管理员"},   {"sysset.ini", "possale", "neinavsale", "0"},
        {"sysset.ini", "possale", "printtamode", "0"},      {"sysset.ini", "vascasboin", "casboctrd", "255"},
        {"sysset.ini", "vascossigin", "vascretctrt", "12"}, {"systeminfo.ini", "possaleinfo", "memselinfo", "0"},
    };
    // The "<missing>" default tells an absent key apart from one that is present with an empty
    // value.
    for (const auto& s : settings)
        EXPECT_EQ(platform::files::ini_read(file(s.file), s.section, s.key, "<missing>"), s.value) << s.key;
    // Empty posstorer means the first warehouse; the key is left out.
    EXPECT_EQ(platform::files::ini_read(file("sysset.ini"), "possale", "posstorer", "<missing>"), "<missing>");
    EXPECT_TRUE(fs::exists(file("tableprintset.ini")));
    // The shipped report template is one the print-query window reads.
    common::ReportTable report;
    // The home is set before the template is loaded, so common::print_template_path is looked up
    // in the installed folder.
    const ScopedRetailHome home(folder_);
    EXPECT_FALSE(common::load_print_template(report, common::print_template_path));
    EXPECT_EQ(report.header_row, 2);
}

TEST_F(Installer, InstallingAgainKeepsSettingsAndTheErrorLog) {
    ASSERT_TRUE(tools::install_program_folder(options()).ok());
    // A setting is changed, a default key deleted and one record logged. The reinstall must then
    // keep the changed value, restore only the deleted default and keep the log.
    ASSERT_TRUE(platform::files::ini_write(file("sysset.ini"), "possale", "comuputer", "7"));
    ASSERT_TRUE(platform::files::ini_delete_key(file("sysset.ini"), "possale", "printchuku"));
    ASSERT_TRUE(platform::files::append_error_log(lib("errorlog.dat"), {"管理员", "2009-03-07 09:05:03", "失败"}));

    // A second, fresh database is needed. Reinstalling into the first one would be refused, as
    // AnInstalledDatabaseIsRefusedAndTheFolderLeftAlone shows.
    testsupport::TestDatabase second;
    auto o = options();
    o.server = second.server;
    o.database = second.database;
    auto result = tools::install_program_folder(o);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(platform::files::ini_read(file("sysset.ini"), "possale", "comuputer"), "7");
    // The deleted key comes back with its default "0", while comuputer keeps the 7 written above.
    EXPECT_EQ(platform::files::ini_read(file("sysset.ini"), "possale", "printchuku", "<missing>"), "0");
    std::vector<platform::files::ErrorLogRecord> log;
    ASSERT_TRUE(platform::files::read_error_log(lib("errorlog.dat"), log));
    EXPECT_EQ(log.size(), 1u);
    // Connect.dat is rewritten for the new install, so its database field (index 2) now names the
    // second database.
    EXPECT_EQ(connection_fields()[2], second.database);
}

TEST_F(Installer, LoadsTheDemoShopWhenAsked) {
    auto o = options();
    o.demo = true;
    o.title = "演示超市";
    auto result = tools::install_program_folder(o);
    ASSERT_TRUE(result.ok()) << result.error;
    // The demo data goes into the same database the tool filled, and at least 300 goods must be
    // there.
    auto goods = tdb_.db().query("SELECT COUNT([ID]) FROM [商品]");
    ASSERT_TRUE(goods.first());
    EXPECT_GE(goods.number(1), 300);
    ScopedRetailHome home(folder_);
    // The title given in the options becomes the system-info title the programs read.
    EXPECT_EQ(common::read_system_info(), "演示超市");
}

TEST_F(Installer, AnInstalledDatabaseIsRefusedAndTheFolderLeftAlone) {
    ASSERT_TRUE(tools::install_program_folder(options()).ok());
    // The target is a different folder on the same, already filled database, so the only conflict
    // is the tables.
    const std::string other = folder_ + "-second";
    auto o = options();
    o.program_folder = other;
    auto result = tools::install_program_folder(o);
    EXPECT_EQ(result.status, tools::InstallStatus::Failed);
    EXPECT_NE(result.error.find("cannot create the tables"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(fs::path(other) / "lib" / "Connect.dat"));
    // The whole folder must be gone, not just Connect.dat, so a refused install leaves nothing to
    // clean up.
    EXPECT_FALSE(fs::exists(other)) << "a failed install leaves no half-made folder";
}

// A shop installed before the checkout kept its sale's member: --upgrade
// adds the column and stores the new version, and writes nothing of the
// program folder.
TEST_F(Installer, UpgradeBringsAnOlderDatabaseUpToTheTablesAndLeavesTheFolder) {
    ASSERT_TRUE(tools::install_program_folder(options()).ok());
    platform::db::Database& db = tdb_.db();
    // Makes the database look older: the member column is dropped and the version is set to 'old'.
    // Connect.dat is removed so the check at the end shows the upgrade writes nothing into the
    // folder.
    ASSERT_TRUE(db.execute("ALTER TABLE [客户结帐] DROP COLUMN [会员编号]")) << db.last_error();
    ASSERT_TRUE(db.execute("UPDATE system_info SET [项目值]='old' WHERE [项目]='数据库版本'")) << db.last_error();
    fs::remove(lib("Connect.dat"));
    const tools::InstallOptions o = options();
    std::vector<std::string> args = {"--upgrade",  "--folder", o.program_folder, "--kind",  o.kind,
                                     "--database", o.database, "--password",     o.password};
    // Server, user and port are passed only when they are set, since a SQLite fixture leaves them
    // empty. The first pair spells std::pair so the braced list can deduce its element type.
    for (const auto& [name, value] : {std::pair{"--server", o.server}, {"--user", o.user}, {"--port", o.port}})
        if (!value.empty()) args.insert(args.end(), {name, value});
    std::string out, err;
    ASSERT_EQ(run_command(args, &out, &err), 0) << err;
    // The query opens only if the column exists again.
    EXPECT_TRUE(db.query("SELECT [会员编号] FROM [客户结帐]").is_open()) << db.last_error();
    auto version = db.query("SELECT [项目值] FROM system_info WHERE [项目]='数据库版本'");
    ASSERT_TRUE(version.first());
    EXPECT_EQ(version.text("项目值"), db::schema_version());
    EXPECT_FALSE(fs::exists(lib("Connect.dat")));
}

// Each case must fail at the connection step, with the driver's reason after the prefix and no
// folder left behind.
TEST_F(Installer, AConnectionThatFailsIsReportedInWords) {
    std::vector<tools::InstallOptions> cases;
    auto unreachable = options();
    unreachable.kind = "0";
    unreachable.server = "127.0.0.1";
    unreachable.port = "1"; // nothing listens there
    unreachable.database = "shop";
    cases.push_back(unreachable);
    auto no_driver = options();
    no_driver.kind = "4";
    no_driver.database = "DRIVER={No Such Driver};Database=/nowhere;";
    cases.push_back(no_driver);
    // A wrong password is tried only where the fixture runs against a database server.
    if (testsupport::is_server()) {
        auto wrong_password = options();
        wrong_password.password = "not the password";
        cases.push_back(wrong_password);
    }
    for (const auto& o : cases) {
        SCOPED_TRACE(o.database);
        auto result = tools::install_program_folder(o);
        EXPECT_EQ(result.status, tools::InstallStatus::Failed);
        // rfind(prefix, 0) == 0 tests that the error starts with the prefix. The size check below
        // requires text after it.
        EXPECT_EQ(result.error.rfind("cannot connect to the database: ", 0), 0u) << result.error;
        EXPECT_GT(result.error.size(), std::string("cannot connect to the database: ").size());
        // All cases share folder_, so each one must leave it absent on its own account.
        EXPECT_FALSE(fs::exists(lib("Connect.dat")));
        EXPECT_FALSE(fs::exists(folder_)) << "a failed install leaves no half-made folder";
    }
}

// A new SQLite database is created readable by its owner only, like lib/,
// and the end of the install names the accounts it made, says to change
// their first passwords and how to start the till on the folder.
TEST_F(Installer, ANewSqliteFileIsTheOwnersAndTheEndNamesTheAccounts) {
    // Whatever the fixture's kind, the install is pointed at a new SQLite file inside the program
    // folder.
    if (testsupport::is_mariadb()) GTEST_SKIP() << "a SQLite file";
    const std::string file = folder_ + "/shop.db";
    std::string out, err;
    // For kind 4 the whole ODBC connection text is passed as --database, with no server, user or
    // port.
    ASSERT_EQ(run_command({"--folder", folder_, "--kind", "4", "--database", "DRIVER={SQLite3};Database=" + file + ";"},
                          &out, &err),
              0)
        << err;
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The closing output must name both logins, the advice to change both passwords, and the start
    // command with RETAIL_HOME set to the folder.
    for (const std::string& said : {std::string(db::administrator_login), std::string(db::cashier_login),
                                    std::string("change both passwords"), "RETAIL_HOME=" + folder_ + " tillora"})
        EXPECT_NE(out.find(said), std::string::npos) << said << " in: " << out;
}

// On a server the database is made when it is missing and the account may;
// an account that may not is told what the administrator is to run, and
// nothing is left behind.
TEST_F(Installer, AMissingServerDatabaseIsMadeOrTheFailureSaysWhatToRun) {
    if (!testsupport::is_mariadb()) GTEST_SKIP() << "a database server";
    // The suffix names a database that does not yet exist on the server, so the install must
    // create it.
    const std::string name = tdb_.database + "_new";
    auto o = options();
    o.database = name;
    auto result = tools::install_program_folder(o);
    ASSERT_TRUE(result.ok()) << result.error;
    platform::db::Database made;
    ASSERT_TRUE(made.open(tools::connection_texts(o).front())) << made.last_error();
    EXPECT_EQ(made.query("SELECT COUNT([ID]) FROM [setup_biaodan]").number(1), 16);
    made.close();
    // It is dropped with MariaDB backtick quoting, and the folder is removed, so the refused
    // attempt below starts from nothing and its final exists check means something.
    ASSERT_TRUE(tdb_.db().execute("DROP DATABASE `" + name + "`")) << tdb_.db().last_error();
    fs::remove_all(folder_);

    // An account that may connect but not create databases.
    const std::string user = "nocreate_" + std::to_string(::getpid());
    // The account is made for both host forms because a client on this machine may be seen as
    // either one.
    for (const char* host : {"127.0.0.1", "localhost"})
        ASSERT_TRUE(tdb_.db().execute("CREATE USER '" + user + "'@'" + host + "' IDENTIFIED BY 'pw'"))
            << tdb_.db().last_error();
    o.user = user;
    o.password = "pw";
    result = tools::install_program_folder(o);
    // The accounts are dropped before the result is checked, so a failed expectation does not
    // leave them on the server.
    for (const char* host : {"127.0.0.1", "localhost"}) tdb_.db().execute("DROP USER '" + user + "'@'" + host + "'");
    EXPECT_EQ(result.status, tools::InstallStatus::Failed);
    // The error must carry the exact statements an administrator would run, with the new database
    // name and the account, and must say to run the tool again.
    for (const std::string& said :
         {"CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;",
          "GRANT ALL PRIVILEGES ON `" + name + "`.* TO '" + user + "'@'", std::string("then run retail-install again")})
        EXPECT_NE(result.error.find(said), std::string::npos) << said << " in: " << result.error;
    EXPECT_FALSE(fs::exists(folder_));
}

// ---- the command line ---------------------------------------------------------------

int run(std::vector<std::string> args, std::string* out_text = nullptr, std::string* err_text = nullptr) {
    // Runs in-process, like the fixture tests. These command-line tests need no database.
    return run_command(std::move(args), out_text, err_text);
}

TEST(InstallCommand, RefusesBadArgumentsWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // Each case is refused before any connection is tried. Kind "1" and kind "abc" are both
    // rejected as a database kind, and the port "33o6" fails on its letter.
    const Case cases[] = {
        {{"--kind", "4", "--database", "DRIVER={SQLite3};Database=/tmp/x.db;"}, "no program folder"},
        {{"--folder", "/tmp/x"}, "database kind"},
        {{"--folder", "/tmp/x", "--kind", "1", "--server", "s", "--database", "d"}, "database kind"},
        {{"--folder", "/tmp/x", "--kind", "abc"}, "database kind"},
        {{"--folder", "/tmp/x", "--kind", "0", "--database", "shop"}, "no database server"},
        {{"--folder", "/tmp/x", "--kind", "0", "--server", "h"}, "no database name"},
        {{"--folder", "/tmp/x", "--kind", "4"}, "connection text"},
        {{"--folder", "/tmp/x", "--kind", "0", "--server", "h", "--database", "d", "--port", "33o6"}, "port"},
        {{"--folder", "/tmp/x", "--colour", "red"}, "unknown argument --colour"},
        {{"--folder"}, "needs a value"},
        {{"--folder", "/tmp/x", "--kind", "0", "--password-env", "RETAIL_NO_SUCH_VARIABLE_FOR_TESTS"}, "not set"},
        {{"--password", "a", "--password-env", "HOME"}, "not both"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), 2) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << c.said << ": " << err;
    }
    std::string out;
    // --help is the one argument-only call that succeeds, and its output lists --password-env.
    EXPECT_EQ(run({"--help"}, &out), 0);
    EXPECT_NE(out.find("--password-env"), std::string::npos);
}

TEST(InstallCommand, BuildsTheConnectionTextsTheProgramsUse) {
    tools::InstallOptions o;
    o.server = "db.local";
    o.database = "shop";
    o.user = "u";
    o.password = "p";
    o.port = "3306";
    o.kind = "0";
    // Kind 0 gives a single text, with fields in the order server, database, user, password and
    // port.
    EXPECT_EQ(tools::connection_texts(o),
              std::vector<std::string>{
                  "DRIVER={MySQL ODBC 3.51 Driver};SERVER=db.local;DATABASE=shop;UID=u;PWD=p;PORT=3306;"});
    o.kind = "7";
    // Kind 7 gives two texts with the same fields, ANSI first and then Unicode. The fields are in
    // a different order from kind 0.
    EXPECT_EQ(
        tools::connection_texts(o),
        (std::vector<std::string>{"DRIVER={PostgreSQL ANSI};DATABASE=shop;SERVER=db.local;PORT=3306;UID=u;PWD=p;",
                                  "DRIVER={PostgreSQL Unicode};DATABASE=shop;SERVER=db.local;PORT=3306;UID=u;PWD=p;"}));
    // "4.0" is taken as kind 4, and the database text is passed through unchanged as the only
    // connection text.
    o.kind = "4.0";
    o.database = "DRIVER={SQLite3};Database=/tmp/a.db;";
    EXPECT_EQ(tools::connection_texts(o), std::vector<std::string>{"DRIVER={SQLite3};Database=/tmp/a.db;"});
    // An unknown kind gives no text at all, rather than a guess.
    o.kind = "5";
    EXPECT_TRUE(tools::connection_texts(o).empty());
}

// The built executable, as an installer script runs it: the password comes
// from the environment, never from the command line.
class InstallExecutable : public Installer {
protected:
    int run_tool(const std::vector<std::string>& args, std::string& err, std::string* out = nullptr) {
        // The executable path is joined to the leading quote at compile time. Each argument is
        // wrapped in single quotes so the shell passes it as one word.
        std::string command = "'" RETAIL_INSTALL_EXE "'";
        for (const auto& a : args) command += " '" + a + "'";
        const std::string err_file = tdb_.folder() + "/stderr.txt";
        const std::string out_file = tdb_.folder() + "/stdout.txt";
        // The shell's > redirection truncates both files on each call, so err and out hold only
        // the latest run's output.
        command += " >'" + out_file + "' 2>'" + err_file + "'";
        int status = std::system(command.c_str());
        std::ifstream in(err_file);
        err.assign(std::istreambuf_iterator<char>(in), {});
        if (out) {
            std::ifstream printed(out_file);
            out->assign(std::istreambuf_iterator<char>(printed), {});
        }
        // std::system returns a wait status. A normal exit gives the tool's code, and a run ended
        // by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(InstallExecutable, InstallsWithThePasswordFromTheEnvironment) {
    ::setenv("RETAIL_TEST_INSTALL_DB_PASSWORD", tdb_.password.c_str(), 1);
    std::vector<std::string> args = {"--folder",   folder_,       "--kind",         tdb_.kind,
                                     "--database", tdb_.database, "--password-env", "RETAIL_TEST_INSTALL_DB_PASSWORD"};
    if (tdb_.kind != "4")
        for (const auto& extra :
             {std::string("--server"), tdb_.server, std::string("--user"), tdb_.user, std::string("--port"), tdb_.port})
            args.push_back(extra);
    std::string err;
    EXPECT_EQ(run_tool(args, err), 0) << err;
    ::unsetenv("RETAIL_TEST_INSTALL_DB_PASSWORD");
    // The password reaches Connect.dat (field 4) through the environment alone, and the variable
    // is unset before the check.
    EXPECT_EQ(connection_fields()[4], tdb_.password);
    // The sales library built with the tool is where the registry rows name it.
    EXPECT_TRUE(fs::is_regular_file(file("modules/libsalvane.so")));
    // The installed library must have the same size as the copy in the build tree's saleslib
    // folder, found two levels up from the executable.
    EXPECT_EQ(fs::file_size(file("modules/libsalvane.so")),
              fs::file_size(fs::path(RETAIL_INSTALL_EXE).parent_path().parent_path() / "saleslib/libsalvane.so"));
}

// A shop installed by an earlier version: --upgrade on the folder alone
// connects as its lib/Connect.dat says, backs the shop up beside the folder
// first, says what it added and filled in, and the folder's sales library
// becomes this version's. A field given wins over the folder's. A database
// that a later version upgraded is refused, and nothing changes.
TEST_F(InstallExecutable, AnUpgradeSaysWhatItChangedAndBringsTheSalesLibraryUp) {
    ASSERT_TRUE(tools::install_program_folder(options()).ok());
    platform::db::Database& db = tdb_.db();
    ASSERT_TRUE(db.execute("ALTER TABLE [客户结帐] DROP COLUMN [会员编号]")) << db.last_error();
    ASSERT_TRUE(db.execute("UPDATE system_info SET [项目值]='old' WHERE [项目]='数据库版本'")) << db.last_error();
    // Besides the dropped column and the 'old' version, the stored schema description is deleted.
    // This makes the database look as an earlier version left it.
    ASSERT_TRUE(db.execute("DELETE FROM system_info_text WHERE [项目]='数据库结构'")) << db.last_error();
    // One sale and one gift row naming member M1 give the upgrade a stored row to fill. The output
    // must then say "filled in for 1 stored row", and the sale must read M1 afterwards.
    ASSERT_TRUE(db.execute("INSERT INTO [客户结帐] ([客户结帐单编号]) VALUES ('S1')")) << db.last_error();
    ASSERT_TRUE(db.execute("INSERT INTO [会员赠品] ([会员赠品领取单编号],[客户结帐单编号],[领取方式],[会员编号]) "
                           "VALUES ('G1','S1','前台发放','M1')"))
        << db.last_error();
    const std::string library = file("modules/libsalvane.so");
    // Read whole in one call: the debug library is about 100 MB, which a
    // character-by-character read takes most of a minute over.
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The buffer is sized from file_size, and resizing to gcount keeps only the bytes actually
        // read.
        std::string content(static_cast<std::size_t>(fs::file_size(path)), '\0');
        in.read(content.data(), static_cast<std::streamsize>(content.size()));
        content.resize(static_cast<std::size_t>(in.gcount()));
        return content;
    };
    // A marker text replaces the library, so any replacement by the upgrade shows in the bytes.
    std::ofstream(library, std::ios::binary | std::ios::trunc) << "the earlier version's library";

    // The backups an upgrade left beside the folder.
    const auto backups = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(tdb_.folder()))
            if (entry.path().filename().string().rfind("program-before-upgrade-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    };

    std::string out, err;
    ASSERT_EQ(run_tool({"--upgrade", "--folder", folder_}, err, &out), 0) << err;
    for (const char* said : {"added the column 客户结帐.会员编号\n", "客户结帐.会员编号: filled in for 1 stored row\n",
                             "is up to date", "libsalvane.so was replaced with this version's sales library"})
        EXPECT_NE(out.find(said), std::string::npos) << said << " in:\n" << out;
    // The shop as it was before the upgrade, as the back office backs it up.
    const std::vector<std::string> made = backups();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(out.find("backed up to " + made[0] + " before the upgrade"), std::string::npos) << out;
    // The backup is readable and writable by its owner only.
    EXPECT_EQ(fs::status(made[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Restoring the backup is refused because it records the version 'old' while the database is
    // now current. This shows the backup was taken before the upgrade changed anything.
    EXPECT_EQ(platform::maker::backup_refusal(db, made[0]),
              "备份文件的数据库版本（old）与当前数据库的版本（" + common::schema_version() + "）不同，未作任何恢复！");
    EXPECT_EQ(bytes(library),
              bytes((fs::path(RETAIL_INSTALL_EXE).parent_path().parent_path() / "saleslib/libsalvane.so").string()));
    auto member = db.query("SELECT [会员编号] FROM [客户结帐] WHERE [客户结帐单编号]='S1'");
    ASSERT_TRUE(member.first()) << db.last_error();
    EXPECT_EQ(member.text(1), "M1");

    // A field given wins over the folder's: the folder's database is wrong.
    const std::string right_database = tdb_.database;
    {
        const std::optional<common::ConnectionSettings> stored = common::read_connection_file(lib("Connect.dat"));
        ASSERT_TRUE(stored);
        common::ConnectionSettings wrong = *stored;
        // A database that cannot be reached is written into Connect.dat. For SQLite this is a path
        // under a folder that does not exist.
        wrong.database = tdb_.kind == "4" ? "DRIVER={SQLite3};Database=" + tdb_.folder() + "/no/such/shop.db;"
                                          : std::string("no_such_shop");
        ASSERT_TRUE(common::write_connection_file(lib("Connect.dat"), wrong));
    }
    EXPECT_EQ(run_tool({"--upgrade", "--folder", folder_}, err, &out), 1);
    EXPECT_NE(err.find("cannot connect to the database"), std::string::npos) << err;
    // With --database given, the upgrade connects and finds nothing to change, yet it still makes
    // a second backup.
    EXPECT_EQ(run_tool({"--upgrade", "--folder", folder_, "--database", right_database}, err, &out), 0) << err;
    EXPECT_NE(out.find("no table needed a change"), std::string::npos) << out;
    EXPECT_EQ(backups().size(), 2u);

    std::vector<std::string> args = {"--upgrade",  "--folder",    folder_,      "--kind",     tdb_.kind,
                                     "--database", tdb_.database, "--password", tdb_.password};
    if (tdb_.kind != "4")
        for (const auto& extra :
             {std::string("--server"), tdb_.server, std::string("--user"), tdb_.user, std::string("--port"), tdb_.port})
            args.push_back(extra);
    const std::string description = common::schema_description();
    // Appending a table to the stored description and setting the version to 'future' makes the
    // database look like a later version's. The upgrade must refuse it and leave the marker
    // library in place.
    ASSERT_TRUE(db.execute("UPDATE system_info_text SET [内容]=" + db.literal(description + "未来表\t编号\n") +
                           " WHERE [项目]='数据库结构'"));
    ASSERT_TRUE(db.execute("UPDATE system_info SET [项目值]='future' WHERE [项目]='数据库版本'"));
    std::ofstream(library, std::ios::binary | std::ios::trunc) << "a later version's library";
    EXPECT_EQ(run_tool(args, err, &out), 1);
    EXPECT_NE(err.find("this retail-install is older than the database"), std::string::npos) << err;
    EXPECT_EQ(bytes(library), "a later version's library");
    auto version = db.query("SELECT [项目值] FROM system_info WHERE [项目]='数据库版本'");
    ASSERT_TRUE(version.first());
    EXPECT_EQ(version.text(1), "future");
}

TEST_F(InstallExecutable, ExitsWith1WhenTheDatabaseCannotBeReached) {
    std::string err;
    // Port 1 has no listener, so the tool exits 1 at the connection. The unknown kind 9 is refused
    // as an argument with exit 2.
    EXPECT_EQ(run_tool({"--folder", folder_, "--kind", "0", "--server", "127.0.0.1", "--port", "1", "--database",
                        "shop", "--user", "nobody"},
                       err),
              1);
    EXPECT_NE(err.find("cannot connect to the database"), std::string::npos) << err;
    EXPECT_EQ(run_tool({"--folder", folder_, "--kind", "9"}, err), 2);
    EXPECT_NE(err.find("database kind"), std::string::npos) << err;
}

} // namespace
