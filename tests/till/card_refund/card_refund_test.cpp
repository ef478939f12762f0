// A sale paid by a member's stored-value card, returned: the card gets back
// what it paid (first, never more than it paid less what earlier returns
// paid back to it), the rest is paid in cash; the card's balance moves in the
// return's own transaction, once, also when two tills return at once; the
// hand-over counts the card refund as a card refund, not as cash paid out.
// Sales are paid through the real pay command on real databases.
#include "common/data_access.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/list_view.h"
#include "tests/support/at_once.h"
#include "tests/support/write_faults.h"
#include "tests/till/admin/admin_fixture.h"
#include "tests/till/returns/returns_fixture.h"
#include "tests/till/support/transaction_watch.h"
#include "till/admin/hand_over.h"
#include "till/admin/hand_over_shift.h"
#include "till/admin/restart.h"
#include "till/checkout/sale_screen.h"
#include "till/returns/ui/sales_return_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <map>
#include <thread>

namespace returns_test {
namespace {

using pay_test::Payment;
using till::PaymentMethod;

// What one return takes back: goods and quantity.
using Taken = std::vector<std::pair<pay_test::Goods, double>>;

// Fixture helpers make a member's sale, return chosen goods from it with the routines the return
// window uses, and read back the refund's payment rows and the total credited to cards. Tests that
// check balance() against 500 set 帐户金额 to 500 first, where they need it.
class CardRefundTest : public ReturnsFixture {
protected:
    void SetUp() override {
        ReturnsFixture::SetUp();
        // If the base set-up failed fatally there is no usable database, so the cash-back update
        // is skipped.
        if (HasFatalFailure()) return;
        // No cash-back: a return of a member's sale proposes 0.00 of it, and
        // the scripted cashier takes that.
        run("update [会员] set [返]=0");
    }

    // A member's sale of biscuits 4 (20.00) and water 2 (5.00) paid so.
    std::string card_sale(const Payment& payment, bool member = true) {
        // pay_with sets how the next sold call is paid, so it must come first. The sale totals
        // 25.00 (20.00 + 5.00).
        pay_with(payment);
        // Returns the sale's number; callers treat an empty number as a failed sale.
        return sold({{biscuits, 4}, {water, 2}}, member);
    }

    // The return of `taken` from the sale, through the routines the window calls.
    till::ReturnPosting give_back(const std::string& sale, const Taken& taken) {
        till::ReturnScreen screen = loaded_return(sale);
        // A non-empty 销售退货标签6 means posting will prompt for a number, so the answer 0 is queued
        // for that prompt before posting.
        if (!screen.销售退货标签6.empty()) prompts.answer_number(0);
        platform::ui::ListModel& grid = screen.框;
        // Rows are walked from last to first so that remove_row does not shift rows not yet
        // visited. A row whose 商品编号 is in taken gets that quantity (the last match wins). Every
        // other row, and any row given 0, is removed, so the return covers only what was taken.
        for (int row = grid.row_count() - 1; row >= 0; --row) {
            double quantity = 0;
            for (const auto& [goods, n] : taken)
                if (grid.cell(row, "商品编号") == goods.item) quantity = n;
            if (quantity > 0) grid.set_cell(row, "数量", platform::text::number_text(quantity));
            else grid.remove_row(row);
        }
        // The result carries ok, the refund split by method, and the refund's checkout number for
        // refund_payments.
        return till::post_sales_return(screen, db);
    }

    // The refund's payments: method, amount and card.
    std::vector<Row> refund_payments(const std::string& checkout_number) {
        std::vector<Row> picked;
        // Keeps only method, amount and member of each 客户结帐_tk row for this checkout, in the order
        // of_checkout returns them, so a whole list can be compared with the expected one.
        for (const Row& row : of_checkout("客户结帐_tk", checkout_number))
            picked.push_back(money_row(row, {"收付方式", "付款金额", "会员编号"}));
        return picked;
    }
    double card_refunds_stored() {
        // Sums every 储值卡 refund row in the table, not just one refund's rows. This is why tests
        // that loop over cases clear 客户结帐_tk between them.
        return num(one("select sum([付款金额]) as [n] from [客户结帐_tk] where [收付方式]='储值卡'").at("n"));
    }
};

// ---- the refund split, over one or two returns --------------------------------------

struct SplitCase {
    const char* name;
    Payment payment;
    // Amount the sale took from the card; the balance after the sale is 500 less this.
    double card_paid;
    std::vector<Taken> returns;
    // Card and cash refund expected for each return, in order; element n goes with returns[n].
    std::vector<std::pair<double, double>> card_and_cash;   // per return
};

TEST_F(CardRefundTest, TheCardGetsBackWhatItPaidFirstAndTheRestIsPaidInCash) {
    // Combined payments give cash, card and voucher in that order. In "part card part cash" (cash
    // 10, card 15), the first return of 10.00 goes wholly to the card. The second return of 15.00
    // gives the card the 5 it has left and 10 in cash. In "card part below the first return", the
    // card gets its 5 and the other 20 is cash.
    const std::vector<SplitCase> cases = {
        {"card, returned whole", {PaymentMethod::Card}, 25, {{{biscuits, 4}, {water, 2}}}, {{25, 0}}},
        {"card, returned in two parts",
         {PaymentMethod::Card},
         25,
         {{{biscuits, 2}}, {{biscuits, 2}, {water, 2}}},
         {{10, 0}, {15, 0}}},
        {"part card part cash, in two parts",
         {PaymentMethod::Combined, "10", "15", "0"},
         15,
         {{{biscuits, 2}}, {{biscuits, 2}, {water, 2}}},
         {{10, 0}, {5, 10}}},
        {"card part below the first return",
         {PaymentMethod::Combined, "20", "5", "0"},
         5,
         {{{biscuits, 4}, {water, 2}}},
         {{5, 20}}},
        {"cash sale stays cash", {PaymentMethod::Cash}, 0, {{{biscuits, 4}, {water, 2}}}, {{0, 25}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The balance is reset each case, so the arithmetic always starts from 500.
        run("update [会员] set [帐户金额]=500");
        const std::string sale = card_sale(c.payment);
        ASSERT_FALSE(sale.empty());
        EXPECT_DOUBLE_EQ(balance(), 500 - c.card_paid);
        // The sale names the card it took the money from.
        if (c.card_paid > 0) {
            // The sale must leave exactly one 储值卡 row in 客户结帐_sk, naming the member. The return
            // credits the member found there.
            const std::vector<Row> card_rows =
                rows("select * from [客户结帐_sk] where " + common::sql_eq(db, "客户结帐单编号", sale) +
                     " and [收付方式]='储值卡'");
            ASSERT_EQ(card_rows.size(), 1u);
            EXPECT_EQ(card_rows[0].at("会员编号"), member_number);
            EXPECT_DOUBLE_EQ(num(card_rows[0].at("收款金额")), c.card_paid);
        }
        // Running expected balance: the balance after the sale, plus each card refund as it posts.
        double on_card = 500 - c.card_paid;
        for (std::size_t n = 0; n < c.returns.size(); ++n) {
            SCOPED_TRACE("return " + std::to_string(n + 1));
            // Cleared each return, so message_texts holds only this return's closing message.
            prompts.clear();
            const till::ReturnPosting posted = give_back(sale, c.returns[n]);
            ASSERT_TRUE(posted.ok) << testing::PrintToString(message_texts());
            const auto [card, cash] = c.card_and_cash[n];
            EXPECT_DOUBLE_EQ(posted.card_refund, card);
            EXPECT_DOUBLE_EQ(posted.cash_refund, cash);
            on_card += card;
            EXPECT_DOUBLE_EQ(balance(), on_card);

            std::vector<Row> expected;
            // The sale's own 结帐方式 becomes the method of a refund in which the card never took
            // part.
            const std::string sale_method = checkout(sale).at("结帐方式");
            if (card > 0)
                expected.push_back({{"收付方式", "储值卡"},
                                    {"付款金额", platform::text::number_text(card)},
                                    {"会员编号", member_number}});
            // A cash row is expected when cash is paid, or when nothing went to the card, so each
            // refund expects at least one row. Its method is 现金 when the card was in the sale, and
            // otherwise the sale's 结帐方式.
            if (cash > 0 || card == 0)
                expected.push_back({{"收付方式", card > 0 || c.card_paid > 0 ? "现金" : sale_method},
                                    {"付款金额", platform::text::number_text(cash)},
                                    {"会员编号", ""}});
            EXPECT_EQ(refund_payments(posted.checkout_number), expected);
            const std::string closing =
                "客户退货操作处理完毕！\r\n实际应付退货帐款：" + platform::text::money_text(card + cash) + "元";
            // With a card part the message names the member and adds a cash line, even when the
            // cash is 0.00; without one it is only the total.
            EXPECT_EQ(message_texts(),
                      std::vector<std::string>{card > 0 ? closing + "\r\n其中退回储值卡(" + member_number + ")：" +
                                                              platform::text::money_text(card) + "元\r\n其中现金：" +
                                                              platform::text::money_text(cash) + "元"
                                                        : closing});
        }
        // Never more to the card than it paid.
        EXPECT_DOUBLE_EQ(balance(), 500);
        // Over all the returns, the stored card refunds add up to exactly what the card paid.
        EXPECT_DOUBLE_EQ(card_refunds_stored(), c.card_paid);
        // Clearing the refunds keeps card_refunds_stored to this case's rows.
        run("delete from [客户结帐_tk]");
    }
}

// ---- every part by its own method ----------------------------------------------------

// A part of a refund: its method and amount.
using Part = std::pair<std::string, double>;

struct MethodCase {
    const char* name;
    Payment payment;
    std::vector<Taken> returns;
    std::vector<std::vector<Part>> refunds;   // per return: card first, then voucher, then cash
};

TEST_F(CardRefundTest, EachPartOfTheSaleGoesBackByItsOwnMethod) {
    // In "voucher above the first part" (cash 5, voucher 20), the first 10.00 goes to the voucher.
    // The second 15.00 takes the remaining 10 in vouchers and 5 in cash.
    const std::vector<MethodCase> cases = {
        {"cash and voucher, returned whole",
         {PaymentMethod::Combined, "15", "", "10"},
         {{{biscuits, 4}, {water, 2}}},
         {{{"代金券", 10}, {"现金", 15}}}},
        {"cash and voucher, in two parts",
         {PaymentMethod::Combined, "15", "", "10"},
         {{{biscuits, 2}}, {{biscuits, 2}, {water, 2}}},
         {{{"代金券", 10}}, {{"现金", 15}}}},
        {"voucher above the first part, in two parts",
         {PaymentMethod::Combined, "5", "", "20"},
         {{{biscuits, 2}}, {{biscuits, 2}, {water, 2}}},
         {{{"代金券", 10}}, {{"代金券", 10}, {"现金", 5}}}},
        {"card, voucher and cash, returned whole",
         {PaymentMethod::Combined, "5", "12", "8"},
         {{{biscuits, 4}, {water, 2}}},
         {{{"储值卡", 12}, {"代金券", 8}, {"现金", 5}}}},
        {"voucher, part returned", {PaymentMethod::Voucher}, {{{biscuits, 2}}}, {{{"代金券", 10}}}},
        {"cash, part returned", {PaymentMethod::Cash}, {{{biscuits, 2}}}, {{{"现金", 10}}}},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [帐户金额]=500");
        const std::string sale = card_sale(c.payment);
        ASSERT_FALSE(sale.empty());
        for (std::size_t n = 0; n < c.returns.size(); ++n) {
            SCOPED_TRACE("return " + std::to_string(n + 1));
            prompts.clear();
            const till::ReturnPosting posted = give_back(sale, c.returns[n]);
            ASSERT_TRUE(posted.ok) << testing::PrintToString(message_texts());
            std::vector<Row> expected;
            // operator[] yields 0 for methods a case leaves out, so the checks below compare
            // absent methods with 0.
            std::map<std::string, double> by_method;
            for (const auto& [method, amount] : c.refunds[n]) {
                expected.push_back({{"收付方式", method},
                                    {"付款金额", platform::text::number_text(amount)},
                                    {"会员编号", method == "储值卡" ? member_number : ""}});
                by_method[method] = amount;
            }
            EXPECT_EQ(refund_payments(posted.checkout_number), expected);
            EXPECT_DOUBLE_EQ(posted.card_refund, by_method["储值卡"]);
            EXPECT_DOUBLE_EQ(posted.voucher_refund, by_method["代金券"]);
            EXPECT_DOUBLE_EQ(posted.cash_refund, by_method["现金"]);
            // The cashier is told what leaves the drawer.
            const auto money = [](double amount) { return platform::text::money_text(amount) + "元"; };
            std::string closing = "客户退货操作处理完毕！\r\n实际应付退货帐款：" +
                                  money(by_method["储值卡"] + by_method["代金券"] + by_method["现金"]);
            if (by_method["储值卡"] > 0)
                closing += "\r\n其中退回储值卡(" + std::string(member_number) + ")：" + money(by_method["储值卡"]);
            if (by_method["代金券"] > 0) closing += "\r\n其中代金券：" + money(by_method["代金券"]);
            // The cash line is added only when a card or voucher took part, even for 0.00. A
            // cash-only refund shows just the total.
            if (by_method["储值卡"] > 0 || by_method["代金券"] > 0)
                closing += "\r\n其中现金：" + money(by_method["现金"]);
            EXPECT_EQ(message_texts(), std::vector<std::string>{closing});
        }
        // 500 holds for every case: sales that used no card never touched the balance.
        EXPECT_DOUBLE_EQ(balance(), 500);
    }
}

// A card part whose card cannot be credited (a receipt taken before
// receipts named their card, or a member since removed) goes back in cash,
// and the check of the refund against what the sale took lets it.
TEST_F(CardRefundTest, ACardPartWhoseCardIsUnknownOrGoneGoesBackInCash) {
    // The first change clears the card's 会员编号 on every 储值卡 receipt row; the second deletes the
    // member outright.
    const std::pair<const char*, std::string> cases[] = {
        {"the receipt names no card", "update [客户结帐_sk] set [会员编号]='' where [收付方式]='储值卡'"},
        {"the member is gone", "delete from [会员] where " + common::sql_eq(db, "会员编号", member_number)},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        const std::string sale = card_sale({PaymentMethod::Card});
        ASSERT_FALSE(sale.empty());
        // The change comes after the sale, so the sale still takes from the card and only the
        // return meets the missing card.
        run(change);
        prompts.clear();
        const till::ReturnPosting posted = give_back(sale, {{biscuits, 4}, {water, 2}});
        ASSERT_TRUE(posted.ok) << testing::PrintToString(message_texts());
        // All 25.00 goes out as 现金 with no member, and the card part counts toward the cash refund
        // instead.
        EXPECT_EQ(refund_payments(posted.checkout_number),
                  (std::vector<Row>{{{"收付方式", "现金"}, {"付款金额", "25"}, {"会员编号", ""}}}));
        EXPECT_DOUBLE_EQ(posted.card_refund, 0);
        EXPECT_DOUBLE_EQ(posted.cash_refund, 25);
    }
}

// ---- the hand-over ------------------------------------------------------------------

// The slip's "label: amount元" lines, by label.
std::map<std::string, double> slip_amounts(const std::vector<std::string>& lines) {
    std::map<std::string, double> amounts;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(": ");
        const std::size_t unit = line.rfind("元");
        // Only lines that end in 元 count; 元 takes three bytes in UTF-8, hence unit + 3. The
        // operator line, whose colon is full-width, and the shift-time line are skipped. A
        // repeated label keeps its last amount.
        if (colon == std::string::npos || unit == std::string::npos || unit + 3 != line.size()) continue;
        // Takes the text between ": " and 元, e.g. 33.50 from "现金金额: 33.50元".
        amounts[line.substr(0, colon)] = platform::text::to_number(line.substr(colon + 2, unit - colon - 2));
    }
    return amounts;
}

struct HandOverCase {
    const char* name;
    Payment payment;
    Taken taken;
    // 销售, 现金, 储值卡, 代金券, 退货, 储值卡退, 代金券退, 已出, 应出, 返现抹零, 入款, 应交现金
    till::ShiftTotals totals;
};

TEST_F(CardRefundTest, TheHandOverCountsACardRefundAsACardRefundNotAsCashPaidOut) {
    // First case: card 25 plus crisps 8 in cash make sales of 33. Returning 10 to the card and 8
    // in cash gives 退货 18, 已出 8 and 入款 33 - 18 = 15, and the drawer holds 8 - 8 = 0. Second case:
    // cash 18 and card 15 come in. The refund is 15 to the card plus 10 and 8 in cash, so 已出 is 18
    // and 入款 is 0.
    const std::vector<HandOverCase> cases = {
        // A crisps sale in cash (8.00) beside each: returned whole in cash.
        {"card sale, part returned",
         {PaymentMethod::Card},
         {{biscuits, 2}},
         {33, 8, 25, 0, 18, 10, 0, 8, 18, 0, 15, 0}},
        {"part card part cash, returned whole",
         {PaymentMethod::Combined, "10", "15", "0"},
         {{biscuits, 4}, {water, 2}},
         {33, 18, 15, 0, 33, 15, 0, 18, 33, 0, 0, 0}},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [帐户金额]=500");
        const std::string card = card_sale(c.payment);
        // Default payment for the crisps sale, which the case comment calls cash.
        pay_with({});
        const std::string cash = sold({{crisps, 1}});
        ASSERT_TRUE(give_back(card, c.taken).ok);
        ASSERT_TRUE(give_back(cash, {{crisps, 1}}).ok);

        // Totals are read for the cashier's login, which made every sale and return here.
        const till::ShiftTotals totals = till::read_shift_totals(db, db::cashier_login);
        EXPECT_DOUBLE_EQ(totals.销售金额, c.totals.销售金额);
        EXPECT_DOUBLE_EQ(totals.现金金额, c.totals.现金金额);
        EXPECT_DOUBLE_EQ(totals.储值卡额, c.totals.储值卡额);
        EXPECT_DOUBLE_EQ(totals.代金券额, c.totals.代金券额);
        EXPECT_DOUBLE_EQ(totals.退货金额, c.totals.退货金额);
        EXPECT_DOUBLE_EQ(totals.储值卡退额, c.totals.储值卡退额);
        EXPECT_DOUBLE_EQ(totals.代金券退额, c.totals.代金券退额);
        EXPECT_DOUBLE_EQ(totals.已出款额, c.totals.已出款额);
        EXPECT_DOUBLE_EQ(totals.应出款额, c.totals.应出款额);
        EXPECT_DOUBLE_EQ(totals.返现抹零额, c.totals.返现抹零额);
        EXPECT_DOUBLE_EQ(totals.入款金额, c.totals.入款金额);
        // The drawer holds what came in in cash less what went out of it.
        EXPECT_DOUBLE_EQ(totals.应交现金, c.totals.应交现金);

        // Carried, the card refund enters the ledger as the refund's payment.
        const till::CarryResult carried = till::carry_forward_shift(db);
        EXPECT_EQ(carried.failed, 0);
        // Only the 销售退货 rows of jcb_sk are summed; they must equal the whole refund, card part
        // included.
        const Row refund = one("select sum([实付帐款]) as [n] from [jcb_sk] where [结帐类型]='销售退货'");
        EXPECT_DOUBLE_EQ(num(refund.at("n")), c.totals.退货金额);
        // Every table the shift wrote is cleared, so the next case's totals start from nothing.
        for (const char* table : {"客户结帐", "客户结帐_sk", "客户结帐_skxm", "客户结帐_tk", "客户结帐_tkxm", "jcb_sk",
                                  "销售退货", "销售退货明细"})
            run(std::string("delete from [") + table + "]");
    }
}

struct DrawerCase {
    const char* name;
    Payment payment;
    Taken taken;
    double paid_out;   // 已出款额
    double cash_due;   // 应交现金
};

// Only a refund paid in cash leaves the drawer; the slip's other identities
// hold for every method.
TEST_F(CardRefundTest, TheDrawerFigureCountsOnlyRefundsPaidInCash) {
    // In "part returned in vouchers", cash 15 and voucher 10 come in. The 10.00 returned all goes
    // back as vouchers, so nothing leaves the drawer and 15 is still due.
    const std::vector<DrawerCase> cases = {
        {"voucher sale, voucher refund", {PaymentMethod::Voucher}, {{biscuits, 4}, {water, 2}}, 0, 0},
        {"cash sale, cash refund", {PaymentMethod::Cash}, {{biscuits, 4}, {water, 2}}, 25, 0},
        {"card sale, card refund", {PaymentMethod::Card}, {{biscuits, 4}, {water, 2}}, 0, 0},
        {"cash and voucher, returned whole",
         {PaymentMethod::Combined, "15", "", "10"},
         {{biscuits, 4}, {water, 2}},
         15,
         0},
        {"cash and voucher, part returned in vouchers",
         {PaymentMethod::Combined, "15", "", "10"},
         {{biscuits, 2}},
         0,
         15},
    };
    for (const DrawerCase& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [帐户金额]=500");
        const std::string sale = card_sale(c.payment);
        ASSERT_TRUE(give_back(sale, c.taken).ok);

        const till::ShiftTotals totals = till::read_shift_totals(db, db::cashier_login);
        EXPECT_DOUBLE_EQ(totals.已出款额, c.paid_out);
        EXPECT_DOUBLE_EQ(totals.应交现金, c.cash_due);
        // Identities that hold for every method: takings by method add up to 销售; 入款 is 销售 less 退货
        // and 返现抹零; the cash due is cash taken less cash paid out and 返现抹零.
        EXPECT_NEAR(totals.现金金额 + totals.储值卡额 + totals.代金券额, totals.销售金额, 1e-9);
        EXPECT_NEAR(totals.销售金额 - totals.退货金额 - totals.返现抹零额, totals.入款金额, 1e-9);
        EXPECT_NEAR(totals.现金金额 - totals.已出款额 - totals.返现抹零额, totals.应交现金, 1e-9);
        const double in_vouchers =
            num(one("select sum([付款金额]) as [n] from [客户结帐_tk] where [收付方式]='代金券'").at("n"));
        // A refund splits into cash out, card and vouchers. The voucher part is read from 客户结帐_tk,
        // which the clean-up below empties for each case.
        EXPECT_NEAR(totals.已出款额 + totals.储值卡退额 + in_vouchers, totals.退货金额, 1e-9);
        EXPECT_NEAR(totals.代金券退额, in_vouchers, 1e-9);
        for (const char* table :
             {"客户结帐", "客户结帐_sk", "客户结帐_skxm", "客户结帐_tk", "客户结帐_tkxm", "销售退货", "销售退货明细"})
            run(std::string("delete from [") + table + "]");
    }
}

// A shift of cash sales (one rounded), a card sale returned whole to the
// card and a cash sale returned in cash: the box and the printed slip show
// the card's takings and its refunds, and every line adds up; the cash to
// hand over is what the drawer holds.
TEST_F(CardRefundTest, TheHandOverSlipShowsTheCardsTakingsAndRefundsAndItsLinesAddUp) {
    run("update [会员] set [帐户金额]=500");
    pay_with({});
    ASSERT_FALSE(sold({{biscuits, 3}}).empty());                            // 15.00 cash
    // This sale's rounding gives the slip's 返现抹零额 of 0.50.
    pay_with({PaymentMethod::Cash, "", "", "", "0.5"});
    ASSERT_FALSE(sold({{crisps, 1}, {water, 1}}).empty());                  // 10.50, 10.00 taken in cash
    const std::string card = card_sale({PaymentMethod::Card});              // 25.00 from the card
    pay_with({});
    const std::string cash = sold({{crisps, 1}});                           // 8.00 cash
    ASSERT_TRUE(give_back(card, {{biscuits, 4}, {water, 2}}).ok);           // 25.00 back to the card
    ASSERT_TRUE(give_back(cash, {{crisps, 1}}).ok);                         // 8.00 out of the drawer
    ASSERT_DOUBLE_EQ(balance(), 500);

    till::SaleScreen screen;
    screen.operator_number = "0001";
    screen.till_number = "3";
    admin_test::RecordingPrinter printer;
    // hand_over_shift ends the program; here that throws ProgramEnded, which EXPECT_THROW catches.
    const platform::ui::EndProgramThrows ends;
    // A stub starter that reports success, so no other program really starts; it is unset
    // afterwards.
    till::set_program_starter([](const std::string&) { return true; });
    prompts.clear();
    // Confirms the hand-over box when it is shown.
    prompts.answer_ok();
    EXPECT_THROW(till::hand_over_shift(screen, db, printer), platform::ui::ProgramEnded);
    till::set_program_starter({});

    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().front().caption, "交班小票");
    ASSERT_EQ(printer.printed.size(), 1u);
    const std::vector<std::string>& lines = printer.printed[0].lines;
    ASSERT_GT(lines.size(), 4u);
    // The slip prints the box's text after its head, line for line.
    const std::vector<std::string> body(lines.begin() + 4, lines.end());
    std::string box;
    for (const std::string& line : body) box += (box.empty() ? "" : "\r\n") + line;
    EXPECT_EQ(box, prompts.shown().front().text);
    // One operator line, twelve amount lines and one shift-time line.
    ASSERT_EQ(body.size(), 14u);
    EXPECT_EQ(body.front(), "操作员(收银员)：" + std::string(db::cashier_login));
    EXPECT_EQ(body.back().rfind("当班时间: ", 0), 0u);
    const std::vector<std::string> shown(body.begin() + 1, body.end() - 1);
    // 销售 58.50 = 15 + 10.50 + 25 + 8, and cash 33.50 is all of it but the card's 25. Refunds of 33
    // = 25 to the card + 8 paid out.
    EXPECT_EQ(shown, (std::vector<std::string>{"现金金额: 33.50元", "退货金额: 33.00元", "储值卡额: 25.00元",
                                               "入款金额: 25.00元", "代金券额: 0.00元", "已出款额: 8.00元",
                                               "销售金额: 58.50元", "应出款额: 33.00元", "储值卡退额: 25.00元",
                                               "代金券退额: 0.00元", "返现抹零额: 0.50元", "应交现金: 25.00元"}));

    std::map<std::string, double> at = slip_amounts(body);
    EXPECT_NEAR(at["现金金额"] + at["储值卡额"] + at["代金券额"], at["销售金额"], 1e-9);
    EXPECT_NEAR(at["已出款额"] + at["储值卡退额"] + at["代金券退额"], at["退货金额"], 1e-9);
    EXPECT_NEAR(at["销售金额"] - at["退货金额"] - at["返现抹零额"], at["入款金额"], 1e-9);
    EXPECT_NEAR(at["现金金额"] - at["已出款额"] - at["返现抹零额"], at["应交现金"], 1e-9);
    // Cash due plus card and voucher takings net of their refunds gives 入款: 25 + 25 - 25 + 0 - 0 =
    // 25.
    EXPECT_NEAR(at["应交现金"] + at["储值卡额"] - at["储值卡退额"] + at["代金券额"] - at["代金券退额"], at["入款金额"],
                1e-9);
    // The drawer: 15 + 10 + 8 taken in, 8 paid out.
    EXPECT_NEAR(at["应交现金"], 25, 1e-9);
}

// ---- two tills at once --------------------------------------------------------------

struct TwoTillsCase {
    const char* name;
    Payment payment;     // of a sale of biscuits 4 (20.00)
    double card_paid;
    Taken each;          // what each till returns
    int posted;          // returns that go through
    double credited;     // to the card in all
};

TEST_F(CardRefundTest, TwoTillsReturningOneCardSaleAtOnceCreditTheCardOnceForWhatCameBack) {
    // In "card sale, each returns the whole sale" only one of the two returns can go through, and
    // the card gets 20 once. In "card 12 cash 8", the first till credits 10. The second finds 2
    // left on the card and pays its other 8 in cash, 12 in all.
    const std::vector<TwoTillsCase> cases = {
        {"card sale, each returns half", {PaymentMethod::Card}, 20, {{biscuits, 2}}, 2, 20},
        {"card sale, each returns the whole sale", {PaymentMethod::Card}, 20, {{biscuits, 4}}, 1, 20},
        // The till that comes second finds 2.00 left on the card, the rest in cash.
        {"card 12 cash 8, each returns half", {PaymentMethod::Combined, "8", "12", "0"}, 12, {{biscuits, 2}}, 2, 12},
    };
    for (const TwoTillsCase& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [帐户金额]=500");
        pay_with(c.payment);
        const std::string sale = sold({{biscuits, 4}}, true);
        ASSERT_DOUBLE_EQ(balance(), 500 - c.card_paid);

        // One prompter answers both tills' prompts and collects their messages for the failure
        // text.
        EveryTillAgrees answers;
        const platform::ui::PrompterScope scope(answers);
        bool posted[2] = {false, false};
        till::ReturnScreen screens[2];
        // Both wait on the sale's delivery inside their returns before either
        // gets it.
        const testsupport::Overlap overlap =
            testsupport::run_overlapping(test_db.connection_text(), delivery_row(sale), 2, [&](int n) {
                return testsupport::AtOnce{[&, n](platform::db::Database& connection) {
                                               load_return(screens[n], connection, sale,
                                                           platform::text::number_text(c.each.front().second));
                                           },
                                           [&, n](platform::db::Database& connection) {
                                               posted[n] = till::post_sales_return(screens[n], connection).ok;
                                           }};
            });
        ASSERT_EQ(overlap.failure, "");

        // The return count, the 销售退货 row count and the balance must agree on how many returns went
        // through.
        EXPECT_EQ(int(posted[0]) + int(posted[1]), c.posted) << testing::PrintToString(answers.messages());
        EXPECT_EQ(count("销售退货"), c.posted);
        EXPECT_DOUBLE_EQ(balance(), 500 - c.card_paid + c.credited);
        EXPECT_DOUBLE_EQ(card_refunds_stored(), c.credited);
        // Only the return tables are cleared; the next case makes a fresh sale.
        for (const char* table : {"销售退货", "销售退货明细", "客户结帐_tk"})
            run(std::string("delete from [") + table + "]");
    }
}

// ---- a write failing part way -------------------------------------------------------

TEST_F(CardRefundTest, AWriteFailingAnywhereInTheReturnLeavesTheCardAsItWas) {
    const std::string sale = card_sale({PaymentMethod::Card});
    // The screen is loaded once and posted again on every pass, so each attempt starts from the
    // same return.
    till::ReturnScreen screen = loaded_return(sale);
    const std::vector<std::string> written = {"会员",         "setup_biaodan", "setup_biaodan_z", "销售退货",
                                              "销售退货明细", "商品入库",      "商品入库明细",    "客户结帐",
                                              "客户结帐明细", "客户结帐_skxm", "客户结帐_sk",     "客户结帐_tkxm",
                                              "客户结帐_tk",  "shop_num_hp",   "jcb_shop_hp",     "list_log"};
    ASSERT_TRUE(testsupport::install_write_faults(db, written)) << db.last_error();
    const double before = balance();
    const long long refunds_before = count("客户结帐_tk");
    // Records what is shown while a transaction is open; after the loop none of it may have been
    // shown inside one.
    testsupport::TransactionWatch watch(prompts, db, error_dialogs);
    int n = 1;
    // Pass n makes the n-th write fail, posts, then sets 0 to turn faults off before the checks
    // read anything. The loop stops at the first n beyond the last write, when posting succeeds;
    // 200 caps it.
    for (;; ++n) {
        ASSERT_LT(n, 200);
        prompts.clear();
        // Each posting asks again for the number, so the answer is queued on every pass.
        prompts.answer_number(0);
        error_dialogs.clear();
        ASSERT_TRUE(testsupport::fail_write_at(db, n)) << db.last_error();
        const till::ReturnPosting posted = till::post_sales_return(screen, db);
        ASSERT_TRUE(testsupport::fail_write_at(db, 0)) << db.last_error();
        if (posted.ok) break;
        SCOPED_TRACE("write " + std::to_string(n));
        // After any failed write, the balance, the refund rows and the return rows are as before,
        // no closing message is shown, and an error dialog is.
        EXPECT_DOUBLE_EQ(balance(), before);
        EXPECT_EQ(count("客户结帐_tk"), refunds_before);
        EXPECT_EQ(count("销售退货"), 0);
        EXPECT_FALSE(shown("客户退货操作处理完毕"));
        EXPECT_FALSE(error_dialogs.empty());
    }
    // The return makes more than ten writes, so failures were tried at more than ten points.
    EXPECT_GT(n, 10);
    EXPECT_DOUBLE_EQ(balance(), 500);
    // Only the final successful posting credited the card: 485 + 15 would not pass, the whole 25
    // went back once.
    EXPECT_DOUBLE_EQ(card_refunds_stored(), 25);
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{});
}

// ---- the return window --------------------------------------------------------------

void press(QWidget* target, int key) {
    // The key is delivered synchronously and pending events are processed, so its effects are
    // visible before the next check.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

TEST_F(CardRefundTest, TheReturnWindowTellsTheCashierWhatWentToTheCardAndWhatInCash) {
    // Cash 10 and card 15, so the card is at 485 before the return.
    const std::string sale = card_sale({PaymentMethod::Combined, "10", "15", "0"});
    ASSERT_DOUBLE_EQ(balance(), 485);
    prompts.clear();
    prompts.answer_number(0);
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    window.show();
    QApplication::processEvents();
    // The widgets are found by object name; if either is missing, the test stops before using it.
    auto* number_box = window.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
    auto* lines = window.findChild<platform::ui::ListView*>(QStringLiteral("框"));
    ASSERT_NE(number_box, nullptr);
    ASSERT_NE(lines, nullptr);
    number_box->setFocus();
    number_box->setText(QString::fromStdString(sale));
    // Return in the number box loads the sale's two lines into the grid.
    press(number_box, Qt::Key_Return);
    ASSERT_EQ(lines->model()->rowCount(), 2);
    window.grab().save(QStringLiteral("/tmp/card_refund_return_window.png"));

    // F5 posts the return and closes the window, then shows the split: 15.00 to the card and 10.00
    // in cash.
    press(lines, Qt::Key_F5);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(message_texts(),
              std::vector<std::string>{"客户退货操作处理完毕！\r\n实际应付退货帐款：25.00元\r\n"
                                       "其中退回储值卡(" +
                                       std::string(member_number) + ")：15.00元\r\n其中现金：10.00元"});
    EXPECT_DOUBLE_EQ(balance(), 500);
}

} // namespace
} // namespace returns_test
