// The receipt discount of a delivery and a product sale, and the payment
// discount of a return: a discount taken back on a later posting no longer
// reduces what the customer owes, and a discount that is not a number is
// refused with nothing written.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/product_sales/product_sale_fixture.h"
#include "tests/saleslib/returns/return_fixture.h"

namespace discount_test {
namespace {

using common::post_mode;
using library_posting_test::Line;
using saleslib::posting_posted;
using saleslib::posting_refused;
using testsupport::Row;
namespace shop = testsupport::shop;

class DiscountRowTest : public product_sale_test::ProductSaleFixture {
protected:
    // Posts the delivery with its pending stock-out and checkout.
    saleslib::PostingResult post_delivery(saleslib::DeliveryInput& input, const platform::ui::ListModel& lines) {
        return saleslib::save_delivery_document(
            db, input, lines, post_mode,
            saleslib::plan_delivery_document(db, input, lines, post_mode, warehouse(db::main_warehouse)));
    }

    std::vector<Row> discount_rows(const std::string& table, const std::string& document_number) {
        return rows_where(table, "货单编号", document_number);
    }
};

TEST_F(DiscountRowTest, ADeliveryPostedAgainWithoutItsDiscountNoLongerHasIt) {
    close_questions();
    for (const char* taken_back : {"0", "", " 0.00 "}) {
        SCOPED_TRACE(std::string("[") + taken_back + "]");
        const platform::ui::ListModel lines = grid({{&shop::water, "4", "2.5"}});
        saleslib::DeliveryInput input = delivery_input(lines);
        input.优惠金额 = "5";
        ASSERT_EQ(post_delivery(input, lines), posting_posted);
        const std::vector<Row> first = discount_rows("list_sk_skyh", input.销售送货单编号);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_DOUBLE_EQ(testsupport::num(first[0].at("优惠金额")), 5);

        input.优惠金额 = taken_back;
        ASSERT_EQ(post_delivery(input, lines), posting_posted);
        EXPECT_TRUE(discount_rows("list_sk_skyh", input.销售送货单编号).empty());
    }
}

TEST_F(DiscountRowTest, AProductSaleOfAnOrderWithoutTheDiscountTakesItsDeliverysDiscountBack) {
    close_questions();
    stock(shop::water, "10");
    // The order window stored the order with its pending delivery, which
    // the delivery window posted with 5.00 off.
    const platform::ui::ListModel lines = grid({{&shop::water, "4", "2.5"}});
    saleslib::SalesOrderInput order = order_input(lines);
    order.create_delivery = true;
    ASSERT_EQ(saleslib::save_sales_order(db, order, lines, post_mode), posting_posted);
    saleslib::DeliveryInput delivery = delivery_input(lines);
    delivery.销售送货单编号 = order.delivery_number;
    delivery.销售订货单编号 = order.销售订货单编号;
    delivery.document_saved = true;
    delivery.优惠金额 = "5";
    ASSERT_EQ(post_delivery(delivery, lines), posting_posted);
    ASSERT_EQ(discount_rows("list_sk_skyh", order.delivery_number).size(), 1u);

    saleslib::ProductSaleInput sale = sale_input(lines);
    sale.销售订货单编号 = order.销售订货单编号;
    sale.document_saved = true;
    sale.优惠金额 = "";
    prompts.clear();
    prompts.answer_cancel();
    ASSERT_EQ(saleslib::post_product_sale(db, sale, lines, post_mode), posting_posted)
        << testing::PrintToString(shown_messages());
    EXPECT_EQ(sale.delivery_number, order.delivery_number);
    EXPECT_TRUE(discount_rows("list_sk_skyh", order.delivery_number).empty());
}

// A discount typed as text is refused in all three before anything is
// asked or written, never read as 0.
TEST_F(DiscountRowTest, ADiscountThatIsNoNumberIsRefused) {
    close_questions();
    stock(shop::water, "10");
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    for (const char* typed : {"abc", "5元", "1,5"}) {
        SCOPED_TRACE(typed);
        prompts.clear();
        saleslib::DeliveryInput delivery = delivery_input(lines);
        delivery.优惠金额 = typed;
        EXPECT_EQ(saleslib::save_delivery_document(db, delivery, lines, post_mode), posting_refused);

        saleslib::ProductSaleInput sale = sale_input(lines);
        sale.优惠金额 = typed;
        EXPECT_EQ(saleslib::post_product_sale(db, sale, lines, post_mode), posting_refused);

        saleslib::SalesReturnInput returned;
        returned.销售退货单编号 = "preview-TH";
        returned.客户编号 = "K001";
        returned.退货日期 = {2024, 3, 12};
        returned.退货总额 = total_of(lines);
        returned.优惠金额 = typed;
        EXPECT_EQ(saleslib::save_sales_return_document(db, returned, lines, post_mode), posting_refused);

        EXPECT_EQ(shown_messages(), std::vector<std::string>(3, saleslib::discount_not_number_message));
        EXPECT_EQ(count("销售送货") + count("销售订货") + count("销售退货"), 0);
        EXPECT_EQ(count("list_sk_skyh") + count("list_fk_fkyh"), 0);
    }
}

// A receipt discount below zero, or above the document's total (the
// customer would be owed the difference), or too large for its column, is
// refused by the delivery, the product sale and the return before anything
// is written; the whole total may go.
TEST_F(DiscountRowTest, AReceiptDiscountBelowZeroOrAboveTheTotalIsRefused) {
    close_questions();
    stock(shop::water, "10");
    const platform::ui::ListModel lines = grid({{&shop::water, "4", "2.5"}});
    ASSERT_EQ(total_of(lines), "10.00");
    struct Case {
        const char* discount;
        const char* message;
    } cases[] = {{"15", saleslib::discount_above_total_message},
                 {"10.01", saleslib::discount_above_total_message},
                 {"-5", "优惠金额不能小于零，请重新核对！"},
                 {"1e308", "“优惠金额”的数值超出范围（整数部分最多16位），请修改！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount);
        prompts.clear();
        saleslib::DeliveryInput delivery = delivery_input(lines);
        delivery.优惠金额 = c.discount;
        EXPECT_EQ(post_delivery(delivery, lines), posting_refused);

        saleslib::ProductSaleInput sale = sale_input(lines);
        sale.优惠金额 = c.discount;
        EXPECT_EQ(saleslib::post_product_sale(db, sale, lines, post_mode), posting_refused);

        saleslib::SalesReturnInput returned;
        returned.销售退货单编号 = "preview-TH";
        returned.客户编号 = "K001";
        returned.退货日期 = {2024, 3, 12};
        returned.退货总额 = total_of(lines);
        returned.优惠金额 = c.discount;
        EXPECT_EQ(saleslib::save_sales_return_document(db, returned, lines, post_mode), posting_refused);

        EXPECT_EQ(shown_messages(), std::vector<std::string>(3, c.message));
        EXPECT_EQ(count("销售送货") + count("销售订货") + count("销售退货"), 0);
        EXPECT_EQ(count("list_sk_skyh") + count("list_fk_fkyh"), 0);
    }

    saleslib::DeliveryInput whole = delivery_input(lines);
    whole.优惠金额 = "10";
    ASSERT_EQ(post_delivery(whole, lines), posting_posted);
    const std::vector<Row> taken = discount_rows("list_sk_skyh", whole.销售送货单编号);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_DOUBLE_EQ(testsupport::num(taken[0].at("优惠金额")), 10);
}

} // namespace
} // namespace discount_test
