// The pay command when the till's own link to the server is cut while its
// transaction runs: another connection ends it (KILL on MariaDB,
// pg_terminate_backend on PostgreSQL) while the pay waits for a lock that a
// second till holds. The cashier is told that the database cannot be
// reached and that the sale is kept, never offered the way out that ends the
// till, and the next pay stores the sale. SQLite has no link to lose. And
// the link dropping around the pay's commit, made to happen on every engine
// by the test hook of the database component: the sale is stored once.
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "tests/till/posting/pay/other_till.h"
#include "tests/till/posting/pay/pay_fixture.h"

#include <string>

namespace pay_test {
namespace {

class PayLostLinkTest : public PayFixture {
protected:
    // The server's id of this till's link.
    std::string link_id() {
        return db.query(testsupport::is_mariadb() ? "select connection_id()" : "select pg_backend_pid()").text(1);
    }
    static bool end_link(Database& watch, const std::string& id) {
        if (testsupport::is_mariadb()) return watch.execute("KILL " + id);
        return watch.query("select pg_terminate_backend(" + id + ")").is_open();
    }
};

TEST_F(PayLostLinkTest, ALinkCutUnderThePaySaysSoKeepsTheSaleAndTheNextPayStoresIt) {
    if (!testsupport::is_server()) GTEST_SKIP() << "an embedded database has no link to lose";
    pay_with({});
    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});
    const std::string typed = on_screen(screen);
    const std::string id = link_id();
    ASSERT_FALSE(id.empty()) << db.last_error();

    // The other till holds the serials until the link has been cut.
    OtherTillHoldingSerials other_till(test_db.connection_text());
    ASSERT_TRUE(other_till.error().empty()) << other_till.error();

    OnceThePayWaits cutter(test_db.connection_text(), [&](Database& watch) {
        const bool cut = end_link(watch, id);
        other_till.release();
        return cut;
    });
    const bool stored = pay(screen);
    cutter.join();
    ASSERT_TRUE(cutter.waited()) << "the pay never waited for the other till's lock";
    ASSERT_TRUE(cutter.acted()) << "the link was not cut";

    EXPECT_FALSE(stored);
    EXPECT_FALSE(db.in_transaction());
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog with its 退出程序: " << error_dialogs.front();
    std::vector<std::string> messages;
    for (const platform::ui::Shown& shown : prompts.messages()) messages.push_back(shown.text);
    EXPECT_EQ(messages, std::vector<std::string>{common::connection_lost_message});
    EXPECT_EQ(on_screen(screen), typed) << "the sale stays on the screen";
    EXPECT_EQ(till::payment_info_popup(), nullptr);
    EXPECT_TRUE(checkout_numbers().empty()) << "nothing of the failed pay was kept";

    // The server answers again: the same sale is paid and stored.
    prompts.clear();
    EXPECT_TRUE(pay(screen));
    EXPECT_EQ(checkout_numbers().size(), 1u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 0) << "the next sale is started";
}

// The link drops around the pay's commit (the test hook, on every engine):
// after the server committed, when only its answer is lost, or before the
// COMMIT reached it. The pay looks up its checkout before anything else:
// stored, the sale is done (said, shown on the display and the popup, a new
// sale on screen) and is never stored a second time; not stored, the
// cashier hears that the server was out of reach, the sale stays on screen,
// and the next pay stores it. Either way the sale is stored once.
struct LostCommitCase {
    const char* name;
    platform::db::CommitFault fault;
    bool stored_at_once;
    const char* said;
};
void PrintTo(const LostCommitCase& c, std::ostream* os) { *os << c.name; }

class PayCommitLostTest : public PayFixture, public ::testing::WithParamInterface<LostCommitCase> {};

TEST_P(PayCommitLostTest, TheSaleIsStoredOnceWhateverTheCommitsAnswer) {
    const LostCommitCase& c = GetParam();
    pay_with({});
    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});
    const std::string typed = on_screen(screen);
    // The first commit reserves the sale's numbers; the second is the sale's.
    int commits = 0;
    platform::db::set_commit_fault_hook([&] { return ++commits == 2 ? c.fault : platform::db::CommitFault::none; });
    const bool stored = pay(screen);
    platform::db::set_commit_fault_hook({});
    ASSERT_GE(commits, 2);

    EXPECT_EQ(stored, c.stored_at_once);
    EXPECT_FALSE(db.in_transaction());
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog with its 退出程序: " << error_dialogs.front();
    std::vector<std::string> messages;
    for (const platform::ui::Shown& shown : prompts.messages()) messages.push_back(shown.text);
    EXPECT_EQ(messages, std::vector<std::string>{c.said});
    if (c.stored_at_once) {
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 0) << "the next sale is started";
        EXPECT_NE(till::payment_info_popup(), nullptr);
        EXPECT_FALSE(display_bytes().empty()) << "the display shows the paid sale";
    } else {
        EXPECT_EQ(on_screen(screen), typed) << "the sale stays on the screen";
        EXPECT_EQ(till::payment_info_popup(), nullptr);
        EXPECT_TRUE(checkout_numbers().empty()) << "nothing of the failed pay was kept";
        prompts.clear();
        EXPECT_TRUE(pay(screen));
        EXPECT_TRUE(prompts.messages().empty());
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 0) << "the next sale is started";
    }
    EXPECT_EQ(checkout_numbers().size(), 1u);
    EXPECT_EQ(count("销售送货"), 1);
    EXPECT_EQ(count("商品出库"), 1);
}

INSTANTIATE_TEST_SUITE_P(Commit, PayCommitLostTest,
                         ::testing::Values(LostCommitCase{"answerLost", platform::db::CommitFault::answer_lost, true,
                                                          common::stored_despite_lost_link_message},
                                           LostCommitCase{"commitLost", platform::db::CommitFault::lost_before, false,
                                                          common::connection_lost_message}),
                         [](const ::testing::TestParamInfo<LostCommitCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace pay_test
