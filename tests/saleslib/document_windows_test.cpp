// The sales order and delivery windows and their dialogs driven offscreen
// on an installed program folder, as a clerk uses them: the line panel's
// lookups and figures, the grid's rows, the number a save stored, a posted
// delivery reached through an order, what of an order is left to deliver,
// and the stock-out warehouse under strict delivery.
#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/error_log.h"
#include "common/login.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/ui/record_editor.h"
#include "db/installation_data.h"
#include "platform/db/link_faults.h"
#include "platform/maker/pickers.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/material_requirements.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_maintenance.h"
#include "saleslib/documents/quotation_posting.h"
#include "saleslib/documents/return_posting.h"
#include "saleslib/documents/ui/material_requirements_window.h"
#include "saleslib/documents/ui/order_continuation_dialog.h"
#include "saleslib/documents/ui/product_maintenance_window.h"
#include "saleslib/documents/ui/product_sales_window.h"
#include "saleslib/documents/ui/sales_delivery_window.h"
#include "saleslib/documents/ui/sales_exchange_window.h"
#include "saleslib/documents/ui/sales_order_window.h"
#include "saleslib/documents/ui/sales_quotation_window.h"
#include "saleslib/documents/ui/sales_return_window.h"
#include "saleslib/documents/ui/sample_delivery_window.h"
#include "saleslib/documents/ui/stockout_warehouse_dialog.h"
#include "saleslib/documents/ui/transfer_delivery_window.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/goods_fixture.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/kept_messages.h"
#include "tests/support/pdf_text.h"
#include "tests/support/view_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

// Adds to the goods of SalesGoodsFixture a second goods, orange juice, that has no stock row. It
// also adds ten boxes of apple juice in 二号仓 and the two warehouses as 商品分仓 items, so the warehouse
// lists and stock lookups have choices.
class DocumentWindows : public testsupport::SalesGoodsFixture {
protected:
    void SetUp() override {
        SalesGoodsFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so this check keeps the rest
        // from running on a half-built database.
        if (HasFatalFailure()) return;
        // The stock line's dates come back as the panel's and the grid's 生产日期 and 有效期至 in the
        // tests below.
        set_up_goods({}, {{"生产日期", "2026-01-05"}, {"有效期至", "2030-01-31"}});
        insert("商品", {{"商品编号", "G2"},
                        {"商品名称", "橙汁"},
                        {"单位", "箱"},
                        {"小单位", "瓶"},
                        {"小单位数量", "6"},
                        {"单价", "10"}});
        insert("shop_num_hp", {{"商品编号", "G1"}, {"分仓", "二号仓"}, {"规格", "箱"}, {"数量", "10"}});
        for (const char* warehouse : {"一号仓", "二号仓"})
            insert("setup_sz", {{"类型", "商品分仓"}, {"项目", warehouse}});
    }
    void TearDown() override {
        // Tests install choose_stockout_warehouse; clearing the chooser here keeps one test's
        // setting out of the next.
        set_stockout_warehouse_chooser({});
        SalesGoodsFixture::TearDown();
    }
    // A new order for 城南五金 with a line of apple juice in its grid.
    void order_apple_juice(SalesOrderWindow& window, const char* quantity) {
        // The customer picker's reply: a row ID, the customer number and the name, separated by
        // bars.
        prompts.answer_pick("1|C01|城南五金");
        click(&window, "按钮1");
        // Picking a customer may switch pages, and the goods are typed on page 0.
        window.pages()->setCurrentIndex(0);
        enter_apple_juice(window);
        type(window, "数量", quantity);
        // 超级按钮2 adds the panel's line to the grid.
        click(&window, "超级按钮2");
    }
};

// Opens one kind of document window over the fixture's database.
using WindowOpener = std::function<std::unique_ptr<DocumentWindow>(platform::db::Database&)>;

// Builds an opener for one window type, so a table of cases can open different document windows
// through their common base.
template <class Window> WindowOpener opener() {
    return [](platform::db::Database& d) { return std::make_unique<Window>(d); };
}

TEST_F(DocumentWindows, TheLinePanelFindsTheGoodsAndItsStockLineAndFollowsEachFigureTyped) {
    SalesOrderWindow window(db);
    window.show();
    enter_apple_juice(window);
    EXPECT_EQ(window.text("编号"), "G1");
    EXPECT_EQ(window.text("名称"), "苹果汁");
    EXPECT_EQ(window.text("条码输入框"), "6901");
    EXPECT_EQ(window.text("规格"), "箱");
    EXPECT_EQ(window.text("单位"), "箱");
    EXPECT_EQ(window.text("编辑框4"), "瓶");
    EXPECT_EQ(window.text("产品批号"), "B1");
    EXPECT_EQ(window.text("有效期至"), "2030-1-31");
    // A price of 24 a box and 2 a kilogram make 12 kg a box, the ratio the figures below follow.
    EXPECT_EQ(window.text("单价"), "24");
    EXPECT_EQ(window.text("kg单价"), "2");

    // For 3 boxes, the amount is 3 × 24 = 72 and the weight is 3 × 12 = 36.
    type(window, "数量", "3");
    EXPECT_EQ(window.text("金额"), "72");
    EXPECT_EQ(window.text("总重量"), "36");
    // 其他 is added to the amount: 72 + 1.5 = 73.5.
    type(window, "其他", "1.5");
    EXPECT_EQ(window.text("金额"), "73.5");
    // Typing the weight works the quantity back: 24 / 12 = 2 boxes, and the amount becomes 2 × 24
    // + 1.5 = 49.5.
    type(window, "总重量", "24");
    EXPECT_EQ(window.text("数量"), "2");
    EXPECT_EQ(window.text("金额"), "49.5");

    // Other goods without a stock row: the batch of the first does not stay.
    prompts.answer_pick(smart_input_reply("橙")).answer_pick("");
    type(window, "名称", "橙", true);
    EXPECT_EQ(window.text("编号"), "G2");
    // Orange juice has no stock row, so batch and expiry are emptied rather than keeping apple
    // juice's values.
    EXPECT_EQ(window.text("产品批号"), "");
    EXPECT_EQ(window.text("有效期至"), "");
    EXPECT_EQ(window.text("单价"), "10");

    // A name that finds nothing.
    prompts.answer_pick("");
    // The goods picker closes without a choice, so the name is refused and emptied.
    type(window, "名称", "没有", true);
    EXPECT_EQ(shown_messages().back(), "系统中没有此商品资料信息，请重新录入！");
    EXPECT_EQ(window.text("名称"), "");
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, AnOrderShowsItsLinesAndKeepsTheNumberItWasStoredUnderFromSaveToPosting) {
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    EXPECT_EQ(window.text("客户名称"), "城南五金");
    // The lines stay in front for the goods.
    EXPECT_EQ(window.pages()->currentIndex(), 0);
    window.pages()->setCurrentIndex(0);

    enter_apple_juice(window);
    type(window, "数量", "3");
    type(window, "其他", "1.5");
    click(&window, "超级按钮2");
    const platform::ui::ListView* grid = window.grid_view();
    ASSERT_EQ(shown_rows(grid), 1);
    EXPECT_EQ(shown_cell(grid, 0, "商品名称"), "苹果汁");
    EXPECT_EQ(shown_cell(grid, 0, "数量"), "3");
    EXPECT_EQ(shown_cell(grid, 0, "其他"), "1.5");
    // The grid shows the amount with two decimals, while the panel showed 73.5.
    EXPECT_EQ(shown_cell(grid, 0, "金额"), "73.50");
    EXPECT_EQ(shown_cell(grid, 0, "产品批号"), "B1");
    EXPECT_EQ(shown_cell(grid, 0, "有效期至"), "2030-01-31");
    // Kept in the row, hidden from view.
    EXPECT_EQ(shown_cell(grid, 0, "总重量"), "");
    // The row keeps the weight 3 × 12 = 36 in its hidden column, read from the model rather than
    // the view.
    EXPECT_EQ(window.grid().cell(0, window.grid().column_index("总重量")), "36");
    EXPECT_EQ(window.text("订货总额"), "73.50");
    EXPECT_EQ(window.text("订货总额1"), "73.50");
    // Adding a line empties the panel for the next one.
    EXPECT_EQ(window.text("名称"), "");
    EXPECT_EQ(window.text("产品批号"), "");

    // The save replaces the preview number with the number it stored under, and marks the document
    // saved.
    click(&window, "保存");
    const std::string number = window.text("销售订货单编号");
    EXPECT_EQ(stored("销售订货", "销售订货单编号", "1=1"), number);
    EXPECT_EQ(library_context().document_saved, 1);
    // A second save rewrites the same order: the number stays the same and each table holds one
    // row.
    click(&window, "保存");
    EXPECT_EQ(window.text("销售订货单编号"), number);
    EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "1");
    EXPECT_EQ(common::db_count(db, "销售订货明细", std::string("1=1")), "1");
    // Only the first three characters are compared, so the check does not rest on how many
    // decimals the stored value carries.
    EXPECT_EQ(stored("销售订货明细", "其他", "1=1").substr(0, 3), "1.5");

    prompts.answer_cancel(); // no print
    // 处理 confirms the stored order and logs it under its number as a change of the order.
    click(&window, "处理");
    EXPECT_EQ(stored("销售订货", "状态", common::sql_eq(db, "销售订货单编号", number)), "已确认");
    EXPECT_EQ(stored("list_log", "业务项目", common::sql_eq(db, "业务内容", "销售订货单编号：" + number)),
              "修改销售订货");
    // A new order follows.
    EXPECT_EQ(shown_rows(grid), 0);
    EXPECT_NE(window.text("销售订货单编号"), number);
    EXPECT_EQ(window.text("状态"), "未确认");
    // After the posting, the window's next order counts as unsaved.
    EXPECT_EQ(library_context().document_saved, 0);
    EXPECT_EQ(prompts.pending(), 0u);
}

// A save whose answer was lost while the server stayed out of reach keeps
// its numbers; the 处理 that follows finds them stored, as the save's draft:
// the window shows the order saved under its number, not confirmed, and the
// next 处理 confirms that one order.
TEST_F(DocumentWindows, AProcessingThatFindsAnUnknownSaveStoredShowsTheOrderSavedNotConfirmed) {
    SalesOrderWindow window(db);
    window.show();
    order_apple_juice(window, "3");

    int commits = 0; // the save's own commit is its second, after its number's
    // The hook answers the second commit as lost: the order's rows are written, but the window is
    // told the connection failed.
    platform::db::set_commit_fault_hook(
        [&] { return ++commits == 2 ? platform::db::CommitFault::answer_lost : platform::db::CommitFault::none; });
    bool refusing = true;
    // While refusing is true the link cannot be made again, so the save ends with the
    // connection-lost message instead of finding out what happened.
    platform::db::set_relink_refusal_hook([&] { return refusing; });
    click(&window, "保存");
    // Both hooks are cleared and reconnecting is allowed before 处理, which then runs over a working
    // link.
    platform::db::set_commit_fault_hook({});
    refusing = false;
    platform::db::set_relink_refusal_hook({});
    EXPECT_EQ(shown_messages().back(), common::connection_lost_message);
    // The window does not count the lost save as saved.
    EXPECT_EQ(library_context().document_saved, 0);

    // 处理 first looks for the order under the save's number. It finds the order stored and takes it
    // as saved, without confirming it.
    click(&window, "处理");
    const std::string number = stored("销售订货", "销售订货单编号", "1=1");
    EXPECT_EQ(window.text("销售订货单编号"), number);
    EXPECT_EQ(library_context().document_saved, 1);
    EXPECT_EQ(window.text("状态"), "未确认");
    EXPECT_TRUE(window.button("处理")->isEnabled());
    EXPECT_EQ(stored("销售订货", "状态", "1=1"), "未确认");
    const std::vector<std::string> said = shown_messages();
    // The notice that the save was stored after all is shown exactly once.
    EXPECT_EQ(std::count(said.begin(), said.end(), std::string(common::stored_despite_lost_link_message)), 1);

    prompts.answer_cancel(); // no print
    click(&window, "处理");
    // The second 处理 confirms the order found before, without storing a second one.
    EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "1");
    EXPECT_EQ(stored("销售订货", "状态", "1=1"), "已确认");
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, ATakenOverOrderIsPostedFromTheChosenWarehouseAndThenRefusesADraftSave) {
    // With 严格送货方式 set to Y, the stock-out asks for its warehouse.
    insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
    insert("销售订货", {{"销售订货单编号", "DH2"}, {"状态", "已确认"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
    insert("销售订货明细", {{"销售订货单编号", "DH2"},
                            {"商品编号", "G1"},
                            {"商品名称", "苹果汁"},
                            {"单位", "箱"},
                            {"包装规格", "箱"},
                            {"数量", "3"},
                            {"单价", "24"},
                            {"金额", "72"}});
    // The order picker's reply is the row ID and the order number.
    const std::string order_id = stored("销售订货", "ID", common::sql_eq(db, "销售订货单编号", "DH2"));
    // With the real chooser installed, the posting opens StockOutWarehouseDialog, which when_modal
    // answers below.
    set_stockout_warehouse_chooser(choose_stockout_warehouse);

    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick(order_id + "|DH2");
    // 按钮6 takes the order over: header and lines are copied, the total is 3 × 24 = 72.00, and
    // nothing is saved yet.
    click(&window, "按钮6");
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.text("送货总额"), "72.00");
    EXPECT_EQ(library_context().document_saved, 0);

    // The three answers and the warehouse dialog cover every question of the posting; a pending()
    // of 0 at the end shows none was left over.
    prompts.answer_ok().answer_ok().answer_cancel(); // stock-out, checkout, no print
    testsupport::when_modal<StockOutWarehouseDialog>([](StockOutWarehouseDialog& dialog) {
        EXPECT_EQ(shown_rows(dialog.lines()), 1);
        dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
        // 一号仓 holds 5 boxes of the line's goods, enough for the 3 ordered.
        EXPECT_EQ(shown_cell(dialog.lines(), 0, "库存数量"), "5");
        click(&dialog, "处理");
    });
    click(&window, "处理");
    // The delivery is found by the order number it was taken from.
    const std::string number = stored("销售送货", "销售送货单编号", common::sql_eq(db, "销售订货单编号", "DH2"));
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(stored("销售送货", "状态", common::sql_eq(db, "销售送货单编号", number)), "已处理");
    // The stock-out row takes the warehouse chosen in the dialog, and the checkout row waits as
    // 待结帐.
    EXPECT_EQ(stored("商品出库", "分仓", common::sql_eq(db, "凭证单号", number)), "一号仓");
    EXPECT_EQ(stored("客户结帐", "状态", common::sql_eq(db, "货单编号", number)), "待结帐");
    // After posting, the window starts a new delivery with an empty grid.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(prompts.pending(), 0u);

    // Opened again, the posted delivery is not saved over as a draft.
    prompts.answer_pick(stored("销售送货", "ID", common::sql_eq(db, "销售送货单编号", number)) + "|" + number);
    click(&window, "超级按钮8");
    EXPECT_EQ(window.text("状态框"), "已处理");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    // A delivery already 已处理 may not be saved as a draft over the posted one.
    click(&window, "保存");
    EXPECT_EQ(shown_messages().back(), "不能保存已处理送货单！");
}

TEST_F(DocumentWindows, ADeliveryLineThatExpiresTodayIsNotAdded) {
    // A stock row of orange juice that expires on the day the test runs.
    insert("shop_num_hp", {{"商品编号", "G2"},
                           {"分仓", "一号仓"},
                           {"规格", "箱"},
                           {"产品批号", "OLD"},
                           {"数量", "3"},
                           {"有效期至", QDate::currentDate().toString("yyyy-MM-dd").toStdString()}});
    const std::string old_row =
        common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "产品批号", "OLD"));
    SalesDeliveryWindow window(db);
    window.show();
    // The stock picker's reply gives the row ID, the spec 箱 and the warehouse 一号仓.
    prompts.answer_pick(smart_input_reply("橙")).answer_pick(old_row + "||箱|一号仓");
    type(window, "名称", "橙", true);
    type(window, "数量", "1");
    click(&window, "超级按钮2");
    // The line is refused for its expiry date, and the name stays in the panel so the clerk can
    // choose again.
    EXPECT_EQ(shown_messages().back(), "您好，请检查商品[橙汁]的有效期至是否正确！谢谢！");
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("名称"), "橙汁");
}

TEST_F(DocumentWindows, APostedDeliveryReachedThroughItsOrderCannotBeSavedOrPostedAgain) {
    // DH9 already has a delivery, SH9, that was posted and taken out of stock.
    insert("销售订货", {{"销售订货单编号", "DH9"}, {"状态", "已确认"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
    insert("销售送货", {{"销售送货单编号", "SH9"},
                        {"销售订货单编号", "DH9"},
                        {"状态", "已处理"},
                        {"客户编号", "C01"},
                        {"客户名称", "城南五金"}});
    insert("销售送货明细", {{"销售送货单编号", "SH9"}, {"商品编号", "G1"}, {"数量", "2"}, {"单价", "24"}});
    insert("商品出库", {{"出库单编号", "CK9"}, {"凭证单号", "SH9"}, {"状态", "已出库"}});
    const std::string order_id = stored("销售订货", "ID", common::sql_eq(db, "销售订货单编号", "DH9"));

    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick(order_id + "|DH9");
    // Taking over DH9 loads SH9 instead of starting a new delivery. SH9 is already stocked out, so
    // the window says so and offers neither save nor posting.
    click(&window, "按钮6");
    EXPECT_EQ(window.text("销售送货单编号"), "SH9");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(shown_messages().back(), "该送货单已出库");
    EXPECT_FALSE(window.button("保存")->isEnabled());
    EXPECT_FALSE(window.button("处理")->isEnabled());
}

TEST_F(DocumentWindows, EachDeliveryHeaderBoxIsStoredInItsColumnAndShownAgainWhenOpened) {
    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_apple_juice(window);
    type(window, "数量", "1");
    click(&window, "超级按钮2");
    // The order number links the delivery into an order of that number.
    const auto save = [&](std::string& number) {
        // The save the round trip calls. Its ASSERT ends only this lambda; ASSERT_NO_FATAL_FAILURE
        // around the helper turns such a failure into the test's.
        click(&window, "保存");
        number = window.text("销售送货单编号");
        ASSERT_EQ(library_context().document_saved, 1);
    };
    testsupport::HeaderRoundTripResult trip;
    // 客户编号框 and the order number are left out of the round trip; the customer number is checked on
    // its own below, after the customer was picked. At least nine boxes must go through the round
    // trip.
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_header_round_trip(window, db, prompts,
                                                                  {.table = "销售送货",
                                                                   .number_column = "销售送货单编号",
                                                                   .skip = {"客户编号框", "销售订货单编号"},
                                                                   .at_least = 9,
                                                                   .save = save},
                                                                  trip));
    EXPECT_EQ(stored("销售送货", "客户编号", common::sql_eq(db, "销售送货单编号", trip.number)), "C01");
    EXPECT_EQ(window.text("销售送货单编号"), trip.number);
    EXPECT_EQ(window.text("客户编号框"), "C01");
}

// The clerk opened a pending delivery; another clerk, on a connection of his
// own, posts it meanwhile. The screen still shows 待处理, but saving or
// posting it is refused and the other clerk's delivery stays as posted.
TEST_F(DocumentWindows, ADeliveryAnotherClerkPostedAfterItWasOpenedIsNotWrittenOver) {
    // SH5 is pending, with one line of 2 boxes.
    insert("销售送货", {{"销售送货单编号", "SH5"}, {"状态", "待处理"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
    insert("销售送货明细", {{"销售送货单编号", "SH5"},
                            {"商品编号", "G1"},
                            {"商品名称", "苹果汁"},
                            {"数量", "2"},
                            {"单价", "24"},
                            {"金额", "48"}});
    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick(stored("销售送货", "ID", common::sql_eq(db, "销售送货单编号", "SH5")) + "|SH5");
    click(&window, "超级按钮8");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);

    // A second connection to the same database, used as the other clerk's; its writes do not go
    // through the window's connection.
    platform::db::Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    DeliveryInput posted;
    posted.销售送货单编号 = "SH5";
    posted.状态 = "待处理";
    posted.客户编号 = "C01";
    // With document_saved true and status 待处理, the posting posts the stored delivery instead of a
    // new one, writing quantity 3 in place of 2.
    posted.document_saved = true;
    {
        // A bare line model with the columns the posting reads and one row of 3 boxes.
        platform::ui::ListModel lines;
        for (const char* title : {"*", "商品编号", "商品名称", "数量", "单价", "金额"}) lines.add_column({title});
        lines.add_row();
        for (const auto& [title, value] :
             {std::pair{"商品编号", "G1"}, {"商品名称", "苹果汁"}, {"数量", "3"}, {"单价", "24"}, {"金额", "72"}})
            lines.set_cell(0, title, value);
        prompts.answer_cancel().answer_cancel();  // no stock-out, no checkout
        ASSERT_EQ(save_delivery_document(other, posted, lines, common::post_mode), posting_posted);
    }
    // The quantity as the other clerk's posting left it, so the test can show nothing below
    // changes it.
    const std::string quantity = stored("销售送货明细", "数量", common::sql_eq(db, "销售送货单编号", "SH5"));

    // The window was not reloaded and still shows the status it read when it opened.
    EXPECT_EQ(window.text("状态框"), "待处理");
    // These answers are queued for any questions the posting might ask; the refusal comes first.
    prompts.answer_ok().answer_ok();  // stock-out (the chooser confirms no warehouse), checkout
    click(&window, "处理");
    // 处理 compares the window with the stored document and refuses with document_changed_message.
    EXPECT_EQ(shown_messages().back(), document_changed_message);
    click(&window, "保存");
    EXPECT_EQ(shown_messages().back(), "不能保存已处理送货单！");
    EXPECT_EQ(stored("销售送货明细", "数量", common::sql_eq(db, "销售送货单编号", "SH5")), quantity);
    // Neither the refused posting nor the refused save wrote a stock-out or a checkout row.
    EXPECT_EQ(common::db_count(db, "商品出库", std::string("1=1")), "0");
    EXPECT_EQ(common::db_count(db, "客户结帐", std::string("1=1")), "0");
}

// The clerk opened a pending document; another clerk, on a connection of
// his own, posts it meanwhile. Her 处理 is refused before anything is asked,
// and the window then shows the document as stored.
TEST_F(DocumentWindows, AStaleDocumentIsRefusedBeforeAnyQuestionAndShownAsStored) {
    struct Case {
        WindowOpener open;
        const char* form;
        const char* posted;  // the status the other clerk's posting stored
        std::pair<const char*, const char*> party;
        const char* refusal = document_changed_message;  // a posted one may be refused as posted
    };
    // The quotation and the return report their own posted message instead of
    // document_changed_message.
    const Case cases[] = {
        {opener<SalesOrderWindow>(), "销售订货", "已确认", {"客户编号", "C01"}},
        {opener<SalesDeliveryWindow>(), "销售送货", "已处理", {"客户编号", "C01"}},
        {opener<SampleDeliveryWindow>(), "样品送货", "已处理", {"客户编号", "C01"}},
        {opener<TransferDeliveryWindow>(), "调拨送货", "已处理", {"调拨对象", "二店"}},
        {opener<SalesQuotationWindow>(), "销售报价", "已确认", {"客户编号", "C01"}, quotation_posted_message},
        {opener<SalesReturnWindow>(), "销售退货", "已处理", {"客户编号", "C01"}, return_posted_message},
    };
    platform::db::Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Each form's key column is its name followed by 单编号; for example, 销售订货 gives 销售订货单编号.
        const std::string key_column = std::string(c.form) + "单编号";
        const std::string number = std::string("STALE-") + c.form;
        // One pending header with its party column (调拨对象 for a transfer) and one line of apple
        // juice.
        insert(common::header_table_of_form(db, c.form), {{key_column, number}, {"状态", "待处理"}, c.party});
        testsupport::Values line{{key_column, number}, {"商品编号", "G1"}, {"商品名称", "苹果汁"}, {"单价", "24"}};
        // A quotation's lines have no quantity.
        if (std::string(c.form) != "销售报价") line.emplace_back("数量", "2");
        insert(common::line_table_of_form(db, c.form), line);
        const std::unique_ptr<DocumentWindow> window = c.open(db);
        window->show();
        prompts.answer_pick(
            stored(common::header_table_of_form(db, c.form), "ID", common::sql_eq(db, key_column, number)) + "|" +
            number);
        click(window.get(), "超级按钮8");
        ASSERT_EQ(shown_rows(window->grid_view()), 1);

        // The other connection marks the document posted while the window still shows it pending.
        ASSERT_TRUE(
            other.execute("update " + common::sql_table(common::header_table_of_form(other, c.form)) + " set " +
                          common::sql_assign(other, common::header_table_of_form(other, c.form), {{"状态", c.posted}}) +
                          " where " + common::sql_eq(other, key_column, number)))
            << other.last_error();
        {
            // While this scope lives, every message and question goes to NothingAsked. The only
            // text allowed is the refusal, so no question came before it. The closing brace
            // restores the fixture's prompter.
            testsupport::NothingAsked asked;
            const platform::ui::PrompterScope scope(asked);
            click(window.get(), "处理");
            EXPECT_EQ(asked.messages(), std::vector<std::string>{c.refusal});
        }
        // After the refusal, the status box shows the status the other connection stored.
        EXPECT_EQ(window->text(window->description().status_box), c.posted);
        // No case wrote a stock-out row.
        EXPECT_EQ(common::db_count(db, "商品出库", std::string("1=1")), "0");
    }
}

TEST_F(DocumentWindows, TheContinuationOffersWhatIsLeftOfEachOrderLineAndFillsTheDelivery) {
    insert("销售订货", {{"销售订货单编号", "DH1"},
                        {"状态", "已确认"},
                        {"客户编号", "C01"},
                        {"客户名称", "城南五金"},
                        {"送货地址", "南街1号"}});
    // Two order lines of 10 boxes, batches B1 and B2, each with its own barcode.
    for (const auto& [batch, barcode] : {std::pair{"B1", "69011"}, {"B2", "69012"}})
        insert("销售订货明细", {{"销售订货单编号", "DH1"},
                                {"商品编号", "G1"},
                                {"商品名称", "苹果汁"},
                                {"包装规格", "箱"},
                                {"产品批号", batch},
                                {"数量", "10"},
                                {"单价", "24"},
                                {"条形码", barcode}});
    // SH1 delivered 15 boxes of the goods and spec with no batch. Taken line by line, 10 cover B1
    // in full and leave 5 of B2's 10.
    insert("销售送货", {{"销售送货单编号", "SH1"}, {"销售订货单编号", "DH1"}, {"状态", "已处理"}, {"客户编号", "C01"}});
    insert("销售送货明细", {{"销售送货单编号", "SH1"}, {"商品编号", "G1"}, {"包装规格", "箱"}, {"数量", "15"}});
    const std::string order_id = stored("销售订货", "ID", common::sql_eq(db, "销售订货单编号", "DH1"));

    SalesDeliveryWindow window(db);
    window.show();
    // The preview number before the continuation; it must still be shown afterwards.
    const std::string preview = window.text("销售送货单编号");
    // The order picker's reply, then OK to the question asked after the pick.
    prompts.answer_pick(order_id + "|DH1").answer_ok();
    testsupport::when_modal<OrderContinuationDialog>([](OrderContinuationDialog& dialog) {
        // The line delivered in full shows under 完成 only.
        ASSERT_EQ(shown_rows(dialog.remaining()), 1);
        EXPECT_EQ(shown_cell(dialog.remaining(), 0, "数量"), "5");
        // 5 boxes at 24 make 120.00.
        EXPECT_EQ(shown_cell(dialog.remaining(), 0, "金额"), "120.00");
        EXPECT_EQ(shown_rows(dialog.delivered()), 1);
        // 超级按钮9 and then 按钮3 in the dialog hand the remaining line to the delivery.
        click(&dialog, "超级按钮9");
        click(&dialog, "按钮3");
    });
    click(&window, "超级按钮9");
    EXPECT_EQ(shown_messages().back(), "未完成记录已自动填加！");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    // The delivery line keeps B2's batch and barcode from the order line, with the remaining 5
    // boxes.
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "产品批号"), "B2");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "条形码"), "69012");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "数量"), "5");
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    EXPECT_EQ(window.text("送货地址框"), "南街1号");
    EXPECT_EQ(window.text("销售订货单编号"), "DH1");
    EXPECT_EQ(window.text("销售送货单编号"), preview);
    EXPECT_EQ(window.text("送货总额"), "120.00");
    // The filled delivery has not been saved yet.
    EXPECT_EQ(library_context().document_saved, 0);
}

TEST_F(DocumentWindows, StrictDeliveryRefusesAWarehouseThatCannotServeTheSummedLines) {
    insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
    platform::ui::ListModel lines;
    for (const char* title : {"*", "商品编号", "商品名称", "包装规格", "数量"}) lines.add_column({title});
    // Two lines of the same goods and spec: 3 and 2.5 boxes.
    for (const char* quantity : {"3", "2.5"}) {
        const int row = lines.add_row("");
        lines.set_cell(row, 1, "G1");
        lines.set_cell(row, 3, "箱");
        lines.set_cell(row, 4, quantity);
    }
    StockOutWarehouseRequest request{"销售送货", "SH5", "未处理", &lines};
    StockOutWarehouseDialog dialog(db, request);
    dialog.show();
    // No warehouse is chosen yet, so the stock shown is 0.
    EXPECT_EQ(shown_cell(dialog.lines(), 0, "库存数量"), "0");
    // 一号仓 holds 5 boxes. Each line alone (3 or 2.5) fits, but their sum, 5.5, does not.
    dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
    EXPECT_EQ(shown_cell(dialog.lines(), 0, "库存数量"), "5");
    EXPECT_EQ(shown_cell(dialog.lines(), 1, "出库数量"), "2.5");
    // 3 + 2.5 of the goods and spec is more than the 5 held, though each line alone fits.
    click(&dialog, "处理");
    EXPECT_EQ(shown_messages().back(), stock_shortage_message);
    EXPECT_TRUE(dialog.isVisible());
    // The refusal keeps the dialog open and the choice unconfirmed.
    EXPECT_FALSE(dialog.choice().confirmed);

    // The picker's warehouse: its stock is what is shown and checked.
    prompts.answer_pick("2|二号仓");
    click(&dialog, "按钮6");
    EXPECT_EQ(shown_cell(dialog.lines(), 0, "库存数量"), "10");
    click(&dialog, "处理");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.choice().confirmed);
    EXPECT_EQ(dialog.choice().warehouse, "二号仓");
}

// The caption the clerk reads beside a box: the label left of it in its panel.
std::string caption_beside(QWidget* box) {
    // Walks up from the box through each ancestor and each grid layout under it; the first layout
    // that holds the box decides the result.
    for (QWidget* parent = box->parentWidget(); parent; parent = parent->parentWidget())
        for (QGridLayout* grid : parent->findChildren<QGridLayout*>()) {
            const int index = grid->indexOf(box);
            if (index < 0) continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // A box in column 0 has no cell to its left.
            QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
            auto* label = left ? qobject_cast<QLabel*>(left->widget()) : nullptr;
            return label && label->isVisible() ? label->text().toStdString() : std::string("<none>");
        }
    return "<none>";
}

TEST_F(DocumentWindows, EachLinePanelCaptionsItsBoxesAsItsWindowDoes) {
    struct Case {
        WindowOpener open;
        std::vector<std::pair<const char*, const char*>> captions;  // box -> caption
    };
    // Each box named here must carry the given caption, read from the label to its left.
    const Case cases[] = {
        {opener<ProductSalesWindow>(), {{"kg单价", "折合单价"}, {"总重量", "折合数量"}, {"数量", "数量"}}},
        {opener<SalesQuotationWindow>(), {{"单价", "*单价"}, {"kg单价", "折合单价"}}},
        {opener<SampleDeliveryWindow>(),
         {{"规格", "*规格"}, {"数量", "*数量"}, {"kg单价", "折合单价"}, {"总重量", "折合数量"}}},
        {opener<TransferDeliveryWindow>(),
         {{"规格", "*规格"}, {"数量", "*数量"}, {"kg单价", "规格单价"}, {"总重量", "折合数量"}}},
        {opener<SalesOrderWindow>(), {{"kg单价", "单价/kg"}, {"数量", "数量"}}},
        // The exchange's new goods are typed as a product sale's are.
        {opener<SalesExchangeWindow>(), {{"kg单价", "折合单价"}, {"总重量", "折合数量"}}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<DocumentWindow> window = c.open(db);
        window->show();
        SCOPED_TRACE(window->windowTitle().toStdString());
        for (const auto& [box, caption] : c.captions) {
            // box returns null for a name the window lacks, which the ASSERT reports instead of
            // passing a null on.
            ASSERT_NE(window->box(box), nullptr) << box;
            EXPECT_EQ(caption_beside(window->box(box)), caption) << box;
        }
    }
}

TEST_F(DocumentWindows, TheWarehouseDialogEndsOnlyThroughItsButtonsAndCancelAnswersByTheSetting) {
    platform::ui::ListModel lines;
    // An empty line model, so the dialog has no lines to check against stock.
    StockOutWarehouseRequest request{"销售送货", "SH5", "未处理", &lines};
    struct Case {
        const char* strict;
        const char* button;
        bool confirmed;
    } cases[] = {{"N", "取消", true}, {"Y", "取消", false}, {"N", "处理", true}};
    for (const Case& c : cases) {
        // Deleting first leaves exactly one 严格送货方式 row for each case.
        common::db_delete(db, "system_setup", common::sql_eq(db, "项目", "严格送货方式"));
        insert("system_setup", {{"项目", "严格送货方式"}, {"设置", c.strict}});
        StockOutWarehouseDialog dialog(db, request);
        dialog.show();
        dialog.warehouses()->setCurrentIndex(0);
        // close() does not end the dialog; only its buttons do.
        dialog.close();
        EXPECT_TRUE(dialog.isVisible()) << c.strict << c.button;
        // Esc is no answer either, wherever the focus is.
        for (QWidget* focus : {static_cast<QWidget*>(dialog.warehouses()), static_cast<QWidget*>(dialog.lines())}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible()) << c.strict << c.button;
        }
        click(&dialog, c.button);
        EXPECT_FALSE(dialog.isVisible()) << c.strict << c.button;
        EXPECT_EQ(dialog.choice().confirmed, c.confirmed) << c.strict << c.button;
        // Not strict, the stock-out gets its warehouse later.
        EXPECT_EQ(dialog.choice().warehouse, "") << c.strict << c.button;
    }
}

TEST_F(DocumentWindows, EveryDocumentWindowTakesTheGoodsNumberOfTheSmartInputsReplyNotItsRowId) {
    // The picker answers the goods row's [ID] first and the goods number
    // second; a decoy goods is numbered like the wanted goods' [ID].
    insert("商品", {{"商品编号", "G5"}, {"商品名称", "葡萄汁"}, {"单位", "箱"}, {"条形码", "6930"}, {"单价", "30"}});
    const std::string row_id = stored("商品", "ID", common::sql_eq(db, "商品编号", "G5"));
    // The decoy's goods number is G5's row ID. A window that took the reply's first field as the
    // goods number would load 诱饵.
    insert("商品", {{"商品编号", row_id}, {"商品名称", "诱饵"}, {"单位", "个"}, {"单价", "1"}});

    struct Built {
        const char* caption;
        WindowOpener open;
    };
    const Built windows[] = {
        {"销售订货", opener<SalesOrderWindow>()},
        {"销售送货", opener<SalesDeliveryWindow>()},
    };
    const struct {
        const char* box;
        const char* typed;
    } entries[] = {{"名称", "葡萄"}, {"条码输入框", "6930"}};

    for (const Built& built : windows) {
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(built.caption) + " " + entry.box);
            const std::unique_ptr<DocumentWindow> window = built.open(db);
            window->show();
            const std::string reply = smart_input_reply(entry.typed);
            // The reply really starts with G5's row ID; otherwise the decoy would prove nothing.
            ASSERT_EQ(reply.substr(0, reply.find('|')), row_id);
            // The goods, then no stock row to take.
            prompts.answer_pick(reply).answer_pick("");
            type(*window, entry.box, entry.typed, true);
            // G5's number, name and price show that the window took the reply's second field.
            EXPECT_EQ(window->text("编号"), "G5");
            EXPECT_EQ(window->text("名称"), "葡萄汁");
            EXPECT_EQ(window->text("单价"), "30");
            EXPECT_EQ(prompts.pending(), 0u);
            // Clears the answers and records so the next window starts with none.
            prompts.clear();
        }
    }
}

TEST_F(DocumentWindows, TheDocumentWindowsPrintTheirStoredFormOnlyOnceSaved) {
    // Prints land as PDFs named after the job (form-number) in print/.
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.unset();
    const std::filesystem::path printed_folder = std::filesystem::path(folder) / "print";
    const auto printed = [&] {
        std::vector<std::string> names;
        std::error_code ignored;
        // The error_code overload of directory_iterator reports a missing folder through ignored
        // instead of throwing, so a missing print folder reads as no prints.
        for (const auto& entry : std::filesystem::directory_iterator(printed_folder, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    };

    struct Built {
        const char* form;
        const char* number_box;
        const char* not_stored_message;
        WindowOpener open;
    };
    const Built windows[] = {
        {"销售订货", "销售订货单编号", "表单尚未处理或保存！", opener<SalesOrderWindow>()},
        {"销售送货", "销售送货单编号", "送货单未进行处理，不能打印！", opener<SalesDeliveryWindow>()},
    };
    for (const Built& built : windows) {
        SCOPED_TRACE(built.form);
        // Each window's prints are counted from an empty folder.
        std::filesystem::remove_all(printed_folder);
        const std::unique_ptr<DocumentWindow> window = built.open(db);
        window->show();
        prompts.answer_pick("1|C01|城南五金");
        click(window.get(), "按钮1");
        window->pages()->setCurrentIndex(0);
        enter_apple_juice(*window);
        type(*window, "数量", "2");
        click(window.get(), "超级按钮2");
        ASSERT_EQ(shown_rows(window->grid_view()), 1);

        // The number box holds a preview: nothing is printed.
        click(window.get(), "超级按钮1");
        // Before the save, the number box holds only a preview, so printing is refused with the
        // window's own message.
        EXPECT_EQ(shown_messages().back(), built.not_stored_message);
        EXPECT_TRUE(printed().empty());

        click(window.get(), "保存");
        const std::string number = window->text(built.number_box);
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(stored(common::header_table_of_form(db, built.form), built.number_box, "1=1"), number);
        click(window.get(), "超级按钮1");
        // After the save exactly one PDF appears, named after the form and the number.
        EXPECT_EQ(printed(), std::vector<std::string>{std::string(built.form) + "-" + number + ".pdf"});
        EXPECT_EQ(prompts.pending(), 0u);
        prompts.clear();
    }
}

TEST_F(DocumentWindows, EveryBoundColumnOfEveryDocumentWindowIsAColumnOfItsTable) {
    const DocumentDescription descriptions[] = {
        sales_order_description(),
        sales_delivery_window_description(),
        sales_return_window_description(),
        sales_exchange_window_description(),
        sales_quotation_window_description(),
        sample_delivery_window_description(),
        transfer_delivery_window_description(),
        product_sales_window_description(),
    };
    // Reads the table's column names on each call.
    const auto has = [this](const std::string& table, const std::string& column) {
        const std::vector<std::string> names = db.column_names(table);
        return std::find(names.begin(), names.end(), column) != names.end();
    };
    for (const DocumentDescription& d : descriptions) {
        SCOPED_TRACE(d.caption);
        const std::string header = common::header_table_of_form(db, d.form);
        const std::string lines = common::line_table_of_form(db, d.form);
        // An empty column list means the table is missing, which would make every check below fail
        // for the wrong reason.
        ASSERT_FALSE(db.column_names(header).empty()) << header;
        ASSERT_FALSE(db.column_names(lines).empty()) << lines;
        for (const ControlSpec& spec : d.controls) {
            // A control with binding 0 is bound to no column and is skipped.
            if (spec.binding != 0) {
                EXPECT_TRUE(has(header, spec.column)) << spec.name << " -> " << spec.column;
            }
        }
        // The column table: each column stored, each control on the window.
        const auto named = [&](const char* control) {
            // Whether any control of the description carries this name.
            return std::any_of(d.controls.begin(), d.controls.end(),
                               [&](const ControlSpec& spec) { return std::string(spec.name) == control; });
        };
        for (const HeaderControl& c : d.header_columns) {
            EXPECT_TRUE(has(header, c.column)) << c.control << " -> " << c.column;
            EXPECT_TRUE(named(c.control)) << c.control;
        }
        for (const char* column : d.grid_columns) EXPECT_TRUE(has(lines, column)) << column;
        // The line panel's bindings are checked for every panel except a quotation's.
        if (d.panel != LinePanelKind::quotation) {
            for (const auto& [box, column] : line_panel_bindings()) EXPECT_TRUE(has(lines, column)) << box;
        }
        // line_key is a C string, and *line_key tests its first character, so an empty key is
        // skipped.
        if (*d.steps.line_key) {
            EXPECT_TRUE(has(header, d.steps.line_key));
            EXPECT_TRUE(has(lines, d.steps.line_key));
        }
    }
}

TEST_F(DocumentWindows, EachOrderHeaderBoxIsStoredInItsColumnAndShownAgainWhenTheOrderIsOpened) {
    SalesOrderWindow window(db);
    window.show();
    order_apple_juice(window, "1");
    // A new document, every box cleared: opening the order brings each value back.
    const auto save = [&](std::string& number) {
        click(&window, "保存");
        number = window.text("销售订货单编号");
        ASSERT_EQ(library_context().document_saved, 1);
    };
    testsupport::HeaderRoundTripResult trip;
    // The order's round trip covers every header box except 客户编号, which the customer picker
    // filled, and must cover at least ten boxes.
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_header_round_trip(
        window, db, prompts,
        {.table = "销售订货", .number_column = "销售订货单编号", .skip = {"客户编号"}, .at_least = 10, .save = save},
        trip));
    EXPECT_EQ(stored("销售订货", "客户编号", common::sql_eq(db, "销售订货单编号", trip.number)), "C01");
    EXPECT_EQ(window.text("销售订货单编号"), trip.number);
    EXPECT_EQ(window.text("客户编号"), "C01");
}

// The record windows bind their header (401, 501, 601) to the columns of
// their table and their panel (402) to the columns of their grid, which are
// the columns of the parts table for a repair.
TEST_F(DocumentWindows, EveryBoundColumnOfTheRecordWindowsIsAColumnOfItsTable) {
    // Takes any list of names, std::string or const char*, since std::find compares each one with
    // the column.
    const auto has = [](const auto& names, const std::string& column) {
        return std::find(names.begin(), names.end(), column) != names.end();
    };
    const auto check = [&](const std::vector<ControlSpec>& controls, const std::string& header,
                           const std::vector<const char*>& grid) {
        for (const ControlSpec& spec : controls) {
            if (spec.binding == 0) continue;
            // Integer division drops the last three digits, so any binding from 402000 to 402999
            // is a panel control, checked against the grid's columns. Any other nonzero binding is
            // checked against the header table.
            if (spec.binding / 1000 == 402) EXPECT_TRUE(has(grid, spec.column)) << spec.name << " -> " << spec.column;
            else EXPECT_TRUE(has(db.column_names(header), spec.column)) << spec.name << " -> " << spec.column;
        }
    };
    const std::string maintenance = common::header_table_of_form(db, maintenance_form);
    ASSERT_FALSE(db.column_names(maintenance).empty()) << maintenance;
    check(product_maintenance_controls(), maintenance, maintenance_part_columns());
    check(maintenance_part_controls(), maintenance, maintenance_part_columns());
    // The part columns the panels bind to must also exist in the parts table.
    for (const char* column : maintenance_part_columns())
        EXPECT_TRUE(has(db.column_names(maintenance_parts_table), column)) << column;
    check(material_requirement_controls(), "", requirement_columns());
}

// ---- the clerk's everyday faults ----------------------------------------------------

// Answers as the fixture's prompter does and notes, for every box, whether
// the busy popup was open and whether it could be seen.
class PopupWatch : public platform::ui::Prompter {
public:
    // Forwards every call to inner after noting it, so the answers stay those queued on the
    // fixture's prompter.
    explicit PopupWatch(platform::ui::Prompter& inner) : inner_(inner) {}
    struct Seen {
        std::string text;
        bool open = false;
        bool visible = false;
    };
    std::vector<Seen> seen;

    void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                 bool topmost) override {
        note(text);
        inner_.message(text, caption, icon, topmost);
    }
    bool question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) override {
        note(text);
        return inner_.question_ok_cancel(text, caption, cancel_is_default);
    }
    bool question_yes_no(const std::string& text, const std::string& caption) override {
        note(text);
        return inner_.question_yes_no(text, caption);
    }
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override {
        note(prompt);
        return inner_.input_text(prompt, caption, initial, password);
    }
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override {
        note(prompt);
        return inner_.input_number(prompt, caption, initial, integer_only);
    }
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
        note(picker);
        return inner_.pick(picker, arguments);
    }

private:
    void note(const std::string& text) {
        const platform::ui::BusyPopup* popup = platform::ui::busy_popup();
        // busy_popup() gives no popup when none is open. Open and visible are noted separately,
        // since a popup may be open but stepped aside.
        seen.push_back({text, popup != nullptr, popup && popup->isVisible()});
    }
    platform::ui::Prompter& inner_;
};

TEST_F(DocumentWindows, ClosingAWindowWithUnsavedLinesAsksFirstAndASavedOneClosesAtOnce) {
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    window.pages()->setCurrentIndex(0);
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");

    // 退出, then the title bar's close: the clerk keeps the window both times.
    prompts.answer_cancel().answer_cancel();
    click(&window, "按钮9");
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    ASSERT_FALSE(prompts.shown().empty());
    // The last question is OK/Cancel, speaks of the unsaved state and makes Cancel the default.
    EXPECT_EQ(prompts.shown().back().kind, platform::ui::PromptKind::OkCancel);
    EXPECT_NE(prompts.shown().back().text.find("尚未保存"), std::string::npos);
    EXPECT_TRUE(prompts.shown().back().cancel_is_default);

    // Saved, it closes without a question.
    click(&window, "保存");
    ASSERT_EQ(library_context().document_saved, 1);
    // A saved window closes without adding a question to those shown.
    const std::size_t before = prompts.shown().size();
    click(&window, "按钮9");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompts.shown().size(), before);

    // Confirmed, unsaved lines are given up.
    SalesOrderWindow second(db);
    second.show();
    enter_apple_juice(second);
    type(second, "数量", "1");
    click(&second, "超级按钮2");
    // OK gives up the unsaved line, and the window closes.
    prompts.answer_ok();
    click(&second, "按钮9");
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, NoQuestionOfAPostingIsAskedUnderTheBusyPopup) {
    insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
    set_stockout_warehouse_chooser(choose_stockout_warehouse);
    PopupWatch watch(prompts);
    // For the test's span, the watch stands between the library and the fixture's prompter, so
    // every prompt of the posting is noted.
    const platform::ui::PrompterScope scope(watch);
    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    // Only the prompts of the posting below are kept.
    watch.seen.clear();

    // The stock-out question, the warehouse dialog, the checkout question
    // and the print question: none with the popup in sight.
    bool popup_seen_under_dialog = true;
    // OK to the stock-out, Cancel to the checkout and to the print. The warehouse dialog is
    // answered below.
    prompts.answer_ok().answer_cancel().answer_cancel();
    testsupport::when_modal<StockOutWarehouseDialog>([&](StockOutWarehouseDialog& dialog) {
        const platform::ui::BusyPopup* popup = platform::ui::busy_popup();
        // Notes whether the popup could be seen while the warehouse dialog was up.
        popup_seen_under_dialog = popup && popup->isVisible();
        dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
        click(&dialog, "处理");
    });
    click(&window, "处理");
    EXPECT_FALSE(popup_seen_under_dialog);
    ASSERT_GE(watch.seen.size(), 3u);
    // The first two came while the posting ran, with the popup stepped aside.
    EXPECT_TRUE(watch.seen[0].open);
    EXPECT_TRUE(watch.seen[1].open);
    // No prompt appeared while the popup was visible.
    for (const PopupWatch::Seen& seen : watch.seen) EXPECT_FALSE(seen.visible) << seen.text;
    // The popup is closed once the posting ends.
    EXPECT_FALSE(platform::ui::busy_popup_open());
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, CancellingTheStrictWarehouseLeavesPostingUsable) {
    insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "Y"}});
    set_stockout_warehouse_chooser(choose_stockout_warehouse);
    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");

    prompts.answer_ok(); // the stock-out
    // Cancelling the strict warehouse dialog cancels the posting.
    testsupport::when_modal<StockOutWarehouseDialog>([](StockOutWarehouseDialog& dialog) { click(&dialog, "取消"); });
    click(&window, "处理");
    // 处理 stays enabled, nothing is stored, and the line is kept for another try.
    EXPECT_TRUE(window.button("处理")->isEnabled());
    EXPECT_EQ(common::db_count(db, "销售送货", std::string("1=1")), "0");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, AValueTooLongOrTooLargeForItsColumnIsRefusedNamingTheBoxAndTheLimit) {
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    window.pages()->setCurrentIndex(0);
    std::string remark;
    // 250 characters, each three bytes in UTF-8; the message counts characters, not bytes.
    for (int i = 0; i < 250; ++i) remark += "长";
    struct Case {
        const char* box;
        std::string value;
        const char* message;
    } cases[] = {
        {"备注", remark, "“备注”最多200个字符，现有250个，请修改！"},
        {"单价", "12345678901234567", "“单价”的数值超出范围（整数部分最多15位），请修改！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        enter_apple_juice(window);
        type(window, "数量", "1");
        // set_text puts the value into the box directly.
        window.set_text(c.box, c.value);
        click(&window, "超级按钮2");
        EXPECT_EQ(shown_messages().back(), c.message);
        EXPECT_EQ(shown_rows(window.grid_view()), 0);
        // Emptied so the next case starts from a valid panel.
        window.set_text(c.box, "");
    }

    // The header's box, at 保存 and at 处理: nothing reaches the database.
    enter_apple_juice(window);
    type(window, "数量", "1");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    // 41 characters, one over the 40 the message names.
    window.set_text("传真", std::string(41, '8'));
    for (const char* button : {"保存", "处理"}) {
        click(&window, button);
        EXPECT_EQ(shown_messages().back(), "“传真”最多40个字符，现有41个，请修改！") << button;
        EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "0") << button;
    }
    // The refusals leave 处理 usable.
    EXPECT_TRUE(window.button("处理")->isEnabled());
    // Exactly 40 characters is accepted and stored whole.
    window.set_text("传真", std::string(40, '8'));
    click(&window, "保存");
    EXPECT_EQ(stored("销售订货", "传真", "1=1"), std::string(40, '8'));
    EXPECT_EQ(prompts.pending(), 0u);
}

// A suite of its own: a NUL that reached the driver used to crash it, which
// would take the other tests of the program down with it.
using TypedControlCharacters = DocumentWindows;

TEST_F(TypedControlCharacters, ABoxHoldingOneIsRefusedNamingTheBoxAndNothingIsStored) {
    using namespace std::string_literals;
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    window.pages()->setCurrentIndex(0);
    // Returns an empty string when nothing was shown, so back() is never called on an empty list.
    const auto last_message = [this] {
        const std::vector<std::string> shown = shown_messages();
        return shown.empty() ? std::string() : shown.back();
    };

    // The line panel's box: no line is added.
    enter_apple_juice(window);
    type(window, "数量", "1");
    // \x01 is a control character.
    window.set_text("备注", "易碎\x01");
    click(&window, "超级按钮2");
    EXPECT_EQ(last_message(), "“备注”含有不能保存的控制字符，请修改！");
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    window.set_text("备注", "");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);

    // A header box, at 保存 and at 处理: nothing reaches the database and
    // the box keeps what was typed.
    const std::string pasted = "0571"s + '\0' + "8888";
    window.set_text("传真", pasted);
    for (const char* button : {"保存", "处理"}) {
        click(&window, button);
        EXPECT_EQ(last_message(), "“传真”含有不能保存的控制字符，请修改！") << button;
        EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "0") << button;
        // The box keeps the pasted text, NUL included.
        EXPECT_EQ(window.text("传真"), pasted) << button;
    }
    EXPECT_TRUE(window.button("处理")->isEnabled());
    window.set_text("传真", "0571-8888");
    click(&window, "保存");
    EXPECT_EQ(stored("销售订货", "传真", "1=1"), "0571-8888");
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, LineAmountsAreShownWithoutTheFloatsNoise) {
    SalesDeliveryWindow window(db);
    window.show();
    enter_apple_juice(window);
    // For 0.1 × 13, the panel shows 1.3 rather than a double's trailing digits.
    type(window, "单价", "0.1");
    type(window, "数量", "13");
    EXPECT_EQ(window.text("金额"), "1.3");

    // A stored amount that reads back with the noise.
    insert("销售送货", {{"销售送货单编号", "SH7"}, {"状态", "未处理"}, {"客户编号", "C01"}});
    insert("销售送货明细", {{"销售送货单编号", "SH7"},
                            {"商品编号", "G1"},
                            {"数量", "13"},
                            {"单价", "0.1"},
                            {"金额", "1.2999999999999998"}});
    prompts.answer_pick(stored("销售送货", "ID", common::sql_eq(db, "销售送货单编号", "SH7")) + "|SH7");
    click(&window, "超级按钮8");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    // The noisy stored amount shows rounded to two decimals, as 1.30.
    EXPECT_EQ(window.grid().cell(0, window.grid().column_index("金额")), "1.30");
}

TEST_F(DocumentWindows, LineGridsShowEightLinesWithThePriceAndTheAmountInSight) {
    const WindowOpener windows[] = {
        opener<SalesOrderWindow>(),     opener<SalesDeliveryWindow>(),  opener<SalesReturnWindow>(),
        opener<SalesQuotationWindow>(), opener<SampleDeliveryWindow>(), opener<TransferDeliveryWindow>(),
    };
    for (const auto& open : windows) {
        const std::unique_ptr<DocumentWindow> window = open(db);
        window->show();
        QApplication::processEvents();
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QTableView* view = window->grid_view();
        // The viewport's height divided by one row's height must leave room for at least eight
        // rows.
        EXPECT_GE(view->viewport()->height() / view->verticalHeader()->defaultSectionSize(), 8);
        for (const char* title : {"单价", "金额"}) {
            const int column = window->grid().column_index(title);
            if (column < 0) continue; // a quotation has no amount
            // The column's right edge must fall inside the viewport, so price and amount show
            // without scrolling.
            EXPECT_LE(view->columnViewportPosition(column) + view->columnWidth(column), view->viewport()->width())
                << title;
        }
    }
}

TEST_F(DocumentWindows, CheckBoxesAreLabelledOnceAndANewOrderStartsWithDeliveryAndStockOutUnchecked) {
    const WindowOpener windows[] = {
        opener<SalesOrderWindow>(),       opener<SalesDeliveryWindow>(),  opener<SalesReturnWindow>(),
        opener<SalesExchangeWindow>(),    opener<SalesQuotationWindow>(), opener<SampleDeliveryWindow>(),
        opener<TransferDeliveryWindow>(), opener<ProductSalesWindow>(),
    };
    for (const auto& open : windows) {
        const std::unique_ptr<DocumentWindow> window = open(db);
        SCOPED_TRACE(window->windowTitle().toStdString());
        // No QLabel may repeat a check box's own text, which would label the box twice.
        for (const QCheckBox* box : window->findChildren<QCheckBox*>()) {
            int labels = 0;
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->text() == box->text()) ++labels;
            EXPECT_EQ(labels, 0) << box->text().toStdString();
        }
    }

    SalesOrderWindow window(db);
    window.show();
    // Both boxes are ticked by hand; then 超级按钮6 starts a new order, which must leave them
    // unticked.
    for (const char* name : {"送货状态", "出库状态"}) window.check(name)->setChecked(true);
    click(&window, "超级按钮6");
    for (const char* name : {"送货状态", "出库状态"}) EXPECT_FALSE(window.check(name)->isChecked()) << name;
}

// A goods number sold by the bottle and by the case: the row the clerk
// picks in 选择商品 gives the line its package, unit and price, also when the
// stock-row picker that follows is closed without a choice.
TEST_F(DocumentWindows, TheSpecPickedInTheGoodsPickerStaysWhenTheStockPickerIsClosed) {
    // Two rows of G7 that differ in unit, package and price.
    insert("商品",
           {{"商品编号", "G7"}, {"商品名称", "矿泉水"}, {"单位", "瓶"}, {"包装规格", "550ml"}, {"单价", "1.5"}});
    insert("商品",
           {{"商品编号", "G7"}, {"商品名称", "矿泉水"}, {"单位", "箱"}, {"包装规格", "550ml×24"}, {"单价", "34.2"}});
    const struct {
        const char* spec;
        const char* unit;
        const char* price;
    } rows[] = {{"550ml×24", "箱", "34.2"}, {"550ml", "瓶", "1.5"}};
    SalesOrderWindow window(db);
    window.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spec);
        // The ID of the row with this package, which is the first field of the picker's reply.
        const std::string id = stored(
            "商品", "ID", common::sql_eq(db, "商品编号", "G7") + " and " + common::sql_eq(db, "包装规格", row.spec));
        // 选择商品 answers the row; the stock-row picker is closed with Esc.
        prompts.answer_pick(id + "|G7|矿泉水|" + row.unit).answer_pick("");
        type(window, "名称", "矿泉水", true);
        EXPECT_EQ(window.text("编号"), "G7");
        EXPECT_EQ(window.text("规格"), row.spec);
        EXPECT_EQ(window.text("单位"), row.unit);
        EXPECT_EQ(window.text("单价"), row.price);
        EXPECT_EQ(prompts.pending(), 0u);
        // Emptied so the next lookup starts from an empty panel.
        window.box("名称")->clear();
        window.box("规格")->clear();
    }
}

// The printed form of an order and of a delivery: the columns the grid
// shows and none it hides, each cell whole (a remark with quotes too),
// amounts and prices as money, quantities as quantities, the customer's
// address without the empty lines of the parts it lacks, and a text layer
// a reader can search (客户, not 客戶).
TEST_F(DocumentWindows, ThePrintedFormShowsTheGridsColumnsReadably) {
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.unset();
    // Only the first address part is set, and the form must not leave lines for the parts missing.
    run("update 客户 set [地址1]='南街1号' where [客户编号]='C01'");
    // A remark with quotes and SQL punctuation that must print whole.
    const std::string remark = "O'Brien \"x\" ;--";
    struct Built {
        const char* form;
        const char* number_box;
        WindowOpener open;
    };
    const Built windows[] = {
        {"销售订货", "销售订货单编号", opener<SalesOrderWindow>()},
        {"销售送货", "销售送货单编号", opener<SalesDeliveryWindow>()},
    };
    for (const Built& built : windows) {
        SCOPED_TRACE(built.form);
        const std::unique_ptr<DocumentWindow> window = built.open(db);
        window->show();
        prompts.answer_pick("1|C01|城南五金");
        click(window.get(), "按钮1");
        window->pages()->setCurrentIndex(0);
        enter_apple_juice(*window);
        // 20 boxes at 24 give an amount of 480.00, while the quantity prints as 20, never as
        // 20.00.
        type(*window, "数量", "20");
        window->set_text("备注", remark);
        click(window.get(), "超级按钮2");
        click(window.get(), "保存");
        const std::string number = window->text(built.number_box);
        ASSERT_FALSE(number.empty());
        click(window.get(), "超级按钮1");
        const std::string pdf = folder + "/print/" + built.form + "-" + number + ".pdf";
        ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
        const std::string text = testsupport::pdftotext(pdf);

        const std::vector<platform::print::FormColumn> shown = platform::print::shown_columns(window->grid());
        // More than eight columns are shown, and each title must appear in the text.
        ASSERT_GT(shown.size(), 8u);
        for (const platform::print::FormColumn& column : shown)
            EXPECT_NE(text.find(column.title), std::string::npos) << column.title << " in\n" << text;
        for (const char* hidden : {"规格编号", "单价/kg", "总重量"}) {
            // These columns are hidden with width 0 and must not be printed.
            ASSERT_EQ(window->grid().column_width(window->grid().column_index(hidden)), 0) << hidden;
            EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in\n" << text;
        }
        for (const std::string& cell : {std::string("苹果汁"), std::string("24.00"), std::string("480.00"),
                                        std::string("客户名称"), std::string("城南五金"), std::string("6901"), remark})
            EXPECT_NE(text.find(cell), std::string::npos) << cell << " in\n" << text;
        // A quantity printed as money would show as 20.00.
        EXPECT_EQ(text.find("20.00"), std::string::npos) << text;
        // The address and then the next field, no empty line between.
        const std::size_t address = text.find("南街1号");
        ASSERT_NE(address, std::string::npos) << text;
        // The line after the address's is the next field's or, after the
        // gap that ends the header, the table's titles: never an empty one
        // left by an address part the customer does not have.
        const std::size_t address_end = text.find('\n', address);
        const std::size_t next_end = text.find('\n', address_end + 1);
        // next is the text between those two line ends, and after is the line that follows it.
        const std::string next = text.substr(address_end + 1, next_end - address_end - 1);
        const std::string after = text.substr(next_end + 1, text.find('\n', next_end + 1) - next_end - 1);
        // The next line holds text, or it is the blank gap before the table, in which case the
        // line after carries the title 商品编号.
        EXPECT_TRUE(next.find_first_not_of(' ') != std::string::npos || after.find("商品编号") != std::string::npos)
            << text;
        // No cell is cut short with an ellipsis.
        EXPECT_EQ(text.find("…"), std::string::npos) << text;
        EXPECT_EQ(text.find("客戶"), std::string::npos) << text;
        prompts.clear();
    }
}

TEST_F(DocumentWindows, AFigureThatIsNoNumberOrBreaksItsRuleIsRefusedWhereItIsTypedNamingItsBox) {
    // Limits named by the messages: 数量 allows 13 integer digits (12345678901234 has 14), 单价 15
    // (1e15 and 1000000000000000 have 16), and 其他 16. An exponent form that fits is refused as no
    // number, while one too large is reported as too large.
    struct Case {
        const char* box;
        const char* typed;
        const char* message;
    } cases[] = {
        {"数量", "0", "数量必须大于零，请重新核对！"},
        {"数量", "-1", "数量必须大于零，请重新核对！"},
        {"数量", "abc", "数量不是数字，请重新核对！"},
        // Too large is said so, naming the box and its limit, however it is written.
        {"数量", "1e308", "“数量”的数值超出范围（整数部分最多13位），请修改！"},
        {"数量", "12345678901234", "“数量”的数值超出范围（整数部分最多13位），请修改！"},
        {"数量", "1e400", "“数量”的数值超出范围（整数部分最多13位），请修改！"},
        // An exponent the column could hold is still no figure a clerk types.
        {"数量", "1e2", "数量不是数字，请重新核对！"},
        {"数量", "0x10", "数量不是数字，请重新核对！"},
        {"数量", "inf", "数量不是数字，请重新核对！"},
        {"数量", "nan", "数量不是数字，请重新核对！"},
        {"单价", "-10.5", "单价不能小于零，请重新核对！"},
        {"单价", "abc", "单价不是数字，请重新核对！"},
        {"单价", "1e15", "“单价”的数值超出范围（整数部分最多15位），请修改！"},
        {"单价", "1000000000000000", "“单价”的数值超出范围（整数部分最多15位），请修改！"},
        {"kg单价", "-1", "单价/kg不能小于零，请重新核对！"},
        {"其他", "1e308", "“其他”的数值超出范围（整数部分最多16位），请修改！"},
        {"其他", "-1e308", "“其他”的数值超出范围（整数部分最多16位），请修改！"},
    };
    // The product sale, the order and the delivery check their figures the same way.
    const WindowOpener windows[] = {
        opener<ProductSalesWindow>(),
        opener<SalesOrderWindow>(),
        opener<SalesDeliveryWindow>(),
    };
    for (const auto& open : windows) {
        const std::unique_ptr<DocumentWindow> window = open(db);
        window->show();
        SCOPED_TRACE(window->windowTitle().toStdString());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed);
            // A valid line first, then the figure under test typed into its box.
            enter_apple_juice(*window);
            type(*window, "数量", "1");
            type(*window, c.box, c.typed);
            // Nothing is worked out from a figure that will be refused: the
            // amount never shows what no column holds.
            EXPECT_LE(window->text("金额").size(), 20u) << window->text("金额");
            prompts.clear();
            click(window.get(), "超级按钮2");
            // The line is refused with exactly one message, adds no row, and the total stays 0.
            EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(shown_rows(window->grid_view()), 0);
            EXPECT_EQ(platform::text::to_number(window->text(window->description().total_box)), 0);
        }
    }

    // A quotation offers prices only: its 单价 is checked all the same.
    SalesQuotationWindow quotation(db);
    quotation.show();
    enter_apple_juice(quotation);
    // Typed into the quotation's 单价.
    type(quotation, "单价", "abc");
    prompts.clear();
    click(&quotation, "超级按钮2");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"单价不是数字，请重新核对！"});
    EXPECT_EQ(shown_rows(quotation.grid_view()), 0);
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, AReceiptDiscountBelowZeroOrAboveTheTotalIsRefusedWhereItIsTyped) {
    // The delivery, the product sale and the return, each with a line of 2 × 24 = 48.00.
    const WindowOpener windows[] = {
        opener<SalesDeliveryWindow>(),
        opener<ProductSalesWindow>(),
        opener<SalesReturnWindow>(),
    };
    struct Case {
        const char* typed;
        const char* message;  // nullptr: taken
    } cases[] = {{"-5", "优惠金额不能小于零，请重新核对！"},
                 {"48.01", saleslib::discount_above_total_message},
                 {"abc", saleslib::discount_not_number_message},
                 {"0x10", saleslib::discount_not_number_message},
                 {"inf", saleslib::discount_not_number_message},
                 {"nan", saleslib::discount_not_number_message},
                 {"1e1", saleslib::discount_not_number_message},
                 // Too large is said so, not that it is no number.
                 {"1e308", "“优惠金额”的数值超出范围（整数部分最多16位），请修改！"},
                 {"48", nullptr}};
    for (const auto& open : windows) {
        const std::unique_ptr<DocumentWindow> window = open(db);
        window->show();
        SCOPED_TRACE(window->windowTitle().toStdString());
        enter_apple_juice(*window);
        type(*window, "数量", "2");
        click(window.get(), "超级按钮2");
        // The total the discount is checked against.
        ASSERT_EQ(window->text(window->description().total_box), "48.00");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            prompts.clear();
            // The discount box is read from the window's description, since each window names it
            // its own way.
            type(*window, window->description().receipt_discount_box, c.typed, true);
            // A discount of 48, the whole total, is accepted without a message.
            EXPECT_EQ(shown_messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        }
    }
}

TEST_F(DocumentWindows, EscClosesEveryDocumentWindowAskingFirstAboutUnsavedLines) {
    const WindowOpener windows[] = {
        opener<SalesOrderWindow>(),     opener<SalesDeliveryWindow>(),  opener<SalesReturnWindow>(),
        opener<SalesQuotationWindow>(), opener<SampleDeliveryWindow>(), opener<TransferDeliveryWindow>(),
        opener<SalesExchangeWindow>(),  opener<ProductSalesWindow>(),
    };
    for (const auto& open : windows) {
        const std::unique_ptr<DocumentWindow> window = open(db);
        window->show();
        SCOPED_TRACE(window->windowTitle().toStdString());
        prompts.clear();
        // With no lines, Esc in 名称 closes the window without a question.
        QTest::keyClick(window->box("名称"), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(prompts.shown().empty());
    }

    // With a line no save has stored: asked first, kept when the clerk cancels.
    SalesOrderWindow window(db);
    window.show();
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    prompts.clear();
    // Cancel to the first Esc keeps the window; OK to the second closes it.
    prompts.answer_cancel().answer_ok();
    QTest::keyClick(window.box("名称"), Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // Exactly one question was asked.
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().back().text, unsaved_lines_question);
    QTest::keyClick(window.box("名称"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompts.pending(), 0u);
}

// Lines no save has stored ask before the delivery closes, whatever put
// them there; a stored delivery opened as it is closes at once.
TEST_F(DocumentWindows, EscAsksAboutUnsavedDeliveryLinesWhateverFilledThem) {
    for (const char* order : {"DH1", "DH2"}) {
        // Two confirmed orders of 10 boxes each.
        insert("销售订货",
               {{"销售订货单编号", order}, {"状态", "已确认"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
        insert("销售订货明细", {{"销售订货单编号", order},
                                {"商品编号", "G1"},
                                {"商品名称", "苹果汁"},
                                {"包装规格", "箱"},
                                {"数量", "10"},
                                {"单价", "24"}});
    }
    // DH2 was delivered in part: what is left is continued.
    insert("销售送货", {{"销售送货单编号", "SH2"}, {"销售订货单编号", "DH2"}, {"状态", "已处理"}, {"客户编号", "C01"}});
    // SH2 delivered 4 of DH2's 10 boxes.
    insert("销售送货明细", {{"销售送货单编号", "SH2"}, {"商品编号", "G1"}, {"包装规格", "箱"}, {"数量", "4"}});
    // SH9 is a stored pending delivery with one line.
    insert("销售送货", {{"销售送货单编号", "SH9"}, {"状态", "未处理"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
    insert("销售送货明细", {{"销售送货单编号", "SH9"}, {"商品编号", "G1"}, {"数量", "2"}, {"单价", "24"}});
    // The picker reply "ID|number" of a stored row.
    const auto id_of = [&](const char* table, const char* key, const char* number) {
        return stored(table, "ID", common::sql_eq(db, key, number)) + "|" + number;
    };
    // Registers the answer for the continuation dialog that 超级按钮9 opens.
    const auto continue_order = [] {
        testsupport::when_modal<OrderContinuationDialog>([](OrderContinuationDialog& dialog) {
            click(&dialog, "超级按钮9");
            click(&dialog, "按钮3");
        });
    };
    const auto edit_first_row = [](SalesDeliveryWindow& window) {
        const int note = window.grid().column_index("备注");
        testsupport::when_modal<common::RecordEditor>([note](common::RecordEditor& editor) {
            // The editor's boxes are indexed one below the grid columns, so 备注 at grid column note
            // is edit note - 1.
            editor.edits().at(static_cast<std::size_t>(note - 1))->setText(QStringLiteral("改"));
            editor.okButton()->click();
        });
        QTableView* view = window.grid_view();
        const QRect cell = view->visualRect(view->model()->index(0, 1));
        // A click and then a double click on row 0, column 1 opens the row in RecordEditor.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    struct Case {
        const char* how;
        std::function<void(SalesDeliveryWindow&)> fill;
        bool asks;
    };
    // Only a stored delivery opened as it is closes at once. An order taken over, a continuation
    // and a changed line each leave lines that no save stored.
    const Case cases[] = {
        {"调订单 of an order not delivered yet",
         [&](SalesDeliveryWindow& w) {
             prompts.answer_pick(id_of("销售订货", "销售订货单编号", "DH1"));
             click(&w, "按钮6");
         },
         true},
        {"订单延续",
         [&](SalesDeliveryWindow& w) {
             prompts.answer_pick(id_of("销售订货", "销售订货单编号", "DH2")).answer_ok();
             continue_order();
             click(&w, "超级按钮9");
         },
         true},
        {"a stored delivery opened",
         [&](SalesDeliveryWindow& w) {
             prompts.answer_pick(id_of("销售送货", "销售送货单编号", "SH9"));
             click(&w, "超级按钮8");
         },
         false},
        {"a stored delivery's line changed in 编辑记录",
         [&](SalesDeliveryWindow& w) {
             prompts.answer_pick(id_of("销售送货", "销售送货单编号", "SH9"));
             click(&w, "超级按钮8");
             edit_first_row(w);
             EXPECT_EQ(w.grid().cell(0, "备注"), "改");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SalesDeliveryWindow window(db);
        window.show();
        c.fill(window);
        ASSERT_GT(shown_rows(window.grid_view()), 0);
        prompts.clear();
        // Cancel to the question, so the window must stay open.
        if (c.asks) prompts.answer_cancel();
        QTest::keyClick(window.box("名称"), Qt::Key_Escape);
        if (!c.asks) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(prompts.shown().empty());
            continue;
        }
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().back().text, unsaved_lines_question);
        EXPECT_TRUE(window.isVisible());
        // OK to the second Esc closes the window.
        prompts.answer_ok();
        QTest::keyClick(window.box("名称"), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(prompts.pending(), 0u);
    }
}

// A stored document's lines show their amounts as the typed ones do, with
// two decimals.
TEST_F(DocumentWindows, AStoredDocumentsAmountsShowWithTwoDecimals) {
    struct Case {
        WindowOpener open;
        const char* form;
    };
    const Case cases[] = {{opener<SalesOrderWindow>(), "销售订货"},
                          {opener<SalesDeliveryWindow>(), "销售送货"},
                          {opener<SampleDeliveryWindow>(), "样品送货"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string key = std::string(c.form) + "单编号";
        const std::string number = std::string("OPEN-") + c.form;
        // A header and one line of 1 box at 24, with the amount stored as 24.
        insert(common::header_table_of_form(db, c.form), {{key, number}, {"状态", "未处理"}, {"客户编号", "C01"}});
        insert(common::line_table_of_form(db, c.form),
               {{key, number}, {"商品编号", "G1"}, {"数量", "1"}, {"单价", "24"}, {"金额", "24"}});
        const std::unique_ptr<DocumentWindow> window = c.open(db);
        window->show();
        prompts.answer_pick(stored(common::header_table_of_form(db, c.form), "ID", common::sql_eq(db, key, number)) +
                            "|" + number);
        click(window.get(), "超级按钮8");
        ASSERT_EQ(shown_rows(window->grid_view()), 1);
        // The stored 24 shows as 24.00, while the quantity keeps no decimals.
        EXPECT_EQ(shown_cell(window->grid_view(), 0, "金额"), "24.00");
        EXPECT_EQ(shown_cell(window->grid_view(), 0, "数量"), "1");
    }
}

// 即时提醒 ticked: the posting writes its reminder and says it was stored.
TEST_F(DocumentWindows, APostingWithItsReminderTickedSaysTheReminderWasStored) {
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    window.pages()->setCurrentIndex(0);
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    // 选择框2 is the reminder box, 即时提醒.
    window.check("选择框2")->setChecked(true);
    // The number is read before 处理, because a posting starts a new order under a new number.
    const std::string number = window.text("销售订货单编号");
    prompts.clear();
    prompts.answer_cancel(); // no print
    click(&window, "处理");
    // The reminder row is titled with the form and the number.
    EXPECT_EQ(stored("list_tx", "提醒标题", "1=1"), "销售订货：" + number);
    ASSERT_FALSE(shown_messages().empty());
    EXPECT_EQ(shown_messages().back(), "数据记录保存成功！");
    EXPECT_EQ(prompts.pending(), 0u);
}

// The question about unsaved lines carries the program's message title, as
// every other question of the library does.
TEST_F(DocumentWindows, TheUnsavedLinesQuestionIsTitledLikeTheOtherQuestions) {
    // Sets the title that every question of the program carries.
    common::set_module_message_title("销售管理");
    SalesOrderWindow window(db);
    window.show();
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    prompts.clear();
    // Cancel to the unsaved-lines question, and to the print question asked directly below.
    prompts.answer_cancel().answer_cancel();
    QTest::keyClick(window.box("名称"), Qt::Key_Escape);
    // A question asked through the library's own call, whose caption the first question's is
    // compared with.
    common::confirm_ok_cancel(&db, "是否打印销售订货单？");
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].text, unsaved_lines_question);
    EXPECT_EQ(prompts.shown()[0].caption, "销售管理");
    EXPECT_EQ(prompts.shown()[0].caption, prompts.shown()[1].caption);
}

TEST_F(DocumentWindows, AnOpenedDeliveryShowsItsStoredTextsWholeWithoutMarksAndItsDatesPadded) {
    // A 13-digit barcode and a long batch number, both of which must show whole.
    const std::string barcode = "6920000000123";
    const std::string batch = "PH-20261005-A01";
    insert("销售送货", {{"销售送货单编号", "SH9"}, {"状态", "未处理"}, {"客户编号", "C01"}, {"客户名称", "城南五金"}});
    insert("销售送货明细", {{"销售送货单编号", "SH9"},
                            {"商品编号", "G1"},
                            {"商品名称", "苹果汁"},
                            {"条形码", barcode},
                            {"产品批号", batch},
                            {"有效期至", "2026-10-05"},
                            {"单位", "箱"},
                            {"数量", "3"},
                            {"单价", "24"},
                            {"金额", "72"}});
    const std::string id = stored("销售送货", "ID", common::sql_eq(db, "销售送货单编号", "SH9"));
    SalesDeliveryWindow window(db);
    window.show();
    prompts.answer_pick(id + "|SH9");
    click(&window, "超级按钮8");
    QApplication::processEvents();
    const platform::ui::ListView* view = window.grid_view();
    ASSERT_EQ(shown_rows(view), 1);
    // The stored date shows padded to two digits per part.
    EXPECT_EQ(shown_cell(view, 0, "有效期至"), "2026-10-05");
    for (const std::string& text : {barcode, batch}) {
        const int column = window.grid().column_index(text == barcode ? "条形码" : "产品批号");
        EXPECT_EQ(shown_cell(view, 0, window.grid().column_title(column)), text);
        // Wide enough for the whole text, as the view draws it (no "…").
        EXPECT_GE(view->columnWidth(column), view->fontMetrics().horizontalAdvance(QString::fromStdString(text)))
            << text;
    }
    // An opened stored line has no picture.
    EXPECT_EQ(window.grid().picture(0), -1);

    // A line added through the panel has its dates padded too.
    enter_apple_juice(window);
    type(window, "数量", "1");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(view), 2);
    // The panel showed 2030-1-31; the grid pads it.
    EXPECT_EQ(shown_cell(view, 1, "有效期至"), "2030-01-31");
    EXPECT_EQ(shown_cell(view, 1, "生产日期"), "2026-01-05");
}

TEST_F(DocumentWindows, TheCustomerLookupLeavesAWholeHeaderAndMovesOnToTheGoods) {
    insert("客户", {{"客户编号", "C02"},
                    {"客户名称", "城北商行"},
                    {"联系人1", "王芳"},
                    {"地址1", "北街2号"},
                    {"电话1", "555-2"},
                    {"业务员", "张伟"}});
    SalesOrderWindow window(db);
    window.show();
    // The window must be active for QApplication::focusWidget to report the box that has focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    prompts.answer_pick("2|C02|城北商行");
    // The customer picker answers 城北商行 for the typed 城北.
    type(window, "客户名称", "城北", true);
    EXPECT_EQ(window.text("客户编号"), "C02");
    EXPECT_EQ(window.text("联系人"), "王芳");
    EXPECT_EQ(window.text("业务员"), "张伟");
    // The lines stay in front and the cursor goes on to the goods.
    EXPECT_EQ(window.pages()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), window.box("名称"));

    // The customer picker closes without a choice.
    prompts.answer_pick("");
    type(window, "客户名称", "没有", true);
    EXPECT_EQ(shown_messages().back(), "系统中没有此客户资料信息，请重新录入！");
    // Every customer box the lookup fills is emptied, not only the name.
    for (const char* box : {"客户编号", "客户名称", "联系人", "送货地址", "电话框", "业务员"})
        EXPECT_EQ(window.text(box), "") << box;
    EXPECT_EQ(QApplication::focusWidget(), window.box("客户名称"));
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(DocumentWindows, TheStockOutWarehouseDialogShowsItsFiguresAndIsOnlyAskedWhenStrict) {
    platform::ui::ListModel lines;
    // One line of 3 boxes of apple juice, with a 规格编号 column.
    for (const char* title : {"*", "商品编号", "商品名称", "包装规格", "规格编号", "数量"}) lines.add_column({title});
    const int row = lines.add_row("");
    lines.set_cell(row, 1, "G1");
    lines.set_cell(row, 2, "苹果汁");
    lines.set_cell(row, 3, "箱");
    lines.set_cell(row, 5, "3");
    StockOutWarehouseRequest request{"销售送货", "SH5", "未处理", &lines};
    StockOutWarehouseDialog dialog(db, request);
    dialog.show();
    QApplication::processEvents();
    const QTableView* view = dialog.lines();
    for (const char* title : {"规格编号", "库存数量", "出库数量"}) {
        const int column = dialog.lines()->list().column_index(title);
        ASSERT_GE(column, 0) << title;
        // Each of these columns ends inside the viewport.
        EXPECT_LE(view->columnViewportPosition(column) + view->columnWidth(column), view->viewport()->width()) << title;
    }
    dialog.warehouses()->setCurrentIndex(dialog.warehouses()->findText(QStringLiteral("一号仓")));
    // 取消 ends the dialog; only its figures were needed.
    click(&dialog, "取消");

    // Not strict, the stock-out gets its warehouse later: nothing is asked.
    insert("system_setup", {{"项目", "严格送货方式"}, {"设置", "N"}});
    // ModalGuard notes whether any modal window opens while it lives.
    const testsupport::ModalGuard guard;
    // When not strict, choose_stockout_warehouse confirms without a warehouse and opens no dialog.
    const StockOutWarehouseChoice choice = choose_stockout_warehouse(db, request);
    EXPECT_FALSE(guard.opened());
    EXPECT_TRUE(choice.confirmed);
    EXPECT_EQ(choice.warehouse, "");
}

TEST_F(DocumentWindows, ThePrintedOrderHeaderShowsMoneyWithTwoDecimalsAndNoEmptyOrInternalLines) {
    SalesOrderWindow window(db);
    window.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&window, "按钮1");
    enter_apple_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    click(&window, "保存");
    const std::string number = window.text("销售订货单编号");
    ASSERT_EQ(library_context().document_saved, 1);
    // The form page is built from the stored order and the columns the grid shows.
    const std::optional<platform::print::FormPage> page =
        platform::print::form_page(db, "销售订货", number, platform::print::shown_columns(window.grid()));
    ASSERT_TRUE(page);
    std::map<std::string, std::string> fields;
    for (const platform::print::FormField& field : page->fields) {
        // No header field is printed blank.
        EXPECT_FALSE(platform::text::trim(field.value).empty()) << field.label;
        fields[field.label] = field.value;
    }
    EXPECT_EQ(fields["订货总额"], "48.00");
    EXPECT_EQ(fields["客户名称"], "城南五金");
    // 利润审核 is not printed on the form.
    EXPECT_EQ(fields.count("利润审核"), 0u);
}

} // namespace
