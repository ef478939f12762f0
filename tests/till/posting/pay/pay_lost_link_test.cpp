// The pay command when the till's own link to the server is cut while its
// transaction runs: another connection ends it (KILL on MariaDB,
// pg_terminate_backend on PostgreSQL) while the pay waits for a lock that a
// second till holds. The cashier is told that the database cannot be
// reached and that the sale is kept, never offered the way out that ends the
// till, and the next pay stores the sale. SQLite has no link to lose.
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

} // namespace
} // namespace pay_test
