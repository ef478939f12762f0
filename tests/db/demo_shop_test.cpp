// The demo shop and the large-shop generator: the rows hang together the
// way the till reads them.
#include "common/cipher.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "db/shop_helpers.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

namespace {

using platform::db::Database;

// The schema must exist before the installation data is loaded, because that load writes into the
// tables create_schema makes.
void install(Database& db) {
    db::Result r = db::create_schema(db);
    ASSERT_TRUE(r) << r.error;
    r = db::load_installation_data(db);
    ASSERT_TRUE(r) << r.error;
}

// Returns the first column of the first row as a whole number. It returns -1 when there is no row,
// so a missing result cannot pass as a count of 0. A statement that fails to open also records a
// non-fatal failure naming the statement and the database error.
long long scalar(Database& db, const std::string& statement) {
    auto rows = db.query(statement);
    EXPECT_TRUE(rows.is_open()) << statement << ": " << db.last_error();
    return rows.first() ? static_cast<long long>(rows.number(1)) : -1;
}

// Each test gets its own TestDatabase holding the schema, the installation data and the demo shop,
// all loaded in that order before the test body runs.
class DemoShop : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        install(db());
        db::Result r = db::load_demo_shop(db());
        ASSERT_TRUE(r) << r.error;
    }
    Database& db() { return tdb_.db(); }
    // Values are spliced into statements only as literals quoted by the database itself, for
    // example the warehouse constants and the 商品分仓 type.
    std::string q(const std::string& v) { return db().literal(v); }
    long long count(const std::string& statement) { return scalar(db(), statement); }

    testsupport::TestDatabase tdb_;
};

// The goods count has to land between 300 and 600 and cover at least 10 categories, so the demo is
// neither trivial nor large.
TEST_F(DemoShop, HasAFewHundredGoodsWithStockInTwoWarehouses) {
    EXPECT_GE(count("SELECT COUNT([ID]) FROM [商品]"), 300);
    EXPECT_LE(count("SELECT COUNT([ID]) FROM [商品]"), 600);
    EXPECT_GE(count("SELECT COUNT(DISTINCT [分类码]) FROM [商品]"), 10);
    // Both warehouse constants need more than 100 in-stock rows each, and each must be listed
    // exactly once as a 商品分仓 item in setup_sz.
    for (const char* warehouse : {db::main_warehouse, db::store_warehouse}) {
        EXPECT_GT(count("SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [分仓]=" + q(warehouse) + " AND [数量]>0"), 100)
            << warehouse;
        EXPECT_EQ(
            count("SELECT COUNT([ID]) FROM [setup_sz] WHERE [类型]=" + q("商品分仓") + " AND [项目]=" + q(warehouse)),
            1)
            << warehouse;
    }
    // Batches with their dates, several batches of one goods in one warehouse.
    EXPECT_GT(count("SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [产品批号]<>'' AND [生产日期] IS NOT NULL AND "
                    "[有效期至]>[生产日期]"),
              100);
    // The derived table groups main-warehouse stock by goods number and barcode. A group with more
    // than one row is a goods held in several batches, and more than 50 such groups are required.
    // The alias [t] is needed because a derived table must be named.
    EXPECT_GT(count("SELECT COUNT(*) FROM (SELECT [商品编号] FROM [shop_num_hp] WHERE [分仓]=" + q(db::main_warehouse) +
                    " AND [条形码]<>'' GROUP BY [商品编号],[条形码] HAVING COUNT([ID])>1) [t]"),
              50);
    // At least one workshop row is weighed in kg, so the net-unit path has data.
    EXPECT_GT(count("SELECT COUNT([ID]) FROM [shop_num_hp_cj] WHERE [净单位]='kg'"), 0);
    // The till's warehouse stays the installed one.
    auto first = db().query("SELECT [项目] FROM [setup_sz] WHERE [类型]=" + q("商品分仓") + " ORDER BY [ID]");
    ASSERT_TRUE(first.first());
    // The first 商品分仓 row by ID must still be the installed main warehouse, so the demo load adds
    // the store warehouse after it and never ahead of it.
    EXPECT_EQ(first.text(1), db::main_warehouse);
    auto store = db().query("SELECT [项目值] FROM [system_info] WHERE [项目]=" + q("企业名称"));
    ASSERT_TRUE(store.first());
    // The installation data installs 企业名称 with an empty value. The demo load fills that row in
    // place: a second row would make the count below 2.
    EXPECT_FALSE(store.text(1).empty());
    EXPECT_EQ(count("SELECT COUNT([ID]) FROM [system_info] WHERE [项目]=" + q("企业名称")), 1);
}

// Each of these counts rows that break a rule the till relies on.
TEST_F(DemoShop, EveryRowRefersToRowsThatExist) {
    // what is the message printed when a rule fails. statement is a count of the rows that break
    // the rule.
    struct Rule {
        const char* what;
        const char* statement;
    };
    // Most rules are anti-joins: LEFT JOIN the rows a row refers to and keep those where the
    // joined ID IS NULL. For example, a stock row whose 规格编号 differs from every goods row with its
    // number, barcode and pack counts 1.
    const Rule rules[] = {
        {"stock rows whose goods row (number, barcode, pack) is missing",
         "SELECT COUNT([s].[ID]) FROM [shop_num_hp] [s] LEFT JOIN [商品] [g] ON [g].[商品编号]=[s].[商品编号] AND "
         "[g].[条形码]=[s].[条形码] AND [g].[包装规格]=[s].[规格] AND [g].[规格编号]=[s].[规格编号] WHERE [g].[ID] IS NULL"},
        {"stock rows in a warehouse that is not listed",
         "SELECT COUNT([s].[ID]) FROM [shop_num_hp] [s] LEFT JOIN [setup_sz] [w] ON [w].[类型]='商品分仓' AND "
         "[w].[项目]=[s].[分仓] WHERE [w].[ID] IS NULL"},
        {"stock rows with a conversion factor other than the goods'",
         "SELECT COUNT([s].[ID]) FROM [shop_num_hp] [s] JOIN [商品] [g] ON [g].[条形码]=[s].[条形码] WHERE "
         "[g].[小单位数量]<>[s].[单位重量] OR [g].[单位]<>[s].[单位]"},
        {"goods whose pack does not match its row of 规格",
         "SELECT COUNT([g].[ID]) FROM [商品] [g] LEFT JOIN [规格] [p] ON [p].[规格编号]=[g].[规格编号] AND "
         "[p].[规格名称]=[g].[包装规格] AND [p].[数量]=[g].[小单位数量] AND [p].[单位]=[g].[小单位] WHERE [p].[ID] IS NULL"},
        {"pack names used twice",
         "SELECT COUNT(*) FROM (SELECT [规格名称] FROM [规格] GROUP BY [规格名称] HAVING COUNT([ID])>1) [t]"},
        {"barcodes used twice",
         "SELECT COUNT(*) FROM (SELECT [条形码] FROM [商品] GROUP BY [条形码] HAVING COUNT([ID])>1) [t]"},
        {"goods without any price", "SELECT COUNT([ID]) FROM [商品] WHERE NOT ([单价]>0 OR [折合单位单价]>0)"},
        {"goods rates outside (0, 1]", "SELECT COUNT([ID]) FROM [商品] WHERE NOT ([折扣]>0 AND [折扣]<=1)"},
        {"members whose level is not their band of lifetime points",
         "SELECT COUNT([m].[ID]) FROM [会员] [m] LEFT JOIN [member_jffs] [j] ON [j].[分类码]=[m].[分类码] AND "
         "[j].[会员等级]=[m].[会员等级] AND [m].[总积分]>=[j].[最低积分] AND [m].[总积分]<=[j].[最高积分] WHERE [j].[ID] IS NULL"},
        {"members whose balance is not lifetime minus deducted points",
         "SELECT COUNT([ID]) FROM [会员] WHERE ABS([会员积分]-([总积分]-[减积分]))>0.00001"},
        {"member gift rules without gift stock",
         "SELECT COUNT([r].[ID]) FROM [member_gift] [r] LEFT JOIN [shop_num_zp] [z] ON [z].[商品编号]=[r].[赠品编号] AND "
         "[z].[分仓]=[r].[分仓] AND [z].[规格]=[r].[规格] AND [z].[条形码]=[r].[条形码] WHERE [z].[ID] IS NULL OR [z].[数量]<=0"},
        {"goods gift rules without gift stock",
         "SELECT COUNT([r].[ID]) FROM [shop_gift] [r] LEFT JOIN [shop_num_zp] [z] ON [z].[商品编号]=[r].[赠品编号] AND "
         "[z].[分仓]=[r].[分仓] AND [z].[规格]=[r].[规格] AND [z].[条形码]=[r].[条形码] WHERE [z].[ID] IS NULL"},
        {"goods gift rules whose sold goods is missing",
         "SELECT COUNT([r].[ID]) FROM [shop_gift] [r] LEFT JOIN [商品] [g] ON [g].[商品编号]=[r].[商品编号] AND "
         "[g].[条形码]=[r].[商品条码] AND [g].[包装规格]=[r].[商品规格] AND [g].[分类码]=[r].[分类码] WHERE [g].[ID] IS NULL"},
        {"member rules for a member who is missing",
         "SELECT COUNT([r].[ID]) FROM [member_gift] [r] LEFT JOIN [会员] [m] ON [m].[会员编号]=[r].[会员编号] AND "
         "[m].[分类码]=[r].[分类码] WHERE [r].[会员编号]<>'' AND [m].[ID] IS NULL"},
        {"workshop rows whose goods is missing",
         "SELECT COUNT([c].[ID]) FROM [shop_num_hp_cj] [c] LEFT JOIN [商品] [g] ON [g].[商品编号]=[c].[商品编号] AND "
         "[g].[条形码]=[c].[条形码] WHERE [g].[ID] IS NULL"},
        {"costs of goods rows that are missing",
         "SELECT COUNT([c].[ID]) FROM [cost_shop] [c] LEFT JOIN [商品] [g] ON [g].[商品编号]=[c].[商品编号] AND "
         "[g].[条形码]=[c].[条形码] AND [g].[包装规格]=[c].[规格] WHERE [g].[ID] IS NULL"},
    };
    // EXPECT rather than ASSERT, so one run reports every broken rule, each tagged with its
    // description.
    for (const auto& r : rules) EXPECT_EQ(count(r.statement), 0) << r.what;
}

// Unlike the rules above, these are lower bounds: each case the till handles must occur at least
// at_least times.
TEST_F(DemoShop, OffersTheCasesTheTillHandles) {
    struct Case {
        const char* what;
        // A std::string, because several statements are built with q() at run time.
        std::string statement;
        long long at_least;
    };
    // The expired-membership case compares against a fixed date literal, not against the day of
    // the load.
    const Case cases[] = {
        {"a locked member", "SELECT COUNT([ID]) FROM [会员] WHERE [会员状态]<>" + q("正常"), 1},
        {"an expired membership", "SELECT COUNT([ID]) FROM [会员] WHERE [使用期限]='Y' AND [截止日期]<'2025-06-01'", 1},
        {"members with a password", "SELECT COUNT([ID]) FROM [会员] WHERE [会员密码]<>''", 5},
        {"members with a better promotion rate", "SELECT COUNT([ID]) FROM [会员] WHERE [促扣]<[常扣]", 1},
        {"members limited to one category", "SELECT COUNT([ID]) FROM [会员] WHERE [限品种]<>''", 1},
        {"members with cash-back", "SELECT COUNT([ID]) FROM [会员] WHERE [返]>0 AND [信用额度]>0", 1},
        {"members with stored value", "SELECT COUNT([ID]) FROM [会员] WHERE [帐户金额]>0", 5},
        {"goods priced per small unit only", "SELECT COUNT([ID]) FROM [商品] WHERE [单价] IS NULL AND [折合单位单价]>0",
         5},
        {"goods sold by the case", "SELECT COUNT([ID]) FROM [商品] WHERE [小单位数量]>1", 20},
        {"goods on promotion", "SELECT COUNT([ID]) FROM [商品] WHERE [折扣]<1", 1},
        {"sold-out stock rows", "SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [数量]=0", 1},
        {"gifts handed out at the till", "SELECT COUNT([ID]) FROM [member_gift] WHERE [销售前台兑换]='Y'", 1},
        {"gifts that cost points", "SELECT COUNT([ID]) FROM [member_gift] WHERE [积分兑换]='Y' AND [需要积分]>0", 1},
        {"goods gift rules", "SELECT COUNT([ID]) FROM [shop_gift]", 1},
        {"two member categories with three levels each", "SELECT COUNT([ID]) FROM [member_jffs]", 6},
        {"salespersons", "SELECT COUNT([ID]) FROM [setup_sz] WHERE [类型]=" + q("业务员"), 2},
        {"clerks", "SELECT COUNT([ID]) FROM [setup_sz] WHERE [类型]=" + q("营业员"), 2},
        {"customers besides the walk-in one", "SELECT COUNT([ID]) FROM [客户] WHERE [客户编号]<>'LL000000'", 3},
    };
    // Each count must reach its minimum; the failure message names the case.
    for (const auto& c : cases) EXPECT_GE(count(c.statement), c.at_least) << c.what;

    // The member with the lowest ID among those with a password is taken. Its stored password must
    // differ from the clear text and decipher to 8888 with the text cipher key.
    auto member = db().query("SELECT [会员密码] FROM [会员] WHERE [会员密码]<>'' ORDER BY [ID]");
    ASSERT_TRUE(member.first());
    EXPECT_EQ(common::rc4_decrypt_hex(member.text(1), common::text_cipher_key()), "8888");
}

// What a scanned barcode finds at the till: the goods row joined with a stock
// row of the till's warehouse.
TEST_F(DemoShop, AScannedBarcodeFindsItsStockLine) {
    // The first goods of category 01 by ID stands in for a scanned barcode.
    auto sample = db().query("SELECT [条形码],[商品编号],[包装规格] FROM [商品] WHERE [分类码]='01' ORDER BY [ID]");
    ASSERT_TRUE(sample.first());
    const std::string barcode = sample.text(1);
    // The join is the same as at the till: goods number equal in both tables, barcode matched on
    // both sides, main warehouse only, quantity above 0.
    auto line =
        db().query("SELECT [商品].[商品编号],[商品].[商品名称],[shop_num_hp].[规格] AS [包装规格],[shop_num_hp].[单位],"
                   "[shop_num_hp].[产品批号],[shop_num_hp].[数量] FROM [商品],[shop_num_hp] WHERE "
                   "[商品].[商品编号]=[shop_num_hp].[商品编号] AND [shop_num_hp].[分仓]=" +
                   q(db::main_warehouse) + " AND [shop_num_hp].[数量]>0 AND [shop_num_hp].[条形码]=" + q(barcode) +
                   " AND [商品].[条形码]=" + q(barcode));
    // At least one in-stock line must exist; on failure the database error is printed.
    ASSERT_TRUE(line.first()) << db().last_error();
    // The stock row's 规格, read under the alias 包装规格, must equal the goods row's pack, and the
    // goods number must match as well.
    EXPECT_EQ(line.text("商品编号"), sample.text(2));
    EXPECT_EQ(line.text("包装规格"), sample.text(3));
    EXPECT_FALSE(line.text("产品批号").empty());
}

// Two separate databases are installed and loaded for the same day, and their snapshots must match
// byte for byte.
TEST(DemoShopLoading, IsDeterministic) {
    // The snapshot concatenates every field of three ID-ordered queries, each field followed by
    // "|", so a shift of a value between columns also shows up.
    auto snapshot = [](Database& db) {
        std::string all;
        for (const char* statement :
             {"SELECT [商品编号],[商品名称],[条形码],[包装规格],[单价] FROM [商品] ORDER BY [ID]",
              "SELECT [商品编号],[分仓],[产品批号],[数量],[有效期至] FROM [shop_num_hp] ORDER BY [ID]",
              "SELECT [会员编号],[会员名称],[会员等级],[总积分],[帐户金额] FROM [会员] ORDER BY [ID]"}) {
            auto rows = db.query(statement);
            for (rows.first(); !rows.at_end(); rows.next())
                for (int i = 1; i <= rows.field_count(); ++i) all += rows.text(i) + "|";
        }
        return all;
    };
    testsupport::TestDatabase a, b;
    install(a.db());
    install(b.db());
    // The day is taken once, so both loads see the same day even if the test runs across midnight.
    const long day = db::local_day_today();
    ASSERT_TRUE(db::load_demo_shop(a.db(), day));
    ASSERT_TRUE(db::load_demo_shop(b.db(), day));
    const std::string first = snapshot(a.db());
    // Requiring more than 10000 characters keeps two empty or near-empty loads from passing as
    // equal.
    EXPECT_GT(first.size(), 10000u);
    EXPECT_EQ(first, snapshot(b.db()));
}

// The batches are dated back from the day the shop is installed: on a
// machine dated long after the demo was written, every batch still sells
// that day (the windows refuse a line whose batch has expired).
TEST(DemoShopLoading, NoBatchHasExpiredOnTheDayTheShopIsInstalled) {
    // The check runs on today and on a day years ahead, to show the batch dates move with the
    // install day.
    for (const long day : {db::local_day_today(), db::days_from_civil(2031, 2, 28)}) {
        SCOPED_TRACE(db::date_of_day(day));
        testsupport::TestDatabase tdb;
        install(tdb.db());
        ASSERT_TRUE(db::load_demo_shop(tdb.db(), day));
        const std::string on_the_day = tdb.db().literal(db::date_of_day(day));
        EXPECT_GT(scalar(tdb.db(), "SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [有效期至] IS NOT NULL AND [数量]>0"),
                  100);
        // No stock row may expire on or before the install day, because the windows refuse a line
        // with an expired batch.
        EXPECT_EQ(scalar(tdb.db(), "SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [有效期至]<=" + on_the_day), 0);
        // Delivered before the install day, never after it.
        EXPECT_EQ(scalar(tdb.db(), "SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [生产日期]>=" + on_the_day), 0);
    }
}

// Only the schema is created here, without installation data; the first demo load must still
// succeed on that alone.
TEST(DemoShopLoading, ASecondLoadCollidesAndIsRolledBackWhole) {
    testsupport::TestDatabase tdb;
    ASSERT_TRUE(db::create_schema(tdb.db()));
    ASSERT_TRUE(db::load_demo_shop(tdb.db()));
    // A second load collides with the first (unique member numbers) and is rolled back whole.
    const long long goods = scalar(tdb.db(), "SELECT COUNT([ID]) FROM [商品]");
    // The second load collides on unique member numbers. Its error must mention 会员.
    db::Result again = db::load_demo_shop(tdb.db());
    EXPECT_FALSE(again);
    EXPECT_NE(again.error.find("会员"), std::string::npos) << again.error;
    // The goods count is unchanged, so the goods the second load inserted before the collision
    // were rolled back with it.
    EXPECT_EQ(scalar(tdb.db(), "SELECT COUNT([ID]) FROM [商品]"), goods);
}

// ---- the large shop --------------------------------------------------------------

TEST(LargeShop, SizesFollowTheScale) {
    // The expected sizes for one scale. Stock rows are always twice the goods, and order lines ten
    // times the orders.
    struct Case {
        double scale;
        long long goods, stock, orders, lines;
    };
    // Scale multiplies the full size of 100000 goods. At 0.00001 that gives 1 goods, 2 stock rows,
    // 1 order and 10 lines; at 0 everything is 0.
    const Case cases[] = {
        {1.0, 100000, 200000, 100000, 1000000},
        {0.001, 100, 200, 100, 1000},
        {0.00001, 1, 2, 1, 10},
        {0.0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto size = db::large_shop_size(c.scale);
        EXPECT_EQ(size.goods, c.goods) << c.scale;
        EXPECT_EQ(size.stock_rows, c.stock) << c.scale;
        EXPECT_EQ(size.orders, c.orders) << c.scale;
        EXPECT_EQ(size.order_lines, c.lines) << c.scale;
    }
}

TEST(LargeShop, WritesConsistentRowsAtATinyScale) {
    testsupport::TestDatabase tdb;
    Database& db = tdb.db();
    install(db);
    const double scale = 0.0006; // 60 goods, 120 stock rows, 600 lines in 60 orders
    // A tiny scale keeps the generator's output small enough to check row by row.
    db::Result r = db::load_large_shop(db, scale);
    ASSERT_TRUE(r) << r.error;
    const auto size = db::large_shop_size(scale);
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [商品]"), size.goods);
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [shop_num_hp]"), size.stock_rows);
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [销售订货]"), size.orders);
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [销售订货明细]"), size.order_lines);
    // Each goods has exactly one cost_shop row.
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [cost_shop]"), size.goods);
    // At this scale there are exactly 6 goods gift rules.
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [shop_gift]"), 6);
    // The price list gives each goods its own price.
    EXPECT_EQ(scalar(db, "SELECT COUNT([g].[ID]) FROM [商品] [g] JOIN [cost_shop] [p] ON [p].[商品编号]=[g].[商品编号] "
                         "AND [p].[条形码]=[g].[条形码] WHERE ABS([p].[公共报价]-[g].[单价])<0.001"),
              size.goods);
    // Every order line refers to an existing goods, matched on both number and barcode.
    EXPECT_EQ(scalar(db, "SELECT COUNT([l].[ID]) FROM [销售订货明细] [l] LEFT JOIN [商品] [g] ON "
                         "[g].[商品编号]=[l].[商品编号] AND [g].[条形码]=[l].[条形码] WHERE [g].[ID] IS NULL"),
              0);
    // Every order line has its header.
    EXPECT_EQ(scalar(db, "SELECT COUNT([l].[ID]) FROM [销售订货明细] [l] LEFT JOIN [销售订货] [h] ON "
                         "[h].[销售订货单编号]=[l].[销售订货单编号] WHERE [h].[ID] IS NULL"),
              0);
    // Each header's total is the sum of its lines.
    EXPECT_EQ(scalar(db,
                     "SELECT COUNT(*) FROM (SELECT [h].[销售订货单编号] FROM [销售订货] [h] JOIN [销售订货明细] [l] ON "
                     "[l].[销售订货单编号]=[h].[销售订货单编号] GROUP BY [h].[销售订货单编号],[h].[订货总额] "
                     "HAVING ABS(SUM([l].[金额])-[h].[订货总额])>0.001) [t]"),
              0);
    // The store warehouse holds exactly one stock row per goods and is listed once in setup_sz.
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [shop_num_hp] WHERE [分仓]=" + db.literal(db::store_warehouse)),
              size.goods);
    EXPECT_EQ(scalar(db, "SELECT COUNT([ID]) FROM [setup_sz] WHERE [项目]=" + db.literal(db::store_warehouse)), 1);
    // The next order number cannot repeat a generated one.
    EXPECT_EQ(scalar(db, "SELECT [流水] FROM [setup_biaodan] WHERE [表单名称]=" + db.literal("销售订货")),
              size.orders + 1);
    // After the load, no transaction is left open on the connection.
    EXPECT_FALSE(db.in_transaction());

    // Loading again at scale 0 into this same database must report failure.
    EXPECT_FALSE(db::load_large_shop(db, 0));
}

} // namespace
