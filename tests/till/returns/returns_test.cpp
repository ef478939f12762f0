// The sales return on real databases: loading a settled sale, the limits on
// what may come back, the posting with its refund and stock-in, a second
// return of the same sale, the member's points and the gifts offered back.
#include "tests/till/returns/returns_fixture.h"

#include <functional>
#include <utility>

namespace returns_test {
namespace {

using ReturnTest = ReturnsFixture;

TEST_F(ReturnTest, LoadingShowsTheDeliveredLinesWithTheOtherAmountPerUnit) {
    const std::string sale = sold({{water, 4}, {crisps, 2}});
    run("update [销售送货明细] set [其他]=2 where [商品编号]='A'");
    prompts.clear();
    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_EQ(screen.框.row_count(), 2);
    EXPECT_EQ(screen.框.cell(0, "商品编号"), "A");
    EXPECT_EQ(screen.框.cell(0, "数量"), "4");
    EXPECT_EQ(screen.框.cell(0, "折扣"), "0.5");
    EXPECT_EQ(screen.框.cell(1, "金额"), "16.00");
    EXPECT_EQ(screen.loaded_sale, sale);
    EXPECT_EQ(screen.focus, "框");
    EXPECT_EQ(screen.框_height, 399);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ReturnTest, BadSaleNumbersAreRefusedWithAMessage) {
    const std::string sale = sold({{water, 1}});
    run("update [客户结帐] set [状态]='已作废' where " + common::sql_eq(db, "客户结帐单编号", sale));
    for (const std::string& number : {std::string("NOSUCH"), sale, std::string("x' or '1'='1")}) {
        SCOPED_TRACE(number);
        prompts.clear();
        till::ReturnScreen screen = loaded_return(number);
        EXPECT_EQ(screen.框.row_count(), 0);
        EXPECT_TRUE(screen.loaded_sale.empty());
        EXPECT_EQ(message_texts(), std::vector<std::string>{"此销售单不存在，请重新选择！"});
        // F5 posts nothing.
        prompts.clear();
        EXPECT_FALSE(till::post_sales_return(screen, db).ok);
    }
    EXPECT_EQ(count("销售退货"), 0);
}

// Delivered 3; what a return may take, in double precision with the zero tolerance.
TEST_F(ReturnTest, ReturnQuantityAllowedTable) {
    const std::string sale = sold({{biscuits, 3}});
    const std::string delivery = delivery_of(sale);
    struct Case {
        double returned_before;  // quantity of an earlier return (0: none)
        double current;
        int mode;
        bool allowed;
    };
    const Case cases[] = {
        {0, 3, 0, true},  {0, 3 + 5e-8, 0, true}, {0, 3 + 2e-7, 0, false}, {0, 4, 0, false},    {0, 0, 1, true},
        {0, 3, 1, false}, {0, 3 - 2e-7, 1, true}, {0, 3 - 5e-8, 1, false}, {1, 2, 0, true},     {1, 2.5, 0, false},
        {1, 0, 1, true},  {3, 0, 1, false},       {3, 0, 0, true},         {3, 1e-6, 0, false},
    };
    double stored_return = 0;
    for (const Case& c : cases) {
        if (c.returned_before != stored_return) {
            run("delete from [销售退货]");
            run("delete from [销售退货明细]");
            insert("销售退货", {{"销售退货单编号", "R1"}, {"状态", "已锁定"}, {"销售送货单编号", delivery}});
            insert("销售退货明细", {{"销售退货单编号", "R1"},
                                    {"商品编号", biscuits.item},
                                    {"数量", platform::text::number_text(c.returned_before)}});
            stored_return = c.returned_before;
        }
        EXPECT_EQ(till::return_quantity_allowed(db, delivery, c.mode, c.current), c.allowed)
            << "returned " << c.returned_before << " current " << c.current << " mode " << c.mode;
    }
}

// A quantity that single precision cannot tell from the delivered one.
TEST_F(ReturnTest, LargeQuantitiesCompareInDoublePrecision) {
    // The shop has that much water: a pay never takes a row below zero.
    run("update shop_num_hp set [数量]='2000000' where " + common::sql_eq(db, "商品编号", water.item));
    const std::string sale = sold({{water, 1234567.12345}});
    const std::string delivery = delivery_of(sale);
    EXPECT_TRUE(till::return_quantity_allowed(db, delivery, 1, 1234567.12344));
    EXPECT_FALSE(till::return_quantity_allowed(db, delivery, 0, 1234567.12346));
    EXPECT_TRUE(till::return_quantity_allowed(db, delivery, 0, 1234567.12345));
}

TEST_F(ReturnTest, TypedQuantitiesMustBeNumbersWithinWhatIsLeft) {
    const std::string sale = sold({{biscuits, 5}, {water, 2}});
    till::ReturnScreen screen = loaded_return(sale);
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;
    };
    const Case cases[] = {
        {"abc", false, "5"},
        {"", false, "5"},
        {"0", false, "5"},
        {"-1", false, "5"},
        {"6", false, "5"},
        {"3", true, "3"},
        {" 4.5 ", true, "4.5"},
        {"5.00000005", true, "5.00000005"},
        {"5.0000002", false, "5.00000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        type_quantity(screen, biscuits.item, c.typed);
        EXPECT_EQ(prompts.messages().empty(), c.accepted);
        EXPECT_EQ(screen.框.cell(0, "数量"), c.shown);
    }
    type_quantity(screen, biscuits.item, "2");
    EXPECT_EQ(screen.框.cell(0, "金额"), "10.00");
}

TEST_F(ReturnTest, AHundredReturnedWithFiveCashBackTakenBack) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 20}}, true);
    run("insert into [客户结帐_fx] ([客户结帐单编号],[总返现额],[状态]) values ('" + sale + "',5,'已领取')");
    const Row before = member_row();
    EXPECT_DOUBLE_EQ(num(before.at("会员积分")), 10);
    prompts.clear();

    till::ReturnScreen screen = loaded_return(sale);
    EXPECT_EQ(screen.销售退货标签6, member_number);
    EXPECT_EQ(screen.返现, "已返现：6.50");   // the till's 1.50 and the 5.00 above
    ASSERT_EQ(screen.赠品框.row_count(), 1);
    EXPECT_EQ(screen.框_height, 299);
    prompts.answer_number(5).answer_cancel();
    const till::ReturnPosting posted = till::post_sales_return(screen, db);
    ASSERT_TRUE(posted.ok);

    // The cash-back question came with the amounts, the gift was offered.
    ASSERT_GE(prompts.shown().size(), 3u);
    EXPECT_EQ(prompts.shown()[0].text, "销售单已返现：6.50\r\n退货单应返现：1.50\r\n请输入实际应退回返现额：");
    EXPECT_EQ(prompts.shown()[1].text, "是否退回赠品[雨伞]");
    EXPECT_EQ(message_texts(), std::vector<std::string>{"客户退货操作处理完毕！\r\n实际应付退货帐款：95.00元"});
    EXPECT_EQ(prompts.shown().back().caption, "退货信息：");

    const Row refund = checkout(posted.checkout_number);
    EXPECT_EQ(refund.at("结帐类型"), "销售退货");
    EXPECT_EQ(refund.at("状态"), "已结帐");
    EXPECT_EQ(refund.at("货单编号"), posted.return_number);
    EXPECT_EQ(refund.at("货单状态"), "已锁定");
    // Settled at the till by the cashier who took it back.
    EXPECT_FALSE(refund.at("操作员").empty());
    EXPECT_EQ(refund.at("出纳"), refund.at("操作员"));
    EXPECT_EQ(refund.at("会计"), refund.at("操作员"));
    EXPECT_DOUBLE_EQ(num(refund.at("应付帐款")), 100);
    EXPECT_DOUBLE_EQ(num(refund.at("实收帐款")), 5);
    const std::vector<std::string> payable{"应付款项", "应付金额", "摘要"};
    EXPECT_EQ(
        money_row(of_checkout("客户结帐_tkxm", posted.checkout_number).at(0), payable),
        (Row{{"应付款项", "退货货款"}, {"应付金额", "100"}, {"摘要", "销售退货单编号：" + posted.return_number}}));
    const std::vector<std::string> paid{"付款金额", "收付方式"};
    EXPECT_EQ(money_row(of_checkout("客户结帐_tk", posted.checkout_number).at(0), paid),
              (Row{{"付款金额", "100"}, {"收付方式", "现金"}}));
    const std::vector<std::string> receivable{"应收款项", "应收金额", "摘要"};
    EXPECT_EQ(money_row(of_checkout("客户结帐_skxm", posted.checkout_number).at(0), receivable),
              (Row{{"应收款项", "退销售已返现款"}, {"应收金额", "5"}, {"摘要", "销售结帐单编号：" + sale}}));
    EXPECT_EQ(of_checkout("客户结帐_sk", posted.checkout_number).size(), 1u);

    const Row returned = one("select * from [销售退货] where [销售退货单编号]='" + posted.return_number + "'");
    EXPECT_EQ(returned.at("状态"), "已锁定");
    EXPECT_EQ(returned.at("销售送货单编号"), delivery_of(sale));
    EXPECT_EQ(returned.at("备注"), member_number);
    EXPECT_DOUBLE_EQ(num(returned.at("退货总额")), 100);
    const Row stock_in = one("select * from [商品入库] where [凭证单号]='" + posted.return_number + "'");
    EXPECT_EQ(stock_in.at("入库单编号"), posted.stock_in_number);
    EXPECT_EQ(stock_in.at("状态"), "已入库");
    EXPECT_EQ(stock_in.at("凭证类型"), "销售退货单");
    EXPECT_EQ(rows("select * from [商品入库明细] where [入库单编号]='" + posted.stock_in_number + "'").size(), 1u);
    const Row ledger = one("select * from [jcb_shop_hp] where [流水号]='" + posted.stock_in_number + "'");
    EXPECT_DOUBLE_EQ(num(ledger.at("入库数量")), 20);
    EXPECT_DOUBLE_EQ(num(ledger.at("结存数量")), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 100);

    // Points and consumption back where they were; the refused gift stays out.
    const Row after = member_row();
    EXPECT_DOUBLE_EQ(num(after.at("会员积分")), 0);
    EXPECT_DOUBLE_EQ(num(after.at("总消费额")), 0);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    EXPECT_EQ(screen.赠品框.row_count(), 0);
    EXPECT_EQ(screen.返现, "返现额：1.5");
}

// The closing message says what the cashier pays out, with two decimals;
// where the cash-back taken back comes to more than the goods, what the
// cashier collects, never as a payment.
TEST_F(ReturnTest, TheClosingMessageSaysWhatIsPaidOutOrCollected) {
    struct Case {
        const char* name;
        till::PaymentMethod method;
        double returned;   // biscuits at 5.00
        double taken_back; // of the cash-back the sale granted (10.00 and more)
        std::string message;
    };
    const std::string card = std::string("\r\n其中退回储值卡(") + member_number + ")：";
    const Case cases[] = {
        {"cash, paid out", till::PaymentMethod::Cash, 2, 1.5, "实际应付退货帐款：8.50元"},
        {"cash, collected", till::PaymentMethod::Cash, 1, 6.5, "实际应收退货帐款：1.50元"},
        {"card, paid out", till::PaymentMethod::Card, 3, 1.5,
         "实际应付退货帐款：13.50元" + card + "15.00元\r\n其中应收现金：1.50元"},
        {"card, collected", till::PaymentMethod::Card, 1, 6.5,
         "实际应收退货帐款：1.50元" + card + "5.00元\r\n其中应收现金：6.50元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [帐户金额]=500");
        pay_with({c.method});
        const std::string sale = sold({{biscuits, 20}}, true);
        run("insert into [客户结帐_fx] ([客户结帐单编号],[总返现额],[状态]) values ('" + sale + "',10,'已领取')");
        till::ReturnScreen screen = loaded_return(sale);
        type_quantity(screen, biscuits.item, platform::text::number_text(c.returned));
        prompts.clear();
        prompts.answer_number(c.taken_back);
        ASSERT_TRUE(till::post_sales_return(screen, db).ok) << testing::PrintToString(message_texts());
        EXPECT_EQ(message_texts(), std::vector<std::string>{"客户退货操作处理完毕！\r\n" + c.message});
    }
}

TEST_F(ReturnTest, ASecondReturnTakesOnlyWhatIsLeft) {
    const std::string sale = sold({{biscuits, 20}});
    till::ReturnScreen stale = loaded_return(sale);   // loaded before the first return
    till::ReturnScreen first = loaded_return(sale);
    type_quantity(first, biscuits.item, "5");
    prompts.clear();
    ASSERT_TRUE(till::post_sales_return(first, db).ok);

    // The window loaded before still holds all 20: more than is left.
    prompts.clear();
    ASSERT_EQ(stale.框.cell(0, "数量"), "20");
    EXPECT_FALSE(till::post_sales_return(stale, db).ok);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"此销售单已经退货，不能重复退货！"});
    EXPECT_EQ(stale.框.row_count(), 1);   // the window keeps what was typed

    // Loaded again the grid shows what is left, and no more may be typed.
    prompts.clear();
    till::ReturnScreen second = loaded_return(sale);
    ASSERT_EQ(second.框.row_count(), 1);
    EXPECT_EQ(second.框.cell(0, "数量"), "15");
    EXPECT_EQ(second.框.cell(0, "金额"), "75.00");
    EXPECT_TRUE(message_texts().empty());
    type_quantity(second, biscuits.item, "16");
    EXPECT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(second.框.cell(0, "数量"), "15");
    prompts.clear();
    ASSERT_TRUE(till::post_sales_return(second, db).ok);
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 100);

    // Nothing left: the sale is refused at loading.
    prompts.clear();
    till::ReturnScreen third = loaded_return(sale);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"此销售单已经退货，不能重复退货！"});
    EXPECT_TRUE(third.销售单编号.empty());
    EXPECT_FALSE(till::post_sales_return(third, db).ok);
}

// One item sold on two lines at two prices: each line is its own limit, so
// the dearer one can never be refunded for more than it sold.
TEST_F(ReturnTest, EachDeliveryLineLimitsItsOwnRefund) {
    const std::string sale = sold({{biscuits, 2}, {water, 1}});
    // The same goods on a second line at a dearer price.
    const Row line = one("select * from [销售送货明细] where [商品编号]='" + std::string(biscuits.item) + "'");
    run("update [销售送货明细] set [商品编号]='" + std::string(biscuits.item) + "',[商品名称]='" + line.at("商品名称") +
        "',[条形码]='" + biscuits.barcode + "',[单价]=8,[金额]=8,[数量]=1 where [商品编号]='" + water.item + "'");

    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_EQ(screen.框.row_count(), 2);
    EXPECT_EQ(screen.框.cell(1, "单价"), "8");
    // Three at the dearer price: the dearer line sold one.
    screen.框.remove_row(0);
    screen.框.set_current_row(0);
    prompts.clear();
    prompts.answer_text("3");
    till::edit_return_quantity(screen, db);
    EXPECT_EQ(screen.框.cell(0, "数量"), "1");
    EXPECT_EQ(message_texts().size(), 1u);
    screen.框.set_cell(0, "数量", "3");   // as a grid edited elsewhere might hold it
    prompts.clear();
    EXPECT_FALSE(till::post_sales_return(screen, db).ok);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"商品[" + std::string(biscuits.item) +
                                                        "]的退货数量超过了销售数量，请重新核对！"});

    // The dearer line returned; loaded again only the cheaper one is left.
    screen.框.set_cell(0, "数量", "1");
    prompts.clear();
    const till::ReturnPosting posted = till::post_sales_return(screen, db);
    ASSERT_TRUE(posted.ok);
    EXPECT_DOUBLE_EQ(num(checkout(posted.checkout_number).at("应付帐款")), 8);
    till::ReturnScreen again = loaded_return(sale);
    ASSERT_EQ(again.框.row_count(), 1);
    EXPECT_EQ(again.框.cell(0, "单价"), "5");
    EXPECT_EQ(again.框.cell(0, "数量"), "2");
    // Adding the goods again offers only what is left of it.
    again.销售商品编号 = biscuits.item;
    prompts.clear();
    till::add_returned_goods(again, db);
    EXPECT_EQ(again.框.row_count(), 1);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"此销售单已经退货，不能重复退货！"});
}

// The cash-back and the rounding the sale granted come back once over all
// its partial returns: each return may take back what is left, no more.
TEST_F(ReturnTest, CashBackAndRoundingAreTakenBackOnceOverPartialReturns) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 20}}, true);   // the till paid 1.50 cash-back
    run("insert into [客户结帐_ml] ([客户结帐单编号],[抹零金额],[结帐状态]) values ('" + sale + "',0.3,'已结帐')");
    const auto taken_back = [&](const char* item) {
        return num(
            one(std::string("select sum([应收金额]) as [n] from [客户结帐_skxm] where [应收款项]='") + item + "'")
                .at("n"));
    };

    till::ReturnScreen first = loaded_return(sale);
    type_quantity(first, biscuits.item, "5");
    prompts.clear();
    prompts.answer_number(1).answer_number(0.3).answer_cancel();   // the umbrella stays with the member
    ASSERT_TRUE(till::post_sales_return(first, db).ok);

    // 0.50 of the cash-back is left and nothing of the rounding: no more may
    // be typed, and the rounding is not asked again. The line the sale
    // earned its cash-back on is still partly kept, so it still earns it:
    // nothing is proposed.
    till::ReturnScreen second = loaded_return(sale);
    type_quantity(second, biscuits.item, "5");
    for (const double typed : {0.6, -1.0}) {
        SCOPED_TRACE(typed);
        prompts.clear();
        prompts.answer_number(typed);
        EXPECT_FALSE(till::post_sales_return(second, db).ok);
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown()[0].initial, "0.00");
        EXPECT_EQ(message_texts(), std::vector<std::string>{"实际应退回返现额必须在0到0.50之间，请重新输入！"});
    }
    EXPECT_EQ(count("销售退货"), 1);
    prompts.clear();
    prompts.answer_number(0.5).answer_cancel();
    ASSERT_TRUE(till::post_sales_return(second, db).ok);
    EXPECT_EQ(prompts.pending(), 0u);

    // Nothing is left: the member's return proposes 0.
    till::ReturnScreen third = loaded_return(sale);
    type_quantity(third, biscuits.item, "5");
    prompts.clear();
    prompts.answer_number(0).answer_cancel();
    ASSERT_TRUE(till::post_sales_return(third, db).ok);
    EXPECT_EQ(prompts.shown()[0].initial, "0.00");
    EXPECT_DOUBLE_EQ(taken_back("退销售已返现款"), 1.5);
    EXPECT_DOUBLE_EQ(taken_back("退销售已抹零款"), 0.3);
}

// A member's sale returned without the member on screen (its checkout no
// longer names the member): the cash-back is asked, never taken back
// unasked, and the sale is undone for the member its record names.
TEST_F(ReturnTest, WithoutTheMemberOnScreenTheCashBackIsAsked) {
    const std::string sale = sold({{biscuits, 20}}, true);
    run("update [客户结帐] set [会员编号]=''");
    run("delete from [客户结帐_fx]");
    run("insert into [客户结帐_fx] ([客户结帐单编号],[总返现额],[状态]) values ('" + sale + "',1.5,'已领取')");
    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_TRUE(screen.销售退货标签6.empty());
    prompts.clear();
    prompts.answer_number(0);
    ASSERT_TRUE(till::post_sales_return(screen, db).ok);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown()[0].kind, platform::ui::PromptKind::InputNumber);
    EXPECT_EQ(prompts.shown()[0].initial, "1.50");
    EXPECT_TRUE(rows("select * from [客户结帐_skxm] where [应收款项]='退销售已返现款'").empty());
}

TEST_F(ReturnTest, ANumberTypedWithoutEnterPostsNothing) {
    const std::string first_sale = sold({{biscuits, 2}});
    const std::string other_sale = sold({{water, 2}});
    till::ReturnScreen screen = loaded_return(first_sale);
    screen.销售单编号 = other_sale;   // typed, no Enter
    prompts.clear();
    EXPECT_FALSE(till::post_sales_return(screen, db).ok);
    EXPECT_EQ(count("销售退货"), 0);
    EXPECT_EQ(prompts.messages().size(), 1u);
}

TEST_F(ReturnTest, AddingGoodsByBarcodeAppendsTheirDeliveredLines) {
    const std::string sale = sold({{biscuits, 2}, {water, 3}});
    till::ReturnScreen screen = loaded_return(sale);
    screen.框.clear_rows();
    screen.销售商品编号 = water.barcode;
    till::add_returned_goods(screen, db);
    ASSERT_EQ(screen.框.row_count(), 1);
    EXPECT_EQ(screen.框.cell(0, "商品编号"), water.item);
    prompts.clear();
    screen.销售商品编号 = "9999";
    till::add_returned_goods(screen, db);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"没有当前商品的销售记录！"});
    EXPECT_EQ(screen.框.row_count(), 1);
}

// 2 points per 10.00 spent. A sale and all its returns, in one return or in
// parts, leave the member's points, level, spend and carried balance as
// they were; the sale's own points show the rule was applied. With the
// level case the 银卡 band ends at 50 points, so the sale moves the member
// up to 金卡 and the returns move it back.
TEST_F(ReturnTest, ASaleAndItsFullReturnLeaveTheMembersPointsAsTheyWere) {
    umbrella_for_members();
    // The member's gift whatever the level, so that each return knows the member.
    run("update [member_gift] set " +
        common::sql_assign(db, "member_gift", {{"会员编号", member_number}, {"会员名称", member_name}}));
    struct Case {
        const char* carries;             // 积分后余额累加
        double price, quantity;          // the sale: one line of water
        std::vector<double> returns;     // quantities returned, one return each
        double balance;                  // 最新积分后余额 before the sale
        bool level_band;                 // 银卡 up to 50 points, 金卡 above
        double earned;                   // the points of the sale
    };
    const Case cases[] = {
        {"", 14.95, 10, {5, 5}, 3, false, 28},    {"", 14.95, 10, {10}, 0, false, 28},
        {"N", 7.82, 2, {2}, 0, false, 2},         {"", 7.82, 2, {1, 1}, 0, false, 2},
        {"", 14.95, 10, {3, 3, 4}, 0, false, 28}, {"Y", 14.95, 10, {5, 5}, 6, false, 30},
        {"Y", 7.82, 2, {1, 1}, 0, false, 2},      {"Y", 7.82, 2, {2}, 9, false, 4},
        {"", 14.95, 10, {5, 5}, 0, true, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.carries) + " " + std::to_string(c.price) + "x" + std::to_string(c.quantity) +
                     " in " + std::to_string(c.returns.size()));
        run("delete from [member_jffs]");
        const auto rule = [&](const char* level, const char* low, const char* high) {
            insert("member_jffs", {{"分类码", "HY01"},
                                   {"分类名称", "普通会员"},
                                   {"会员等级", level},
                                   {"消费", "10"},
                                   {"积分", "2"},
                                   {"最低积分", low},
                                   {"最高积分", high},
                                   {"积分后余额累加", c.carries}});
        };
        rule("银卡", "0", c.level_band ? "50" : "100000");
        if (c.level_band) rule("金卡", "50", "100000");
        run("update [会员] set [会员等级]='银卡',[备注]='银卡',[总积分]=40,[会员积分]=40,[总消费额]=300," +
            common::sql_assign(db, "会员", {{"最新积分后余额", platform::text::number_text(c.balance)}}) + " where " +
            common::sql_eq(db, "会员编号", member_number));
        const auto state = [&] {
            const Row m = member_row();
            return std::vector<std::string>{m.at("会员等级"), platform::text::number_text(num(m.at("总积分"))),
                                            platform::text::number_text(num(m.at("会员积分"))),
                                            platform::text::number_text(num(m.at("总消费额"))),
                                            platform::text::number_text(num(m.at("最新积分后余额")))};
        };
        const std::vector<std::string> before = state();

        pay_test::Goods goods = water;
        goods.price = c.price;
        const std::string sale = sold({{goods, c.quantity}}, true);
        EXPECT_DOUBLE_EQ(num(member_row().at("总积分")), 40 + c.earned);
        if (c.level_band) {
            EXPECT_EQ(member_row().at("会员等级"), "金卡");
        }

        bool first = true;
        for (const double quantity : c.returns) {
            till::ReturnScreen screen = loaded_return(sale);
            ASSERT_EQ(screen.销售退货标签6, member_number);
            type_quantity(screen, water.item, platform::text::number_text(quantity));
            prompts.clear();
            prompts.answer_number(0);
            if (first) prompts.answer_ok();   // the umbrella comes back with the first return
            first = false;
            ASSERT_TRUE(till::post_sales_return(screen, db).ok);
            EXPECT_EQ(prompts.pending(), 0u);
        }
        EXPECT_EQ(state(), before);
    }
}

TEST_F(ReturnTest, AGiftTakenBackIsBookedOnceWithTheIssuedQuantity) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 4}}, true);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    // The rule changed since the sale: the issued quantity is what comes back.
    run("update [member_gift] set [数量]=3");
    till::ReturnScreen first = loaded_return(sale);
    type_quantity(first, biscuits.item, "1");
    prompts.clear();
    prompts.answer_number(0).answer_ok();
    ASSERT_TRUE(till::post_sales_return(first, db).ok);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 100);
    ASSERT_EQ(first.赠品框.row_count(), 1);
    EXPECT_EQ(first.赠品框.cell(0, "赠品编号"), umbrella.item);
    EXPECT_EQ(one("select [退回状态] from [会员赠品明细]").at("退回状态"), "已退回");

    // A later partial return of the same sale never offers it again (the
    // scripted prompter would fail on an unexpected question).
    till::ReturnScreen second = loaded_return(sale);
    type_quantity(second, biscuits.item, "1");
    prompts.clear();
    prompts.answer_number(0);
    ASSERT_TRUE(till::post_sales_return(second, db).ok);
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
}

// A goods gift is read with its own rule table's columns: the cashier is
// asked, and the umbrella comes back into both stocks once.
TEST_F(ReturnTest, AGoodsGiftIsOfferedAndComesBackWithItsLine) {
    umbrella_with_water();
    const std::string sale = sold({{water, 2}}, true);
    ASSERT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    till::ReturnScreen screen = loaded_return(sale);
    ASSERT_EQ(screen.赠品框.row_count(), 1);
    const double collected =
        num(one("select sum([总返现额]) as [n] from [客户结帐_fx] where " + common::sql_eq(db, "客户结帐单编号", sale))
                .at("n"));
    prompts.clear();
    if (collected > 0 || !screen.销售退货标签6.empty()) prompts.answer_number(0);
    prompts.answer_ok();
    ASSERT_TRUE(till::post_sales_return(screen, db).ok);
    EXPECT_EQ(prompts.pending(), 0u);
    bool asked = false;
    for (const platform::ui::Shown& shown : prompts.shown()) asked = asked || shown.text == "是否退回赠品[雨伞]";
    EXPECT_TRUE(asked);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 100);
    EXPECT_EQ(one("select [退回状态] from [商品赠品明细]").at("退回状态"), "已退回");
    EXPECT_TRUE(error_dialogs.empty());
}

// Another till returns the same goods while this return asks its questions:
// the check under the delivery's lock refuses the second one.
class Interloper : public platform::ui::ScriptedPrompter {
public:
    std::function<void()> meanwhile;
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override {
        if (meanwhile) std::exchange(meanwhile, nullptr)();
        return ScriptedPrompter::input_number(prompt, caption, initial, integer_only);
    }
};

TEST_F(ReturnTest, AReturnPostedMeanwhileIsCountedUnderTheLock) {
    const std::string sale = sold({{biscuits, 3}});
    run("insert into [客户结帐_ml] ([客户结帐单编号],[抹零金额],[结帐状态]) values ('" + sale + "',0.2,'已结帐')");
    till::ReturnScreen mine = loaded_return(sale);
    till::ReturnScreen theirs = loaded_return(sale);
    Interloper interloper;
    const platform::ui::PrompterScope scope(interloper);
    interloper.answer_number(0.2).answer_number(0.2);
    interloper.meanwhile = [&] { EXPECT_TRUE(till::post_sales_return(theirs, db).ok); };
    EXPECT_FALSE(till::post_sales_return(mine, db).ok);
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_EQ(interloper.messages().back().text, "此销售单已经退货，不能重复退货！");
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 100);
}

} // namespace
} // namespace returns_test
