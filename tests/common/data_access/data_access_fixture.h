// A fresh database plus a scratch program folder (RETAIL_HOME) holding the
// current-user file, the error log and a connection-settings file; the
// SQL-error dialog is a recorder and message boxes go to a scripted prompter.
#pragma once

#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace data_access_test {

struct ShownDialog {
    std::string message;
    std::string statement;
};

inline const char* const login_name = "张三";

class DataAccessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = tdb_.folder() + "/home";
        std::filesystem::create_directories(home_ + "/lib");
        home_setting_.set(home_);

        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = login_name;
        user.role = "收银员";
        ASSERT_TRUE(common::write_current_user(home_ + "/lib/userinfo.dat", user));
        ASSERT_TRUE(platform::files::create_error_log(home_ + "/lib/errorlog.dat"));
        write_connection_kind(tdb_.kind);

        common::set_error_dialog_window([this](const std::string& message, const std::string& statement) {
            dialogs_.push_back({message, statement});
        });
    }

    void TearDown() override {
        common::set_error_dialog_window({});
        common::set_remembered_database(nullptr);
    }

    platform::db::Database& db() { return tdb_.db(); }

    void write_connection_kind(const std::string& kind) {
        common::ConnectionSettings settings;
        settings.server = tdb_.server;
        settings.database = tdb_.database;
        settings.user = tdb_.user;
        settings.password = tdb_.password;
        settings.port = tdb_.port;
        settings.kind = kind;
        ASSERT_TRUE(common::write_connection_file(home_ + "/lib/Connect.dat", settings));
    }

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

    testsupport::TestDatabase tdb_;
    std::string home_;
    std::vector<ShownDialog> dialogs_;
    platform::ui::ScriptedPrompter prompter_;
    platform::ui::PrompterScope prompter_scope_{prompter_};
    platform::ui::EndProgramThrows end_throws_;

private:
    testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
};

} // namespace data_access_test
