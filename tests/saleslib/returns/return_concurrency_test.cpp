// Two clerks posting returns of one delivery at the same moment, each on its
// own connection: together they never take back more than it delivered.
#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/returns/return_fixture.h"
#include "tests/support/at_once.h"

#include <optional>

namespace return_test {
namespace {

using SameAnswers = testsupport::MainWarehouseAnswers;

using TwoClerksReturnTest = ReturnFixture;

TEST_F(TwoClerksReturnTest, TwoClerksReturningMostOfOneDeliveryAtOncePostOnlyOne) {
    const std::string delivery = delivered(lines({{&shop::water, "10", "3"}}));
    SameAnswers answers;
    const platform::ui::PrompterScope scope(answers);
    std::optional<saleslib::PostingResult> results[2];  // none: not posted
    // Each clerk has checked and planned six of the ten before either posts.
    const platform::ui::ListModel returned = lines({{&shop::water, "6", "3"}});
    saleslib::SalesReturnInput inputs[2] = {return_input(returned, delivery), return_input(returned, delivery)};
    bool sound[2] = {false, false};
    std::optional<saleslib::SalesReturnPlan> plans[2];
    // Both wait on the delivery's row inside their postings before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
            common::sql_eq(db, "销售送货单编号", delivery),
        2, [&](int n) {
            return testsupport::AtOnce{
                [&, n](platform::db::Database& connection) {
                    sound[n] = !saleslib::sales_return_refusal(connection, inputs[n], returned, post_mode);
                    plans[n] = saleslib::plan_sales_return(connection, inputs[n], returned, post_mode);
                },
                [&, n](platform::db::Database& connection) {
                    if (sound[n])
                        results[n] =
                            saleslib::save_sales_return_document(connection, inputs[n], returned, post_mode, *plans[n]);
                }};
        });
    ASSERT_EQ(overlap.failure, "");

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
