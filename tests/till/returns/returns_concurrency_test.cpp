// Two tills returning parts of one sale at the same moment, each on its own
// connection: the gift the sale handed out comes back once, and neither the
// goods nor the cash-back is taken back more than the sale had.
#include "tests/support/at_once.h"
#include "tests/till/deadlock_partner.h"
#include "tests/till/posting/paying.h"
#include "tests/till/returns/returns_fixture.h"

#include <algorithm>
#include <functional>

namespace returns_test {
namespace {

class TwoTillsReturnTest : public ReturnsFixture {
protected:
    // What each of two tills got through, or why they were not seen at once.
    struct Through {
        int returned = 0;
        int other = 0;
        std::string failure;
    };

    // One till returns the sales one after the other (`quantity` of each
    // row, else every row) while another does `other` `times` times (the
    // n-th from 0), each on a connection of its own; both are seen waiting
    // for the rows `held` reads inside their first posting before either
    // gets them.
    Through returns_alongside(const std::vector<std::string>& sales, const std::string& quantity,
                              const std::string& held, int times,
                              const std::function<bool(platform::db::Database&, int)>& other) {
        Through through;
        through.failure = testsupport::run_overlapping(test_db.connection_text(), held,
                                                       {{{},
                                                         [&](platform::db::Database& connection) {
                                                             for (const std::string& number : sales)
                                                                 if (return_sale(connection, number, quantity))
                                                                     ++through.returned;
                                                         }},
                                                        {{},
                                                         [&](platform::db::Database& connection) {
                                                             for (int n = 0; n < times; ++n)
                                                                 if (other(connection, n)) ++through.other;
                                                         }}})
                              .failure;
        return through;
    }
};

// Each till returns one biscuit of the four, offered the umbrella; both
// wait on the sale's delivery inside their returns before either gets it.
// The umbrella comes back with the first; the second was offered a gift
// that is no longer out, so it is refused with nothing written, and read
// again it returns its biscuit without the umbrella.
TEST_F(TwoTillsReturnTest, AGiftComesBackOnceWhenTwoTillsReturnPartsOfTheSaleAtOnce) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 4}}, true);
    ASSERT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    ASSERT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 99);

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    bool posted[2] = {false, false};
    till::ReturnScreen screens[2];
    const testsupport::Overlap overlap =
        testsupport::run_overlapping(test_db.connection_text(), delivery_row(sale), 2, [&](int n) {
            return testsupport::AtOnce{
                [&, n](platform::db::Database& connection) { load_return(screens[n], connection, sale, "1"); },
                [&, n](platform::db::Database& connection) {
                    posted[n] = till::post_sales_return(screens[n], connection).ok;
                }};
        });
    ASSERT_EQ(overlap.failure, "");

    const std::vector<std::string> told = answers.messages();
    if (!(posted[0] && posted[1])) {
        // Seen at once (always, where the engine lets the two meet in their
        // transactions): the second is refused and wrote nothing.
        EXPECT_TRUE(posted[0] || posted[1]) << testing::PrintToString(told);
        EXPECT_NE(std::find(told.begin(), told.end(), "此销售单的赠品刚刚有了变动，请在销售单号中按回车重新读取！"),
                  told.end())
            << testing::PrintToString(told);
        EXPECT_EQ(count("销售退货"), 1);
        EXPECT_TRUE(return_sale(db, sale, "1")) << testing::PrintToString(answers.messages());
    } else {
        EXPECT_EQ(db.engine(), platform::db::Engine::SQLite);
    }
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 100);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_zp] where [入库数量]>0").size(), 1u);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 98);
}

// Takes the cash-back every return proposes and no gift back, from any
// thread; messages are kept.
class TakesTheProposal : public EveryTillAgrees {
public:
    bool question_ok_cancel(const std::string&, const std::string&, bool) override { return false; }
    std::optional<double> input_number(const std::string&, const std::string&, const std::string& initial,
                                       bool) override {
        return platform::text::to_number(initial);
    }
};

// A member's sale of 4 waters and crisps (18.00) collected 3.00 cash-back
// under a 信用额度 of 15. Two tills each return one water at once: either
// alone leaves the sale above 15 and proposes nothing, both together leave
// it below, so 3.00 is due. What each proposed is worked out again under
// the locks from the record and what is left: the second is refused with
// nothing written, and read again it takes back the 3.00.
TEST_F(TwoTillsReturnTest, TwoReturnsAtOnceTakeBackTheCashBackTheirLinesTogetherNoLongerEarn) {
    umbrella_for_members();   // handed out at the till: the cash-back is too
    run("update [会员] set [返]=1.5,[信用额度]=15");
    TakesTheProposal answers;
    const platform::ui::PrompterScope scope(answers);
    // What the returns of the sale took back of its cash-back.
    const auto taken_back = [&](const std::string& sale) {
        return num(one("select sum([应收金额]) as [n] from [客户结帐_skxm] where " +
                       common::sql_eq(db, "应收款项", "退销售已返现款") + " and " +
                       common::sql_eq(db, "摘要", "销售结帐单编号：" + sale))
                       .at("n"));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string sale = sold({{water, 4}, {crisps, 1}}, true);
        ASSERT_DOUBLE_EQ(num(one("select sum([总返现额]) as [n] from [客户结帐_fx] where " +
                                 common::sql_eq(db, "客户结帐单编号", sale))
                                 .at("n")),
                         3);
        const long long returns_before = count("销售退货");
        answers.clear();
        bool posted[2] = {false, false};
        till::ReturnScreen screens[2];
        const testsupport::Overlap overlap =
            testsupport::run_overlapping(test_db.connection_text(), delivery_row(sale), 2, [&](int n) {
                return testsupport::AtOnce{[&, n](platform::db::Database& connection) {
                                               load_return(screens[n], connection, sale);
                                               // One water, the crisps kept.
                                               for (int row = screens[n].框.row_count() - 1; row >= 0; --row)
                                                   if (screens[n].框.cell(row, "商品编号") != water.item)
                                                       screens[n].框.remove_row(row);
                                               screens[n].框.set_cell(0, "数量", "1");
                                           },
                                           [&, n](platform::db::Database& connection) {
                                               posted[n] = till::post_sales_return(screens[n], connection).ok;
                                           }};
            });
        ASSERT_EQ(overlap.failure, "");
        const std::vector<std::string> told = answers.messages();
        if (!(posted[0] && posted[1])) {
            EXPECT_TRUE(posted[0] || posted[1]) << testing::PrintToString(told);
            EXPECT_NE(std::find(told.begin(), told.end(),
                                "此销售单的返现或抹零刚刚已被其他退货退回，请在销售单号中按回车重新读取！"),
                      told.end())
                << testing::PrintToString(told);
            EXPECT_EQ(count("销售退货"), returns_before + 1);
            EXPECT_DOUBLE_EQ(taken_back(sale), 0);
            // The refused till reads the sale again and returns its water.
            till::ReturnScreen& again = screens[posted[0] ? 1 : 0];
            load_return(again, db, sale);
            for (int row = again.框.row_count() - 1; row >= 0; --row)
                if (again.框.cell(row, "商品编号") != water.item) again.框.remove_row(row);
            again.框.set_cell(0, "数量", "1");
            EXPECT_TRUE(till::post_sales_return(again, db).ok) << testing::PrintToString(answers.messages());
        } else {
            // Only where the two cannot meet inside their transactions.
            EXPECT_EQ(db.engine(), platform::db::Engine::SQLite);
        }
        EXPECT_EQ(count("销售退货"), returns_before + 2);
        EXPECT_DOUBLE_EQ(taken_back(sale), 3);
    }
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
    // The pays' lines in both orders, paid in cash.
    std::vector<till::SaleScreen> screens;
    for (int n = 0; n < rounds; ++n)
        screens.push_back(n % 2 == 0 ? sale({{water, 1}, {crisps, 1}, {biscuits, 1}})
                                     : sale({{biscuits, 1}, {crisps, 1}, {water, 1}}));
    const double water_before = stock("shop_num_hp", water.item);

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    const Through through = returns_alongside(
        sales, "1", stock_rows("shop_num_hp", {water.item, crisps.item, biscuits.item}), rounds,
        [&](platform::db::Database& connection, int n) { return paying::pay_in_cash(screens[n], connection).ok; });
    ASSERT_EQ(through.failure, "");

    EXPECT_EQ(through.returned, rounds);
    EXPECT_EQ(through.other, rounds);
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
    for (int n = 0; n < rounds; ++n) attach_member(screens.emplace_back(sale({{biscuits, 1}})));

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    const Through through = returns_alongside(
        sales, "", stock_rows("shop_num_zp", {umbrella.item}), rounds,
        [&](platform::db::Database& connection, int n) { return paying::pay_in_cash(screens[n], connection).ok; });
    ASSERT_EQ(through.failure, "");

    EXPECT_EQ(through.returned, rounds) << testing::PrintToString(answers.messages());
    EXPECT_EQ(through.other, rounds);
    EXPECT_FALSE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    // Every sale before the race gave its umbrella back, every sale in it took one.
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100 - rounds);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_zp] where [入库数量]>0").size(), static_cast<std::size_t>(rounds));
}

// Another till's return holds a gift's goods row and then asks for its
// gift row, the order every posting takes them in, while this till pays a
// sale that hands the gift out or redeems it: this till waits for the goods
// row before it takes the gift row, so the two never hold what the other
// waits for and the server never ends either as a deadlock victim, whether
// the shop lets the goods stock go below zero or not.
TEST_F(TwoTillsReturnTest, APayOrARedemptionTakesTheGiftsRowsInTheReturnsOrder) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    umbrella_for_members();
    goods_gift_rule(crisps, umbrella, "1", "N");
    struct Case {
        const char* name;
        const char* negative_stock; // neinavsale
        bool redemption; // else a member's pay
    };
    const Case cases[] = {
        {"pay, negative stock allowed", "1", false},
        {"pay, negative stock forbidden", "0", false},
        {"redemption, negative stock allowed", "1", true},
        {"redemption, negative stock forbidden", "0", true},
    };
    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sysset("possale", "neinavsale", c.negative_stock);
        till::load_receipt_settings(db);
        till::SaleScreen pay = sale({{biscuits, 1}});
        attach_member(pay);
        till::GiftScreen redemption;
        load_gifts(redemption, db, sold({{crisps, 1}}));
        ASSERT_EQ(redemption.赠品框.row_count(), 1);
        const double gifts_before = stock("shop_num_zp", umbrella.item);

        testsupport::DeadlockPartner returning(
            test_db.connection_text(),
            "select [ID] from [shop_num_hp] where " + common::sql_eq(db, "商品编号", umbrella.item),
            "select [ID] from [shop_num_zp] where " + common::sql_eq(db, "商品编号", umbrella.item));
        ASSERT_TRUE(returning.holding()) << returning.error();
        if (c.redemption) {
            EXPECT_TRUE(till::redeem_gifts(redemption, db)) << testing::PrintToString(answers.messages());
        } else {
            EXPECT_TRUE(paying::pay_in_cash(pay, db).ok) << testing::PrintToString(answers.messages());
        }
        EXPECT_TRUE(returning.finish()) << returning.error();
        EXPECT_FALSE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gifts_before - 1);
    }
}

// A gift redeemed at one till while another takes the same gift back with a
// return: the redemption takes the gift's goods row before its gift row, as
// the return does, so neither is ended as a deadlock victim, whether the
// shop lets the goods stock go below zero or not.
TEST_F(TwoTillsReturnTest, RedemptionsAndReturnsOfTheSameGiftNeverDeadlock) {
    umbrella_for_members(); // handed out at the till with members' sales
    // Crisps earn the umbrella too, handed out in the redemption window.
    goods_gift_rule(crisps, umbrella, "1", "N");
    constexpr int rounds = 6;
    for (const char* negative_stock : {"0", "1"}) {
        SCOPED_TRACE(std::string("neinavsale ") + negative_stock);
        sysset("possale", "neinavsale", negative_stock);
        till::load_receipt_settings(db);
        std::vector<std::string> returns, redemptions;
        for (int n = 0; n < rounds; ++n) {
            returns.push_back(sold({{biscuits, 1}}, true));
            redemptions.push_back(sold({{crisps, 1}}));
        }
        const double gifts_before = stock("shop_num_zp", umbrella.item);

        EveryTillAgrees answers;
        const platform::ui::PrompterScope scope(answers);
        const Through through = returns_alongside(
            returns, "", stock_rows("shop_num_zp", {umbrella.item}), rounds,
            [&](platform::db::Database& connection, int n) { return redeem_sale(connection, redemptions[n]); });
        ASSERT_EQ(through.failure, "");

        EXPECT_EQ(through.returned, rounds) << testing::PrintToString(answers.messages());
        EXPECT_EQ(through.other, rounds) << testing::PrintToString(answers.messages());
        EXPECT_FALSE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        // Each return put one back, each redemption took one.
        EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gifts_before);
    }
}

} // namespace
} // namespace returns_test
