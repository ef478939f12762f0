// What follows the stored sale: the receipt as printtamode says, the
// stock-out note as printchuku says, the cash drawer after a receipt, and
// every one of them - with the money rows' summaries, the rounding record,
// the cash-back collection and the last-sale summary - under the number the
// sale was stored with, also when another till stored a sale under the
// number this till showed.
#include "tests/till/posting/pay/pay_fixture.h"

namespace pay_test {
namespace {

using till::PaymentMethod;

class PayPrintTest : public PayFixture {
protected:
    std::string stock_out_of(const std::string& checkout_number) {
        const std::string delivery = checkout(checkout_number).at("货单编号");
        return one("select [出库单编号] from [商品出库] where " + common::sql_eq(db, "凭证单号", delivery))
            .at("出库单编号");
    }
};

TEST_F(PayPrintTest, ReceiptAndStockOutPrintsFollowTheSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> printchuku;    // nullopt: no entry
        std::optional<std::string> printtamode;
        bool receipt;
        std::vector<std::string> jobs;            // "checkout" / "receipt" / "stock-out"
        bool drawer;
    };
    const std::vector<Case> cases = {
        {"nothing asked", std::nullopt, std::nullopt, false, {}, false},
        {"printchuku 1", "1", std::nullopt, false, {"stock-out"}, false},
        {"printchuku 1.0", "1.0", std::nullopt, false, {"stock-out"}, false},
        {"printchuku 2", "2", std::nullopt, false, {}, false},
        {"printchuku 0", "0", std::nullopt, false, {}, false},
        {"printtamode 1: the checkout form, then the drawer", std::nullopt, "1", true, {"checkout"}, true},
        {"printtamode 0: the small receipt", std::nullopt, "0", true, {"receipt"}, true},
        {"printtamode empty: the small receipt", std::nullopt, "", true, {"receipt"}, true},
        {"no printtamode, with printchuku", "1", std::nullopt, true, {"receipt", "stock-out"}, true},
        {"printtamode 1 with printchuku", "1", "1", true, {"checkout", "stock-out"}, true},
        {"printtamode 1 without a receipt", std::nullopt, "1", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home + "/sysset.ini");
        sysset("possale", "uscossowe", "1");
        sysset("vascossigin", "vascossport", "COM1");
        sysset("vascasboin", "casboport", "COM2");
        if (c.printchuku) sysset("possale", "printchuku", *c.printchuku);
        if (c.printtamode) sysset("possale", "printtamode", *c.printtamode);
        till::load_device_settings();
        clear_prints();
        drawer_bytes();

        till::SaleScreen screen = sale({{water, 2}, {crisps, 1}});
        pay_with({.receipt = c.receipt});
        ASSERT_TRUE(pay(screen));
        const std::string number = checkout_numbers().back();

        std::set<std::string> expected;
        for (const std::string& job : c.jobs) {
            if (job == "checkout") expected.insert("客户结帐-" + number + ".pdf");
            if (job == "receipt") expected.insert("打印-" + number + ".pdf");
            if (job == "stock-out") expected.insert("商品出库-" + stock_out_of(number) + ".pdf");
        }
        EXPECT_EQ(printed(), expected);
        EXPECT_EQ(drawer_bytes(), c.drawer ? drawer_opened() : "");
    }
}

TEST_F(PayPrintTest, EveryStepAfterPostingUsesTheStoredNumber) {
    umbrella_with_water();
    sysset("possale", "printchuku", "1");
    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});   // 10.00
    attach_member(screen);
    screen.销售商品列表框1.set_current_row(0);   // the display shows the last line, not the selected one
    const std::string preview = screen.单据编号;

    // Another till shows the same preview and stores its sale first.
    Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    till::SaleScreen other_screen = sale({{crisps, 1}});
    ASSERT_EQ(other_screen.单据编号, preview);
    pay_with({});
    ASSERT_TRUE(till::pay_current_sale(other_screen, other, nullptr));
    ASSERT_EQ(checkout_numbers(), std::vector<std::string>{preview});
    const std::vector<Row> others_receipts = of_checkout("客户结帐_sk", preview);
    ASSERT_EQ(others_receipts.size(), 1u);
    clear_prints();
    display_bytes();

    pay_with({.method = PaymentMethod::Combined, .tendered = "5", .card = "4.5", .rounding = "0.50", .receipt = true});
    ASSERT_TRUE(pay(screen));
    const std::vector<std::string> numbers = checkout_numbers();
    ASSERT_EQ(numbers.size(), 2u);
    const std::string& number = numbers[1];
    ASSERT_NE(number, preview);
    const std::string delivery = checkout(number).at("货单编号");

    // The money rows carry the stored numbers, and none of the other till's
    // rows was loaded into this sale.
    const std::string sale_summary = "销售结帐单编号：" + number;
    const std::vector<Row> receipts = of_checkout("客户结帐_sk", number);
    ASSERT_EQ(receipts.size(), 4u);   // 现金, 代金券, 储值卡, rounding in 现金
    for (const Row& row : receipts) EXPECT_EQ(row.at("摘要"), sale_summary);
    const std::vector<Row> receivables = of_checkout("客户结帐_skxm", number);
    ASSERT_EQ(receivables.size(), 1u);
    EXPECT_EQ(receivables[0].at("摘要"), "销售送货单编号：" + delivery);
    EXPECT_EQ(num(receivables[0].at("应收金额")), 10);
    std::vector<std::string> payables, payments;
    for (const Row& row : of_checkout("客户结帐_tkxm", number))
        payables.push_back(row.at("应付款项") + "/" + row.at("摘要"));
    for (const Row& row : of_checkout("客户结帐_tk", number)) payments.push_back(row.at("摘要"));
    EXPECT_EQ(payables, (std::vector<std::string>{"销售返现/客户结帐单编号：" + number, "销售抹零/" + sale_summary}));
    EXPECT_EQ(payments, (std::vector<std::string>{"客户结帐单编号：" + number, sale_summary}));
    EXPECT_EQ(of_checkout("客户结帐_sk", preview).size(), others_receipts.size());
    EXPECT_EQ(of_checkout("客户结帐_sk", preview)[0].at("摘要"), "销售结帐单编号：" + preview);

    // The rounding record, the cash-back collection and the gift issue.
    EXPECT_EQ(of_checkout("客户结帐_ml", number).size(), 1u);
    EXPECT_TRUE(of_checkout("客户结帐_ml", preview).empty());
    EXPECT_EQ(of_checkout("客户结帐_fx", number).size(), 1u);
    EXPECT_TRUE(of_checkout("客户结帐_fx", preview).empty());
    EXPECT_EQ(rows("select * from [商品赠品] where " + common::sql_eq(db, "客户结帐单编号", number)).size(), 1u);
    EXPECT_NEAR(balance(), 500 - 4.5, 1e-9);

    // The prints, the display and the last-sale summary.
    EXPECT_EQ(printed(),
              (std::set<std::string>{"打印-" + number + ".pdf", "商品出库-" + stock_out_of(number) + ".pdf"}));
    EXPECT_EQ(display_bytes(), display_of("5.00;10.00;5;0.00"));
    EXPECT_EQ(drawer_bytes(), drawer_opened());
    EXPECT_EQ(screen.上一单据标签1, "上一单号：" + number);
    EXPECT_TRUE(error_dialogs.empty());
}

} // namespace
} // namespace pay_test
