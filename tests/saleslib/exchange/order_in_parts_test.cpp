// An order delivered in parts, each part posted through the delivery
// window (the later one from what the order continuation leaves): every
// part stays a sale of its own that can be exchanged, and the order sends
// what its parts sent together.
#include "common/documents/posting_mode.h"
#include "saleslib/documents/continuation.h"
#include "tests/saleslib/exchange/exchange_fixture.h"

namespace exchange_test {
namespace {

class OrderInPartsTest : public ExchangeFixture {
protected:
    struct InParts {
        std::string order;
        Sale first, second;
    };

    // Posts a delivery of the order (the stored one when `number` is given)
    // with its stock-out and checkout; the sale it makes.
    Sale deliver(const std::string& order, const platform::ui::ListModel& sent, const std::string& number) {
        saleslib::DeliveryInput delivery = delivery_input(sent);
        delivery.销售订货单编号 = order;
        if (!number.empty()) {
            delivery.销售送货单编号 = number;
            delivery.document_saved = true;
        }
        EXPECT_EQ(saleslib::save_delivery_document(
                      db, delivery, sent, post_mode,
                      saleslib::plan_delivery_document(db, delivery, sent, post_mode, warehouse(db::main_warehouse))),
                  posting_posted)
            << testing::PrintToString(shown_messages());
        prompts.clear();
        return {delivery.checkout_number, delivery.销售送货单编号, order};
    }

    // 20 water at 1.5 and 10 biscuits at 3.5 ordered (65): the order's own
    // delivery sends 12 water and the biscuits (53), a further one the 8
    // water the order continuation leaves (12).
    InParts delivered_in_parts() {
        close_questions();
        const platform::ui::ListModel ordered = lines({{&shop::water, "20", "1.5"}, {&shop::biscuits, "10", "3.5"}});
        saleslib::SalesOrderInput order = order_input(ordered);
        order.create_delivery = order.create_stock_out = true;
        EXPECT_EQ(saleslib::save_sales_order(db, order, ordered, post_mode), posting_posted);
        prompts.clear();
        InParts sale;
        sale.order = order.销售订货单编号;
        sale.first = deliver(sale.order, lines({{&shop::water, "12", "1.5"}, {&shop::biscuits, "10", "3.5"}}),
                             order.delivery_number);
        platform::ui::ListModel open, done;
        saleslib::fill_order_continuation(db, sale.order, open, done);
        EXPECT_EQ(open.cell(0, "数量"), "8");
        sale.second = deliver(sale.order, lines({{&shop::water, "8", "1.5"}}), "");
        return sale;
    }

    // The warehouse sends the goods of a delivery of the order.
    void ship(const InParts& sale, const Sale& part) {
        run("update [商品出库] set [状态]='已出库' where [凭证单号]=" + db.literal(part.delivery));
        run("update [销售订货] set [出库状态]='已出库' where [销售订货单编号]=" + db.literal(sale.order));
    }

    double sent_by_order(const std::string& order) {
        return num(document("销售订货", "销售订货单编号", order).at("送货总额"));
    }
};

TEST_F(OrderInPartsTest, TheOrderSendsWhatItsDeliveriesSent) {
    const InParts sale = delivered_in_parts();
    const Row order = document("销售订货", "销售订货单编号", sale.order);
    EXPECT_DOUBLE_EQ(num(order.at("订货总额")), 65);
    EXPECT_DOUBLE_EQ(num(order.at("送货总额")), 65);
    // Its links keep naming the latest delivery.
    EXPECT_EQ(order.at("销售送货单编号"), sale.second.delivery);
    EXPECT_EQ(order.at("客户结帐单编号"), sale.second.checkout);

    // Either part posted again with less: the order follows it.
    deliver(sale.order, lines({{&shop::water, "6", "1.5"}}), sale.second.delivery);
    EXPECT_DOUBLE_EQ(sent_by_order(sale.order), 62);
    deliver(sale.order, lines({{&shop::water, "12", "1.5"}, {&shop::biscuits, "8", "3.5"}}), sale.first.delivery);
    EXPECT_DOUBLE_EQ(sent_by_order(sale.order), 55);
}

// A part whose goods still wait is posted again, whatever another part of
// the order sent meanwhile.
TEST_F(OrderInPartsTest, APartIsPostedAgainWhileAnotherPartHasLeft) {
    const InParts sale = delivered_in_parts();
    ship(sale, sale.first);
    const platform::ui::ListModel sent = lines({{&shop::water, "7", "1.5"}});
    saleslib::DeliveryInput again = delivery_input(sent);
    again.销售订货单编号 = sale.order;
    again.销售送货单编号 = sale.second.delivery;
    again.document_saved = true;
    again.状态 = "已处理";
    ASSERT_EQ(saleslib::save_delivery_document(
                  db, again, sent, post_mode,
                  saleslib::plan_delivery_document(db, again, sent, post_mode, warehouse(db::main_warehouse))),
              posting_posted)
        << testing::PrintToString(shown_messages());
    EXPECT_DOUBLE_EQ(sent_by_order(sale.order), 63.5);

    // The part that left is not.
    prompts.clear();
    saleslib::DeliveryInput left = delivery_input(sent);
    left.销售订货单编号 = sale.order;
    left.销售送货单编号 = sale.first.delivery;
    left.document_saved = true;
    left.状态 = "已处理";
    EXPECT_EQ(saleslib::save_delivery_document(db, left, sent, post_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"此销售送货单已处理，并已出库！"});
}

// Each part, picked by its own checkout, is the sale the exchange takes
// back: its own delivery and total, under the order of both.
TEST_F(OrderInPartsTest, EachDeliveryIsASaleThatCanBeExchanged) {
    struct Case {
        const char* name;
        Sale InParts::* part;
        std::vector<Line> sent;
        double total;
    };
    const Case cases[] = {
        {"the first part", &InParts::first, {{&shop::water, "12", "1.5"}, {&shop::biscuits, "10", "3.5"}}, 53},
        {"the second part", &InParts::second, {{&shop::water, "8", "1.5"}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update shop_num_hp set [数量]=20 where [商品编号]='A'");
        run("update shop_num_hp set [数量]=10 where [商品编号]<>'A'");
        const InParts sale = delivered_in_parts();
        ship(sale, sale.first);
        ship(sale, sale.second);
        const Sale& part = sale.*c.part;

        const saleslib::ExchangeSale found = saleslib::find_exchange_sale(db, part.checkout);
        EXPECT_EQ(found.delivery_number, part.delivery);
        EXPECT_EQ(found.order_number, sale.order);
        EXPECT_EQ(found.stock_out_status, "已出库");

        const platform::ui::ListModel bought = lines(c.sent);
        const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
        saleslib::SalesExchangeInput input = exchange_input(part, bought, new_goods);
        ASSERT_EQ(exchange(input, bought, new_goods), posting_posted) << testing::PrintToString(shown_messages());
        const Row returned = document("销售退货", "销售退货单编号", input.销售退货单编号);
        EXPECT_EQ(returned.at("销售送货单编号"), part.delivery);
        EXPECT_DOUBLE_EQ(num(returned.at("退货总额")), c.total);
        EXPECT_EQ(order_status(part), "已换货");
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 20 + num(c.sent.front().quantity));
        prompts.clear();
    }
}

// One part exchanged marks the whole order 已换货, and no stored row says
// which part: the other part is refused with a message that says so and
// sends the clerk to 销售退货, writing nothing.
TEST_F(OrderInPartsTest, AfterOnePartIsExchangedTheOtherIsRefusedTruthfully) {
    const InParts sale = delivered_in_parts();
    ship(sale, sale.first);
    ship(sale, sale.second);
    const platform::ui::ListModel first = lines({{&shop::water, "12", "1.5"}, {&shop::biscuits, "10", "3.5"}});
    const platform::ui::ListModel new_goods = lines({{&shop::crisps, "1", "8"}});
    saleslib::SalesExchangeInput input = exchange_input(sale.first, first, new_goods);
    ASSERT_EQ(exchange(input, first, new_goods), posting_posted) << testing::PrintToString(shown_messages());
    prompts.clear();

    const std::string before = written();
    const platform::ui::ListModel second = lines({{&shop::water, "8", "1.5"}});
    saleslib::SalesExchangeInput other = exchange_input(sale.second, second, new_goods);
    EXPECT_EQ(saleslib::post_sales_exchange(db, other, second, new_goods), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::exchange_part_refusal});
    EXPECT_EQ(written(), before);
}

} // namespace
} // namespace exchange_test
