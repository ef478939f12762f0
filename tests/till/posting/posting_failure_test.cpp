// A write that fails anywhere in the chain leaves no trace: triggers on every
// table the posting writes count the rows written and make the n-th one
// fail; for each n the database must be exactly as before, the failure shown,
// and the screen as it was typed.
#include "tests/support/write_faults.h"
#include "tests/till/posting/posting_fixture.h"
#include "tests/till/support/transaction_watch.h"

#include "tests/support/test_db.h"

#include <functional>

namespace posting_test {
namespace {

using till::PostingResult;
using till::SaleScreen;

class PostingFailureTest : public PostingFixture {
protected:
    void SetUp() override {
        PostingFixture::SetUp();
        if (HasFatalFailure()) return;
        // Orders numbered in a group of the cashier's role: the group serial
        // is written too.
        insert("setup_biaodan_z_js", {{"角色策略", db::cashier_role}, {"业务名称", "销售订货"}, {"分组号", "G1"}});
        insert("setup_biaodan_z", {{"业务名称", "销售订货"}, {"分组号", "G1"}, {"流水", "1"}});
        ASSERT_TRUE(testsupport::install_write_faults(
            db, std::vector<std::string>(std::begin(chain_tables), std::end(chain_tables))))
            << db.last_error();
    }

    // The next posting's n-th row written fails (0: none fails).
    void fail_at(int n) { ASSERT_TRUE(testsupport::fail_write_at(db, n)) << db.last_error(); }

    struct ScreenState {
        std::string number;
        std::vector<platform::ui::ListRow> lines;
        std::vector<platform::ui::ListRow> receipts;
        std::vector<platform::ui::ListColumn> columns;
        int editing = 0;
        bool operator==(const ScreenState& other) const {
            const auto same_rows = [](const auto& a, const auto& b) {
                if (a.size() != b.size()) return false;
                for (std::size_t i = 0; i < a.size(); ++i)
                    if (a[i].cells != b[i].cells) return false;
                return true;
            };
            if (columns.size() != other.columns.size()) return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i].title != other.columns[i].title) return false;
            return number == other.number && editing == other.editing && same_rows(lines, other.lines) &&
                   same_rows(receipts, other.receipts);
        }
    };
    static ScreenState state_of(const SaleScreen& screen) {
        return {screen.单据编号, screen.销售商品列表框1.rows(), screen.实收框.rows(), screen.销售商品列表框1.columns(),
                screen.editing_existing_sale};
    }

    // How the sale is stored: parked, or paid through the pay command.
    using Store = std::function<PostingResult(SaleScreen&)>;
    Store park() {
        return [this](SaleScreen& screen) { return till::park_current_sale(screen, db); };
    }
    Store pay() {
        return [this](SaleScreen& screen) { return pay_in_cash(screen, db); };
    }

    // Every row of the posting's tables but the serials' values: a new
    // sale's pay reserves its numbers in a transaction of their own, which
    // a later failure leaves reserved.
    std::string snapshot_but_serials() { return testsupport::table_snapshot(db, chain_tables, true); }

    // Fails the 1st, 2nd, ... row written by the store of the sale the
    // factory makes until one goes through; returns how many rows that
    // store wrote. `numbers_apart`: the serials may stay advanced.
    int fail_every_write(const std::function<SaleScreen()>& make_sale, const Store& store, bool numbers_apart = false) {
        const auto state = [&] { return numbers_apart ? snapshot_but_serials() : snapshot(); };
        const std::string before = state();
        const testsupport::TransactionWatch watch(prompts, db, error_dialogs);
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE("failing write " + std::to_string(n));
            SaleScreen screen = make_sale();
            const ScreenState typed = state_of(screen);
            error_dialogs.clear();
            fail_at(n);
            const PostingResult result = store(screen);
            fail_at(0);
            if (result.ok) {
                EXPECT_TRUE(error_dialogs.empty());
                EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{}) << "no box waits inside the transaction";
                return n - 1;
            }
            EXPECT_FALSE(db.in_transaction());
            EXPECT_EQ(error_dialogs.size(), 1u)
                << "the failure is shown once; last statement: " << common::last_statement();
            EXPECT_TRUE(result.checkout_number.empty());
            EXPECT_EQ(state(), before);
            EXPECT_TRUE(state_of(screen) == typed) << "the screen keeps what was typed";
            if (HasFailure()) return -1;
        }
        ADD_FAILURE() << "the posting never went through";
        return -1;
    }
};

TEST_F(PostingFailureTest, AFailedWriteAnywhereLeavesNoPartialDocument) {
    const auto new_sale = [this] {
        SaleScreen screen = sale({water_line(2), crisps_line("B2", 1, "")});
        attach_member(screen);
        return screen;
    };
    const auto new_sale_with_money = [&] {
        SaleScreen screen = new_sale();
        pay_in_cash(screen);
        return screen;
    };
    // A new sale parked (hang entry inserted) and a new sale paid; both
    // reserve their numbers apart, so the serials may stay advanced.
    EXPECT_GT(fail_every_write(new_sale_with_money, park(), true), 20);
    // Paid, the documents are written locked and the order linked with
    // their inserts.
    EXPECT_GT(fail_every_write(new_sale, pay(), true), 25);

    // A held sale resumed and posted: deletes of its lines and money rows,
    // updates in place, the hang entry deleted.
    SaleScreen held = new_sale_with_money();
    const PostingResult parked = till::park_current_sale(held, db);
    ASSERT_TRUE(parked.ok);
    const auto resumed_sale = [&] {
        SaleScreen screen = new_sale();
        resume(screen, parked.checkout_number);
        return screen;
    };
    EXPECT_GT(fail_every_write(resumed_sale, pay()), 30);
    // The held sale's entry went with its posting; the first parked sale's stays.
    EXPECT_EQ(count("list_sk_hygd"), 1);
}

} // namespace
} // namespace posting_test
