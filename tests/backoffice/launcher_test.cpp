// The module registry and the launcher: the whole road from a menu item to
// the test module's window and back, the rights table of the openers, the
// texts each opener hands on, and every refusal with its message.
#include "backoffice_folder.h"

#include "backoffice/shell/ui/main_window.h"
#include "platform/files/error_log_file.h"
#include "platform/files/program_folder.h"
#include "tests/common/ui/modal_driver.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace {

using namespace backoffice;

class Launcher : public backofficetest::BackofficeFolder {
protected:
    std::vector<std::string> error_log_messages() {
        std::vector<platform::files::ErrorLogRecord> records;
        platform::files::read_error_log(platform::files::program_path("lib/errorlog.dat"), records);
        std::vector<std::string> messages;
        for (const auto& record : records) messages.push_back(record.message);
        return messages;
    }
};

TEST_F(Launcher, AMenuItemRunsTheRegisteredEntryWhoseWindowClosesAndControlComesBack) {
    register_module("客户", "20000004", "libtestmodule.so", "测试窗口", "客户资料");
    sign_in(db::administrator_login);
    BackofficeMainWindow* window = open_backoffice_main_window();

    QWidget* owner = nullptr;
    QString title;
    testsupport::when_modal<QDialog>([&](QDialog& module_window) {
        EXPECT_EQ(module_window.objectName(), QStringLiteral("测试模块窗口"));
        owner = module_window.parentWidget();
        title = module_window.windowTitle();
        // Nothing is written while the module's window is open.
        EXPECT_TRUE(module_calls().empty());
        module_window.accept();
    });
    window->dataSetupMenu()->findChild<QAction*>(QStringLiteral("客户管理"))->trigger();

    EXPECT_EQ(owner, window);
    EXPECT_EQ(title, QStringLiteral("客户资料"));
    // Written through the window's own connection after the window closed.
    EXPECT_EQ(module_calls(), (std::vector<std::string>{"测试窗口:closed"}));
    EXPECT_TRUE(shown_messages().empty());
}

TEST_F(Launcher, TheRightsRuleOfFunctionsAndMasterData) {
    register_module("客户", "20000004", "libtestmodule.so", "记录调用");
    add_account("王会计", "会计");
    add_account("李店长", "默认权限");
    add_account("赵采购", "采购");
    grant("会计", "客户");
    grant("采购", "供应商");
    const struct {
        std::string login;
        bool opens;
    } cases[] = {
        {db::administrator_login, true}, // role 管理员
        {"varentis", true},              // the built-in account, no row of its own
        {"VARENTIS", true},
        {"李店长", true},                 // 默认权限
        {"王会计", true},                 // a row for this module
        {"赵采购", false},                // a row for another module only
        {db::cashier_login, false},       // no row at all
    };
    for (const auto& c : cases) {
        prompts.clear();
        sign_in(c.login);
        const std::size_t before = module_calls().size();
        open_module_with_rights(host(), "客户", "20000004");
        EXPECT_EQ(module_calls().size(), before + (c.opens ? 1 : 0)) << c.login;
        if (c.opens) {
            EXPECT_TRUE(shown_messages().empty()) << c.login;
        } else {
            ASSERT_EQ(shown_messages(), (std::vector<std::string>{no_right_text})) << c.login;
            EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Warning);
        }
    }
}

// One rule for every kind of module: the cashier opens a report or a
// document only with its right, as a function; a document's right is its
// form's, whichever menu leads there.
TEST_F(Launcher, EveryKindOfModuleOpensOnlyWithItsRight) {
    register_module("客户", "20000004", "libtestmodule.so", "记录调用");
    register_module("采购订货明细表", "30000041", "libtestmodule.so", "记录调用");
    register_module("采购订货", "40000009", "libtestmodule.so", "记录调用");
    sign_in(db::cashier_login);
    const struct {
        void (*opener)(const ModuleHost&, const std::string&, const std::string&);
        const char* name;
        const char* code;
        const char* right; // the module name the right is granted by
    } cases[] = {
        {open_module_with_rights, "客户", "20000004", "客户"},
        {open_report_module, "采购订货明细表", "30000041", "采购订货明细表"},
        {open_document_module, "商品进货单据", "40000009", "采购订货"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        std::size_t before = module_calls().size();
        c.opener(host(), c.name, c.code);
        EXPECT_EQ(module_calls().size(), before);
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{no_right_text}));
        grant(db::cashier_role, c.right);
        prompts.clear();
        c.opener(host(), c.name, c.code);
        EXPECT_EQ(module_calls().size(), before + 1);
        EXPECT_TRUE(shown_messages().empty());
    }

    // 管理分析 › 销售出货单据 asks for the right of 销售订货, as 销售模块 ›
    // 销售订货 does: refused, then (granted) it reaches the launcher, which
    // finds no sales library in this folder.
    BackofficeMainWindow* window = open_backoffice_main_window();
    ASSERT_NE(window, nullptr);
    QAction* documents = window->managementMenu()->findChild<QAction*>(QStringLiteral("销售出货单据"));
    ASSERT_NE(documents, nullptr);
    prompts.clear();
    documents->trigger();
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{no_right_text}));
    grant(db::cashier_role, "销售订货");
    prompts.clear();
    documents->trigger();
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{std::string(missing_library_text) + "libsalvane.so"}));
}

TEST_F(Launcher, EachOpenerHandsOnItsTexts) {
    sign_in(db::administrator_login);
    // Two rows: the last one the database returns wins; the row's texts
    // are the defaults.
    register_module("客户", "20000004", "libtestmodule.so", "记录调用", "一", "");
    register_module("客户", "20000004", "libtestmodule.so", "记录调用", "二", "四");
    open_module_with_rights(host(), "客户", "20000004");
    // A report gets the system_bb [ID] of its code as its third text.
    register_module("采购订货明细表", "30000041", "libtestmodule.so", "记录调用", "默认", "第四");
    open_report_module(host(), "采购订货明细表", "30000041");
    const std::string report_id =
        common::db_read_field_where(db, "system_bb", "ID", common::sql_eq(db, "模块身份证", "30000041"));
    ASSERT_FALSE(report_id.empty());
    // A document module is looked up and called by its form's name.
    register_module("采购订货", "40000009", "libtestmodule.so", "记录调用");
    open_document_module(host(), "商品进货单据", "40000009");
    // A given third text replaces the row's.
    load_module_entry(host(), "客户", "20000004", std::string("给定"));

    EXPECT_EQ(module_calls(),
              (std::vector<std::string>{"记录调用:二|四|no window", "记录调用:" + report_id + "|第四|no window",
                                        "记录调用:采购订货||no window", "记录调用:给定|四|no window"}));
    EXPECT_TRUE(shown_messages().empty());
}

TEST_F(Launcher, EveryFailureSaysSoAndIsLogged) {
    sign_in(db::administrator_login);
    register_module("客户", "20000004", "libtestmodule.so", "未声明入口");
    register_module("员工", "20000007", "../x", "记录调用");
    register_module("会员", "20000018", "libforeign.so", "记录调用");
    register_module("图片", "20000009", "/usr/lib/libtestmodule.so", "记录调用");
    const struct {
        const char* name;
        const char* code;
        LaunchResult result;
        std::string message;
    } cases[] = {
        {"客户", "20000004", LaunchResult::entry_not_declared, std::string(entry_not_declared_text) + "未声明入口"},
        {"员工", "20000007", LaunchResult::bad_library_name, std::string(bad_library_name_text) + "../x"},
        {"会员", "20000018", LaunchResult::load_failed, std::string(library_not_loaded_text) + "libforeign.so"},
        {"图片", "20000009", LaunchResult::bad_library_name,
         std::string(bad_library_name_text) + "/usr/lib/libtestmodule.so"},
        // Installed: the sales library's row, but no library in the module folder.
        {"销售订货", "40000004", LaunchResult::missing_library, std::string(missing_library_text) + "libsalvane.so"},
        {"供应商", "20000002", LaunchResult::no_row, std::string(unregistered_text) + "供应商 (20000002)"},
    };
    for (const auto& c : cases) {
        prompts.clear();
        const std::size_t logged = error_log_messages().size();
        EXPECT_EQ(load_module_entry(host(), c.name, c.code), c.result) << c.name;
        ASSERT_EQ(shown_messages(), (std::vector<std::string>{c.message})) << c.name;
        EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
        const std::vector<std::string> log = error_log_messages();
        ASSERT_EQ(log.size(), logged + 1) << c.name;
        EXPECT_EQ(log.back().rfind(c.message, 0), 0u) << log.back();
    }
    // The undeclared entry never ran.
    EXPECT_TRUE(module_calls().empty());
    // A document code without a form opens nothing and says so.
    prompts.clear();
    open_document_module(host(), "销售出货单据", "49999999");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{std::string(unregistered_text) + " (49999999)"}));
}

} // namespace
