// Two clerks post the same stored delivery at the same moment, each on a
// connection of its own: it is posted once (one stock-out, one checkout),
// and the clerk who comes second is told and writes nothing.
#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "tests/saleslib/posting_fixture.h"
#include "tests/support/at_once.h"
#include "tests/support/kept_messages.h"

#include <mutex>
#include <optional>

namespace library_posting_test {
namespace {

class TwoClerksTest : public LibraryPostingFixture {};

TEST_F(TwoClerksTest, TheSameDeliveryPostedAtOnceIsPostedOnce) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    saleslib::DeliveryInput stored = delivery_input(lines);
    ASSERT_EQ(saleslib::save_delivery_document(db, stored, lines, common::save_mode), saleslib::posting_saved);

    // Both clerks opened the delivery and answered the questions before
    // either posted.
    const saleslib::DeliveryPlan plan =
        saleslib::plan_delivery_document(db, stored, lines, common::post_mode, warehouse(db::main_warehouse));

    testsupport::NothingAsked shared;
    const platform::ui::PrompterScope scope(shared);
    std::optional<saleslib::PostingResult> results[2];  // none: the clerk could not connect
    // Both wait on the delivery's row inside their postings before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
            common::sql_eq(db, "销售送货单编号", stored.销售送货单编号),
        2, [&](int clerk) {
            return testsupport::AtOnce{{}, [&, clerk](platform::db::Database& connection) {
                                           saleslib::DeliveryInput input = stored;
                                           results[clerk] = saleslib::save_delivery_document(connection, input, lines,
                                                                                             common::post_mode, plan);
                                       }};
        });
    ASSERT_EQ(overlap.failure, "");

    ASSERT_TRUE(results[0] && results[1]);
    std::vector<saleslib::PostingResult> sorted{*results[0], *results[1]};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<saleslib::PostingResult>{saleslib::posting_refused, saleslib::posting_posted}));
    EXPECT_EQ(count("商品出库"), 1);
    EXPECT_EQ(count("客户结帐"), 1);
    EXPECT_EQ(count("客户结帐_skxm"), 1);
    EXPECT_EQ(count("商品出库明细"), 2);
    EXPECT_EQ(count("list_log"), 1);
    const std::vector<std::string> shown = shared.messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), saleslib::document_changed_message), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "销售送货记录已处理完毕！"), 1);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
} // namespace library_posting_test
