// A write that fails anywhere in a return or a redemption leaves nothing
// behind: triggers make the n-th row written fail; for each n every table is
// as it was, no success message is shown and the window keeps its lines. No
// message of a failure is shown while the transaction is still open. A
// return and a redemption reserve their numbers before their transaction
// (a redemption that hands over cash-back the number of the checkout that
// books it too), so a failure after them leaves each of their serials one
// further (a gap in the numbers), and nothing else. A commit whose answer
// is lost is looked up before anything else, so the return is stored once.
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "tests/support/table_snapshot.h"
#include "tests/support/write_faults.h"
#include "tests/till/returns/returns_fixture.h"
#include "tests/till/support/transaction_watch.h"

#include <map>
#include <utility>

namespace returns_test {
namespace {

const char* const written_tables[] = {
    "会员",         "setup_biaodan", "setup_biaodan_z", "销售退货",      "销售退货明细", "商品入库",
    "商品入库明细", "客户结帐",      "客户结帐明细",    "客户结帐_skxm", "客户结帐_sk",  "客户结帐_tkxm",
    "客户结帐_tk",  "客户结帐_fx",   "shop_num_hp",     "jcb_shop_hp",   "shop_num_zp",  "jcb_shop_zp",
    "会员赠品",     "会员赠品明细",  "商品赠品",        "商品赠品明细",  "list_log"};

class ReturnFailureTest : public ReturnsFixture {
protected:
    void install_faults() {
        ASSERT_TRUE(testsupport::install_write_faults(
            db, std::vector<std::string>(std::begin(written_tables), std::end(written_tables))))
            << db.last_error();
    }
    void fail_at(int n) { ASSERT_TRUE(testsupport::fail_write_at(db, n)) << db.last_error(); }

    // Every row of every table of the schema, but the serials of the forms
    // and groups (serials()).
    std::string snapshot() { return testsupport::table_snapshot(db, testsupport::schema_table_names(), true); }
    std::map<std::string, long long> serials() { return testsupport::serials(db); }

    // The serials after one return's numbers were reserved: the return's,
    // the stock-in's and the refund checkout's one further, and the
    // return's group serial (when its row exists).
    static std::map<std::string, long long> one_return_further(std::map<std::string, long long> serial) {
        return testsupport::serials_further(std::move(serial), {"销售退货", "商品入库", "客户结帐"}, {"销售退货"});
    }
    static std::string grid_text(const platform::ui::ListModel& grid) {
        std::string text;
        for (const platform::ui::ListRow& row : grid.rows())
            for (const std::string& cell : row.cells) text += cell + ";";
        return text;
    }
};

TEST_F(ReturnFailureTest, AFailedWriteAtEveryStepOfAReturnLeavesNothing) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 4}, {water, 2}}, true);
    run("insert into [客户结帐_ml] ([客户结帐单编号],[抹零金额],[结帐状态]) values ('" + sale + "',0.3,'已结帐')");
    till::ReturnScreen screen = loaded_return(sale);
    const std::string lines = grid_text(screen.框);
    install_faults();
    if (HasFatalFailure()) return;
    const std::string before = snapshot();
    std::map<std::string, long long> last_serials = serials();
    int gaps = 0;   // failures after the numbers were reserved
    testsupport::TransactionWatch watch(prompts, db, error_dialogs);

    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 200);
        prompts.clear();
        error_dialogs.clear();
        // Cash-back, rounding, and the umbrella offered back: taken.
        prompts.answer_number(1.5).answer_number(0.3).answer_ok();
        fail_at(n);
        const till::ReturnPosting posted = till::post_sales_return(screen, db);
        fail_at(0);
        if (posted.ok) break;
        SCOPED_TRACE("write " + std::to_string(n));
        EXPECT_EQ(snapshot(), before);
        // The numbers either were not reserved or stay reserved.
        const std::map<std::string, long long> now = serials();
        if (now != last_serials) {
            EXPECT_EQ(now, one_return_further(last_serials));
            ++gaps;
        }
        last_serials = now;
        EXPECT_FALSE(shown("客户退货操作处理完毕"));
        EXPECT_FALSE(error_dialogs.empty());
        EXPECT_EQ(grid_text(screen.框), lines);
        EXPECT_EQ(screen.赠品框.row_count(), 1);   // still the gifts of the sale
        EXPECT_EQ(prompts.pending(), 0u);
    }
    // Every table the return writes was reached before it went through; only
    // the writes of the reservation itself (its serial rows) give the
    // numbers back.
    EXPECT_GT(n, 25);
    EXPECT_GT(gaps, 0);
    EXPECT_LT(gaps, n - 1);
    EXPECT_TRUE(shown("客户退货操作处理完毕！\r\n实际应付退货帐款："));
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_EQ(one("select [退回状态] from [会员赠品明细]").at("退回状态"), "已退回");
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{});
}

// The link drops around the return's commit (the test hook, on every
// engine): after the server committed, when only its answer is lost, or
// before the COMMIT reached it. The return looks itself up before anything
// else: stored, it is done (said, with its closing message) and not posted
// again; not stored, the cashier hears that the server was out of reach,
// the window keeps its lines, and the next F5 stores it. Either way the
// goods come back once.
TEST_F(ReturnFailureTest, AReturnWhoseCommitAnswerIsLostIsStoredOnce) {
    struct Case {
        const char* name;
        platform::db::CommitFault fault;
        bool stored_at_once;
        const char* said;
    };
    const Case cases[] = {
        {"answer lost", platform::db::CommitFault::answer_lost, true, common::stored_despite_lost_link_message},
        {"commit lost", platform::db::CommitFault::lost_before, false, common::connection_lost_message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sale = sold({{biscuits, 2}});
        till::ReturnScreen screen = loaded_return(sale);
        const std::string lines = grid_text(screen.框);
        const long long returns_before = count("销售退货");
        const double stock_before = stock("shop_num_hp", biscuits.item);
        prompts.clear();
        error_dialogs.clear();
        // The first commit reserves the return's numbers; the second is the return's.
        int commits = 0;
        platform::db::set_commit_fault_hook([&] { return ++commits == 2 ? c.fault : platform::db::CommitFault::none; });
        const till::ReturnPosting posted = till::post_sales_return(screen, db);
        platform::db::set_commit_fault_hook({});
        ASSERT_GE(commits, 2);

        EXPECT_EQ(posted.ok, c.stored_at_once);
        EXPECT_FALSE(db.in_transaction());
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        const std::vector<std::string> said = message_texts();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), c.said);
        EXPECT_EQ(shown("客户退货操作处理完毕"), c.stored_at_once);
        if (!c.stored_at_once) {
            EXPECT_EQ(count("销售退货"), returns_before);
            EXPECT_EQ(grid_text(screen.框), lines) << "the window keeps its lines";
            prompts.clear();
            ASSERT_TRUE(till::post_sales_return(screen, db).ok);
            EXPECT_TRUE(shown("客户退货操作处理完毕"));
        }
        EXPECT_EQ(count("销售退货"), returns_before + 1);
        EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), stock_before + 2);
    }
}

TEST_F(ReturnFailureTest, AFailedWriteAtEveryStepOfARedemptionLeavesNothing) {
    umbrella_with_water();
    run("update [shop_gift] set [销售前台兑换]='N'");
    insert("member_gift", {{"分类码", "HY01"},
                           {"分类名称", "普通会员"},
                           {"会员等级", "银卡"},
                           {"赠品编号", umbrella.item},
                           {"赠品名称", umbrella.name},
                           {"分仓", db::main_warehouse},
                           {"条形码", umbrella.barcode},
                           {"数量", "1"},
                           {"积分兑换", "Y"},
                           {"需要积分", "1"},
                           {"扣除积分", "Y"}});
    const std::string sale = sold({{water, 12}}, true);
    till::GiftScreen screen;
    till::reset_gift_window(screen);
    screen.销售单编号 = sale;
    till::load_sale_for_gifts(screen, db);
    till::set_gift_member_box(screen, db, true);
    screen.会员编号 = member_number;
    till::sign_in_gift_member(screen, db);
    ASSERT_EQ(screen.赠品框.row_count(), 2);
    install_faults();
    if (HasFatalFailure()) return;
    const std::string before = snapshot();
    std::map<std::string, long long> last_serials = serials();
    testsupport::TransactionWatch watch(prompts, db, error_dialogs);

    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 200);
        prompts.clear();
        error_dialogs.clear();
        fail_at(n);
        const bool redeemed = till::redeem_gifts(screen, db);
        fail_at(0);
        if (redeemed) break;
        SCOPED_TRACE("write " + std::to_string(n));
        EXPECT_EQ(snapshot(), before);
        // The two gift documents' numbers and the cash-out's, reserved
        // before the transaction, either were not reserved or stay reserved
        // (a gap).
        const std::map<std::string, long long> now = serials();
        if (now != last_serials) {
            EXPECT_EQ(now, testsupport::serials_further(last_serials, {"会员赠品", "商品赠品", "客户结帐"}, {}));
        }
        last_serials = now;
        EXPECT_FALSE(error_dialogs.empty());
        EXPECT_EQ(screen.销售单编号, sale);
        EXPECT_EQ(screen.所购商品框1.row_count(), 1);
    }
    EXPECT_GT(n, 8);
    EXPECT_EQ(count("会员赠品"), 1);
    EXPECT_EQ(count("商品赠品"), 1);
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 2);   // 3 points of the sale, 1 paid
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{});
}

} // namespace
} // namespace returns_test
