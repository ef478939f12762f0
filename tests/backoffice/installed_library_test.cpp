// A program folder made by retail-install as the README says (the command
// line, in this process) holds the sales library in modules/, and the back
// office's menus reach its entries there through the installed registry.
// The library is loaded into this debug (sanitized) program as into
// halvern: it shares the program's platform and common libraries, so the
// sanitizer finds no global defined twice and the library's messages reach
// the prompter the test installed.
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
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <sstream>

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

// Notes the caption of the modal window an action opens and closes it;
// `inside` runs on the window first. Empty when no window opened.
std::string caption_of_window_opened_by(QAction* action, std::function<void(QWidget*)> inside = {}) {
    std::string shown_window;
    // When nothing opens, the pending call goes with `guard`.
    QObject guard;
    QTimer::singleShot(0, &guard, [&shown_window, inside] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown_window = modal->windowTitle().toStdString();
            if (inside) inside(modal);
            modal->close();
        }
    });
    action->trigger();
    return shown_window;
}

QAction* sales_action(backoffice::BackofficeMainWindow& window, const std::string& caption) {
    for (QAction* action : window.salesMenu()->actions())
        if (action->text().toStdString() == caption) return action;
    return nullptr;
}

TEST_F(InstalledByTheTool, TheSalesModulesMenuOpensEveryWindowOfTheLibrary) {
    ASSERT_TRUE(common::record_signed_in_user(db, db::administrator_login));
    backoffice::BackofficeMainWindow* window = backoffice::open_backoffice_main_window();
    ASSERT_NE(window, nullptr);
    // The menu hangs under its toolbar button.
    auto* button = window->toolbar()->findChild<QToolButton*>(QStringLiteral("销售模块"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->menu(), window->salesMenu());

    struct Item {
        const char* caption;
        const char* window;
    };
    const Item items[] = {
        {"销售报价", "销售报价"},
        {"销售订货", "销售订货"},
        {"销售送货", "销售送货"},
        {"销售退货", "销售退货"},
        {"销售换货", "销售换货"},
        {"样品送货", "样品送货"},
        {"调拨送货", "调拨送货"},
        {"商品销售", "商品销售"},
        {"销售订单跟踪", "销售订单跟踪"},
        {"销售订单审核", "销售订单审核"},
        {"订单状况查询", "订单状况查询"},
        {"订货检查", "订货检查"},
        {"销售交期延期表", "销售交期延期表"},
        {"订单成本查询", "销售毛利润审核"},
        {"销售毛利润审核", "销售毛利润审核"},
        {"业务员客户管理", "业务员客户管理"},
        {"业务员业绩查询", "业务员业绩查询"},
        {"客户跟踪", "客户跟踪"},
        {"客户报价表", "客户报价表"},
        {"客户历史报价", "客户历史报价"},
        {"报价批量更新", "报价批量更新"},
        {"商品维护", "商品维护"},
        {"商品需求", "商品需求"},
    };
    std::vector<std::string> offered, expected;
    for (QAction* action : window->salesMenu()->actions())
        if (!action->isSeparator()) offered.push_back(action->text().toStdString());
    for (const Item& item : items) expected.push_back(item.caption);
    EXPECT_EQ(offered, expected);

    for (const Item& item : items) {
        SCOPED_TRACE(item.caption);
        prompts.clear();
        QAction* action = sales_action(*window, item.caption);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(caption_of_window_opened_by(action), item.window);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{});
    }

    // A message the library's window raises reaches this program's prompter:
    // 报价 before any goods is chosen.
    prompts.clear();
    EXPECT_EQ(caption_of_window_opened_by(sales_action(*window, "销售订货"),
                                          [](QWidget* order) {
                                              auto* quote = order->findChild<QPushButton*>(QStringLiteral("按钮3"));
                                              ASSERT_NE(quote, nullptr);
                                              quote->click();
                                          }),
              "销售订货");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"尚未选定商品！"});
}

// The menu's items go through the rights opener: a role that is not granted
// a module is told so and nothing opens, until a row grants it.
TEST_F(InstalledByTheTool, ARoleWithoutTheSalesModuleIsRefusedItsWindow) {
    ASSERT_TRUE(common::record_signed_in_user(db, db::cashier_login));
    backoffice::BackofficeMainWindow* window = backoffice::open_backoffice_main_window();
    ASSERT_NE(window, nullptr);
    QAction* order = sales_action(*window, "销售订货");
    ASSERT_NE(order, nullptr);
    prompts.clear();
    EXPECT_EQ(caption_of_window_opened_by(order), "");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{backoffice::no_right_text});

    insert("system_soft_limit", {{"角色策略", db::cashier_role}, {"模块名称", "销售订货"}});
    prompts.clear();
    EXPECT_EQ(caption_of_window_opened_by(order), "销售订货");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{});
}

} // namespace
