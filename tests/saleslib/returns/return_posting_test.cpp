// The back office's return posting on a real database: a delivery returned
// in parts up to what it delivered and refused beyond, drafts posted once,
// the refusals that write nothing, how a line finds its stock row and
// warehouse, and a failed write at any step.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/returns/return_fixture.h"
#include "tests/support/write_faults.h"

#include "common/documents/returnable.h"
#include "common/numbering.h"
#include "saleslib/core/forms.h"

#include <functional>

namespace return_test {
namespace {

class ReturnPostingTest : public ReturnFixture {};

TEST_F(ReturnPostingTest, PartOfADeliveryThenTheRestThenAnOverReturnIsRefused) {
    const platform::ui::ListModel sold = lines({{&shop::water, "10", "3"}, {&shop::crisps, "2", "8"}});
    const std::string delivery = delivered(sold);

    // Four of the ten waters come back.
    const platform::ui::ListModel first = lines({{&shop::water, "4", "3"}});
    saleslib::SalesReturnInput input = return_input(first, delivery);
    input.优惠金额 = "0.5";
    ASSERT_EQ(post(input, first), posting_posted) << testing::PrintToString(shown_messages());
    EXPECT_NE(input.销售退货单编号, "preview-TH");
    EXPECT_EQ(input.状态, "已处理");
    const Row stored = document("销售退货", "销售退货单编号", input.销售退货单编号);
    EXPECT_EQ(stored.at("状态"), "已处理");
    EXPECT_EQ(stored.at("销售送货单编号"), delivery);
    EXPECT_EQ(stored.at("备注"), "包装破损");
    EXPECT_DOUBLE_EQ(num(stored.at("退货总额")), 12);
    ASSERT_EQ(rows_where("销售退货明细", "销售退货单编号", input.销售退货单编号).size(), 1u);

    // The stock-in is in, its goods in the warehouse at once.
    const Row stock_in = document("商品入库", "凭证单号", input.销售退货单编号);
    EXPECT_EQ(stock_in.at("入库单编号"), input.stock_in_number);
    EXPECT_EQ(stock_in.at("状态"), "已入库");
    EXPECT_EQ(stock_in.at("入库类型"), "销售退货");
    EXPECT_EQ(stock_in.at("凭证类型"), "销售退货单");
    EXPECT_EQ(stock_in.at("分仓"), db::main_warehouse);
    const std::vector<Row> stock_in_lines = rows_where("商品入库明细", "入库单编号", input.stock_in_number);
    ASSERT_EQ(stock_in_lines.size(), 1u);
    EXPECT_EQ(stock_in_lines[0].at("规格编号"), "GG1");
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 4);

    // The refund waits in a pending checkout with its payable item.
    const Row checkout = document("客户结帐", "货单编号", input.销售退货单编号);
    EXPECT_EQ(checkout.at("客户结帐单编号"), input.checkout_number);
    EXPECT_EQ(checkout.at("状态"), "待结帐");
    EXPECT_EQ(checkout.at("结帐类型"), "销售退货");
    EXPECT_DOUBLE_EQ(num(checkout.at("应付帐款")), 12) << "the header carries the payable total";
    const Row payable = document("客户结帐_tkxm", "客户结帐单编号", input.checkout_number);
    EXPECT_EQ(payable.at("应付款项"), "退货货款");
    EXPECT_DOUBLE_EQ(num(payable.at("应付金额")), 12);
    EXPECT_EQ(rows_where("客户结帐明细", "客户结帐单编号", input.checkout_number).size(), 1u);
    EXPECT_DOUBLE_EQ(num(document("list_fk_fkyh", "货单编号", input.销售退货单编号).at("优惠金额")), 0.5);
    const Row log = document("list_log", "业务对象", "销售退货");
    EXPECT_EQ(log.at("业务项目"), "K001");
    EXPECT_EQ(log.at("业务内容"), "销售退货单编号：" + input.销售退货单编号);

    // The rest: six waters and both crisps.
    const platform::ui::ListModel rest = lines({{&shop::water, "6", "3"}, {&shop::crisps, "2", "8"}});
    saleslib::SalesReturnInput second = return_input(rest, delivery);
    ASSERT_EQ(post(second, rest), posting_posted);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 10);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 2);
    // No list_fk_fkyh row without a discount.
    EXPECT_TRUE(rows_where("list_fk_fkyh", "货单编号", second.销售退货单编号).empty());

    // Nothing is left: one more water is refused before anything is asked.
    const platform::ui::ListModel more = lines({{&shop::water, "1", "3"}});
    saleslib::SalesReturnInput third = return_input(more, delivery);
    prompts.clear();
    EXPECT_EQ(saleslib::save_sales_return_document(db, third, more, post_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"商品[A]的退货数量超过了销售数量，请重新核对！"});
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(returns_stored(), 2);
    EXPECT_EQ(count("商品入库"), 2);
    EXPECT_FALSE(third.document_saved);
}

// A delivery whose stock-out still waits for the warehouse took nothing out
// of the stock: its goods, returned, come off that stock-out and never into
// stock on hand; the money side is that of any return.
TEST_F(ReturnPostingTest, GoodsStillWaitingOnTheStockOutComeOffItAndNeverIntoStock) {
    stock(shop::water, "75", "标准装");
    const platform::ui::ListModel sold = lines({{&shop::water, "12", "3", "", "", "24"}, {&shop::crisps, "2", "8"}});
    const std::string delivery = delivered(sold, false);
    const Row stock_out = document("商品出库", "凭证单号", delivery);
    ASSERT_EQ(stock_out.at("状态"), "待出库");
    const auto stock_out_lines = [&] { return rows_where("商品出库明细", "出库单编号", stock_out.at("出库单编号")); };
    ASSERT_EQ(stock_out_lines().size(), 2u);

    // Ten of the twelve waters come back.
    const platform::ui::ListModel first = lines({{&shop::water, "10", "3"}});
    saleslib::SalesReturnInput input = return_input(first, delivery);
    ASSERT_EQ(post(input, first), posting_posted) << testing::PrintToString(shown_messages());
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 75);
    EXPECT_EQ(count("商品入库"), 0);
    EXPECT_EQ(input.stock_in_number, "");
    std::vector<Row> waiting = stock_out_lines();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].at("商品编号"), shop::water.item);
    EXPECT_DOUBLE_EQ(num(waiting[0].at("数量")), 2);
    EXPECT_DOUBLE_EQ(num(waiting[0].at("总重量")), 4);
    EXPECT_DOUBLE_EQ(num(waiting[1].at("数量")), 2);
    EXPECT_EQ(document("商品出库", "凭证单号", delivery).at("状态"), "待出库");
    const Row payable = document("客户结帐_tkxm", "客户结帐单编号", input.checkout_number);
    EXPECT_EQ(payable.at("应付款项"), "退货货款");
    EXPECT_DOUBLE_EQ(num(payable.at("应付金额")), 30);

    // The rest: nothing is left to ship, and still nothing comes into stock.
    const platform::ui::ListModel rest = lines({{&shop::water, "2", "3"}, {&shop::crisps, "2", "8"}});
    saleslib::SalesReturnInput second = return_input(rest, delivery);
    ASSERT_EQ(post(second, rest), posting_posted) << testing::PrintToString(shown_messages());
    EXPECT_TRUE(stock_out_lines().empty());
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 75);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 0);
    EXPECT_EQ(count("商品入库"), 0);
    EXPECT_EQ(returns_stored(), 2);
}

// A delivery posted again after returns took goods off its pending
// stock-out: its stock-out ships only what the returns left; when they took
// everything, none is asked for or written, no stock-out number is spent and
// the order points at none.
TEST_F(ReturnPostingTest, ADeliveryPostedAgainAfterReturnsShipsOnlyWhatTheyLeft) {
    struct Case {
        const char* name;
        std::vector<Line> returned;
        std::vector<double> shipped;  // the stock-out's quantities; none: no stock-out
    };
    const Case cases[] = {
        {"ten waters back", {{&shop::water, "10", "3"}}, {2, 2}},
        {"everything back", {{&shop::water, "12", "3"}, {&shop::crisps, "2", "8"}}, {}},
    };
    stock(shop::water, "75", "标准装");
    const platform::ui::ListModel sold = lines({{&shop::water, "12", "3"}, {&shop::crisps, "2", "8"}});
    close_questions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string order = std::string("DH-") + c.name;
        insert("销售订货", {{"销售订货单编号", order}, {"状态", "已确认"}, {"客户编号", "K001"}});
        saleslib::DeliveryInput delivery = delivery_input(sold);
        delivery.销售订货单编号 = order;
        int chosen = 0;
        const auto post_delivery = [&] {
            const saleslib::StockOutWarehouseChooser chooser = warehouse(db::main_warehouse);
            return saleslib::save_delivery_document(
                db, delivery, sold, post_mode,
                saleslib::plan_delivery_document(
                    db, delivery, sold, post_mode,
                    [&](platform::db::Database& d, const saleslib::StockOutWarehouseRequest& request) {
                        ++chosen;
                        return chooser(d, request);
                    }));
        };
        ASSERT_EQ(post_delivery(), posting_posted);
        const platform::ui::ListModel back = lines(c.returned);
        saleslib::SalesReturnInput input = return_input(back, delivery.销售送货单编号);
        ASSERT_EQ(post(input, back), posting_posted) << testing::PrintToString(shown_messages());

        delivery.seen_stamp = saleslib::document_stamp(db, "销售送货", delivery.销售送货单编号);
        const std::string next_stock_out = common::next_document_number(db, "商品出库");
        chosen = 0;
        prompts.clear();
        ASSERT_EQ(post_delivery(), posting_posted) << testing::PrintToString(shown_messages());
        const std::vector<Row> stock_outs = rows_where("商品出库", "凭证单号", delivery.销售送货单编号);
        if (c.shipped.empty()) {
            EXPECT_TRUE(stock_outs.empty());
            EXPECT_EQ(chosen, 0) << "no warehouse is asked for nothing to send";
            EXPECT_EQ(delivery.stock_out_number, "");
            EXPECT_EQ(common::next_document_number(db, "商品出库"), next_stock_out);
            const Row linked = document("销售订货", "销售订货单编号", order);
            EXPECT_EQ(linked.at("出库单编号"), "");
            EXPECT_EQ(linked.at("出库状态"), "");
            for (const std::string& message : shown_messages()) EXPECT_NE(message, "已自动产生待处理出库单！");
        } else {
            ASSERT_EQ(stock_outs.size(), 1u);
            EXPECT_EQ(stock_outs[0].at("状态"), "待出库");
            const std::vector<Row> waiting = rows_where("商品出库明细", "出库单编号", stock_outs[0].at("出库单编号"));
            ASSERT_EQ(waiting.size(), c.shipped.size());
            EXPECT_EQ(waiting[0].at("商品编号"), shop::water.item);
            for (std::size_t i = 0; i < waiting.size(); ++i) EXPECT_DOUBLE_EQ(num(waiting[i].at("数量")), c.shipped[i]);
        }
        EXPECT_DOUBLE_EQ(stock_of(shop::water), 75);
    }
}

TEST_F(ReturnPostingTest, ADraftIsStoredUnprocessedAndTakesNothingUntilPostedOnceUnderItsNumber) {
    const platform::ui::ListModel sold = lines({{&shop::water, "5", "3"}});
    const std::string delivery = delivered(sold);
    const platform::ui::ListModel returned = lines({{&shop::water, "5", "3"}});
    saleslib::SalesReturnInput input = return_input(returned, delivery);
    // The status box cannot make a draft processed.
    input.状态 = "已处理";
    input.组码 = "A";
    insert("setup_biaodan_z", {{"业务名称", "销售退货"}, {"分组号", "A"}, {"流水", "6"}});
    ASSERT_EQ(saleslib::save_sales_return_document(db, input, returned, save_mode), posting_saved);
    const std::string number = input.销售退货单编号;
    EXPECT_EQ(input.状态, "未处理");
    const Row draft = document("销售退货", "销售退货单编号", number);
    EXPECT_EQ(draft.at("状态"), "未处理");
    const std::string group_serial = draft.at("分组流水号");
    EXPECT_EQ(group_serial, "7");
    EXPECT_EQ(count("商品入库"), 0);
    // A draft takes nothing of the delivery.
    const auto left = common::returnable::quantities_left(db, delivery);
    ASSERT_TRUE(left);
    EXPECT_DOUBLE_EQ(left->begin()->second, 5);

    ASSERT_EQ(post(input, returned), posting_posted);
    EXPECT_EQ(input.销售退货单编号, number);
    EXPECT_EQ(returns_stored(), 1);
    const Row posted = document("销售退货", "销售退货单编号", number);
    EXPECT_EQ(posted.at("状态"), "已处理");
    EXPECT_EQ(posted.at("分组流水号"), group_serial);
    EXPECT_EQ(rows_where("销售退货明细", "销售退货单编号", number).size(), 1u);
    EXPECT_EQ(document("list_log", "业务内容", "销售退货单编号：" + number).at("业务对象"), "修改销售退货");

    // Posted is posted: saving or posting it again is refused.
    for (const common::PostingMode mode : {save_mode, post_mode}) {
        prompts.clear();
        saleslib::SalesReturnInput again = input;
        again.状态 = "未处理";
        EXPECT_EQ(saleslib::save_sales_return_document(db, again, returned, mode), posting_refused);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::return_posted_message});
    }
    EXPECT_EQ(count("商品入库"), 1);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 5);
}

TEST_F(ReturnPostingTest, RefusalsWriteNothing) {
    const std::string delivery = delivered(lines({{&shop::water, "3", "3"}}));
    struct Case {
        const char* name;
        std::vector<Line> returned;
        std::function<void(saleslib::SalesReturnInput&)> change;
        std::vector<std::string> answers;  // picker replies, then the question's answer "ok"/"cancel"
        std::string message;
    };
    const Case cases[] = {
        {"no lines", {}, {}, {}, "数据不完整，请重新核对！"},
        {"no customer",
         {{&shop::water, "1", "3"}},
         [](auto& in) { in.客户编号.clear(); },
         {},
         "数据不完整，请重新核对！"},
        {"a quantity of zero", {{&shop::water, "0", "3"}}, {}, {}, "第1行的退货数量必须大于零，请重新核对！"},
        {"a quantity that is no number", {{&shop::water, "2x", "3"}}, {}, {}, "第1行的数量不是数字，请重新核对！"},
        {"more than delivered", {{&shop::water, "4", "3"}}, {}, {}, "商品[A]的退货数量超过了销售数量，请重新核对！"},
        {"goods of another price are not on the delivery",
         {{&shop::water, "1", "2.9"}},
         {},
         {},
         "商品[A]的退货数量超过了销售数量，请重新核对！"},
        {"no warehouse chosen", {{&shop::water, "1", "3"}}, {}, {""}, saleslib::no_warehouse_message},
        {"more money than the line billed",
         {{&shop::water, "1", "3", "100"}},
         {},
         {},
         "商品[A]的退货金额超过了销售金额，请重新核对！"},
        {"a remark longer than its column",
         {{&shop::water, "1", "3"}},
         [](auto& in) { in.备注 = std::string(250, 'x'); },
         {},
         "“备注”最多200个字符，现有250个，请修改！"},
        {"a price below zero", {{&shop::water, "1", "-3"}}, {}, {}, "第1行的单价不能小于零，请重新核对！"},
        {"a return total beyond its lines",
         {{&shop::water, "1", "3"}},
         [](auto& in) { in.退货总额 = "100"; },
         {},
         saleslib::return_total_message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        for (const std::string& reply : c.answers) prompts.answer_pick(reply);
        const platform::ui::ListModel returned = lines(c.returned);
        saleslib::SalesReturnInput input = return_input(returned, delivery);
        if (c.change) c.change(input);
        EXPECT_EQ(saleslib::save_sales_return_document(db, input, returned, post_mode), posting_refused);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(returns_stored(), 0);
        EXPECT_EQ(count("商品入库"), 0);
        EXPECT_EQ(count("list_log"), 1);  // the delivery's
    }
}

TEST_F(ReturnPostingTest, TheMoneyOfALineIsLimitedWithItsOtherAsTheQuantityIs) {
    // Four waters at 2.50 with 2.00 other: 12.00 billed for the line.
    const std::string delivery = delivered(lines({{&shop::water, "4", "2.5", "2"}}));
    // One water with 9.50 other takes all of the line's money back ...
    const platform::ui::ListModel first = lines({{&shop::water, "1", "2.5", "9.5"}});
    saleslib::SalesReturnInput input = return_input(first, delivery);
    ASSERT_EQ(post(input, first), posting_posted) << testing::PrintToString(shown_messages());
    // ... so the three waters left cannot be refunded again.
    const platform::ui::ListModel more = lines({{&shop::water, "1", "2.5"}});
    saleslib::SalesReturnInput second = return_input(more, delivery);
    prompts.clear();
    EXPECT_EQ(saleslib::save_sales_return_document(db, second, more, post_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"商品[A]的退货金额超过了销售金额，请重新核对！"});
    EXPECT_EQ(returns_stored(), 1);
    const auto left = common::returnable::lines_left(db, delivery);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_DOUBLE_EQ(left->begin()->second.quantity, 3);
    EXPECT_NEAR(left->begin()->second.money, 0, 1e-9);
}

TEST_F(ReturnPostingTest, ADeliveryPostedAgainKeepsAtLeastWhatItsReturnsTookBack) {
    // Four waters at 2.50 with 2.00 other; three come back with 1.50 other.
    const platform::ui::ListModel sold = lines({{&shop::water, "4", "2.5", "2"}});
    saleslib::DeliveryInput delivery = delivery_input(sold);
    close_questions();
    ASSERT_EQ(saleslib::save_delivery_document(
                  db, delivery, sold, post_mode,
                  saleslib::plan_delivery_document(db, delivery, sold, post_mode, warehouse(db::main_warehouse))),
              posting_posted);
    const platform::ui::ListModel returned = lines({{&shop::water, "3", "2.5", "1.5"}});
    saleslib::SalesReturnInput input = return_input(returned, delivery.销售送货单编号);
    ASSERT_EQ(post(input, returned), posting_posted) << testing::PrintToString(shown_messages());
    const std::string stored_lines = "select [数量],[金额] from [销售送货明细] where " +
                                     common::sql_eq(db, "销售送货单编号", delivery.销售送货单编号);

    struct Case {
        const char* name;
        Line line;
        std::string message;  // "" posts
    };
    const Case cases[] = {
        {"fewer than came back", {&shop::water, "1", "2.5", "2"}, "商品[A]的送货数量少于已退货数量，请重新核对！"},
        {"another price: the returned line is gone",
         {&shop::water, "4", "2.4", "2"},
         "商品[A]的送货数量少于已退货数量，请重新核对！"},
        {"less money than was refunded", {&shop::water, "3", "2.5"}, "商品[A]的送货金额少于已退货金额，请重新核对！"},
        {"what came back, and its money", {&shop::water, "3", "2.5", "1.5"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        const platform::ui::ListModel again = lines({c.line});
        saleslib::DeliveryInput repost = delivery;
        repost.送货总额 = total_of(again);
        const saleslib::PostingResult result = saleslib::save_delivery_document(
            db, repost, again, post_mode,
            saleslib::plan_delivery_document(db, repost, again, post_mode, warehouse(db::main_warehouse)));
        if (c.message.empty()) {
            EXPECT_EQ(result, posting_posted) << testing::PrintToString(shown_messages());
            EXPECT_DOUBLE_EQ(num(one(stored_lines).at("数量")), 3);
            continue;
        }
        EXPECT_EQ(result, posting_refused);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        const Row kept = one(stored_lines);
        EXPECT_DOUBLE_EQ(num(kept.at("数量")), 4);
        EXPECT_DOUBLE_EQ(num(kept.at("金额")), 12);
    }
    const auto left = common::returnable::lines_left(db, delivery.销售送货单编号);
    ASSERT_TRUE(left);
    EXPECT_NEAR(left->begin()->second.quantity, 0, 1e-9);
}

TEST_F(ReturnPostingTest, ALineFindsItsBatchSpecBarcodeAndWarehouse) {
    // Delivered from batch P7; returned without barcodes.
    platform::ui::ListModel sold = lines({{&shop::water, "4", "3"}, {&shop::crisps, "2", "8"}});
    sold.set_cell(0, "产品批号", "P7");
    const std::string delivery = delivered(sold);
    insert("shop_num_hp", {{"商品编号", shop::crisps.item},
                           {"分仓", "二号仓"},
                           {"规格", "标准装"},
                           {"条形码", "6902-B"},
                           {"规格编号", "GG1"},
                           {"单位", "个"},
                           {"数量", "1"}});
    platform::ui::ListModel returned = lines({{&shop::water, "1", "3"}, {&shop::crisps, "1", "8"}});
    returned.set_cell(0, "条形码", "");
    returned.set_cell(1, "条形码", "");
    // The limit is per delivery line, batch included: the water's is P7.
    returned.set_cell(0, "产品批号", "P7");

    // Per line: the water's picker is cancelled (it stays in the main
    // warehouse), the crisps go to the second warehouse's row.
    prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||")
        .answer_ok()
        .answer_pick("")
        .answer_pick("9|二号仓|标准装|6902-B");
    saleslib::SalesReturnInput input = return_input(returned, delivery);
    ASSERT_EQ(saleslib::save_sales_return_document(db, input, returned, post_mode), posting_posted)
        << testing::PrintToString(shown_messages());
    EXPECT_EQ(prompts.pending(), 0u);
    const std::vector<Row> in = rows_where("商品入库明细", "入库单编号", input.stock_in_number);
    ASSERT_EQ(in.size(), 2u);
    // The water's barcode as the delivery's stock-out took it out.
    EXPECT_EQ(in[0].at("产品批号"), "P7");
    EXPECT_EQ(in[0].at("规格编号"), "GG1");
    EXPECT_EQ(in[0].at("条形码"), shop::water.barcode);
    EXPECT_EQ(in[0].at("分仓"), db::main_warehouse);
    EXPECT_EQ(in[1].at("分仓"), "二号仓");
    EXPECT_EQ(in[1].at("条形码"), "6902-B");
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps, "二号仓"), 2);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 1);
}

TEST_F(ReturnPostingTest, TheStandardSpecIsPickedOnceAndABarcodeAskedForWhenNoneIsKnown) {
    // Typed without a delivery: nothing to match, no limit.
    platform::ui::ListModel returned = lines({{&shop::water, "1", "3"}, {&shop::crisps, "1", "8"}});
    for (int row = 0; row < 2; ++row) {
        for (const char* column : {"规格编号", "包装规格", "条形码"}) returned.set_cell(row, column, "");
    }
    insert("规格", {{"规格编号", "BZ"}, {"规格名称", "箱"}, {"包装单位", "箱"}});
    prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||")
        .answer_cancel()
        .answer_pick("3|BZ|箱|")
        .answer_text("69'01")
        .answer_text("");
    saleslib::SalesReturnInput input = return_input(returned, "");
    ASSERT_EQ(saleslib::save_sales_return_document(db, input, returned, post_mode), posting_posted)
        << testing::PrintToString(shown_messages());
    EXPECT_EQ(prompts.pending(), 0u);
    const std::vector<Row> in = rows_where("商品入库明细", "入库单编号", input.stock_in_number);
    ASSERT_EQ(in.size(), 2u);
    for (const Row& line : in) {
        EXPECT_EQ(line.at("规格编号"), "BZ");
        EXPECT_EQ(line.at("包装规格"), "箱");
    }
    // The typed barcode, quote and all, reached the statements quoted.
    EXPECT_EQ(in[0].at("条形码"), "69'01");
    EXPECT_DOUBLE_EQ(
        num(one("select sum([数量]) as [n] from [shop_num_hp] where [条形码]=" + db.literal("69'01")).at("n")), 1);
}

// Every write of a return posting failing in turn leaves the tables as they
// were; past the last write it goes through.
TEST_F(ReturnPostingTest, AFailedWriteAtAnyStepLeavesNothing) {
    const std::string delivery = delivered(lines({{&shop::water, "5", "3"}, {&shop::crisps, "2", "8"}}));
    const std::vector<std::string> tables = {"销售退货",      "销售退货明细", "商品入库", "商品入库明细",
                                             "shop_num_hp",   "jcb_shop_hp",  "客户结帐", "客户结帐明细",
                                             "客户结帐_tkxm", "list_fk_fkyh", "list_log"};
    const auto snapshot = [&] {
        std::string text;
        for (const std::string& table : tables)
            for (const Row& row : rows("select * from [" + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    };
    const platform::ui::ListModel returned = lines({{&shop::water, "2", "3"}, {&shop::crisps, "1", "8"}});
    saleslib::SalesReturnInput draft = return_input(returned, delivery);
    ASSERT_EQ(saleslib::save_sales_return_document(db, draft, returned, save_mode), posting_saved);
    ASSERT_TRUE(testsupport::install_write_faults(db, tables)) << db.last_error();
    int failures = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 60) << "the posting never went through";
        const std::string before = snapshot();
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        saleslib::SalesReturnInput input = draft;
        input.优惠金额 = "1";
        const saleslib::PostingResult result = post(input, returned);
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(snapshot(), before) << "write " << n;
        EXPECT_EQ(document("销售退货", "销售退货单编号", draft.销售退货单编号).at("状态"), "未处理");
        ++failures;
    }
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    EXPECT_GT(failures, 8);
    EXPECT_EQ(count("商品入库"), 1);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 2);
}

} // namespace
} // namespace return_test
