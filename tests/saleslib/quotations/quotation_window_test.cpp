// 销售报价 driven offscreen on an installed program folder: a quotation typed
// through the line panel and confirmed with its buttons becomes the
// customer's latest price, which the order window's quote selection then
// offers first and takes into its 单价.
#include "common/data_access.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/maker/pickers.h"
#include "platform/print/form_print.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/quote_selection_dialog.h"
#include "saleslib/documents/ui/sales_order_window.h"
#include "saleslib/documents/ui/sales_quotation_window.h"
#include "saleslib/queries/customer_queries.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/goods_fixture.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

// Each test starts with customer C01 and goods G1 in stock, plus an older price of C01 for G1
// under barcode 6901-old with spec 箱.
class QuotationWindow : public testsupport::SalesGoodsFixture {
protected:
    void SetUp() override {
        SalesGoodsFixture::SetUp();
        if (HasFatalFailure()) return;
        // The contact and fax given here are what 联系人框 and 传真 show once C01 is picked.
        set_up_goods({{"联系人1", "李明"}, {"传真1", "8809"}});
        // An older price of the customer for the goods in another barcode.
        insert("cost_sale", {{"客户编号", "C01"},
                             {"商品编号", "G1"},
                             {"条形码", "6901-old"},
                             {"包装规格", "箱"},
                             {"单价", "20"},
                             {"更新日期", "2024-01-02"}});
    }
    // The customer through the picker, without filling the latest prices,
    // then G1 through its name and stock row, quoted at 30.
    void type_quotation(SalesQuotationWindow& window) {
        // Answers are consumed in the order the prompts appear: the picker takes C01's row, then
        // Cancel declines filling in the customer's latest prices.
        prompts.answer_pick("1|C01|城南五金").answer_cancel();
        click(&window, "按钮1");
        enter_apple_juice(window);
        type(window, "单价", "30");
        // 超级按钮2 adds the typed goods to the grid as a line.
        click(&window, "超级按钮2");
    }
};

TEST_F(QuotationWindow, ATypedQuotationIsConfirmedAndItsPricesBecomeTheCustomersLatest) {
    SalesQuotationWindow window(db);
    window.show();
    EXPECT_EQ(window.text("状态框"), "未确认");
    EXPECT_FALSE(window.box("数量")->isVisible());
    type_quotation(window);
    EXPECT_EQ(window.text("联系人框"), "李明");
    EXPECT_EQ(window.text("传真"), "8809");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "商品编号"), "G1");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "包装规格"), "箱");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "产品批号"), "B1");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "单价"), "30");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "单价/kg"), "2.5");
    // The spec number is the program's own key: neither shown nor printed.
    for (const std::string& title : testsupport::shown_columns(window.grid_view())) EXPECT_NE(title, "规格编号");
    // The printed form's columns are checked as well as the on-screen ones, since the two lists
    // are built separately.
    for (const platform::print::FormColumn& column : platform::print::shown_columns(window.grid()))
        EXPECT_NE(column.title, "规格编号");
    // The screenshot is only written out; nothing is asserted on it.
    window.grab().save("/tmp/sales_quotation_window.png");

    // The same goods again: Cancel adds nothing.
    enter_apple_juice(window);
    // Adding the same goods again raises a question. Cancel keeps the grid at one row.
    prompts.answer_cancel();
    click(&window, "超级按钮2");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);

    // The first answer is OK to updating the latest prices, the second Cancel to printing. A
    // pending count of zero afterwards shows both questions were asked.
    prompts.answer_ok().answer_cancel();  // update the latest prices, no print
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    // The quotation is found through customer C01; it is the only quotation this test posts.
    const std::string number = common::db_read_field_eq(db, "list_baojia", "销售报价单编号", "客户编号", "C01");
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(common::db_read_field_eq(db, "list_baojia", "状态", "销售报价单编号", number), "已确认");
    // The price is read under barcode 6901, the typed line's, not the 6901-old row from SetUp.
    EXPECT_DOUBLE_EQ(platform::text::to_number(
                         common::db_read_field_where(db, "cost_sale", "单价", common::sql_eq(db, "条形码", "6901"))),
                     30);
    // Ready for the next quotation, the customer's contact gone with it.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("客户名称框"), "");
    EXPECT_EQ(window.text("联系人框"), "");
    EXPECT_EQ(window.text("传真"), "");

    // Reopened, the confirmed quotation is read only.
    prompts.answer_pick(common::db_read_field_eq(db, "list_baojia", "ID", "销售报价单编号", number) + "|" + number);
    click(&window, "超级按钮8");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.text("状态框"), "已确认");
    // Once confirmed, the quotation can be neither confirmed nor saved again from the window.
    EXPECT_FALSE(window.button("处理")->isEnabled());
    EXPECT_FALSE(window.button("保存")->isEnabled());
}

TEST_F(QuotationWindow, EachHeaderBoxIsStoredInItsColumnAndShownAgainWhenOpened) {
    SalesQuotationWindow window(db);
    window.show();
    type_quotation(window);
    // This clicks 保存, reads back the number shown, and requires exactly one saved document. The
    // ASSERT inside the lambda ends only the lambda.
    const auto save = [&](std::string& number) {
        click(&window, "保存");
        number = window.text("报价单编号");
        ASSERT_EQ(library_context().document_saved, 1);
    };
    testsupport::HeaderRoundTripResult trip;
    // 客户编号框 is skipped, and at least six header boxes must make the round trip through
    // list_baojia.
    testsupport::expect_header_round_trip(window, db, prompts,
                                          {.table = "list_baojia",
                                           .number_column = "销售报价单编号",
                                           .skip = {"客户编号框"},
                                           .at_least = 6,
                                           .save = save},
                                          trip);
}

// 报价批量更新 at 110 % makes 9.09 a price of three decimals, 9.999: the
// new quotation that takes the customer's latest prices shows it whole and
// stores it whole, and the order window takes it whole from the quotes.
TEST_F(QuotationWindow, APriceOfThreeDecimalsIsShownAndStoredWithThem) {
    // A price and kg price of 9.09 are stored for G1, barcode 6901, batch B1. Raised by 110 %,
    // 9.09 × 1.1 gives 9.999.
    insert("cost_sale", {{"客户编号", "C01"},
                         {"商品编号", "G1"},
                         {"条形码", "6901"},
                         {"包装规格", "箱"},
                         {"产品批号", "B1"},
                         {"单价", "9.09"},
                         {"单价/kg", "9.09"},
                         {"更新日期", "2024-01-03"}});
    // This raises every C01 price at once, with today's date fixed for the update.
    PriceUpdate raise;
    raise.customer = "C01";
    raise.prices = PriceScope::all_of_customer;
    raise.percentage = "110";
    raise.today = common::DateTime{2026, 12, 15};
    ASSERT_EQ(update_customer_prices(db, raise), PriceUpdateResult::updated);
    const auto stored = [&](const std::string& table, const std::string& column) {
        return platform::text::to_number(common::db_read_field_where(
            db, table, column, common::sql_eq(db, "条形码", "6901") + " and " + common::sql_eq(db, "产品批号", "B1")));
    };
    // The kg price comes out at 9.999 as well, kept to three decimals rather than rounded.
    ASSERT_DOUBLE_EQ(stored("cost_sale", "单价/kg"), 9.999);

    SalesQuotationWindow window(db);
    window.show();
    // Here OK fills the grid with the customer's latest prices; SetUp's 6901-old row is stored
    // too.
    prompts.answer_pick("1|C01|城南五金").answer_ok(); // the latest prices filled in
    click(&window, "按钮1");
    // The line is located by barcode, since the filled grid is not relied on to hold it in any
    // particular row.
    int row = -1;
    for (int r = 0; r < shown_rows(window.grid_view()); ++r)
        if (shown_cell(window.grid_view(), r, "条形码") == "6901") row = r;
    ASSERT_GE(row, 0);
    // The price is shown with all three decimals.
    EXPECT_EQ(shown_cell(window.grid_view(), row, "单价"), "9.999");
    EXPECT_EQ(shown_cell(window.grid_view(), row, "单价/kg"), "9.999");
    click(&window, "保存");
    ASSERT_EQ(library_context().document_saved, 1) << testing::PrintToString(shown_messages());
    EXPECT_DOUBLE_EQ(stored("list_baojia_grd", "单价"), 9.999);
    EXPECT_DOUBLE_EQ(stored("list_baojia_grd", "单价/kg"), 9.999);

    SalesOrderWindow order(db);
    order.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&order, "按钮1");
    enter_apple_juice(order);
    // The handler runs when the line entry opens the quote selection for C01's G1. It selects the
    // row whose price is 9.999, compared with same_number, and takes it.
    testsupport::when_modal<QuoteSelectionDialog>([&](QuoteSelectionDialog& dialog) {
        for (int r = 0; r < shown_rows(dialog.grid()); ++r)
            if (platform::text::same_number(platform::text::to_number(shown_cell(dialog.grid(), r, "单价")), 9.999))
                dialog.grid()->list().set_current_row(r);
        dialog.chooseQuoteRow();
    });
    click(&order, "按钮3");
    EXPECT_EQ(order.text("单价"), "9.999");
}

using QuotationOffered = QuotationWindow;

// The inner block destroys the quotation window before the order window opens. The quote selection
// must then offer the new 30 price from the typed quotation first, and the order line must take
// it.
TEST_F(QuotationOffered, APostedQuotationIsOfferedAsTheNewestPrice) {
    {
        SalesQuotationWindow window(db);
        window.show();
        type_quotation(window);
        // OK updates the latest prices; Cancel declines printing.
        prompts.answer_ok().answer_cancel();
        click(&window, "处理");
    }
    SalesOrderWindow order(db);
    order.show();
    prompts.answer_pick("1|C01|城南五金");
    click(&order, "按钮1");
    enter_apple_juice(order);
    int offered = -1;
    std::string first_price;
    testsupport::when_modal<QuoteSelectionDialog>([&](QuoteSelectionDialog& dialog) {
        offered = shown_rows(dialog.grid());
        first_price = shown_cell(dialog.grid(), 0, "单价");
        dialog.grid()->list().set_current_row(0);
        dialog.chooseQuoteRow();
    });
    click(&order, "按钮3");
    // Two prices are offered: the confirmed 30 under 6901 and SetUp's 20 under 6901-old.
    EXPECT_EQ(offered, 2);
    EXPECT_DOUBLE_EQ(platform::text::to_number(first_price), 30);
    EXPECT_DOUBLE_EQ(platform::text::to_number(order.text("单价")), 30);
}

} // namespace
