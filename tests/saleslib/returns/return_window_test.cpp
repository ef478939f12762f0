// 销售退货 driven offscreen on an installed program folder: a delivery taken
// over shows what is left of each line after earlier returns, a line
// deleted, the return posted through the real buttons, and the same
// delivery offering only what is still left.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/print/form_print.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/ui/sales_return_window.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/env_setting.h"
#include "tests/support/installed_folder.h"
#include "tests/support/pdf_text.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

// Fixture that seeds one processed delivery and an earlier return of it, so every test starts from
// a delivery that is already partly returned.
class ReturnWindow : public testsupport::SalesWindowFixture {
protected:
    // Seeds customer C01 and delivery SH1 with G1 at 3 × 24 and G2 at 2 × 10. It adds return TH0,
    // which took one G1, and a 1.5 discount row keyed by SH1.
    void SetUp() override {
        SalesWindowFixture::SetUp();
        // The rows below need the database the base SetUp opens, so a fatal failure there stops
        // the seeding.
        if (HasFatalFailure()) return;
        insert("客户", {{"客户编号", "C01"}, {"客户名称", "城南五金"}});
        insert("销售送货", {{"销售送货单编号", "SH1"},
                            {"状态", "已处理"},
                            {"客户编号", "C01"},
                            {"客户名称", "城南五金"},
                            {"电话", "8801"}});
        line("销售送货明细", "销售送货单编号", "SH1", "G1", "苹果汁", "3", "24");
        line("销售送货明细", "销售送货单编号", "SH1", "G2", "橙汁", "2", "10");
        // An earlier return of the delivery (the till's, say) took one G1.
        insert("销售退货", {{"销售退货单编号", "TH0"}, {"状态", "已处理"}, {"销售送货单编号", "SH1"}});
        line("销售退货明细", "销售退货单编号", "TH0", "G1", "苹果汁", "1", "24");
        insert("list_sk_skyh", {{"货单编号", "SH1"}, {"优惠金额", "1.5"}});
    }
    // Writes one detail row of a delivery or return. The barcode is "69" plus the item code, and
    // the amount is the whole-number product of quantity and price, for example "3" and "24" give
    // 72. std::stoi reads only the integer part and throws on a non-numeric string.
    void line(const char* table, const char* key, const char* number, const char* item, const char* name,
              const char* quantity, const char* price) {
        insert(table, {{key, number},
                       {"商品编号", item},
                       {"商品名称", name},
                       {"条形码", std::string("69") + item},
                       {"单位", "箱"},
                       {"包装规格", "箱"},
                       {"规格编号", "GG"},
                       {"数量", quantity},
                       {"单价", price},
                       {"金额", std::to_string(std::stoi(quantity) * std::stoi(price))}});
    }
    // The picker answer used to take the delivery over is "ID|number", so the row's ID is read
    // back from the database.
    std::string delivery_id() {
        return common::db_read_field_where(db, "销售送货", "ID", common::sql_eq(db, "销售送货单编号", "SH1"));
    }
};

TEST_F(ReturnWindow, ATakenOverDeliveryShowsWhatIsLeftAndIsReturnedThroughTheButtons) {
    SalesReturnWindow window(db);
    window.show();
    EXPECT_EQ(window.text("状态"), "未处理");

    // The answer is queued before the click because 按钮3 opens a picker that consumes it.
    prompts.answer_pick(delivery_id() + "|SH1");
    click(&window, "按钮3");
    EXPECT_EQ(window.text("销售送货单编号"), "SH1");
    EXPECT_EQ(window.text("客户名称"), "城南五金");
    EXPECT_EQ(window.text("电话"), "8801");
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "商品编号"), "G1");
    // G1 shows 2, which is 3 delivered minus 1 returned by TH0. G2 is untouched at 2.
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "数量"), "2");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "数量"), "2");
    // 2 × 24 + 2 × 10 = 68.00.
    EXPECT_EQ(window.text("退货总额"), "68.00");
    // The 1.5 comes from the list_sk_skyh row keyed by SH1.
    EXPECT_EQ(window.text("编辑框2"), "1.5");
    // The screenshot is saved for inspection only and nothing is asserted on it.
    window.grab().save("/tmp/sales_return_window.png");

    // Only the apple juice comes back: the orange juice row is deleted.
    window.grid().set_current_row(1);
    // With only G1 left, the total drops to 2 × 24 = 48.00.
    click(&window, "超级按钮4");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.text("退货总额"), "48.00");

    prompts.answer_pick("1|一号仓||").answer_cancel().answer_cancel();  // warehouse, per line, no print
    click(&window, "处理");
    // Zero pending means every queued answer was consumed, in the order queued.
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    // TH0 also matches SH1 and 已处理, but it was stored without a 客户编号, so the customer condition
    // leaves only the new return.
    const std::string number = common::db_read_field_where(db, "销售退货", "销售退货单编号",
                                                           common::sql_eq(db, "销售送货单编号", "SH1") + " and " +
                                                               common::sql_eq(db, "状态", "已处理") + " and " +
                                                               common::sql_eq(db, "客户编号", "C01"));
    ASSERT_FALSE(number.empty()) << testing::PrintToString(shown_messages());
    // The stock-in takes its 分仓 from the warehouse picked in the first answer.
    EXPECT_EQ(common::db_read_field_eq(db, "商品入库", "分仓", "凭证单号", number), "一号仓");
    EXPECT_EQ(common::db_read_field_eq(db, "客户结帐", "状态", "货单编号", number), "待结帐");
    // After posting, the window empties its grid and returns to 未处理.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("状态"), "未处理");

    // Taken over again: the apple juice is all back, the orange juice is left.
    prompts.answer_pick(delivery_id() + "|SH1");
    click(&window, "按钮3");
    // G1 has now come back 1 + 2 = 3 of 3, so only G2 is offered.
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "商品编号"), "G2");

    // More than is left is refused by the posting and stays on screen.
    window.grid().set_cell(0, "数量", "3");
    prompts.clear();
    click(&window, "处理");
    // The refusal message is the only message shown, and it names the item.
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"商品[G2]的退货数量超过了销售数量，请重新核对！"});
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    // The button is enabled again, so the clerk can correct the quantity and retry.
    EXPECT_TRUE(window.button("处理")->isEnabled());
}

TEST_F(ReturnWindow, EachHeaderBoxIsStoredInItsColumnAndShownAgainWhenOpened) {
    SalesReturnWindow window(db);
    window.show();
    prompts.answer_pick(delivery_id() + "|SH1");
    click(&window, "按钮3");
    // The delivery number is the one taken over; it limits what comes back.
    const auto save = [&](std::string& number) {
        click(&window, "保存");
        number = window.text("销售退货单编号");
        ASSERT_EQ(library_context().document_saved, 1) << testing::PrintToString(shown_messages());
    };
    testsupport::HeaderRoundTripResult trip;
    // The customer and delivery boxes are filled by the takeover, so the round trip leaves them
    // out. At least five other header boxes must be stored and shown again.
    ASSERT_NO_FATAL_FAILURE(testsupport::expect_header_round_trip(window, db, prompts,
                                                                  {.table = "销售退货",
                                                                   .number_column = "销售退货单编号",
                                                                   .skip = {"客户编号", "销售送货单编号"},
                                                                   .at_least = 5,
                                                                   .save = save},
                                                                  trip));
    EXPECT_EQ(common::db_read_field_eq(db, "销售退货", "销售送货单编号", "销售退货单编号", trip.number), "SH1");
    EXPECT_EQ(window.text("销售退货单编号"), trip.number);
    EXPECT_EQ(window.text("客户编号"), "C01");
    EXPECT_EQ(window.text("销售送货单编号"), "SH1");
}

// The return slip printed after the posting: the columns the grid shows
// and none it hides, each cell whole, figures as money.
TEST_F(ReturnWindow, ThePrintedReturnSlipShowsTheGridsColumnsReadably) {
    // With the printer variable unset, the slip is expected as a PDF under the folder's print
    // directory.
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.unset();
    SalesReturnWindow window(db);
    window.show();
    prompts.answer_pick(delivery_id() + "|SH1");
    click(&window, "按钮3");
    window.grid().set_current_row(1);
    click(&window, "超级按钮4");
    // The columns are read before posting because posting empties the grid.
    const std::vector<platform::print::FormColumn> shown = platform::print::shown_columns(window.grid());
    ASSERT_GT(shown.size(), 8u);

    prompts.answer_pick("1|一号仓||").answer_cancel().answer_ok();   // warehouse, per line, print
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    // Excluding TH0 by number leaves only the return posted here.
    const std::string number = common::db_read_field_where(
        db, "销售退货", "销售退货单编号", common::sql_eq(db, "销售送货单编号", "SH1") + " and [销售退货单编号]<>'TH0'");
    ASSERT_FALSE(number.empty());
    const std::string pdf = folder + "/print/销售退货-" + number + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    const std::string text = testsupport::pdftotext(pdf);
    for (const platform::print::FormColumn& column : shown)
        EXPECT_NE(text.find(column.title), std::string::npos) << column.title << " in\n" << text;
    // Columns the grid hides must not reach the slip.
    for (const char* hidden : {"规格编号", "单价/kg", "总重量"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in\n" << text;
    // The price and amount appear as money, 24.00 and 48.00.
    for (const char* cell : {"苹果汁", "69G1", "24.00", "48.00", "客户名称", "城南五金"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell << " in\n" << text;
    // The quantity as a quantity.
    EXPECT_EQ(text.find("2.00"), std::string::npos) << text;
    // The deleted orange juice row must not be printed, and no "…" may appear, so no cell is cut
    // short.
    EXPECT_EQ(text.find("橙汁"), std::string::npos) << text;
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
}

} // namespace
