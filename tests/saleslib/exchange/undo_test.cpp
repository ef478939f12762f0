// What an undo takes with it: a sale whose goods still wait on its
// stock-out, partly returned, then deleted with its order's chain or
// withdrawn by an exchange, leaves the customer's account as if it had never
// been billed (a refund paid out refuses, writing nothing); and returns that
// take every line off the pending stock-out close it, drawing no stock-in
// number and asking no warehouse.
#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/numbering.h"
#include "saleslib/queries/order_queries.h"
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/exchange/exchange_fixture.h"
#include "tests/support/at_once.h"

namespace exchange_test {
namespace {

class UndoTest : public ExchangeFixture {
protected:
    // 4 waters at 3.00 ordered and delivered through the order and delivery
    // windows (with a receipt `discount` when given), the stock-out still
    // 待出库: the customer owes 12.00.
    Sale pending_sale(const std::string& discount = "") {
        close_questions();
        const platform::ui::ListModel sold = lines({{&shop::water, "4", "3"}});
        saleslib::SalesOrderInput order = order_input(sold);
        order.create_delivery = order.create_stock_out = true;
        EXPECT_EQ(saleslib::save_sales_order(db, order, sold, post_mode), posting_posted);
        saleslib::DeliveryInput delivery = delivery_input(sold);
        delivery.销售送货单编号 = order.delivery_number;
        delivery.销售订货单编号 = order.销售订货单编号;
        delivery.document_saved = true;
        delivery.优惠金额 = discount;
        EXPECT_EQ(saleslib::save_delivery_document(
                      db, delivery, sold, post_mode,
                      saleslib::plan_delivery_document(db, delivery, sold, post_mode, warehouse(db::main_warehouse))),
                  posting_posted);
        EXPECT_EQ(document("商品出库", "凭证单号", order.delivery_number).at("状态"), "待出库");
        prompts.clear();
        return {delivery.checkout_number, order.delivery_number, order.销售订货单编号};
    }

    // A return of `quantity` waters of the sale, posted in the back office;
    // nothing is asked of goods that never left.
    saleslib::SalesReturnInput returned(const Sale& sale, const char* quantity) {
        const platform::ui::ListModel back = lines({{&shop::water, quantity, "3"}});
        saleslib::SalesReturnInput input = return_input(back);
        input.销售送货单编号 = sale.delivery;
        EXPECT_EQ(saleslib::save_sales_return_document(db, input, back, post_mode), posting_posted)
            << testing::PrintToString(shown_messages());
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"商品销售退货已处理完毕，并已生成结帐记录！"});
        EXPECT_EQ(prompts.shown().size(), 1u);
        prompts.clear();
        return input;
    }

    // What the customer owes: receivables less payables over every checkout.
    double owed() {
        return num(one("select sum([应收金额]) as [n] from [客户结帐_skxm]").at("n")) -
               num(one("select sum([应付金额]) as [n] from [客户结帐_tkxm]").at("n"));
    }

    // How a refund stood when the undo ran.
    struct Refund {
        const char* name;
        const char* statement;  // run on the return's checkout (its number for %s) first; "" open
    };
    static void paid_out(UndoTest& test, const Refund& refund, const std::string& checkout) {
        if (!*refund.statement) return;
        std::string statement = refund.statement;
        statement.replace(statement.find("%s"), 2, test.db.literal(checkout));
        test.run(statement);
    }
    static constexpr Refund open_refund{"an open refund", ""};
    static constexpr Refund paid_refund{"a refund paid out",
                                        "insert into [客户结帐_tk] ([客户结帐单编号],[付款金额]) values (%s,3)"};
    static constexpr Refund settled_refund{"a settled refund",
                                           "update [客户结帐] set [状态]='已结帐' where [客户结帐单编号]=%s"};
};

// The order's chain deleted after a return: the return and its refund go
// with the chain, and the delivery's receipt discount with it, so the
// customer owes nothing and no discount outlives its sale; a refund paid out
// or settled blocks the delete as the sale's own settled checkout does, and
// a settled refund is named.
TEST_F(UndoTest, TheChainDeleteTakesTheUnsettledReturnsWithTheirRefunds) {
    struct Case {
        Refund refund;
        saleslib::ChainDeleteResult result;
    };
    const Case cases[] = {{paid_refund, saleslib::ChainDeleteResult::money_received},
                          {settled_refund, saleslib::ChainDeleteResult::refund_settled},
                          {open_refund, saleslib::ChainDeleteResult::deleted}};
    sign_in(db::administrator_login);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refund.name);
        for (const char* table : {"销售退货", "销售退货明细", "客户结帐", "客户结帐_skxm", "客户结帐_tkxm",
                                  "客户结帐_tk", "list_fk_fkyh", "list_sk_skyh", "销售订货", "销售送货", "商品出库"})
            run(std::string("delete from [") + table + "]");
        const Sale sale = pending_sale("1.5");
        ASSERT_EQ(rows_where("list_sk_skyh", "货单编号", sale.delivery).size(), 1u);
        ASSERT_DOUBLE_EQ(owed(), 12);
        const saleslib::SalesReturnInput back = returned(sale, "1");
        ASSERT_DOUBLE_EQ(owed(), 9);
        paid_out(*this, c.refund, back.checkout_number);
        const std::string before = written();

        std::string named;
        EXPECT_EQ(saleslib::delete_order_chain(db, sale.order, &named), c.result);
        if (c.result == saleslib::ChainDeleteResult::refund_settled) {
            EXPECT_EQ(named, back.checkout_number);
            EXPECT_EQ(saleslib::refund_settled_message(named),
                      "退货结帐单[" + back.checkout_number + "]已结帐，不能删除订单流！");
        }
        if (c.result != saleslib::ChainDeleteResult::deleted) {
            EXPECT_EQ(written(), before);
            continue;
        }
        EXPECT_TRUE(rows_where("list_sk_skyh", "货单编号", sale.delivery).empty());
        EXPECT_DOUBLE_EQ(owed(), 0);
        EXPECT_EQ(count("销售退货"), 0);
        EXPECT_EQ(count("销售退货明细"), 0);
        EXPECT_EQ(count("客户结帐"), 0);
        EXPECT_EQ(count("客户结帐_tkxm"), 0);
        EXPECT_EQ(count("商品出库"), 0);
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
    }
}

// A clerk returning a water while the administrator deletes the order's
// chain, each on its own connection: whichever goes first, no return and no
// refund outlive the chain.
TEST_F(UndoTest, AReturnPostedWhileTheChainIsDeletedNeverOutlivesIt) {
    sign_in(db::administrator_login);
    const Sale sale = pending_sale();
    testsupport::MainWarehouseAnswers answers;
    const platform::ui::PrompterScope scope(answers);
    std::optional<saleslib::PostingResult> returned;
    std::optional<saleslib::ChainDeleteResult> deleted;
    const platform::ui::ListModel back = lines({{&shop::water, "1", "3"}});
    saleslib::SalesReturnInput input = return_input(back);
    input.销售送货单编号 = sale.delivery;
    std::optional<saleslib::SalesReturnPlan> plan;
    // Both wait on the order's row inside their transactions before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::header_table_of_form(db, "销售订货") + "] where " +
            common::sql_eq(db, "销售订货单编号", sale.order),
        {{[&](platform::db::Database& connection) {
              plan = saleslib::plan_sales_return(connection, input, back, post_mode);
          },
          [&](platform::db::Database& connection) {
              returned = saleslib::save_sales_return_document(connection, input, back, post_mode, *plan);
          }},
         {{}, [&](platform::db::Database& connection) {
              deleted = saleslib::delete_order_chain(connection, sale.order);
          }}});
    ASSERT_EQ(overlap.failure, "");
    ASSERT_TRUE(returned && deleted) << testing::PrintToString(answers.messages());
    EXPECT_EQ(*deleted, saleslib::ChainDeleteResult::deleted) << testing::PrintToString(answers.messages());
    EXPECT_EQ(count("销售退货"), 0);
    EXPECT_EQ(count("客户结帐"), 0);
    EXPECT_DOUBLE_EQ(owed(), 0);
    EXPECT_EQ(count("销售订货"), 0);
}

// The 3 waters left exchanged for crisps at 8.00, the forced return
// declined: the withdrawn bill takes the earlier return's refund with it, so
// the customer owes 8.00; a refund paid out refuses, naming its return, as
// soon as the forced return is declined: no warehouse is asked and no
// number is spent.
TEST_F(UndoTest, AWithdrawalTakesTheEarlierReturnsRefundsWithIt) {
    const Refund refunds[] = {paid_refund, settled_refund, open_refund};
    for (const Refund& refund : refunds) {
        SCOPED_TRACE(refund.name);
        for (const char* table : {"销售退货", "销售退货明细", "客户结帐", "客户结帐_skxm", "客户结帐_tkxm",
                                  "客户结帐_tk", "list_fk_fkyh", "销售订货", "销售送货", "商品出库"})
            run(std::string("delete from [") + table + "]");
        const Sale sale = pending_sale();
        const saleslib::SalesReturnInput back = returned(sale, "1");
        paid_out(*this, refund, back.checkout_number);
        const std::string before = written();
        const auto next_numbers = [&] {
            std::vector<std::string> numbers;
            for (const char* form : {"客户结帐", "销售订货", "销售送货", "商品出库"})
                numbers.push_back(common::next_document_number(db, form));
            return numbers;
        };
        const std::vector<std::string> numbers_before = next_numbers();

        const platform::ui::ListModel left = lines({{&shop::water, "3", "3"}});
        const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
        saleslib::SalesExchangeInput input = exchange_input(sale, left, new_goods);
        prompts.answer_cancel().answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
        const saleslib::PostingResult result = saleslib::post_sales_exchange(db, input, left, new_goods);
        if (*refund.statement) {
            EXPECT_EQ(result, posting_refused);
            EXPECT_EQ(shown_messages(),
                      std::vector<std::string>{saleslib::exchange_refund_paid_message(back.销售退货单编号)});
            EXPECT_EQ(written(), before);
            EXPECT_EQ(next_numbers(), numbers_before);
            ASSERT_EQ(prompts.shown().size(), 2u) << "the forced return's question and the refusal only";
            EXPECT_EQ(prompts.shown().front().text, saleslib::exchange_no_stock_out_question);
            prompts.clear();
            continue;
        }
        ASSERT_EQ(result, posting_posted) << testing::PrintToString(shown_messages());
        EXPECT_DOUBLE_EQ(owed(), 8);
        EXPECT_EQ(count("销售退货"), 0);
        EXPECT_TRUE(rows_where("客户结帐", "货单编号", back.销售退货单编号).empty());
        EXPECT_TRUE(rows_where("商品出库", "凭证单号", sale.delivery).empty());
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
        prompts.clear();

        // The withdrawn delivery bills nothing: no later return refunds any
        // of it, and it is not posted again.
        EXPECT_EQ(document("销售送货", "销售送货单编号", sale.delivery).at("状态"), "已换货");
        const platform::ui::ListModel more = lines({{&shop::water, "1", "3"}});
        saleslib::SalesReturnInput late = back;
        late.销售退货单编号 = "preview-TH";
        late.document_saved = false;
        EXPECT_EQ(saleslib::save_sales_return_document(db, late, more, post_mode), posting_refused);
        saleslib::DeliveryInput again = delivery_input(lines({{&shop::water, "4", "3"}}));
        again.销售送货单编号 = sale.delivery;
        again.销售订货单编号 = sale.order;
        again.document_saved = true;
        EXPECT_EQ(saleslib::save_delivery_document(db, again, lines({{&shop::water, "4", "3"}}), post_mode,
                                                   saleslib::DeliveryPlan{}),
                  posting_refused);
        EXPECT_EQ(shown_messages().back(), saleslib::withdrawn_delivery_message);
        EXPECT_DOUBLE_EQ(owed(), 8);
        prompts.clear();
    }
}

// Returns, or a forced exchange, that take every line off the pending
// stock-out: it goes, the order no longer waits on it, and no stock-in
// number is drawn; the returns ask no warehouse.
TEST_F(UndoTest, AStockOutEmptiedByReturnsOrAForcedExchangeIsClosed) {
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "a forced exchange" : "two returns");
        const Sale sale = pending_sale();
        const std::string stock_in_number = common::next_document_number(db, "商品入库");
        const std::string stock_out = document("商品出库", "凭证单号", sale.delivery).at("出库单编号");
        ASSERT_EQ(document("销售订货", "销售订货单编号", sale.order).at("出库单编号"), stock_out);
        returned(sale, "1");
        EXPECT_EQ(document("商品出库", "凭证单号", sale.delivery).at("状态"), "待出库");
        if (exchanged) {
            const platform::ui::ListModel left = lines({{&shop::water, "3", "3"}});
            const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
            saleslib::SalesExchangeInput input = exchange_input(sale, left, new_goods);
            // The forced return, the warehouse the new goods leave from, the new sale's question.
            prompts.answer_ok().answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
            ASSERT_EQ(saleslib::post_sales_exchange(db, input, left, new_goods), posting_posted)
                << testing::PrintToString(shown_messages());
            EXPECT_EQ(prompts.pending(), 0u);
            prompts.clear();
        } else {
            returned(sale, "3");
        }
        EXPECT_TRUE(rows_where("商品出库", "出库单编号", stock_out).empty());
        EXPECT_TRUE(rows_where("商品出库明细", "出库单编号", stock_out).empty());
        const Row order = document("销售订货", "销售订货单编号", sale.order);
        EXPECT_EQ(order.at("出库单编号"), "");
        EXPECT_EQ(order.at("出库状态"), "");
        EXPECT_EQ(count("商品入库"), 0);
        EXPECT_EQ(common::next_document_number(db, "商品入库"), stock_in_number);
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
    }
}

} // namespace
} // namespace exchange_test
