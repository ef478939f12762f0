// Gifts handed out at the till after a sale and the member's cash-back, on
// real databases.
#include "tests/till/posting/rewards/rewards_fixture.h"
#include "tests/till/support/serial_draws.h"
#include "till/posting/member_rewards.h"

#include <algorithm>

namespace rewards_test {
namespace {

// The warning shown when the umbrella gift, Z1 in the issue lines below, is short; a refused rule
// shows it once.
const std::string short_of_umbrellas = "当前赠品[Z1]数量不足，不能兑换！";

class FrontDeskGifts : public RewardsFixture {
protected:
    // Seeded into the database in SetUp; member_sale attaches it to a sale.
    MemberSeed member;

    void SetUp() override {
        RewardsFixture::SetUp();
        // Stops when the base fixture has already failed, so no member is added to a half-built
        // database.
        if (HasFatalFailure()) return;
        add_member(member);
    }

    till::SaleScreen member_sale(const std::vector<std::pair<Goods, double>>& lines) {
        till::SaleScreen screen = sale(lines);
        attach(screen, member);
        return screen;
    }
};

// Each case sets one umbrella gift-stock level against a member rule that hands out 2.
struct StockCase {
    const char* name;
    const char* stock;
    bool handed_out;
};
// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const StockCase& c, std::ostream* os) { *os << c.name; }

class GiftStockCheck : public FrontDeskGifts, public ::testing::WithParamInterface<StockCase> {};

TEST_P(GiftStockCheck, HandsOutAGiftOnlyWhileTheGiftStockHoldsIt) {
    const StockCase& c = GetParam();
    GiftRule rule;
    rule.quantity = "2";
    member_gift(rule);
    gift_stock(umbrella, c.stock);

    till::SaleScreen screen = member_sale({{crisps, 1}});
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;

    const Row after = member_row();
    // Worked: the count starts at 4 (a sale with no attached member leaves it at 4, as a test
    // below shows) and the sale makes it 5.
    EXPECT_EQ(after.at("消费次数"), "5");   // the sale is counted either way
    if (c.handed_out) {
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(result.member_gift_issue.empty());
        EXPECT_NEAR(gift_stock_of(umbrella), num(c.stock) - 2, 1e-9);
        // 兑换次数 rises from 1 to 2 only when the gift went out; a refusal leaves it at 1.
        EXPECT_EQ(after.at("兑换次数"), "2");
        EXPECT_EQ(result.gift_collection_height, std::optional<int>(till::gift_collection_list_height));
    } else {
        EXPECT_EQ(messages(), std::vector<std::string>{short_of_umbrellas});
        EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Warning);
        EXPECT_TRUE(result.member_gift_issue.empty());
        EXPECT_TRUE(table("会员赠品").empty());
        // A refusal writes no issue, leaves the gift stock as it was, and leaves the
        // collected-gifts list empty.
        EXPECT_NEAR(gift_stock_of(umbrella), num(c.stock), 1e-9);
        EXPECT_EQ(after.at("兑换次数"), "1");
        EXPECT_EQ(screen.赠品领取列表框1.row_count(), 0);
    }
}

// noStockRow passes "0" as the stock level. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Stock, GiftStockCheck,
                         ::testing::Values(StockCase{"exactlyEnough", "2", true}, StockCase{"oneShort", "1", false},
                                           StockCase{"noStockRow", "0", false}),
                         [](const ::testing::TestParamInfo<StockCase>& info) { return std::string(info.param.name); });

TEST_F(FrontDeskGifts, StockChecksCountWhatTheSameSaleAlreadyGave) {
    GiftRule by_level;
    by_level.quantity = "2";
    member_gift(by_level);
    GiftRule in_person = by_level;   // the same gift for the member in person
    // The second rule names the same gift for this member in person, with no level.
    in_person.member = member.number;
    in_person.member_name = member.name;
    in_person.level = "";
    member_gift(in_person);
    GiftRule with_crisps;
    // A goods gift on crisps with the rule's default gift, which draws on the same umbrella stock.
    shop_gift(crisps, with_crisps);
    gift_stock(umbrella, "3");

    till::SaleScreen screen = member_sale({{crisps, 1}});
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;

    // 3 in stock: the first rule takes 2, so the second (not yet posted) finds
    // 1 and is refused; the goods gift then finds the 1 the issue left.
    EXPECT_EQ(messages(), std::vector<std::string>{short_of_umbrellas});
    EXPECT_EQ(table("会员赠品明细").size(), 1u);
    EXPECT_EQ(result.goods_gift_issues.size(), 1u);
    // Worked: 3 - 2 for the member issue - 1 for the goods issue = 0.
    EXPECT_NEAR(gift_stock_of(umbrella), 0, 1e-9);
}

TEST_F(FrontDeskGifts, TheCashierIsToldOnlyOnceTheTransactionHasEnded) {
    // A box that waited for a person inside the transaction would hold the
    // member's and the gift stock's row locks until someone clicked OK.
    run("update [会员] set [会员积分]='0'");
    GiftRule points_gift;
    points_gift.gift = cup;
    points_gift.needs_points = "Y";
    points_gift.points = "1";
    points_gift.deduct = "Y";
    member_gift(points_gift);
    gift_stock(cup, "5");

    // Records, for each message box, whether the database was inside a transaction at that moment.
    struct Watching : platform::ui::ScriptedPrompter {
        Database* db = nullptr;
        std::vector<bool> in_transaction;
        void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                     bool topmost) override {
            in_transaction.push_back(db->in_transaction());
            ScriptedPrompter::message(text, caption, icon, topmost);
        }
    } watching;
    watching.db = &db;
    const platform::ui::PrompterScope scope{watching};

    till::SaleScreen screen = member_sale({{crisps, 1}});
    ASSERT_TRUE(pay(screen).ok);
    // Exactly one box is shown, the points shortage (balance 0, 1 needed), and it comes after the
    // transaction ended.
    EXPECT_EQ(watching.in_transaction, std::vector<bool>{false});
}

TEST_F(FrontDeskGifts, PointsGiftsSpendTheRunningBalance) {
    run("update [会员] set [会员积分]='100'");
    GiftRule exact;
    exact.gift = umbrella;
    exact.needs_points = "Y";
    exact.points = "100";
    exact.deduct = "Y";
    member_gift(exact);
    GiftRule another = exact;
    another.gift = cup;
    another.points = "1";
    member_gift(another);
    gift_stock(umbrella, "5");
    gift_stock(cup, "5");

    till::SaleScreen screen = member_sale({{crisps, 1}});
    ASSERT_TRUE(pay(screen).ok);

    // Worked: the umbrella rule deducts 100 of 100, leaving 0. The cup rule then needs 1 and is
    // refused with the Z2 message. 减积分 totals 100 and the cup stock stays at 5.
    EXPECT_EQ(messages(), std::vector<std::string>{"当前会员积分不足，不能兑换当前赠品[Z2]。"});
    const Row after = member_row();
    EXPECT_NEAR(num(after.at("会员积分")), 0, 1e-9);
    EXPECT_NEAR(num(after.at("减积分")), 100, 1e-9);
    EXPECT_NEAR(gift_stock_of(cup), 5, 1e-9);
    ASSERT_EQ(table("会员赠品明细").size(), 1u);
    EXPECT_EQ(table("会员赠品明细").front().at("商品编号"), "Z1");
}

TEST_F(FrontDeskGifts, APointsGiftThatDoesNotDeductOnlyNeedsTheBalance) {
    run("update [会员] set [会员积分]='30'");
    GiftRule rule;
    rule.needs_points = "Y";
    rule.points = "30";
    member_gift(rule);
    gift_stock(umbrella, "5");

    till::SaleScreen screen = member_sale({{crisps, 1}});
    ASSERT_TRUE(pay(screen).ok);

    // The rule needs 30 and the member holds 30, so the gift goes out without anything being
    // deducted; the umbrella stock goes from 5 to 4.
    EXPECT_TRUE(messages().empty());
    EXPECT_NEAR(num(member_row().at("会员积分")), 30, 1e-9);
    EXPECT_NEAR(num(member_row().at("减积分")), 0, 1e-9);
    EXPECT_NEAR(gift_stock_of(umbrella), 4, 1e-9);
}

TEST_F(FrontDeskGifts, PostsTheMemberIssueAndTakesItsGiftsOutOfBothStocks) {
    GiftRule umbrellas;
    umbrellas.quantity = "2";
    member_gift(umbrellas);
    GiftRule cups;
    cups.gift = cup;
    member_gift(cups);
    GiftRule later;   // redeemed in the gift-redemption window, not here
    later.gift = towel;
    later.front_desk = "";
    member_gift(later);
    // This towel rule is tied to a level the member does not have, so it is not applied.
    GiftRule other_level;
    other_level.gift = towel;
    other_level.level = "金卡";
    member_gift(other_level);
    // Each gift starts with 10 in gift stock.
    for (const Goods* g : {&umbrella, &cup, &towel}) gift_stock(*g, "10");

    till::SaleScreen screen = member_sale({{crisps, 1}});
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;

    // The single member issue is tied to the checkout both as its checkout number and as its
    // voucher.
    const Row issue = one("select * from [会员赠品]");
    EXPECT_EQ(issue.at("会员赠品领取单编号"), result.member_gift_issue);
    EXPECT_EQ(issue.at("客户结帐单编号"), paid.posting.checkout_number);
    EXPECT_EQ(issue.at("凭证单号"), paid.posting.checkout_number);
    EXPECT_EQ(issue.at("结帐状态"), "已结帐");
    EXPECT_EQ(issue.at("结帐类型"), "销售商品");
    EXPECT_EQ(issue.at("领取方式"), "前台发放");
    EXPECT_EQ(issue.at("状态"), "已兑换");
    EXPECT_EQ(issue.at("分类码"), "HY01");
    EXPECT_EQ(issue.at("会员编号"), "M001");
    EXPECT_EQ(issue.at("经办人"), db::cashier_login);

    const std::vector<Row> lines = table("会员赠品明细");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("商品编号"), "Z1");
    EXPECT_NEAR(num(lines[0].at("数量")), 2, 1e-9);
    EXPECT_EQ(lines[1].at("商品编号"), "Z2");

    // Worked: umbrellas 10 - 2 = 8 and cups 10 - 1 = 9 in gift stock. The goods stock drops by the
    // same 2 and 1, to 48 and 49. Towels stay untouched.
    EXPECT_NEAR(gift_stock_of(umbrella), 8, 1e-9);
    EXPECT_NEAR(gift_stock_of(cup), 9, 1e-9);
    EXPECT_NEAR(gift_stock_of(towel), 10, 1e-9);
    EXPECT_NEAR(goods_stock_of(umbrella), 48, 1e-9);
    EXPECT_NEAR(goods_stock_of(cup), 49, 1e-9);
    // Each of the two ledgers gets one outflow row per issued gift, filed under the issue number.
    for (const char* ledger : {"jcb_shop_zp", "jcb_shop_hp"}) {
        const std::vector<Row> moved = table(ledger, common::sql_eq(db, "流水号", result.member_gift_issue));
        ASSERT_EQ(moved.size(), 2u) << ledger;
        EXPECT_EQ(moved[0].at("流水类型"), "出库");
        EXPECT_EQ(moved[0].at("摘要"), "前台发放M001");
    }

    EXPECT_EQ(member_row().at("兑换次数"), "2");
    // The pending gift list is emptied, and the collected list gets one row per gift, labelled 赠品1
    // and 赠品2 in order.
    EXPECT_EQ(screen.赠品列表框1.row_count(), 0);
    ASSERT_EQ(screen.赠品领取列表框1.row_count(), 2);
    EXPECT_EQ(screen.赠品领取列表框1.cell(0, "备注"), "赠品1");
    EXPECT_EQ(screen.赠品领取列表框1.cell(1, "备注"), "赠品2");
    EXPECT_EQ(screen.赠品领取列表框1.cell(1, "商品名称"), "水杯");
}

TEST_F(FrontDeskGifts, GoodsGiftsOnTwoLinesPostTwoIssues) {
    GiftRule umbrellas;
    shop_gift(water, umbrellas);
    GiftRule cups;
    cups.gift = cup;
    cups.quantity = "3";
    shop_gift(biscuits, cups);
    gift_stock(umbrella, "10");
    gift_stock(cup, "10");

    // With no member, only goods rules apply. Crisps has no rule, so the water and biscuits lines
    // each post one issue.
    till::SaleScreen screen = sale({{water, 1}, {crisps, 1}, {biscuits, 2}});   // no member
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;

    ASSERT_EQ(result.goods_gift_issues.size(), 2u);
    EXPECT_NE(result.goods_gift_issues[0], result.goods_gift_issues[1]);
    const std::vector<Row> issues = table("商品赠品");
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].at("商品编号"), "A");
    EXPECT_EQ(issues[0].at("商品名称"), "矿泉水");
    EXPECT_EQ(issues[0].at("分仓"), db::main_warehouse);
    EXPECT_EQ(issues[1].at("商品编号"), "C");
    EXPECT_EQ(issues[1].at("状态"), "已兑换");
    const std::vector<Row> second_lines =
        table("商品赠品明细", common::sql_eq(db, "商品赠品领取单编号", result.goods_gift_issues[1]));
    ASSERT_EQ(second_lines.size(), 1u);
    EXPECT_EQ(second_lines[0].at("商品编号"), "Z2");
    EXPECT_EQ(one("select * from [jcb_shop_zp] where " + common::sql_eq(db, "流水号", result.goods_gift_issues[1]))
                  .at("摘要"),
              "前台发放C");

    // Worked: umbrellas 10 - 1 = 9 and cups 10 - 3 = 7.
    EXPECT_NEAR(gift_stock_of(umbrella), 9, 1e-9);
    EXPECT_NEAR(gift_stock_of(cup), 7, 1e-9);
    EXPECT_TRUE(table("会员赠品").empty());
    // With no member there is no member issue and no cash-back row.
    EXPECT_TRUE(table("客户结帐_fx").empty());
    EXPECT_EQ(screen.赠品列表框1.row_count(), 0);
    EXPECT_EQ(screen.赠品领取列表框1.row_count(), 2);
    EXPECT_EQ(screen.赠品领取列表框1.cell(1, "备注"), "赠品2");
}

// The gift issues a pay hands out are stored under numbers reserved with
// the sale's, before its transaction: no serial is advanced inside the
// transaction that writes the sale (it would hold every other till's
// numbers of the form until the sale commits). A line whose rule hands out
// nothing (its gift is out of stock) leaves the number reserved for it
// unused, a gap, as a failed posting does.
TEST_F(FrontDeskGifts, APayDrawsNoNumberInsideItsTransaction) {
    GiftRule umbrellas;
    member_gift(umbrellas);
    shop_gift(crisps, umbrellas);
    GiftRule cups;
    cups.gift = cup;
    shop_gift(biscuits, cups);   // no cups in stock
    gift_stock(umbrella, "10");
    // Reads a form's current serial from setup_biaodan, so the serials before and after the pay
    // can be compared.
    const auto serial = [&](const char* form) {
        return std::stoll(common::db_read_field_eq(db, "setup_biaodan", "流水", "表单名称", form));
    };
    const long long member_serial = serial("会员赠品"), goods_serial = serial("商品赠品");

    till::SaleScreen screen = member_sale({{crisps, 1}, {biscuits, 1}, {water, 1}});
    // Records every statement the pay sends, so the transaction boundaries can be examined
    // afterwards.
    const platform::db::StatementCapture capture;
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);

    const std::vector<std::string> statements = capture.statements();
    // Exactly one writing transaction runs, and no serial is drawn while it is open.
    EXPECT_EQ(testsupport::writing_transactions(statements), 1);
    EXPECT_EQ(testsupport::serials_drawn_while_writing(statements), std::vector<std::string>{});
    EXPECT_EQ(messages(), std::vector<std::string>{"当前赠品[Z2]数量不足，不能兑换！"});
    ASSERT_FALSE(paid.rewards.member_gift_issue.empty());
    ASSERT_EQ(paid.rewards.goods_gift_issues.size(), 1u);
    EXPECT_EQ(table("会员赠品").size(), 1u);
    EXPECT_EQ(table("商品赠品").at(0).at("商品编号"), crisps.item);
    EXPECT_EQ(serial("会员赠品"), member_serial + 1);
    EXPECT_EQ(serial("商品赠品"), goods_serial + 2);   // crisps' issue and the gap of biscuits'
}

TEST_F(FrontDeskGifts, ASaleWithoutGiftsIssuesNothing) {
    till::SaleScreen screen = member_sale({{crisps, 1}, {water, 1}});
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;
    EXPECT_TRUE(table("会员赠品").empty());
    EXPECT_TRUE(table("商品赠品").empty());
    // With no gift, the count stays at 1 and gift_collection_height stays empty.
    EXPECT_EQ(member_row().at("兑换次数"), "1");
    EXPECT_EQ(result.gift_collection_height, std::nullopt);
}

// The goods' gift rules cannot be read (a link lost, here a table gone): the
// cashier is told once for the sale, not once per line.
TEST_F(FrontDeskGifts, GiftRulesThatCannotBeReadAreToldOnceForTheSale) {
    // Dropping the table makes every goods rule lookup fail.
    run("drop table shop_gift");
    till::SaleScreen screen = member_sale({{crisps, 1}, {water, 1}, {biscuits, 1}});
    const till::PaidSale paid = pay(screen);
    const std::vector<std::string> shown = messages();
    const auto told = std::count(shown.begin(), shown.end(), "当前商品赠品兑换信息取出失败，请稍后再试，谢谢！");
    // An engine that ends the transaction at the failed read refuses the sale before the rules are walked.
    EXPECT_EQ(told, paid.ok ? 1 : 0) << testing::PrintToString(shown);
    error_dialogs.clear();
}

struct CashbackCase {
    const char* name;
    const char* cashback;     // the member's 返
    const char* restricted;   // 限品种
    const char* credit;       // 信用额度; the sale totals 60.00
    bool front_desk_rule;     // a rule handed out at the till was read
    const char* label;        // "" when no cash-back is recorded
};
void PrintTo(const CashbackCase& c, std::ostream* os) { *os << c.name; }

class Cashback : public FrontDeskGifts, public ::testing::WithParamInterface<CashbackCase> {};

TEST_P(Cashback, RecordsTheRunningTotalOfQualifyingLinesInOneRow) {
    const CashbackCase& c = GetParam();
    // Sets the three fields on every member row, and so on the attached member.
    run("update [会员] set " +
        common::sql_assign(db, "会员", {{"返", c.cashback}, {"限品种", c.restricted}, {"信用额度", c.credit}}));
    GiftRule rule;
    rule.front_desk = c.front_desk_rule ? "Y" : "N";
    member_gift(rule);
    gift_stock(umbrella, "10");

    till::SaleScreen screen = member_sale({{water, 1}, {crisps, 2}, {biscuits, 3}});
    // The idle text of the label; it must remain when no cash-back is recorded.
    const std::string idle = screen.销售会员返现;
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);

    const std::vector<Row> collected = table("客户结帐_fx");
    if (std::string(c.label).empty()) {
        EXPECT_TRUE(collected.empty());
        EXPECT_EQ(screen.销售会员返现, idle);
        return;
    }
    // The label shows the total in the stored two-decimal form.
    EXPECT_EQ(screen.销售会员返现, std::string("总返现额：") + c.label);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_NEAR(num(collected[0].at("总返现额")), num(c.label), 1e-9);
    EXPECT_EQ(collected[0].at("客户结帐单编号"), paid.posting.checkout_number);
    // The voucher is the delivery number, while the checkout number is stored in its own column.
    EXPECT_EQ(collected[0].at("凭证单号"), paid.posting.delivery_number);
    EXPECT_EQ(collected[0].at("结帐状态"), "已结帐");
    EXPECT_EQ(collected[0].at("结帐类型"), "销售商品");
    EXPECT_EQ(collected[0].at("领取方式"), "后台领取");
    EXPECT_EQ(collected[0].at("状态"), "已领取");
    EXPECT_EQ(collected[0].at("会员编号"), "M001");
    EXPECT_EQ(collected[0].at("会员名称"), "王芳");
    EXPECT_EQ(collected[0].at("经办人"), db::cashier_login);
}

// Worked: 3 lines × 2.5 = 7.50, counted per line and not per quantity. YL leaves one qualifying
// line, 2.50. LS with a credit of 60, equal to the 60.00 total, leaves two, 5.00. A credit of
// 60.01 is above the total, and no front-desk rule or a 返 of 0 records nothing.
INSTANTIATE_TEST_SUITE_P(Lines, Cashback,
                         ::testing::Values(CashbackCase{"everyLine", "2.5", "", "0", true, "7.50"},
                                           CashbackCase{"onlyTheRestrictedCategory", "2.5", "YL", "0", true, "2.50"},
                                           CashbackCase{"creditLimitExactlyReached", "2.5", "LS", "60", true, "5.00"},
                                           CashbackCase{"belowTheCreditLimit", "2.5", "", "60.01", true, ""},
                                           CashbackCase{"noFrontDeskRuleRead", "2.5", "", "0", false, ""},
                                           CashbackCase{"noCashback", "0", "", "0", true, ""}),
                         [](const ::testing::TestParamInfo<CashbackCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrontDeskGifts, WithoutAnAttachedMemberNoMemberIsTouched) {
    run("update [会员] set [返]='2.5'");
    points_rule("银卡", "1", "1", "0", "99999999", "Y");
    GiftRule rule;
    member_gift(rule);
    shop_gift(crisps, rule);
    gift_stock(umbrella, "10");

    till::SaleScreen screen = sale({{crisps, 1}});
    // The number stays in the box, but no member is attached to the sale.
    screen.会员编号 = member.number;   // a number left in the box, but no member attached
    const till::PaidSale paid = pay(screen);
    ASSERT_TRUE(paid.ok);
    const till::MemberRewardsResult& result = paid.rewards;

    const Row after = member_row();
    // Points stay at 0 and 消费次数 stays at 4; only the goods gift on crisps is issued.
    EXPECT_NEAR(num(after.at("总积分")), 0, 1e-9);
    EXPECT_EQ(after.at("消费次数"), "4");
    EXPECT_TRUE(table("会员赠品").empty());
    EXPECT_EQ(result.goods_gift_issues.size(), 1u);
    EXPECT_TRUE(table("客户结帐_fx").empty());
}

TEST_F(FrontDeskGifts, RunsInsideTheCallersTransaction) {
    points_rule("银卡", "1", "1", "0", "99999999", "Y");
    GiftRule rule;
    member_gift(rule);
    shop_gift(crisps, rule);
    gift_stock(umbrella, "10");
    run("update [会员] set [返]='1'");
    const Row before = member_row();
    const std::string serials_before = serials();

    ASSERT_TRUE(db.begin());
    till::SaleScreen screen = member_sale({{crisps, 1}});
    ASSERT_TRUE(pay(screen).ok);
    // The pay must leave the caller's transaction open.
    EXPECT_TRUE(db.in_transaction()) << "the caller's transaction was ended";
    ASSERT_TRUE(db.rollback());

    // The rollback undoes the member row, the issues, the gift ledger, the cash-back row and the
    // serials.
    EXPECT_EQ(member_row(), before);
    EXPECT_TRUE(table("会员赠品").empty());
    EXPECT_TRUE(table("商品赠品").empty());
    EXPECT_TRUE(table("jcb_shop_zp").empty());
    EXPECT_TRUE(table("客户结帐_fx").empty());
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
    EXPECT_EQ(serials(), serials_before);
}

TEST_F(FrontDeskGifts, AFailedWriteRollsEverythingBackAndClearsTheGiftLists) {
    points_rule("银卡", "1", "1", "0", "99999999", "Y");
    GiftRule rule;
    member_gift(rule);
    shop_gift(crisps, rule);
    gift_stock(umbrella, "10");
    const Row before = member_row();
    run("drop table [商品赠品明细]");   // the goods issue's lines cannot be written

    till::SaleScreen screen = member_sale({{crisps, 1}});
    const std::string idle = screen.销售会员返现;
    // The failed write shows an error and leaves no transaction open. The member, issues and stock
    // are unchanged, both gift lists are cleared, and the cash-back label is back to idle.
    EXPECT_FALSE(pay(screen).ok);
    EXPECT_FALSE(error_dialogs.empty());
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(member_row(), before);
    EXPECT_TRUE(table("会员赠品").empty());
    EXPECT_TRUE(table("商品赠品").empty());
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
    EXPECT_EQ(screen.赠品列表框1.row_count(), 0);
    EXPECT_EQ(screen.赠品领取列表框1.row_count(), 0);
    EXPECT_EQ(screen.销售会员返现, idle);
}

} // namespace
} // namespace rewards_test
