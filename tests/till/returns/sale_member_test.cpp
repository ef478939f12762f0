// What a return takes back is what the sale itself did: the member it was
// made for (stored with its checkout) and the gifts its own issue records
// handed out, whatever rule chose them; and a gift that its goods row cannot
// cover is short where the shop forbids negative stock.
#include "tests/till/returns/returns_fixture.h"

namespace returns_test {
namespace {

class SaleMemberTest : public ReturnsFixture {
protected:
    // The member's points, level and spend, as text, to compare whole.
    std::vector<std::string> member_state(const std::string& number = member_number) {
        const Row m = one("select * from [会员] where " + common::sql_eq(db, "会员编号", number));
        return {m.at("会员等级"), platform::text::number_text(num(m.at("总积分"))),
                platform::text::number_text(num(m.at("会员积分"))), platform::text::number_text(num(m.at("总消费额")))};
    }
    double stock_of(const char* table, const pay_test::Goods& goods) { return stock(table, goods.item); }
    bool asked(const std::string& text) const {
        for (const platform::ui::Shown& shown : prompts.shown())
            if (shown.text == text) return true;
        return false;
    }
};

inline constexpr pay_test::Goods tissues{"Z2", "抽纸小包", "6910", "ZP", ""};

// A member just below 金卡 buys enough to be lifted to it; the pay hands out
// the 金卡 gift (two packs). The return offers back what the sale's issue
// records handed out, whole or in part of the goods, and books it back into
// both stocks; the full return also restores the points and the level.
TEST_F(SaleMemberTest, AReturnTakesBackTheGiftTheSaleHandedOutWhateverLevelChoseIt) {
    run("delete from [member_jffs]");
    for (const auto& [level, low, high] : {std::tuple{"银卡", "0", "50"}, std::tuple{"金卡", "50", "100000"}})
        insert("member_jffs", {{"分类码", "HY01"},
                               {"分类名称", "普通会员"},
                               {"会员等级", level},
                               {"消费", "10"},
                               {"积分", "1"},
                               {"最低积分", low},
                               {"最高积分", high},
                               {"积分后余额累加", "N"}});
    member_gift_item(tissues, "金卡", "2", "100", "100");
    struct Case {
        const char* name;
        double returned;   // of the 12 waters sold (30.00: 48 + 3 points lifts to 金卡)
    };
    for (const Case& c : {Case{"full", 12}, Case{"partial", 3}}) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [会员等级]='银卡',[备注]='银卡',[总积分]=48,[会员积分]=48,[总消费额]=300 where " +
            common::sql_eq(db, "会员编号", member_number));
        const std::vector<std::string> before = member_state();
        const std::string sale = sold({{water, 12}}, true);
        ASSERT_EQ(member_row().at("会员等级"), "金卡");
        ASSERT_DOUBLE_EQ(stock_of("shop_num_zp", tissues), 98);
        ASSERT_DOUBLE_EQ(stock_of("shop_num_hp", tissues), 98);

        till::ReturnScreen screen = loaded_return(sale);
        type_quantity(screen, water.item, platform::text::number_text(c.returned));
        prompts.clear();
        prompts.answer_number(0).answer_ok();
        ASSERT_TRUE(till::post_sales_return(screen, db).ok);
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_TRUE(asked("是否退回赠品[抽纸小包]"));
        EXPECT_DOUBLE_EQ(stock_of("shop_num_zp", tissues), 100);
        EXPECT_DOUBLE_EQ(stock_of("shop_num_hp", tissues), 100);
        EXPECT_EQ(one("select [退回状态] from [会员赠品明细] where " + common::sql_eq(db, "客户结帐单编号", sale))
                      .at("退回状态"),
                  "已退回");
        if (c.returned == 12) {
            EXPECT_EQ(member_state(), before);
        }
    }
}

// The sale keeps the member it was made for; its return reverses the points
// and spend of that member only, and a sale without a member reverses none,
// whoever redeemed gifts on it afterwards.
TEST_F(SaleMemberTest, AReturnReversesThePointsOfTheSalesOwnMemberOnly) {
    // A points-paid gift left to the redemption window.
    insert("member_gift", {{"分类码", "HY01"},
                           {"分类名称", "普通会员"},
                           {"会员等级", "银卡"},
                           {"赠品编号", umbrella.item},
                           {"赠品名称", umbrella.name},
                           {"分仓", db::main_warehouse},
                           {"条形码", umbrella.barcode},
                           {"数量", "1"},
                           {"积分兑换", "Y"},
                           {"需要积分", "6"},
                           {"扣除积分", "Y"}});
    insert("商品", {{"商品编号", umbrella.item},
                    {"商品名称", umbrella.name},
                    {"单位", "个"},
                    {"条形码", umbrella.barcode},
                    {"分类码", umbrella.category}});
    for (const char* table : {"shop_num_hp", "shop_num_zp"})
        insert(table, {{"商品编号", umbrella.item},
                       {"分仓", db::main_warehouse},
                       {"条形码", umbrella.barcode},
                       {"单位", "个"},
                       {"数量", "100"}});
    struct Case {
        const char* name;
        bool member_sale;     // the sale made for the member
        bool redeemed_after;  // the member redeems the points gift on the sale in 赠品兑换
    };
    const Case cases[] = {
        {"a member sale that handed out no gift", true, false},
        {"a walk-in sale the member redeemed a gift on", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [总积分]=40,[会员积分]=40,[总消费额]=300 where " +
            common::sql_eq(db, "会员编号", member_number));
        const std::vector<std::string> before = member_state();
        const std::string sale = sold({{water, 8}}, c.member_sale);
        EXPECT_EQ(checkout(sale).at("会员编号"), c.member_sale ? member_number : "");
        if (c.redeemed_after) {
            till::GiftScreen gifts;
            till::reset_gift_window(gifts);
            gifts.销售单编号 = sale;
            till::load_sale_for_gifts(gifts, db);
            till::set_gift_member_box(gifts, db, true);
            gifts.会员编号 = member_number;
            till::sign_in_gift_member(gifts, db);
            ASSERT_TRUE(till::redeem_gifts(gifts, db));
            ASSERT_DOUBLE_EQ(num(member_row().at("会员积分")), 34);
        } else {
            ASSERT_NE(member_state(), before);
        }

        till::ReturnScreen screen = loaded_return(sale);
        EXPECT_EQ(screen.销售退货标签6, c.member_sale ? member_number : "");
        const double collected = num(
            one("select sum([总返现额]) as [n] from [客户结帐_fx] where " + common::sql_eq(db, "客户结帐单编号", sale))
                .at("n"));
        prompts.clear();
        if (c.member_sale || collected > 0) prompts.answer_number(0);
        if (c.redeemed_after) prompts.answer_ok();   // the umbrella comes back, with its points
        ASSERT_TRUE(till::post_sales_return(screen, db).ok);
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(member_state(), before);
        EXPECT_DOUBLE_EQ(stock_of("shop_num_zp", umbrella), 100);
    }
}

// Negative stock is forbidden (the shop's setting): a gift whose goods row
// cannot cover it is short like a gift short in the gift stock; the other
// gifts are still handed out and the sale is paid. At the pay and at the
// redemption window alike.
TEST_F(SaleMemberTest, AGiftItsGoodsRowCannotCoverIsShortWhereNegativeStockIsForbidden) {
    member_gift_item(tissues, "银卡", "1", "5", "100");
    member_gift_item(umbrella, "银卡", "1", "0", "100");
    prompts.clear();
    const std::string sale = sold({{water, 2}}, true);
    ASSERT_FALSE(sale.empty());
    EXPECT_EQ(checkout(sale).at("状态"), "已结帐");
    EXPECT_TRUE(shown("当前赠品[Z1]数量不足，不能兑换！"));
    EXPECT_DOUBLE_EQ(stock_of("shop_num_hp", umbrella), 0);
    EXPECT_DOUBLE_EQ(stock_of("shop_num_zp", umbrella), 100);
    EXPECT_DOUBLE_EQ(stock_of("shop_num_hp", tissues), 4);
    EXPECT_DOUBLE_EQ(stock_of("shop_num_zp", tissues), 99);

    // Goods gifts of three water lines over two umbrellas on the shelf,
    // left to the redemption window.
    goods_gift_rule(water, umbrella, "1", "N");
    run("update [shop_num_hp] set [数量]=2 where " + common::sql_eq(db, "商品编号", umbrella.item));
    const std::string walk_in = sold({{water, 1}, {water, 1}, {water, 1}});
    prompts.clear();
    till::GiftScreen gifts;
    till::reset_gift_window(gifts);
    gifts.销售单编号 = walk_in;
    till::load_sale_for_gifts(gifts, db);
    EXPECT_TRUE(shown("当前赠品[Z1]数量不足，不能兑换！"));
    ASSERT_TRUE(till::redeem_gifts(gifts, db));
    EXPECT_DOUBLE_EQ(stock_of("shop_num_hp", umbrella), 0);
    EXPECT_EQ(rows("select * from [商品赠品明细]").size(), 2u);
}

} // namespace
} // namespace returns_test
