// A program folder made by retail-install as the README says (the command
// line, in this process) holds the sales library in modules/, and the back
// office's menu reaches its entries there through the installed registry.
#include "backoffice/shell/modules.h"
#include "backoffice/shell/ui/main_window.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "saleslib/core/entries.h"
#include "tests/support/installed_folder.h"
#include "tools/installer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <sstream>

// The sales library links the same static code as the program and binds to
// the program's copies when it is loaded, so the sanitizer sees each of
// those globals registered twice, identically; a definition that differs in
// size is still reported.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=1"; }

namespace {

using testsupport::EnvSetting;

class InstalledByTheTool : public testsupport::InstalledFolder {
protected:
    EnvSetting runtime{"XDG_RUNTIME_DIR"};
    EnvSetting password{"RETAIL_TEST_OFFICE_DB_PASSWORD"};

    void SetUp() override {
        set_up_folder("office-install-test");
        std::filesystem::create_directories(test_db.folder() + "/run");
        runtime.set(test_db.folder() + "/run");
        password.set(test_db.password);
        std::vector<std::string> args = {"retail-install", "--folder",       folder,
                                         "--kind",         test_db.kind,     "--database",
                                         test_db.database, "--password-env", "RETAIL_TEST_OFFICE_DB_PASSWORD",
                                         "--demo"};
        if (test_db.kind != "4")
            for (const std::string& extra : {std::string("--server"), test_db.server, std::string("--user"),
                                             test_db.user, std::string("--port"), test_db.port})
                args.push_back(extra);
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::ostringstream out, err;
        ASSERT_EQ(tools::run_install_command(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        common::set_login_command([this](int&) { return common::record_signed_in_user(db, db::administrator_login); });
    }
};

TEST_F(InstalledByTheTool, TheMenuOpensTheSalesLibrarysEntries) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/modules/libsalvane.so"));
    ASSERT_TRUE(common::record_signed_in_user(db, db::administrator_login));
    backoffice::BackofficeMainWindow* window = backoffice::open_backoffice_main_window();
    ASSERT_NE(window, nullptr);
    for (const char* item : {"销售出货单据", "销售退货"}) {
        prompts.clear();
        QAction* action = nullptr;
        for (QAction* candidate : window->managementMenu()->actions())
            if (candidate->text() == QString::fromUtf8(item)) action = candidate;
        ASSERT_NE(action, nullptr) << item;
        // A built window opens modally: note its caption and close it.
        std::string shown_window;
        QTimer::singleShot(0, [&shown_window] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown_window = modal->windowTitle().toStdString();
                modal->close();
            }
        });
        action->trigger();
        // The entry ran: the window of the item opened.
        EXPECT_EQ(shown_window, item == std::string("销售退货") ? "销售退货" : "销售订货");
        EXPECT_EQ(shown_messages(), std::vector<std::string>{});
    }
}

} // namespace
