// The product sale in one pass on a real database: the whole chain, the
// stock taken warehouse by warehouse, the refusals that write nothing, an
// existing chain updated in place, the exchange's call inside its own
// transaction, and a failed write at every step.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/product_sales/product_sale_fixture.h"
#include "tests/support/write_faults.h"

#include "common/documents/writing.h"
#include "platform/db/transaction.h"

#include <functional>
#include <type_traits>

namespace product_sale_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;

class ProductSalePostingTest : public ProductSaleFixture {};

TEST_F(ProductSalePostingTest, EnoughStockWritesTheWholeChainWithOneStockOutLinePerLine) {
    stock(shop::water, "10");
    stock(shop::crisps, "5");
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8", "1.5"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    input.优惠金额 = "1";
    prompts.answer_cancel();  // every line from the starting warehouse
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(prompts.shown()[0].text.rfind("是否由系统自动匹配各商品出库仓？", 0), 0u);
    EXPECT_EQ(shown_messages().back(), saleslib::product_sale_done_message);
    EXPECT_NE(input.销售订货单编号, "preview-DH");
    EXPECT_EQ(input.状态, "已确认");
    EXPECT_TRUE(input.document_saved);

    const Row order = document("销售订货", "销售订货单编号", input.销售订货单编号);
    EXPECT_EQ(order.at("状态"), "已确认");
    EXPECT_EQ(order.at("送货状态"), "已处理");
    EXPECT_EQ(order.at("销售送货单编号"), input.delivery_number);
    EXPECT_EQ(order.at("出库状态"), "已出库");
    EXPECT_EQ(order.at("出库单编号"), input.stock_out_number);
    EXPECT_EQ(order.at("客户结帐单编号"), input.checkout_number);
    EXPECT_EQ(order.at("结帐状态"), "待结帐");
    EXPECT_DOUBLE_EQ(testsupport::num(order.at("订货总额")), 14.5);
    const Row delivery = document("销售送货", "销售送货单编号", input.delivery_number);
    EXPECT_EQ(delivery.at("状态"), "已处理");
    EXPECT_EQ(delivery.at("销售订货单编号"), input.销售订货单编号);
    EXPECT_EQ(rows_where("销售送货明细", "销售送货单编号", input.delivery_number).size(), 2u);

    const Row stock_out = document("商品出库", "出库单编号", input.stock_out_number);
    EXPECT_EQ(stock_out.at("状态"), "已出库");
    EXPECT_EQ(stock_out.at("凭证单号"), input.delivery_number);
    EXPECT_EQ(stock_out.at("分仓"), db::main_warehouse);
    EXPECT_EQ(stock_out.at("出库类型"), "销售出库");
    EXPECT_EQ(stock_out.at("仓管员"), "刘洋");
    const std::vector<Row> out_lines = rows_where("商品出库明细", "出库单编号", input.stock_out_number);
    ASSERT_EQ(out_lines.size(), 2u);
    EXPECT_EQ(out_lines[0].at("分仓"), db::main_warehouse);
    EXPECT_DOUBLE_EQ(testsupport::num(out_lines[0].at("数量")), 2);
    EXPECT_EQ(out_lines[0].at("条形码"), shop::water.barcode);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 8);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 4);
    const std::vector<Row> ledger = rows_where("jcb_shop_hp", "流水号", input.stock_out_number);
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_DOUBLE_EQ(testsupport::num(ledger[0].at("出库数量")), 2);
    EXPECT_DOUBLE_EQ(testsupport::num(ledger[0].at("结存数量")), 8);
    EXPECT_EQ(ledger[0].at("摘要"), "销售出库K001");

    // The checkout bills the order total; the discount goes only to list_sk_skyh.
    const Row checkout = document("客户结帐", "客户结帐单编号", input.checkout_number);
    EXPECT_EQ(checkout.at("状态"), "待结帐");
    EXPECT_EQ(checkout.at("货单编号"), input.delivery_number);
    EXPECT_EQ(checkout.at("结帐类型"), "销售商品");
    const Row receivable = document("客户结帐_skxm", "客户结帐单编号", input.checkout_number);
    EXPECT_EQ(receivable.at("应收款项"), "销售货款");
    EXPECT_DOUBLE_EQ(testsupport::num(receivable.at("应收金额")), 14.5);
    EXPECT_EQ(rows_where("客户结帐明细", "客户结帐单编号", input.checkout_number).size(), 2u);
    const Row discount = document("list_sk_skyh", "货单编号", input.delivery_number);
    EXPECT_DOUBLE_EQ(testsupport::num(discount.at("优惠金额")), 1);
    EXPECT_DOUBLE_EQ(testsupport::num(discount.at("总金额")), 14.5);

    // Both documents are stored for the first time: the log names the forms.
    const std::vector<Row> log = rows("select [业务项目] from list_log order by [ID]");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at("业务项目"), "销售订货");
    EXPECT_EQ(log[1].at("业务项目"), "销售送货");
}

// The batch's spec number and dates are the stock row's own whatever the
// line shows, while the stock-out's line keeps the line's, stored padded.
// The plan reads the stock rows of its lines once, in one statement with
// whether each line's row exists: a sale of 20 lines sends no more
// statements than one of 3 (29 on SQLite and MariaDB, 28 on PostgreSQL).
constexpr long long most_statements_per_sale = 29;

TEST_F(ProductSalePostingTest, FurtherLinesCostNoFurtherStatements) {
    const testsupport::Goods* goods[] = {&shop::water, &shop::crisps, &shop::biscuits};
    for (const testsupport::Goods* item : goods) stock(*item, "1000");
    // The statements of a sale of `count` lines, the goods in turn, its plan included.
    const auto statements_of = [&](int count) -> long long {
        std::vector<Line> sold;
        for (int line = 0; line < count; ++line) sold.push_back({goods[line % 3], "1", "2"});
        const platform::ui::ListModel lines = grid(sold);
        saleslib::ProductSaleInput input = sale_input(lines);
        prompts.answer_cancel();  // every line from the starting warehouse
        const long long before = db.statement_count();
        EXPECT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
        return db.statement_count() - before;
    };
    statements_of(3);  // the catalogue and the configuration read once
    const long long three = statements_of(3);
    EXPECT_LE(three, most_statements_per_sale);
    EXPECT_EQ(statements_of(20), three);
}

TEST_F(ProductSalePostingTest, TheStockRowKeepsItsSpecNumberAndDatesWhenALineShowsOthers) {
    stock(shop::water, "10");
    run("update shop_num_hp set [有效期至]=" + db.literal("2026-06-30") + ",[生产日期]=" + db.literal("2026-09-27") +
        ",[规格编号]=" + db.literal("S-BATCH"));
    platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    lines.set_cell(0, "规格编号", "S1");
    lines.set_cell(0, "生产日期", "2026-9-28");
    lines.set_cell(0, "有效期至", "2025-01-01");
    saleslib::ProductSaleInput input = sale_input(lines);
    prompts.answer_cancel();  // from the starting warehouse
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);

    const Row row = one("select * from shop_num_hp");
    EXPECT_DOUBLE_EQ(testsupport::num(row.at("数量")), 8);
    EXPECT_EQ(row.at("规格编号"), "S-BATCH");
    EXPECT_EQ(row.at("生产日期"), "2026-09-27");
    EXPECT_EQ(row.at("有效期至"), "2026-06-30");
    const Row line = document("商品出库明细", "出库单编号", input.stock_out_number);
    EXPECT_EQ(line.at("生产日期"), "2026-09-28");
    EXPECT_EQ(line.at("有效期至"), "2025-01-01");
}

TEST_F(ProductSalePostingTest, AShortWarehouseIsSplitOverTheWarehousesTheClerkPicks) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::string main_stock, second_stock;
        std::vector<std::string> warehouses;  // of the stock-out lines
        std::vector<double> quantities;
        double main_left, second_left;
    };
    const Case cases[] = {
        {"10 as 4 + 6", {{&shop::water, "10", "2"}}, "4", "8", {db::main_warehouse, second_warehouse}, {4, 6}, 0, 2},
        // The second line finds what the first left of the row, not the row's stock.
        {"two lines on one row count together",
         {{&shop::water, "3", "2"}, {&shop::water, "3", "2"}},
         "5",
         "4",
         {db::main_warehouse, db::main_warehouse, second_warehouse},
         {3, 2, 1},
         0,
         3},
        {"an empty starting warehouse goes on from the next one at once",
         {{&shop::water, "3", "2"}},
         "0",
         "4",
         {second_warehouse},
         {3},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from shop_num_hp");
        stock(shop::water, c.main_stock);
        stock(shop::water, c.second_stock, "", second_warehouse);
        saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
        prompts.clear();
        prompts.answer_cancel().answer_ok().answer_pick(detail_reply(shop::water, second_warehouse));
        const platform::ui::ListModel lines = grid(c.lines);
        saleslib::ProductSaleInput input = sale_input(lines);
        ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
        // No third warehouse was asked for.
        EXPECT_EQ(prompts.pending(), 0u);
        const std::vector<Row> out_lines = rows_where("商品出库明细", "出库单编号", input.stock_out_number);
        ASSERT_EQ(out_lines.size(), c.warehouses.size());
        for (std::size_t n = 0; n < out_lines.size(); ++n) {
            EXPECT_EQ(out_lines[n].at("分仓"), c.warehouses[n]) << n;
            EXPECT_DOUBLE_EQ(testsupport::num(out_lines[n].at("数量")), c.quantities[n]) << n;
        }
        EXPECT_DOUBLE_EQ(stock_of(shop::water), c.main_left);
        EXPECT_DOUBLE_EQ(stock_of(shop::water, second_warehouse), c.second_left);
        // The ledger has a row per take, under the stock-out's number.
        EXPECT_EQ(rows_where("jcb_shop_hp", "流水号", input.stock_out_number).size(), c.warehouses.size());
        // A warehouse picked for a shortage is not proposed for the next sale.
        EXPECT_EQ(saleslib::library_context().stockout.stockout_warehouse, db::main_warehouse);
    }
}

TEST_F(ProductSalePostingTest, TheClerkPicksEachLinesWarehouseWhenAskedTo) {
    stock(shop::water, "10");
    stock(shop::crisps, "10");
    stock(shop::crisps, "10", "", second_warehouse);
    const platform::ui::ListModel lines = grid({{&shop::crisps, "2", "8"}, {&shop::water, "1", "2.5"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    // OK: the clerk picks each line's warehouse.
    stock(shop::water, "10", "", second_warehouse);
    prompts.answer_ok()
        .answer_pick(detail_reply(shop::crisps, second_warehouse))
        .answer_pick(detail_reply(shop::water, second_warehouse));
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    const std::vector<Row> out_lines = rows_where("商品出库明细", "出库单编号", input.stock_out_number);
    ASSERT_EQ(out_lines.size(), 2u);
    EXPECT_EQ(out_lines[0].at("分仓"), second_warehouse);
    EXPECT_EQ(out_lines[1].at("分仓"), second_warehouse);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 10);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps, second_warehouse), 8);
    EXPECT_DOUBLE_EQ(stock_of(shop::water, second_warehouse), 9);
    // The stock-out header keeps the warehouse it started from; the one
    // matched last starts the next document.
    EXPECT_EQ(document("商品出库", "出库单编号", input.stock_out_number).at("分仓"), db::main_warehouse);
    EXPECT_EQ(saleslib::library_context().stockout.stockout_warehouse, second_warehouse);
}

TEST_F(ProductSalePostingTest, ALineThatCannotLeaveTheStockRefusesTheWholeSaleWithNothingWritten) {
    stock(shop::water, "10");
    stock(shop::crisps, "1");
    struct Case {
        const char* name;
        std::function<void(saleslib::ProductSaleInput&, platform::ui::ListModel&)> change;
        std::function<void(platform::ui::ScriptedPrompter&)> answers;
        std::string message;
    };
    const auto none = [](auto&, auto&) {};
    const Case cases[] = {
        {"a posted status", [](auto& input, auto&) { input.状态 = "已确认"; }, [](auto&) {},
         saleslib::product_sale_posted_message},
        {"a locked status", [](auto& input, auto&) { input.状态 = "已锁定"; }, [](auto&) {},
         saleslib::product_sale_posted_message},
        {"no lines", [](auto&, auto& grid) { grid.clear_rows(); }, [](auto&) {}, "数据不完整，请重新核对！"},
        {"no customer", [](auto& input, auto&) { input.客户编号.clear(); }, [](auto&) {}, "数据不完整，请重新核对！"},
        {"a quantity that is no number", [](auto&, auto& grid) { grid.set_cell(1, "数量", "1x"); }, [](auto&) {},
         "第2行的数量不是数字，请重新核对！"},
        {"a discount that is no number", [](auto& input, auto&) { input.优惠金额 = "5'--"; }, [](auto&) {},
         saleslib::discount_not_number_message},
        {"a negative quantity", [](auto&, auto& grid) { grid.set_cell(1, "数量", "-5"); }, [](auto&) {},
         "第2行的数量必须大于零，请重新核对！"},
        {"a negative price", [](auto&, auto& grid) { grid.set_cell(0, "单价", "-2.5"); }, [](auto&) {},
         "第1行的单价不能小于零，请重新核对！"},
        {"a contact longer than its column", [](auto& input, auto&) { input.联系人 = std::string(41, 'x'); },
         [](auto&) {}, "“联系人”最多40个字符，现有41个，请修改！"},
        {"no stock row for the line", [](auto&, auto& grid) { grid.set_cell(1, "商品编号", shop::biscuits.item); },
         [](auto& p) { p.answer_cancel(); }, "第2行[C]在分仓[主仓库]库存规格不全，处理失败！"},
        {"a shortage the clerk does not go on with", none, [](auto& p) { p.answer_cancel().answer_cancel(); },
         "第2行[B]库存数量不足，已放弃处理！"},
        {"a further warehouse without the goods, then given up", none,
         [](auto& p) {
             p.answer_cancel().answer_ok().answer_pick("9|" + std::string(second_warehouse) + "||").answer_cancel();
         },
         "第2行[B]库存数量不足，已放弃处理！"},
        {"no starting warehouse chosen",
         [](auto&, auto&) { saleslib::library_context().stockout.stockout_warehouse.clear(); },
         [](auto& p) { p.answer_pick(""); }, saleslib::no_warehouse_message},
    };
    const std::string before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
        prompts.clear();
        c.answers(prompts);
        platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "3", "8"}});
        saleslib::ProductSaleInput input = sale_input(lines);
        c.change(input, lines);
        EXPECT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_refused);
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(input.document_saved);
        EXPECT_EQ(snapshot(), before);
    }
}

// A warehouse picked for one line's shortage serves that line only: the
// next line starts from the starting warehouse again.
TEST_F(ProductSalePostingTest, TheWarehousePickedForAShortageServesThatLineOnly) {
    stock(shop::water, "4");
    stock(shop::water, "8", "", second_warehouse);
    stock(shop::crisps, "5");
    stock(shop::crisps, "5", "", second_warehouse);
    const platform::ui::ListModel lines = grid({{&shop::water, "10", "2"}, {&shop::crisps, "1", "8"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    prompts.answer_cancel().answer_ok().answer_pick(detail_reply(shop::water, second_warehouse));
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(prompts.pending(), 0u);
    const std::vector<Row> out_lines = rows_where("商品出库明细", "出库单编号", input.stock_out_number);
    ASSERT_EQ(out_lines.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {{shop::water.item, db::main_warehouse},
                                                            {shop::water.item, second_warehouse},
                                                            {shop::crisps.item, db::main_warehouse}};
    for (std::size_t n = 0; n < out_lines.size(); ++n) {
        EXPECT_EQ(out_lines[n].at("商品编号"), expected[n].first) << n;
        EXPECT_EQ(out_lines[n].at("分仓"), expected[n].second) << n;
    }
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 4);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps, second_warehouse), 5);
}

// 取消 (or Esc) in the per-line warehouse picker withdraws the sale: nothing
// is written, from the starting warehouse or any other, and nothing is said.
TEST_F(ProductSalePostingTest, AWarehousePickTheClerkCancelsWithdrawsTheSale) {
    stock(shop::water, "4");
    stock(shop::water, "8", "", second_warehouse);
    stock(shop::crisps, "5");
    struct Case {
        const char* name;
        std::function<void(platform::ui::ScriptedPrompter&)> answers;
    } cases[] = {
        {"each line's warehouse picked by the clerk", [](auto& p) { p.answer_ok().answer_pick(""); }},
        {"a shortage's further warehouse", [](auto& p) { p.answer_cancel().answer_ok().answer_pick(""); }},
    };
    const std::string before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
        prompts.clear();
        c.answers(prompts);
        const platform::ui::ListModel lines = grid({{&shop::water, "10", "2"}, {&shop::crisps, "1", "8"}});
        saleslib::ProductSaleInput input = sale_input(lines);
        EXPECT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_refused);
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_TRUE(shown_messages().empty()) << testing::PrintToString(shown_messages());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ProductSalePostingTest, AStoredOrderKeepsItsChainWhichIsUpdatedNotRenumbered) {
    close_questions();
    stock(shop::water, "10");
    // The order window stored the order with its pending delivery and stock-out.
    platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    saleslib::SalesOrderInput order = order_input(lines);
    order.create_delivery = order.create_stock_out = true;
    ASSERT_EQ(saleslib::save_sales_order(db, order, lines, post_mode), posting_posted);

    lines = grid({{&shop::water, "3", "2.5"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    input.销售订货单编号 = order.销售订货单编号;
    input.document_saved = true;
    prompts.clear();
    prompts.answer_cancel();
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(input.销售订货单编号, order.销售订货单编号);
    EXPECT_EQ(input.delivery_number, order.delivery_number);
    EXPECT_EQ(input.stock_out_number, order.stock_out_number);
    EXPECT_EQ(count("销售订货"), 1);
    EXPECT_EQ(count("销售送货"), 1);
    EXPECT_EQ(count("商品出库"), 1);
    EXPECT_EQ(count("客户结帐"), 1);
    EXPECT_EQ(document("商品出库", "出库单编号", order.stock_out_number).at("状态"), "已出库");
    EXPECT_EQ(rows_where("商品出库明细", "出库单编号", order.stock_out_number).size(), 1u);
    EXPECT_EQ(rows_where("销售订货明细", "销售订货单编号", order.销售订货单编号).size(), 1u);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 7);
    const std::vector<Row> log = rows("select [业务项目] from list_log order by [ID]");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].at("业务项目"), "修改销售订货");
    EXPECT_EQ(log[2].at("业务项目"), "修改销售送货");

    // Its goods have left the stock: posting it again is refused.
    const std::string before = snapshot();
    prompts.clear();
    saleslib::ProductSaleInput again = input;
    again.状态 = "未确认";
    EXPECT_EQ(saleslib::post_product_sale(db, again, lines, post_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"该送货单已出库，不能重复处理！"});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ProductSalePostingTest, ModeZeroStoresTheOrderAloneAndModeOneGoesOnUnderItsNumber) {
    stock(shop::water, "10");
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    saleslib::ProductSaleInput input = sale_input(lines);
    // A mode is save_mode or post_mode: no other number reaches the posting.
    static_assert(!std::is_invocable_v<decltype(&saleslib::post_product_sale), platform::db::Database&,
                                       saleslib::ProductSaleInput&, const platform::ui::ListModel&, int,
                                       common::PlanStep<saleslib::ProductSalePlan>>);
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, save_mode), posting_saved);
    EXPECT_TRUE(input.document_saved);
    EXPECT_EQ(document("销售订货", "销售订货单编号", input.销售订货单编号).at("状态"), "未确认");
    EXPECT_EQ(count("销售送货"), 0);
    EXPECT_EQ(count("商品出库"), 0);
    const std::string number = input.销售订货单编号;

    prompts.answer_cancel();
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(input.销售订货单编号, number);
    EXPECT_EQ(count("销售订货"), 1);
    EXPECT_EQ(document("销售订货", "销售订货单编号", number).at("状态"), "已确认");
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 8);
}

TEST_F(ProductSalePostingTest, AnExchangeCallsItInsideItsOwnTransaction) {
    stock(shop::water, "10");
    stock(shop::water, "10", "", second_warehouse);
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    const std::string before = snapshot();

    // The exchange's warehouse starts the stock-out; its status box is no
    // refusal; the closing message is the exchange's to show.
    saleslib::ProductSaleInput input = sale_input(lines);
    input.for_exchange = true;
    input.状态 = "已确认";
    input.start_warehouse = second_warehouse;
    prompts.answer_cancel();
    const saleslib::ProductSalePlan plan = saleslib::plan_product_sale(db, input, lines, post_mode);
    {
        platform::db::Transaction exchange(db);
        ASSERT_TRUE(exchange.active());
        ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode, plan), posting_posted);
        EXPECT_TRUE(db.in_transaction());
        EXPECT_DOUBLE_EQ(stock_of(shop::water, second_warehouse), 8);
        // The exchange's later step fails: it rolls back, and nothing of the sale stays.
        exchange.rollback();
    }
    EXPECT_TRUE(shown_messages().empty());
    EXPECT_EQ(snapshot(), before);

    // Committed with the exchange, it stays.
    input = sale_input(lines);
    input.for_exchange = true;
    input.start_warehouse = second_warehouse;
    prompts.clear();
    prompts.answer_cancel();
    const saleslib::ProductSalePlan second_plan = saleslib::plan_product_sale(db, input, lines, post_mode);
    {
        platform::db::Transaction exchange(db);
        ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode, second_plan), posting_posted);
        ASSERT_TRUE(exchange.commit());
    }
    EXPECT_DOUBLE_EQ(stock_of(shop::water, second_warehouse), 8);
    EXPECT_EQ(document("商品出库", "出库单编号", input.stock_out_number).at("分仓"), second_warehouse);

    // An incomplete exchange sale is refused without a message.
    prompts.clear();
    saleslib::ProductSaleInput empty = sale_input(lines);
    empty.for_exchange = true;
    const platform::ui::ListModel no_lines = grid(std::vector<Line>{});
    EXPECT_EQ(saleslib::post_product_sale(db, empty, no_lines, post_mode), posting_refused);
    EXPECT_TRUE(shown_messages().empty());
}

class ProductSaleWriteFaultTest : public ProductSaleFixture {};

TEST_F(ProductSaleWriteFaultTest, AFailedWriteAtAnyStepLeavesNothing) {
    stock(shop::water, "4");
    stock(shop::water, "8", "", second_warehouse);
    stock(shop::crisps, "5");
    ASSERT_TRUE(testsupport::install_write_faults(
        db, {"销售订货", "销售订货明细", "销售送货", "销售送货明细", "商品出库", "商品出库明细", "客户结帐",
             "客户结帐明细", "客户结帐_skxm", "list_sk_skyh", "list_log", "shop_num_hp", "jcb_shop_hp"}))
        << db.last_error();
    const platform::ui::ListModel lines = grid({{&shop::crisps, "1", "8"}, {&shop::water, "10", "2"}});
    int failures = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 80) << "the posting never went through: " << testing::PrintToString(shown_messages());
        saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
        prompts.clear();
        prompts.answer_cancel().answer_ok().answer_pick(detail_reply(shop::water, second_warehouse));
        saleslib::ProductSaleInput input = sale_input(lines);
        input.优惠金额 = "2";
        const saleslib::ProductSalePlan plan = saleslib::plan_product_sale(db, input, lines, post_mode);
        const std::string before = snapshot(false);
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        const saleslib::PostingResult result = saleslib::post_product_sale(db, input, lines, post_mode, plan);
        ASSERT_TRUE(testsupport::fail_write_at(db, 0));
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(snapshot(false), before) << "write " << n;
        ++failures;
    }
    EXPECT_GT(failures, 10);
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 0);
    EXPECT_DOUBLE_EQ(stock_of(shop::water, second_warehouse), 2);
}

} // namespace
} // namespace product_sale_test
