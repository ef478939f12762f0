// Tills, each with its own connection, paid at once: sales of the same
// member with the same gifts lose no points, counters or gift stock between
// them; sales of members of their own that each pick the same last gifts
// before their locks give those gifts once, and the sales that find them
// gone under the locks go through with fewer gifts.
#include "tests/support/at_once.h"
#include "tests/till/posting/rewards/rewards_fixture.h"
#include "till/posting/member_rewards.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

namespace rewards_test {
namespace {

TEST_F(RewardsFixture, FourTillsRewardingTheSameMemberAtOnce) {
    constexpr int tills = 4;
    constexpr int sales_per_till = 25;
    constexpr int sales = tills * sales_per_till;
    MemberSeed m;
    add_member(m);
    points_rule("银卡", "1", "1", "0", "99999999", "Y");
    GiftRule points_gift;   // 5 of the 10 points each sale earns
    points_gift.needs_points = "Y";
    points_gift.points = "5";
    points_gift.deduct = "Y";
    member_gift(points_gift);
    gift_stock(umbrella, std::to_string(sales));   // exactly one per sale
    // Every sale is paid and takes its crisps out of the goods stock, and
    // its umbrella too: the shop forbids negative stock.
    for (const Goods* goods : {&crisps, &umbrella})
        update("shop_num_hp", {{"数量", std::to_string(sales)}}, common::sql_eq(db, "商品编号", goods->item));

    // Each till's sales as its screen holds them when the cashier pays.
    std::vector<std::vector<till::SaleScreen>> screens(tills);
    for (std::vector<till::SaleScreen>& own : screens)
        for (int n = 0; n < sales_per_till; ++n) attach(own.emplace_back(sale({{crisps, 1}})), m);   // 10.00

    std::atomic<int> failures{0};
    // Every till waits on the member's row inside its first pay before any
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(), "select * from [会员] where " + common::sql_eq(db, "会员编号", m.number), tills,
        [&](int till_number) {
            return testsupport::AtOnce{{}, [&, till_number](Database& connection) {
                                           for (till::SaleScreen& screen : screens[till_number])
                                               if (!paying::pay_in_cash(screen, connection).ok) ++failures;
                                       }};
        });
    ASSERT_EQ(overlap.failure, "");
    // A till that could not connect paid none of its sales.
    failures += (tills - overlap.opened) * sales_per_till;

    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_TRUE(messages().empty());
    const Row after = member_row();
    EXPECT_NEAR(num(after.at("总积分")), 10.0 * sales, 1e-6);
    EXPECT_NEAR(num(after.at("会员积分")), 5.0 * sales, 1e-6);
    EXPECT_NEAR(num(after.at("减积分")), 5.0 * sales, 1e-6);
    EXPECT_NEAR(num(after.at("总消费额")), 10.0 * sales, 1e-6);
    EXPECT_EQ(after.at("消费次数"), std::to_string(4 + sales));
    EXPECT_EQ(after.at("兑换次数"), std::to_string(1 + sales));
    EXPECT_NEAR(gift_stock_of(umbrella), 0, 1e-9);
    EXPECT_NEAR(goods_stock_of(umbrella), 0, 1e-9);
    EXPECT_NEAR(goods_stock_of(crisps), 0, 1e-9);
    const std::vector<Row> issues = table("会员赠品");
    std::set<std::string> numbers;
    for (const Row& issue : issues) numbers.insert(issue.at("会员赠品领取单编号"));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(sales));
}

// Four tills sell crisps, whose rule hands out an umbrella, to members of
// their own at once, with two umbrellas left. Each picks its umbrella from
// the rows read before its transaction, while the harness holds the gift
// row: every till has picked and is waiting for the row before any gets it
// (on SQLite they only meet one after the other). Under the lock the first
// two still find an umbrella; the others find none left, and their sales go
// through without one, told so: never refused, never below no umbrellas.
TEST_F(RewardsFixture, TillsThatPickedTheLastGiftsBeforeTheirLocksGiveThemOnce) {
    constexpr int tills = 4;
    constexpr int umbrellas = 2;
    shop_gift(crisps, GiftRule{});
    gift_stock(umbrella, std::to_string(umbrellas));
    const double goods_umbrellas = goods_stock_of(umbrella), goods_crisps = goods_stock_of(crisps);
    std::vector<till::SaleScreen> screens;
    for (int n = 0; n < tills; ++n) {
        MemberSeed m;
        m.number = "M00" + std::to_string(n + 1);
        m.name = "会员" + std::to_string(n + 1);
        add_member(m);
        attach(screens.emplace_back(sale({{crisps, 1}})), m);
    }

    std::vector<till::PaidSale> paid(tills);
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(), "select * from shop_num_zp where " + common::sql_eq(db, "商品编号", umbrella.item),
        tills, [&](int till_number) {
            return testsupport::AtOnce{{}, [&, till_number](Database& connection) {
                                           paid[till_number] = paying::pay_in_cash(screens[till_number], connection);
                                       }};
        });
    ASSERT_EQ(overlap.failure, "");
    ASSERT_EQ(overlap.opened, tills);

    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    int given = 0;
    for (const till::PaidSale& sale : paid) {
        EXPECT_TRUE(sale.ok);
        EXPECT_LE(sale.rewards.goods_gift_issues.size(), 1u);
        given += static_cast<int>(sale.rewards.goods_gift_issues.size());
    }
    EXPECT_EQ(given, umbrellas);
    EXPECT_EQ(table("客户结帐").size(), static_cast<std::size_t>(tills) + 1);   // the fixture's own and the four
    // Each umbrella handed out once: one issue of one line, one movement out
    // of each stock.
    EXPECT_EQ(table("商品赠品").size(), static_cast<std::size_t>(umbrellas));
    EXPECT_EQ(table("商品赠品明细").size(), static_cast<std::size_t>(umbrellas));
    EXPECT_EQ(of_item("jcb_shop_zp", umbrella).size(), static_cast<std::size_t>(umbrellas));
    EXPECT_NEAR(gift_stock_of(umbrella), 0, 1e-9);
    EXPECT_NEAR(goods_stock_of(umbrella), goods_umbrellas - umbrellas, 1e-9);
    EXPECT_NEAR(goods_stock_of(crisps), goods_crisps - tills, 1e-9);
    const std::vector<std::string> shown = messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "当前赠品[Z1]数量不足，不能兑换！"), tills - umbrellas)
        << testing::PrintToString(shown);
}

} // namespace
} // namespace rewards_test
