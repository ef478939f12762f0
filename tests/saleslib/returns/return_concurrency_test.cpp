// Two clerks posting returns of one delivery at the same moment, each on its
// own connection: together they never take back more than it delivered.
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/returns/return_fixture.h"

#include <barrier>
#include <optional>
#include <thread>

namespace return_test {
namespace {

using SameAnswers = testsupport::MainWarehouseAnswers;

using TwoClerksReturnTest = ReturnFixture;

TEST_F(TwoClerksReturnTest, TwoClerksReturningMostOfOneDeliveryAtOncePostOnlyOne) {
    const std::string delivery = delivered(lines({{&shop::water, "10", "3"}}));
    SameAnswers answers;
    const platform::ui::PrompterScope scope(answers);
    std::barrier both(2);
    std::optional<saleslib::PostingResult> results[2];  // none: not posted
    std::vector<std::thread> clerks;
    for (int n = 0; n < 2; ++n) {
        clerks.emplace_back([&, n] {
            platform::db::Database connection;
            if (!connection.open(test_db.connection_text())) {
                both.arrive_and_drop();
                return;
            }
            // Each clerk has checked and planned six of the ten before either posts.
            const platform::ui::ListModel returned = lines({{&shop::water, "6", "3"}});
            saleslib::SalesReturnInput input = return_input(returned, delivery);
            const bool sound = !saleslib::sales_return_refusal(connection, input, returned, post_mode);
            const saleslib::SalesReturnPlan plan = saleslib::plan_sales_return(connection, input, returned, post_mode);
            both.arrive_and_wait();
            results[n] = sound ? std::optional<saleslib::PostingResult>(
                                     saleslib::save_sales_return_document(connection, input, returned, post_mode, plan))
                               : std::nullopt;
        });
    }
    for (std::thread& clerk : clerks) clerk.join();

    const std::vector<std::string> messages = answers.messages();
    EXPECT_EQ(std::count(std::begin(results), std::end(results), posting_posted), 1)
        << testing::PrintToString(messages);
    EXPECT_EQ(std::count(std::begin(results), std::end(results), posting_refused), 1);
    // She typed what was sold: she is told the other return took it meanwhile.
    EXPECT_NE(std::find(messages.begin(), messages.end(), saleslib::returned_meanwhile_message("A")), messages.end())
        << testing::PrintToString(messages);
    EXPECT_EQ(returns_stored(), 1);
    EXPECT_EQ(count("商品入库"), 1);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 6);
}

} // namespace
} // namespace return_test
