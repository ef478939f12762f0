// A program folder over a fresh test database, for one test: RETAIL_HOME
// points at it (put back when the test ends), message boxes go to a
// scripted prompter, end_program throws, and the SQL-error dialog can be
// replaced by a recorder; the program-wide hooks are put back when the test
// ends (program_hooks.h). The helpers write and read the test database.
// The installed-till fixture (installed_till_fixture.h) and the installed-folder
// fixture of the window tests (installed_folder.h) build on it.
#pragma once

#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/books.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Row = std::map<std::string, std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

inline double num(const std::string& text) { return platform::text::to_number(text); }

// Reads a whole result as rows of column -> text.
inline std::vector<Row> rows_of(platform::db::Database& db, const std::string& statement) {
    std::vector<Row> out;
    platform::db::RecordSet records = db.query(statement);
    EXPECT_TRUE(records.is_open()) << statement << ": " << db.last_error();
    for (bool more = records.first(); more; more = records.next()) {
        Row row;
        for (int field = 1; field <= records.field_count(); ++field)
            row[records.field_name(field)] = records.text(field);
        out.push_back(std::move(row));
    }
    return out;
}

class ProgramFolder : public ProgramTest {
    KeptBooks books_;

protected:
    TestDatabase test_db;
    platform::db::Database& db = test_db.db();
    // The program folder; created by the fixture that builds on this one.
    std::string home = test_db.folder() + "/home";
    EnvSetting home_setting{"RETAIL_HOME"};
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    platform::ui::EndProgramThrows end_throws;

    // The SQL-error dialogs shown since record_error_dialogs(): their
    // statements, and "message | statement" of each.
    std::mutex dialogs_mutex;
    std::vector<std::string> error_dialogs;
    std::vector<std::string> error_dialog_texts;

    // The SQL-error dialog becomes a recorder (threads may report at once).
    void record_error_dialogs() {
        common::set_error_dialog_window([this](const std::string& message, const std::string& statement) {
            const std::lock_guard<std::mutex> lock(dialogs_mutex);
            error_dialogs.push_back(statement);
            error_dialog_texts.push_back(message + " | " + statement);
        });
    }

    // RETAIL_HOME at the folder, whose lib/ holds an empty error log and the
    // current-user file of the login at 城南店.
    void set_up_home(const std::string& login_name, const std::string& role) {
        std::filesystem::create_directories(home + "/lib");
        home_setting.set(home);
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = login_name;
        user.role = role;
        ASSERT_TRUE(common::write_current_user(home + "/lib/userinfo.dat", user));
        ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));
    }

    // lib/Connect.dat naming the test database, as the installer writes it:
    // windows that connect their own component go through it. A kind other
    // than the database's own may be given.
    void write_connection_file(const std::optional<std::string>& kind = std::nullopt) {
        common::ConnectionSettings settings;
        settings.server = test_db.server;
        settings.database = test_db.database;
        settings.user = test_db.user;
        settings.password = test_db.password;
        settings.port = test_db.port;
        settings.kind = kind.value_or(test_db.kind);
        ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", settings));
    }

    // ---- writing and reading the database

    void run(const std::string& statement) {
        ASSERT_TRUE(books_.own_write(db, statement, [&] { return db.execute(statement); }))
            << statement << ": " << db.last_error();
    }
    // A row of (column, value) pairs; an empty value of a non-text column is NULL.
    void insert(const std::string& table, const Values& values) {
        ASSERT_TRUE(books_.own_write(
            db, table, [&] { return common::db_insert(db, table, common::sql_values(db, table, values)); }))
            << common::last_statement() << ": " << db.last_error();
    }
    // Sets the columns of the rows `where` selects.
    void update(const std::string& table, const Values& values, const std::string& where) {
        ASSERT_TRUE(books_.own_write(
            db, table, [&] { return common::db_update(db, table, common::sql_assign(db, table, values), where); }))
            << common::last_statement() << ": " << db.last_error();
    }
    // Checks the books a posting fixture keeps (keep_books) once the test
    // has ended. A fixture that overrides TearDown calls its base's last.
    void TearDown() override {
        check_books("when the test ended");
        leave_books();
        ProgramTest::TearDown();
    }

    // ---- the books (tests/support/books.h)

    // A posting fixture opens the books once its own data is in: when the
    // test ends they must balance, and so before each of the test's own
    // writes (run(), insert(), update()) that may touch them; what the test itself
    // writes there counts as planted.
    void keep_books() { books_.keep(db); }
    // A test that plants on purpose what the books would name leaves them,
    // saying why in a comment.
    void leave_books() { books_.leave(); }
    // Fails the test with every fault the books show now.
    void check_books(const std::string& when) { books_.check(db, when); }
    void own_write_begins(const std::string& statement) { books_.own_write_begins(db, statement); }
    void own_write_ends() { books_.own_write_ends(db); }

    std::vector<Row> rows(const std::string& statement) { return rows_of(db, statement); }
    // The single row a statement selects (an empty row, and a failure, otherwise).
    Row one(const std::string& statement) {
        const std::vector<Row> found = rows(statement);
        EXPECT_EQ(found.size(), 1u) << statement;
        return found.empty() ? Row{} : found.front();
    }
    long long count(const std::string& table) {
        return platform::text::to_integer(common::db_count(db, table, std::string("1=1")));
    }
    // Every numbering serial, of the forms and of their groups.
    std::string serials() {
        std::string text;
        for (const Row& row : rows("select [表单名称],[流水] from setup_biaodan order by [ID]"))
            text += row.at("表单名称") + "=" + row.at("流水") + ";";
        for (const Row& row : rows("select * from setup_biaodan_z order by [ID]"))
            text += row.at("业务名称") + "/" + row.at("分组号") + "=" + row.at("流水") + ";";
        return text;
    }

    // The texts of the message boxes shown, in order.
    std::vector<std::string> shown_messages() const {
        std::vector<std::string> texts;
        for (const platform::ui::Shown& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }
};

} // namespace testsupport
