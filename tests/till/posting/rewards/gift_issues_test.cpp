// Gift issue documents, cash-back collections and the cash-back amount of a
// grid, on real databases.
#include "common/documents/gift_issues.h"
#include "common/documents/posting.h"
#include "tests/till/posting/rewards/rewards_fixture.h"
#include "till/posting/member_rewards.h"

namespace rewards_test {
namespace {

// Fixture for member gift issues. Each test starts from an empty grid built by gift_grid, and
// member_issue hands that grid to the save call.
class GiftIssues : public RewardsFixture {
protected:
    // The save functions read their lines from this grid and empty it when they post or save.
    // Tests check its row count to see whether the lines were used up or kept.
    platform::ui::ListModel lines = gift_grid();

    static platform::ui::ListModel gift_grid() {
        // Cells are addressed by column title, as with set_cell and "规格编号" in the spec number
        // test, so the titles must match what the save code reads.
        platform::ui::ListModel grid;
        for (const char* title : {"*", "商品编号", "商品名称", "包装规格", "规格编号", "分仓", "数量", "条形码"})
            grid.add_column({title});
        return grid;
    }

    // Every header value is fixed except number, mode, edit, status and reserved. number is read
    // and written: posting or saving replaces it with the stored issue number, and a failure
    // leaves it as passed. In these tests mode 1 posts, mode 0 saves and mode 7 gives other_mode.
    // edit 1 works on the existing issue named by number.
    common::GiftIssueResult member_issue(std::string& number, int mode, int edit, const std::string& status = "未兑换",
                                         const std::string& reserved = {}) {
        return common::save_member_gift_issue(db, checkout_number, number, "已结帐", "销售商品", "后台发放",
                                              checkout_number, status, "HY01", "M001", "王芳", "2024-3-7",
                                              db::cashier_login, lines, mode, edit, reserved);
    }
    // sql_eq builds the 流水号 condition, so a number holding a quote stays a value.
    std::vector<Row> ledger(const std::string& name, const std::string& number) {
        return table(name, common::sql_eq(db, "流水号", number));
    }
};

// Umbrella gift stock goes from 10 to 8 and cup gift stock from 4 to 2.5. Goods stock falls by the
// same line quantities, so 48 and 48.5 mean each item started with 50 goods.
TEST_F(GiftIssues, PostingAMemberIssueTakesEachLineOutOfBothStocks) {
    gift_stock(umbrella, "10");
    gift_stock(cup, "4");
    add_gift_line(lines, umbrella, "2");
    add_gift_line(lines, cup, "1.5");
    // A placeholder is passed so the test can see the call overwrite it with a generated number.
    std::string number = "预览号";

    ASSERT_EQ(member_issue(number, 1, 0), common::GiftIssueResult::posted);

    EXPECT_NE(number, "预览号");
    // rfind with position 0 is a starts-with check for the HZ prefix.
    EXPECT_EQ(number.rfind("HZ", 0), 0u) << number;
    const Row header = one("select * from [会员赠品]");
    EXPECT_EQ(header.at("会员赠品领取单编号"), number);
    // The issue is stored as 已兑换 after posting, even though member_issue passes 未兑换 as the status.
    EXPECT_EQ(header.at("状态"), "已兑换");
    EXPECT_EQ(header.at("领取方式"), "后台发放");
    EXPECT_EQ(header.at("分类码"), "HY01");
    EXPECT_EQ(header.at("会员名称"), "王芳");
    // The date is passed as "2024-3-7" and is stored zero-padded. Only the first ten characters
    // are compared.
    EXPECT_EQ(header.at("领取日期").substr(0, 10), "2024-03-07");
    const std::vector<Row> stored = table("会员赠品明细");
    ASSERT_EQ(stored.size(), 2u);
    // Index 1 is the cup, the second line added to the grid.
    EXPECT_EQ(stored[1].at("商品编号"), "Z2");
    EXPECT_NEAR(num(stored[1].at("数量")), 1.5, 1e-9);
    EXPECT_EQ(stored[1].at("条形码"), "Z2BC");
    EXPECT_EQ(stored[1].at("分仓"), db::main_warehouse);
    EXPECT_EQ(stored[1].at("客户结帐单编号"), checkout_number);
    EXPECT_EQ(stored[1].at("会员赠品领取单编号"), number);

    EXPECT_NEAR(gift_stock_of(umbrella), 8, 1e-9);
    EXPECT_NEAR(gift_stock_of(cup), 2.5, 1e-9);
    EXPECT_NEAR(goods_stock_of(umbrella), 48, 1e-9);
    EXPECT_NEAR(goods_stock_of(cup), 48.5, 1e-9);
    // Both ledgers get one 出库 row per line, in line order, so moved[0] is the umbrella's 2.
    for (const char* name : {"jcb_shop_zp", "jcb_shop_hp"}) {
        const std::vector<Row> moved = ledger(name, number);
        ASSERT_EQ(moved.size(), 2u) << name;
        EXPECT_EQ(moved[0].at("流水类型"), "出库");
        EXPECT_NEAR(num(moved[0].at("出库数量")), 2, 1e-9);
        EXPECT_NEAR(num(moved[0].at("入库数量")), 0, 1e-9);
        // The summary joins the collection method with the member number.
        EXPECT_EQ(moved[0].at("摘要"), "后台发放M001");
        EXPECT_EQ(moved[0].at("流水日期").substr(0, 10), "2024-03-07");
    }
    // 结存数量 on the cup's gift ledger row is the gift balance after the move: 4 less 1.5.
    EXPECT_NEAR(num(ledger("jcb_shop_zp", number)[1].at("结存数量")), 2.5, 1e-9);
    // A successful post empties the grid.
    EXPECT_EQ(lines.row_count(), 0);
}

// The umbrella has gift rows of 5 and 3 and goods rows of 4 under P1 and 6 under P2. The 2 taken
// come out of one row of each table, leaving gifts at 3 and 3 and goods at 2 and 6.
TEST_F(GiftIssues, EachMovementChangesOneConcreteStockRow) {
    gift_stock(umbrella, "5");
    gift_stock(umbrella, "3");
    // The fixture's goods row for Z1 is removed so only the P1 and P2 rows remain.
    run("delete from [shop_num_hp] where [商品编号]='Z1'");
    goods_stock(umbrella, "4", "P1");
    goods_stock(umbrella, "6", "P2");
    add_gift_line(lines, umbrella, "2");
    std::string number;

    ASSERT_EQ(member_issue(number, 1, 0), common::GiftIssueResult::posted);

    const std::vector<Row> gifts = of_item("shop_num_zp", umbrella);
    ASSERT_EQ(gifts.size(), 2u);
    EXPECT_NEAR(num(gifts[0].at("数量")), 3, 1e-9);
    EXPECT_NEAR(num(gifts[1].at("数量")), 3, 1e-9);
    // The goods balance is the row's own, not the key's total less the gift.
    const std::vector<Row> goods = of_item("shop_num_hp", umbrella);
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_NEAR(num(goods[0].at("数量")), 2, 1e-9);
    EXPECT_NEAR(num(goods[1].at("数量")), 6, 1e-9);
    // The ledger balance is 2, the P1 row's 4 less 2. It is not the key's total of 10 less 2.
    EXPECT_NEAR(num(one("select * from [jcb_shop_hp] where " + common::sql_eq(db, "流水号", number)).at("结存数量")), 2,
                1e-9);
}

// Only the umbrella line carries S9. The cup's gift row was set to 旧 beforehand and keeps it,
// because that line's spec number is empty.
TEST_F(GiftIssues, ASpecNumberIsWrittenOnTheStockRowsOnlyWhenTheLineHasOne) {
    gift_stock(umbrella, "5");
    gift_stock(cup, "5");
    add_gift_line(lines, umbrella, "1");
    lines.set_cell(0, "规格编号", "S9");
    add_gift_line(lines, cup, "1");
    run("update [shop_num_zp] set [规格编号]='旧' where [商品编号]='Z2'");
    std::string number;

    ASSERT_EQ(member_issue(number, 1, 0), common::GiftIssueResult::posted);

    EXPECT_EQ(of_item("shop_num_zp", umbrella).front().at("规格编号"), "S9");
    EXPECT_EQ(of_item("shop_num_hp", umbrella).front().at("规格编号"), "S9");
    EXPECT_EQ(of_item("shop_num_zp", cup).front().at("规格编号"), "旧");
}

TEST_F(GiftIssues, SavingMovesNoStockAndAPostedIssueIsNeverPostedAgain) {
    gift_stock(umbrella, "10");
    add_gift_line(lines, umbrella, "2");
    std::string number;
    // Mode 0 stores the header as 未兑换 and writes no ledger row or stock change, yet it still
    // empties the grid.
    ASSERT_EQ(member_issue(number, 0, 0), common::GiftIssueResult::saved);
    EXPECT_EQ(one("select * from [会员赠品]").at("状态"), "未兑换");
    EXPECT_EQ(lines.row_count(), 0);
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
    EXPECT_TRUE(table("jcb_shop_zp").empty());

    // Posting the saved issue moves its stock once.
    add_gift_line(lines, umbrella, "2");
    std::string same = number;
    // With edit 1 the given number is reused. The number stays the same and the detail still holds
    // one row, not two.
    ASSERT_EQ(member_issue(same, 1, 1), common::GiftIssueResult::posted);
    EXPECT_EQ(same, number);
    EXPECT_EQ(one("select * from [会员赠品]").at("状态"), "已兑换");
    EXPECT_EQ(table("会员赠品明细").size(), 1u);
    EXPECT_NEAR(gift_stock_of(umbrella), 8, 1e-9);

    // Posting it, or saving over it, again is refused and writes nothing.
    for (int mode : {1, 0}) {
        add_gift_line(lines, umbrella, "2");
        EXPECT_EQ(member_issue(same, mode, 1), common::GiftIssueResult::refused) << mode;
        EXPECT_EQ(lines.row_count(), 1) << "the grid keeps what was refused";
        // A refusal leaves the grid filled, so it is cleared before the next mode is tried.
        lines.clear_rows();
        EXPECT_EQ(one("select * from [会员赠品]").at("状态"), "已兑换");
        EXPECT_EQ(table("会员赠品明细").size(), 1u);
        EXPECT_NEAR(gift_stock_of(umbrella), 8, 1e-9);
        EXPECT_NEAR(goods_stock_of(umbrella), 48, 1e-9);
        EXPECT_EQ(table("jcb_shop_zp").size(), 1u);
    }
    // Refusals show no error dialog.
    EXPECT_TRUE(error_dialogs.empty());
}

// Mode 7 writes the header and detail under the given status. It moves no stock and leaves the
// line in the grid.
TEST_F(GiftIssues, AnotherModeWritesTheDocumentButMovesNothing) {
    gift_stock(umbrella, "10");
    add_gift_line(lines, umbrella, "2");
    std::string number;
    EXPECT_EQ(member_issue(number, 7, 0, "未兑换"), common::GiftIssueResult::other_mode);
    EXPECT_EQ(one("select * from [会员赠品]").at("状态"), "未兑换");
    EXPECT_EQ(table("会员赠品明细").size(), 1u);
    EXPECT_EQ(lines.row_count(), 1);
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
}

// The goods slip numbers its issue with an SZ prefix. It puts the warehouse, goods number and
// goods name on its header, and its ledger summary joins the method with goods number B.
TEST_F(GiftIssues, AGoodsIssueNamesTheSaleLineAndItsSummaryTheGoods) {
    gift_stock(cup, "10");
    add_gift_line(lines, cup, "3");
    std::string number;
    ASSERT_EQ(common::save_gift_collection_slip(db, checkout_number, number, "已结帐", "销售商品", "前台发放",
                                                checkout_number, "未兑换", db::main_warehouse, "B", "薯片", "2024-3-7",
                                                db::cashier_login, lines, 1, 0),
              common::GiftIssueResult::posted);
    EXPECT_EQ(number.rfind("SZ", 0), 0u) << number;
    const Row header = one("select * from [商品赠品]");
    EXPECT_EQ(header.at("商品赠品领取单编号"), number);
    EXPECT_EQ(header.at("分仓"), db::main_warehouse);
    EXPECT_EQ(header.at("商品编号"), "B");
    EXPECT_EQ(header.at("商品名称"), "薯片");
    EXPECT_EQ(header.at("状态"), "已兑换");
    EXPECT_EQ(one("select * from [商品赠品明细]").at("商品赠品领取单编号"), number);
    EXPECT_EQ(one("select * from [jcb_shop_zp]").at("摘要"), "前台发放B");
    EXPECT_EQ(one("select * from [jcb_shop_hp]").at("摘要"), "前台发放B");
    EXPECT_NEAR(gift_stock_of(cup), 7, 1e-9);
}

// Dropping the detail table makes the write fail after the header insert. The header is rolled
// back, an error dialog is shown, no transaction stays open, stock stays at 10 and the grid keeps
// its line.
TEST_F(GiftIssues, AFailedWriteLeavesNothingAndTheGridKeepsItsLines) {
    gift_stock(umbrella, "10");
    add_gift_line(lines, umbrella, "2");
    // Taken before the call so the test can show the failed call still took a serial.
    const std::string serials_before = serials();
    run("drop table [会员赠品明细]");
    std::string number = "预览号";

    EXPECT_EQ(member_issue(number, 1, 0), common::GiftIssueResult::failed);

    EXPECT_FALSE(error_dialogs.empty());
    EXPECT_FALSE(db.in_transaction());
    // On failure the caller's number is not overwritten.
    EXPECT_EQ(number, "预览号");
    EXPECT_TRUE(table("会员赠品").empty());
    // The number was reserved apart, before the issue's transaction: it
    // stays taken (a gap), and no other issue is ever stored under it.
    EXPECT_NE(serials(), serials_before);
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
    EXPECT_EQ(lines.row_count(), 1);
}

// When the caller has opened the transaction, both saves run inside it and leave it open. A
// rollback then removes the issue, the rebate row and the stock change together.
TEST_F(GiftIssues, InsideTheCallersTransactionNothingIsCommitted) {
    gift_stock(umbrella, "10");
    add_gift_line(lines, umbrella, "2");
    // The caller's numbers step reserved the issue's number beforehand.
    const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {"会员赠品"}, {});
    ASSERT_TRUE(reserved.ok);
    std::string number;
    ASSERT_TRUE(db.begin());
    ASSERT_EQ(member_issue(number, 1, 0, "未兑换", reserved.numbers.at("会员赠品")), common::GiftIssueResult::posted);
    EXPECT_EQ(number, reserved.numbers.at("会员赠品"));
    // The rebate collection joins the same open transaction.
    ASSERT_TRUE(common::save_rebate_collection(db, checkout_number, "M001", "王芳", delivery_number, 2.5));
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.rollback());
    EXPECT_TRUE(table("会员赠品").empty());
    EXPECT_TRUE(table("客户结帐_fx").empty());
    EXPECT_NEAR(gift_stock_of(umbrella), 10, 1e-9);
}

class RebateCollection : public RewardsFixture {
protected:
    // amount is the running total to store, not an increment added to it.
    bool collect(double amount, const std::string& checkout = checkout_number) {
        return common::save_rebate_collection(db, checkout, "M001", "王芳", delivery_number, amount);
    }
    std::vector<Row> collected(const std::string& checkout = checkout_number) {
        return table("客户结帐_fx", common::sql_eq(db, "客户结帐单编号", checkout));
    }
};

// Collecting 2.5, 5 and 7.5 in turn overwrites the one row with the latest total. It never adds a
// second row or sums the amounts to 15.
TEST_F(RebateCollection, ARunningTotalKeepsOneRow) {
    for (double total : {2.5, 5.0, 7.5}) {
        ASSERT_TRUE(collect(total));
        const std::vector<Row> found = collected();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(num(found[0].at("总返现额")), total, 1e-9);
    }
    const Row row = collected().front();
    EXPECT_EQ(row.at("结帐状态"), "已结帐");
    EXPECT_EQ(row.at("结帐类型"), "销售商品");
    EXPECT_EQ(row.at("凭证单号"), delivery_number);
    EXPECT_EQ(row.at("领取方式"), "后台领取");
    EXPECT_EQ(row.at("状态"), "已领取");
    EXPECT_EQ(row.at("经办人"), db::cashier_login);
    // The collection date is today's local date at the time of the call.
    EXPECT_EQ(row.at("领取日期").substr(0, 10), common::sql_date_text(common::now_local()));
}

// For a checkout whose 状态 is 待结帐, the row is still written but 结帐状态 and 结帐类型 stay empty. For the
// fixture's settled checkout they are filled as 已结帐 and 销售商品.
TEST_F(RebateCollection, ACheckoutThatIsNotSettledStillGetsItsRow) {
    insert("客户结帐", {{"客户结帐单编号", "KJ0002"}, {"状态", "待结帐"}, {"结帐类型", "销售商品"}});
    ASSERT_TRUE(collect(1.25, "KJ0002"));
    const Row row = one("select * from [客户结帐_fx]");
    EXPECT_EQ(row.at("结帐状态"), "");
    EXPECT_EQ(row.at("结帐类型"), "");
    EXPECT_NEAR(num(row.at("总返现额")), 1.25, 1e-9);
}

// An existing row holding 0 is never updated. The first collect adds a second row with 2.5, the
// second updates only that row to 5, and the zero row stays 0.
TEST_F(RebateCollection, ARowHoldingNothingNeverTakesTheTotalASecondTime) {
    insert("客户结帐_fx", {{"客户结帐单编号", checkout_number}, {"总返现额", "0"}, {"状态", "已领取"}});
    ASSERT_TRUE(collect(2.5));
    ASSERT_EQ(collected().size(), 2u);
    ASSERT_TRUE(collect(5));
    const std::vector<Row> found = collected();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(num(found[0].at("总返现额")), 0, 1e-9);
    EXPECT_NEAR(num(found[1].at("总返现额")), 5, 1e-9);
}

struct CashbackAmountCase {
    const char* name;
    bool member;   // else no member signed in
    // Passed into the member record. With it empty all three lines qualify, with "YL" one line
    // does and with "LS" two do.
    const char* restricted;
    till::RewardsPlace place;
    // A multiple of the member's 1.5 per qualifying line.
    double expected;
};
// Makes gtest print only the case name.
void PrintTo(const CashbackAmountCase& c, std::ostream* os) { *os << c.name; }

class MemberCashbackAmount : public RewardsFixture, public ::testing::WithParamInterface<CashbackAmountCase> {};

// The one decision of the cash-back, as the pay and the redemption window
// both take it: the member's 返 once per qualifying line; at the till only
// once a gift rule handed out there was met.
TEST_P(MemberCashbackAmount, CountsTheMembersCashbackOncePerQualifyingLine) {
    const CashbackAmountCase& c = GetParam();
    // Crisps have quantity 10, yet no case earns more than 1.5 per line.
    const till::SaleScreen screen = sale({{water, 1}, {crisps, 10}, {biscuits, 1}});
    till::RewardsMember member;
    // 1.5 is the per-line amount. Without a member the default RewardsMember is passed and nothing
    // is earned.
    if (c.member) member = {"M001", "王芳", "HY01", "普通会员", "银卡", c.restricted, 1.5, 0};
    const till::RewardsDecision decided =
        till::decide_rewards(db, c.place, screen.分仓, screen.销售商品列表框1, member, {});
    EXPECT_NEAR(decided.cashback, c.expected, 1e-9);
    // The line count is expected over 1.5, rounded: 4.5 gives 3 lines, 3.0 gives 2 and 0 gives
    // none.
    EXPECT_EQ(decided.cashback_lines.size(), static_cast<std::size_t>(c.expected / 1.5 + 0.5));
}

INSTANTIATE_TEST_SUITE_P(
    Members, MemberCashbackAmount,
    ::testing::Values(CashbackAmountCase{"everyLine", true, "", till::RewardsPlace::redemption, 4.5},
                      CashbackAmountCase{"oneCategory", true, "YL", till::RewardsPlace::redemption, 1.5},
                      CashbackAmountCase{"quantityDoesNotCount", true, "LS", till::RewardsPlace::redemption, 3.0},
                      CashbackAmountCase{"noMember", false, "", till::RewardsPlace::redemption, 0},
                      CashbackAmountCase{"atTheTillWithoutAGiftRule", true, "", till::RewardsPlace::till, 0}),
    [](const ::testing::TestParamInfo<CashbackAmountCase>& info) { return std::string(info.param.name); });

// Each call adds the line to both grids. Collection rows are labelled 赠品1 and 赠品2 by position, and
// the collection is shown only on the call that passes a height.
TEST(AppendGiftLine, NumbersTheCollectionAndShowsItOnlyWhenAHeightIsGiven) {
    till::SaleScreen screen;
    platform::ui::ListModel& collection = screen.赠品领取列表框1;
    collection.set_visible(false);
    till::append_gift_line(screen.赠品列表框1, collection, "Z1", "雨伞", "2", "大号", "S1", "Z1BC", "主仓库");
    EXPECT_FALSE(collection.visible());
    till::append_gift_line(screen.赠品列表框1, collection, "Z2", "水杯", "1", "", "", "Z2BC", "主仓库", 100);
    EXPECT_TRUE(collection.visible());

    ASSERT_EQ(screen.赠品列表框1.row_count(), 2);
    EXPECT_EQ(screen.赠品列表框1.cell(0, "包装规格"), "大号");
    EXPECT_EQ(screen.赠品列表框1.cell(0, "规格编号"), "S1");
    EXPECT_EQ(screen.赠品列表框1.cell(1, "分仓"), "主仓库");
    ASSERT_EQ(collection.row_count(), 2);
    EXPECT_EQ(collection.cell(0, "备注"), "赠品1");
    EXPECT_EQ(collection.cell(1, "备注"), "赠品2");
    EXPECT_EQ(collection.cell(1, "商品编号"), "Z2");
    EXPECT_EQ(collection.cell(1, "数量"), "1");
    EXPECT_EQ(collection.cell(1, "条形码"), "Z2BC");
}

} // namespace
} // namespace rewards_test
