// The pay command from the pay key to the next sale: the money rows of each
// way of paying, the member's cash-back and stored-value debit, rounding,
// the totals, the customer display, a cancelled payment, the member
// question and a resumed held sale.
#include "tests/till/posting/pay/pay_fixture.h"

#include "common/documents/checkout.h"
#include "common/documents/stamp.h"
#include "till/posting/posting.h"

namespace pay_test {
namespace {

using till::PaymentMethod;

const std::vector<std::string> receivable_columns{"应收款项", "应收金额", "摘要"};
const std::vector<std::string> receipt_columns{"收付方式", "收款金额", "摘要"};
const std::vector<std::string> payable_columns{"应付款项", "应付金额", "摘要"};
const std::vector<std::string> payment_columns{"收付方式", "付款金额", "摘要"};

class PayCommandTest : public PayFixture {
protected:
    std::vector<Row> money(const std::string& suffix, const std::string& number,
                           const std::vector<std::string>& columns) {
        std::vector<Row> picked;
        for (const Row& row : of_checkout(std::string("客户结帐") + suffix, number))
            picked.push_back(money_row(row, columns));
        return picked;
    }
};

TEST_F(PayCommandTest, CashSaleRoundedByHalfAYuan) {
    till::SaleScreen screen = sale({{water, 40}});   // 100.00
    ASSERT_EQ(screen.合计金额, "100.00");
    pay_with({.method = PaymentMethod::Cash, .tendered = "100", .rounding = "0.50"});

    ASSERT_TRUE(pay(screen));
    EXPECT_EQ(amount_due_at_opening, "100.00");
    EXPECT_TRUE(error_dialogs.empty());
    const std::vector<std::string> numbers = checkout_numbers();
    ASSERT_EQ(numbers.size(), 1u);
    const std::string& number = numbers[0];
    const Row header = checkout(number);
    const std::string& delivery = header.at("货单编号");
    const std::string sale_summary = "销售结帐单编号：" + number;

    EXPECT_EQ(
        money("_skxm", number, receivable_columns),
        (std::vector<Row>{{{"应收款项", "销售货款"}, {"应收金额", "100"}, {"摘要", "销售送货单编号：" + delivery}}}));
    // The rounding is received in cash on top of the lowered amount due and
    // paid back as a payable, so the receipts sum to the full amount.
    EXPECT_EQ(money("_sk", number, receipt_columns),
              (std::vector<Row>{{{"收付方式", "现金"}, {"收款金额", "99.5"}, {"摘要", sale_summary}},
                                {{"收付方式", "现金"}, {"收款金额", "0.5"}, {"摘要", sale_summary}}}));
    EXPECT_EQ(money("_tkxm", number, payable_columns),
              (std::vector<Row>{{{"应付款项", "销售抹零"}, {"应付金额", "0.5"}, {"摘要", sale_summary}}}));
    EXPECT_EQ(money("_tk", number, payment_columns),
              (std::vector<Row>{{{"收付方式", "现金"}, {"付款金额", "0.5"}, {"摘要", sale_summary}}}));
    EXPECT_EQ(num(header.at("应收帐款")), 100);
    EXPECT_EQ(num(header.at("实收帐款")), 100);
    EXPECT_EQ(num(header.at("应付帐款")), 0.5);
    EXPECT_EQ(num(header.at("实付帐款")), 0.5);
    EXPECT_EQ(header.at("状态"), "已结帐");
    EXPECT_EQ(header.at("结帐方式"), "现金");
    EXPECT_EQ(header.at("备注"), "销售抹零：0.50元");

    const std::vector<Row> rounding = of_checkout("客户结帐_ml", number);
    ASSERT_EQ(rounding.size(), 1u);
    EXPECT_EQ(num(rounding[0].at("抹零金额")), 0.5);
    EXPECT_EQ(rounding[0].at("结帐状态"), "已结帐");
    EXPECT_EQ(rounding[0].at("结帐类型"), "销售商品");
    EXPECT_EQ(rounding[0].at("营业员"), db::cashier_login);
    EXPECT_FALSE(rounding[0].at("结帐日期").empty());
    EXPECT_FALSE(rounding[0].at("结帐时间").empty());

    // The display got the last line's price, the total, the tendered
    // amount and the change; no receipt was asked for, so nothing printed
    // and the drawer stayed shut.
    EXPECT_EQ(display_bytes(), display_of("2.50;100.00;100;0.50"));
    EXPECT_EQ(drawer_bytes(), "");
    EXPECT_TRUE(printed().empty());
    EXPECT_NE(till::payment_info_popup(), nullptr);

    // The last sale is summarised and a new one begun.
    EXPECT_EQ(screen.上一单据标签1, "上一单号：" + number);
    EXPECT_EQ(screen.上一单据标签2, "合计金额：100.00");
    EXPECT_EQ(screen.销售商品列表框2.row_count(), 1);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 0);
    EXPECT_EQ(screen.应收框.row_count() + screen.实收框.row_count() + screen.应付框.row_count() +
                  screen.实付框.row_count(),
              0);
    EXPECT_EQ(screen.单据编号, common::next_document_number(db, "客户结帐"));
    EXPECT_EQ(screen.payment.rounding_amount, "");
    EXPECT_EQ(screen.payment.payment_method, "");
    EXPECT_EQ(screen.payment.payment_confirmed, 0);
}

// Each way of paying, with and without a member: the receipt rows, the
// member's cash-back rows (1.50 per line, handed over with the umbrella
// that water earns at the till), the debit of the stored-value card and the
// four totals. The sale is water 4 + crisps 1 = 18.00.
TEST_F(PayCommandTest, PaymentMethodsBookTheirRows) {
    umbrella_with_water();
    struct Case {
        const char* name;
        bool member;
        Payment payment;
        std::vector<Row> receipts;
        double debit;
        std::vector<Row> payables;    // 应付款项, 应付金额 and the summary's prefix
        double payable_total;
    };
    const Row cashback{{"应付款项", "销售返现"}, {"应付金额", "3"}, {"摘要", "客户结帐单编号："}};
    const Row rounding{{"应付款项", "销售抹零"}, {"应付金额", "0.3"}, {"摘要", "销售结帐单编号："}};
    const auto receipt = [](const char* method, const char* amount) {
        return Row{{"收付方式", method}, {"收款金额", amount}, {"摘要", "销售结帐单编号："}};
    };
    const std::vector<Case> cases = {
        {"combined without member: no card row",
         false,
         {.method = PaymentMethod::Combined, .tendered = "10", .voucher = "8"},
         {receipt("现金", "10"), receipt("代金券", "8")},
         0,
         {},
         0},
        {"combined, voucher 0.00 still booked; cash is tendered less change",
         false,
         {.method = PaymentMethod::Combined, .tendered = "20"},
         {receipt("现金", "18"), receipt("代金券", "0")},
         0,
         {},
         0},
        {"combined with member: card part debited",
         true,
         {.method = PaymentMethod::Combined, .tendered = "5", .card = "10", .voucher = "3"},
         {receipt("现金", "5"), receipt("代金券", "3"), receipt("储值卡", "10")},
         10,
         {cashback},
         3},
        {"combined with member, no card part: card row 0",
         true,
         {.method = PaymentMethod::Combined, .tendered = "18"},
         {receipt("现金", "18"), receipt("代金券", "0"), receipt("储值卡", "0")},
         0,
         {cashback},
         3},
        {"card with rounding: the lowered amount is debited",
         true,
         {.method = PaymentMethod::Card, .rounding = "0.30"},
         {receipt("储值卡", "17.7"), receipt("现金", "0.3")},
         17.7,
         {cashback, rounding},
         3.3},
        {"cash with member: cash-back, no debit",
         true,
         {.method = PaymentMethod::Cash, .tendered = "20"},
         {receipt("现金", "18")},
         0,
         {cashback},
         3},
        {"voucher without member", false, {.method = PaymentMethod::Voucher}, {receipt("代金券", "18")}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        till::SaleScreen screen = sale({{water, 4}, {crisps, 1}});
        if (c.member) attach_member(screen);
        pay_with(c.payment);
        const double balance_before = balance();
        ASSERT_TRUE(pay(screen));
        const std::string number = checkout_numbers().back();

        // The summaries carry the stored number; compare their prefixes.
        const auto with_prefix = [&](std::vector<Row> found) {
            for (Row& row : found) {
                const std::string& summary = row.at("摘要");
                EXPECT_EQ(summary.substr(summary.size() - number.size()), number) << summary;
                row["摘要"] = summary.substr(0, summary.size() - number.size());
            }
            return found;
        };
        EXPECT_EQ(with_prefix(money("_sk", number, receipt_columns)), c.receipts);
        EXPECT_EQ(with_prefix(money("_tkxm", number, payable_columns)), c.payables);
        // Every payable is paid out in cash at once.
        std::vector<Row> paid = with_prefix(money("_tk", number, payment_columns));
        ASSERT_EQ(paid.size(), c.payables.size());
        for (std::size_t i = 0; i < paid.size(); ++i) {
            EXPECT_EQ(paid[i].at("收付方式"), "现金");
            EXPECT_EQ(paid[i].at("付款金额"), c.payables[i].at("应付金额"));
            EXPECT_EQ(paid[i].at("摘要"), c.payables[i].at("摘要"));
        }
        EXPECT_NEAR(balance_before - balance(), c.debit, 1e-9);

        const Row header = checkout(number);
        EXPECT_EQ(num(header.at("应收帐款")), 18);
        EXPECT_EQ(num(header.at("实收帐款")), 18);
        EXPECT_NEAR(num(header.at("应付帐款")), c.payable_total, 1e-9);
        EXPECT_NEAR(num(header.at("实付帐款")), c.payable_total, 1e-9);
        EXPECT_EQ(header.at("结帐方式"), till::payment_method_name(c.payment.method));
        EXPECT_TRUE(error_dialogs.empty());
    }
}

TEST_F(PayCommandTest, CancelledPaymentWritesNothing) {
    umbrella_with_water();
    // An empty sale: nothing at all, not even the payment window.
    till::SaleScreen empty = sale({});
    empty.ask_member_account = true;
    pay_with({});
    EXPECT_FALSE(pay(empty));
    EXPECT_EQ(payment_windows, 0);
    EXPECT_TRUE(prompts.shown().empty());

    // A confirmed sale leaves its popup open; the next one is cancelled
    // after a rounding was typed.
    till::SaleScreen first = sale({{water, 2}});
    pay_with({});
    ASSERT_TRUE(pay(first));
    ASSERT_NE(till::payment_info_popup(), nullptr);
    display_bytes();

    till::SaleScreen screen = sale({{water, 4}, {crisps, 1}});
    attach_member(screen);
    const std::string preview = screen.单据编号;
    const auto tables = {"客户结帐",    "客户结帐_sk", "客户结帐_skxm", "客户结帐_tk", "客户结帐_tkxm", "客户结帐_ml",
                         "客户结帐_fx", "销售订货",    "商品出库",      "jcb_shop_hp", "商品赠品",      "list_log"};
    std::map<std::string, long long> before;
    for (const char* table : tables) before[table] = count(table);
    const double balance_before = balance();

    pay_with({.method = PaymentMethod::Combined, .card = "10", .rounding = "1.00", .receipt = true, .confirm = false});
    EXPECT_FALSE(pay(screen));

    for (const char* table : tables) EXPECT_EQ(count(table), before[table]) << table;
    EXPECT_EQ(balance(), balance_before);
    EXPECT_EQ(till::payment_info_popup(), nullptr);
    EXPECT_EQ(display_bytes(), "");
    EXPECT_EQ(drawer_bytes(), "");
    EXPECT_TRUE(printed().empty());
    // The sale stays; the rounding typed is forgotten; the grids keep the
    // receivable row loaded for the payment.
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_EQ(screen.单据编号, preview);
    EXPECT_EQ(screen.payment.payment_confirmed, 0);
    EXPECT_EQ(screen.payment.rounding_amount, "");
    EXPECT_EQ(screen.应收框.row_count(), 1);
    EXPECT_EQ(screen.应收框.cell(0, "应收金额"), "18.00");
    EXPECT_EQ(screen.实收框.row_count(), 0);
    EXPECT_EQ(screen.member_selected, 1);

    // Paying it again books it once.
    pay_with({});
    ASSERT_TRUE(pay(screen));
    EXPECT_EQ(of_checkout("客户结帐_skxm", checkout_numbers().back()).size(), 1u);
}

// The member question comes only for a sale without member when the till
// asks for it; on yes the member picker attaches the member, whose
// cash-back (handed over with the umbrella that water earns) the sale then
// books.
TEST_F(PayCommandTest, MemberAccountQuestion) {
    umbrella_with_water();
    struct Case {
        const char* name;
        bool ask;
        bool attached;
        std::optional<bool> answer;   // nullopt: no question expected
        bool member_used;
    };
    const std::vector<Case> cases = {
        {"asked, yes: member chosen", true, false, true, true},
        {"asked, no: sale without member", true, false, false, false},
        {"not asked when the till does not ask", false, false, std::nullopt, false},
        {"not asked with a member attached", true, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        till::SaleScreen screen = sale({{water, 2}});
        screen.ask_member_account = c.ask;
        if (c.attached) attach_member(screen);
        if (c.answer == true)
            prompts.answer_yes().answer_pick(std::string("1|") + member_number + "|" + member_name + "|");
        if (c.answer == false) prompts.answer_no();
        pay_with({});
        ASSERT_TRUE(pay(screen));
        EXPECT_EQ(prompts.pending(), 0u);
        std::vector<platform::ui::Shown> questions;
        for (const platform::ui::Shown& shown : prompts.shown())
            if (shown.kind == platform::ui::PromptKind::YesNo) questions.push_back(shown);
        ASSERT_EQ(questions.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(questions[0].text, "是否使用会员帐户？");
            EXPECT_EQ(questions[0].caption, "会员");
        }
        const std::vector<Row> payables = of_checkout("客户结帐_tkxm", checkout_numbers().back());
        EXPECT_EQ(payables.size(), c.member_used ? 1u : 0u);
    }
}

// A held sale resumed and paid: its money rows come back from its checkout,
// its 销售货款 row is updated in place, and it keeps its number.
TEST_F(PayCommandTest, ResumedSaleUpdatesItsReceivableRow) {
    till::SaleScreen held = sale({{water, 2}});
    // A payment cancelled before parking left the receivable row to be parked.
    pay_with({.confirm = false});
    ASSERT_FALSE(pay(held));
    held.应收框.set_cell(held.应收框.add_row("2"), "应收款项", "运费");
    held.应收框.set_cell(1, "应收金额", "3.00");
    const till::PostingResult parked = till::park_sale(held, db);
    ASSERT_TRUE(parked.ok);
    ASSERT_EQ(of_checkout("客户结帐_skxm", parked.checkout_number).size(), 2u);
    const std::string serials_before = one("select [流水] from setup_biaodan where [表单名称]='客户结帐'").at("流水");

    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});   // 10.00
    screen.单据编号 = parked.checkout_number;
    screen.editing_existing_sale = 1;
    screen.held_sale_stamp = common::document_stamp(db, "客户结帐", parked.checkout_number);
    pay_with({.method = PaymentMethod::Cash, .tendered = "20"});
    ASSERT_TRUE(pay(screen));
    EXPECT_EQ(amount_due_at_opening, "13.00");

    EXPECT_EQ(checkout_numbers(), std::vector<std::string>{parked.checkout_number});
    EXPECT_EQ(one("select [流水] from setup_biaodan where [表单名称]='客户结帐'").at("流水"), serials_before);
    const std::string delivery = checkout(parked.checkout_number).at("货单编号");
    EXPECT_EQ(money("_skxm", parked.checkout_number, receivable_columns),
              (std::vector<Row>{{{"应收款项", "销售货款"}, {"应收金额", "10"}, {"摘要", "销售送货单编号：" + delivery}},
                                {{"应收款项", "运费"}, {"应收金额", "3"}, {"摘要", ""}}}));
    EXPECT_EQ(money("_sk", parked.checkout_number, receipt_columns),
              (std::vector<Row>{
                  {{"收付方式", "现金"}, {"收款金额", "13"}, {"摘要", "销售结帐单编号：" + parked.checkout_number}}}));
    EXPECT_EQ(num(checkout(parked.checkout_number).at("应收帐款")), 13);
    EXPECT_EQ(checkout(parked.checkout_number).at("状态"), "已结帐");
}

// Rounding rows are booked when the rounding's size exceeds the zero
// tolerance; the rounding record is written only for a rounding above it (the rounding
// window lets no negative one through).
TEST_F(PayCommandTest, RoundingRowsAndRecordOnlyForARealRounding) {
    struct Case {
        std::string amount;
        int booked_rows;   // rows added to 实收框, 应付框 and 实付框 together
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"", 0, false},
        {"0.00", 0, false},
        {platform::text::number_text(platform::text::zero_tolerance), 0, false},
        {"-0.30", 3, false},
        {"0.01", 3, true},
        {"0.30", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rounding '") + c.amount + "'");
        till::SaleScreen screen = sale({{water, 4}});
        screen.payment.rounding_amount = c.amount;
        till::add_rounding_rows(screen);
        EXPECT_EQ(screen.实收框.row_count() + screen.应付框.row_count() + screen.实付框.row_count(), c.booked_rows);

        const std::string number = "KJ-" + std::to_string(&c - cases.data());
        ASSERT_TRUE(common::save_rounding_record(db, number, c.amount));
        const std::vector<Row> records = of_checkout("客户结帐_ml", number);
        ASSERT_EQ(records.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(num(records[0].at("抹零金额")), num(c.amount));
        }
    }
}

} // namespace
} // namespace pay_test
