// The shared program folder (tests/support/program_folder.h) over a fresh
// database with the full schema and installation data: the current user and
// the error log in lib/, the SQL-error dialog as a recorder and message
// boxes through its scripted prompter.
#pragma once

#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/files/error_log_file.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace stock_test {

inline const char* const login_name = "张三";

using testsupport::num;
using testsupport::Row;

class StockFixture : public testsupport::ProgramFolder {
protected:
    void SetUp() override {
        set_up_home(login_name, "收银员");
        if (HasFatalFailure()) return;

        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;

        record_error_dialogs();
    }

    // The suite's names for the shared fixture's parts.
    platform::db::Database& db() { return test_db.db(); }
    testsupport::TestDatabase& tdb_ = test_db;
    std::vector<std::string>& dialogs_ = error_dialog_texts; // "message | statement"
    platform::ui::ScriptedPrompter& prompter_ = prompts;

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

    double number(const std::string& statement) {
        platform::db::RecordSet records = db().query(statement);
        records.first();
        return records.number(1);
    }

    std::vector<platform::files::ErrorLogRecord> error_log() {
        std::vector<platform::files::ErrorLogRecord> records;
        EXPECT_TRUE(platform::files::read_error_log(home + "/lib/errorlog.dat", records));
        return records;
    }
};

} // namespace stock_test
