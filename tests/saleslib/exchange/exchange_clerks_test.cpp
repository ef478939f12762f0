// Two clerks on two connections taking back the goods of one sale at the
// same moment, each having planned before either posts: two exchanges, or an
// exchange and a plain return of most of the delivery. Exactly one goes
// through; the other is refused with nothing written.
#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/numbering.h"
#include "saleslib/core/forms.h"
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/exchange/exchange_fixture.h"
#include "tests/support/at_once.h"
#include "tests/till/deadlock_partner.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace exchange_test {
namespace {

using SameAnswers = testsupport::MainWarehouseAnswers;

using TwoClerksExchangeTest = ExchangeFixture;

TEST_F(TwoClerksExchangeTest, TwoClerksTakingBackOneSaleAtOncePostOnlyOne) {
    struct Case {
        const char* name;
        bool second_returns;  // the second clerk posts a plain return of eight waters
        const char* refusal;  // what the clerk who comes second is told
    };
    const Case cases[] = {
        {"two exchanges", false, "该销售单已换货，不能进行换货处理！"},
        {"an exchange and a return", true, "商品[A]在此期间已被其他退货单退回，剩余可退数量不足，请重新核对！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ui::ListModel bought = lines({{&shop::water, "10", "3"}});
        const Sale sale = sold(bought);
        const long long returns_before = count("销售退货");
        const long long orders_before = count("销售订货");
        const double water_before = stock_of(shop::water);
        const double biscuits_before = stock_of(shop::biscuits);

        const platform::ui::ListModel new_goods = lines({{&shop::biscuits, "2", "5"}});
        const saleslib::SalesExchangeInput exchange_typed = exchange_input(sale, bought, new_goods);
        SameAnswers answers;
        const platform::ui::PrompterScope scope(answers);
        std::optional<saleslib::PostingResult> results[2];  // none: not posted
        const platform::ui::ListModel returned = lines({{&shop::water, "8", "3"}});
        saleslib::SalesReturnInput return_typed;
        return_typed.销售退货单编号 = "preview-TH";
        return_typed.客户编号 = "K001";
        return_typed.退货日期 = {2024, 3, 20};
        return_typed.销售送货单编号 = sale.delivery;
        return_typed.退货总额 = total_of(returned);
        bool return_sound = false;
        std::optional<saleslib::SalesReturnPlan> return_plan;
        saleslib::SalesExchangeInput exchange_inputs[2] = {exchange_typed, exchange_typed};
        std::optional<saleslib::SalesExchangePlan> exchange_plans[2];
        const auto returns = [&](int n) { return n == 1 && c.second_returns; };
        // Both wait on the sale's delivery inside their postings before
        // either gets it.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(),
            "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
                common::sql_eq(db, "销售送货单编号", sale.delivery),
            2, [&](int n) {
                return testsupport::AtOnce{
                    [&, n](platform::db::Database& connection) {
                        if (returns(n)) {
                            return_sound =
                                !saleslib::sales_return_refusal(connection, return_typed, returned, post_mode);
                            return_plan = saleslib::plan_sales_return(connection, return_typed, returned, post_mode);
                            return;
                        }
                        exchange_plans[n] =
                            saleslib::plan_sales_exchange(connection, exchange_inputs[n], bought, new_goods);
                    },
                    [&, n](platform::db::Database& connection) {
                        if (returns(n)) {
                            if (return_sound)
                                results[n] = saleslib::save_sales_return_document(connection, return_typed, returned,
                                                                                  post_mode, *return_plan);
                            return;
                        }
                        results[n] = saleslib::post_sales_exchange(connection, exchange_inputs[n], bought, new_goods,
                                                                   *exchange_plans[n]);
                    }};
            });
        ASSERT_EQ(overlap.failure, "");

        const std::vector<std::string> messages = answers.messages();
        EXPECT_EQ(std::count(std::begin(results), std::end(results), posting_posted), 1)
            << testing::PrintToString(messages);
        EXPECT_EQ(std::count(std::begin(results), std::end(results), posting_refused), 1);
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.refusal), messages.end())
            << testing::PrintToString(messages);
        // One return of the sale, whoever won; the stock moved once.
        EXPECT_EQ(count("销售退货"), returns_before + 1);
        const bool exchanged = order_status(sale) == "已换货";
        EXPECT_EQ(count("销售订货"), orders_before + (exchanged ? 1 : 0));
        EXPECT_DOUBLE_EQ(stock_of(shop::water), water_before + (exchanged ? 10 : 8));
        EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), biscuits_before - (exchanged ? 2 : 0));
        if (!c.second_returns) {
            EXPECT_TRUE(exchanged);
        }
    }
}

// The clerk picked a sale whose goods still wait to leave; another clerk,
// on a connection of his own, posts its delivery again with other lines.
// The exchange of what the first clerk saw is refused with nothing written.
TEST_F(TwoClerksExchangeTest, ASaleAnotherClerkPostedAgainAfterItWasPickedIsNotExchanged) {
    close_questions();
    const platform::ui::ListModel bought = lines({{&shop::water, "2", "3"}});
    saleslib::SalesOrderInput order = order_input(bought);
    order.create_delivery = order.create_stock_out = true;
    ASSERT_EQ(saleslib::save_sales_order(db, order, bought, post_mode), posting_posted);
    saleslib::DeliveryInput delivery = delivery_input(bought);
    delivery.销售送货单编号 = order.delivery_number;
    delivery.销售订货单编号 = order.销售订货单编号;
    delivery.document_saved = true;
    const auto post_delivery = [&](platform::db::Database& on, const platform::ui::ListModel& delivered) {
        return saleslib::save_delivery_document(
            on, delivery, delivered, post_mode,
            saleslib::plan_delivery_document(on, delivery, delivered, post_mode, warehouse(db::main_warehouse)));
    };
    ASSERT_EQ(post_delivery(db, bought), posting_posted);
    const Sale sale{delivery.checkout_number, order.delivery_number, order.销售订货单编号};
    const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
    saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
    input.seen_stamp = saleslib::document_stamp(db, "销售送货", sale.delivery);

    platform::db::Database other;
    ASSERT_TRUE(other.open(test_db.connection_text())) << other.last_error();
    ASSERT_EQ(post_delivery(other, lines({{&shop::water, "5", "3"}})), posting_posted);

    const std::string before = written();
    prompts.clear();
    prompts.answer_cancel().answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
    EXPECT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::document_changed_message});
    EXPECT_EQ(written(), before);
}

// Another connection holds a new order under the number the exchange's new
// sale is to take and then asks for the earlier order, which the exchange
// has locked: the server ends the exchange's transaction once its return
// half is written and its sale waits. The next try starts from the halves
// as they were before the first: both are written once, under the numbers
// reserved for them.
TEST_F(TwoClerksExchangeTest, AnExchangeEndedAsADeadlockVictimAfterItsReturnIsWrittenWholeOnTheNextTry) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    const platform::ui::ListModel bought = lines({{&shop::water, "10", "3"}});
    const Sale sale = sold(bought);
    const long long returns_before = count("销售退货");
    const long long orders_before = count("销售订货");
    const platform::ui::ListModel new_goods = lines({{&shop::biscuits, "2", "5"}});
    saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
    const std::string new_order = common::next_document_number(db, "销售订货");
    testsupport::DeadlockPartner partner(
        test_db.connection_text(),
        "insert into [销售订货] ([销售订货单编号],[状态]) values (" + db.literal(new_order) + ",'未确认')",
        "select [ID] from [销售订货] where " + common::sql_eq(db, "销售订货单编号", sale.order));
    ASSERT_TRUE(partner.holding()) << partner.error();

    ASSERT_EQ(exchange(input, bought, new_goods), posting_posted) << testing::PrintToString(shown_messages());
    // The partner's lock on the earlier order went through while the
    // exchange waited for it: the server ended the exchange's first try.
    EXPECT_TRUE(partner.finish()) << partner.error();
    EXPECT_EQ(partner.error(), "");
    EXPECT_TRUE(shown_messages().empty()) << testing::PrintToString(shown_messages());
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();

    EXPECT_EQ(input.新订货单编号, new_order);
    EXPECT_EQ(count("销售退货"), returns_before + 1);
    EXPECT_EQ(document("销售退货", "销售退货单编号", input.销售退货单编号).at("状态"), "已处理");
    EXPECT_EQ(rows_where("销售退货明细", "销售退货单编号", input.销售退货单编号).size(), 1u);
    EXPECT_EQ(count("销售订货"), orders_before + 1);
    EXPECT_EQ(document("销售订货", "销售订货单编号", new_order).at("状态"), "已确认");
    EXPECT_EQ(order_status(sale), "已换货");
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
    EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), 8);
}

} // namespace
} // namespace exchange_test
