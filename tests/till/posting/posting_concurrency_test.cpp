// Tills storing sales at once, each on its own connection, some selling the
// same goods and some goods of their own, through the pay command (whose numbers are reserved in a transaction of
// their own): every stock row ends exact, every document has a number of its
// own, and the ledger loses no movement.
#include "tests/support/at_once.h"
#include "tests/till/deadlock_partner.h"
#include "tests/till/posting/posting_fixture.h"
#include "till/posting/pay.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace posting_test {
namespace {

class TillsAtOnceTest : public PostingFixture {
protected:
    // How a till stores a sale: false when it could not.
    using Store = std::function<bool(till::SaleScreen&, Database&, std::string& checkout_number)>;

    // As the payment window leaves a cash payment of the whole total for
    // the pay command, which books the money rows itself.
    static bool pay(till::SaleScreen& screen, Database& db, std::string& checkout_number) {
        const till::PostingResult paid = pay_in_cash(screen, db);
        checkout_number = paid.checkout_number;
        return paid.ok;
    }

    // `tills` tills store `sales_per_till` sales each at once, a till's
    // sales of the lines `lines_of` gives for it; every sale must be stored,
    // with nothing shown, and under checkout numbers all different.
    void sell_at_once(int tills, int sales_per_till, const std::function<std::vector<Line>(int)>& lines_of,
                      const Store& store) {
        std::mutex numbers_mutex;
        std::vector<std::string> checkout_numbers;
        std::atomic<int> failures{0};
        // Every till waits on the stock rows inside its first sale before
        // any gets them.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(), "select * from shop_num_hp", tills, [&](int till_number) {
                return testsupport::AtOnce{{}, [&, till_number](Database& connection) {
                                               for (int n = 0; n < sales_per_till; ++n) {
                                                   till::SaleScreen screen;
                                                   fill_sale(screen, lines_of(till_number),
                                                             "preview-" + std::to_string(till_number));
                                                   std::string checkout_number;
                                                   if (!store(screen, connection, checkout_number)) {
                                                       ++failures;
                                                       continue;
                                                   }
                                                   const std::lock_guard<std::mutex> lock(numbers_mutex);
                                                   checkout_numbers.push_back(checkout_number);
                                               }
                                           }};
            });
        ASSERT_EQ(overlap.failure, "");
        // A till that could not connect stored none of its sales.
        failures += (tills - overlap.opened) * sales_per_till;

        EXPECT_EQ(failures.load(), 0);
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        const std::set<std::string> distinct(checkout_numbers.begin(), checkout_numbers.end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(tills * sales_per_till));
        for (const char* table : {"销售订货", "销售送货", "商品出库", "客户结帐"})
            EXPECT_EQ(count(table), tills * sales_per_till) << table;
    }

    // Each stock row's ledger balances step down by each movement, none lost.
    void expect_no_movement_lost(const char* item) {
        const std::vector<Row> ledger =
            rows(std::string("select [结存数量] from jcb_shop_hp where [商品编号]='") + item + "' order by [ID]");
        std::set<std::string> balances;
        for (const Row& entry : ledger) balances.insert(platform::text::fixed_text(num(entry.at("结存数量")), 5));
        EXPECT_EQ(balances.size(), ledger.size()) << item;
    }

    // Even tills sell water only; odd tills sell biscuits and water.
    static std::vector<Line> mixed_lines(int till_number) {
        if (till_number % 2 == 1) return {biscuits_line(1), water_line(0.5)};
        return {water_line(1)};
    }

    // The mixed sales of four tills, 40 each, through `store`.
    void sell_the_same_and_different_goods(const Store& store) {
        constexpr int tills = 4;
        constexpr int sales_per_till = 40;
        run("update shop_num_hp set [数量]='1000' where [商品编号]='A'");
        run("update shop_num_hp set [数量]='1000' where [商品编号]='C'");
        const double biscuits_before = stock_total(biscuits);

        sell_at_once(tills, sales_per_till, mixed_lines, store);

        const int water_only = (tills + 1) / 2, with_biscuits = tills / 2;
        EXPECT_NEAR(stock_total(water), 1000 - (1.0 * water_only + 0.5 * with_biscuits) * sales_per_till, 1e-9);
        EXPECT_NEAR(stock_total(biscuits), biscuits_before - 1.0 * with_biscuits * sales_per_till, 1e-9);
        for (const char* item : {water, biscuits}) expect_no_movement_lost(item);
    }
};

TEST_F(TillsAtOnceTest, FourTillsPostingTheSameGoodsAtOnce) {
    constexpr int tills = 4;
    constexpr int sales_per_till = 100;
    run("update shop_num_hp set [数量]='1000' where [商品编号]='A'");

    sell_at_once(tills, sales_per_till, [](int) { return std::vector<Line>{water_line(1), water_line(0.5)}; }, pay);

    EXPECT_NEAR(stock_total(water), 1000 - 1.5 * tills * sales_per_till, 1e-9);
    EXPECT_EQ(count("jcb_shop_hp"), 2 * tills * sales_per_till);
    expect_no_movement_lost(water);
}

TEST_F(TillsAtOnceTest, TillsPayingTheSameAndDifferentGoodsAtOnce) { sell_the_same_and_different_goods(pay); }

// Half the tills put the same two goods on their sales in the other order:
// the pay locks the stock rows in the order of the goods, not of the lines,
// so no till ever waits for a row that a till waiting for it holds.
TEST_F(TillsAtOnceTest, TillsPayingTheSameGoodsInOppositeLineOrdersNeverDeadlock) {
    constexpr int tills = 4;
    constexpr int sales_per_till = 40;
    run("update shop_num_hp set [数量]='1000' where [商品编号]='A'");
    run("update shop_num_hp set [数量]='1000' where [商品编号]='C'");
    const double biscuits_before = stock_total(biscuits);
    sell_at_once(
        tills, sales_per_till,
        [](int till_number) {
            if (till_number % 2 == 1) return std::vector<Line>{biscuits_line(1), water_line(1)};
            return std::vector<Line>{water_line(1), biscuits_line(1)};
        },
        pay);
    EXPECT_NEAR(stock_total(water), 1000 - 1.0 * tills * sales_per_till, 1e-9);
    EXPECT_NEAR(stock_total(biscuits), biscuits_before - 1.0 * tills * sales_per_till, 1e-9);
    for (const char* item : {water, biscuits}) expect_no_movement_lost(item);
}

// A second till holds the biscuits' stock rows and then asks for the
// water's, which this till has just locked: the server ends this till's
// transaction to break the deadlock. The pay tries it again
// with the sale as it was; the cashier sees nothing of it and the sale is
// stored once.
TEST_F(TillsAtOnceTest, APostingEndedAsADeadlockVictimIsTriedAgain) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    struct Case {
        const char* name;
        Store store;
    };
    for (const Case& c : {Case{"pay", pay}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));
        const double water_before = stock_total(water), biscuits_before = stock_total(biscuits);
        const long long checkouts = count("客户结帐");
        till::SaleScreen screen;
        fill_sale(screen, {biscuits_line(1), water_line(1)}, "preview");
        testsupport::DeadlockPartner partner(test_db.connection_text(),
                                             "select [ID] from [shop_num_hp] where [商品编号]='C'",
                                             "select [ID] from [shop_num_hp] where [商品编号]='A'");
        ASSERT_TRUE(partner.holding()) << partner.error();
        std::string checkout_number;
        EXPECT_TRUE(c.store(screen, db, checkout_number));
        EXPECT_TRUE(partner.finish()) << partner.error();
        EXPECT_TRUE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));

        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        EXPECT_TRUE(prompts.messages().empty()) << prompts.messages().front().text;
        EXPECT_EQ(count("客户结帐"), checkouts + 1);
        EXPECT_EQ(document("客户结帐", "客户结帐单编号", checkout_number).at("状态").empty(), false);
        EXPECT_NEAR(stock_total(water), water_before - 1, 1e-9);
        EXPECT_NEAR(stock_total(biscuits), biscuits_before - 1, 1e-9);
        for (const char* item : {water, biscuits}) expect_no_movement_lost(item);
    }
}

// Two tills pay for the last units of one stock row at once, each scanned
// while the row still held them. Where the shop forbids negative stock one
// pay goes through and the other is refused with the scan's shortage
// message, nothing of it written and its sale still on screen; where the
// shop allows it, both go through.
TEST_F(TillsAtOnceTest, TwoTillsPayingForTheLastUnitsOfARow) {
    struct Case {
        const char* negative_stock;  // [possale] neinavsale
        int paid;
        double left;
    };
    const Case cases[] = {{"0", 1, 8}, {"1", 2, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.negative_stock);
        set_negative_stock(c.negative_stock);
        run("update shop_num_hp set [数量]='20' where " + common::sql_eq(db, "商品编号", water));
        const int stock_outs_before = count("商品出库");
        prompts.clear();

        bool paid[2] = {false, false};
        int lines_left[2] = {0, 0};
        till::SaleScreen screens[2];
        // Both wait on the water's stock row inside their pays before either
        // gets it.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(), "select * from shop_num_hp where " + common::sql_eq(db, "商品编号", water), 2,
            [&](int till_number) {
                return testsupport::AtOnce{
                    [&, till_number](Database&) {
                        fill_sale(screens[till_number], {water_line(12)}, "preview-" + std::to_string(till_number));
                    },
                    [&, till_number](Database& connection) {
                        std::string checkout_number;
                        paid[till_number] = pay(screens[till_number], connection, checkout_number);
                        lines_left[till_number] = screens[till_number].销售商品列表框1.row_count();
                    }};
            });
        ASSERT_EQ(overlap.failure, "");

        EXPECT_EQ(static_cast<int>(paid[0]) + static_cast<int>(paid[1]), c.paid);
        EXPECT_NEAR(stock_total(water), c.left, 1e-9);
        EXPECT_EQ(count("商品出库"), stock_outs_before + c.paid);
        EXPECT_EQ(count("jcb_shop_hp"), c.paid);
        for (int till_number = 0; till_number < 2; ++till_number)
            if (!paid[till_number]) {
                EXPECT_EQ(lines_left[till_number], 1);
            }
        const std::vector<std::string> expected =
            c.paid == 2 ? std::vector<std::string>{}
                        : std::vector<std::string>{"商品[" + std::string(water) + "]在分仓[" +
                                                   std::string(db::main_warehouse) + "]的库存只有8，不能销售12！"};
        EXPECT_EQ(shown_messages(), expected);
        EXPECT_TRUE(error_dialogs.empty());
        // The next case starts from the same stock and ledger.
        run("delete from jcb_shop_hp");
    }
}

// Two tills take the member's card at once for more than half its balance
// each (50.00), by card alone or by its card part. Both payment windows saw
// the whole balance; the pay reads it again under the member's row lock: one
// sale goes through, the other is refused with the payment window's
// shortage message, nothing of it written and its sale still on screen, and
// the card never goes below zero.
TEST_F(TillsAtOnceTest, TwoTillsPayingByTheSameCardAtOnceNeverOverdrawIt) {
    struct Case {
        till::PaymentMethod method;
        double quantity;      // of water at 2.50
        double card;          // what the card pays of the sale
        double cash;
    };
    const Case cases[] = {{till::PaymentMethod::Card, 12, 30, 0}, {till::PaymentMethod::Combined, 16, 30, 10}};
    run("update shop_num_hp set [数量]='100' where " + common::sql_eq(db, "商品编号", water));
    for (const Case& c : cases) {
        SCOPED_TRACE(till::payment_method_name(c.method));
        run("update [会员] set [帐户金额]='50' where " + common::sql_eq(db, "会员编号", member_number));
        const int checkouts_before = count("客户结帐");
        const double stock_before = stock_total(water);
        prompts.clear();

        bool paid[2] = {false, false};
        int lines_left[2] = {0, 0};
        till::SaleScreen screens[2];
        // Both wait on the member's row inside their pays before either gets
        // it.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(), "select * from [会员] where " + common::sql_eq(db, "会员编号", member_number), 2,
            [&](int till_number) {
                return testsupport::AtOnce{
                    [&, till_number](Database&) {
                        till::SaleScreen& screen = screens[till_number];
                        fill_sale(screen, {water_line(c.quantity)}, "preview-" + std::to_string(till_number));
                        attach_member(screen);
                        // As the payment window leaves it once its balance check passed.
                        screen.payment.payment_method = till::payment_method_name(c.method);
                        screen.payment.receivable_total = screen.合计金额;
                        screen.payment.change_amount = "0.00";
                        screen.payment.tender = till::Tender{c.method, c.card + c.cash, c.cash, c.card, 0};
                        screen.payment.payment_confirmed = 1;
                    },
                    [&, till_number](Database& connection) {
                        till::SaleScreen& screen = screens[till_number];
                        paid[till_number] = till::store_paid_sale(screen, connection).ok;
                        lines_left[till_number] = screen.销售商品列表框1.row_count();
                    }};
            });
        ASSERT_EQ(overlap.failure, "");

        EXPECT_EQ(static_cast<int>(paid[0]) + static_cast<int>(paid[1]), 1);
        EXPECT_NEAR(num(one("select [帐户金额] from [会员] where " + common::sql_eq(db, "会员编号", member_number))
                            .at("帐户金额")),
                    20, 1e-9);
        EXPECT_EQ(count("客户结帐"), checkouts_before + 1);
        EXPECT_NEAR(stock_total(water), stock_before - c.quantity, 1e-9);
        for (int till_number = 0; till_number < 2; ++till_number)
            if (!paid[till_number]) {
                EXPECT_EQ(lines_left[till_number], 1);
            }
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"储值卡付款金额大于储值卡帐户金额，不能支付！"});
        EXPECT_TRUE(error_dialogs.empty());
    }
}

} // namespace
} // namespace posting_test
