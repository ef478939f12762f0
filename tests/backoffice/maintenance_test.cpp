// The maker's stand-ins the back office calls: backup and restore of the
// shop's database, data initialisation, the password change and barcode
// labels.
#include "backoffice_folder.h"

#include "common/cipher.h"
#include "common/password_change.h"
#include "common/schema.h"
#include "platform/maker/barcode_labels.h"
#include "platform/maker/maintenance.h"
#include "platform/maker/system_commands.h"
#include "platform/text/text.h"
#include "platform/ui/qt_prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/pdf_text.h"
#include "tests/support/table_snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace platform::maker;

class Maintenance : public backofficetest::BackofficeFolder {
protected:
    std::string backup_file() { return test_db.folder() + "/shop.bak"; }

    void add_sale(const std::string& number, const std::string& amount) {
        ASSERT_TRUE(common::db_insert(
            db, "客户结帐",
            common::sql_values(
                db, "客户结帐",
                {{"客户结帐单编号", number}, {"客户名称", "零售普通客户"}, {"实收帐款", amount}, {"状态", "已结帐"}})))
            << db.last_error();
    }
    std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The files a restore left in the program folder's backup/.
    std::size_t safety_copies() {
        std::size_t files = 0;
        if (std::filesystem::exists(folder + "/backup"))
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder + "/backup")) ++files;
        return files;
    }
    // What a person signing in and selling relies on, as one text.
    std::string shop_state() {
        std::string state;
        for (const char* table : {"商品", "客户", "shop_num_hp", "system_password", "setup_biaodan"})
            state += std::string(table) + "=" + common::db_count(db, table) + ";";
        for (const std::string& sale : sales()) state += sale + ";";
        return state;
    }

    // A backup holding the sale JZ-001; afterwards that sale is voided and
    // JZ-002 made, so the current data differs from the backup's.
    void back_up_then_sell_on() {
        add_sale("JZ-001", "5.00");
        ASSERT_TRUE(backup_database(db, backup_file()).ok);
        ASSERT_TRUE(db.execute("delete from 客户结帐"));
        add_sale("JZ-002", "7.00");
    }

    std::vector<std::string> sales() {
        std::vector<std::string> numbers;
        platform::db::RecordSet rows =
            db.query("select [客户结帐单编号],[实收帐款] from 客户结帐 order by [客户结帐单编号]");
        for (rows.first(); !rows.at_end(); rows.next())
            numbers.push_back(rows.text("客户结帐单编号") + "=" + platform::text::money_text(rows.number("实收帐款")));
        return numbers;
    }
};

TEST_F(Maintenance, BackupThenRestoreBringsBackTheSale) {
    add_sale("JZ-001", "88.50");
    const std::vector<std::string> backed_up = sales();
    const MaintenanceOutcome backup = backup_database(db, backup_file());
    ASSERT_TRUE(backup.ok) << backup.message;
    EXPECT_EQ(backup.message, "数据库已备份到：" + backup_file());

    const std::string whole = testsupport::whole_database_snapshot(db);
    // Work goes on after the backup: the sale is voided, another one made,
    // a table made.
    ASSERT_TRUE(db.execute("delete from 客户结帐 where [客户结帐单编号]='JZ-001'"));
    add_sale("JZ-002", "12.00");
    ASSERT_TRUE(db.execute("create table [后建表] ([ID] integer, [内容] varchar(20))")) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [后建表] ([ID],[内容]) values (1,'后来的')")) << db.last_error();
    ASSERT_NE(sales(), backed_up);

    // Cancelling the question changes nothing.
    prompts.answer_cancel();
    EXPECT_FALSE(run_restore(db, backup_file()));
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-002=12.00"}));

    prompts.answer_ok();
    EXPECT_TRUE(run_restore(db, backup_file()));
    EXPECT_EQ(sales(), backed_up);
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=88.50"}));
    // The database holds what the backup held, and nothing else.
    EXPECT_EQ(testsupport::whole_database_snapshot(db), whole);
    ASSERT_EQ(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.shown()[0].text, restore_question);
    EXPECT_EQ(prompts.shown()[2].text, "数据库已从备份恢复：" + backup_file());
    // The connection is still good for work.
    add_sale("JZ-003", "1.00");
    EXPECT_EQ(sales().size(), 2u);
}

TEST_F(Maintenance, ABackupIsReadableByItsOwnerOnlyAndARestoreLeavesNoSafetyCopyBehind) {
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    EXPECT_EQ(std::filesystem::status(backup_file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(std::filesystem::exists(backup_file() + ".part"));
    EXPECT_EQ(restore_database(db, backup_file()).message, "数据库已从备份恢复：" + backup_file());
    EXPECT_EQ(safety_copies(), 0u);
}

// A damaged or cut-off backup is found before anything is asked or touched.
TEST_F(Maintenance, ADamagedBackupIsRefusedBeforeTheDatabaseIsTouched) {
    ASSERT_NO_FATAL_FAILURE(back_up_then_sell_on());
    const std::string before = shop_state();
    const std::string whole = read_file(backup_file());
    ASSERT_GT(whole.size(), 16384u);

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> damages = {{"cut at 60 %", whole.substr(0, whole.size() * 6 / 10)},
                                   {"last byte missing", whole.substr(0, whole.size() - 1)}};
    if (testsupport::is_server()) {
        std::string changed = whole;
        changed[changed.size() / 2] = changed[changed.size() / 2] == 'x' ? 'y' : 'x';
        damages.push_back({"one byte changed", changed});
        const std::size_t last_line = whole.rfind('\n', whole.size() - 2);
        damages.push_back({"end line missing", whole.substr(0, last_line + 1)});
    } else {
        // Three pages in the middle overwritten; the file's header stays good.
        std::string pages = whole;
        for (std::size_t i = 3 * 4096; i < 6 * 4096 && i < pages.size(); ++i) pages[i] = '\x55';
        damages.push_back({"three damaged pages", pages});
    }
    for (const Damage& damage : damages) {
        write_file(backup_file(), damage.bytes);
        prompts.clear();
        EXPECT_FALSE(run_restore(db, backup_file())) << damage.what;
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{damaged_backup_text})) << damage.what;
        EXPECT_EQ(restore_database(db, backup_file()).message, damaged_backup_text) << damage.what;
        EXPECT_EQ(shop_state(), before) << damage.what;
    }
    EXPECT_EQ(safety_copies(), 0u);
}

// A whole backup whose statements fail part-way (on a server the dump
// drops and reloads table by table) leaves the shop as it was.
TEST_F(Maintenance, ARestoreThatFailsPartWayPutsTheDatabaseBack) {
    if (!testsupport::is_server()) GTEST_SKIP() << "SQLite copies the backup's pages in one transaction";
    ASSERT_NO_FATAL_FAILURE(back_up_then_sell_on());
    const std::string before = shop_state();

    // A statement that fails in the middle of the dump, sealed like a whole one.
    const std::string whole = read_file(backup_file());
    std::string body = whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1);
    std::vector<std::size_t> creates;
    for (std::size_t at = body.find("\nCREATE TABLE "); at != std::string::npos;
         at = body.find("\nCREATE TABLE ", at + 1))
        creates.push_back(at + 1);
    ASSERT_GT(creates.size(), 20u);
    body.insert(creates[creates.size() / 2], "select no_such_column from no_such_table;\n");
    write_file(backup_file(), body + backup_end_line(body));
    ASSERT_EQ(backup_refusal(db, backup_file()), "");

    prompts.answer_ok();
    EXPECT_FALSE(run_restore(db, backup_file()));
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].rfind(restore_undone_text, 0), 0u) << shown_messages()[0];
    // The client's own error, naming what failed (the mariadb client frames
    // the statement in dashes before it).
    EXPECT_NE(shown_messages()[0].find("no_such_table"), std::string::npos) << shown_messages()[0];
    EXPECT_EQ(shown_messages()[0].find("\n--------------"), std::string::npos) << shown_messages()[0];
    EXPECT_EQ(shop_state(), before);
    EXPECT_EQ(safety_copies(), 0u);
    // Nobody is locked out: the cashier still signs in.
    EXPECT_TRUE(common::check_login(db, db::cashier_login, db::cashier_initial_password()));
}

// A field of a connection text replaced (by key, any letter case).
std::string with_field(const std::string& text, const std::vector<std::string>& keys, const std::string& value) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        std::string key = part.substr(0, part.find('='));
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) part = part.substr(0, part.find('=')) + "=" + value;
        if (!part.empty()) out += part + ";";
        start = end + 1;
    }
    return out;
}

// A TCP relay to the database server on a port of its own: a component
// connected through it loses its server, for good, when the relay stops.
class Relay {
public:
    Relay(const std::string& host, int port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        addrinfo* found = nullptr;
        ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), nullptr, &found);
        if (found) {
            std::memcpy(&server_, found->ai_addr, std::min<std::size_t>(sizeof server_, found->ai_addrlen));
            server_size_ = found->ai_addrlen;
            ::freeaddrinfo(found);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() { stop(); }
    int port() const { return port_; }
    void stop() {
        if (stopped_.exchange(true)) return;
        thread_.join();
        ::close(listener_);
        for (int fd : open_) ::close(fd);
    }

private:
    void run() {
        std::vector<std::pair<int, int>> pairs;
        while (!stopped_) {
            std::vector<pollfd> polls{{listener_, POLLIN, 0}};
            for (auto [a, b] : pairs) {
                polls.push_back({a, POLLIN, 0});
                polls.push_back({b, POLLIN, 0});
            }
            if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
            if (polls[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                const int server = ::socket(server_.ss_family, SOCK_STREAM, 0);
                if (client >= 0 && server >= 0 &&
                    ::connect(server, reinterpret_cast<sockaddr*>(&server_), server_size_) == 0) {
                    pairs.emplace_back(client, server);
                    open_.push_back(client);
                    open_.push_back(server);
                }
            }
            for (std::size_t i = 1; i < polls.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP))) continue;
                const auto& pair = pairs[(i - 1) / 2];
                const int from = polls[i].fd, to = from == pair.first ? pair.second : pair.first;
                char buffer[65536];
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                if (n > 0) ::write(to, buffer, static_cast<std::size_t>(n));
            }
        }
        // The server's end goes away with the relay.
        for (auto [a, b] : pairs) {
            ::shutdown(a, SHUT_RDWR);
            ::shutdown(b, SHUT_RDWR);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    sockaddr_storage server_{};
    socklen_t server_size_ = 0;
    std::atomic<bool> stopped_{false};
    std::vector<int> open_;
    std::thread thread_;
};

// A restore while the server cannot be reached says so (not that the
// versions differ), and a backup that cannot be written names the folder.
TEST_F(Maintenance, AnUnreachableServerAndAFolderThatCannotBeWrittenAreNamed) {
    prompts.clear();
    EXPECT_FALSE(run_backup(db, "/proc/h9.bak"));
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"数据库备份失败：不能在文件夹“/proc”中写入文件"}));
    if (!testsupport::is_server()) return;
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    std::string host = connection_field(db.connection_text(), "SERVER");
    if (host.empty()) host = connection_field(db.connection_text(), "Servername");
    const std::string port_text = connection_field(db.connection_text(), "PORT");
    ASSERT_FALSE(port_text.empty()) << "the test server is reached over TCP";
    Relay relay(host == "localhost" ? "127.0.0.1" : host, std::stoi(port_text));
    platform::db::Database far;
    ASSERT_TRUE(far.open(with_field(with_field(db.connection_text(), {"server", "servername"}, "127.0.0.1"), {"port"},
                                    std::to_string(relay.port()))))
        << far.last_error();
    ASSERT_EQ(backup_refusal(far, backup_file()), "");
    relay.stop();
    prompts.clear();
    EXPECT_FALSE(run_restore(far, backup_file()));
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].rfind(server_unreachable_text, 0), 0u) << shown_messages()[0];
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(Maintenance, ABackupOfAnotherSchemaVersionOrTheLiveDatabaseItselfIsRefused) {
    add_sale("JZ-001", "5.00");
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    const std::string version = common::db_read_field_eq(db, "system_info", "项目值", "项目", schema_version_item);
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(db.execute("update system_info set [项目值]='0a1b2c' where [项目]=" + db.literal(schema_version_item)));
    EXPECT_EQ(backup_refusal(db, backup_file()),
              "备份文件的数据库版本（" + version + "）与当前数据库的版本（0a1b2c）不同，未作任何恢复！");
    ASSERT_TRUE(db.execute("update system_info set [项目值]=" + db.literal(version) +
                           " where [项目]=" + db.literal(schema_version_item)));
    EXPECT_EQ(backup_refusal(db, backup_file()), "");

    if (testsupport::is_server()) return;
    const std::string live = connection_field(db.connection_text(), "Database");
    EXPECT_EQ(backup_refusal(db, live), live_database_text);
    EXPECT_EQ(backup_database(db, live).message, live_database_text);
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
}

// A backup made before an upgrade: restoring it brings its tables up in the
// same step (the back office's restore step), so the shop goes on with the
// backup's sales on this version's tables. A backup a later version made is
// refused, and the database stays as it was, with no safety copy left.
TEST_F(Maintenance, ABackupOfAnOlderVersionIsBroughtUpAsItIsRestoredAndANewerOneRefused) {
    platform::maker::set_restored_tables_step(common::bring_restored_tables_up, common::restored_backup_refusal);
    const std::string current = common::schema_version();
    const auto stored_version = [&] {
        return common::db_read_field_eq(db, "system_info", "项目值", "项目", schema_version_item);
    };
    // The shop before its upgrade: the sale's member column missing, the
    // version an earlier one, no description stored; JZ-001 sold to M1 with
    // a gift at the till.
    add_sale("JZ-001", "5.00");
    ASSERT_TRUE(db.execute("insert into [会员赠品] ([会员赠品领取单编号],[客户结帐单编号],[领取方式],[会员编号]) "
                           "values ('G1','JZ-001','前台发放','M1')"));
    ASSERT_TRUE(db.execute("alter table [客户结帐] drop column [会员编号]")) << db.last_error();
    ASSERT_TRUE(db.execute("update system_info set [项目值]='old' where [项目]=" + db.literal(schema_version_item)));
    ASSERT_TRUE(db.execute("delete from system_info_text where [项目]='数据库结构'"));
    db.forget_catalogue();
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    // The upgrade, then sales on the new tables.
    ASSERT_TRUE(common::upgrade_schema(db));
    ASSERT_TRUE(db.execute("delete from 客户结帐"));
    add_sale("JZ-002", "7.00");
    ASSERT_EQ(stored_version(), current);

    ASSERT_EQ(backup_refusal(db, backup_file()), "");
    prompts.clear();
    prompts.answer_ok();
    EXPECT_TRUE(run_restore(db, backup_file()));
    EXPECT_EQ(shown_messages(),
              std::vector<std::string>{"数据库已从备份恢复：" + backup_file() +
                                       "\n备份文件的数据库版本（old）比本程序旧，恢复后已升级到本程序的版本（" +
                                       current + "）。"});
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
    EXPECT_EQ(common::db_read_field_eq(db, "客户结帐", "会员编号", "客户结帐单编号", "JZ-001"), "M1");
    EXPECT_EQ(stored_version(), current);
    EXPECT_EQ(common::schema_standing(db).age, common::SchemaAge::current);
    EXPECT_EQ(safety_copies(), 0u);
    // The shop works on: the cashier signs in, a sale is stored.
    EXPECT_TRUE(common::check_login(db, db::cashier_login, db::cashier_initial_password()));
    add_sale("JZ-003", "1.00");

    // A later version's backup: a table this program does not know, with
    // a row, and a sale this shop does not have.
    ASSERT_TRUE(db.execute("update system_info set [项目值]='future' where [项目]=" + db.literal(schema_version_item)));
    ASSERT_TRUE(db.execute("update system_info_text set [内容]=" +
                           db.literal(common::schema_description() + "未来表\t编号\n") + " where [项目]='数据库结构'"));
    ASSERT_TRUE(db.execute("create table [未来表] ([ID] integer, [编号] varchar(20))")) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [未来表] ([ID],[编号]) values (1,'F1')")) << db.last_error();
    add_sale("JZ-005", "3.00");
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    ASSERT_TRUE(db.execute("drop table [未来表]")) << db.last_error();
    ASSERT_TRUE(db.execute("delete from 客户结帐 where [客户结帐单编号]='JZ-005'"));
    ASSERT_TRUE(common::stamp_schema_version(db));
    db.forget_catalogue();
    add_sale("JZ-004", "2.00");
    const std::string before = testsupport::whole_database_snapshot(db);
    // Refused from what the file says, before anything is asked or loaded.
    EXPECT_EQ(backup_refusal(db, backup_file()),
              "备份文件的数据库版本（future）比本程序新，请用较新的程序恢复，未作任何恢复！");
    prompts.clear();
    prompts.answer_ok();
    EXPECT_FALSE(run_restore(db, backup_file()));
    EXPECT_EQ(shown_messages(),
              std::vector<std::string>{"备份文件的数据库版本（future）比本程序新，请用较新的程序恢复，未作任何恢复！"});
    // Whatever step decides, a refused backup leaves every table as it was:
    // without the check the step refuses it once loaded, and the safety
    // copy goes back whole.
    platform::maker::set_restored_tables_step(common::bring_restored_tables_up);
    EXPECT_EQ(restore_database(db, backup_file()).message,
              "备份文件的数据库版本（future）比本程序新，请用较新的程序恢复，未作任何恢复！");
    db.forget_catalogue();
    EXPECT_EQ(testsupport::whole_database_snapshot(db), before);
    const std::vector<std::string> tables = testsupport::live_table_names(db);
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "未来表"), tables.end());
    EXPECT_EQ(stored_version(), current);
    EXPECT_EQ(safety_copies(), 0u);
}

// A backup made before the upgrade that brought in the member records,
// restored after it: the database holds what the backup held, brought up
// (the member records made empty by the upgrade that follows), and neither
// the member records of the sales the restore took away nor a table made
// after the backup is left.
TEST_F(Maintenance, ARestoreReplacesTheWholeShop) {
    platform::maker::set_restored_tables_step(common::bring_restored_tables_up, common::restored_backup_refusal);
    add_sale("JZ-001", "5.00");
    for (const char* table : {"会员记录明细", "会员记录"})
        ASSERT_TRUE(db.execute(std::string("drop table [") + table + "]")) << db.last_error();
    ASSERT_TRUE(db.execute("update system_info set [项目值]='old' where [项目]=" + db.literal(schema_version_item)));
    ASSERT_TRUE(db.execute("delete from system_info_text where [项目]='数据库结构'"));
    db.forget_catalogue();
    ASSERT_TRUE(backup_database(db, backup_file()).ok);
    ASSERT_TRUE(common::upgrade_schema(db));
    // What the backup holds, brought up to this version's tables.
    const std::string restored = testsupport::whole_database_snapshot(db);
    ASSERT_NE(restored.find("# 会员记录\n"), std::string::npos);

    // Sales after the upgrade, with their member records, and a table.
    ASSERT_TRUE(db.execute("delete from 客户结帐"));
    add_sale("JZ-002", "7.00");
    ASSERT_TRUE(db.execute("insert into [会员记录] ([记录类型],[单据编号],[销售单编号],[会员编号]) "
                           "values ('消费','JZ-002','JZ-002','M1')"))
        << db.last_error();
    ASSERT_TRUE(db.execute("insert into [会员记录明细] ([记录ID],[明细类型],[行号]) values (1,'积分',1)"))
        << db.last_error();
    ASSERT_TRUE(db.execute("create table [后建表] ([ID] integer, [内容] varchar(20))")) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [后建表] ([ID],[内容]) values (1,'后来的')")) << db.last_error();

    const MaintenanceOutcome restore = restore_database(db, backup_file());
    ASSERT_TRUE(restore.ok) << restore.message;
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
    for (const char* table : {"会员记录", "会员记录明细"}) EXPECT_EQ(common::db_count(db, table), "0") << table;
    const std::vector<std::string> tables = testsupport::live_table_names(db);
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "后建表"), tables.end());
    EXPECT_EQ(testsupport::whole_database_snapshot(db), restored);
    EXPECT_EQ(safety_copies(), 0u);
}

// The step that brings a restored backup's tables up fails part way: the
// safety copy goes back, with nothing of the step left.
TEST_F(Maintenance, ARestoredBackupWhoseTablesCannotBeBroughtUpIsUndone) {
    ASSERT_NO_FATAL_FAILURE(back_up_then_sell_on());
    const std::string before = shop_state();
    const std::string failed = std::string(restore_undone_text) + "\n备份文件的数据库未能升级到本程序的版本：x";
    platform::maker::set_restored_tables_step([&](platform::db::Database& restored) -> MaintenanceOutcome {
        EXPECT_TRUE(restored.execute("alter table [客户结帐] add column [半途] integer")) << restored.last_error();
        return {false, failed};
    });
    prompts.answer_ok();
    EXPECT_FALSE(run_restore(db, backup_file()));
    EXPECT_EQ(shown_messages(), std::vector<std::string>{failed});
    EXPECT_EQ(shop_state(), before);
    const std::vector<std::string> columns = db.column_names("客户结帐");
    EXPECT_EQ(std::find(columns.begin(), columns.end(), "半途"), columns.end());
    EXPECT_EQ(safety_copies(), 0u);
}

// Esc or closing the offer of a backup before the initialisation is no
// answer: nothing is backed up and nothing emptied. On the real boxes.
TEST_F(Maintenance, EscOnTheOfferOfABackupCancelsTheInitialisation) {
    add_sale("JZ-001", "5.00");
    platform::ui::QtPrompter boxes;
    platform::ui::PrompterScope scope(boxes);
    int backups_chosen = 0;
    set_backup_file_chooser([&](bool) {
        ++backups_chosen;
        return backup_file();
    });
    const std::function<void(QWidget*)> leave[] = {
        [](QWidget* box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        },
        [](QWidget* box) { box->close(); },
    };
    for (const auto& unanswered : leave) {
        // The question is answered 确定, the offer left unanswered; each box
        // is acted on once it is the one up.
        std::vector<std::string> seen;
        QTimer boxes_up;
        boxes_up.setInterval(0);
        QObject::connect(&boxes_up, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            const std::string text = box->text().toStdString();
            if (!seen.empty() && seen.back() == text) return;
            seen.push_back(text);
            if (text == initialise_question) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("确定")) button->click();
            } else {
                unanswered(box);
            }
        });
        boxes_up.start();
        EXPECT_FALSE(run_data_initialisation(db));
        boxes_up.stop();
        EXPECT_EQ(seen, (std::vector<std::string>{initialise_question, initialise_backup_question}));
        EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
        EXPECT_EQ(backups_chosen, 0);
        EXPECT_FALSE(std::filesystem::exists(backup_file()));
    }
}

TEST_F(Maintenance, AFileThatIsNoBackupOfThisSystemIsRefusedAndNothingChanges) {
    add_sale("JZ-001", "5.00");
    const std::string text = test_db.folder() + "/notes.bak";
    std::ofstream(text) << "-- retail suite backup: SQLite\nselect 1;\n";
    // An SQLite database, but not one of ours.
    const std::string foreign = test_db.folder() + "/other.db";
    {
        platform::db::Database other;
        ASSERT_TRUE(other.open("DRIVER={SQLite3};Database=" + foreign + ";"));
        ASSERT_TRUE(other.execute("create table t (x integer)"));
    }
    for (const std::string& file : {text, foreign, test_db.folder() + "/missing.bak"}) {
        prompts.clear();
        EXPECT_FALSE(run_restore(db, file)) << file;
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{not_a_backup_text})) << file;
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
    }
}

TEST_F(Maintenance, DataInitialisationEmptiesTheBusinessTablesOnly) {
    add_sale("JZ-001", "5.00");
    ASSERT_TRUE(db.execute("insert into jcb_shop_hp ([商品编号],[流水类型]) values ('X','出库')"));
    ASSERT_TRUE(db.execute("insert into [会员记录] ([记录类型],[单据编号],[销售单编号],[会员编号]) "
                           "values ('消费','JZ-001','JZ-001','M1')"));
    ASSERT_TRUE(db.execute("insert into [会员记录明细] ([记录ID],[明细类型],[行号]) values (1,'积分',1)"));
    ASSERT_GT(std::stoi(common::db_count(db, "shop_num_hp")), 0);
    ASSERT_GT(std::stoi(common::db_count(db, "cost_shop")), 0);
    // What stays: set-up, accounts, master data, price lists and the stock
    // on hand, which the till sells from.
    std::map<std::string, std::string> kept;
    for (const char* table : {"system_password", "商品", "setup_biaodan", "cost_shop", "shop_num_hp"})
        kept[table] = common::db_count(db, table);
    const auto on_hand = [&] {
        platform::db::RecordSet total = db.query("select sum([数量]) from shop_num_hp");
        return total.first() ? platform::text::number_text(total.number(1)) : std::string("?");
    };
    const std::string stock = on_hand();

    // 取消 is the default, and cancelling empties nothing.
    prompts.answer_cancel();
    EXPECT_FALSE(run_data_initialisation(db));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, initialise_question);
    EXPECT_TRUE(prompts.shown()[0].cancel_is_default);
    EXPECT_EQ(sales().size(), 1u);

    // A backup first: cancelling its file initialises nothing either.
    std::string chosen;
    set_backup_file_chooser([&](bool for_backup) { return for_backup ? chosen : std::string(); });
    prompts.clear();
    prompts.answer_ok().answer_yes();
    EXPECT_FALSE(run_data_initialisation(db));
    EXPECT_EQ(prompts.shown()[1].text, initialise_backup_question);
    EXPECT_EQ(sales().size(), 1u);

    chosen = backup_file();
    prompts.clear();
    prompts.answer_ok().answer_yes();
    EXPECT_TRUE(run_data_initialisation(db));
    set_backup_file_chooser({});
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"数据库已备份到：" + backup_file(), "系统数据初始化完成！"}));
    for (const char* table :
         {"客户结帐", "客户结帐_sk", "销售订货", "销售订货明细", "jcb_shop_hp", "list_log", "会员记录", "会员记录明细"})
        EXPECT_EQ(common::db_count(db, table), "0") << table;
    for (const auto& [table, rows] : kept) EXPECT_EQ(common::db_count(db, table), rows) << table;
    EXPECT_EQ(on_hand(), stock);
    // The backup holds what was emptied.
    prompts.answer_ok();
    EXPECT_TRUE(run_restore(db, backup_file()));
    EXPECT_EQ(sales(), (std::vector<std::string>{"JZ-001=5.00"}));
}

TEST_F(Maintenance, TheSignedInOperatorChangesTheOwnPassword) {
    using common::PasswordChange;
    const std::string login = db::cashier_login;
    const std::string old_password = db::cashier_initial_password();
    const struct {
        std::string old_password, new_password, repeated;
        PasswordChange outcome;
        const char* message;
    } cases[] = {
        {"", "x", "x", PasswordChange::old_missing, "请输入用户原密码！"},
        {"wrong", "x", "x", PasswordChange::old_wrong, "原密码输入不正确，不能修改！"},
        {old_password, "abc", "ABC", PasswordChange::repeat_differs, "两次输入新密码不相同！"},
        {old_password, "", "", PasswordChange::new_missing, "新密码不能为空！"},
        {old_password, "新密码9", "新密码9", PasswordChange::changed, "密码修改成功！"},
        {old_password, "y", "y", PasswordChange::old_wrong, "原密码输入不正确，不能修改！"}, // changed now
    };
    for (const auto& c : cases) {
        prompts.clear();
        EXPECT_EQ(common::change_password(db, login, c.old_password, c.new_password, c.repeated), c.outcome);
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{c.message}));
    }
    const std::string stored = common::db_read_field_eq(db, "system_password", "密码", "登陆名", login);
    EXPECT_EQ(common::rc4_decrypt_hex(stored, common::text_cipher_key()), "新密码9");
    // No account may be left without a password, the administrator's neither.
    prompts.clear();
    EXPECT_EQ(common::change_password(db, db::administrator_login, db::administrator_initial_password(), "", ""),
              PasswordChange::new_missing);
    EXPECT_TRUE(common::check_login(db, db::administrator_login, db::administrator_initial_password()));
    // An account that does not exist has no password to match.
    EXPECT_EQ(common::change_password(db, "nobody", "", "a", "a"), PasswordChange::old_missing);
    EXPECT_EQ(common::change_password(db, "nobody", "x", "a", "a"), PasswordChange::old_wrong);
}

// Twelve digits typed for an EAN-13 label get their check digit: the bars
// are those of the 13 digits and the label's text (the PDF's text layer)
// says all 13. Thirteen with a wrong check digit are refused, naming the
// right one, and nothing is printed.
TEST_F(Maintenance, AnEanCodeOfTwelveDigitsPrintsTheThirteenItEncodes) {
    struct Case {
        const char* typed;
        const char* printed;   // "" refused
        const char* refusal;
    };
    const Case cases[] = {
        {"690123456789", "6901234567892", ""},
        {"6901234567892", "6901234567892", ""},
        {"400638133393", "4006381333931", ""},
        {"000000000000", "0000000000000", ""},
        {"6901234567895", "", "EAN-13 条码的校验位应为 2，不是 5"},
        {"4006381333930", "", "EAN-13 条码的校验位应为 1，不是 0"},
    };
    const std::string pdf = test_db.folder() + "/ean.pdf";
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.set("PDF:" + pdf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const BarcodeDrawing drawing = encode_barcode(c.typed);
        std::filesystem::remove(pdf);
        prompts.clear();
        BarcodeLabelWindow window;
        window.codeBox()->setText(QString::fromUtf8(c.typed));
        window.captionBox()->setText(QStringLiteral("可乐 330ml"));
        window.printLabels();
        if (*c.printed == '\0') {
            EXPECT_FALSE(drawing.ok);
            EXPECT_EQ(drawing.error, c.refusal);
            EXPECT_EQ(shown_messages(), (std::vector<std::string>{std::string("条码无法打印：") + c.refusal}));
            EXPECT_FALSE(std::filesystem::exists(pdf));
            continue;
        }
        ASSERT_TRUE(drawing.ok) << drawing.error;
        EXPECT_EQ(drawing.text, c.printed);
        const BarcodeDrawing whole = encode_barcode(c.printed);
        ASSERT_EQ(drawing.bars.size(), whole.bars.size());
        for (std::size_t i = 0; i < whole.bars.size(); ++i) EXPECT_DOUBLE_EQ(drawing.bars[i].x, whole.bars[i].x);
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{"条码标签已打印：" + pdf}));
        const std::string text = testsupport::pdftotext(pdf);
        EXPECT_NE(text.find(c.printed), std::string::npos) << text;
        EXPECT_NE(text.find("可乐 330ml"), std::string::npos) << text;
    }
}

TEST_F(Maintenance, BarcodeLabelsAreDrawnAndPrinted) {
    for (const char* code : {"6901234567892", "ABC-123", "00123"}) {
        const BarcodeDrawing drawing = encode_barcode(code);
        EXPECT_TRUE(drawing.ok) << code << ": " << drawing.error;
        EXPECT_GT(drawing.bars.size(), 10u) << code;
    }
    // A code that cannot be drawn says why in the clerk's words.
    const struct {
        std::string code;
        std::string error;
    } refused[] = {
        {"", "请输入条码"},
        {"AB中C", "条码含有不能编码的字符“中”，只能用西文字母、数字和符号"},
        {std::string(1000, 'A'), "条码太长（1000个字符），请缩短"},
    };
    for (const auto& c : refused) {
        const BarcodeDrawing drawing = encode_barcode(c.code);
        EXPECT_FALSE(drawing.ok) << c.code;
        EXPECT_EQ(drawing.error, c.error);
    }
    const std::string pdf = test_db.folder() + "/labels.pdf";
    const platform::print::PrintOutcome printed =
        print_barcode_labels({"6901234567892", "可乐 330ml", 2}, "PDF:" + pdf);
    ASSERT_TRUE(printed.ok) << printed.error;
    EXPECT_EQ(printed.file_path, pdf);
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

} // namespace
