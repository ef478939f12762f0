// Two tills returning parts of one sale at the same moment, each on its own
// connection: the gift the sale handed out comes back once, and neither the
// goods nor the cash-back is taken back more than the sale had.
#include "tests/support/at_once.h"
#include "tests/till/deadlock_partner.h"
#include "tests/till/returns/returns_fixture.h"

#include <atomic>
#include <thread>

namespace returns_test {
namespace {

using TwoTillsReturnTest = ReturnsFixture;

TEST_F(TwoTillsReturnTest, AGiftComesBackOnceWhenTwoTillsReturnPartsOfTheSaleAtOnce) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 4}}, true);
    ASSERT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    ASSERT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 99);

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    bool posted[2] = {false, false};
    till::ReturnScreen screens[2];
    testsupport::run_at_once(test_db.connection_text(), 2, [&](int n) {
        return testsupport::AtOnce{[&, n](platform::db::Database& connection) {
                                       // Each till returns one biscuit of the four, offered the umbrella.
                                       till::ReturnScreen& screen = screens[n];
                                       till::reset_return_window(screen, connection);
                                       screen.销售单编号 = sale;
                                       till::load_sale_for_return(screen, connection);
                                       for (int row = 0; row < screen.框.row_count(); ++row)
                                           screen.框.set_cell(row, "数量", "1");
                                   },
                                   [&, n](platform::db::Database& connection) {
                                       posted[n] = till::post_sales_return(screens[n], connection).ok;
                                   }};
    });

    EXPECT_TRUE(posted[0] && posted[1]) << testing::PrintToString(answers.messages());
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 100);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_zp] where [入库数量]>0").size(), 1u);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 98);
}

// Another till holds the water's stock row and then asks for the sale's
// checkout row, which this till's return has just locked: the server ends
// the return's transaction to break the deadlock. The return is tried again
// from what the cashier had on screen; it is stored once, with its refund
// booked once, and the cashier sees only its closing message.
TEST_F(TwoTillsReturnTest, AReturnEndedAsADeadlockVictimIsTriedAgain) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    const std::string sale = sold({{water, 2}});
    ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));
    till::ReturnScreen screen = loaded_return(sale);
    type_quantity(screen, water.item, "1");
    const double water_before = stock("shop_num_hp", water.item);
    prompts.clear();
    testsupport::DeadlockPartner partner(
        test_db.connection_text(), "select [ID] from [shop_num_hp] where " + common::sql_eq(db, "商品编号", water.item),
        "select [ID] from [客户结帐] where " + common::sql_eq(db, "客户结帐单编号", sale));
    ASSERT_TRUE(partner.holding()) << partner.error();
    const till::ReturnPosting posted = till::post_sales_return(screen, db);
    EXPECT_TRUE(posted.ok);
    EXPECT_TRUE(partner.finish()) << partner.error();
    EXPECT_TRUE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));

    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    ASSERT_EQ(message_texts().size(), 1u) << testing::PrintToString(message_texts());
    EXPECT_EQ(message_texts().front(), "客户退货操作处理完毕！\r\n实际应付退货帐款：2.50元");
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", water.item), water_before + 1);
    const Row refund = one("select * from [客户结帐] where [结帐类型]='销售退货'");
    EXPECT_DOUBLE_EQ(num(refund.at("实付帐款")), 2.5);
    EXPECT_EQ(
        rows("select * from [客户结帐_tk] where " + common::sql_eq(db, "客户结帐单编号", refund.at("客户结帐单编号")))
            .size(),
        1u);
}

// One till pays sales of three goods while another returns earlier sales of
// the same goods, each on its own connection. Both take the goods' stock
// rows the one way (by [ID], in [ID] order), so the server never has to end
// either as a deadlock victim, and every pay and every return goes through.
TEST_F(TwoTillsReturnTest, PaysAndReturnsOfTheSameGoodsNeverDeadlock) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    constexpr int rounds = 8;
    std::vector<std::string> sales;
    for (int n = 0; n < rounds; ++n) sales.push_back(sold({{water, 1}, {crisps, 1}, {biscuits, 1}}));
    // The pays' lines in both orders, paid in cash as the payment window
    // leaves it for the pay command.
    std::vector<till::SaleScreen> screens;
    for (int n = 0; n < rounds; ++n) {
        till::SaleScreen& screen = screens.emplace_back(n % 2 == 0 ? sale({{water, 1}, {crisps, 1}, {biscuits, 1}})
                                                                   : sale({{biscuits, 1}, {crisps, 1}, {water, 1}}));
        screen.payment.payment_method = "现金";
        screen.payment.receivable_total = screen.合计金额;
        screen.payment.tendered_amount = screen.合计金额;
        screen.payment.change_amount = "0.00";
        screen.payment.payment_confirmed = 1;
    }
    const double water_before = stock("shop_num_hp", water.item);

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    std::atomic<int> returned{0}, paid{0};
    testsupport::run_at_once(test_db.connection_text(),
                             {testsupport::AtOnce{{},
                                                  [&](platform::db::Database& connection) {
                                                      for (const std::string& number : sales) {
                                                          till::ReturnScreen screen;
                                                          till::reset_return_window(screen, connection);
                                                          screen.销售单编号 = number;
                                                          till::load_sale_for_return(screen, connection);
                                                          for (int row = 0; row < screen.框.row_count(); ++row)
                                                              screen.框.set_cell(row, "数量", "1");
                                                          if (till::post_sales_return(screen, connection).ok)
                                                              ++returned;
                                                      }
                                                  }},
                              testsupport::AtOnce{{}, [&](platform::db::Database& connection) {
                                                      for (till::SaleScreen& screen : screens)
                                                          if (till::store_paid_sale(screen, connection).ok) ++paid;
                                                  }}});

    EXPECT_EQ(returned.load(), rounds);
    EXPECT_EQ(paid.load(), rounds);
    EXPECT_FALSE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", water.item), water_before);
}

// One till pays members' sales that each hand out an umbrella while another
// returns earlier such sales, putting their umbrellas back: both take the
// gift stock's row the one way every stock row is taken, so each gift
// leaves and comes back exactly once and neither till is turned away.
TEST_F(TwoTillsReturnTest, PaysAndReturnsOfTheSameGiftTakeItsStockRowTheOneWay) {
    umbrella_for_members();
    constexpr int rounds = 6;
    std::vector<std::string> sales;
    for (int n = 0; n < rounds; ++n) sales.push_back(sold({{biscuits, 1}}, true));
    ASSERT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100 - rounds);
    std::vector<till::SaleScreen> screens;
    for (int n = 0; n < rounds; ++n) {
        till::SaleScreen& screen = screens.emplace_back(sale({{biscuits, 1}}));
        attach_member(screen);
        screen.payment.payment_method = "现金";
        screen.payment.receivable_total = screen.合计金额;
        screen.payment.tendered_amount = screen.合计金额;
        screen.payment.change_amount = "0.00";
        screen.payment.payment_confirmed = 1;
    }

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    std::atomic<int> returned{0}, paid{0};
    testsupport::run_at_once(test_db.connection_text(),
                             {testsupport::AtOnce{{},
                                                  [&](platform::db::Database& connection) {
                                                      for (const std::string& number : sales) {
                                                          till::ReturnScreen screen;
                                                          till::reset_return_window(screen, connection);
                                                          screen.销售单编号 = number;
                                                          till::load_sale_for_return(screen, connection);
                                                          if (till::post_sales_return(screen, connection).ok)
                                                              ++returned;
                                                      }
                                                  }},
                              testsupport::AtOnce{{}, [&](platform::db::Database& connection) {
                                                      for (till::SaleScreen& screen : screens)
                                                          if (till::store_paid_sale(screen, connection).ok) ++paid;
                                                  }}});

    EXPECT_EQ(returned.load(), rounds) << testing::PrintToString(answers.messages());
    EXPECT_EQ(paid.load(), rounds);
    EXPECT_FALSE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    // Every sale before the race gave its umbrella back, every sale in it took one.
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100 - rounds);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_zp] where [入库数量]>0").size(), static_cast<std::size_t>(rounds));
}

} // namespace
} // namespace returns_test
