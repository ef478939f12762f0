// 调拨送货 driven offscreen: the target from the 销售组 list, the running
// total, confirmation refused without a target, confirmed with its pending
// 调拨出库 stock-out and no stock moved, a stored transfer's total from its
// lines, and a refused confirmation that keeps the document on screen.
#include "saleslib/documents/ui/transfer_delivery_window.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/samples/sample_window_fixture.h"

namespace sample_windows {
namespace {

using TransferWindow = SampleWindowFixture;

TEST_F(TransferWindow, AConfirmedTransferHasItsPendingStockOutAndTheTargetStaysForTheNext) {
    TransferDeliveryWindow window(db);
    window.show();
    QComboBox* targets = window.list("分组");
    ASSERT_EQ(targets->count(), 2);
    EXPECT_EQ(targets->itemText(0), QStringLiteral("二店"));
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
    enter_line(window, tomorrow_row, "1");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(window.text("送货总额"), "72.00");

    // No target: refused before anything is asked.
    click(&window, "处理");
    EXPECT_EQ(shown_messages().back(), "数据不完整，请重新核对！");
    EXPECT_EQ(prompts.pending(), 0u);

    targets->setCurrentIndex(1);
    window.grab().save("/tmp/transfer_delivery_window.png");
    answer_stock_out();
    prompts.answer_cancel();  // no print
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    const std::string number = stored("调拨送货", "调拨送货单编号", common::sql_eq(db, "调拨对象", "三店"));
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(stored("调拨送货", "状态", common::sql_eq(db, "调拨送货单编号", number)), "已处理");
    EXPECT_DOUBLE_EQ(
        platform::text::to_number(stored("调拨送货", "送货总额", common::sql_eq(db, "调拨送货单编号", number))), 72);
    const std::string out = common::sql_eq(db, "凭证单号", number);
    EXPECT_EQ(stored("商品出库", "状态", out), "待出库");
    EXPECT_EQ(stored("商品出库", "出库类型", out), "调拨出库");
    EXPECT_EQ(stored("商品出库", "出库对象", out), "三店");
    EXPECT_EQ(stored("商品出库", "分仓", out), "一号仓");
    EXPECT_EQ(common::db_count(db, "list_log", common::sql_eq(db, "业务内容", "调拨送货单编号：" + number)), "0");
    EXPECT_DOUBLE_EQ(platform::text::to_number(stored("shop_num_hp", "数量", common::sql_eq(db, "ID", stock_row))), 5);
    // The next transfer: empty, to the same target.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("分组"), "三店");
    EXPECT_TRUE(window.button("处理")->isEnabled());

    // Opened again: the lines' total, whatever the header holds, and read only.
    common::db_update(db, "调拨送货", "[送货总额]=999", common::sql_eq(db, "调拨送货单编号", number));
    prompts.answer_pick(stored("调拨送货", "ID", common::sql_eq(db, "调拨送货单编号", number)) + "|" + number);
    click(&window, "超级按钮8");
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(window.text("送货总额"), "72.00");
    EXPECT_EQ(window.text("分组"), "三店");
    EXPECT_EQ(window.text("状态框"), "已处理");
    EXPECT_FALSE(window.button("处理")->isEnabled());
    EXPECT_FALSE(window.button("保存")->isEnabled());
}

TEST_F(TransferWindow, DeletingLinesKeepsTheTotalAndARefusedConfirmationStaysOnScreen) {
    TransferDeliveryWindow window(db);
    window.show();
    window.list("分组")->setCurrentIndex(0);
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
    enter_line(window, stock_row, "1");
    click(&window, "超级按钮2");
    EXPECT_EQ(window.text("送货总额"), "72.00");
    window.grid().set_current_row(1);
    click(&window, "超级按钮4");
    EXPECT_EQ(window.text("送货总额"), "48.00");

    click(&window, "保存");
    EXPECT_EQ(shown_messages().back(), "调拨送货记录已保存！");
    const std::string number = window.text("调拨送货单编号");
    ASSERT_EQ(stored("调拨送货", "状态", common::sql_eq(db, "调拨送货单编号", number)), "未处理");
    // Its stock-out was carried out meanwhile (another clerk's way): refused,
    // the transfer stays to be looked at, nothing marked done.
    insert("商品出库", {{"出库单编号", "CK-OUT"}, {"凭证单号", number}, {"状态", "已出库"}});
    answer_stock_out();
    click(&window, "处理");
    EXPECT_EQ(shown_messages().back(), "该送货单已出库，不能重复处理！");
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(stored("调拨送货", "状态", common::sql_eq(db, "调拨送货单编号", number)), "未处理");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.text("调拨送货单编号"), number);
    EXPECT_EQ(window.text("状态框"), "未处理");
    EXPECT_TRUE(window.button("处理")->isEnabled());

    window.grid().set_current_row(0);
    click(&window, "超级按钮4");
    EXPECT_EQ(window.text("送货总额"), "0.00");
}

// As the sample: the transfer is said to be stored before its stock-out
// question and the warehouse dialog, and not again after them.
TEST_F(TransferWindow, TheSaveIsToldBeforeTheWarehouseDialog) {
    TransferDeliveryWindow window(db);
    window.show();
    window.list("分组")->setCurrentIndex(1);
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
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
    EXPECT_EQ(before_dialog, (std::vector<std::string>{"调拨送货记录已保存！", "是否自动产生待处理的商品出库记录？"}));
    std::vector<std::string> shown;
    for (const platform::ui::Shown& prompt : prompts.shown()) shown.push_back(prompt.text);
    EXPECT_EQ(shown.size(), 4u) << testing::PrintToString(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "调拨送货记录已保存！"), 1);
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(TransferWindow, EachHeaderBoxIsStoredInItsColumnAndShownAgainWhenOpened) {
    TransferDeliveryWindow window(db);
    window.show();
    enter_line(window, stock_row, "2");
    click(&window, "超级按钮2");
    const auto save = [&](std::string& number) {
        click(&window, "保存");
        EXPECT_EQ(shown_messages().back(), "调拨送货记录已保存！");
        number = window.text("调拨送货单编号");
    };
    testsupport::HeaderRoundTripResult trip;
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_header_round_trip(
        window, db, prompts, {.table = "调拨送货", .number_column = "调拨送货单编号", .at_least = 2, .save = save},
        trip));
    EXPECT_EQ(trip.typed.size(), 2u);
}

} // namespace
} // namespace sample_windows
