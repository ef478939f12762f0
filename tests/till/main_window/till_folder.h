// An installed program folder over the test database, with RETAIL_HOME
// pointing at it, a scripted prompter, an end-program command that throws,
// and a scripted login that signs in the cashier (or nobody).
#pragma once

#include "common/login.h"
#include "common/program.h"
#include "db/installation_data.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"
#include "tools/installer.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tilltest {

using testsupport::EnvSetting;

class TillFolder : public ::testing::Test {
protected:
    testsupport::TestDatabase test_db;
    platform::db::Database& db = test_db.db();
    EnvSetting home{"RETAIL_HOME"};
    EnvSetting machine{"RETAIL_MACHINE_ID"};
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    platform::ui::EndProgramThrows end_throws;
    std::string folder = test_db.folder() + "/till";

    int login_calls = 0;
    int login_result = 1;
    // What the login writes into the integer it is given.
    static constexpr int login_scribble = 987654;

    void SetUp() override {
        // Windows open offscreen even when the runner did not say so.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        testsupport::qt_app();
        home.set(folder);
        machine.set("till-window-test");
        std::filesystem::create_directories(folder);
        common::set_login_command([this](int& address) {
            ++login_calls;
            address = login_scribble;
            if (login_result != 0) common::record_signed_in_user(db, db::cashier_login);
            return login_result;
        });
    }

    void TearDown() override {
        common::set_login_command({});
        common::set_module_message_title("");
        // Windows a test left open; menus and popups go with their owners.
        QList<QPointer<QWidget>> left;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!window->parentWidget()) left.append(window);
        for (const QPointer<QWidget>& window : left) delete window.data();
    }

    void install(bool demo = false) {
        tools::InstallOptions options;
        options.program_folder = folder;
        options.kind = test_db.kind;
        options.server = test_db.server;
        options.database = test_db.database;
        options.user = test_db.user;
        options.password = test_db.password;
        options.port = test_db.port;
        options.demo = demo;
        options.title = "零售通";
        options.caption = "收银台";
        const tools::InstallResult installed = tools::install_program_folder(options);
        ASSERT_TRUE(installed.ok()) << installed.error;
    }

    std::vector<std::string> shown_messages() const {
        std::vector<std::string> texts;
        for (const platform::ui::Shown& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }
};

} // namespace tilltest
