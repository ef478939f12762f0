// Four tills, each with its own connection, are paid sales of the same
// member with the same gifts at once: no points, counters or gift stock may
// be lost between them.
#include "tests/support/at_once.h"
#include "tests/till/posting/rewards/rewards_fixture.h"
#include "till/posting/member_rewards.h"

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

} // namespace
} // namespace rewards_test
