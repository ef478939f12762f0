// Tills posting at once, each on its own connection, some selling the same
// goods and some goods of their own: every stock row ends exact, every
// checkout has a number of its own, and the ledger loses no movement.
#include "tests/till/posting/posting_fixture.h"

#include <atomic>
#include <set>
#include <thread>

namespace posting_test {
namespace {

TEST_F(PostingFixture, TillsPostingTheSameAndDifferentGoodsAtOnce) {
    constexpr int tills = 4;
    constexpr int sales_per_till = 40;
    run("update shop_num_hp set [数量]='1000' where [商品编号]='A'");
    run("update shop_num_hp set [数量]='1000' where [商品编号]='C'");
    const double biscuits_before = stock_total(biscuits);

    // Even tills sell water only; odd tills sell water and biscuits.
    std::mutex numbers_mutex;
    std::vector<std::string> checkout_numbers;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int till_number = 0; till_number < tills; ++till_number) {
        threads.emplace_back([&, till_number] {
            Database connection;
            if (!connection.open(test_db.connection_text())) {
                failures += sales_per_till;
                return;
            }
            for (int n = 0; n < sales_per_till; ++n) {
                till::SaleScreen screen;
                std::vector<Line> lines{water_line(1)};
                if (till_number % 2 == 1) lines = {biscuits_line(1), water_line(0.5)};
                fill_sale(screen, lines, "preview-" + std::to_string(till_number));
                pay_in_cash(screen);
                const till::PostingResult posted = till::post_current_sale(screen, connection, till::post_mode);
                if (!posted.ok) {
                    ++failures;
                    continue;
                }
                const std::lock_guard<std::mutex> lock(numbers_mutex);
                checkout_numbers.push_back(posted.checkout_number);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    const std::set<std::string> distinct(checkout_numbers.begin(), checkout_numbers.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(tills * sales_per_till));
    const int water_only = (tills + 1) / 2, with_biscuits = tills / 2;
    EXPECT_NEAR(stock_total(water), 1000 - (1.0 * water_only + 0.5 * with_biscuits) * sales_per_till, 1e-9);
    EXPECT_NEAR(stock_total(biscuits), biscuits_before - 1.0 * with_biscuits * sales_per_till, 1e-9);
    for (const char* table : {"销售订货", "销售送货", "商品出库", "客户结帐"})
        EXPECT_EQ(count(table), tills * sales_per_till) << table;
    // Each stock row's ledger balances step down by each movement, none lost.
    for (const char* item : {water, biscuits}) {
        const std::vector<Row> ledger =
            rows(std::string("select [结存数量],[条形码],[产品批号] from jcb_shop_hp where [商品编号]='") + item +
                 "' order by [ID]");
        std::set<std::string> balances;
        for (const Row& entry : ledger) balances.insert(platform::text::fixed_text(num(entry.at("结存数量")), 5));
        EXPECT_EQ(balances.size(), ledger.size()) << item;
    }
}

} // namespace
} // namespace posting_test
