// A program folder over a fresh database with the schema and the
// installation data: RETAIL_HOME points at it, lib/Connect.dat names the test
// database (the windows connect their own components through it), boxes go
// to a scripted prompter and end_program throws. Members are written with
// their stored-value balance.
#pragma once

#include "common/connection.h"
#include "common/data_access.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/test_db.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace till_payment_test {

using platform::db::Database;
using platform::ui::MessageIcon;

class PaymentFixture : public ::testing::Test {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    platform::ui::EndProgramThrows end_throws;
    std::string home;

    void SetUp() override {
        if (const char* value = std::getenv("RETAIL_HOME")) previous_home_ = value;
        home = test_db.folder() + "/home";
        std::filesystem::create_directories(home + "/lib");
        ::setenv("RETAIL_HOME", home.c_str(), 1);
        ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));

        common::ConnectionSettings settings;
        settings.server = test_db.server;
        settings.database = test_db.database;
        settings.user = test_db.user;
        settings.password = test_db.password;
        settings.port = test_db.port;
        settings.kind = test_db.kind;
        ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", settings));

        const db::Result created = db::create_schema(db);
        ASSERT_TRUE(created.ok) << created.error;
        const db::Result loaded = db::load_installation_data(db);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        set_receipt_setting("0");
    }

    void TearDown() override {
        if (previous_home_) ::setenv("RETAIL_HOME", previous_home_->c_str(), 1);
        else ::unsetenv("RETAIL_HOME");
    }

    void add_member(const std::string& number, const std::string& balance) {
        const std::string table = common::object_table_name(db, "会员");
        ASSERT_TRUE(common::db_insert(
            db, table,
            common::sql_values(db, table,
                               {{"会员编号", number}, {"会员名称", "会员" + number}, {"会员状态", "正常"},
                                {"帐户金额", balance}})))
            << db.last_error();
    }

    // The receipt item 打印收银小票 (0: the receipt box starts ticked), loaded
    // as the till loads it at start-up.
    void set_receipt_setting(const std::string& value) {
        const std::string where = common::sql_eq(db, "项目", "打印收银小票");
        if (common::db_exists(db, "system_info", where)) {
            ASSERT_TRUE(common::db_update(db, "system_info",
                                          common::sql_assign(db, "system_info", {{"项目值", value}}), where));
        } else {
            ASSERT_TRUE(common::db_insert(
                db, "system_info",
                common::sql_values(db, "system_info", {{"项目", "打印收银小票"}, {"项目值", value}})));
        }
        till::load_receipt_settings(db);
        ASSERT_EQ(till::receipt_settings().打印收银小票, std::stoi(value));
    }

    // Points lib/Connect.dat at a driver that does not exist.
    void break_connection() {
        std::filesystem::remove(home + "/lib/Connect.dat");
        common::ConnectionSettings broken;
        broken.database = "DRIVER={No Such Driver};Database=/nowhere;";
        broken.kind = "4";
        ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", broken));
    }

private:
    std::optional<std::string> previous_home_;
};

} // namespace till_payment_test
