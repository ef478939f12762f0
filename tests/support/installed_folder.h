// A program folder that the installation tool makes over the test database,
// for the tests of whole programs on screen (offscreen): RETAIL_HOME and the
// machine id set for the test, the shared QApplication, message boxes to the
// scripted prompter, end_program throwing; the windows a test leaves open
// are closed when it ends, and the window libraries' hooks put back with the
// others. The program's suite scripts its login command.
#pragma once

#include "common/login.h"
#include "common/program.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_folder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/window_hooks.h"
#include "tools/installer.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class InstalledFolder : public ProgramFolder {
protected:
    EnvSetting machine{"RETAIL_MACHINE_ID"};
    // The program folder (the same as `home`).
    std::string& folder = home;

    // The machine id the folder's programs see.
    void set_up_folder(const std::string& machine_id) {
        // Windows open offscreen even when the runner did not say so.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        qt_app();
        home_setting.set(folder);
        machine.set(machine_id);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        // Windows a test left open; menus and popups go with their owners.
        QList<QPointer<QWidget>> left;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!window->parentWidget()) left.append(window);
        for (const QPointer<QWidget>& window : left) delete window.data();
        reset_window_hooks();
        ProgramFolder::TearDown();
    }

    // Installs the program folder as retail-install does: its database is a
    // copy of the run's installed (or demo) shop, the files as the tool
    // writes them.
    void install_folder(bool demo, const std::string& caption) {
        const std::string filled = fill_test_database(test_db, demo ? Content::Demo : Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
        tools::InstallOptions options;
        options.program_folder = folder;
        options.kind = test_db.kind;
        options.server = test_db.server;
        options.database = test_db.database;
        options.user = test_db.user;
        options.password = test_db.password;
        options.port = test_db.port;
        options.title = "零售通";
        options.caption = caption;
        const tools::InstallResult installed = tools::write_program_folder(options);
        ASSERT_TRUE(installed.ok()) << installed.error;
    }
};

} // namespace testsupport
