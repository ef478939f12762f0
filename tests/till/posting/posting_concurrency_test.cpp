// Four tills, each with its own connection, post sales of the same goods at
// once: the stock must come out exact and every checkout must have a number
// of its own.
#include "tests/till/posting/posting_fixture.h"

#include <atomic>
#include <set>
#include <thread>

namespace posting_test {
namespace {

TEST_F(PostingFixture, FourTillsPostingTheSameGoodsAtOnce) {
    constexpr int tills = 4;
    constexpr int sales_per_till = 100;
    run("update shop_num_hp set [数量]='1000' where [商品编号]='A'");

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
                fill_sale(screen, {water_line(1), water_line(0.5)}, "preview-" + std::to_string(till_number));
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
    EXPECT_NEAR(stock_total(water), 1000 - 1.5 * tills * sales_per_till, 1e-9);
    EXPECT_EQ(count("jcb_shop_hp"), 2 * tills * sales_per_till);
    for (const char* table : {"销售订货", "销售送货", "商品出库", "客户结帐"})
        EXPECT_EQ(count(table), tills * sales_per_till) << table;
    // The ledger's balances step down by each movement, none lost.
    const std::vector<Row> ledger = rows("select [结存数量] from jcb_shop_hp order by [ID]");
    std::set<std::string> balances;
    for (const Row& entry : ledger) balances.insert(platform::text::fixed_text(num(entry.at("结存数量")), 5));
    EXPECT_EQ(balances.size(), ledger.size());
}

} // namespace
} // namespace posting_test
