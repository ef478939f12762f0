// The sales library's postings of orders, deliveries, samples and transfers
// on a real database: numbers, the pending documents they create, the
// re-posting that refreshes instead of duplicating, the refusals that write
// nothing, the strict stock check, and a failed write at any step.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/posting_fixture.h"
#include "tests/support/kept_messages.h"
#include "tests/support/write_faults.h"

#include "common/documents/writing.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/continuation.h"

#include <functional>

namespace library_posting_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;
using saleslib::posting_stockout_cancelled;

// Adds nothing to the posting fixture. Each test below drives save_sales_order directly, with no
// window.
class OrderPostingTest : public LibraryPostingFixture {};

TEST_F(OrderPostingTest, SavedTwiceKeepsOneNumberAndItsGroupSerial) {
    // Water 2 × 2.5 = 5 and crisps 1 × 8 + 1.5 = 9.5. The crisps line carries a 其他 of 1.5, checked
    // after the second save.
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8", "1.5"}});
    saleslib::SalesOrderInput input = order_input(lines);
    input.组码 = "A";
    // save_mode stores the order without confirming it. The call writes back into input, marking
    // it saved and giving it a number of its own in place of the one order_input set.
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, save_mode), posting_saved);
    EXPECT_TRUE(input.document_saved);
    EXPECT_NE(input.销售订货单编号, "preview-DH");
    const std::string number = input.销售订货单编号;
    // Read after the first save so the later save can be shown to keep it.
    const std::string group_serial = document("销售订货", "销售订货单编号", number).at("分组流水号");

    // Another order of the group advances its serial in between.
    saleslib::SalesOrderInput other = order_input(lines);
    other.组码 = "A";
    // A second order of group A. Its save must not shift the first order's serial when that order
    // is saved again.
    ASSERT_EQ(saleslib::save_sales_order(db, other, lines, save_mode), posting_saved);

    input.送货地址 = "解放路2号";
    // The same input object, now marked saved and holding its number, so this save updates the
    // stored order instead of creating a third.
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, save_mode), posting_saved);
    EXPECT_EQ(input.销售订货单编号, number);
    // Two orders: the first, updated in place, and the other one of group A.
    EXPECT_EQ(count("销售订货"), 2);
    const Row stored = document("销售订货", "销售订货单编号", number);
    EXPECT_EQ(stored.at("送货地址"), "解放路2号");
    EXPECT_EQ(stored.at("分组流水号"), group_serial);
    EXPECT_EQ(stored.at("状态"), "未确认");
    EXPECT_EQ(stored.at("操作员"), db::cashier_login);
    // The lines were replaced, not added; 其他 is the whole line's.
    const std::vector<Row> stored_lines = rows_where("销售订货明细", "销售订货单编号", number);
    ASSERT_EQ(stored_lines.size(), 2u);
    EXPECT_DOUBLE_EQ(testsupport::num(stored_lines[1].at("其他")), 1.5);
    // Index 1 is the crisps line, because rows_where orders by ID: 1 × 8 + 1.5 = 9.5.
    EXPECT_DOUBLE_EQ(testsupport::num(stored_lines[1].at("金额")), 9.5);
    // Each of the three saves shows the same message once.
    EXPECT_EQ(shown_messages(), (std::vector<std::string>(3, "销售订货记录已保存！")));
}

TEST_F(OrderPostingTest, PostingCreatesThePendingDeliveryAndStockOutAndRefreshesThemLater) {
    // With this setting every pending document is made without a question, so the test needs no
    // queued answers.
    close_questions();
    // The sixth field is 总重量. Water carries 24, which is read back from the stock-out line at
    // index 0.
    platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5", "", "", "24"}, {&shop::crisps, "1", "8"}});
    saleslib::SalesOrderInput input = order_input(lines);
    input.create_delivery = input.create_stock_out = true;
    // post_mode confirms the order, so its status turns to 已确认 and the numbers of the documents it
    // created are written back into input.
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(input.状态, "已确认");
    ASSERT_FALSE(input.delivery_number.empty());
    ASSERT_FALSE(input.stock_out_number.empty());

    const Row order = document("销售订货", "销售订货单编号", input.销售订货单编号);
    EXPECT_EQ(order.at("状态"), "已确认");
    EXPECT_EQ(order.at("送货状态"), "待处理");
    EXPECT_EQ(order.at("销售送货单编号"), input.delivery_number);
    EXPECT_EQ(order.at("出库状态"), "待出库");
    EXPECT_EQ(order.at("出库单编号"), input.stock_out_number);
    const Row delivery = document("销售送货", "销售送货单编号", input.delivery_number);
    EXPECT_EQ(delivery.at("状态"), "待处理");
    EXPECT_EQ(delivery.at("销售订货单编号"), input.销售订货单编号);
    EXPECT_EQ(delivery.at("送货日期").substr(0, 10), "2024-03-09");
    const Row stock_out = document("商品出库", "出库单编号", input.stock_out_number);
    EXPECT_EQ(stock_out.at("状态"), "待出库");
    // The stock-out points at the delivery, not at the order, and takes its 经办人 from the order's
    // 业务员.
    EXPECT_EQ(stock_out.at("凭证单号"), input.delivery_number);
    EXPECT_EQ(stock_out.at("凭证类型"), "销售送货单");
    EXPECT_EQ(stock_out.at("经办人"), "张伟");
    EXPECT_EQ(stock_out.at("操作员"), db::cashier_login);
    const std::vector<Row> out_lines = rows_where("商品出库明细", "出库单编号", input.stock_out_number);
    ASSERT_EQ(out_lines.size(), 2u);
    EXPECT_DOUBLE_EQ(testsupport::num(out_lines[0].at("总重量")), 24);
    EXPECT_EQ(rows_where("销售送货明细", "销售送货单编号", input.delivery_number).size(), 2u);
    // One log row for the first posting.
    EXPECT_EQ(count("list_log"), 1);

    // Posted again with a line less: the same delivery and stock-out, their
    // lines replaced.
    lines.remove_row(1);
    input.订货总额 = total_of(lines);
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, post_mode), posting_posted);
    // The second posting reuses the numbers held in input, so no second delivery or stock-out
    // appears; only their lines shrink to one.
    EXPECT_EQ(count("销售送货"), 1);
    EXPECT_EQ(count("商品出库"), 1);
    EXPECT_EQ(rows_where("销售送货明细", "销售送货单编号", input.delivery_number).size(), 1u);
    EXPECT_EQ(rows_where("商品出库明细", "出库单编号", input.stock_out_number).size(), 1u);
    // The newest log row names the change of an existing order.
    EXPECT_EQ(rows("select [业务项目] from list_log order by [ID]").back().at("业务项目"), "修改销售订货");
}

TEST_F(OrderPostingTest, AnswersDecideWhatFollowsTheOrder) {
    struct Case {
        const char* name;
        std::vector<bool> answers;  // in the order the questions come
        bool delivery, stock_out;
    };
    // Each case queues exactly the answers its path consumes, and pending() of 0 afterwards shows
    // every queued answer was taken. A first "no" ends the questions after one answer.
    const Case cases[] = {
        {"all yes", {true, true, true}, true, true},
        {"no delivery: the stock-out is not asked", {false}, false, false},
        {"missing delivery declined", {true, false}, false, false},
        {"stock-out declined", {true, true, false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so shown messages and answers of the previous case do not carry over.
        prompts.clear();
        for (bool yes : c.answers) yes ? prompts.answer_ok() : prompts.answer_cancel();
        const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
        saleslib::SalesOrderInput input = order_input(lines);
        input.create_delivery = input.create_stock_out = true;
        // Rows of earlier cases stay, so each case compares differences in the counts, not totals.
        const long long deliveries = count("销售送货"), stock_outs = count("商品出库");
        EXPECT_EQ(saleslib::save_sales_order(db, input, lines, post_mode), posting_posted);
        EXPECT_EQ(prompts.pending(), 0u);
        // Even without its delivery the order is stored: a second save updates it.
        EXPECT_TRUE(input.document_saved);
        EXPECT_EQ(count("销售送货") - deliveries, c.delivery ? 1 : 0);
        EXPECT_EQ(count("商品出库") - stock_outs, c.stock_out ? 1 : 0);
    }
}

TEST_F(OrderPostingTest, RefusalsWriteNothing) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    saleslib::SalesOrderInput posted = order_input(lines);
    posted.create_delivery = posted.create_stock_out = true;
    // A posted order with its delivery and stock-out: the stored state every case starts from.
    ASSERT_EQ(saleslib::save_sales_order(db, posted, lines, post_mode), posting_posted);

    struct Case {
        const char* name;
        std::function<void(saleslib::SalesOrderInput&, platform::ui::ListModel&)> change;
        const char* message;
    };
    // The first five cases are refused by checks on the typed input. In the last, the stored
    // documents say the goods have already left.
    const Case cases[] = {
        {"no lines", [](auto&, auto& grid) { grid.clear_rows(); }, "数据不完整，请重新核对！"},
        {"no customer", [](auto& input, auto&) { input.客户编号.clear(); }, "数据不完整，请重新核对！"},
        {"a line without goods", [](auto&, auto& grid) { grid.set_cell(0, "商品编号", ""); },
         "第1行没有商品，请重新核对！"},
        {"a quantity that is no number", [](auto&, auto& grid) { grid.set_cell(0, "数量", "2x"); },
         "第1行的数量不是数字，请重新核对！"},
        {"a price that is no number", [](auto&, auto& grid) { grid.set_cell(0, "单价", "'; drop"); },
         "第1行的单价不是数字，请重新核对！"},
        // The stock-out processing took the goods out.
        {"stock already out",
         [this](auto&, auto&) {
             // Changes every stock-out and order in the tables. This state stays after the loop,
             // and the last part of the test starts from it.
             run("update [商品出库] set [状态]='已出库'");
             run("update [销售订货] set [出库状态]='已出库'");
         },
         "此销售订货单已处理，并已送货，出库！"},
    };
    // One text made of the serial readout and two row counts. Any write by a refused posting, such
    // as a new number, line or log row, would change it.
    const std::string before = serials() + std::to_string(count("销售订货明细")) + std::to_string(count("list_log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        // Fresh copies of the posted input and its lines, so each case's change applies to that
        // case alone. Only the last case's database change stays.
        saleslib::SalesOrderInput input = posted;
        platform::ui::ListModel changed = lines;
        c.change(input, changed);
        EXPECT_EQ(saleslib::save_sales_order(db, input, changed, post_mode), posting_refused);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(serials() + std::to_string(count("销售订货明细")) + std::to_string(count("list_log")), before);
    }

    // The order's own mark reads otherwise: the stock-out itself refuses,
    // before the order or its delivery are written.
    run("update [销售订货] set [出库状态]='待出库'");
    prompts.clear();
    saleslib::SalesOrderInput input = posted;
    EXPECT_EQ(saleslib::save_sales_order(db, input, lines, post_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"出库单商品已出库，不能重复出库！"});
    EXPECT_EQ(serials() + std::to_string(count("销售订货明细")) + std::to_string(count("list_log")), before);
}

TEST_F(OrderPostingTest, AnOrderDeletedElsewhereIsNotWrittenAgain) {
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    saleslib::SalesOrderInput input = order_input(lines);
    ASSERT_EQ(saleslib::save_sales_order(db, input, lines, save_mode), posting_saved);
    // Removes the header rows only, while input still holds its number and its saved mark.
    run("delete from [销售订货]");
    prompts.clear();
    EXPECT_EQ(saleslib::save_sales_order(db, input, lines, save_mode), posting_refused);
    // The save notices its header is gone and refuses rather than inserting the header again.
    EXPECT_EQ(shown_messages(), std::vector<std::string>{common::writing::document_gone_message});
    // The one line from the first save is still there: the refused save neither replaced nor added
    // lines.
    EXPECT_EQ(count("销售订货明细"), 1);
}

// Posts in two steps: plan_delivery_document asks the questions and calls the chooser, then
// save_delivery_document writes using that plan.
class DeliveryPostingTest : public LibraryPostingFixture {
protected:
    // A delivery saved as a draft, then posted with `chooser`.
    saleslib::PostingResult post_delivery(saleslib::DeliveryInput& input, const platform::ui::ListModel& lines,
                                          const saleslib::StockOutWarehouseChooser& chooser) {
        const saleslib::DeliveryPlan plan = saleslib::plan_delivery_document(db, input, lines, post_mode, chooser);
        return saleslib::save_delivery_document(db, input, lines, post_mode, plan);
    }
};

TEST_F(DeliveryPostingTest, PostedTwiceGivesOneStockOutAndOneCheckout) {
    close_questions();
    // Water 2 × 2.5 + 1 = 6 and crisps 1 × 8 = 8, a total of 14.
    platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5", "1"}, {&shop::crisps, "1", "8"}});
    saleslib::DeliveryInput input = delivery_input(lines);
    // The discount is stored in list_sk_skyh, keyed by the delivery number, as checked below.
    input.优惠金额 = "0.5";
    ASSERT_EQ(post_delivery(input, lines, warehouse(db::main_warehouse)), posting_posted);
    EXPECT_EQ(input.状态, "已处理");
    // Kept to show that the second posting reuses both numbers instead of creating new documents.
    const std::string stock_out = input.stock_out_number, checkout = input.checkout_number;
    ASSERT_FALSE(stock_out.empty());
    ASSERT_FALSE(checkout.empty());
    EXPECT_EQ(document("商品出库", "出库单编号", stock_out).at("分仓"), db::main_warehouse);
    const Row checkout_row = document("客户结帐", "客户结帐单编号", checkout);
    EXPECT_EQ(checkout_row.at("状态"), "待结帐");
    EXPECT_EQ(checkout_row.at("结帐类型"), "销售商品");
    EXPECT_EQ(checkout_row.at("结存状态"), "未结存");
    EXPECT_DOUBLE_EQ(testsupport::num(document("list_sk_skyh", "货单编号", input.销售送货单编号).at("优惠金额")), 0.5);

    // The receipt dialog books a receipt; the next posting must keep it.
    insert("客户结帐_sk", {{"客户结帐单编号", checkout}, {"收款金额", "5"}});
    update("客户结帐", {{"实收帐款", "5"}}, common::sql_eq(db, "客户结帐单编号", checkout));
    lines.set_cell(0, "数量", "3");
    lines.set_cell(0, "金额", "8.5");
    input.送货总额 = total_of(lines);
    ASSERT_EQ(post_delivery(input, lines, warehouse(db::main_warehouse)), posting_posted);
    EXPECT_EQ(input.stock_out_number, stock_out);
    EXPECT_EQ(input.checkout_number, checkout);
    EXPECT_EQ(count("商品出库"), 1);
    EXPECT_EQ(count("客户结帐"), 1);
    EXPECT_EQ(count("销售送货"), 1);
    // The receipt row is still the only one: re-posting did not remove it.
    EXPECT_EQ(count("客户结帐_sk"), 1);
    const std::vector<Row> receivable = rows_where("客户结帐_skxm", "客户结帐单编号", checkout);
    // One receivable row, refreshed to the new total of 16.5 rather than joined by a second row.
    ASSERT_EQ(receivable.size(), 1u);
    EXPECT_EQ(receivable[0].at("应收款项"), "销售货款");
    EXPECT_DOUBLE_EQ(testsupport::num(receivable[0].at("应收金额")), 16.5);
    EXPECT_DOUBLE_EQ(testsupport::num(document("客户结帐", "客户结帐单编号", checkout).at("应收帐款")), 16.5)
        << "the header carries the receivable total";
    EXPECT_EQ(rows_where("商品出库明细", "出库单编号", stock_out).size(), 2u);
    // The first checkout line keeps the water line's 其他 of 1.
    EXPECT_DOUBLE_EQ(testsupport::num(rows_where("客户结帐明细", "客户结帐单编号", checkout)[0].at("其他")), 1);
}

TEST_F(DeliveryPostingTest, APostedDeliveryIsNotWrittenOnceItsGoodsLeftOrItIsSettled) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    struct Case {
        const char* name;
        const char* table;
        const char* status;
        const char* message;
    };
    // Each case posts a delivery, then sets the linked table to a final status that must block
    // both saving and posting.
    for (const Case& c : {Case{"stock out", "商品出库", "已出库", "该送货单已出库"},
                          Case{"settled", "客户结帐", "已结帐", "该送货单已结帐"}}) {
        SCOPED_TRACE(c.name);
        saleslib::DeliveryInput input = delivery_input(lines);
        ASSERT_EQ(post_delivery(input, lines, warehouse(db::main_warehouse)), posting_posted);
        // Sets the status of every row in the table, including rows left by the previous case.
        run(std::string("update [") + c.table + "] set [状态]='" + c.status + "'");
        const long long lines_before = count("销售送货明细");
        for (common::PostingMode mode : {save_mode, post_mode}) {
            prompts.clear();
            saleslib::DeliveryInput again = input;
            // The delivery's own status is put back to pending, so only the linked document's
            // status can cause the refusal.
            again.状态 = "待处理";
            const saleslib::PostingResult result = mode == post_mode
                                                       ? post_delivery(again, lines, warehouse(db::main_warehouse))
                                                       : saleslib::save_delivery_document(db, again, lines, save_mode);
            EXPECT_EQ(result, posting_refused);
            EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        }
        // Neither refused call rewrote the delivery's lines or its status.
        EXPECT_EQ(count("销售送货明细"), lines_before);
        EXPECT_EQ(document("销售送货", "销售送货单编号", input.销售送货单编号).at("状态"), "已处理");
        // A status that blocks nothing, so this case's rows cannot block the next case's posting.
        run(std::string("update [") + c.table + "] set [状态]='x'");
    }
}

TEST_F(DeliveryPostingTest, StrictDeliveryChecksTheChosenWarehouseUnderLock) {
    close_questions();
    struct Case {
        const char* name;
        bool strict;
        std::vector<Line> lines;
        const char* stock;        // water in the main warehouse
        const char* chosen;       // the warehouse chosen
        saleslib::PostingResult result;
    };
    // Strict cases compare the wanted quantity with water's stock of the same spec in the chosen
    // warehouse. 2.9 against 2.5 and 3 against 2.99 are short, and two lines of 2 sum to 4 against
    // 3. A 箱 line finds no stock, since stock() writes an empty spec, and 二号仓 holds none. When not
    // strict, 5 against 0 still posts.
    const Case cases[] = {
        {"enough", true, {{&shop::water, "3", "1"}}, "3", db::main_warehouse, posting_posted},
        {"a fraction short", true, {{&shop::water, "2.9", "1"}}, "2.5", db::main_warehouse, posting_refused},
        {"just short", true, {{&shop::water, "3", "1"}}, "2.99", db::main_warehouse, posting_refused},
        {"lines of one goods summed",
         true,
         {{&shop::water, "2", "1"}, {&shop::water, "2", "1"}},
         "3",
         db::main_warehouse,
         posting_refused},
        {"another spec is other stock",
         true,
         {{&shop::water, "2", "1", "", "箱"}},
         "3",
         db::main_warehouse,
         posting_refused},
        {"the stock of another warehouse", true, {{&shop::water, "1", "1"}}, "5", "二号仓", posting_refused},
        {"not strict", false, {{&shop::water, "5", "1"}}, "0", db::main_warehouse, posting_posted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        // Stock from earlier cases is removed, so each case sees only its own row.
        run("delete from shop_num_hp");
        stock(shop::water, c.stock);
        setting("严格送货方式", c.strict ? "Y" : "N");
        const platform::ui::ListModel lines = grid(c.lines);
        saleslib::DeliveryInput input = delivery_input(lines);
        const long long deliveries = count("销售送货");
        EXPECT_EQ(post_delivery(input, lines, warehouse(c.chosen)), c.result);
        // A refusal stores no delivery, and a posting stores exactly one.
        EXPECT_EQ(count("销售送货") - deliveries, c.result == posting_posted ? 1 : 0);
        if (c.result == posting_refused) {
            EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::stock_shortage_message});
        }
    }

    // The dialog's own check: the same rule without locks.
    run("delete from shop_num_hp");
    stock(shop::water, "3");
    // Water's two lines sum to 2 + 1.5 = 3.5 against 3 held. The shortage carries the summed
    // quantity and is reported at row 1, water's first line, not at row 2, where the sum first
    // passes the stock.
    const std::optional<saleslib::StockShortage> shortage = saleslib::find_stock_shortage(
        db, db::main_warehouse,
        grid({{&shop::crisps, "1", "1"}, {&shop::water, "2", "1"}, {&shop::water, "1.5", "1"}}));
    ASSERT_TRUE(shortage);
    EXPECT_EQ(shortage->row, 1);
    EXPECT_DOUBLE_EQ(shortage->wanted, 3.5);
    EXPECT_DOUBLE_EQ(shortage->held, 3);
}

TEST_F(DeliveryPostingTest, AStrictCancelWritesNothing) {
    close_questions();
    setting("严格送货方式", "Y");
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    saleslib::DeliveryInput input = delivery_input(lines);
    // Saved first, so its number and serials exist before the snapshot is taken.
    ASSERT_EQ(saleslib::save_delivery_document(db, input, lines, save_mode), posting_saved);
    const std::string before = serials();
    // The chooser cancels, and the posting reports the cancel rather than a refusal.
    EXPECT_EQ(post_delivery(input, lines, warehouse("", false)), posting_stockout_cancelled);
    EXPECT_EQ(document("销售送货", "销售送货单编号", input.销售送货单编号).at("状态"), "待处理");
    // No stock-out, checkout or log row is written; the delivery stays pending both in the table
    // and in the input.
    EXPECT_EQ(count("商品出库") + count("客户结帐") + count("list_log"), 0);
    EXPECT_EQ(serials(), before);
    EXPECT_EQ(input.状态, "待处理");
}

TEST_F(DeliveryPostingTest, NotStrictTheWarehouseDialogMayLeaveTheWarehouseEmpty) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    saleslib::DeliveryInput input = delivery_input(lines);
    // When not strict, a chooser answer with an empty warehouse name still posts.
    ASSERT_EQ(post_delivery(input, lines, warehouse("")), posting_posted);
    EXPECT_EQ(document("商品出库", "出库单编号", input.stock_out_number).at("分仓"), "");
    // The posting leaves the form it came from in the library's stock-out context.
    EXPECT_EQ(saleslib::library_context().stockout.stockout_source_form, "销售送货");
}

class SampleAndTransferPostingTest : public LibraryPostingFixture {};

TEST_F(SampleAndTransferPostingTest, ConfirmingWritesTheStockOutOfEachKind) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});

    // Filled as sample_input fills it, but without the customer name.
    saleslib::SampleDeliveryInput sample;
    sample.样品送货单编号 = "preview";
    sample.状态 = "未处理";
    sample.客户编号 = "K001";
    sample.送货日期 = {2024, 3, 9};
    // Plan first with the chooser, then save with the plan, as for deliveries.
    const saleslib::StockOutPlan sample_plan =
        saleslib::plan_sample_delivery_document(db, sample, lines, post_mode, warehouse(db::main_warehouse));
    ASSERT_EQ(saleslib::save_sample_delivery_document(db, sample, lines, post_mode, sample_plan), posting_posted);
    EXPECT_EQ(document("样品送货", "样品送货单编号", sample.样品送货单编号).at("状态"), "已处理");
    const Row sample_out = document("商品出库", "出库单编号", sample.stock_out_number);
    // A sample's stock-out carries the same voucher type as a sales delivery's.
    EXPECT_EQ(sample_out.at("凭证类型"), "销售送货单");
    EXPECT_EQ(sample_out.at("分仓"), db::main_warehouse);

    // A transfer needs no customer.
    saleslib::TransferDeliveryInput transfer = transfer_input(lines);
    // The transfer header holds no customer, and the posting still goes through.
    const saleslib::StockOutPlan transfer_plan =
        saleslib::plan_transfer_delivery_document(db, transfer, lines, post_mode, warehouse(db::main_warehouse));
    ASSERT_EQ(saleslib::save_transfer_delivery_document(db, transfer, lines, post_mode, transfer_plan), posting_posted);
    const Row transfer_out = document("商品出库", "出库单编号", transfer.stock_out_number);
    EXPECT_EQ(transfer_out.at("凭证类型"), "调拨送货单");
    EXPECT_EQ(transfer_out.at("出库类型"), "调拨出库");
    EXPECT_EQ(transfer_out.at("出库对象"), "二店");
    EXPECT_EQ(rows_where("调拨送货明细", "调拨送货单编号", transfer.调拨送货单编号).size(), 1u);
    // The posting replaced the input's number with one of its own.
    EXPECT_NE(transfer.调拨送货单编号, "preview");
}

TEST_F(SampleAndTransferPostingTest, RefusalsAndCancelsWriteNothing) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    saleslib::SampleDeliveryInput sample;
    sample.样品送货单编号 = "preview";
    // A status the save treats as already processed, so even a plain save is refused.
    sample.状态 = "已锁定";
    sample.客户编号 = "K001";
    EXPECT_EQ(saleslib::save_sample_delivery_document(db, sample, lines, save_mode), posting_refused);
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"此样品送货单已处理！"});

    // A stock-out that left the stock: refused before anything is written.
    sample.状态 = "未处理";
    // Saved under the first status, then again as pending, then posted with an empty warehouse
    // name while the strict setting is not yet set.
    ASSERT_EQ(saleslib::save_sample_delivery_document(db, sample, lines, save_mode), posting_saved);
    sample.状态 = "待处理";
    ASSERT_EQ(saleslib::save_sample_delivery_document(db, sample, lines, save_mode), posting_saved);
    ASSERT_EQ(saleslib::save_sample_delivery_document(
                  db, sample, lines, post_mode,
                  saleslib::plan_sample_delivery_document(db, sample, lines, post_mode, warehouse(""))),
              posting_posted);
    // The stock-out now reports its goods gone, while the sample is set back to pending as if it
    // could be posted again.
    run("update [商品出库] set [状态]='已出库'");
    run("update [样品送货] set [状态]='待处理'");
    sample.状态 = "待处理";
    prompts.clear();
    EXPECT_EQ(saleslib::save_sample_delivery_document(
                  db, sample, lines, post_mode,
                  saleslib::plan_sample_delivery_document(db, sample, lines, post_mode, warehouse(""))),
              posting_refused);
    // Refused because of the stock-out's status, and the sample row keeps its pending status.
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"该送货单已出库，不能重复处理！"});
    EXPECT_EQ(document("样品送货", "样品送货单编号", sample.样品送货单编号).at("状态"), "待处理");

    // Strict, the warehouse cancelled: -2, the transfer not stored.
    setting("严格送货方式", "Y");
    // A new transfer that was never saved. The cancelled chooser must leave it unstored and
    // unmarked.
    saleslib::TransferDeliveryInput transfer;
    transfer.调拨送货单编号 = "preview";
    transfer.状态 = "未处理";
    EXPECT_EQ(saleslib::save_transfer_delivery_document(
                  db, transfer, lines, post_mode,
                  saleslib::plan_transfer_delivery_document(db, transfer, lines, post_mode, warehouse("", false))),
              posting_stockout_cancelled);
    EXPECT_EQ(count("调拨送货"), 0);
    EXPECT_FALSE(transfer.document_saved);
}

// A sample naming an order becomes that order's delivery only when the order
// is the same customer's and nothing delivers it yet; otherwise it is
// refused and the order keeps its own links.
TEST_F(SampleAndTransferPostingTest, ASampleLinksOnlyAnUndeliveredOrderOfItsCustomer) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    struct Case {
        const char* name;
        const char* customer;
        const char* delivery;  // the order's [销售送货单编号]
        const char* stock_out_status;
        bool linked;
    };
    // K002 is another customer, SH-TILL is already delivered and out, and SH-OWN has its own
    // delivery still waiting for stock-out. Only K001's order with no delivery number gets linked.
    const Case cases[] = {
        {"another customer's order", "K002", "", "", false},
        {"a finished till sale", "K001", "SH-TILL", "已出库", false},
        {"an order with its own pending delivery", "K001", "SH-OWN", "待出库", false},
        {"an undelivered order of the customer", "K001", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from [销售订货]");
        // 送货状态 is filled only when the case gives a delivery number.
        insert("销售订货", {{"销售订货单编号", "DH-1"},
                            {"状态", "已确认"},
                            {"客户编号", c.customer},
                            {"销售送货单编号", c.delivery},
                            {"送货状态", *c.delivery ? "已处理" : ""},
                            {"出库状态", c.stock_out_status}});
        // The whole row before posting. It is compared after a refusal to show the order kept its
        // links.
        const Row before = document("销售订货", "销售订货单编号", "DH-1");
        const long long samples = count("样品送货");
        prompts.clear();
        saleslib::SampleDeliveryInput sample;
        sample.样品送货单编号 = "preview";
        sample.销售订货单编号 = "DH-1";
        sample.状态 = "未处理";
        sample.客户编号 = "K001";
        sample.送货日期 = {2024, 3, 9};
        const saleslib::PostingResult result = saleslib::save_sample_delivery_document(
            db, sample, lines, post_mode,
            saleslib::plan_sample_delivery_document(db, sample, lines, post_mode, warehouse(db::main_warehouse)));
        const Row order = document("销售订货", "销售订货单编号", "DH-1");
        if (!c.linked) {
            EXPECT_EQ(result, posting_refused);
            EXPECT_EQ(shown_messages(), std::vector<std::string>{"销售订货单[DH-1]不是该客户未送货的订单，不能关联！"});
            EXPECT_EQ(order, before);
            EXPECT_EQ(count("样品送货"), samples);
            continue;
        }
        ASSERT_EQ(result, posting_posted);
        // When linked, the order points at the sample's number, is marked delivered, and waits for
        // the sample's stock-out.
        EXPECT_EQ(order.at("销售送货单编号"), sample.样品送货单编号);
        EXPECT_EQ(order.at("送货状态"), "已处理");
        EXPECT_EQ(order.at("出库状态"), "待出库");
        EXPECT_EQ(order.at("出库单编号"), sample.stock_out_number);
    }
}

// A typed figure that is not a number, breaks its rule or does not fit its
// column, and a header text longer than its column, are refused by every
// delivery-type posting before anything is asked or written, on every
// engine (SQLite would store the text and the huge number as typed).
class PlanStepTest : public LibraryPostingFixture {};

// A posting whose questions would be asked inside a transaction the caller
// holds is refused before anything is asked: nobody is waited for while
// rows are locked. Its answers handed in, it asks nothing and joins the
// caller's transaction.
TEST_F(PlanStepTest, QuestionsInsideTheCallersTransactionAreRefusedBeforeAnyIsAsked) {
    const platform::ui::ListModel lines = grid({{&shop::water, "1", "2.5"}});
    // Set globally because the first four postings get no plan and reach the chooser through it.
    // It is cleared at the end so other tests do not inherit it.
    saleslib::set_stockout_warehouse_chooser(warehouse(db::main_warehouse));
    const auto sample = [] {
        saleslib::SampleDeliveryInput input;
        input.样品送货单编号 = "preview";
        input.状态 = "未处理";
        input.客户编号 = "K001";
        return input;
    };
    const auto transfer = [] {
        saleslib::TransferDeliveryInput input;
        input.调拨送货单编号 = "preview";
        input.状态 = "未处理";
        input.调拨对象 = "二店";
        return input;
    };
    struct Case {
        const char* name;
        std::function<saleslib::PostingResult()> post;
        saleslib::PostingResult result;
    };
    // The first four cases are refused before any question, because their questions would come
    // inside the open transaction. The last one gets a plan, so it asks nothing and posts inside
    // that transaction.
    const Case cases[] = {
        {"order",
         [&] {
             saleslib::SalesOrderInput input = order_input(lines);
             input.create_delivery = true;
             return saleslib::save_sales_order(db, input, lines, post_mode);
         },
         posting_refused},
        {"delivery",
         [&] {
             saleslib::DeliveryInput input = delivery_input(lines);
             return saleslib::save_delivery_document(db, input, lines, post_mode);
         },
         posting_refused},
        {"sample",
         [&] {
             saleslib::SampleDeliveryInput input = sample();
             return saleslib::save_sample_delivery_document(db, input, lines, post_mode);
         },
         posting_refused},
        {"transfer",
         [&] {
             saleslib::TransferDeliveryInput input = transfer();
             return saleslib::save_transfer_delivery_document(db, input, lines, post_mode);
         },
         posting_refused},
        {"delivery, answers handed in",
         [&] {
             saleslib::DeliveryInput input = delivery_input(lines);
             saleslib::DeliveryPlan plan;
             // The only answer handed in: a checkout is to be made.
             plan.create_checkout = true;
             return saleslib::save_delivery_document(db, input, lines, post_mode, plan);
         },
         posting_posted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error_dialogs.clear();
        // Takes the place of the prompter for this case and records what it is shown.
        testsupport::NothingAsked asked;
        const platform::ui::PrompterScope scope(asked);
        // The test opens the transaction itself, acting as the caller.
        ASSERT_TRUE(db.begin());
        EXPECT_EQ(c.post(), c.result);
        // Rolled back, so even the posted case leaves no rows, as the counts at the end check.
        EXPECT_TRUE(db.rollback());
        for (const std::string& shown : asked.messages())
            EXPECT_EQ(shown.rfind("unexpected: ", 0), std::string::npos) << shown;
        // A refusal is reported through one error dialog, and the posted case shows none.
        EXPECT_EQ(error_dialogs.size(), c.result == posting_refused ? 1u : 0u);
    }
    saleslib::set_stockout_warehouse_chooser({});
    EXPECT_EQ(count("销售送货"), 0);
    EXPECT_EQ(count("客户结帐"), 0);
}

class TypedInputTest : public LibraryPostingFixture {};

TEST_F(TypedInputTest, FiguresAndTextsAreRefusedBeforeAnythingIsAsked) {
    struct Case {
        const char* column;
        std::string typed;
        std::string message;
    };
    // 1e308 and the 15-digit 100000000000000 exceed the 13 integer digits allowed for 数量. One
    // followed by 20 zeros, 21 digits, exceeds 金额's 16. The last 联系人 is 40 letters plus one
    // Chinese character, counted as 41 characters, not bytes.
    const Case cases[] = {
        {"数量", "-5", "第1行的数量必须大于零，请重新核对！"},
        {"数量", "", "第1行的数量必须大于零，请重新核对！"},
        {"数量", "abc", "第1行的数量不是数字，请重新核对！"},
        {"数量", "1e308", "第1行的“数量”的数值超出范围（整数部分最多13位），请修改！"},
        {"数量", "100000000000000", "第1行的“数量”的数值超出范围（整数部分最多13位），请修改！"},
        {"单价", "-1", "第1行的单价不能小于零，请重新核对！"},
        {"单价/kg", "2x", "第1行的单价/kg不是数字，请重新核对！"},
        {"其他", "inf", "第1行的其他不是数字，请重新核对！"},
        {"金额", "1" + std::string(20, '0'), "第1行的“金额”的数值超出范围（整数部分最多16位），请修改！"},
        {"联系人", std::string(41, 'x'), "“联系人”最多40个字符，现有41个，请修改！"},
        {"联系人", std::string(40, 'x') + "李", "“联系人”最多40个字符，现有41个，请修改！"},
    };
    // Each posting with the case's line and 联系人 (the transfer: 调拨对象).
    using Posting = std::function<saleslib::PostingResult(const platform::ui::ListModel&, const std::string&)>;
    const std::pair<const char*, Posting> postings[] = {
        {"order",
         [&](const platform::ui::ListModel& lines, const std::string& contact) {
             saleslib::SalesOrderInput input = order_input(lines);
             input.联系人 = contact;
             return saleslib::save_sales_order(db, input, lines, post_mode);
         }},
        {"delivery",
         [&](const platform::ui::ListModel& lines, const std::string& contact) {
             saleslib::DeliveryInput input = delivery_input(lines);
             input.联系人 = contact;
             return saleslib::save_delivery_document(db, input, lines, post_mode);
         }},
        {"sample",
         [&](const platform::ui::ListModel& lines, const std::string& contact) {
             saleslib::SampleDeliveryInput input;
             input.样品送货单编号 = "preview";
             input.状态 = "未处理";
             input.客户编号 = "K001";
             input.联系人 = contact;
             return saleslib::save_sample_delivery_document(db, input, lines, post_mode);
         }},
        {"transfer",
         [&](const platform::ui::ListModel& lines, const std::string& contact) {
             saleslib::TransferDeliveryInput input;
             input.调拨送货单编号 = "preview";
             input.状态 = "未处理";
             // The transfer has no 联系人, so the typed text goes into 调拨对象 with 20 more letters: 41
             // + 20 = 61 against its limit of 60, hence the transfer's own message below.
             input.调拨对象 = contact.empty() ? "二店" : contact + std::string(20, 'x');
             return saleslib::save_transfer_delivery_document(db, input, lines, post_mode);
         }},
    };
    for (const auto& [name, post] : postings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.column + "=" + c.typed.substr(0, 30));
            platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
            std::string contact;
            // 联系人 cases change only the header. All other cases put the typed text into the first
            // line's cell.
            if (std::string(c.column) == "联系人") contact = c.typed;
            else lines.set_cell(0, c.column, c.typed);
            std::string message = c.message;
            if (std::string(name) == "transfer" && !contact.empty())
                message = "“调拨对象”最多60个字符，现有61个，请修改！";
            prompts.clear();
            EXPECT_EQ(post(lines, contact), posting_refused);
            // Only the refusal: no question was asked, no chooser called.
            EXPECT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(shown_messages(), std::vector<std::string>{message});
        }
    }
    // Across every posting and case, the refusals left all these tables empty.
    for (const char* table : {"销售订货", "销售送货", "样品送货", "调拨送货", "商品出库", "客户结帐"})
        EXPECT_EQ(count(table), 0) << table;
}

// Each text of the delivery's header, its customer number, order number and
// group code too, is checked against its column by the delivery's column
// table: one too long is refused, naming the box, before anything is written.
TEST_F(TypedInputTest, EveryDeliveryHeaderTextIsCheckedByItsColumnRow) {
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}});
    int checked = 0;
    for (const common::HeaderColumn<common::SalesDeliveryHeader>& c : common::sales_delivery_header_columns()) {
        // Only text columns are checked here.
        if (c.kind != common::HeaderKind::text) continue;
        SCOPED_TRACE(c.column);
        // The limit comes from the database's own column, so the test follows the schema. One
        // character over the limit is written into the header field through the member pointer
        // c.text.
        const int limit = db.column_shape("销售送货", c.column).length;
        ASSERT_GT(limit, 0);
        saleslib::DeliveryInput input = delivery_input(lines);
        input.*(c.text) = std::string(static_cast<std::size_t>(limit) + 1, '7');
        prompts.clear();
        EXPECT_EQ(saleslib::save_delivery_document(db, input, lines, post_mode), posting_refused);
        // The message names the box's caption, its limit and the length typed.
        const std::string shown = "“" + std::string(c.caption) + "”最多" + std::to_string(limit) + "个字符，现有" +
                                  std::to_string(limit + 1) + "个，请修改！";
        EXPECT_EQ(shown_messages(), std::vector<std::string>{shown});
        ++checked;
    }
    // The column table holds ten text columns, so adding or removing one changes this count.
    EXPECT_EQ(checked, 10);
    for (const char* table : {"销售送货", "商品出库", "客户结帐"}) EXPECT_EQ(count(table), 0) << table;
}

// Every write of a posting failing in turn: each failure leaves the tables as
// they were; past the last write the posting goes through.
class PostingWriteFaultTest : public LibraryPostingFixture {
protected:
    // The tables a failed write must leave untouched. snapshot reads them, and
    // install_write_faults receives them.
    static constexpr const char* tables[] = {"销售订货",      "销售订货明细", "销售送货", "销售送货明细",
                                             "商品出库",      "商品出库明细", "客户结帐", "客户结帐明细",
                                             "客户结帐_skxm", "list_sk_skyh", "list_log"};
    // Every row of those tables as one text, in ID order, so any added, removed or changed value
    // changes it.
    std::string snapshot() {
        std::string text;
        for (const char* table : tables)
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    }

    void fail_each_write(const std::function<saleslib::PostingResult()>& post) {
        ASSERT_TRUE(
            testsupport::install_write_faults(db, std::vector<std::string>(std::begin(tables), std::end(tables))))
            << db.last_error();
        int failures = 0;
        // Attempt n fails at write n: 1, 2, 3 and on, until an attempt gets through every write
        // and posts. Reaching 60 attempts without that fails the test.
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 60) << "the posting never went through";
            const std::string before = snapshot();
            ASSERT_TRUE(testsupport::fail_write_at(db, n));
            const saleslib::PostingResult result = post();
            if (result == posting_posted) break;
            // Each failed write must be refused and must leave every table as it was before that
            // attempt.
            EXPECT_EQ(result, posting_refused) << n;
            EXPECT_EQ(snapshot(), before) << "write " << n;
            ++failures;
        }
        ASSERT_TRUE(testsupport::fail_write_at(db, 0));
        // More than five failed attempts means the posting makes at least six writes, each undone
        // on failure.
        EXPECT_GT(failures, 5);
    }
};

TEST_F(PostingWriteFaultTest, AnOrderPostingLeavesNothingAtAnyStep) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    saleslib::SalesOrderInput stored = order_input(lines);
    stored.create_delivery = stored.create_stock_out = true;
    // Saved first, so every attempt posts a stored order together with its delivery and stock-out.
    ASSERT_EQ(saleslib::save_sales_order(db, stored, lines, save_mode), posting_saved);
    fail_each_write([&] {
        // A fresh copy each attempt, so numbers written back by a failed attempt do not carry into
        // the next one.
        saleslib::SalesOrderInput input = stored;
        return saleslib::save_sales_order(db, input, lines, post_mode);
    });
    // Only the successful attempt left a stock-out.
    EXPECT_EQ(count("商品出库"), 1);
}

TEST_F(PostingWriteFaultTest, ADeliveryPostingLeavesNothingAtAnyStep) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    fail_each_write([&] {
        saleslib::DeliveryInput input = delivery_input(lines);
        // The discount makes the posting also write list_sk_skyh.
        input.优惠金额 = "1";
        return saleslib::save_delivery_document(
            db, input, lines, post_mode,
            saleslib::plan_delivery_document(db, input, lines, post_mode, warehouse(db::main_warehouse)));
    });
    // One checkout: the failed attempts left none.
    EXPECT_EQ(count("客户结帐"), 1);
}

class OrderContinuationTest : public LibraryPostingFixture {};

TEST_F(OrderContinuationTest, DeliveredLinesReduceTheOrderLinesOfTheirGoodsAndSpecOnce) {
    struct Case {
        const char* name;
        std::vector<Line> order;
        std::vector<std::vector<Line>> deliveries;
        std::vector<std::string> left;  // 数量 of each order line
        bool anything_left;
    };
    // Traced per case: water 3 and 2 with 4 delivered uses up the first line and leaves 1 on the
    // second. Water 3 delivered as 1 + 2, plus crisps 2, closes both lines. 5 delivered on 3
    // leaves -2, and crisps keep 2. A plain delivery of 2 closes the plain line and leaves the 箱
    // line's 3. 4 on 2 gives -2, and 1 on 2 of crisps leaves 1.
    const Case cases[] = {
        {"two lines of one goods: the first is used up first",
         {{&shop::water, "3", "2"}, {&shop::water, "2", "2"}},
         {{{&shop::water, "4", "2"}}},
         {"1"},  // a line delivered in full is no longer open
         true},
        {"two deliveries count once each",
         {{&shop::water, "3", "2"}, {&shop::crisps, "2", "8"}},
         {{{&shop::water, "1", "2"}}, {{&shop::water, "2", "2"}, {&shop::crisps, "2", "8"}}},
         {},
         false},
        {"over-delivered: negative, and it does not offset another line",
         {{&shop::water, "3", "2"}, {&shop::crisps, "2", "8"}},
         {{{&shop::water, "5", "2"}}},
         {"-2", "2"},
         true},
        {"another spec is another line",
         {{&shop::water, "3", "2", "", "箱"}, {&shop::water, "2", "2"}},
         {{{&shop::water, "2", "2"}}},
         {"3"},
         true},
        {"fully delivered, one over and one under",
         {{&shop::water, "2", "2"}, {&shop::crisps, "2", "8"}},
         {{{&shop::water, "4", "2"}, {&shop::crisps, "1", "8"}}},
         {"-2", "1"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ui::ListModel order_grid = grid(c.order);
        saleslib::SalesOrderInput order = order_input(order_grid);
        ASSERT_EQ(saleslib::save_sales_order(db, order, order_grid, save_mode), posting_saved);
        for (const std::vector<Line>& delivered : c.deliveries) {
            const platform::ui::ListModel delivery_grid = grid(delivered);
            saleslib::DeliveryInput delivery = delivery_input(delivery_grid);
            delivery.销售订货单编号 = order.销售订货单编号;
            ASSERT_EQ(saleslib::save_delivery_document(db, delivery, delivery_grid, save_mode), posting_saved);
        }

        platform::ui::ListModel open, done;
        // open receives the order lines with what is left on them; done receives the delivered
        // lines.
        saleslib::fill_order_continuation(db, order.销售订货单编号, open, done);
        std::vector<std::string> left;
        for (int row = 0; row < open.row_count(); ++row) left.push_back(open.cell(row, "数量"));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(saleslib::anything_left_to_deliver(open), c.anything_left);
        std::size_t delivered_lines = 0;
        for (const std::vector<Line>& delivered : c.deliveries) delivered_lines += delivered.size();
        // done holds each delivered line once.
        EXPECT_EQ(static_cast<std::size_t>(done.row_count()), delivered_lines);
        // The amount follows the quantity left.
        if (!c.left.empty()) {
            // Every case's first open line is priced 2, so its amount is twice the quantity left:
            // a quantity of -2 gives -4.
            EXPECT_EQ(open.cell(0, "金额"), platform::text::number_text(2 * platform::text::to_number(c.left[0])));
        }
    }
}

TEST_F(OrderContinuationTest, EachLinesOtherIsBilledOnceOverItsDeliveries) {
    struct Case {
        const char* name;
        std::vector<Line> order;
        std::vector<Line> delivered;
        std::vector<std::string> other;   // 其他 left of each order line
        std::vector<std::string> amount;  // 金额 = 单价 x 数量 + 其他
    };
    // The amount left is price times quantity left plus the 其他 left: 3 × 2.5 + 0 = 7.5, then 3 ×
    // 2.5 + 1 = 8.5, and 1 − 0.4 = 0.6 gives 8.1. In the last case the delivery's 1.5 first uses
    // the first line's 1. The remaining 0.5 comes off the second line's 2, leaving 1.5, so 1 × 2.5
    // + 1.5 = 4.
    const Case cases[] = {
        {"the first delivery billed it all",
         {{&shop::water, "4", "2.5", "1"}},
         {{&shop::water, "1", "2.5", "1"}},
         {"0"},
         {"7.5"}},
        {"the first delivery billed none",
         {{&shop::water, "4", "2.5", "1"}},
         {{&shop::water, "1", "2.5"}},
         {"1"},
         {"8.5"}},
        {"billed in part", {{&shop::water, "4", "2.5", "1"}}, {{&shop::water, "1", "2.5", "0.4"}}, {"0.6"}, {"8.1"}},
        {"two lines of one goods: the first line's other first",
         {{&shop::water, "2", "2.5", "1"}, {&shop::water, "2", "2.5", "2"}},
         {{&shop::water, "3", "2.5", "1.5"}},
         {"1.5"},  // the first line, delivered in full, is no longer open
         {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ui::ListModel order_grid = grid(c.order);
        saleslib::SalesOrderInput order = order_input(order_grid);
        ASSERT_EQ(saleslib::save_sales_order(db, order, order_grid, save_mode), posting_saved);
        const platform::ui::ListModel delivery_grid = grid(c.delivered);
        saleslib::DeliveryInput delivery = delivery_input(delivery_grid);
        delivery.销售订货单编号 = order.销售订货单编号;
        ASSERT_EQ(saleslib::save_delivery_document(db, delivery, delivery_grid, save_mode), posting_saved);

        platform::ui::ListModel open, done;
        saleslib::fill_order_continuation(db, order.销售订货单编号, open, done);
        std::vector<std::string> other, amount;
        for (int row = 0; row < open.row_count(); ++row) {
            other.push_back(open.cell(row, "其他"));
            amount.push_back(open.cell(row, "金额"));
        }
        EXPECT_EQ(other, c.other);
        EXPECT_EQ(amount, c.amount);
    }
}

} // namespace
} // namespace library_posting_test
