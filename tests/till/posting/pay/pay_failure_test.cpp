// A write that fails anywhere in the pay command - the numbers, the card
// debit, the posting with its money rows under the stored number, the
// rounding record, the member's rewards - leaves nothing behind but the
// numbers it reserved: triggers count the rows written and make the n-th one
// fail; for each n no row is stored, the card is not debited, nothing is
// printed or sent to the display or the drawer, and the sale is on the
// screen as it was. The numbers are reserved and committed before the sale's
// transaction, so that tills never wait on each other's postings for them:
// a failure after them leaves each of the sale's serials one further (a gap
// in the numbers), and nothing else.
#include "tests/support/table_snapshot.h"
#include "tests/support/write_faults.h"
#include "tests/till/posting/pay/pay_fixture.h"
#include "tests/till/support/transaction_watch.h"

#include <map>
#include <utility>

namespace pay_test {
namespace {

using till::PaymentMethod;

// The tables the pay command writes to.
const char* const written_tables[] = {
    "会员",        "setup_biaodan", "setup_biaodan_z", "销售订货",     "销售订货明细",  "销售送货",    "销售送货明细",
    "商品出库",    "商品出库明细",  "客户结帐",        "客户结帐明细", "客户结帐_skxm", "客户结帐_sk", "客户结帐_tkxm",
    "客户结帐_tk", "客户结帐_ml",   "客户结帐_fx",     "shop_num_hp",  "jcb_shop_hp",   "shop_num_zp", "jcb_shop_zp",
    "商品赠品",    "商品赠品明细",  "list_log",        "list_sk_hygd", "会员记录",      "会员记录明细"};

class PayFailureTest : public PayFixture {
protected:
    void SetUp() override {
        PayFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::install_write_faults(
            db, std::vector<std::string>(std::begin(written_tables), std::end(written_tables))))
            << db.last_error();
    }

    // The next pay command's n-th row written fails (0: none fails).
    void fail_at(int n) { ASSERT_TRUE(testsupport::fail_write_at(db, n)) << db.last_error(); }

    // Every row of every table of the schema, but the serials of the forms
    // and groups (serials()).
    std::string snapshot() { return testsupport::table_snapshot(db, testsupport::schema_table_names(), true); }
    std::map<std::string, long long> serials() { return testsupport::serials(db); }

    // The serials after one sale's numbers were reserved: each of its four
    // forms one further, the group serials of its order and delivery (when
    // their rows exist), and the gift issue its line of water may hand out
    // (an umbrella), whose number is reserved with them.
    static std::map<std::string, long long> one_sale_further(std::map<std::string, long long> serial) {
        return testsupport::serials_further(
            std::move(serial), {"销售订货", "销售送货", "商品出库", "客户结帐", "商品赠品"}, {"销售订货", "销售送货"});
    }

    // What the cashier sees of a sale and what the pay command may change.
    static std::string screen_text(const till::SaleScreen& screen) {
        std::string text = screen.单据编号 + "|" + screen.会员编号 + "|" + std::to_string(screen.member_selected) +
                           "|" + std::to_string(screen.editing_existing_sale) + "|" + screen.合计金额 + "|" +
                           screen.销售会员返现 + "|" + screen.上一单据标签1 + "\n";
        const till::PaymentState& p = screen.payment;
        for (const std::string* field : {&p.receivable_total, &p.received_total, &p.payable_total, &p.paid_total,
                                         &p.payment_method, &p.sale_remark, &p.tendered_amount, &p.change_amount,
                                         &p.rounding_amount, &p.voucher_amount, &p.card_amount})
            text += *field + "|";
        text += std::to_string(p.payment_confirmed) + "|" + std::to_string(p.print_receipt) + "\n";
        for (const platform::ui::ListModel* grid :
             {&screen.销售商品列表框1, &screen.应收框, &screen.实收框, &screen.应付框, &screen.实付框,
              &screen.赠品列表框1, &screen.赠品领取列表框1}) {
            text += "#\n";
            for (const platform::ui::ListColumn& column : grid->columns()) text += column.title + ";";
            text += "\n";
            for (const platform::ui::ListRow& row : grid->rows()) {
                for (const std::string& cell : row.cells) text += cell + ";";
                text += "\n";
            }
        }
        return text;
    }
};

TEST_F(PayFailureTest, AFailedWriteAnywhereLeavesNothingBehindButItsNumbers) {
    umbrella_with_water();
    sysset("possale", "printchuku", "1");
    till::load_device_settings();

    // With a member (debit, cash-back, points, the umbrella and its
    // cash-back collection), a rounding (its rows and record) and a receipt.
    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});
    attach_member(screen);

    // Another till stores its sale under the preview this till shows, so
    // the money rows are booked under a number other than the preview.
    till::SaleScreen taken = sale({{crisps, 1}});
    ASSERT_EQ(taken.单据编号, screen.单据编号);
    pay_with({});
    ASSERT_TRUE(pay(taken));
    clear_prints();
    display_bytes();

    pay_with({.method = PaymentMethod::Combined, .tendered = "5", .card = "4.5", .rounding = "0.50", .receipt = true});

    const std::string before = snapshot();
    const std::string typed = screen_text(screen);
    const double balance_before = balance();
    std::map<std::string, long long> last_serials = serials();
    std::vector<std::string> failed;   // the statement that failed, for each n
    int gaps = 0;                      // failures after the numbers were reserved
    const testsupport::TransactionWatch watch(prompts, db, error_dialogs);
    int n = 1;
    for (; n < 300; ++n) {
        SCOPED_TRACE("failing write " + std::to_string(n));
        error_dialogs.clear();
        fail_at(n);
        const bool stored = pay(screen);
        fail_at(0);
        if (stored) break;
        // The statement the failure names: after a failed pay the screen
        // reads the member's balance again, so the last statement run is not
        // the one that failed.
        failed.push_back(error_dialogs.empty() ? common::last_statement() : error_dialogs.front());
        EXPECT_FALSE(db.in_transaction());
        EXPECT_FALSE(error_dialogs.empty()) << "the failure is shown: " << common::last_statement();
        EXPECT_EQ(snapshot(), before);
        // The numbers either were not reserved or stay reserved: one sale's
        // serials one further, the only thing a failed pay leaves.
        const std::map<std::string, long long> now = serials();
        if (now != last_serials) {
            EXPECT_EQ(now, one_sale_further(last_serials));
            ++gaps;
        }
        last_serials = now;
        EXPECT_EQ(balance(), balance_before);
        EXPECT_EQ(screen_text(screen), typed) << "the sale stays on the screen as it was";
        EXPECT_TRUE(printed().empty());
        EXPECT_EQ(display_bytes(), "");
        EXPECT_EQ(drawer_bytes(), "");
        EXPECT_EQ(till::payment_info_popup(), nullptr);
        if (HasFailure()) return;
    }
    ASSERT_LT(n, 300) << "the pay command never went through";
    EXPECT_TRUE(error_dialogs.empty());
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{}) << "no box waits inside the transaction";
    // Only the writes of the reservation itself (its serial rows) give the
    // numbers back; every later failure leaves a gap.
    EXPECT_GT(gaps, 0);
    EXPECT_EQ(gaps + 5, static_cast<int>(failed.size())) << "the five serial rows are the reservation's writes";

    // The failures covered every kind of write, in the command's order: the
    // numbers first (in their own transaction); then, since this sale hands
    // out a gift picked before the stock rows are locked, the gift issue
    // and the member's account (the card's debit and the points in one
    // write of the member's row, and the record of what the sale did to the
    // member); then the money rows (written once, under their final
    // numbers: never updated afterwards), the rounding record and the
    // cash-back collection.
    const auto first_failure = [&](const std::string& start) -> int {
        for (std::size_t i = 0; i < failed.size(); ++i)
            if (failed[i].rfind(start, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front().rfind("update [setup_biaodan]", 0), 0u) << failed.front();
    const int member_account = first_failure("update [会员]");
    const int member_record = first_failure("insert into [会员记录]");
    const int member_record_lines = first_failure("insert into [会员记录明细]");
    const int money_rows = first_failure("insert into [客户结帐_sk]");
    const int rounding_record = first_failure("insert into [客户结帐_ml]");
    const int gift_issue = first_failure("insert into [商品赠品]");
    const int cashback = first_failure("insert into [客户结帐_fx]");
    EXPECT_GT(gift_issue, 0);
    for (const char* money_table : {"[客户结帐_sk]", "[客户结帐_skxm]", "[客户结帐_tk]", "[客户结帐_tkxm]"})
        EXPECT_EQ(first_failure(std::string("update ") + money_table), -1) << money_table;
    EXPECT_GT(member_account, gift_issue);
    EXPECT_GT(money_rows, member_record_lines);
    EXPECT_GT(rounding_record, money_rows);
    EXPECT_GT(cashback, rounding_record);
    int second_member_write = -1;
    for (std::size_t i = static_cast<std::size_t>(member_account) + 1; i < failed.size(); ++i)
        if (failed[i].rfind("update [会员]", 0) == 0) second_member_write = static_cast<int>(i);
    EXPECT_EQ(second_member_write, -1) << "the member's row is written once";
    EXPECT_GT(member_record, member_account);
    EXPECT_GT(member_record_lines, member_record);

    // The sale that finally went through is whole.
    EXPECT_EQ(checkout_numbers().size(), 2u);
    EXPECT_NEAR(balance(), balance_before - 4.5, 1e-9);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 0);
}

} // namespace
} // namespace pay_test
