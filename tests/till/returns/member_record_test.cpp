// What a sale did to its member, recorded with the sale, and returns that
// undo exactly that record: sales paid through the pay command, returned in
// one or several steps through the return's posting, with the rules, the
// level and other sales changing in between. The member's points, lifetime
// and deducted points, spend, carried remainder and level are read back from
// the member's row after every case; the cash-back a return proposes from
// the prompt it asks. Also the member's account refusing a card the office
// locked or whose membership ran out since the member was attached.
#include "tests/till/returns/returns_fixture.h"
#include "till/checkout/members.h"

#include <map>
#include <variant>

namespace returns_test {
namespace {

using pay_test::Goods;

class MemberRecordTest : public ReturnsFixture {
protected:
    TakesWhatIsProposed answers;

    void rule(const char* level, const char* step, const char* points, const char* low, const char* high,
              const char* carries) {
        insert("member_jffs", {{"分类码", "HY01"},
                               {"分类名称", "普通会员"},
                               {"会员等级", level},
                               {"消费", step},
                               {"积分", points},
                               {"最低积分", low},
                               {"最高积分", high},
                               {"积分后余额累加", carries}});
    }

    // A return of `quantity` of the goods (the sale's other lines stay),
    // every proposal taken.
    bool return_of(const std::string& sale, const Goods& goods, double quantity) {
        const platform::ui::PrompterScope scope(answers);
        till::ReturnScreen screen = loaded_return(sale);
        for (int row = screen.框.row_count() - 1; row >= 0; --row)
            if (screen.框.cell(row, "商品编号") != goods.item) screen.框.remove_row(row);
        if (screen.框.row_count() != 1) return false;
        screen.框.set_cell(0, "数量", platform::text::number_text(quantity));
        return till::post_sales_return(screen, db).ok;
    }

    // The member's running values as text: 会员积分, 总积分, 减积分, 总消费额,
    // 最新积分后余额 (as numbers, exactly as stored) and 会员等级.
    std::vector<std::string> member_state() {
        const Row m = member_row();
        std::vector<std::string> state;
        for (const char* column : {"会员积分", "总积分", "减积分", "总消费额", "最新积分后余额"})
            state.push_back(platform::text::number_text(num(m.at(column))));
        state.push_back(m.at("会员等级"));
        return state;
    }
};

// One step of a case: a return of some of the sale's goods, a statement
// (the office changing a rule or the member), or another sale of the member
// that is not returned.
struct ReturnOf {
    double quantity;
};
struct Office {
    std::string statement;
};
struct OtherSale {
    Goods goods;
    double quantity;
};
using Step = std::variant<ReturnOf, Office, OtherSale>;

Goods priced(Goods goods, double price) {
    goods.price = price;
    return goods;
}

TEST_F(MemberRecordTest, ReturnsTakeBackWhatTheSaleRecordedWhateverChangedSince) {
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> rules;   // level, step, points, low, high, carries
        std::string member;                            // the member before the sale
        Goods goods;
        double quantity;
        std::vector<Step> steps;
        std::vector<std::string> sold;                 // the member right after the sale
        std::vector<std::string> after;                // after the last step
    };
    const std::string start = "[会员等级]='银卡',[会员积分]=40,[总积分]=40,[减积分]=0,[总消费额]=300,[最新积分后余额]=";
    const Case cases[] = {
        // The sale lifts the member to gold (40 -> 68); the second return
        // once read the gold rule from the remark the first wrote.
        {"lifted to gold, returned 1 then 9",
         {{"银卡", "10", "2", "0", "50", "N"}, {"金卡", "10", "5", "50", "100000", "N"}},
         start + "0",
         priced(water, 14.95),
         10,
         {ReturnOf{1}, ReturnOf{9}},
         {"68", "68", "0", "449.5", "0", "金卡"},
         {"40", "40", "0", "300", "0", "银卡"}},
        {"the rule changed before the return",
         {{"银卡", "10", "1", "0", "100000", "N"}},
         start + "0",
         water,
         10,
         {Office{"update [member_jffs] set [积分]=3"}, ReturnOf{10}},
         {"42", "42", "0", "325", "0", "银卡"},
         {"40", "40", "0", "300", "0", "银卡"}},
        {"the level changed between two returns",
         {{"银卡", "10", "1", "0", "100000", "N"}, {"金卡", "10", "4", "0", "100000", "N"}},
         start + "0",
         water,
         10,
         {ReturnOf{4}, Office{"update [会员] set [会员等级]='金卡'"}, ReturnOf{6}},
         {"42", "42", "0", "325", "0", "银卡"},
         {"40", "40", "0", "300", "0", "金卡"}},
        {"carried remainder, two returns",
         {{"银卡", "10", "1", "0", "100000", "Y"}},
         start + "9",
         priced(water, 7.82),
         2,
         {ReturnOf{1}, ReturnOf{1}},
         {"42", "42", "0", "315.64", "4.64", "银卡"},
         {"40", "40", "0", "300", "9", "银卡"}},
        // Another sale carried the returned sale's remainder over a step:
        // that step goes with it, and the remainder is the other sale's.
        {"carried remainder, another sale between",
         {{"银卡", "10", "1", "0", "100000", "Y"}},
         start + "0",
         priced(water, 7.82),
         1,
         {OtherSale{biscuits, 0.5}, ReturnOf{1}},
         {"40", "40", "0", "307.82", "7.82", "银卡"},
         {"40", "40", "0", "302.5", "2.5", "银卡"}},
        {"no remainder carried, three returns",
         {{"银卡", "10", "2", "0", "100000", "N"}},
         start + "3",
         priced(water, 14.95),
         10,
         {ReturnOf{3}, ReturnOf{3}, ReturnOf{4}},
         {"68", "68", "0", "449.5", "3", "银卡"},
         {"40", "40", "0", "300", "3", "银卡"}},
        // Points at the columns' precision: 0.25 less 0.125 is 0.125.
        {"fractional rule",
         {{"银卡", "5", "0.125", "0", "100000", "N"}},
         "[会员等级]='银卡',[会员积分]=0,[总积分]=0,[减积分]=0,[总消费额]=0,[最新积分后余额]=0",
         biscuits,
         2,
         {ReturnOf{1}},
         {"0.25", "0.25", "0", "10", "0", "银卡"},
         {"0.125", "0.125", "0", "5", "0", "银卡"}},
        {"lifted to gold, another sale there, the return drops back to silver",
         {{"银卡", "10", "2", "0", "50", "N"}, {"金卡", "10", "5", "50", "100000", "N"}},
         start + "0",
         priced(water, 14.95),
         10,
         {OtherSale{crisps, 1}, ReturnOf{10}},
         {"68", "68", "0", "449.5", "0", "金卡"},
         {"40", "40", "0", "308", "0", "银卡"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from [member_jffs]");
        for (const auto& r : c.rules) rule(r[0], r[1], r[2], r[3], r[4], r[5]);
        run("update [会员] set " + c.member);
        const std::string sale = sold({{c.goods, c.quantity}}, true);
        ASSERT_FALSE(sale.empty());
        EXPECT_EQ(member_state(), c.sold);
        for (const Step& step : c.steps) {
            if (const auto* returned = std::get_if<ReturnOf>(&step)) {
                EXPECT_TRUE(return_of(sale, c.goods, returned->quantity)) << testing::PrintToString(answers.messages);
            } else if (const auto* office = std::get_if<Office>(&step)) {
                run(office->statement);
            } else {
                const auto& other = std::get<OtherSale>(step);
                EXPECT_FALSE(sold({{other.goods, other.quantity}}, true).empty());
            }
        }
        EXPECT_EQ(member_state(), c.after);
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    }
}

// A points gift handed out with the sale gives back, with the sale's
// return, the points its sale recorded it cost (5), whatever the gift rule
// or the member's level say by then, and takes them off the deducted
// points; a gift whose rule deducts none gives none back.
TEST_F(MemberRecordTest, AReturnedPointsGiftGivesBackWhatItCost) {
    umbrella_for_members();
    run("update [member_gift] set [积分兑换]='Y',[需要积分]=5");
    rule("金卡", "10", "3", "0", "100000", "N");
    for (const char* deducts : {"Y", "N"}) {
        SCOPED_TRACE(std::string("扣除积分 ") + deducts);
        run(std::string("update [member_gift] set [需要积分]=5,[扣除积分]='") + deducts + "'");
        run("update [会员] set [会员等级]='银卡',[会员积分]=20,[总积分]=20,[减积分]=0,[总消费额]=0");
        const std::string sale = sold({{biscuits, 2}}, true);   // 10.00: one point
        const bool deducted = deducts == std::string("Y");
        EXPECT_EQ(member_state(),
                  (std::vector<std::string>{deducted ? "16" : "21", "21", deducted ? "5" : "0", "10", "0", "银卡"}));
        // The office raises the gift's price and moves the member to gold.
        run("update [member_gift] set [需要积分]=8");
        run("update [会员] set [会员等级]='金卡'");
        ASSERT_TRUE(return_of(sale, biscuits, 2)) << testing::PrintToString(answers.messages);
        EXPECT_EQ(member_state(), (std::vector<std::string>{"20", "20", "0", "0", "0", "金卡"}));
        EXPECT_EQ(one("select [退回状态] from [会员赠品明细] where " + common::sql_eq(db, "客户结帐单编号", sale))
                      .at("退回状态"),
                  "已退回");
    }
}

// The cash-back a return proposes: what the sale collected less what the
// lines it keeps still earn, under the minimum (信用额度) the sale needed.
// The sale: 4 waters (10.00) and crisps (8.00), 1.50 back on each line.
TEST_F(MemberRecordTest, AReturnTakesBackTheCashBackTheKeptLinesNoLongerEarn) {
    umbrella_for_members();
    struct Case {
        const char* name;
        const char* minimum;                               // 信用额度
        std::vector<std::pair<const Goods*, double>> returns;
        std::vector<std::string> proposed;                 // one per return
    };
    const Case cases[] = {
        {"the filler that reached the minimum", "18", {{&crisps, 1}, {&water, 4}}, {"3.00", "0.00"}},
        {"1 of 4 waters, no minimum", "0", {{&water, 1}, {&water, 3}, {&crisps, 1}}, {"0.00", "1.50", "1.50"}},
        {"1 of 4 waters below the minimum", "18", {{&water, 1}, {&water, 3}}, {"3.00", "0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(std::string("update [会员] set [返]=1.5,[信用额度]=") + c.minimum);
        const std::string sale = sold({{water, 4}, {crisps, 1}}, true);
        EXPECT_DOUBLE_EQ(num(one("select sum([总返现额]) as [n] from [客户结帐_fx] where " +
                                 common::sql_eq(db, "客户结帐单编号", sale))
                                 .at("n")),
                         3);
        answers.proposed.clear();
        for (const auto& [goods, quantity] : c.returns) EXPECT_TRUE(return_of(sale, *goods, quantity));
        EXPECT_EQ(answers.proposed, c.proposed);
    }
}

// After the till paid 3.00 cash-back (4 waters and crisps, 1.50 a line),
// the redemption window decides the cash-back by the same rule and only
// adds what the sale has not collected: neither with a line deleted from
// 所购商品 nor after the office lowered 返 to 1.00 does it write less over
// the 3.00 or the terms the sale recorded, nor pay anything out, and a full
// return then takes back the 3.00 the customer was paid.
TEST_F(MemberRecordTest, ARedemptionNeverLowersTheCashBackTheSaleCollected) {
    umbrella_for_members();   // handed out at the till: the cash-back is too
    struct Case {
        const char* name;
        const char* office;   // run after the sale
        bool delete_line;     // the crisps deleted from 所购商品
    };
    const Case cases[] = {{"a line deleted from 所购商品", "", true},
                          {"返 lowered to 1.00 by the office", "update [会员] set [返]=1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [返]=1.5,[信用额度]=0");
        const std::string sale = sold({{water, 4}, {crisps, 1}}, true);
        const auto collected = [&] {
            return num(one("select sum([总返现额]) as [n] from [客户结帐_fx] where " +
                           common::sql_eq(db, "客户结帐单编号", sale))
                           .at("n"));
        };
        ASSERT_DOUBLE_EQ(collected(), 3);
        if (*c.office) run(c.office);
        const std::size_t checkouts = checkout_numbers().size();
        {
            const platform::ui::PrompterScope scope(answers);
            till::GiftScreen screen;
            load_gifts(screen, db, sale);
            till::set_gift_member_box(screen, db, true);
            screen.会员编号 = member_number;
            till::sign_in_gift_member(screen, db);
            if (c.delete_line) {
                screen.所购商品框1.set_current_row(1);
                till::delete_purchased_line(screen, db);
            }
            ASSERT_EQ(screen.所购商品框1.row_count(), c.delete_line ? 1 : 2);
            EXPECT_EQ(screen.销售会员返现, "应返现额：0.00");
            EXPECT_TRUE(till::redeem_gifts(screen, db)) << testing::PrintToString(answers.messages);
        }
        EXPECT_DOUBLE_EQ(collected(), 3);
        EXPECT_EQ(checkout_numbers().size(), checkouts);   // no cash paid out
        answers.proposed.clear();
        {
            const platform::ui::PrompterScope scope(answers);
            till::ReturnScreen screen = loaded_return(sale);
            ASSERT_EQ(screen.框.row_count(), 2);
            EXPECT_TRUE(till::post_sales_return(screen, db).ok) << testing::PrintToString(answers.messages);
        }
        EXPECT_EQ(answers.proposed, std::vector<std::string>{"3.00"});
        EXPECT_DOUBLE_EQ(num(one("select sum([应收金额]) as [n] from [客户结帐_skxm] where " +
                                 common::sql_eq(db, "应收款项", "退销售已返现款") + " and " +
                                 common::sql_eq(db, "摘要", "销售结帐单编号：" + sale))
                                 .at("n")),
                         3);
    }
}

// A redemption that decides more than the sale collected (返 raised to 2.00
// by the office) pays out only the difference, and the sale's terms it
// records carry the whole 4.00 to a return.
TEST_F(MemberRecordTest, ARedemptionAddsOnlyWhatTheSaleHasNotCollected) {
    umbrella_for_members();
    run("update [会员] set [返]=1.5,[信用额度]=0");
    const std::string sale = sold({{water, 4}, {crisps, 1}}, true);
    run("update [会员] set [返]=2");
    {
        const platform::ui::PrompterScope scope(answers);
        till::GiftScreen screen;
        load_gifts(screen, db, sale);
        till::set_gift_member_box(screen, db, true);
        screen.会员编号 = member_number;
        till::sign_in_gift_member(screen, db);
        EXPECT_EQ(screen.销售会员返现, "应返现额：1.00");
        answers.messages.clear();
        EXPECT_TRUE(till::redeem_gifts(screen, db));
        ASSERT_FALSE(answers.messages.empty());
        EXPECT_NE(answers.messages.back().find("应付返现额：1.00元"), std::string::npos) << answers.messages.back();
    }
    EXPECT_DOUBLE_EQ(
        num(one("select sum([总返现额]) as [n] from [客户结帐_fx] where " + common::sql_eq(db, "客户结帐单编号", sale))
                .at("n")),
        4);
    answers.proposed.clear();
    EXPECT_TRUE(return_of(sale, crisps, 1));
    EXPECT_TRUE(return_of(sale, water, 4));
    EXPECT_EQ(answers.proposed, (std::vector<std::string>{"2.00", "2.00"}));
}

// The account checks the member on the row it locks: a card the office
// locked, or a membership that ran out, since the member was attached no
// longer pays; on its last day it still does. Nothing is written when it
// refuses.
TEST_F(MemberRecordTest, TheCardPaysOnlyForAMemberStillInGoodStanding) {
    const std::string yesterday = common::sql_date_text(common::add_days(common::now_local(), -1));
    const std::string today = common::sql_date_text(common::now_local());
    struct Case {
        const char* name;
        std::string update;
        const char* refusal;   // "" when it pays
    };
    const Case cases[] = {
        {"locked meanwhile", "[会员状态]='锁定'", "该会员帐号已经锁定，不能使用！"},
        {"ran out yesterday", "[使用期限]='Y',[截止日期]='" + yesterday + "'", "该会员帐号已经过期，不能使用！"},
        {"its last day", "[使用期限]='Y',[截止日期]='" + today + "'", ""},
    };
    pay_with({.method = till::PaymentMethod::Card});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [会员状态]='正常',[使用期限]='',[截止日期]=NULL,[帐户金额]=500");
        till::SaleScreen screen = sale({{crisps, 1}});
        attach_member(screen);
        run("update [会员] set " + c.update);
        const std::size_t sales_before = checkout_numbers().size();
        const std::vector<std::string> points_before = member_state();
        prompts.clear();
        const bool paid = pay(screen);
        EXPECT_EQ(paid, std::string(c.refusal).empty());
        if (paid) {
            EXPECT_DOUBLE_EQ(balance(), 492);
            continue;
        }
        EXPECT_EQ(message_texts(), std::vector<std::string>{c.refusal});
        EXPECT_DOUBLE_EQ(balance(), 500);
        EXPECT_EQ(checkout_numbers().size(), sales_before);
        EXPECT_EQ(member_state(), points_before);
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
    }
}

// The office locks the member on a connection of its own after the till
// signed the member in on its own: the account, reading the locked row,
// lets the member spend nothing. The pay is stored as a walk-in sale in the
// member's name (no points gift handed out, no points spent or earned,
// recorded as giving nothing); the redemption refuses the points gift; a
// refund of a card sale goes back in cash. The cashier is told why each
// time.
TEST_F(MemberRecordTest, AMemberTheOfficeLockedSinceSigningInSpendsNothing) {
    umbrella_for_members();
    run("update [member_gift] set [积分兑换]='Y',[需要积分]=5,[扣除积分]='Y'");
    run("update [会员] set [会员积分]=20,[总积分]=20");
    platform::db::Database office;
    ASSERT_TRUE(office.open(test_db.connection_text()));
    const auto office_sets = [&](const char* status) {
        ASSERT_TRUE(office.execute("update [会员] set [会员状态]=" + office.literal(status) + " where " +
                                   common::sql_eq(office, "会员编号", member_number)));
    };
    const auto signs_in = [&] {
        EXPECT_EQ(till::check_member_for_sale(db, till::read_member(db, member_number), member_number), "");
    };
    const auto issued_for = [&](const std::string& sale) {
        return rows("select * from [会员赠品] where " + common::sql_eq(db, "客户结帐单编号", sale)).size();
    };
    const std::string locked = "该会员帐号已经锁定，不能使用！";

    // The pay: signed in, then locked by the office.
    {
        till::SaleScreen screen = sale({{water, 4}});
        signs_in();
        attach_member(screen);
        office_sets("锁定");
        const std::vector<std::string> before = member_state();
        const double gifts_before = stock("shop_num_zp", umbrella.item);
        prompts.clear();
        ASSERT_TRUE(pay(screen));
        const std::string sale_number = checkout_numbers().back();
        EXPECT_EQ(member_state(), before);
        EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gifts_before);
        EXPECT_EQ(issued_for(sale_number), 0u);
        EXPECT_EQ(message_texts(), std::vector<std::string>{locked + till::walk_in_sale_note});
        // In the member's name, recorded as giving nothing.
        EXPECT_EQ(checkout(sale_number).at("会员编号"), member_number);
        const std::vector<Row> records =
            rows("select * from [会员记录] where " + common::sql_eq(db, "销售单编号", sale_number));
        ASSERT_EQ(records.size(), 1u);
        for (const char* column : {"会员积分", "总积分", "减积分", "总消费额", "返现额", "帐户金额"})
            EXPECT_DOUBLE_EQ(num(records[0].at(column)), 0) << column;
    }

    // The redemption: the sale left its gift to the redemption window,
    // which signed the member in before the office locked it.
    office_sets("正常");
    run("update [member_gift] set [销售前台兑换]='N'");
    {
        const std::string sale_number = sold({{water, 4}}, true);
        till::GiftScreen screen;
        load_gifts(screen, db, sale_number);
        till::set_gift_member_box(screen, db, true);
        screen.会员编号 = member_number;
        till::sign_in_gift_member(screen, db);
        ASSERT_EQ(till::gift_member(screen), member_number);
        ASSERT_GT(screen.赠品框.row_count(), 0);
        office_sets("锁定");
        const std::vector<std::string> before = member_state();
        const double gifts_before = stock("shop_num_zp", umbrella.item);
        prompts.clear();
        EXPECT_FALSE(till::redeem_gifts(screen, db));
        EXPECT_EQ(member_state(), before);
        EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gifts_before);
        EXPECT_EQ(issued_for(sale_number), 0u);
        EXPECT_TRUE(shown(locked));
    }

    // The card refund: a card sale, then the office locks the member and
    // the till takes the sale back.
    office_sets("正常");
    pay_with({.method = till::PaymentMethod::Card});
    {
        const std::string sale_number = sold({{crisps, 1}}, true);
        const double card_after_sale = balance();
        office_sets("锁定");
        till::ReturnScreen screen = loaded_return(sale_number);
        const platform::ui::PrompterScope scope(answers);
        const till::ReturnPosting stored = till::post_sales_return(screen, db);
        ASSERT_TRUE(stored.ok);
        EXPECT_DOUBLE_EQ(balance(), card_after_sale);
        EXPECT_DOUBLE_EQ(stored.card_refund, 0);
        EXPECT_DOUBLE_EQ(stored.cash_refund, 8);
        std::map<std::string, double> paid_back;
        for (const Row& row : of_checkout("客户结帐_tk", stored.checkout_number))
            paid_back[row.at("收付方式")] += num(row.at("付款金额"));
        EXPECT_EQ(paid_back, (std::map<std::string, double>{{"现金", 8}}));
        ASSERT_FALSE(answers.messages.empty());
        EXPECT_NE(answers.messages.back().find(locked + "储值卡(" + member_number + ")应退的8.00元以现金退回。"),
                  std::string::npos)
            << answers.messages.back();
    }
}

// What the sale recorded, row by row: the rule and level it counted by, the
// remainder, each points gift line by its issue line and each line's
// cash-back with the minimum; the return's record beside it.
// A return undoes the sale for the member the sale's record names, whatever
// the checkout's 会员编号 says now: with that column emptied, a card sale
// returned whole gives that member back the points, the spend and the card.
TEST_F(MemberRecordTest, AReturnUndoesTheSaleForTheMemberItsRecordNames) {
    run("update [会员] set [返]=0");
    pay_with({till::PaymentMethod::Card});
    const std::vector<std::string> before = member_state();
    const double card_before = balance();
    const std::string sale = sold({{biscuits, 4}}, true);   // 20.00 from the card: 2 points
    ASSERT_FALSE(sale.empty());
    ASSERT_NE(member_state(), before);
    ASSERT_DOUBLE_EQ(balance(), card_before - 20);
    update("客户结帐", {{"会员编号", ""}}, common::sql_eq(db, "客户结帐单编号", sale));

    ASSERT_TRUE(return_of(sale, biscuits, 4)) << testing::PrintToString(answers.messages);
    EXPECT_EQ(member_state(), before);
    EXPECT_DOUBLE_EQ(balance(), card_before);
    const std::vector<Row> records =
        rows("select * from [会员记录] where " + common::sql_eq(db, "销售单编号", sale) + " order by [ID]");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].at("记录类型"), "退货");
    EXPECT_EQ(records[1].at("会员编号"), member_number);
    // The return names the member it undid the sale for.
    EXPECT_EQ(one("select [备注] from [销售退货]").at("备注"), member_number);
}

TEST_F(MemberRecordTest, TheSaleAndItsReturnRecordWhatTheyDid) {
    umbrella_for_members();
    run("update [member_gift] set [积分兑换]='Y',[需要积分]=2,[扣除积分]='Y'");
    run("update [member_jffs] set [积分后余额累加]='Y'");
    run("update [会员] set [会员积分]=10,[总积分]=10,[最新积分后余额]=4,[返]=1.5,[信用额度]=5");
    const std::string sale = sold({{water, 3}}, true);   // 7.50 and 4 carried: one point, 1.50 left
    const std::vector<Row> records =
        rows("select * from [会员记录] where " + common::sql_eq(db, "销售单编号", sale) + " order by [ID]");
    ASSERT_EQ(records.size(), 1u);
    const Row& r = records[0];
    EXPECT_EQ(r.at("记录类型"), "销售");
    EXPECT_EQ(r.at("单据编号"), sale);
    EXPECT_EQ(r.at("会员编号"), member_number);
    EXPECT_EQ(r.at("规则等级"), "银卡");
    EXPECT_EQ(r.at("积分后余额累加"), "Y");
    EXPECT_EQ(r.at("原等级"), "银卡");
    EXPECT_EQ(r.at("新等级"), "银卡");
    const std::vector<std::pair<const char*, double>> figures = {
        {"消费", 10},        {"每步积分", 1}, {"计分金额", 7.5}, {"会员积分", -1},
        {"总积分", 1},       {"减积分", 2},   {"总消费额", 7.5}, {"原积分后余额", 4},
        {"积分后余额", 1.5}, {"返现额", 1.5}, {"信用额度", 5},   {"帐户金额", 0}};
    for (const auto& [column, value] : figures) EXPECT_NEAR(num(r.at(column)), value, 1e-9) << column;
    const std::vector<Row> lines = rows("select * from [会员记录明细] where [记录ID]=" + r.at("ID") + " order by [ID]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("明细类型"), "赠品");
    EXPECT_EQ(lines[0].at("赠品表单"), "会员赠品");
    EXPECT_EQ(lines[0].at("赠品明细ID"), one("select [ID] from [会员赠品明细]").at("ID"));
    EXPECT_NEAR(num(lines[0].at("积分")), 2, 1e-9);
    EXPECT_EQ(lines[0].at("扣除积分"), "Y");
    EXPECT_EQ(lines[1].at("明细类型"), "返现");
    EXPECT_EQ(lines[1].at("商品编号"), water.item);
    EXPECT_NEAR(num(lines[1].at("数量")), 3, 1e-9);
    EXPECT_NEAR(num(lines[1].at("单价")), 2.5, 1e-9);
    EXPECT_NEAR(num(lines[1].at("返现额")), 1.5, 1e-9);

    ASSERT_TRUE(return_of(sale, water, 3)) << testing::PrintToString(answers.messages);
    const std::vector<Row> after =
        rows("select * from [会员记录] where " + common::sql_eq(db, "销售单编号", sale) + " order by [ID]");
    ASSERT_EQ(after.size(), 2u);
    const Row& back = after[1];
    EXPECT_EQ(back.at("记录类型"), "退货");
    EXPECT_EQ(back.at("单据编号"), one("select [销售退货单编号] from [销售退货]").at("销售退货单编号"));
    for (const auto& [column, value] : std::vector<std::pair<const char*, double>>{{"计分金额", -7.5},
                                                                                   {"会员积分", 1},
                                                                                   {"总积分", -1},
                                                                                   {"减积分", -2},
                                                                                   {"总消费额", -7.5},
                                                                                   {"原积分后余额", 1.5},
                                                                                   {"积分后余额", 4},
                                                                                   {"返现额", -1.5}})
        EXPECT_NEAR(num(back.at(column)), value, 1e-9) << column;
    EXPECT_EQ(member_state(), (std::vector<std::string>{"10", "10", "0", "0", "4", "银卡"}));
}

} // namespace
} // namespace returns_test
