// 报价选择 driven offscreen as the line entry opens it: the customer's price
// history of one goods, newest first, and the prices of the row taken
// handed back through the library context.
#include "tests/common/ui/program_home.h"

#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/quote_selection_dialog.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/view_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace saleslib;

// Reads shown or stored text as a number, so the tests compare prices independent of their
// formatting.
double num(const std::string& text) { return platform::text::to_number(text); }

class QuoteSelectionWindow : public common_windows_test::ProgramHome {
protected:
    // Four stored prices: KH01 has two for goods A and one for B, and KH02 has one for A. Each
    // test expects only the opener's customer and goods to be shown.
    void SetUp() override {
        ProgramHome::SetUp();
        write_user("管理员");
        // The context is reset so that no quote from an earlier test is seen as this test's
        // result.
        reset_library_context();
        quote("KH01", "A", "12.5", "1.25", "10瓶", "2026-11-01");
        quote("KH01", "A", "13", "1.3", "箱", "2026-12-01");
        quote("KH01", "B", "99", "9.9", "箱", "2026-12-05");
        quote("KH02", "A", "11", "", "10瓶", "2026-10-01");
    }
    void TearDown() override {
        reset_library_context();
        ProgramHome::TearDown();
    }
    // The barcode is written with the same value as the spec.
    void quote(const std::string& customer, const std::string& item, const std::string& price,
               const std::string& kg_price, const std::string& spec, const std::string& date) {
        ASSERT_TRUE(common::db_insert(db(), "cost_sale",
                                      common::sql_values(db(), "cost_sale",
                                                         {{"客户编号", customer},
                                                          {"商品编号", item},
                                                          {"单价", price},
                                                          {"单价/kg", kg_price},
                                                          {"包装规格", spec},
                                                          {"条形码", spec},
                                                          {"更新日期", date}})))
            << db().last_error();
    }
    // The opener's part: the three in-fields set, the out-fields emptied.
    static void open_for(const std::string& customer, const std::string& item) {
        saleslib::QuoteSelection& q = library_context().quote;
        // The quote is emptied first, so any price found afterwards was handed back by this
        // opening of the dialog.
        q = {};
        q.customer_number = customer;
        q.item_number = item;
        q.item_name = "矿泉水";
        // The dialog runs modally; handlers registered with when_modal beforehand act on it while
        // it is open.
        open_quote_selection_dialog(nullptr);
    }
    static std::vector<std::string> shown_prices(const QTableView* grid) {
        std::vector<std::string> prices;
        for (int row = 0; row < testsupport::shown_rows(grid); ++row)
            prices.push_back(testsupport::shown_cell(grid, row, "单价"));
        return prices;
    }
    // The button is found by object name; if it is missing, the test fails rather than clicking
    // nothing.
    static void click(QWidget* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(QuoteSelectionWindow, TheCustomersHistoryOfTheGoodsIsShownNewestFirstAndTheTakenRowHandedBack) {
    std::vector<std::string> prices, columns;
    bool picker_enabled = true;
    QString customer, item, name;
    testsupport::when_modal<QuoteSelectionDialog>([&](QuoteSelectionDialog& dialog) {
        customer = dialog.customerBox()->text();
        item = dialog.findChild<QLineEdit*>(QStringLiteral("编号"))->text();
        name = dialog.findChild<QLineEdit*>(QStringLiteral("名称"))->text();
        picker_enabled = dialog.findChild<QPushButton*>(QStringLiteral("按钮1"))->isEnabled();
        prices = shown_prices(dialog.grid());
        columns = testsupport::shown_columns(dialog.grid());
        // The first row is KH01's 2026-12-01 quote, the newest. Goods B's price of 99 is not
        // shown.
        EXPECT_EQ(testsupport::shown_cell(dialog.grid(), 0, "包装规格"), "箱");
        EXPECT_EQ(testsupport::shown_cell(dialog.grid(), 0, "报价日期").rfind("2026", 0), 0u);
        // A double click on the older row takes it.
        QTableView* view = dialog.grid();
        // Row 1 holds the older 12.5 quote. A single click selects it and the double click takes
        // it.
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // A dialog still open means the row was not taken. Rejecting it lets the modal call
        // return, so the test can go on.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "a double click did not take the row";
            dialog.reject();
        }
    });
    open_for("KH01", "A");
    EXPECT_EQ(customer, QStringLiteral("KH01"));
    EXPECT_EQ(item, QStringLiteral("A"));
    EXPECT_EQ(name, QStringLiteral("矿泉水"));
    // The customer picker is disabled when the opener supplied the customer.
    EXPECT_FALSE(picker_enabled);
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(num(prices[0]), 13);
    EXPECT_EQ(num(prices[1]), 12.5);
    EXPECT_EQ(columns, (std::vector<std::string>{"*", "单价", "单位", "单价/规格", "包装规格", "产品批号", "生产日期",
                                                 "有效期至", "报价日期"}));
    const saleslib::QuoteSelection& q = library_context().quote;
    // The values handed back are those of the 12.5 row: its 单价/kg of 1.25 comes back as
    // unit_price_spec, with spec 10瓶.
    EXPECT_EQ(num(q.unit_price), 12.5);
    EXPECT_EQ(num(q.unit_price_spec), 1.25);
    EXPECT_EQ(q.package_spec, "10瓶");
}

TEST_F(QuoteSelectionWindow, WithoutHistoryNothingCanBeTakenAndTheOpenerSeesNoPrice) {
    int rows = -1;
    bool still_open = false;
    testsupport::when_modal<QuoteSelectionDialog>([&](QuoteSelectionDialog& dialog) {
        rows = testsupport::shown_rows(dialog.grid());
        // With no rows, 超级按钮9 takes nothing and the dialog stays open, so it is closed with its
        // close button.
        click(&dialog, "超级按钮9");
        still_open = dialog.isVisible();
        dialog.closeButton()->click();
    });
    open_for("KH03", "A");
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(still_open);
    // The price stays as open_for emptied it.
    EXPECT_EQ(library_context().quote.unit_price, "");
}

TEST_F(QuoteSelectionWindow, AnotherCustomerTypedIntoTheBoxShowsThatCustomersPrices) {
    // This answer is consumed when Return in the customer box opens the picker for "红星". It picks
    // KH02.
    prompter_.answer_pick("7|KH02|红星超市|");
    std::vector<std::string> before, after;
    testsupport::when_modal<QuoteSelectionDialog>([&](QuoteSelectionDialog& dialog) {
        before = shown_prices(dialog.grid());
        dialog.customerBox()->setText(QStringLiteral("红星"));
        QTest::keyClick(dialog.customerBox(), Qt::Key_Return);
        after = shown_prices(dialog.grid());
        dialog.grid()->list().set_current_row(0);
        click(&dialog, "超级按钮9");
    });
    // With an empty customer, nothing is shown until one is picked.
    open_for("", "A");
    EXPECT_EQ(before.size(), 0u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(num(after[0]), 11);
    // The only prompt shown was the picker.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(num(library_context().quote.unit_price), 11);
    // KH02's row has an empty kg price, so unit_price_spec is handed back empty.
    EXPECT_EQ(library_context().quote.unit_price_spec, "");
}

TEST_F(QuoteSelectionWindow, AFailedConnectionIsSaidAndNothingIsChosen) {
    write_connection_settings(true);
    // The guard records whether any modal dialog opened; here none may.
    testsupport::ModalGuard guard;
    open_for("KH01", "A");
    EXPECT_FALSE(guard.opened());
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, connection_failed_text);
    EXPECT_EQ(library_context().quote.unit_price, "");
}

} // namespace
