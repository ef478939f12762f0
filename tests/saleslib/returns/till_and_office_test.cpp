// A sale paid at the till goes back at the till only: the back office's
// return and exchange refuse it (a member sale with points, paid by card
// and cash, with cash-back), writing nothing, whichever way they are
// called. What the back office returned of a till sale before this
// version still counts in what the till may take back, and a delivery of
// the back office's, settled, is returned at the till and in the back
// office under one limit per line.
#include "common/documents/posting_mode.h"
#include "tests/support/at_once.h"
#include "tests/till/returns/returns_fixture.h"

#include "common/data_access.h"
#include "saleslib/documents/exchange_posting.h"
#include "saleslib/documents/return_posting.h"
#include "tests/saleslib/clerk_answers.h"

#include <functional>
#include <optional>
#include <thread>

namespace till_and_office_test {
namespace {

using returns_test::biscuits;
using returns_test::crisps;
using returns_test::num;
using returns_test::water;
using testsupport::Row;

class TillAndOfficeReturnTest : public returns_test::ReturnsFixture {
protected:
    // The back office takes the delivery's lines over as its return window
    // does and sets the quantity of each line.
    platform::ui::ListModel office_lines(const std::string& delivery,
                                         const std::map<std::string, std::string>& quantities) {
        platform::ui::ListModel returned;
        for (const char* title :
             {"*", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "产品批号", "生产日期", "有效期至",
              "总重量", "单价", "单价/kg", "其他", "金额", "备注", "规格编号"})
            returned.add_column({title});
        for (const Row& line : rows("select * from [销售送货明细] where " +
                                    common::sql_eq(db, "销售送货单编号", delivery) + " order by [ID]")) {
            const auto wanted = quantities.find(line.at("商品编号"));
            if (wanted == quantities.end()) continue;
            const int row = returned.add_row();
            for (const char* column : {"商品编号", "商品名称", "条形码", "单位", "包装规格", "产品批号", "规格编号"})
                returned.set_cell(row, column, line.at(column));
            const double price = testsupport::num(line.at("单价"));
            returned.set_cell(row, "单价", platform::text::number_text(price));
            returned.set_cell(row, "数量", wanted->second);
            const double amount = price * platform::text::to_number(wanted->second);
            returned.set_cell(row, "金额", platform::text::money_text(amount));
        }
        return returned;
    }
    saleslib::SalesReturnInput office_input(const std::string& delivery, const platform::ui::ListModel& returned) {
        double total = 0;
        for (int row = 0; row < returned.row_count(); ++row) total += testsupport::num(returned.cell(row, "金额"));
        saleslib::SalesReturnInput input;
        input.销售退货单编号 = "preview";
        input.客户编号 = checkout(sale).at("客户编号");
        input.客户名称 = "散客";
        input.退货日期 = common::now_local();
        input.销售送货单编号 = delivery;
        input.退货总额 = platform::text::money_text(total);
        return input;
    }
    saleslib::PostingResult office_return(const std::string& delivery,
                                          const std::map<std::string, std::string>& quantities) {
        const platform::ui::ListModel returned = office_lines(delivery, quantities);
        saleslib::SalesReturnInput input = office_input(delivery, returned);
        // The till's goods have no spec: the standard-spec picker is shown
        // once and closed without a choice.
        prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel().answer_pick("");
        const saleslib::PostingResult result =
            saleslib::save_sales_return_document(db, input, returned, common::post_mode);
        // A refusal comes before the questions: their answers are left.
        prompts.clear();
        return result;
    }
    // The sale as a delivery of the back office's reads once settled: the
    // delivery 已处理, its order 已确认, the checkout's [货单状态] 已处理
    // (`office` false: back as the till's pay locked them).
    void as_office_delivery(const std::string& delivery, bool office = true) {
        const std::string order = delivery_row_value(delivery, "销售订货单编号");
        run("update [销售送货] set [状态]=" + db.literal(office ? "已处理" : "已锁定") + " where " +
            common::sql_eq(db, "销售送货单编号", delivery));
        run("update [销售订货] set [状态]=" + db.literal(office ? "已确认" : "已锁定") + " where " +
            common::sql_eq(db, "销售订货单编号", order));
        run("update [客户结帐] set [货单状态]=" + db.literal(office ? "已处理" : "已锁定") + " where " +
            common::sql_eq(db, "货单编号", delivery));
    }
    std::string delivery_row_value(const std::string& delivery, const char* column) {
        return one("select * from [销售送货] where " + common::sql_eq(db, "销售送货单编号", delivery)).at(column);
    }
    // Every row of every table a return, an exchange or the till's sale
    // writes, as text.
    std::string written() {
        std::string text;
        for (const char* table :
             {"销售订货",      "销售订货明细", "销售送货",      "销售送货明细", "商品出库",    "商品出库明细",
              "销售退货",      "销售退货明细", "商品入库",      "商品入库明细", "客户结帐",    "客户结帐明细",
              "客户结帐_skxm", "客户结帐_sk",  "客户结帐_tkxm", "客户结帐_tk",  "客户结帐_fx", "list_sk_skyh",
              "list_fk_fkyh",  "shop_num_hp",  "jcb_shop_hp",   "shop_num_zp",  "jcb_shop_zp", "会员",
              "会员记录",      "会员记录明细", "会员赠品",      "会员赠品明细", "商品赠品",    "商品赠品明细",
              "list_log"})
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += std::string(table) + "." + column + "=" + value + ";";
        return text;
    }
    std::string sale;
};

// Every way into the back office's return and exchange refuses a member
// sale the till paid by card and cash, whose points, card debit and
// cash-back only the till's return undoes.
TEST_F(TillAndOfficeReturnTest, TheBackOfficeRefusesToReturnOrExchangeATillSale) {
    umbrella_with_water();
    pay_with({.method = till::PaymentMethod::Combined, .tendered = "6", .card = "12"});
    sale = sold({{water, 4}, {crisps, 1}}, true);
    ASSERT_FALSE(sale.empty());
    const std::string delivery = delivery_of(sale);
    // What the till booked: points, the card's 12.00 and the cash-back.
    ASSERT_DOUBLE_EQ(num(member_row().at("会员积分")), 1);
    ASSERT_DOUBLE_EQ(balance(), 488);
    ASSERT_EQ(of_checkout("客户结帐_fx", sale).size(), 1u);
    const platform::ui::ListModel bought = office_lines(delivery, {{water.item, "4"}, {crisps.item, "1"}});
    const std::string before = written();

    const auto office_posting = [&](common::PostingMode mode) {
        saleslib::SalesReturnInput input = office_input(delivery, bought);
        return saleslib::save_sales_return_document(db, input, bought, mode);
    };
    const auto exchange = [&] {
        saleslib::SalesExchangeInput input;
        input.销售订货单编号 = sale;
        input.客户编号 = checkout(sale).at("客户编号");
        input.客户名称 = "散客";
        input.退货日期 = common::now_local();
        input.原金额 = "18.00";
        input.订货总额 = "18.00";
        input.新订货单编号 = "preview-DH";
        input.销售退货单编号 = "preview-TH";
        return saleslib::post_sales_exchange(db, input, bought, bought);
    };
    const struct {
        const char* path;
        std::function<saleslib::PostingResult()> run;
    } paths[] = {
        {"the return posted", [&] { return office_posting(common::post_mode); }},
        {"the return saved as a draft", [&] { return office_posting(common::save_mode); }},
        {"the exchange", exchange},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        prompts.clear();
        EXPECT_EQ(path.run(), saleslib::posting_refused);
        EXPECT_EQ(message_texts(), std::vector<std::string>{saleslib::till_sale_message});
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(written(), before);
    }
    // The windows ask the same before anything is taken.
    EXPECT_EQ(saleslib::till_sale_refusal(db, delivery), std::string(saleslib::till_sale_message));
    // A delivery of the back office's is not the till's.
    as_office_delivery(delivery);
    EXPECT_EQ(saleslib::till_sale_refusal(db, delivery), std::nullopt);
}

// What the back office returned of a till sale before this version still
// counts: the till offers only what is left, and the back office refuses
// the rest.
TEST_F(TillAndOfficeReturnTest, WhatTheBackOfficeReturnedBeforeThisVersionStillCountsAtTheTill) {
    sale = sold({{biscuits, 4}, {water, 2}});
    const std::string delivery = delivery_of(sale);
    ASSERT_FALSE(delivery.empty());

    // The back office took three biscuits back, as it could before.
    as_office_delivery(delivery);
    ASSERT_EQ(office_return(delivery, {{biscuits.item, "3"}}), saleslib::posting_posted);
    as_office_delivery(delivery, false);

    // The till offers what is left: one biscuit and the two waters.
    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_EQ(screen.框.row_count(), 2);
    for (int row = 0; row < screen.框.row_count(); ++row)
        if (screen.框.cell(row, "商品编号") == biscuits.item) {
            EXPECT_EQ(screen.框.cell(row, "数量"), "1");
        }
    ASSERT_TRUE(till::post_sales_return(screen, db).ok);

    EXPECT_EQ(office_return(delivery, {{water.item, "1"}}), saleslib::posting_refused);
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 100);
}

// A delivery of the back office's, settled, is returned at the till and in
// the back office: both returns count against one limit per line.
TEST_F(TillAndOfficeReturnTest, AnOfficeDeliveryReturnedAtTheTillAndInTheBackOfficeSharesTheLimit) {
    sale = sold({{biscuits, 4}, {water, 2}});
    const std::string delivery = delivery_of(sale);
    as_office_delivery(delivery);
    ASSERT_EQ(office_return(delivery, {{biscuits.item, "3"}}), saleslib::posting_posted);
    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_EQ(screen.框.row_count(), 2);
    ASSERT_TRUE(till::post_sales_return(screen, db).ok);
    for (const std::string item : {biscuits.item, water.item}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(office_return(delivery, {{item, "1"}}), saleslib::posting_refused);
    }
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 100);
}

// A sale whose stock-out still waits for the warehouse, as a delivery of
// the back office leaves it: what the till takes back comes off that
// stock-out, never into stock on hand; the back office takes none of it.
TEST_F(TillAndOfficeReturnTest, GoodsStillWaitingOnTheStockOutComeOffItAtTheTill) {
    sale = sold({{biscuits, 4}});
    const std::string delivery = delivery_of(sale);
    ASSERT_FALSE(delivery.empty());
    run("update [商品出库] set [状态]=" + db.literal("待出库") + " where " + common::sql_eq(db, "凭证单号", delivery));
    const double stock_before = stock("shop_num_hp", biscuits.item);
    const auto waiting = [&] {
        return rows("select [明细].[数量] from [商品出库明细] [明细],[商品出库] [出库] where "
                    "[明细].[出库单编号]=[出库].[出库单编号] and [出库].[凭证单号]=" +
                    db.literal(delivery));
    };

    till::ReturnScreen screen = loaded_return(sale);
    type_quantity(screen, biscuits.item, "1");
    prompts.clear();
    const till::ReturnPosting at_till = till::post_sales_return(screen, db);
    ASSERT_TRUE(at_till.ok) << testing::PrintToString(message_texts());
    EXPECT_EQ(at_till.stock_in_number, "");
    EXPECT_DOUBLE_EQ(at_till.net_refund, 5);
    ASSERT_EQ(waiting().size(), 1u);
    EXPECT_DOUBLE_EQ(testsupport::num(waiting()[0].at("数量")), 3);

    // The back office leaves the rest to the till.
    EXPECT_EQ(office_return(delivery, {{biscuits.item, "3"}}), saleslib::posting_refused);
    ASSERT_EQ(waiting().size(), 1u);
    EXPECT_DOUBLE_EQ(testsupport::num(waiting()[0].at("数量")), 3);
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_EQ(count("商品入库"), 0);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), stock_before);
}

// Every checkout keeps the date of its document and the time of day it was
// written at, zero-padded, whichever program wrote it: the till's pay and
// return, and the back office's delivery (dated by its date box alone) and
// return.
TEST_F(TillAndOfficeReturnTest, EveryCheckoutStoresTheTimeItWasWrittenAlike) {
    const common::DateTime started = common::now_local();
    sale = sold({{biscuits, 4}, {water, 2}});
    const std::string delivery = delivery_of(sale);
    till::ReturnScreen screen = loaded_return(sale);
    type_quantity(screen, biscuits.item, "1");
    prompts.clear();
    ASSERT_TRUE(till::post_sales_return(screen, db).ok);

    // The back office delivers one more water, asking nothing.
    run("delete from system_setup where [项目]=" + db.literal("关闭流程询问窗口"));
    insert("system_setup", {{"项目", "关闭流程询问窗口"}, {"设置", "Y"}});
    const platform::ui::ListModel lines = office_lines(delivery, {{water.item, "1"}});
    saleslib::DeliveryInput input;
    input.销售送货单编号 = "preview";
    input.状态 = "待处理";
    input.客户编号 = checkout(sale).at("客户编号");
    input.客户名称 = "散客";
    input.订货日期 = input.送货日期 = {started.year, started.month, started.day};
    input.送货总额 = "2.50";
    const saleslib::DeliveryPlan plan = saleslib::plan_delivery_document(
        db, input, lines, common::post_mode, [](platform::db::Database&, const saleslib::StockOutWarehouseRequest&) {
            return saleslib::StockOutWarehouseChoice{true, db::main_warehouse};
        });
    ASSERT_EQ(saleslib::save_delivery_document(db, input, lines, common::post_mode, plan), saleslib::posting_posted);
    // And takes it back.
    ASSERT_EQ(office_return(input.销售送货单编号, {{water.item, "1"}}), saleslib::posting_posted);
    const common::DateTime ended = common::now_local();
    if (ended.day != started.day) GTEST_SKIP() << "the test ran over midnight";

    const std::vector<Row> checkouts =
        rows("select [客户结帐单编号],[货单编号],[结帐日期],[结帐时间] from [客户结帐] order by [ID]");
    ASSERT_EQ(checkouts.size(), 4u);
    const std::vector<std::string> writers = {"till pay", "till return", "office delivery", "office return"};
    for (std::size_t n = 0; n < checkouts.size(); ++n) {
        SCOPED_TRACE(writers[n]);
        const Row& row = checkouts[n];
        EXPECT_EQ(row.at("结帐日期").substr(0, 10), common::sql_date_text(started));
        const std::string time = row.at("结帐时间");
        ASSERT_EQ(time.size(), 8u) << time;
        EXPECT_TRUE(time[2] == ':' && time[5] == ':') << time;
        EXPECT_GE(time, common::time_text(started));
        EXPECT_LE(time, common::time_text(ended));
    }
    EXPECT_EQ(checkouts[2].at("货单编号"), input.销售送货单编号);
}

// Answers the till and the back office alike from any thread: the main
// warehouse, nothing else chosen, every question OK, no cash-back taken
// back; messages are kept.
class BothClerks : public testsupport::MainWarehouseAnswers {
public:
    bool question_ok_cancel(const std::string&, const std::string&, bool) override { return true; }
    bool question_yes_no(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> input_text(const std::string&, const std::string&, const std::string& initial,
                                          bool) override {
        return initial;
    }
    std::optional<double> input_number(const std::string&, const std::string&, const std::string&, bool) override {
        return 0.0;
    }
};

// A delivery of the back office's, settled, returned at the till and in
// the back office at once.
TEST_F(TillAndOfficeReturnTest, ATillAndABackOfficeReturningMostOfADeliveryAtOncePostOnlyOne) {
    sale = sold({{biscuits, 4}});
    const std::string delivery = delivery_of(sale);
    ASSERT_FALSE(delivery.empty());
    as_office_delivery(delivery);
    const platform::ui::ListModel returned = office_lines(delivery, {{biscuits.item, "3"}});
    const saleslib::SalesReturnInput prepared = office_input(delivery, returned);

    BothClerks answers;
    const platform::ui::PrompterScope scope(answers);
    bool till_posted = false;
    std::optional<saleslib::PostingResult> office_result;  // none: not posted
    till::ReturnScreen screen;
    saleslib::SalesReturnInput input = prepared;
    bool sound = false;
    std::optional<saleslib::SalesReturnPlan> plan;
    // Both wait on the sale's delivery inside their returns before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
            common::sql_eq(db, "销售送货单编号", delivery),
        {testsupport::AtOnce{
             [&](platform::db::Database& connection) {
                 till::reset_return_window(screen, connection);
                 screen.销售单编号 = sale;
                 till::load_sale_for_return(screen, connection);
                 for (int row = 0; row < screen.框.row_count(); ++row) screen.框.set_cell(row, "数量", "3");
             },
             [&](platform::db::Database& connection) { till_posted = till::post_sales_return(screen, connection).ok; }},
         testsupport::AtOnce{[&](platform::db::Database& connection) {
                                 sound =
                                     !saleslib::sales_return_refusal(connection, input, returned, common::post_mode);
                                 plan = saleslib::plan_sales_return(connection, input, returned, common::post_mode);
                             },
                             [&](platform::db::Database& connection) {
                                 office_result =
                                     sound
                                         ? std::optional<saleslib::PostingResult>(saleslib::save_sales_return_document(
                                               connection, input, returned, common::post_mode, *plan))
                                         : std::nullopt;
                             }}});
    ASSERT_EQ(overlap.failure, "");

    EXPECT_NE(till_posted, office_result == saleslib::posting_posted) << testing::PrintToString(answers.messages());
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_EQ(count("商品入库"), 1);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 99);
}

} // namespace
} // namespace till_and_office_test
