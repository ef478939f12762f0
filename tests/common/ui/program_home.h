// A program folder over a fresh database with the whole schema: RETAIL_HOME
// points at it, lib/Connect.dat names the test database, message boxes go to
// a scripted prompter and end_program throws. The program-wide hooks, those
// the common windows install among them, are put back afterwards.
#pragma once

#include "common/cipher.h"
#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/number_retry.h"
#include "common/program.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"
#include "tests/support/window_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace common_windows_test {

class ProgramHome : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        // The windows run offscreen even where the harness's environment
        // did not reach the test.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        testsupport::qt_app();
        admin_account_.unset();
        home_ = tdb_.folder() + "/home";
        std::filesystem::create_directories(home_ + "/lib");
        home_setting_.set(home_);
        common::set_module_message_title("城南店收银");

        const std::string filled = testsupport::fill_test_database(tdb_, content());
        ASSERT_TRUE(filled.empty()) << filled;
        write_connection_settings();
    }

    // What the database starts with: the schema; a suite that needs the
    // installation data too says Installed.
    virtual testsupport::Content content() const { return testsupport::Content::Schema; }

    void TearDown() override {
        testsupport::reset_window_hooks();
        ProgramTest::TearDown();
    }

    platform::db::Database& db() { return tdb_.db(); }
    std::string lib(const std::string& name) const { return home_ + "/lib/" + name; }

    // lib/Connect.dat for the test database, or (broken) for one that
    // cannot be reached: a driver that does not exist, a wrong password.
    void write_connection_settings(bool broken = false) {
        common::ConnectionSettings settings;
        settings.server = tdb_.server;
        settings.database = tdb_.database;
        settings.user = tdb_.user;
        settings.password = tdb_.password;
        if (broken && testsupport::is_server()) settings.password = "not the password";
        else if (broken) settings.database = "DRIVER={No Such Driver};Database=/nowhere;";
        settings.port = tdb_.port;
        settings.kind = tdb_.kind;
        ASSERT_TRUE(common::write_connection_file(lib("Connect.dat"), settings));
    }

    void add_account(const std::string& login, const std::string& password, const std::string& role,
                     const std::string& state = "正常") {
        ASSERT_TRUE(common::db_insert(
            db(), "system_password",
            common::sql_values(db(), "system_password",
                               {{"登陆名", login},
                                {"密码", common::rc4_encrypt_hex(password, common::text_cipher_key())},
                                {"角色策略", role},
                                {"帐号状态", state}})))
            << db().last_error();
    }

    void set_store_name(const std::string& name) {
        ASSERT_TRUE(common::db_insert(
            db(), "system_info", common::sql_values(db(), "system_info", {{"项目", "企业名称"}, {"项目值", name}})));
    }

    void write_user(const std::string& login_name) {
        common::UserInfoRecord record;
        record.login_name = login_name;
        ASSERT_TRUE(common::write_current_user(lib("userinfo.dat"), record));
    }

    common::UserInfoRecord read_user() {
        common::UserInfoRecord record;
        common::CurrentUserOutputs outputs;
        outputs.store_name = &record.store_name;
        outputs.field2 = &record.field2;
        outputs.login_name = &record.login_name;
        outputs.role = &record.role;
        outputs.field5 = &record.field5;
        common::read_current_user(outputs);
        return record;
    }

    bool user_file_exists() const { return std::filesystem::exists(lib("userinfo.dat")); }

    testsupport::TestDatabase tdb_;
    std::string home_;
    platform::ui::ScriptedPrompter prompter_;
    platform::ui::PrompterScope prompter_scope_{prompter_};
    platform::ui::EndProgramThrows end_throws_;

private:
    testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
    testsupport::EnvSetting admin_account_{"RETAIL_ADMIN_ACCOUNT"};
};

} // namespace common_windows_test
