// The sample and transfer delivery windows on an installed program folder:
// goods G1 (12 bottles a case, 24 a case) with stock rows in 一号仓 expiring
// long after, today and tomorrow, the customer C01, two sales groups, and
// the real stock-out warehouse dialog as the postings' chooser under
// strict delivery.
#pragma once

#include "common/data_access.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/maker/pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/document_window.h"
#include "saleslib/documents/ui/stockout_warehouse_dialog.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace sample_windows {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

class SampleWindowFixture : public testsupport::SalesWindowFixture {
protected:
    std::string stock_row, today_row, tomorrow_row;
    void SetUp() override {
        SalesWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        insert("商品", {{"商品编号", "G1"},
                        {"商品名称", "苹果汁"},
                        {"单位", "箱"},
                        {"小单位", "瓶"},
                        {"小单位数量", "12"},
                        {"单价", "24"}});
        insert("客户", {{"客户编号", "C01"}, {"客户名称", "城南五金"}, {"联系人1", "李明"}});
        stock_row = stock("B1", "2030-01-31");
        today_row = stock("B-TODAY", QDate::currentDate().toString("yyyy-MM-dd").toStdString());
        tomorrow_row = stock("B-TOMORROW", QDate::currentDate().addDays(1).toString("yyyy-MM-dd").toStdString());
        insert("setup_sz", {{"类型", "商品分仓"}, {"项目", "一号仓"}});
        for (const char* group : {"二店", "三店"}) insert("setup_sz", {{"类型", "销售组"}, {"项目", group}});
        // Strict delivery: the warehouse chosen is the stock-out's.
        insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
        set_stockout_warehouse_chooser(choose_stockout_warehouse);
    }
    void TearDown() override {
        set_stockout_warehouse_chooser({});
        SalesWindowFixture::TearDown();
    }
    std::string stock(const std::string& batch, const std::string& expiry) {
        insert("shop_num_hp", {{"商品编号", "G1"},
                               {"分仓", "一号仓"},
                               {"规格", "箱"},
                               {"条形码", "6901"},
                               {"产品批号", batch},
                               {"数量", "5"},
                               {"有效期至", expiry}});
        return common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "产品批号", batch));
    }

    // G1 through its name and the given stock row, then the quantity typed.
    void enter_line(DocumentWindow& window, const std::string& row, const char* quantity) {
        // What 智能输入 answers when the clerk takes its first row:
        // "[ID]|商品编号|商品名称|单位".
        const platform::maker::PickerList found = platform::maker::smart_goods_rows(db, "苹果");
        ASSERT_FALSE(found.rows.empty());
        prompts.answer_pick(found.rows.front().reply).answer_pick(row + "|6901|箱|一号仓");
        type(window, "名称", "苹果", true);
        type(window, "数量", quantity);
    }
    // The stock-out question answered OK and 一号仓 chosen in the real dialog.
    void answer_stock_out() {
        prompts.answer_ok();
        testsupport::when_modal<StockOutWarehouseDialog>([](StockOutWarehouseDialog& dialog) {
            dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
            click(&dialog, "处理");
        });
    }
    std::string stored(const std::string& table, const std::string& field, const std::string& where) {
        return common::db_read_field_where(db, table, field, where);
    }
};

} // namespace sample_windows
