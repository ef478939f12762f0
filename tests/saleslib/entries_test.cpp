// The sales library's entries: the names it declares, the refusal of any
// other, the window each entry opens and the road from the back office's
// launcher through a registry row into the library and back.
#include "tests/backoffice/backoffice_folder.h"

#include "common/connection.h"
#include "platform/modules/module_loader.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "tests/common/ui/modal_driver.h"

#include <QDialog>

#include <algorithm>
#include <filesystem>

// The platform and common code is one shared copy for this program and the
// library; the sales core, though, is linked into both (this program
// installs window openers in it) and the library binds to the program's
// copy (the program exports it), so the sanitizer sees the sales core's
// globals registered twice, identically; a definition that differs in size
// is still reported.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=1"; }

namespace {

using namespace saleslib;

const std::vector<std::string> entry_names = {
    "报价智能更新", "调拨送货",     "订单成本查询", "订单状况查询", "订货单检查",     "客户报价表",
    "客户跟踪",     "客户历史报价", "商品维护",     "商品销售精灵", "物料需求",       "销售报价",
    "销售订单跟踪", "销售订单审核", "销售订货",     "销售换货",     "销售交期延期表", "销售利润审核",
    "销售送货",     "销售退货",     "样品送货",     "业务员查询",   "业务员业绩查询",
};

class SalesEntries : public backofficetest::BackofficeFolder {
protected:
    std::string library;

    void SetUp() override {
        BackofficeFolder::SetUp();
        library = folder + "/modules/" + db::sales_library_file;
        std::filesystem::copy_file(RETAIL_SALES_LIBRARY, library);
        reset_library_context();
    }
    void TearDown() override {
        for (const SalesEntry& entry : sales_entries()) set_sales_window_opener(entry.window, {});
        BackofficeFolder::TearDown();
    }

    platform::modules::CallOutcome call(const std::string& name, const std::string& text3 = "",
                                        const std::string& text4 = "") {
        return platform::modules::call_module_entry(library, name, 0, host().connection, text3, text4);
    }

    // Opens the window of `window` as a plain modal dialog with the entry's
    // caption, as a built window would, and writes down what it was given.
    std::vector<std::string> opened;
    void install_recording_opener(SalesWindow window) {
        set_sales_window_opener(window, [this](const SalesEntry& entry, platform::db::Database& own) {
            QDialog dialog;
            dialog.setObjectName(QString::fromUtf8(entry.routine));
            dialog.setWindowTitle(QString::fromUtf8(entry.caption));
            testsupport::when_modal<QDialog>([](QDialog& shown) { shown.accept(); });
            dialog.exec();
            // The window's own component is connected and reads the database.
            const bool reads =
                common::db_exists(own, "system_varentis", common::sql_eq(own, "库文件名", "libsalvane.so"));
            opened.push_back(std::string(entry.name) + ">" + entry.caption + (reads ? ":connected" : ":not connected"));
        });
    }
};

TEST_F(SalesEntries, TheLibraryDeclaresItsTwentyThreeNamesAndRefusesAnyOther) {
    std::string detail;
    const auto declared = platform::modules::declared_entries(library, &detail);
    ASSERT_TRUE(declared) << detail;
    EXPECT_EQ(*declared, entry_names);
    for (const std::string& name : entry_names) EXPECT_NE(find_sales_entry(name), nullptr) << name;

    // Not declared, a near miss, an exported symbol that is no entry.
    for (const char* name : {"销售订单", "", "retail_module_entries", "run_sales_entry"}) {
        EXPECT_EQ(call(name).status, platform::modules::call_entry_not_found) << name;
    }
    EXPECT_TRUE(shown_messages().empty());
}

// The back office's menu is the library's own: every declared entry once,
// in four groups.
TEST_F(SalesEntries, TheLibraryDeclaresAMenuOfEveryEntryOnce) {
    std::string detail;
    const auto menu = platform::modules::declared_menu(library, &detail);
    ASSERT_TRUE(menu) << detail;
    std::vector<std::string> offered;
    int groups = 0;
    for (const platform::modules::MenuItem& item : *menu) {
        offered.push_back(item.entry);
        groups += item.starts_group || offered.size() == 1;
        EXPECT_FALSE(item.caption.empty()) << item.entry;
    }
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> names = entry_names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(offered, names);
    EXPECT_EQ(groups, 4);
}

TEST_F(SalesEntries, EveryEntryWithoutItsWindowSaysSoAndReturns) {
    // Loading the library installs its built windows: load it before asking
    // which entries have one.
    std::string detail;
    ASSERT_TRUE(platform::modules::declared_entries(library, &detail)) << detail;
    // Every entry has its window once the library is loaded.
    for (const std::string& name : entry_names)
        EXPECT_TRUE(has_sales_window_opener(find_sales_entry(name)->window)) << name;
    // Without its window (a library whose window failed to install, say),
    // each entry says so and returns.
    for (const SalesEntry& entry : sales_entries()) set_sales_window_opener(entry.window, {});
    for (const std::string& name : entry_names) {
        prompts.clear();
        testsupport::ModalGuard guard;
        const platform::modules::CallOutcome outcome = call(name);
        EXPECT_EQ(outcome.status, platform::modules::call_ran) << name;
        EXPECT_EQ(outcome.entry_result, entry_done) << name;
        EXPECT_FALSE(guard.opened()) << name;
        ASSERT_EQ(shown_messages(),
                  (std::vector<std::string>{std::string(find_sales_entry(name)->caption) + not_available_suffix}))
            << name;
    }
    // The caller's connection is still open and usable.
    EXPECT_TRUE(common::db_exists(db, "system_varentis", common::sql_eq(db, "库文件名", "libsalvane.so")));
}

TEST_F(SalesEntries, LoadingTheLibraryInstallsItsBuiltWindowsAndKeepsTheHostsOpeners) {
    install_recording_opener(SalesWindow::sales_order);
    std::string detail;
    ASSERT_TRUE(platform::modules::declared_entries(library, &detail)) << detail;
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::sales_delivery));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::sales_return));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::sample_delivery));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::transfer_delivery));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::customer_followup));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::sales_exchange));
    // The host's own opener was not replaced by the library's window.
    EXPECT_EQ(call("销售订货").entry_result, entry_done);
    EXPECT_EQ(opened, (std::vector<std::string>{"销售订货>销售订货:connected"}));
}

TEST_F(SalesEntries, CostQueryAndProfitAuditOpenTheSameWindowOnTheirOwnConnection) {
    install_recording_opener(SalesWindow::gross_profit_audit);
    EXPECT_EQ(find_sales_entry("订单成本查询")->window, find_sales_entry("销售利润审核")->window);
    EXPECT_EQ(call("订单成本查询").entry_result, entry_done);
    EXPECT_EQ(call("销售利润审核").entry_result, entry_done);
    EXPECT_EQ(opened, (std::vector<std::string>{"订单成本查询>销售毛利润审核:connected",
                                                "销售利润审核>销售毛利润审核:connected"}));
    EXPECT_TRUE(shown_messages().empty());
}

TEST_F(SalesEntries, TheEntriesThatTakeTextsKeepThemAndNullTextsReadEmpty) {
    install_recording_opener(SalesWindow::customer_quote_history);
    install_recording_opener(SalesWindow::customer_price_list);
    const std::string handle = host().connection;
    EXPECT_EQ(call("客户历史报价", "C001", "H0002").entry_result, entry_done);
    EXPECT_EQ(library_context().caller_customer_number, "C001");
    EXPECT_EQ(library_context().caller_item_number, "H0002");
    EXPECT_EQ(library_context().connection_handle, handle);
    // 客户报价表 keeps text 3 only; null pointers read as empty texts.
    EXPECT_EQ(run_sales_entry("客户报价表", 0, handle.c_str(), nullptr, nullptr), entry_done);
    EXPECT_EQ(library_context().caller_customer_number, "");
    EXPECT_EQ(library_context().caller_item_number, "");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(SalesEntries, AConnectionFailureIsReportedToTheHostWhichGoesOn) {
    install_recording_opener(SalesWindow::sales_order);
    common::ConnectionFieldUpdate broken;
    broken.kind = "4";
    broken.database = "DRIVER={没有这个驱动};Database=nowhere";
    common::update_connection_file(broken);
    // EndProgramThrows: ending the program would throw out of the call.
    const platform::modules::CallOutcome outcome = call("销售订货");
    EXPECT_EQ(outcome.status, platform::modules::call_ran);
    EXPECT_EQ(outcome.entry_result, entry_connection_failed);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(shown_messages(), (std::vector<std::string>{connection_failed_text}));
    EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
}

TEST_F(SalesEntries, TheInstalledRegistryRowRunsTheEntryFromTheLauncherAndComesBack) {
    install_recording_opener(SalesWindow::sales_order);
    sign_in(db::administrator_login);
    EXPECT_EQ(backoffice::load_module_entry(host(), "销售订货", "40000004"), backoffice::LaunchResult::ran);
    EXPECT_EQ(opened, (std::vector<std::string>{"销售订货>销售订货:connected"}));
    // And a row whose window is not there says so, and the launcher reports
    // no failure.
    set_sales_window_opener(SalesWindow::sales_exchange, {});
    EXPECT_EQ(backoffice::load_module_entry(host(), "销售换货", "10009016"), backoffice::LaunchResult::ran);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{std::string("销售换货") + not_available_suffix}));
}

} // namespace
