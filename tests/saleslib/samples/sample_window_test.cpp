// 样品送货 driven offscreen: lines typed through the panel (the expiry of
// their batch checked), the customer's contact filled, no print before the
// first save, the confirmation through the real warehouse dialog with its
// pending stock-out and its log row, and the confirmed document read only.
#include "saleslib/documents/ui/sample_delivery_window.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/samples/sample_window_fixture.h"

namespace sample_windows {
namespace {

using SampleWindow = SampleWindowFixture;

TEST_F(SampleWindow, ALineIsAddedOnlyWithAQuantityAndABatchThatHasNotExpired) {
    SampleDeliveryWindow window(db);
    window.show();
    struct Case {
        const char* name;
        const std::string* row;
        const char* quantity;
        int rows_after;
        std::vector<std::string> messages;
    };
    const std::string expired = "您好，请检查商品[苹果汁]的有效期至是否正确！谢谢！";
    const Case cases[] = {
        {"a zero quantity: refused, naming the box", &stock_row, "0", 0, {"数量必须大于零，请重新核对！"}},
        {"expires today: refused", &today_row, "1", 0, {expired}},
        {"expires tomorrow: added", &tomorrow_row, "1", 1, {}},
        {"a later batch: added", &stock_row, "3", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        enter_line(window, *c.row, c.quantity);
        click(&window, "超级按钮2");
        EXPECT_EQ(shown_rows(window.grid_view()), c.rows_after);
        EXPECT_EQ(shown_messages(), c.messages);
    }
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "产品批号"), "B-TOMORROW");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "产品批号"), "B1");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "数量"), "3");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "单价"), "24");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "金额"), "72.00");
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(SampleWindow, AConfirmedSampleHasItsPendingStockOutAndLogAndOpensReadOnly) {
    SampleDeliveryWindow window(db);
    window.show();
    EXPECT_EQ(window.text("状态框"), "未处理");
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    EXPECT_EQ(window.text("联系人框"), "李明");
    enter_line(window, stock_row, "2");
    EXPECT_EQ(window.text("总重量"), "24");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    window.grab().save("/tmp/sample_delivery_window.png");

    // Not stored yet: the number shown is only a preview, nothing prints.
    click(&window, "超级按钮1");
    EXPECT_EQ(shown_messages().back(), "送货单未保存，不能打印！");
    const std::string preview = window.text("样品送货单编号");

    answer_stock_out();
    prompts.answer_cancel();  // no print
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    const std::string number = stored("样品送货", "样品送货单编号", common::sql_eq(db, "客户编号", "C01"));
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number, preview);
    EXPECT_EQ(stored("样品送货", "状态", common::sql_eq(db, "样品送货单编号", number)), "已处理");
    EXPECT_EQ(stored("样品送货", "联系人", common::sql_eq(db, "样品送货单编号", number)), "李明");
    const std::string out = common::sql_eq(db, "凭证单号", number);
    EXPECT_EQ(stored("商品出库", "状态", out), "待出库");
    EXPECT_EQ(stored("商品出库", "出库类型", out), "销售出库");
    EXPECT_EQ(stored("商品出库", "分仓", out), "一号仓");
    EXPECT_EQ(stored("list_log", "业务项目", common::sql_eq(db, "业务内容", "样品送货单编号：" + number)), "样品送货");
    // The stock is only taken when the stock-out is carried out.
    EXPECT_DOUBLE_EQ(platform::text::to_number(stored("shop_num_hp", "数量", common::sql_eq(db, "ID", stock_row))), 5);
    // A new document, its customer gone.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("客户名称框"), "");
    EXPECT_NE(window.text("样品送货单编号"), number);

    prompts.answer_pick(stored("样品送货", "ID", common::sql_eq(db, "样品送货单编号", number)) + "|" + number);
    click(&window, "超级按钮8");
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    EXPECT_EQ(window.text("状态框"), "已处理");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "数量"), "2");
    // The amount reads as it did when typed.
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "金额"), "48.00");
    EXPECT_FALSE(window.button("保存")->isEnabled());
    EXPECT_FALSE(window.button("处理")->isEnabled());
}

// Confirming tells the clerk the sample is confirmed before it asks for its
// stock-out and warehouse; the print question names the form it prints.
TEST_F(SampleWindow, TheConfirmationIsToldBeforeTheWarehouseDialogAndThePrintNamesItsForm) {
    SampleDeliveryWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    prompts.clear();

    std::vector<std::string> before_dialog;
    prompts.answer_ok();
    testsupport::when_modal<StockOutWarehouseDialog>([&](StockOutWarehouseDialog& dialog) {
        for (const platform::ui::Shown& shown : prompts.shown()) before_dialog.push_back(shown.text);
        dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
        click(&dialog, "处理");
    });
    prompts.answer_cancel();  // no print
    click(&window, "处理");
    EXPECT_EQ(before_dialog,
              (std::vector<std::string>{"样品送货记录已确认完毕！", "是否自动产生待处理的商品出库记录？"}));
    std::vector<std::string> shown;
    for (const platform::ui::Shown& prompt : prompts.shown()) shown.push_back(prompt.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"样品送货记录已确认完毕！", "是否自动产生待处理的商品出库记录？",
                                               "已自动产生待出库的商品出库记录！", "是否打印样品送货单？"}));
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(SampleWindow, EachHeaderBoxIsStoredInItsColumnAndShownAgainWhenOpened) {
    SampleDeliveryWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
    // The order number links to an order and is refused unless it is one.
    // An opened sample shows its customer's contact as it is now.
    const auto save = [&](std::string& number) {
        click(&window, "保存");
        EXPECT_EQ(shown_messages().back(), "样品送货记录已保存！");
        number = window.text("样品送货单编号");
    };
    testsupport::HeaderRoundTripResult trip;
    ASSERT_NO_FATAL_FAILURE(
        testsupport::expect_header_round_trip(window, db, prompts,
                                              {.table = "样品送货",
                                               .number_column = "样品送货单编号",
                                               .skip = {"客户编号框", "销售订货单编号"},
                                               .at_least = 7,
                                               .save = save,
                                               .refilled = {"送货地址框", "电话框", "联系人框", "业务员框"}},
                                              trip));
    EXPECT_EQ(window.text("客户名称框"), "值1");
}

} // namespace
} // namespace sample_windows
