// One tender, booked once and checked before it is stored: each method
// paid exactly, above, below and with a part below zero through the pay
// command, read back from the stored money rows, the card's balance and the
// hand-over's 应交现金; a posting whose money rows do not hold (a tender the
// window would refuse, a refund above what the sale took by a method)
// refused with nothing stored; and the cash-back a gift redemption hands
// over booked as cash that left the drawer. On real databases.
#include "tests/till/returns/returns_fixture.h"
#include "till/admin/hand_over.h"
#include "till/posting/tender.h"

#include <map>
#include <optional>

namespace returns_test {
namespace {

using pay_test::Payment;
using till::PaymentCheck;
using till::PaymentMethod;

class TenderTest : public ReturnsFixture {
protected:
    PaymentCheck offered = PaymentCheck::Confirmed;
    std::string change_shown;   // the change label at OK

    void SetUp() override {
        ReturnsFixture::SetUp();
        if (HasFatalFailure()) return;
        // No cash-back at the till: the drawer holds what the tender left.
        run("update [会员] set [返]=0,[帐户金额]=500");
    }

    // The payment window for the next pay: the cashier types the parts and
    // presses OK once; a refused OK is followed by 退出[F4].
    void offer(const Payment& p) {
        till::set_payment_window([this, p](till::SaleScreen& screen) {
            till::PaymentState& state = screen.payment;
            till::PaymentForm form = till::open_payment(state, screen.member_selected, screen.会员编号,
                                                        till::receipt_settings().打印收银小票);
            form.payment_window_loading = 0;
            till::choose_payment_method(form, state, p.method);
            const auto type = [&](till::PaymentBox box, const std::string& text) {
                if (text.empty()) return;
                form.box(box) = text;
                till::payment_box_changed(form, state, box);
            };
            type(till::PaymentBox::Tendered, p.tendered);
            type(till::PaymentBox::Card, p.card);
            type(till::PaymentBox::Voucher, p.voucher);
            offered = till::confirm_payment(form, state, db);
            change_shown = form.销售付款标签5;
            return state.payment_confirmed;
        });
    }

    double cash_due() { return till::read_shift_totals(db, db::cashier_login).应交现金; }

    // The receipts of a stored checkout by method.
    std::map<std::string, double> receipts(const std::string& number) {
        std::map<std::string, double> by_method;
        for (const Row& row : of_checkout("客户结帐_sk", number))
            by_method[row.at("收付方式")] += num(row.at("收款金额"));
        return by_method;
    }
};

// ---- each method, exact, above, below and with a part below zero ---------------------

struct MethodCase {
    const char* name;
    Payment payment;                         // on a sale of 18.00, with the member
    PaymentCheck check;
    std::map<std::string, double> receipts;  // stored, by method
    double change;                           // shown at OK and handed back out of the cash
};

TEST_F(TenderTest, EachMethodBooksWhatTheWindowShowsAndTheDrawerHoldsOnlyTheCashKept) {
    const std::vector<MethodCase> cases = {
        {"cash exact", {PaymentMethod::Cash, "18"}, PaymentCheck::Confirmed, {{"现金", 18}}, 0},
        {"cash above", {PaymentMethod::Cash, "20"}, PaymentCheck::Confirmed, {{"现金", 18}}, 2},
        {"cash below", {PaymentMethod::Cash, "17"}, PaymentCheck::Shortfall, {}, 0},
        {"cash below zero", {PaymentMethod::Cash, "-18"}, PaymentCheck::BelowZero, {}, 0},
        {"voucher exact", {PaymentMethod::Voucher, "18"}, PaymentCheck::Confirmed, {{"代金券", 18}}, 0},
        // The 2.00 the window showed as change was never booked.
        {"voucher above", {PaymentMethod::Voucher, "20"}, PaymentCheck::VoucherAboveDue, {}, 0},
        {"voucher below", {PaymentMethod::Voucher, "10"}, PaymentCheck::Shortfall, {}, 0},
        {"voucher below zero", {PaymentMethod::Voucher, "-5"}, PaymentCheck::BelowZero, {}, 0},
        {"card exact", {PaymentMethod::Card, "18"}, PaymentCheck::Confirmed, {{"储值卡", 18}}, 0},
        {"card above", {PaymentMethod::Card, "20"}, PaymentCheck::CardAboveDue, {}, 0},
        {"card below", {PaymentMethod::Card, "10"}, PaymentCheck::Shortfall, {}, 0},
        // The card was credited 10.00 and 28.00 booked as cash.
        {"card below zero", {PaymentMethod::Combined, "28", "-10"}, PaymentCheck::BelowZero, {}, 0},
        {"combined exact",
         {PaymentMethod::Combined, "5", "10", "3"},
         PaymentCheck::Confirmed,
         {{"现金", 5}, {"代金券", 3}, {"储值卡", 10}},
         0},
        {"combined above in cash",
         {PaymentMethod::Combined, "20", "", ""},
         PaymentCheck::Confirmed,
         {{"现金", 18}, {"代金券", 0}, {"储值卡", 0}},
         2},
        // Change out of the cash handed over beside a voucher (refused
        // once as "代金券额不能大于0.00元").
        {"combined cash and voucher with change from the cash",
         {PaymentMethod::Combined, "10", "", "10"},
         PaymentCheck::Confirmed,
         {{"现金", 8}, {"代金券", 10}, {"储值卡", 0}},
         2},
        // The card part as typed, a tenth of a cent in: booked and debited
        // alike (the card row once said 10.01 and the card lost 10.00).
        {"combined card part typed to a tenth of a cent",
         {PaymentMethod::Combined, "4.99", "10.005", "3"},
         PaymentCheck::Confirmed,
         {{"现金", 4.99}, {"代金券", 3}, {"储值卡", 10.01}},
         0},
        // Booked 现金 -122.00 with the voucher's 140.00.
        {"combined voucher above", {PaymentMethod::Combined, "0", "", "140"}, PaymentCheck::VoucherAboveDue, {}, 0},
        {"combined below", {PaymentMethod::Combined, "5", "", "3"}, PaymentCheck::Shortfall, {}, 0},
        // The card was debited 100.00 and 现金 -82.00 booked: stored value
        // left as cash.
        {"combined cash below zero", {PaymentMethod::Combined, "-82", "100"}, PaymentCheck::BelowZero, {}, 0},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double balance_before = balance();
        const double cash_before = cash_due();
        const long long checkouts_before = count("客户结帐");
        offer(c.payment);
        till::SaleScreen screen = sale({{water, 4}, {crisps, 1}});
        attach_member(screen);
        const bool stored = pay(screen);
        EXPECT_EQ(offered, c.check);
        EXPECT_EQ(stored, c.check == PaymentCheck::Confirmed);
        EXPECT_TRUE(error_dialogs.empty());
        if (!stored) {
            EXPECT_EQ(count("客户结帐"), checkouts_before);
            EXPECT_DOUBLE_EQ(balance(), balance_before);
            EXPECT_DOUBLE_EQ(cash_due(), cash_before);
            continue;
        }
        const std::string number = checkout_numbers().back();
        EXPECT_EQ(receipts(number), c.receipts);
        const auto part = [&](const char* method) {
            const auto found = c.receipts.find(method);
            return found == c.receipts.end() ? 0.0 : found->second;
        };
        // The change shown is the cash handed over less the cash booked.
        EXPECT_EQ(change_shown, till::yuan_text(c.change));
        EXPECT_NEAR(balance_before - balance(), part("储值卡"), 1e-9);
        // The drawer holds the cash kept, nothing of the card or the voucher.
        EXPECT_NEAR(cash_due() - cash_before, part("现金"), 1e-9);
        const Row header = checkout(number);
        EXPECT_DOUBLE_EQ(num(header.at("实收帐款")), 18);
        EXPECT_DOUBLE_EQ(num(header.at("应收帐款")), 18);
    }
}

// ---- the check before the pay writes ---------------------------------------------------

struct FaultCase {
    const char* name;
    const char* method;                  // the checkout's 结帐方式
    std::optional<till::Tender> tender;  // as the pay is handed it (none: never confirmed)
    const char* change;                  // as the window told the cashier
};

// A payment the window no longer lets through, or whose change differs
// from what its parts make, handed to the pay as it stands: the posting is
// refused as a fault (error log and the storage-failure dialog), nothing is
// stored and the card keeps its balance.
TEST_F(TenderTest, APayWhoseMoneyRowsDoNotMakeItsTenderIsRefusedAndNothingIsStored) {
    using till::Tender;
    const FaultCase cases[] = {
        {"cash below zero beside the card", "联合结帐", Tender{PaymentMethod::Combined, 18, -82, 100}, "0.00"},
        {"card part below zero", "联合结帐", Tender{PaymentMethod::Combined, 18, 28, -10}, "0.00"},
        {"voucher above the amount due", "代金券", Tender{PaymentMethod::Voucher, 18, 0, 0, 20}, "2.00"},
        {"combined voucher above the amount due", "联合结帐", Tender{PaymentMethod::Combined, 18, 0, 0, 140}, "122.00"},
        {"card and voucher together above the amount due", "联合结帐", Tender{PaymentMethod::Combined, 18, 0, 10, 10},
         "2.00"},
        {"change shown that the cash does not make", "现金", Tender{PaymentMethod::Cash, 18, 20}, "0.00"},
        {"short", "现金", Tender{PaymentMethod::Cash, 18, 10}, "-8.00"},
        {"no such method", "支票", Tender{PaymentMethod::Cash, 18, 18}, "0.00"},
        {"a method other than the tender's", "现金", Tender{PaymentMethod::Card, 18, 0, 18}, "0.00"},
        {"never confirmed", "现金", std::nullopt, "0.00"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        error_dialogs.clear();
        const double balance_before = balance();
        const long long rows_before =
            count("客户结帐") + count("客户结帐_sk") + count("销售送货") + count("jcb_shop_hp");
        till::SaleScreen screen = sale({{water, 4}, {crisps, 1}});
        attach_member(screen);
        till::load_checkout_money_grids(screen, db);
        till::PaymentState& payment = screen.payment;
        payment.payment_method = c.method;
        payment.tender = c.tender;
        payment.change_amount = c.change;
        payment.received_total = payment.receivable_total;
        payment.payment_confirmed = 1;
        EXPECT_FALSE(till::store_paid_sale(screen, db).ok);
        EXPECT_EQ(error_dialogs.size(), 1u);
        EXPECT_EQ(count("客户结帐") + count("客户结帐_sk") + count("销售送货") + count("jcb_shop_hp"), rows_before);
        EXPECT_DOUBLE_EQ(balance(), balance_before);
    }
    // The same sale paid as the window confirms it is stored.
    error_dialogs.clear();
    offer({PaymentMethod::Combined, "5", "10", "3"});
    till::SaleScreen screen = sale({{water, 4}, {crisps, 1}});
    attach_member(screen);
    EXPECT_TRUE(pay(screen));
    EXPECT_TRUE(error_dialogs.empty());
}

// ---- the check before a return writes --------------------------------------------------

// A return pays back by each method at most what the sale took by it less
// what the earlier returns paid back by it. A sale whose cash receipt holds
// only 10.00 of its 25.00: a return of everything would pay out 25.00 in
// cash and is refused with nothing stored; 10.00 is paid back, and then
// nothing more in cash.
TEST_F(TenderTest, AReturnNeverPaysBackByAMethodMoreThanTheSaleTookByIt) {
    offer({PaymentMethod::Cash});
    const std::string sale = sold({{biscuits, 4}, {water, 2}});
    run("update [客户结帐_sk] set [收款金额]=10 where " + common::sql_eq(db, "客户结帐单编号", sale));
    // A return of the biscuits alone.
    const auto give_back = [&](const std::string& quantity) {
        till::ReturnScreen screen = loaded_return(sale);
        platform::ui::ListModel& grid = screen.框;
        for (int row = grid.row_count() - 1; row >= 0; --row)
            if (grid.cell(row, "商品编号") == biscuits.item) grid.set_cell(row, "数量", quantity);
            else grid.remove_row(row);
        return till::post_sales_return(screen, db);
    };
    const double stock_before = stock("shop_num_hp", biscuits.item);
    const long long returns_before = count("销售退货");

    error_dialogs.clear();
    till::ReturnScreen whole = loaded_return(sale);
    EXPECT_FALSE(till::post_sales_return(whole, db).ok);
    EXPECT_EQ(error_dialogs.size(), 1u);
    EXPECT_EQ(count("销售退货"), returns_before);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), stock_before);

    error_dialogs.clear();
    const till::ReturnPosting two = give_back("2");
    ASSERT_TRUE(two.ok);
    EXPECT_DOUBLE_EQ(two.cash_refund, 10);
    EXPECT_TRUE(error_dialogs.empty());
    EXPECT_FALSE(give_back("1").ok);
    EXPECT_EQ(error_dialogs.size(), 1u);
    EXPECT_EQ(count("销售退货"), returns_before + 1);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), stock_before + 2);
}

// ---- cash handed over outside a sale ---------------------------------------------------

// A sale of 13.00 in cash without the member; the member redeems it later
// and is handed the cash-back of its two lines, 3.00: the hand-over counts
// 10.00 in the drawer, the cash-out is carried into the ledger, and a
// second redemption of the same sale hands over and books nothing more.
TEST_F(TenderTest, TheCashBackARedemptionHandsOverIsBookedAsCashThatLeftTheDrawer) {
    run("update [会员] set [返]=1.5");
    offer({PaymentMethod::Cash});
    const std::string sale = sold({{crisps, 1}, {biscuits, 1}});
    ASSERT_DOUBLE_EQ(cash_due(), 13);

    const auto redeem = [&] {
        till::GiftScreen screen;
        till::reset_gift_window(screen);
        screen.销售单编号 = sale;
        till::load_sale_for_gifts(screen, db);
        till::set_gift_member_box(screen, db, true);
        screen.会员编号 = member_number;
        till::sign_in_gift_member(screen, db);
        prompts.clear();
        EXPECT_TRUE(till::redeem_gifts(screen, db));
        return prompts.messages().empty() ? std::string() : prompts.messages().back().text;
    };
    const std::string told = redeem();
    EXPECT_NE(told.find("应付返现额：3.00元"), std::string::npos) << told;

    const till::ShiftTotals totals = till::read_shift_totals(db, db::cashier_login);
    EXPECT_DOUBLE_EQ(totals.返现抹零额, 3);
    EXPECT_DOUBLE_EQ(totals.应交现金, 10);
    EXPECT_DOUBLE_EQ(totals.销售金额, 13);
    const std::vector<Row> cash_outs =
        rows("select * from [客户结帐] where " + common::sql_eq(db, "结帐类型", till::cash_out_kind));
    ASSERT_EQ(cash_outs.size(), 1u);
    const Row& cash_out = cash_outs[0];
    EXPECT_EQ(cash_out.at("货单编号"), sale);
    EXPECT_EQ(cash_out.at("状态"), "已结帐");
    EXPECT_EQ(cash_out.at("操作员"), db::cashier_login);
    EXPECT_EQ(cash_out.at("会员编号"), member_number);
    EXPECT_EQ(cash_out.at("客户编号"), checkout(sale).at("客户编号"));
    const std::vector<Row> paid = of_checkout("客户结帐_tk", cash_out.at("客户结帐单编号"));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].at("收付方式"), "现金");
    EXPECT_DOUBLE_EQ(num(paid[0].at("付款金额")), 3);

    // Redeemed again: the cash-back was handed over already.
    const std::string again = redeem();
    EXPECT_EQ(again.find("应付返现额"), std::string::npos) << again;
    EXPECT_EQ(rows("select * from [客户结帐] where " + common::sql_eq(db, "结帐类型", till::cash_out_kind)).size(), 1u);
    EXPECT_DOUBLE_EQ(cash_due(), 10);

    // Carried, the cash paid out enters the customer's ledger.
    EXPECT_EQ(till::carry_forward_shift(db).failed, 0);
    EXPECT_DOUBLE_EQ(num(one("select sum([实付帐款]) as [n] from [jcb_sk] where " +
                             common::sql_eq(db, "结帐单编号", cash_out.at("客户结帐单编号")))
                             .at("n")),
                     3);
}

} // namespace
} // namespace returns_test
