// The exchange posting on a real database: both halves written with what
// the customer pays or gets back, goods bought held to what the delivery
// has left, the refusals that write nothing, goods that never left the
// stock, and a failed write at any step.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/exchange/exchange_fixture.h"
#include "tests/support/write_faults.h"

#include <functional>

namespace exchange_test {
namespace {

using ExchangePostingTest = ExchangeFixture;

TEST_F(ExchangePostingTest, TheDifferenceIsTheNewTotalLessTheBoughtTotalAfterBothDiscounts) {
    struct Case {
        double new_total, bought_total, earlier_discount, new_discount, difference;
    };
    const Case cases[] = {
        {120, 100, 10, 5, 25},      // the customer pays
        {15, 46, 1, 0, -30},        // the customer gets money back
        {46, 46, 0, 0, 0},          // the same goods again
        {10.1, 0.2, 0.1, 0, 10},    // money sums kept to 2 decimals
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(saleslib::exchange_difference(c.new_total, c.bought_total, c.earlier_discount, c.new_discount),
                         c.difference)
            << c.new_total << " " << c.bought_total;
}

// Both halves are written in full, whichever way the money goes.
TEST_F(ExchangePostingTest, AnExchangeReturnsTheGoodsBoughtAndPostsTheNewSale) {
    struct Case {
        const char* name;
        std::vector<Line> new_goods;
        const char* new_discount;
        double difference;  // what the two checkouts net to after both discounts
        double water_after, crisps_after, biscuits_after;
    };
    // Sold: 10 water at 3 and 2 crisps at 8 (46), 1 off; the stock is then
    // 10 water, 8 crisps and 10 biscuits.
    const Case cases[] = {
        {"the customer pays", {{&shop::water, "10", "3"}, {&shop::biscuits, "4", "8"}}, "2", 15, 10, 10, 6},
        {"the customer gets money back", {{&shop::water, "5", "3"}}, "", -30, 15, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stock.
        run("update shop_num_hp set [数量]=20 where [商品编号]='A'");
        run("update shop_num_hp set [数量]=10 where [商品编号]<>'A'");
        const platform::ui::ListModel bought = lines({{&shop::water, "10", "3"}, {&shop::crisps, "2", "8"}});
        const Sale sale = sold(bought, "1");
        const platform::ui::ListModel new_goods = lines(c.new_goods);
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods, c.new_discount);
        ASSERT_EQ(exchange(input, bought, new_goods), posting_posted) << testing::PrintToString(shown_messages());
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_TRUE(shown_messages().empty()) << testing::PrintToString(shown_messages());
        EXPECT_EQ(input.分仓, db::main_warehouse);

        // The goods bought came back: a processed return of the sale's delivery.
        ASSERT_NE(input.销售退货单编号, "preview-TH");
        const Row returned = document("销售退货", "销售退货单编号", input.销售退货单编号);
        EXPECT_EQ(returned.at("状态"), "已处理");
        EXPECT_EQ(returned.at("销售送货单编号"), sale.delivery);
        EXPECT_DOUBLE_EQ(num(returned.at("退货总额")), 46);
        EXPECT_EQ(rows_where("销售退货明细", "销售退货单编号", input.销售退货单编号).size(), 2u);
        const Row stock_in = document("商品入库", "凭证单号", input.销售退货单编号);
        EXPECT_EQ(stock_in.at("状态"), "已入库");
        EXPECT_EQ(stock_in.at("分仓"), db::main_warehouse);
        const Row refund = document("客户结帐", "货单编号", input.销售退货单编号);
        EXPECT_EQ(refund.at("状态"), "待结帐");
        EXPECT_EQ(refund.at("结帐类型"), "销售退货");
        const Row payable = document("客户结帐_tkxm", "客户结帐单编号", refund.at("客户结帐单编号"));
        EXPECT_EQ(payable.at("应付款项"), "退货货款");
        EXPECT_DOUBLE_EQ(num(payable.at("应付金额")), 46);
        const double earlier_discount = num(document("list_fk_fkyh", "货单编号", input.销售退货单编号).at("优惠金额"));
        EXPECT_DOUBLE_EQ(earlier_discount, 1);

        // The new goods: a new confirmed order, processed delivery, stock-out out.
        ASSERT_NE(input.新订货单编号, "preview-DH");
        ASSERT_NE(input.新订货单编号, sale.order);
        const Row order = document("销售订货", "销售订货单编号", input.新订货单编号);
        EXPECT_EQ(order.at("状态"), "已确认");
        EXPECT_EQ(order.at("销售送货单编号"), input.delivery_number);
        EXPECT_EQ(document("销售送货", "销售送货单编号", input.delivery_number).at("状态"), "已处理");
        EXPECT_EQ(document("商品出库", "凭证单号", input.delivery_number).at("状态"), "已出库");
        const Row bill = document("客户结帐", "货单编号", input.delivery_number);
        EXPECT_EQ(bill.at("状态"), "待结帐");
        EXPECT_EQ(bill.at("结帐类型"), "销售商品");
        const double receivable =
            num(document("客户结帐_skxm", "客户结帐单编号", bill.at("客户结帐单编号")).at("应收金额"));
        EXPECT_DOUBLE_EQ(receivable, num(input.订货总额));
        const std::vector<Row> discount = rows_where("list_sk_skyh", "货单编号", input.delivery_number);
        const double new_discount = discount.empty() ? 0 : num(discount.front().at("优惠金额"));
        EXPECT_EQ(discount.empty(), std::string(c.new_discount).empty());

        // What the two checkouts net to is the window's difference.
        EXPECT_DOUBLE_EQ(receivable - new_discount - (num(payable.at("应付金额")) - earlier_discount), c.difference);
        EXPECT_DOUBLE_EQ(saleslib::exchange_difference(num(input.订货总额), num(input.原金额), num(input.原优惠金额),
                                                       num(input.优惠金额)),
                         c.difference);

        // The earlier sale is exchanged; its own documents stay as they were.
        EXPECT_EQ(order_status(sale), "已换货");
        EXPECT_EQ(document("客户结帐", "客户结帐单编号", sale.checkout).at("状态"), "待结帐");
        EXPECT_DOUBLE_EQ(stock_of(shop::water), c.water_after);
        EXPECT_DOUBLE_EQ(stock_of(shop::crisps), c.crisps_after);
        EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), c.biscuits_after);
        const std::vector<Row> ledger = rows_where("jcb_shop_hp", "流水号", stock_in.at("入库单编号"));
        ASSERT_EQ(ledger.size(), 2u);
        EXPECT_DOUBLE_EQ(num(ledger[0].at("入库数量")), 10);
        EXPECT_EQ(rows_where("list_log", "业务内容", "销售退货单编号：" + input.销售退货单编号).size(), 1u);
        EXPECT_EQ(rows_where("list_log", "业务内容", "销售订货单编号：" + input.新订货单编号).size(), 1u);
        prompts.clear();
    }
}

TEST_F(ExchangePostingTest, AfterAPartialReturnOnlyWhatIsLeftComesBackAndOnlyOnce) {
    const Sale sale = sold(lines({{&shop::water, "10", "3"}, {&shop::crisps, "2", "8"}}));
    // Four of the ten waters came back earlier.
    const platform::ui::ListModel first = lines({{&shop::water, "4", "3"}});
    saleslib::SalesReturnInput earlier;
    earlier.销售退货单编号 = "preview-TH";
    earlier.客户编号 = "K001";
    earlier.销售送货单编号 = sale.delivery;
    earlier.退货日期 = {2024, 3, 12};
    earlier.退货总额 = total_of(first);
    prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
    ASSERT_EQ(saleslib::save_sales_return_document(db, earlier, first, post_mode), saleslib::posting_posted);
    prompts.clear();
    const double water_before = stock_of(shop::water);

    // Everything the sale delivered is more than is left: refused, nothing asked after it.
    const platform::ui::ListModel new_goods = lines({{&shop::biscuits, "3", "5"}});
    const platform::ui::ListModel all = lines({{&shop::water, "10", "3"}, {&shop::crisps, "2", "8"}});
    saleslib::SalesExchangeInput too_much = exchange_input(sale, all, new_goods);
    const std::string before = written() + serials();
    EXPECT_EQ(exchange(too_much, all, new_goods), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"商品[A]的退货数量超过了销售数量，请重新核对！"});
    EXPECT_EQ(written() + serials(), before);
    EXPECT_EQ(order_status(sale), "已确认");
    prompts.clear();

    // What is left comes back.
    const platform::ui::ListModel left = lines({{&shop::water, "6", "3"}, {&shop::crisps, "2", "8"}});
    saleslib::SalesExchangeInput input = exchange_input(sale, left, new_goods);
    ASSERT_EQ(exchange(input, left, new_goods), posting_posted) << testing::PrintToString(shown_messages());
    EXPECT_DOUBLE_EQ(num(document("销售退货", "销售退货单编号", input.销售退货单编号).at("退货总额")), 34);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), water_before + 6);
    EXPECT_EQ(count("销售退货"), 2);

    // The sale is exchanged: taking it again is refused.
    prompts.clear();
    saleslib::SalesExchangeInput again = exchange_input(sale, left, new_goods);
    const std::string after = written() + serials();
    EXPECT_EQ(saleslib::post_sales_exchange(db, again, left, new_goods), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"该销售单已换货，不能进行换货处理！"});
    EXPECT_EQ(written() + serials(), after);
}

TEST_F(ExchangePostingTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(saleslib::SalesExchangeInput&, platform::ui::ListModel& new_goods)> change;
        std::function<void(platform::ui::ScriptedPrompter&)> answers;
        std::string message;
    };
    const std::string main = db::main_warehouse;
    const Case cases[] = {
        {"no customer", [](auto& input, auto&) { input.客户编号.clear(); }, [](auto&) {}, "数据不完整！"},
        {"no new goods", [](auto&, auto& goods) { goods.clear_rows(); }, [](auto&) {}, "数据不完整！"},
        {"no sale taken", [](auto& input, auto&) { input.销售订货单编号 = "KJ-NONE"; }, [](auto&) {}, "数据不完整！"},
        {"no warehouse chosen, none for the return either", [](auto&, auto&) {},
         [](auto& p) { p.answer_pick("").answer_pick(""); }, saleslib::no_warehouse_message},
        {"new goods beyond the stock, not taken from elsewhere",
         [](auto&, auto& goods) { goods.set_cell(0, "数量", "50"); },
         [&](auto& p) { p.answer_pick("1|" + main + "||").answer_cancel().answer_cancel().answer_cancel(); },
         "第1行[C]库存数量不足，已放弃处理！"},
        {"a discount that is no number", [](auto& input, auto&) { input.优惠金额 = "二"; },
         [&](auto& p) { p.answer_pick("1|" + main + "||").answer_cancel(); }, saleslib::discount_not_number_message},
    };
    const platform::ui::ListModel bought = lines({{&shop::water, "10", "3"}});
    const Sale sale = sold(bought);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        platform::ui::ListModel new_goods = lines({{&shop::biscuits, "3", "5"}});
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
        c.change(input, new_goods);
        c.answers(prompts);
        const std::string before = written() + serials();
        EXPECT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), posting_refused);
        EXPECT_EQ(prompts.pending(), 0u);
        ASSERT_FALSE(shown_messages().empty());
        EXPECT_EQ(shown_messages().back(), c.message);
        EXPECT_EQ(written() + serials(), before);
    }

    // An order that was never confirmed, or was exchanged already.
    for (const char* status : {"未确认", "未处理", "已换货"}) {
        prompts.clear();
        run("update [销售订货] set [状态]=" + db.literal(status) + " where [销售订货单编号]=" + db.literal(sale.order));
        const platform::ui::ListModel new_goods = lines({{&shop::biscuits, "3", "5"}});
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
        const std::string before = written();
        EXPECT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), posting_refused);
        EXPECT_EQ(shown_messages(),
                  std::vector<std::string>{std::string("该销售单") + status + "，不能进行换货处理！"});
        EXPECT_TRUE(prompts.shown().size() == 1u);
        EXPECT_EQ(written(), before);
    }
}

// Goods of a sale without any stock-out record come back only when the
// clerk says so, asked before the warehouse; the sale is exchanged either
// way.
TEST_F(ExchangePostingTest, GoodsThatNeverLeftTheStockComeBackOnlyWhenTheClerkSaysSo) {
    for (const bool take_back : {true, false}) {
        SCOPED_TRACE(take_back);
        const platform::ui::ListModel bought = lines({{&shop::water, "2", "3"}});
        const Sale sale = sold(bought);
        run("update [销售订货] set [出库状态]='',[出库单编号]='' where [销售订货单编号]=" + db.literal(sale.order));
        const std::string stock_out = document("商品出库", "凭证单号", sale.delivery).at("出库单编号");
        run("delete from [商品出库明细] where [出库单编号]=" + db.literal(stock_out));
        run("delete from [商品出库] where [出库单编号]=" + db.literal(stock_out));
        const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
        const double water_before = stock_of(shop::water);
        const long long returns_before = count("销售退货");
        if (take_back) prompts.answer_ok();
        else prompts.answer_cancel();
        prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||");
        if (take_back) prompts.answer_cancel().answer_cancel();
        else prompts.answer_cancel();
        ASSERT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), posting_posted)
            << testing::PrintToString(shown_messages());
        EXPECT_EQ(prompts.pending(), 0u);
        ASSERT_GE(prompts.shown().size(), 2u);
        EXPECT_EQ(prompts.shown()[0].text, saleslib::exchange_no_stock_out_question);
        EXPECT_EQ(prompts.shown()[1].caption, "选择分仓");
        EXPECT_EQ(count("销售退货"), returns_before + (take_back ? 1 : 0));
        EXPECT_EQ(input.销售退货单编号.empty(), !take_back);
        EXPECT_DOUBLE_EQ(stock_of(shop::water), water_before + (take_back ? 2 : 0));
        EXPECT_EQ(order_status(sale), "已换货");
        prompts.clear();
    }
}

// A sale billed through the order and delivery windows whose goods are still
// waiting to leave: taking nothing back, the exchange withdraws the sale's
// pending stock-out and open bill, so the customer owes the new goods only.
TEST_F(ExchangePostingTest, GoodsThatNeverLeftAreNeitherBilledNorShippedAfterTheExchange) {
    close_questions();
    const platform::ui::ListModel bought = lines({{&shop::water, "2", "3"}});
    saleslib::SalesOrderInput order = order_input(bought);
    order.create_delivery = order.create_stock_out = true;
    ASSERT_EQ(saleslib::save_sales_order(db, order, bought, post_mode), posting_posted);
    saleslib::DeliveryInput delivery = delivery_input(bought);
    delivery.销售送货单编号 = order.delivery_number;
    delivery.销售订货单编号 = order.销售订货单编号;
    delivery.document_saved = true;
    delivery.优惠金额 = "1";
    ASSERT_EQ(saleslib::save_delivery_document(
                  db, delivery, bought, post_mode,
                  saleslib::plan_delivery_document(db, delivery, bought, post_mode, warehouse(db::main_warehouse))),
              posting_posted);
    const Sale sale{delivery.checkout_number, order.delivery_number, order.销售订货单编号};
    const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
    const auto receivables = [&] { return num(one("select sum([应收金额]) as [n] from [客户结帐_skxm]").at("n")); };
    ASSERT_DOUBLE_EQ(receivables(), 6);

    struct Case {
        const char* name;
        const char* money_taken;  // a receipt already booked on the sale's bill ("" none)
        saleslib::PostingResult result;
    };
    const Case cases[] = {{"money taken: refused", "2.00", posting_refused},
                          {"open bill: withdrawn", "", posting_posted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.money_taken) {
            insert("客户结帐_sk", {{"客户结帐单编号", sale.checkout}, {"收款金额", c.money_taken}});
        } else {
            run("delete from [客户结帐_sk]");
            // A payment row on the open bill (a rounding paid back) goes with it.
            insert("客户结帐_tk", {{"客户结帐单编号", sale.checkout}, {"付款金额", "0.40"}});
        }
        const std::string before = written();
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
        prompts.clear();
        prompts.answer_cancel().answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
        ASSERT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), c.result)
            << testing::PrintToString(shown_messages());
        if (c.result == posting_refused) {
            EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::exchange_sale_paid_message});
            EXPECT_EQ(written(), before);
            continue;
        }
        EXPECT_TRUE(rows_where("商品出库", "凭证单号", sale.delivery).empty());
        EXPECT_TRUE(rows_where("客户结帐", "货单编号", sale.delivery).empty());
        for (const char* money : {"客户结帐_skxm", "客户结帐_tk"})
            EXPECT_TRUE(rows_where(money, "客户结帐单编号", sale.checkout).empty()) << money;
        EXPECT_TRUE(rows_where("list_sk_skyh", "货单编号", sale.delivery).empty());
        EXPECT_EQ(count("商品出库明细"), 1);  // the new sale's crisps
        EXPECT_DOUBLE_EQ(receivables(), 8);
        const Row earlier = document("销售订货", "销售订货单编号", sale.order);
        EXPECT_EQ(earlier.at("状态"), "已换货");
        EXPECT_EQ(earlier.at("出库单编号"), "");
        EXPECT_EQ(earlier.at("客户结帐单编号"), "");
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
        EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 9);
    }
}

// A sale billed through the order and delivery windows whose goods still
// wait on its stock-out, taken back when the clerk says so: they come off
// that stock-out and never into stock, and the return's refund stands
// against the sale's open bill, so the replaced sale leaves nothing to ship
// and nothing owed.
TEST_F(ExchangePostingTest, GoodsWaitingOnThePendingStockOutComeOffItAndTheSaleLeavesNothingOpen) {
    close_questions();
    const platform::ui::ListModel bought = lines({{&shop::water, "2", "3"}, {&shop::biscuits, "4", "5"}});
    saleslib::SalesOrderInput order = order_input(bought);
    order.create_delivery = order.create_stock_out = true;
    ASSERT_EQ(saleslib::save_sales_order(db, order, bought, post_mode), posting_posted);
    saleslib::DeliveryInput delivery = delivery_input(bought);
    delivery.销售送货单编号 = order.delivery_number;
    delivery.销售订货单编号 = order.销售订货单编号;
    delivery.document_saved = true;
    ASSERT_EQ(saleslib::save_delivery_document(
                  db, delivery, bought, post_mode,
                  saleslib::plan_delivery_document(db, delivery, bought, post_mode, warehouse(db::main_warehouse))),
              posting_posted);
    const Sale sale{delivery.checkout_number, order.delivery_number, order.销售订货单编号};
    const std::string stock_out = document("商品出库", "凭证单号", sale.delivery).at("出库单编号");
    ASSERT_EQ(document("商品出库", "凭证单号", sale.delivery).at("状态"), "待出库");
    prompts.clear();

    const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
    saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods);
    // The forced return, the warehouse the new goods leave from and the new
    // sale's question: goods that go into no warehouse ask for none.
    prompts.answer_ok().answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel();
    ASSERT_EQ(saleslib::post_sales_exchange(db, input, bought, new_goods), posting_posted)
        << testing::PrintToString(shown_messages());
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(prompts.shown().front().text, saleslib::exchange_no_stock_out_question);

    // Nothing came into stock: the goods never left it.
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 20);
    EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), 10);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 9);
    EXPECT_TRUE(rows_where("商品入库", "凭证单号", input.销售退货单编号).empty());
    // The warehouse has nothing left to ship for the sale: its stock-out is gone.
    EXPECT_TRUE(rows_where("商品出库明细", "出库单编号", stock_out).empty());
    EXPECT_TRUE(rows_where("商品出库", "出库单编号", stock_out).empty());
    // The sale's bill and the return's refund net to nothing.
    const Row refund = document("客户结帐", "货单编号", input.销售退货单编号);
    const double payable = num(document("客户结帐_tkxm", "客户结帐单编号", refund.at("客户结帐单编号")).at("应付金额"));
    const double receivable = num(document("客户结帐_skxm", "客户结帐单编号", sale.checkout).at("应收金额"));
    EXPECT_DOUBLE_EQ(payable, 26);
    EXPECT_DOUBLE_EQ(receivable - payable, 0);
    EXPECT_EQ(order_status(sale), "已换货");
}

// Every write of an exchange failing in turn leaves the tables as they were
// (numbers reserved apart may leave a gap); past the last write it goes
// through.
TEST_F(ExchangePostingTest, AFailedWriteAtAnyStepLeavesNothing) {
    const platform::ui::ListModel bought = lines({{&shop::water, "4", "3"}, {&shop::crisps, "1", "8"}});
    const Sale sale = sold(bought, "1");
    const platform::ui::ListModel new_goods = lines({{&shop::biscuits, "2", "5"}, {&shop::water, "1", "3"}});
    ASSERT_TRUE(testsupport::install_write_faults(db, exchange_tables)) << db.last_error();
    int failures = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 120) << "the exchange never went through";
        const std::string before = written();
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        saleslib::SalesExchangeInput input = exchange_input(sale, bought, new_goods, "2");
        const saleslib::PostingResult result = exchange(input, bought, new_goods);
        prompts.clear();
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(written(), before) << "write " << n;
        EXPECT_EQ(order_status(sale), "已确认") << n;
        ++failures;
    }
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    EXPECT_GT(failures, 15);
    EXPECT_EQ(order_status(sale), "已换货");
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_EQ(count("商品入库"), 1);
    EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), 8);
}

} // namespace
} // namespace exchange_test
