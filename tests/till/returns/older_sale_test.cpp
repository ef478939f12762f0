// Member sales stored before sales kept their member records: paid through
// the pay command, their records and the record tables then gone and the
// database's version an older one, as the schema tests build an older
// database. The upgrade writes each sale's record from what the sale stored;
// a full return at the till then gives back the points, lifetime and
// deducted points, the spend and the gift stock. A sale the upgrade could
// not record is refused at the return, nothing written.
#include "db/schema.h"
#include "tests/support/other_schema_version.h"
#include "tests/till/returns/returns_fixture.h"

#include <algorithm>

namespace returns_test {
namespace {

using pay_test::Goods;

class OlderSaleTest : public ReturnsFixture {
protected:
    TakesWhatIsProposed answers;

    // The database as the version before member records left it: the
    // sales' records and their tables gone, the version an older one.
    void made_older() {
        // The books read the member records, which this takes away until
        // the upgrade writes them again.
        leave_books();
        for (const char* table : {"会员记录明细", "会员记录"}) run(std::string("DROP TABLE [") + table + "]");
        ASSERT_TRUE(testsupport::store_schema_version(db, testsupport::other_schema_versions().front()))
            << db.last_error();
    }

    // Upgrades the database: what it said of the member records.
    common::ColumnFill upgraded() {
        common::UpgradeReport report;
        const db::Result result = db::upgrade_schema(db, &report);
        EXPECT_TRUE(result) << result.error;
        // What the upgrade recorded of the older sales is where the books
        // start: the return must balance against it.
        keep_books();
        for (const common::ColumnFill& fill : report.fills)
            if (fill.column.rfind("会员记录", 0) == 0) return fill;
        ADD_FAILURE() << "the upgrade said nothing of the member records";
        return {};
    }

    // Returns every line of the sale with every proposal taken.
    bool returned_in_full(const std::string& sale) {
        const platform::ui::PrompterScope scope(answers);
        till::ReturnScreen screen = loaded_return(sale);
        return till::post_sales_return(screen, db).ok;
    }

    // 会员积分, 总积分, 减积分, 总消费额 of the member, as numbers.
    std::vector<double> member_state() {
        const Row m = member_row();
        std::vector<double> state;
        for (const char* column : {"会员积分", "总积分", "减积分", "总消费额"}) state.push_back(num(m.at(column)));
        return state;
    }
};

// What an older sale of the case is, and the member before and right after it.
struct OlderSale {
    Goods goods;
    double quantity;
    double points_gift;                // the points a gift handed out with the sale costs (0: none)
    std::vector<double> before, sold;  // 会员积分, 总积分, 减积分, 总消费额
};

class OlderSaleReturnTest : public OlderSaleTest {
protected:
    // The sale paid, made older, upgraded and returned in full: the member
    // is back where it was before the sale, the gift back in its stock.
    void upgraded_and_returned(const OlderSale& c) {
        if (c.points_gift > 0) {
            umbrella_for_members();
            run("update member_gift set [积分兑换]='Y',[扣除积分]='Y',[需要积分]=" +
                platform::text::number_text(c.points_gift));
        }
        run("update [会员] set [会员积分]=" + platform::text::number_text(c.before[0]) + ",[总积分]=" +
            platform::text::number_text(c.before[1]) + ",[减积分]=" + platform::text::number_text(c.before[2]) +
            ",[总消费额]=" + platform::text::number_text(c.before[3]) + " where " +
            common::sql_eq(db, "会员编号", member_number));
        const std::string sale = sold({{c.goods, c.quantity}}, true);
        ASSERT_FALSE(sale.empty());
        ASSERT_EQ(member_state(), c.sold);
        const double gift_stock = c.points_gift > 0 ? stock("shop_num_zp", umbrella.item) : 0;

        made_older();
        const common::ColumnFill fill = upgraded();
        EXPECT_EQ(fill.filled, 1);
        EXPECT_TRUE(fill.left.empty()) << testing::PrintToString(fill.left);
        const std::vector<Row> records =
            rows("select * from [会员记录] where " + common::sql_eq(db, "销售单编号", sale) + " order by [ID]");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].at("记录类型"), "销售");
        EXPECT_EQ(records[0].at("会员编号"), member_number);
        EXPECT_DOUBLE_EQ(num(records[0].at("计分金额")), c.goods.price * c.quantity);

        ASSERT_TRUE(returned_in_full(sale)) << testing::PrintToString(answers.messages);
        EXPECT_EQ(member_state(), c.before);
        if (c.points_gift > 0) {
            EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), gift_stock + 1);
        }
    }
};

// 193.80 earned 19 points under 1 point per 10.00: the member goes back
// from 244 to 225.
TEST_F(OlderSaleReturnTest, ASaleThatEarnedPointsGivesThemBack) {
    Goods dear = water;
    dear.price = 19.38;
    upgraded_and_returned({dear, 10, 0, {225, 225, 0, 1000}, {244, 244, 0, 1193.8}});
}

// 5.00 earns nothing; the umbrella handed out with it cost 5 points: the
// member goes back to 20 and 减积分 to 0.
TEST_F(OlderSaleReturnTest, APointsGiftGivesItsPointsBack) {
    upgraded_and_returned({biscuits, 1, 5, {20, 20, 0, 100}, {15, 20, 5, 105}});
}

// The member was gone when the upgrade ran (the office entered it again
// later): the upgrade says it could not record the sale and why, and the
// till refuses the sale's return rather than keep the points, nothing written.
TEST_F(OlderSaleTest, AMemberSaleTheUpgradeCouldNotRecordIsRefusedAtTheReturn) {
    const std::string sale = sold({{biscuits, 4}}, true);
    ASSERT_FALSE(sale.empty());
    made_older();
    run("update [会员] set [会员编号]='away' where " + common::sql_eq(db, "会员编号", member_number));
    const common::ColumnFill fill = upgraded();
    EXPECT_EQ(fill.filled, 0);
    ASSERT_EQ(fill.left.size(), 1u);
    EXPECT_EQ(fill.left[0].first, 1);
    EXPECT_NE(fill.left[0].second.find("no longer on file"), std::string::npos) << fill.left[0].second;
    run("update [会员] set [会员编号]=" + db.literal(member_number) + " where [会员编号]='away'");

    const std::vector<double> member = member_state();
    const std::vector<Row> stock_rows = rows("select * from [shop_num_hp] order by [ID]");
    EXPECT_FALSE(returned_in_full(sale));
    EXPECT_NE(std::find(answers.messages.begin(), answers.messages.end(), till::unrecorded_member_sale_message),
              answers.messages.end())
        << testing::PrintToString(answers.messages);
    EXPECT_EQ(count("销售退货"), 0);
    EXPECT_EQ(count("商品入库"), 0);
    EXPECT_EQ(member_state(), member);
    EXPECT_EQ(rows("select * from [shop_num_hp] order by [ID]"), stock_rows);
}

} // namespace
} // namespace returns_test
