// Points, level and counters of the member after a sale, on real databases.
#include "tests/till/posting/rewards/rewards_fixture.h"
#include "till/posting/member_rewards.h"

namespace rewards_test {
namespace {

// steps is how many whole spend amounts fit in the sale. The carried remainder is added first only
// when carry is Y.
struct PointsCase {
    const char* name;
    const char* spend;       // 消费: amount per points step
    const char* points;      // 积分 per step
    const char* carry;       // 积分后余额累加
    const char* remainder;   // carried before the sale
    double sale;             // the receivable total
    double steps;            // expected steps
    double new_remainder;    // expected 最新积分后余额
};
void PrintTo(const PointsCase& c, std::ostream* os) { *os << c.name; }

class MemberPoints : public RewardsFixture, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(MemberPoints, AddsWholeStepsAndCarriesTheRemainderOnlyUnderACarryingRule) {
    const PointsCase& c = GetParam();
    MemberSeed m;
    m.points = "10";
    m.total_points = "200";
    m.spent = "1000";
    m.remainder = c.remainder;
    add_member(m);
    // The arguments are level, spend, points, the band's low and high totals, and carry. The band
    // 0 to 99999999 holds any lifetime total.
    points_rule("银卡", c.spend, c.points, "0", "99999999", c.carry);

    // The sale total is passed so the paid amount equals it.
    till::SaleScreen screen = sale({{crisps, 1}}, c.sale);   // paid in full: the sale amount
    attach(screen, m);
    ASSERT_TRUE(pay(screen).ok);

    const Row after = member_row();
    // Earned points are steps times points per step. They are added both to the lifetime 总积分 (200)
    // and to the 会员积分 balance (10).
    const double earned = c.steps * num(c.points);
    EXPECT_NEAR(num(after.at("总积分")), 200 + earned, 1e-6);
    EXPECT_NEAR(num(after.at("会员积分")), 10 + earned, 1e-6);
    EXPECT_NEAR(num(after.at("总消费额")), 1000 + c.sale, 1e-6);
    EXPECT_NEAR(num(after.at("最新积分后余额")), c.new_remainder, 1e-6);
    // Expected to be 5 in every case, whatever the sale amount.
    EXPECT_EQ(after.at("消费次数"), "5");
    EXPECT_EQ(after.at("会员等级"), "银卡");
    // 备注 holds the level the member had before the sale.
    EXPECT_EQ(after.at("备注"), "银卡");
}

// Traces: 30+250=280 is 2 steps, remainder 80. 80+250=330 is 3, remainder 30. Under N or an empty
// carry, 250 alone is 2 steps and the old remainder is kept. 50+150=200 is exactly 2, remainder 0.
// 99.99 is below one step and becomes the remainder. The tenths cases must give 3 and 7 steps, not
// 2 and 6.
INSTANTIATE_TEST_SUITE_P(
    Rules, MemberPoints,
    ::testing::Values(PointsCase{"carried", "100", "1", "Y", "30", 250, 2, 80},
                      PointsCase{"carriedMakesAStep", "100", "1", "Y", "80", 250, 3, 30},
                      PointsCase{"notCarriedKeepsTheOldRemainder", "100", "1", "N", "30", 250, 2, 30},
        // An old remainder under a rule that does not carry must not make a step.
                      PointsCase{"notCarriedNeverCountsTheOldRemainder", "100", "1", "", "80", 250, 2, 80},
        // 0.30 / 0.10 and 0.70 / 0.10 land a hair below 3 and 7 in binary.
                      PointsCase{"exactMultipleOfATenth", "0.1", "1", "Y", "0", 0.3, 3, 0},
                      PointsCase{"exactMultipleOfSevenTenths", "0.1", "2", "Y", "0", 0.7, 7, 0},
                      PointsCase{"exactMultipleWithRemainder", "100", "1", "Y", "50", 150, 2, 0},
                      PointsCase{"belowOneStep", "100", "2.5", "Y", "0", 99.99, 0, 99.99}),
    [](const ::testing::TestParamInfo<PointsCase>& info) { return std::string(info.param.name); });

// The only rule is for 金卡, so it does not apply to this 银卡 member. Lifetime points stay at 0 and
// the total spend stays at 300, while the counters still move and no message is shown.
TEST_F(RewardsFixture, WithoutAPointsRuleOnlyTheSaleIsCounted) {
    MemberSeed m;
    m.total_points = "0";
    m.spent = "300";
    add_member(m);
    points_rule("金卡", "100", "1", "0", "99999999", "Y");   // another level's rule

    till::SaleScreen screen = sale({{crisps, 2}});
    attach(screen, m);
    ASSERT_TRUE(pay(screen).ok);

    const Row after = member_row();
    EXPECT_NEAR(num(after.at("总积分")), 0, 1e-9);
    EXPECT_NEAR(num(after.at("总消费额")), 300, 1e-9);
    EXPECT_EQ(after.at("消费次数"), "5");
    EXPECT_EQ(after.at("兑换次数"), "1");
    EXPECT_EQ(after.at("会员等级"), "银卡");
    EXPECT_EQ(after.at("备注"), "银卡");
    EXPECT_TRUE(messages().empty());
}

// Every rule gives one point per 1.00, so the new lifetime points are total_points plus sale.
struct LevelCase {
    const char* name;
    const char* level;
    const char* total_points;
    double sale;              // one point per 1.00
    const char* new_level;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LevelBands : public RewardsFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelBands, MovesToTheBandThatHoldsTheNewLifetimePoints) {
    const LevelCase& c = GetParam();
    MemberSeed m;
    m.level = c.level;
    m.total_points = c.total_points;
    add_member(m);
    // Bands are 普通 0–99, 银卡 100–499 and 金卡 500–999, in the member's own category.
    points_rule("普通", "1", "1", "0", "99", "Y");
    points_rule("银卡", "1", "1", "100", "499", "Y");
    points_rule("金卡", "1", "1", "500", "999", "Y");
    // Another category's band must never be chosen.
    points_rule("钻石", "1", "1", "0", "99999", "Y", "HY02", "VIP会员");

    till::SaleScreen screen = sale({{crisps, 1}}, c.sale);   // paid in full: the sale amount
    attach(screen, m);
    ASSERT_TRUE(pay(screen).ok);

    const Row after = member_row();
    EXPECT_EQ(after.at("会员等级"), c.new_level);
    EXPECT_EQ(after.at("备注"), c.level);
}

// Traces: 50+70=120 falls in 银卡. 50+1150=1200 passes every top and gets 金卡. 50+49=99 sits on 普通's
// top, which is inclusive. 150+100=250 stays 银卡. 450+70=520 rises to 金卡. 900+400=1300 stays 金卡.
INSTANTIATE_TEST_SUITE_P(Bands, LevelBands,
                         ::testing::Values(LevelCase{"intoTheNextBand", "普通", "50", 70, "银卡"},
                                           LevelCase{"pastEveryBandTakesTheHighestTopPassed", "普通", "50", 1150,
                                                     "金卡"},
                                           LevelCase{"exactlyTheBandTopStays", "普通", "50", 49, "普通"},
                                           LevelCase{"withinTheOwnBandStays", "银卡", "150", 100, "银卡"},
                                           LevelCase{"fromTheMiddleBandUp", "银卡", "450", 70, "金卡"},
                                           LevelCase{"pastTheTopBandStaysThere", "金卡", "900", 400, "金卡"}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// A quote in the member number and name must reach every table as a value. Member "M" keeps 0
// points, so no update matched by a cut-off number. The gift rule names a level no member has, so
// the issue comes from the member number alone.
TEST_F(RewardsFixture, AMemberNumberHoldingAQuoteStaysAValue) {
    MemberSeed quoted;
    quoted.number = "M'01";
    quoted.name = "O'Brien";
    quoted.cashback = "2.5";
    add_member(quoted);
    MemberSeed other;
    other.number = "M";
    add_member(other);
    points_rule("银卡", "10", "1", "0", "99999999", "Y");
    GiftRule rule;
    rule.member = quoted.number;
    rule.member_name = quoted.name;
    rule.level = "无此等级";
    member_gift(rule);
    gift_stock(umbrella, "5");

    till::SaleScreen screen = sale({{crisps, 3}});
    attach(screen, quoted);
    ASSERT_TRUE(pay(screen).ok);
    EXPECT_TRUE(error_dialogs.empty());

    const Row after = member_row(quoted.number);
    EXPECT_NEAR(num(after.at("总积分")), 3, 1e-9);
    // Here it is 2, with a gift issued, against 1 in the sale without a gift rule.
    EXPECT_EQ(after.at("兑换次数"), "2");
    EXPECT_NEAR(num(member_row("M").at("总积分")), 0, 1e-9);

    const Row issue = one("select * from [会员赠品]");
    EXPECT_EQ(issue.at("会员编号"), "M'01");
    EXPECT_EQ(issue.at("会员名称"), "O'Brien");
    const Row collected = one("select * from [客户结帐_fx]");
    EXPECT_EQ(collected.at("会员编号"), "M'01");
    EXPECT_NEAR(num(collected.at("总返现额")), 2.5, 1e-9);
    // The ledger summary joins the method with the quoted member number.
    EXPECT_EQ(one("select * from [jcb_shop_zp]").at("摘要"), "前台发放M'01");
}

} // namespace
} // namespace rewards_test
