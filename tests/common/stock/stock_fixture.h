// A fresh database with the full schema and installation data, a scratch
// program folder (RETAIL_HOME) with the current user and the error log, the
// SQL-error dialog as a recorder and message boxes through a scripted
// prompter.
#pragma once

#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stock_test {

inline const char* const login_name = "张三";

using Row = std::map<std::string, std::string>;

class StockFixture : public ::testing::Test {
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

        const db::Result created = db::create_schema(db());
        ASSERT_TRUE(created) << created.error;
        const db::Result loaded = db::load_installation_data(db());
        ASSERT_TRUE(loaded) << loaded.error;

        common::set_error_dialog_window([this](const std::string& message, const std::string& statement) {
            dialogs_.push_back(message + " | " + statement);
        });
    }

    void TearDown() override { common::set_error_dialog_window({}); }

    platform::db::Database& db() { return tdb_.db(); }

    void exec(const std::string& statement) {
        ASSERT_TRUE(db().execute(statement)) << statement << "\n" << db().last_error();
    }

    // Inserts a row of (column, value) pairs, every value quoted; returns its [ID].
    long long insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        std::string names, literals;
        for (const auto& [column, value] : values) {
            names += (names.empty() ? "[" : ",[") + column + "]";
            literals += (literals.empty() ? "" : ",") + db().literal(value);
        }
        const std::string statement = "insert into [" + table + "] (" + names + ") values (" + literals + ")";
        EXPECT_TRUE(db().execute(statement)) << statement << "\n" << db().last_error();
        return db().last_insert_id();
    }

    // Every row of a statement, each as column -> text.
    std::vector<Row> rows(const std::string& statement) {
        std::vector<Row> out;
        platform::db::RecordSet records = db().query(statement);
        EXPECT_TRUE(records.is_open()) << statement << "\n" << db().last_error();
        for (records.first(); !records.at_end(); records.next()) {
            Row row;
            for (int i = 1; i <= records.field_count(); ++i) row[records.field_name(i)] = records.text(i);
            out.push_back(std::move(row));
        }
        return out;
    }

    double number(const std::string& statement) {
        platform::db::RecordSet records = db().query(statement);
        records.first();
        return records.number(1);
    }

    std::vector<platform::files::ErrorLogRecord> error_log() {
        std::vector<platform::files::ErrorLogRecord> records;
        EXPECT_TRUE(platform::files::read_error_log(home_ + "/lib/errorlog.dat", records));
        return records;
    }

    testsupport::TestDatabase tdb_;
    std::string home_;
    std::vector<std::string> dialogs_;
    platform::ui::ScriptedPrompter prompter_;
    platform::ui::PrompterScope prompter_scope_{prompter_};
    platform::ui::EndProgramThrows end_throws_;

private:
    testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
};

inline double num(const std::string& text) { return platform::text::to_number(text); }

} // namespace stock_test
