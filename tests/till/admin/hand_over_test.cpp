// The shift hand-over: the totals, the ledger carry with its running
// balance, one transaction per checkout, and the hand-over itself.
#include "admin_fixture.h"

#include "common/data_access.h"
#include "platform/text/text.h"
#include "tests/support/at_once.h"
#include "tests/support/write_faults.h"
#include "tests/till/support/transaction_watch.h"
#include "till/admin/hand_over.h"
#include "till/admin/hand_over_shift.h"
#include "till/admin/restart.h"
#include "till/checkout/receipt.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using admin_test::AdminHome;
using admin_test::RecordingPrinter;

class HandOver : public AdminHome {
protected:
    void SetUp() override {
        AdminHome::SetUp();
        if (HasFatalFailure()) return;
        // Earlier ledger rows of customer C1: balance 70.
        ledger("C1", "100", "30");
        // Every settled checkout receives what it is owed and pays what it
        // owes, as the postings store them.
        // A sale of C1: 32.50 owed, received in two parts entered out of
        // date order.
        checkout("JZ1", "销售商品", "C1");
        money("JZ1",
              {.receivable_items = {receivable("销售货款", "32.50", "a")},
               .receipts = {receipt("2026-12-02", "12.50", "现金", "b"), receipt("2026-12-01", "20", "储值卡", "c")}});
        // A return of C2: payable 8, paid 8.
        checkout("JZ2", "销售退货", "C2");
        money("JZ2", {.payable_items = {payable("退货货款", "8")}, .payments = {payment("2026-12-01", "8", "现金")}});
        // Another kind: carried, in no total.
        checkout("JZ3", "预收款", "C2");
        money("JZ3", {.receivable_items = {receivable("预收货款", "100")},
                      .receipts = {receipt("2026-12-01", "100", "现金")}});
        // Not the cashier's, and not settled: never carried.
        checkout("JZ4", "销售商品", "C1", "2026-12-01", "10:00:00", "别人");
        money("JZ4",
              {.receivable_items = {receivable("销售货款", "7")}, .receipts = {receipt("2026-12-01", "7", "现金")}});
        checkout("JZ5", "销售商品", "C1", "2026-12-01", "10:00:00", db::cashier_login, "待结帐");
    }

    // The money rows of a checkout: what it is owed or owes by item, and
    // what it received or paid by method.
    static admin_test::Values receivable(const std::string& item, const std::string& amount,
                                         const std::string& note = "") {
        return {{"应收款项", item}, {"应收金额", amount}, {"摘要", note}};
    }
    static admin_test::Values receipt(const std::string& date, const std::string& amount, const std::string& method,
                                      const std::string& note = "") {
        return {{"收款日期", date}, {"收款金额", amount}, {"收付方式", method}, {"摘要", note}};
    }
    static admin_test::Values payable(const std::string& item, const std::string& amount) {
        return {{"应付款项", item}, {"应付金额", amount}};
    }
    static admin_test::Values payment(const std::string& date, const std::string& amount, const std::string& method,
                                      const std::string& note = "") {
        return {{"付款日期", date}, {"付款金额", amount}, {"收付方式", method}, {"摘要", note}};
    }

    // An earlier ledger row that starts the customer's history.
    void ledger(const std::string& customer, const std::string& receivable, const std::string& received) {
        insert("jcb_sk", {{"客户编号", customer},
                          {"上期余款", "0"},
                          {"应收帐款", receivable},
                          {"实收帐款", received},
                          {"应付帐款", "0"},
                          {"实付帐款", "0"},
                          {"结存余款", platform::text::number_text(platform::text::to_number(receivable) -
                                                                   platform::text::to_number(received))}});
    }

    struct LedgerRow {
        std::string number, date, kind, previous, receivable, received, payable, paid, balance, note;
    };
    std::vector<LedgerRow> ledger_rows() {
        std::vector<LedgerRow> rows;
        platform::db::RecordSet r = db().query("select * from jcb_sk where [结帐单编号]<>'' order by [ID]");
        const auto n = [&](const char* c) { return platform::text::number_text(r.number(c)); };
        for (r.first(); !r.at_end(); r.next())
            rows.push_back({r.text("结帐单编号"), r.text("结帐日期").substr(0, 10), r.text("结帐类型"), n("上期余款"),
                            n("应收帐款"), n("实收帐款"), n("应付帐款"), n("实付帐款"), n("结存余款"), r.text("摘要")});
        return rows;
    }
};

TEST_F(HandOver, TheTotalsCountTheCashiersSettledChecksOutsNotCarried) {
    const till::ShiftTotals totals = till::read_shift_totals(db(), db::cashier_login);
    EXPECT_DOUBLE_EQ(totals.销售金额, 32.5);
    EXPECT_DOUBLE_EQ(totals.现金金额, 12.5);
    EXPECT_DOUBLE_EQ(totals.储值卡额, 20);
    EXPECT_DOUBLE_EQ(totals.代金券额, 0);
    EXPECT_DOUBLE_EQ(totals.退货金额, 8);
    EXPECT_DOUBLE_EQ(totals.储值卡退额, 0);
    EXPECT_DOUBLE_EQ(totals.已出款额, 8);
    EXPECT_DOUBLE_EQ(totals.应出款额, 8);
    EXPECT_DOUBLE_EQ(totals.返现抹零额, 0);
    EXPECT_DOUBLE_EQ(totals.入款金额, 24.5);
    EXPECT_DOUBLE_EQ(totals.应交现金, 4.5);
    EXPECT_EQ(till::hand_over_text(totals, "收银员", {2026, 12, 1, 9, 5, 3}),
              "操作员(收银员)：收银员\r\n现金金额: 12.50元\r\n退货金额: 8.00元\r\n储值卡额: 20.00元\r\n"
              "入款金额: 24.50元\r\n代金券额: 0.00元\r\n已出款额: 8.00元\r\n销售金额: 32.50元\r\n"
              "应出款额: 8.00元\r\n储值卡退额: 0.00元\r\n代金券退额: 0.00元\r\n返现抹零额: 0.00元\r\n"
              "应交现金: 4.50元\r\n"
              "当班时间: 2026-12-1 09:05:03");
}

// The cash to hand over is what is in the drawer: the cash-back a sale paid
// out in cash goes out of it, the cash-back a return took back comes into
// it; the lines of the sales still add up to 销售金额.
TEST_F(HandOver, TheCashToHandOverCountsCashBackPaidOutAndTakenBack) {
    money("JZ1", {.payable_items = {payable("销售返现", "1.5")},
                  .payments = {payment("2026-12-01", "1.5", "现金", "销售返现")}});
    money("JZ2",
          {.receivable_items = {receivable("退销售已返现款", "1")}, .receipts = {receipt("2026-12-01", "1", "现金")}});
    const till::ShiftTotals totals = till::read_shift_totals(db(), db::cashier_login);
    EXPECT_DOUBLE_EQ(totals.现金金额, 12.5);
    EXPECT_DOUBLE_EQ(totals.销售金额, 32.5);
    EXPECT_DOUBLE_EQ(totals.返现抹零额, 1.5 - 1);
    EXPECT_DOUBLE_EQ(totals.应交现金, 12.5 - 1.5 + 1 - 8);
    EXPECT_DOUBLE_EQ(totals.入款金额, 32.5 - 8 - 0.5);
}

// A return refunded in three ways: each way has its line, so the slip names
// the whole refund (26.15 to the card + 30.00 in cash + 10.00 as vouchers =
// 66.15), and the cash to hand over counts only the cash.
TEST_F(HandOver, EveryWayARefundWasGivenHasItsLine) {
    checkout("JZ6", "销售退货", "C2");
    money("JZ6", {.payable_items = {payable("退货货款", "66.15")},
                  .payments = {payment("2026-12-01", "26.15", "储值卡"), payment("2026-12-01", "30", "现金"),
                               payment("2026-12-01", "10", "代金券")}});
    const till::ShiftTotals totals = till::read_shift_totals(db(), db::cashier_login);
    EXPECT_DOUBLE_EQ(totals.退货金额, 8 + 66.15);
    EXPECT_DOUBLE_EQ(totals.储值卡退额, 26.15);
    EXPECT_DOUBLE_EQ(totals.已出款额, 8 + 30);
    EXPECT_DOUBLE_EQ(totals.代金券退额, 10);
    EXPECT_NEAR(totals.已出款额 + totals.储值卡退额 + totals.代金券退额, totals.退货金额, 1e-9);
    EXPECT_DOUBLE_EQ(totals.应交现金, 12.5 - 38);
    const std::string text = till::hand_over_text(totals, "收银员", {2026, 12, 1, 9, 5, 3});
    EXPECT_NE(text.find("退货金额: 74.15元\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("储值卡退额: 26.15元\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("已出款额: 38.00元\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("代金券退额: 10.00元\r\n"), std::string::npos) << text;
}

// Two tills handing over at once, each carrying its cashier's checkouts of
// the same customer: every ledger row carries on from the one before it,
// for a customer of the customer list and for one typed as free text (no
// row of its own to lock). Each checkout is owed 10.00 and receives it in two
// parts, as every settled checkout receives what it is owed: its rows move
// the balance up and back down, and rows of two carries run into one
// another show as a row that does not carry on from the one before it.
TEST_F(HandOver, TwoTillsHandingOverAtOnceKeepTheCustomersBalanceRunning) {
    insert("客户", {{"客户编号", "C1"}, {"客户名称", "客户C1"}});
    ledger("自由客", "30", "0");
    for (const char* customer : {"C1", "自由客"}) {
        SCOPED_TRACE(customer);
        const double start = customer == std::string("C1") ? 70 : 30;
        const std::string prefix = std::string("JZ9") + (customer == std::string("C1") ? "1" : "2");
        constexpr int per_till = 30;
        {
            const testsupport::Planting planted = planting();
            for (int n = 0; n < 2 * per_till; ++n) {
                const std::string number = prefix + std::to_string(100 + n);
                checkout(number, "销售商品", customer, "2026-12-02", "10:00:00", n % 2 ? "收银员" : "别人");
                money(number, {.receivable_items = {receivable("销售货款", "10")},
                               .receipts = {receipt("2026-12-02", "4", "现金"), receipt("2026-12-02", "6", "储值卡")}});
                if (HasFatalFailure()) return;
            }
        }
        int carried[2] = {0, 0};
        // Both tills wait on the customers' rows inside their hand-overs
        // before either gets them.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            tdb_.connection_text(), "select * from " + common::sql_table(common::object_table_name(db(), "客户")), 2,
            [&](int n) {
                return testsupport::AtOnce{
                    {}, [&, n](platform::db::Database& own) {
                        carried[n] = till::carry_forward_checkouts(own, "客户结帐", n ? "收银员" : "别人").checkouts;
                    }};
            });
        ASSERT_EQ(overlap.failure, "");
        EXPECT_GE(carried[0], per_till);   // JZ4 is the other cashier's too
        EXPECT_GE(carried[1], per_till);
        // Row by row, each balance is the previous one carried on, from the
        // balance of the earlier ledger.
        double balance = start;
        platform::db::RecordSet r =
            db().query("select * from jcb_sk where " + common::sql_eq(db(), "客户编号", customer) +
                       " and [结帐单编号]<>'' order by [ID]");
        int rows = 0;
        for (r.first(); !r.at_end(); r.next(), ++rows) {
            const double previous = r.number("上期余款");
            EXPECT_NEAR(previous, balance, 1e-6) << "row " << rows;
            balance =
                previous + r.number("应收帐款") - r.number("实收帐款") - r.number("应付帐款") + r.number("实付帐款");
            EXPECT_NEAR(r.number("结存余款"), balance, 1e-6) << "row " << rows;
        }
        // JZ1 and JZ4 of the setup are C1's too (three rows and two); every
        // checkout received what it was owed, so the balance ends where it
        // started.
        const bool c1 = customer == std::string("C1");
        EXPECT_EQ(rows, 2 * per_till * 3 + (c1 ? 5 : 0));
        EXPECT_NEAR(balance, start, 1e-6);
    }
}

TEST_F(HandOver, EveryMoneyRowEntersTheLedgerWithItsRunningBalanceOnce) {
    // An empty mark counts as not carried.
    run("update [客户结帐] set [结存状态]='' where [客户结帐单编号]='JZ3'");
    const till::CarryResult carried = till::carry_forward_shift(db());
    EXPECT_EQ(carried.checkouts, 3);
    EXPECT_EQ(carried.failed, 0);
    EXPECT_EQ(carried.ledger_rows, 7);
    const std::vector<LedgerRow> rows = ledger_rows();
    ASSERT_EQ(rows.size(), 7u);
    // C1 starts at 70: +32.5 receivable, -20 (12-01), -12.5 (12-02).
    EXPECT_EQ(rows[0].number, "JZ1");
    EXPECT_EQ(rows[0].kind, "销售货款");
    EXPECT_EQ(rows[0].previous, "70");
    EXPECT_EQ(rows[0].receivable, "32.5");
    EXPECT_EQ(rows[0].balance, "102.5");
    EXPECT_EQ(rows[0].note, "a");
    EXPECT_EQ(rows[1].date, "2026-12-01");
    EXPECT_EQ(rows[1].kind, "销售商品");
    EXPECT_EQ(rows[1].previous, "102.5");
    EXPECT_EQ(rows[1].received, "20");
    EXPECT_EQ(rows[1].balance, "82.5");
    EXPECT_EQ(rows[2].date, "2026-12-02");
    EXPECT_EQ(rows[2].received, "12.5");
    EXPECT_EQ(rows[2].balance, "70");
    // C2 starts at 0: payable -8, paid +8, then the other kind's receivable
    // and receipt.
    EXPECT_EQ(rows[3].kind, "退货货款");
    EXPECT_EQ(rows[3].payable, "8");
    EXPECT_EQ(rows[3].balance, "-8");
    EXPECT_EQ(rows[4].paid, "8");
    EXPECT_EQ(rows[4].previous, "-8");
    EXPECT_EQ(rows[4].balance, "0");
    EXPECT_EQ(rows[5].number, "JZ3");
    EXPECT_EQ(rows[5].kind, "预收货款");
    EXPECT_EQ(rows[5].balance, "100");
    EXPECT_EQ(rows[6].kind, "预收款");
    EXPECT_EQ(rows[6].received, "100");
    EXPECT_EQ(rows[6].balance, "0");

    EXPECT_EQ(field("客户结帐", "结存状态", "[客户结帐单编号]='JZ1'"), "已结存");
    EXPECT_EQ(field("客户结帐", "结存状态", "[客户结帐单编号]='JZ4'"), "未结存");
    EXPECT_EQ(field("客户结帐", "结存状态", "[客户结帐单编号]='JZ5'"), "未结存");
    EXPECT_EQ(field("客户结帐_sk", "结转状态", "[客户结帐单编号]='JZ4'"), "");
    EXPECT_EQ(common::db_count(db(), "客户结帐_sk", std::string("[结转状态]='已结转'")), "3");

    // A second hand-over finds nothing to carry, and the totals are 0.
    const till::CarryResult again = till::carry_forward_shift(db());
    EXPECT_EQ(again.checkouts, 0);
    EXPECT_EQ(again.ledger_rows, 0);
    EXPECT_EQ(ledger_rows().size(), 7u);
    EXPECT_DOUBLE_EQ(till::read_shift_totals(db(), db::cashier_login).销售金额, 0);
}

// Money keeps two decimals in the ledger: amounts whose binary sums carry
// noise (1.2 - 0.8) are written and carried on rounded. And a checkout whose
// money rows are all carried says so in its header.
TEST_F(HandOver, TheLedgerWritesMoneyWithTwoDecimalsAndTheHeadersFollowTheirRows) {
    checkout("JZ6", "销售商品", "C9");
    run("update [客户结帐] set [结转状态]='部分'");
    money("JZ6", {.receivable_items = {receivable("销售货款", "1.2")},
                  .receipts = {receipt("2026-12-01", "0.8", "现金"), receipt("2026-12-01", "0.1", "现金"),
                               receipt("2026-12-01", "0.3", "现金")}});
    ASSERT_EQ(till::carry_forward_shift(db()).failed, 0);

    std::vector<std::string> balances;
    for (const LedgerRow& row : ledger_rows())
        if (row.number == "JZ6") balances.push_back(row.previous + " -> " + row.balance);
    EXPECT_EQ(balances, (std::vector<std::string>{"0 -> 1.2", "1.2 -> 0.4", "0.4 -> 0.3", "0.3 -> 0"}));

    struct Case {
        const char* number;
        const char* carry_state;
    };
    for (const Case c : {Case{"JZ1", "全部"}, Case{"JZ2", "全部"}, Case{"JZ6", "全部"}, Case{"JZ4", "部分"}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(field("客户结帐", "结转状态", std::string("[客户结帐单编号]='") + c.number + "'"), c.carry_state);
    }
}

TEST_F(HandOver, AFailedLedgerInsertLeavesItsWholeCheckoutForTheNextHandOver) {
    ASSERT_TRUE(testsupport::install_write_faults(db(), {"jcb_sk"})) << db().last_error();
    // The third ledger row written fails (the count goes back with each
    // rollback): the three checkouts together and JZ1 alone fail at their
    // third row, JZ2 goes in with its two, and JZ3's first is the third.
    ASSERT_TRUE(testsupport::fail_write_at(db(), 3)) << db().last_error();
    platform::ui::ScriptedPrompter prompts;
    std::vector<std::string> dialogs;
    const testsupport::TransactionWatch watch(prompts, db(), dialogs);
    const till::CarryResult carried = till::carry_forward_shift(db());
    EXPECT_EQ(dialogs.size(), 2u) << "each failed checkout is reported";
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{}) << "and never while its transaction is open";
    EXPECT_EQ(carried.failed, 2);
    EXPECT_EQ(carried.checkouts, 1);
    for (const char* number : {"JZ1", "JZ3"}) {
        SCOPED_TRACE(number);
        const std::string where = std::string("[客户结帐单编号]='") + number + "'";
        EXPECT_EQ(field("客户结帐", "结存状态", where), "未结存");
        EXPECT_EQ(common::db_count(db(), "jcb_sk", "[结帐单编号]='" + std::string(number) + "'"), "0");
    }
    for (const char* table : {"客户结帐_skxm", "客户结帐_sk"})
        EXPECT_EQ(common::db_count(db(), table, std::string("[结转状态]='已结转'")), "0") << table;
    EXPECT_EQ(common::db_count(db(), "客户结帐_tk", std::string("[结转状态]='已结转'")), "1");
    EXPECT_EQ(field("客户结帐", "结存状态", "[客户结帐单编号]='JZ2'"), "已结存");

    // The next hand-over carries what was left, and only that.
    ASSERT_TRUE(testsupport::fail_write_at(db(), 0));
    const till::CarryResult next = till::carry_forward_shift(db());
    EXPECT_EQ(next.checkouts, 2);
    EXPECT_EQ(next.ledger_rows, 5);
    const std::vector<LedgerRow> rows = ledger_rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].number, "JZ1");
    EXPECT_EQ(rows[2].previous, "70");
    EXPECT_EQ(field("客户结帐", "结存状态", "[客户结帐单编号]='JZ1'"), "已结存");
}

TEST_F(HandOver, OkCarriesPrintsRestartsByTheAbsolutePathAndEnds) {
    till::load_receipt_settings(db());
    till::SaleScreen screen;
    screen.operator_number = "0001";
    screen.till_number = "3";
    RecordingPrinter printer;
    std::vector<std::string> started;
    till::set_program_starter([&](const std::string& path) {
        started.push_back(path);
        return true;
    });

    prompter_.answer_cancel();
    till::hand_over_shift(screen, db(), printer);
    EXPECT_EQ(prompter_.shown().back().caption, "交班小票");
    EXPECT_TRUE(ledger_rows().empty());
    EXPECT_TRUE(started.empty());

    prompter_.answer_ok();
    try {
        till::hand_over_shift(screen, db(), printer);
        ADD_FAILURE() << "the hand-over returned";
    } catch (const platform::ui::ProgramEnded& ended) {
        EXPECT_EQ(ended.code, 0);
    }
    till::set_program_starter({});
    EXPECT_EQ(ledger_rows().size(), 7u);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].front(), '/');
    ASSERT_EQ(printer.printed.size(), 1u);
    const platform::print::TextDocument& slip = printer.printed[0];
    EXPECT_EQ(slip.document_name, "打印 - 0001 - 交班小票");
    EXPECT_EQ(slip.lines[0], "0001 - 交班小票");
    // The cashier by name; the operator number heads the slip.
    EXPECT_EQ(slip.lines[2], "收银机: 3" + std::string(9, ' ') + "收银员: 收银员");
    EXPECT_EQ(slip.lines[3], std::string(32, '-'));
    EXPECT_EQ(slip.lines[4], "操作员(收银员)：收银员");
}

} // namespace
