// The shared program folder (tests/support/program_folder.h) over a fresh
// database, holding the current-user file, the error log and a
// connection-settings file; the SQL-error dialog is a recorder of message and
// statement, and message boxes go to its scripted prompter.
#pragma once

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "tests/support/program_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace data_access_test {

struct ShownDialog {
    std::string message;
    std::string statement;
};

inline const char* const login_name = "张三";

class DataAccessFixture : public testsupport::ProgramFolder {
protected:
    void SetUp() override {
        set_up_home(login_name, "收银员");
        if (HasFatalFailure()) return;
        write_connection_file();

        common::set_error_dialog_window([this](const std::string& message, const std::string& statement) {
            dialogs_.push_back({message, statement});
        });
    }

    platform::db::Database& db() { return tdb_.db(); }

    void write_connection_kind(const std::string& kind) { write_connection_file(kind); }

    // Creates a table with the auto-number [ID] and the given column
    // definitions ("[名称] varchar(40) not null default ''", ...).
    void create_table(const std::string& table, const std::vector<std::string>& columns) {
        std::string ddl = "create table [" + table + "] (" + testsupport::id_column_declaration(db().engine());
        for (const auto& column : columns) ddl += ", " + column;
        ddl += ")";
        ASSERT_TRUE(db().execute(ddl)) << db().last_error();
    }

    void exec(const std::string& statement) {
        ASSERT_TRUE(db().execute(statement)) << statement << "\n" << db().last_error();
    }

    std::vector<platform::files::ErrorLogRecord> error_log() {
        std::vector<platform::files::ErrorLogRecord> records;
        EXPECT_TRUE(platform::files::read_error_log(home_ + "/lib/errorlog.dat", records));
        return records;
    }

    // The suite's names for the shared fixture's parts.
    testsupport::TestDatabase& tdb_ = test_db;
    std::string& home_ = home;
    std::vector<ShownDialog> dialogs_;
    platform::ui::ScriptedPrompter& prompter_ = prompts;
};

} // namespace data_access_test
