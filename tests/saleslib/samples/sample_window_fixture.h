// The sample and transfer delivery windows on an installed program folder:
// the goods G1 with stock rows in 一号仓 expiring long after, today and
// tomorrow, the customer C01 with its contact, two sales groups, and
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
#include "tests/saleslib/goods_fixture.h"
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

class SampleWindowFixture : public testsupport::SalesGoodsFixture {
protected:
    std::string today_row, tomorrow_row;
    void SetUp() override {
        SalesGoodsFixture::SetUp();
        if (HasFatalFailure()) return;
        set_up_goods({{"联系人1", "李明"}}, {{"有效期至", "2030-01-31"}});
        const QDate today = QDate::currentDate();
        today_row = add_apple_juice_stock("B-TODAY", {{"有效期至", today.toString("yyyy-MM-dd").toStdString()}});
        tomorrow_row =
            add_apple_juice_stock("B-TOMORROW", {{"有效期至", today.addDays(1).toString("yyyy-MM-dd").toStdString()}});
        insert("setup_sz", {{"类型", "商品分仓"}, {"项目", "一号仓"}});
        for (const char* group : {"二店", "三店"}) insert("setup_sz", {{"类型", "销售组"}, {"项目", group}});
        // Strict delivery: the warehouse chosen is the stock-out's.
        insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
        set_stockout_warehouse_chooser(choose_stockout_warehouse);
    }
    void TearDown() override {
        set_stockout_warehouse_chooser({});
        SalesGoodsFixture::TearDown();
    }

    // G1 through its name and the given stock row, then the quantity typed.
    void enter_line(DocumentWindow& window, const std::string& row, const char* quantity) {
        enter_apple_juice(window, row);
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
};

} // namespace sample_windows
