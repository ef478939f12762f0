// The gift redemption on real databases: previews write nothing, the
// redemption deducts once, gift stock shared by two rules, member sign-in,
// and the sales and goods the window refuses.
#include "common/cipher.h"
#include "tests/support/at_once.h"
#include "tests/till/returns/returns_fixture.h"
#include "tests/till/support/serial_draws.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

namespace returns_test {
namespace {

class GiftRedemptionTest : public ReturnsFixture {
protected:
    // Umbrellas for water, left to the redemption window.
    void umbrella_rules(const std::string& gift_stock, int rules) {
        umbrella_with_water();
        run("update [shop_gift] set [销售前台兑换]='N'");
        run("update [shop_num_zp] set [数量]=" + gift_stock);
        for (int i = 1; i < rules; ++i) goods_gift_rule(water, umbrella, "1", "N");
    }
    void points_gift(const char* points, const char* deducted = "Y") {
        insert("member_gift", {{"分类码", "HY01"},
                               {"分类名称", "普通会员"},
                               {"会员等级", "银卡"},
                               {"赠品编号", umbrella.item},
                               {"赠品名称", umbrella.name},
                               {"分仓", db::main_warehouse},
                               {"条形码", umbrella.barcode},
                               {"数量", "1"},
                               {"积分兑换", "Y"},
                               {"需要积分", points},
                               {"扣除积分", deducted}});
    }
    till::GiftScreen loaded(const std::string& sale) {
        till::GiftScreen screen;
        load_gifts(screen, db, sale);
        return screen;
    }
    void sign_in(till::GiftScreen& screen) {
        till::set_gift_member_box(screen, db, true);
        screen.会员编号 = member_number;
        till::sign_in_gift_member(screen, db);
    }
    // Another till returns the whole sale, on a connection and a thread of
    // its own as another machine would, and is done before this one goes on:
    // whether the return was posted.
    bool another_till_returns(const std::string& sale) {
        bool returned = false;
        std::thread other_till([&] {
            platform::db::Database connection;
            if (connection.open(test_db.connection_text())) returned = return_sale(connection, sale);
        });
        other_till.join();
        return returned;
    }
};

TEST_F(GiftRedemptionTest, PreviewsWriteNothingAndTheRedemptionDeductsOnce) {
    umbrella_rules("100", 1);
    points_gift("6");
    points_gift("6");
    const std::string sale = sold({{water, 2}}, true);
    run("update [会员] set [会员积分]=10,[减积分]=0");
    const std::string before = one("select count(*) as [n] from [jcb_shop_zp]").at("n");
    prompts.clear();

    till::GiftScreen screen = loaded(sale);
    EXPECT_EQ(screen.所购商品框1.row_count(), 1);
    EXPECT_EQ(screen.分仓, db::main_warehouse);
    EXPECT_EQ(screen.赠品框.row_count(), 1);   // the goods gift; no member yet
    sign_in(screen);
    sign_in(screen);
    // Goods gift, and one of the two 6-point gifts; the second is refused.
    ASSERT_EQ(screen.赠品框.row_count(), 2);
    EXPECT_EQ(screen.赠品框.cell(0, "备注"), "赠品1");
    EXPECT_TRUE(shown("当前会员积分不足，不能兑换当前赠品[Z1]。"));
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 10);
    EXPECT_EQ(count("会员赠品"), 0);
    EXPECT_EQ(one("select count(*) as [n] from [jcb_shop_zp]").at("n"), before);

    ASSERT_TRUE(till::redeem_gifts(screen, db));
    const Row member = member_row();
    EXPECT_DOUBLE_EQ(num(member.at("会员积分")), 4);
    EXPECT_DOUBLE_EQ(num(member.at("减积分")), 6);
    EXPECT_EQ(member.at("兑换次数"), "1");
    const Row issue = one("select * from [会员赠品]");
    EXPECT_EQ(issue.at("状态"), "已兑换");
    EXPECT_EQ(issue.at("领取方式"), "后台发放");
    EXPECT_EQ(issue.at("凭证单号"), delivery_of(sale));
    EXPECT_EQ(count("商品赠品"), 1);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 98);
    EXPECT_TRUE(screen.销售单编号.empty());   // the window starts afresh

    // The same sale again: both kinds are already redeemed.
    prompts.clear();
    till::GiftScreen again = loaded(sale);
    sign_in(again);
    EXPECT_EQ(again.赠品框.row_count(), 0);
    EXPECT_TRUE(shown("此销售单的会员赠品已经兑换，不能重复兑换！"));
    EXPECT_TRUE(shown("此销售单的商品赠品已经兑换，不能重复兑换！"));
    EXPECT_FALSE(till::redeem_gifts(again, db) && count("会员赠品") != 1);
    EXPECT_EQ(count("会员赠品"), 1);
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 4);
}

// The redemption's gift documents are stored under numbers reserved before
// its transaction: no serial is advanced inside the transaction that writes
// them, so no other till waits on the serial rows meanwhile.
TEST_F(GiftRedemptionTest, ARedemptionDrawsNoNumberInsideItsTransaction) {
    umbrella_rules("100", 1);
    points_gift("6");
    const std::string sale = sold({{water, 1}}, true);
    run("update [会员] set [会员积分]=10");
    const auto serial = [&](const char* form) {
        return std::stoll(common::db_read_field_eq(db, "setup_biaodan", "流水", "表单名称", form));
    };
    const long long member_serial = serial("会员赠品"), goods_serial = serial("商品赠品");
    till::GiftScreen screen = loaded(sale);
    sign_in(screen);
    ASSERT_EQ(screen.赠品框.row_count(), 2);

    const platform::db::StatementCapture capture;
    ASSERT_TRUE(till::redeem_gifts(screen, db));
    const std::vector<std::string> statements = capture.statements();
    EXPECT_EQ(testsupport::writing_transactions(statements), 1);
    EXPECT_EQ(testsupport::serials_drawn_while_writing(statements), std::vector<std::string>{});
    EXPECT_EQ(serial("会员赠品"), member_serial + 1);
    EXPECT_EQ(serial("商品赠品"), goods_serial + 1);
    EXPECT_EQ(count("会员赠品"), 1);
    EXPECT_EQ(count("商品赠品"), 1);
}

TEST_F(GiftRedemptionTest, TwoRulesSharingAShortGiftNeverDriveItBelowZero) {
    umbrella_rules("1", 2);
    const std::string sale = sold({{water, 1}});
    prompts.clear();
    till::GiftScreen screen = loaded(sale);
    EXPECT_EQ(screen.赠品框.row_count(), 1);
    EXPECT_TRUE(shown("当前赠品[Z1]数量不足，不能兑换！"));
    ASSERT_TRUE(till::redeem_gifts(screen, db));
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 0);
    EXPECT_EQ(rows("select * from [商品赠品明细]").size(), 1u);
}

// F5 collects the gifts again from the stock as it is then: a gift another
// till took meanwhile is refused with its message, and nothing is issued.
TEST_F(GiftRedemptionTest, GiftStockTakenMeanwhileIsNotIssued) {
    umbrella_rules("1", 1);
    const std::string sale = sold({{water, 1}});
    till::GiftScreen screen = loaded(sale);
    ASSERT_EQ(screen.赠品框.row_count(), 1);
    run("update [shop_num_zp] set [数量]=0");   // another till took the last one
    prompts.clear();
    till::redeem_gifts(screen, db);
    EXPECT_TRUE(shown("当前赠品[Z1]数量不足，不能兑换！"));
    EXPECT_EQ(count("商品赠品"), 0);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 0);
}

TEST_F(GiftRedemptionTest, CashBackIsShownAndRecordedOnRedemption) {
    umbrella_rules("100", 1);
    const std::string sale = sold({{water, 2}, {crisps, 1}}, true);
    till::GiftScreen screen = loaded(sale);
    sign_in(screen);
    EXPECT_TRUE(screen.返现_visible);
    EXPECT_EQ(screen.销售会员返现, "应返现额：3.00");   // 1.50 for each purchased line
    ASSERT_TRUE(till::redeem_gifts(screen, db));
    const Row collected = one("select * from [客户结帐_fx] where " + common::sql_eq(db, "客户结帐单编号", sale));
    EXPECT_DOUBLE_EQ(num(collected.at("总返现额")), 3);
    EXPECT_EQ(collected.at("状态"), "已领取");
}

TEST_F(GiftRedemptionTest, MemberSignInTable) {
    const std::string sale = sold({{water, 1}});
    const std::string yesterday = common::sql_date_text(common::add_days(common::now_local(), -1));
    const std::string tomorrow = common::sql_date_text(common::add_days(common::now_local(), 1));
    const std::string today = common::sql_date_text(common::now_local());
    const std::string cipher = common::rc4_encrypt_hex("1234", common::text_cipher_key());
    struct Case {
        const char* name;
        std::string update;              // on the member row
        std::optional<std::string> password_typed;   // nullopt: no box expected; "" with cancel below
        bool cancel;
        bool signed_in;
        const char* message;
        const char* status_after;
    };
    const Case cases[] = {
        {"plain", "[会员状态]='正常'", std::nullopt, false, true, "", "正常"},
        {"locked", "[会员状态]='锁定'", std::nullopt, false, false, "该会员帐号已经锁定，不能使用！", "锁定"},
        {"expired", "[会员状态]='正常',[使用期限]='Y',[截止日期]='" + yesterday + "'", std::nullopt, false, false,
         "该会员帐号已经过期，不能使用！", "锁定"},
        {"not yet expired", "[会员状态]='正常',[使用期限]='Y',[截止日期]='" + tomorrow + "'", std::nullopt, false, true,
         "", "正常"},
        // A membership runs to the end of its last day, as at the till.
        {"its last day", "[会员状态]='正常',[使用期限]='Y',[截止日期]='" + today + "'", std::nullopt, false, true, "",
         "正常"},
        {"no limit", "[会员状态]='正常',[使用期限]='N',[截止日期]='" + yesterday + "'", std::nullopt, false, true, "",
         "正常"},
        {"right password", "[会员状态]='正常',[会员密码]='" + cipher + "'", std::string("1234"), false, true, "",
         "正常"},
        {"wrong password", "[会员状态]='正常',[会员密码]='" + cipher + "'", std::string("4321"), false, false,
         "会员帐号密码输入错误，请核对后重新输入！", "正常"},
        {"cancelled password", "[会员状态]='正常',[会员密码]='" + cipher + "'", std::string(), true, false,
         "会员帐号密码输入错误，请核对后重新输入！", "正常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("update [会员] set [使用期限]='',[截止日期]=NULL,[会员密码]=''");
        run("update [会员] set " + c.update);
        till::GiftScreen screen = loaded(sale);
        prompts.clear();
        if (c.cancel) prompts.cancel_input();
        else if (c.password_typed) prompts.answer_text(*c.password_typed);
        sign_in(screen);
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(screen.会员编号.empty(), !c.signed_in);
        if (*c.message) EXPECT_EQ(message_texts(), std::vector<std::string>{c.message});
        else EXPECT_TRUE(prompts.messages().empty());
        EXPECT_EQ(member_row().at("会员状态"), c.status_after);
    }
}

// A number typed into 会员编号 without Enter or F2 is no member: the preview
// shows no member gift or cash-back and F5 refuses with nothing written;
// once the member signs in, F5 redeems and says what to hand over.
TEST_F(GiftRedemptionTest, OnlyASignedInMemberRedeemsAndTheCashierIsToldWhatToHandOver) {
    umbrella_rules("100", 1);
    points_gift("6");
    const std::string sale = sold({{water, 2}, {crisps, 1}}, true);
    run("update [会员] set [会员积分]=10,[减积分]=0");
    run("delete from [客户结帐_fx]");   // no cash-back paid at the till yet
    const std::string stock_rows = one("select count(*) as [n] from [jcb_shop_zp]").at("n");

    till::GiftScreen screen = loaded(sale);
    till::set_gift_member_box(screen, db, true);
    screen.会员编号 = member_number;   // typed, no Enter
    till::evaluate_gifts(screen, db, till::gift_preview);
    ASSERT_EQ(screen.赠品框.row_count(), 1);   // the goods gift only
    EXPECT_EQ(screen.赠品框.cell(0, "商品编号"), umbrella.item);
    EXPECT_FALSE(screen.返现_visible);
    prompts.clear();
    EXPECT_FALSE(till::redeem_gifts(screen, db));
    EXPECT_EQ(message_texts(), std::vector<std::string>{till::member_not_signed_in_message});
    EXPECT_EQ(screen.销售单编号, sale);   // the window keeps the sale
    for (const char* form : {"会员赠品", "商品赠品"}) EXPECT_EQ(count(form), 0) << form;
    EXPECT_EQ(rows("select * from [客户结帐_fx]").size(), 0u);
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 10);
    EXPECT_EQ(one("select count(*) as [n] from [jcb_shop_zp]").at("n"), stock_rows);

    // Another number typed over a signed-in member is no member either.
    till::sign_in_gift_member(screen, db);
    ASSERT_EQ(screen.赠品框.row_count(), 2);
    screen.会员编号 = "M-NOT-SIGNED";
    prompts.clear();
    EXPECT_FALSE(till::redeem_gifts(screen, db));
    EXPECT_EQ(message_texts(), std::vector<std::string>{till::member_not_signed_in_message});
    EXPECT_EQ(count("会员赠品"), 0);

    screen.会员编号 = member_number;
    till::sign_in_gift_member(screen, db);
    prompts.clear();
    ASSERT_TRUE(till::redeem_gifts(screen, db));
    EXPECT_EQ(count("会员赠品"), 1);
    EXPECT_EQ(count("商品赠品"), 1);
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 4);
    ASSERT_EQ(prompts.messages().size(), 1u);
    const std::string told = prompts.messages().front().text;
    EXPECT_EQ(told.rfind("赠品兑换处理完毕！", 0), 0u) << told;
    // The member's umbrella and the water's umbrella, one each.
    std::size_t umbrellas = 0;
    for (std::size_t at = told.find("雨伞[Z1] ×1"); at != std::string::npos; at = told.find("雨伞[Z1] ×1", at + 1))
        ++umbrellas;
    EXPECT_EQ(umbrellas, 2u) << told;
    EXPECT_NE(told.find("应付返现额：3.00元"), std::string::npos) << told;
}

// Every change in the window evaluates the gifts again; a warning comes
// once per loaded sale, and again only when the sale is loaded anew.
TEST_F(GiftRedemptionTest, AWarningIsShownOncePerLoad) {
    umbrella_rules("0", 1);
    points_gift("1000");
    const std::string sale = sold({{water, 2}}, true);
    prompts.clear();
    till::GiftScreen screen = loaded(sale);
    sign_in(screen);
    screen.商品赠品编号 = water.barcode;
    till::add_purchased_goods(screen, db);
    ASSERT_EQ(screen.所购商品框1.row_count(), 2);
    till::delete_purchased_line(screen, db);
    till::set_gift_member_box(screen, db, false);
    sign_in(screen);
    const auto times = [&](const std::string& text) {
        const std::vector<std::string> texts = message_texts();
        return std::count(texts.begin(), texts.end(), text);
    };
    EXPECT_EQ(times("当前赠品[Z1]数量不足，不能兑换！"), 1);
    EXPECT_EQ(times("当前会员积分不足，不能兑换当前赠品[Z1]。"), 1);

    screen.销售单编号 = sale;
    till::load_sale_for_gifts(screen, db);
    EXPECT_EQ(times("当前赠品[Z1]数量不足，不能兑换！"), 2);
}

// Two tills at once, one redeeming the water's umbrella and one returning
// water of the same sale: no sale ends returned with its gift still handed
// out. One of them is refused, or the return came second and took the
// umbrella back.
TEST_F(GiftRedemptionTest, ARedemptionAndAReturnOfTheSameSaleAtOnceNeverKeepAGiftOnAReturnedSale) {
    umbrella_rules("100", 1);
    std::vector<std::string> sales;
    for (int round = 0; round < 4; ++round) sales.push_back(sold({{water, 2}}));
    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    for (const std::string& sale : sales) {
        SCOPED_TRACE(sale);
        const double gifts_before = stock("shop_num_zp", umbrella.item);
        answers.clear();
        bool redeemed = false, returned = false;
        till::GiftScreen gift_screen;
        till::ReturnScreen return_screen;
        // Both wait on the sale's delivery inside their postings before
        // either gets it.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(), delivery_row(sale),
            {{[&](platform::db::Database& connection) { load_gifts(gift_screen, connection, sale); },
              [&](platform::db::Database& connection) { redeemed = till::redeem_gifts(gift_screen, connection); }},
             {[&](platform::db::Database& connection) { load_return(return_screen, connection, sale, "1"); },
              [&](platform::db::Database& connection) {
                  returned = till::post_sales_return(return_screen, connection).ok;
              }}});
        ASSERT_EQ(overlap.failure, "");

        // Either one is refused, or the redemption came first and the return
        // (read after it) took the umbrella back.
        EXPECT_TRUE(redeemed || returned) << testing::PrintToString(answers.messages());
        const std::string delivery = delivery_of(sale);
        const bool has_return =
            !rows("select * from [销售退货] where " + common::sql_eq(db, "销售送货单编号", delivery)).empty();
        const bool has_gift =
            !rows("select * from [商品赠品] where " + common::sql_eq(db, "客户结帐单编号", sale)).empty();
        EXPECT_EQ(has_return, returned);
        EXPECT_EQ(has_gift, redeemed);
        const bool umbrella_out = redeemed && !returned;
        EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gifts_before - (umbrella_out ? 1 : 0));
    }
}

// Answers like every till; the first message after `arm` waits (as a
// cashier reading it) while `meanwhile` runs to its end.
class WaitsOnTheFirstWarning : public EveryTillAgrees {
public:
    void arm(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }
    void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                 bool modal) override {
        EveryTillAgrees::message(text, caption, icon, modal);
        if (std::function<void()> run = std::exchange(meanwhile_, nullptr)) run();
    }

private:
    std::function<void()> meanwhile_;
};

// F5 warns about a gift that ran short; while the cashier reads it, another
// till returns the whole sale. The redemption then issues nothing.
TEST_F(GiftRedemptionTest, ASaleReturnedWhileTheRedemptionWarnsGetsNoGift) {
    umbrella_rules("2", 2);
    const std::string sale = sold({{water, 2}});
    WaitsOnTheFirstWarning answers;
    const platform::ui::PrompterScope scope(answers);
    till::GiftScreen screen = loaded(sale);
    ASSERT_EQ(screen.赠品框.row_count(), 2);
    run("update [shop_num_zp] set [数量]=1");   // another till took one umbrella
    bool returned = false;
    answers.arm([&] { returned = another_till_returns(sale); });
    answers.clear();
    EXPECT_FALSE(till::redeem_gifts(screen, db));
    ASSERT_TRUE(returned) << testing::PrintToString(answers.messages());
    const std::vector<std::string> shown = answers.messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "当前赠品[Z1]数量不足，不能兑换！"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "此销售单已经退货，不能进行赠品兑换！"), 1);
    EXPECT_EQ(count("商品赠品"), 0);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 1);
}

// A points gift that deducts no points still needs the member to hold them:
// F5 warns about a goods gift that ran short, and while the cashier reads
// it another till returns an earlier sale of the member, whose points fall
// below what the gift needs. Checked again under the member's lock, the
// redemption issues nothing.
TEST_F(GiftRedemptionTest, APointsGiftThatDeductsNoPointsIsCheckedAgainUnderTheLock) {
    run("update [会员] set [返]=0");
    // The earlier sale hands the member an umbrella at the till, which names
    // the member its return takes the points back from.
    umbrella_for_members();
    const std::string earlier = sold({{biscuits, 10}}, true);   // 50.00: 5 points
    run("delete from [member_gift]");
    goods_gift_rule(water, umbrella, "1", "N");
    points_gift("6", "N");
    run("update [shop_num_zp] set [数量]=2");
    const std::string sale = sold({{water, 2}}, true);
    run("update [会员] set [会员积分]=10,[减积分]=0");
    WaitsOnTheFirstWarning answers;
    const platform::ui::PrompterScope scope(answers);
    till::GiftScreen screen = loaded(sale);
    sign_in(screen);
    // The member's gift and an umbrella for the water.
    ASSERT_EQ(screen.赠品框.row_count(), 2) << testing::PrintToString(answers.messages());
    run("update [shop_num_zp] set [数量]=1");   // another till took one umbrella
    bool returned = false;
    answers.arm([&] { returned = another_till_returns(earlier); });
    answers.clear();
    EXPECT_FALSE(till::redeem_gifts(screen, db)) << testing::PrintToString(answers.messages());
    ASSERT_TRUE(returned) << testing::PrintToString(answers.messages());
    EXPECT_DOUBLE_EQ(num(member_row().at("会员积分")), 5);
    const std::vector<std::string> shown = answers.messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "当前赠品[Z1]数量不足，不能兑换！"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "当前会员积分不足，不能兑换赠品。"), 1);
    EXPECT_EQ(count("会员赠品"), 1) << "the earlier sale's only";
    EXPECT_EQ(count("商品赠品"), 0);
    // The one umbrella left, and the one the return brought back.
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 2);
    EXPECT_DOUBLE_EQ(num(member_row().at("减积分")), 0);
}

TEST_F(GiftRedemptionTest, ReturnedSalesAndGoodsNotOnTheSaleAreRefused) {
    umbrella_rules("100", 1);
    const std::string sale = sold({{water, 2}});
    till::GiftScreen screen = loaded(sale);
    prompts.clear();
    screen.商品赠品编号 = crisps.barcode;
    till::add_purchased_goods(screen, db);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"当前商品不在此销售单购买中，不能进行赠品兑换！"});
    EXPECT_TRUE(screen.商品赠品编号.empty());

    till::ReturnScreen returned = loaded_return(sale);
    type_quantity(returned, water.item, "1");
    prompts.clear();
    ASSERT_TRUE(till::post_sales_return(returned, db).ok);
    prompts.clear();
    till::GiftScreen after = loaded(sale);
    EXPECT_TRUE(shown("此销售单已经退货，不能进行赠品兑换！"));
    EXPECT_TRUE(after.销售单编号.empty());
    EXPECT_FALSE(till::redeem_gifts(after, db));
    EXPECT_EQ(count("商品赠品"), 0);
}

} // namespace
} // namespace returns_test
