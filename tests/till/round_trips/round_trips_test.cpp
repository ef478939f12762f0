// The round trips of the till's two busiest commands, counted on the
// connection: a scan that adds a line, and the pay of a 10-line sale. The
// first of each in a session reads the configuration it keeps; the counts
// are of the ones after it, what every further sale costs.
#include "tests/till/posting/pay/pay_fixture.h"
#include "till/checkout/goods_entry.h"

namespace pay_test {
namespace {

constexpr long long most_statements_per_scan = 5;
constexpr long long most_statements_per_pay = 60;

class RoundTrips : public PayFixture {
protected:
    // Statements that `step` sent on the till's connection.
    template <class Step> long long statements(Step step) {
        const long long before = db.statement_count();
        step();
        return db.statement_count() - before;
    }

    till::SaleScreen ten_lines() {
        std::vector<std::pair<Goods, double>> lines;
        for (int n = 0; n < 10; ++n) lines.emplace_back(n % 3 == 0 ? water : n % 3 == 1 ? crisps : biscuits, 1 + n % 2);
        return sale(lines);
    }
};

TEST_F(RoundTrips, AScanAddsItsLineInAFewStatements) {
    // The shop's price list prices the goods, as in a shop that sells.
    for (const Goods* g : {&water, &crisps})
        insert("cost_shop", {{"商品编号", g->item}, {"公共报价", platform::text::money_text(g->price)}});
    till::SaleScreen screen = sale({});
    const auto scan = [&](const Goods& g) {
        screen.商品编码 = g.barcode;
        screen.商品数量 = "1";
        prompts.answer_pick("").answer_pick("");
        till::enter_goods(screen, db);
    };
    scan(water);
    const long long count = statements([&] { scan(crisps); });
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_EQ(screen.销售商品列表框1.cell(1, "商品编号"), crisps.item);
    EXPECT_LE(count, most_statements_per_scan);
    std::printf("statements per scan: %lld\n", count);
}

TEST_F(RoundTrips, ATenLinePayInAtMostSixtyStatements) {
    pay_with({});
    till::SaleScreen first = ten_lines();
    ASSERT_TRUE(pay(first));
    till::SaleScreen second = ten_lines();
    const long long count = statements([&] { ASSERT_TRUE(pay(second)); });
    EXPECT_EQ(checkout_numbers().size(), 2u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_LE(count, most_statements_per_pay);
    std::printf("statements per 10-line pay: %lld\n", count);
}

} // namespace
} // namespace pay_test
