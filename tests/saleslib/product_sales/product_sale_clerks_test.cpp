// Two clerks on two connections: stock that another clerk took between the
// plan and the posting refuses the sale with nothing written, and two sales
// posted at the same moment never take more than the stock holds, never
// lose a movement and never wait for each other for good.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/product_sales/product_sale_fixture.h"
#include "tests/support/at_once.h"
#include "tests/support/kept_messages.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

namespace product_sale_test {
namespace {

class ProductSaleClerksTest : public ProductSaleFixture {
protected:
    // The plan of a sale, made on the test's connection with every line
    // from the starting warehouse.
    saleslib::ProductSalePlan plan_for(const saleslib::ProductSaleInput& input, const platform::ui::ListModel& lines) {
        prompts.clear();
        prompts.answer_cancel();
        saleslib::ProductSalePlan plan = saleslib::plan_product_sale(db, input, lines, common::post_mode);
        EXPECT_FALSE(plan.refusal) << *plan.refusal;
        return plan;
    }
};

TEST_F(ProductSaleClerksTest, StockTakenByAnotherClerkAfterThePlanRefusesWithNothingWritten) {
    stock(shop::water, "10");
    stock(shop::crisps, "10");
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "6", "8"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    const saleslib::ProductSalePlan plan = plan_for(input, lines);

    // Another clerk's posting leaves 5 of the crisps the plan takes 6 of.
    platform::db::Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    ASSERT_TRUE(other.execute("update shop_num_hp set [数量]=5 where [商品编号]='B'")) << other.last_error();
    // The other clerk's write stands in for a posting: the books start from it.
    keep_books();
    const std::string before = snapshot(false);

    prompts.clear();
    EXPECT_EQ(saleslib::post_product_sale(db, input, lines, common::post_mode, plan), saleslib::posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"第2行[B]库存已被其他用户修改，请重新处理！"});
    EXPECT_EQ(snapshot(false), before);
    EXPECT_FALSE(input.document_saved);
    // A stock row deleted since the plan is refused the same way.
    ASSERT_TRUE(other.execute("delete from shop_num_hp where [商品编号]='A'")) << other.last_error();
    keep_books();
    prompts.clear();
    EXPECT_EQ(saleslib::post_product_sale(db, input, lines, common::post_mode, plan), saleslib::posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"第1行[A]库存已被其他用户修改，请重新处理！"});
    EXPECT_EQ(count("销售订货"), 0);
    EXPECT_EQ(count("shop_num_hp"), 1);
}

TEST_F(ProductSaleClerksTest, TwoClerksPostingAtOnceNeverTakeMoreThanTheStock) {
    struct Case {
        const char* name;
        std::string stock;              // of each goods
        std::vector<saleslib::PostingResult> results;       // sorted
        double left;                    // of each goods
    };
    const Case cases[] = {
        {"enough for both: both posted, no movement lost",
         "10",
         {saleslib::posting_posted, saleslib::posting_posted},
         4},
        {"enough for one: the second is refused", "5", {saleslib::posting_refused, saleslib::posting_posted}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from shop_num_hp");
        stock(shop::water, c.stock);
        stock(shop::crisps, c.stock);
        const long long orders = count("销售订货");
        // The two clerks' lines come in opposite orders: the stock rows are
        // still locked in one order.
        const platform::ui::ListModel lines[2] = {grid({{&shop::water, "3", "2.5"}, {&shop::crisps, "3", "8"}}),
                                                  grid({{&shop::crisps, "3", "8"}, {&shop::water, "3", "2.5"}})};
        saleslib::ProductSaleInput inputs[2] = {sale_input(lines[0]), sale_input(lines[1])};
        const saleslib::ProductSalePlan plans[2] = {plan_for(inputs[0], lines[0]), plan_for(inputs[1], lines[1])};

        testsupport::NothingAsked shared;
        const platform::ui::PrompterScope scope(shared);
        std::optional<saleslib::PostingResult> results[2];  // none: the clerk could not connect
        // Both wait on the stock rows inside their postings before either
        // gets them.
        const testsupport::Overlap overlap =
            testsupport::run_overlapping(test_db.connection_text(), "select * from shop_num_hp", 2, [&](int clerk) {
                return testsupport::AtOnce{{}, [&, clerk](platform::db::Database& connection) {
                                               results[clerk] =
                                                   saleslib::post_product_sale(connection, inputs[clerk], lines[clerk],
                                                                               common::post_mode, plans[clerk]);
                                           }};
            });
        ASSERT_EQ(overlap.failure, "");

        ASSERT_TRUE(results[0] && results[1]);
        std::vector<saleslib::PostingResult> sorted{*results[0], *results[1]};
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.results);
        const long long posted = std::count(sorted.begin(), sorted.end(), saleslib::posting_posted);
        EXPECT_EQ(count("销售订货") - orders, posted);
        EXPECT_DOUBLE_EQ(stock_of(shop::water), c.left);
        EXPECT_DOUBLE_EQ(stock_of(shop::crisps), c.left);
        const std::vector<std::string> shown = shared.messages();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), saleslib::product_sale_done_message), posted);
        EXPECT_EQ(static_cast<long long>(shown.size()), 2) << shown.front() << " / " << shown.back();
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    }
}

} // namespace
} // namespace product_sale_test
