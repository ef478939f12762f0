/*
 * Tests the stock routines against a fresh database with the full installation data. Goods stock
 * lives in shop_num_hp with its ledger in jcb_shop_hp, gift stock in shop_num_zp with jcb_shop_zp,
 * and workshop stock in shop_num_hp_cj. The quantity readers sum or pick rows by a key of
 * warehouse, item, optional spec and barcode, and extra column pairs. Movements are tested both
 * through apply_stock_movement and through move_stock; in the latter, rows locked in a HeldStock
 * inside the caller's transaction carry one running balance, and with hold_row_writes their
 * updates wait for write_held_stock_rows. Conversion factors, package units and workshop net
 * quantities are covered at the end.
 */
#include "tests/common/stock/stock_fixture.h"
#include "tests/support/at_once.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/stock/stock.h"

#include <cmath>

namespace stock_test {
namespace {

using common::LockedStock;
using common::StockKey;
using common::StockKind;
using common::StockMovement;

// A fixed date, so that stamped date columns and ledger dates can be compared with "2024-03-07".
const common::DateTime march_7{2024, 3, 7, 10, 15, 0};

class StockTest : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        if (HasFatalFailure()) return;
        // Item A has a small-unit count of 6 and item G has none. Spec 箱 has a factor of 12 and
        // package unit 箱, while 盒 has neither.
        insert("商品", {{"商品编号", "A"}, {"商品名称", "矿泉水"}, {"单位", "瓶"}, {"小单位数量", "6"}});
        insert("商品", {{"商品编号", "G"}, {"商品名称", "纪念杯"}, {"单位", "个"}});
        insert("规格", {{"规格名称", "箱"}, {"数量", "12"}, {"包装单位", "箱"}});
        insert("规格", {{"规格名称", "盒"}}); // no package unit
    }

    // Item, warehouse and quantity go first and any further columns follow; every value is
    // inserted as quoted text.
    long long stock_row(const std::string& table, const std::string& item, const std::string& warehouse,
                        const std::string& quantity, std::vector<std::pair<std::string, std::string>> more = {}) {
        more.insert(more.begin(), {{"商品编号", item}, {"分仓", warehouse}, {"数量", quantity}});
        return insert(table, more);
    }

    double quantity_of_row(const std::string& table, long long id) {
        return number("select [数量] from [" + table + "] where [ID]=" + std::to_string(id));
    }

    StockMovement movement(const std::string& item, const std::string& warehouse, const std::string& type, double moved,
                           double balance) {
        StockMovement m;
        m.document_number = "CK0001";
        m.warehouse = warehouse;
        m.item_number = item;
        m.moved_quantity = moved;
        m.new_balance = balance;
        m.type = type;
        m.date = march_7;
        m.summary = "销售出库LL000000";
        return m;
    }

    // Ordering by [ID] gives the ledger rows in the order they were written, so the balances can
    // be checked line by line.
    std::vector<Row> ledger(const std::string& table = "jcb_shop_hp") {
        return rows("select * from [" + table + "] order by [ID]");
    }

    // Parsed values become an SQL date; text that is not a date, such as "", is returned
    // unchanged, so an empty date column still compares as "".
    static std::string date_of(const std::string& text) {
        const std::optional<common::DateTime> value = common::parse_datetime(text);
        return value ? common::sql_date_text(*value) : text;
    }
};

// ---- quantities ---------------------------------------------------------------

TEST_F(StockTest, CurrentQuantitySumsTheRowsOfTheKeyAndRoundsToTwoDecimals) {
    // The 主仓 rows of A hold 1.333 + 2.333 + 5 = 8.666. The 二仓 row, item B and the gift-table row
    // must never be counted in these cases.
    stock_row("shop_num_hp", "A", "主仓", "1.333", {{"规格", "箱"}, {"条形码", "111"}, {"产品批号", "B1"}});
    stock_row("shop_num_hp", "A", "主仓", "2.333", {{"规格", "箱"}, {"条形码", "111"}, {"产品批号", "B2"}});
    stock_row("shop_num_hp", "A", "主仓", "5", {{"条形码", "222"}});
    stock_row("shop_num_hp", "A", "二仓", "7");
    stock_row("shop_num_hp", "B", "主仓", "11");
    stock_row("shop_num_zp", "A", "主仓", "100");

    struct Case {
        const char* name;
        std::string warehouse, item;
        std::optional<std::string> spec, barcode;
        common::StockKeyPairs pairs;
        double expected;
    };
    // Worked values: all three rows give 8.666, which rounds to 8.67; spec 箱 gives 3.666, which
    // rounds to 3.67; spec "" matches only the row without a spec, giving 5; barcode "" matches no
    // row, giving 0; the B1 batch gives 1.333, which rounds to 1.33.
    const Case cases[] = {
        {"item and warehouse", "主仓", "A", {}, {}, {}, 8.67},
        {"spec", "主仓", "A", "箱", {}, {}, 3.67},
        {"empty spec takes part", "主仓", "A", "", {}, {}, 5},
        {"barcode", "主仓", "A", {}, "222", {}, 5},
        {"empty barcode takes part", "主仓", "A", {}, "", {}, 0},
        {"batch pair", "主仓", "A", "箱", "111", {{"产品批号", "B1"}}, 1.33},
        {"pair without column name ignored", "主仓", "A", {}, {}, {{"", "B1"}}, 8.67},
        {"warehouse comes first", "二仓", "A", {}, {}, {}, 7},
        {"no row", "主仓", "C", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent spec or barcode leaves that column out of the key, while an empty string asks
        // for rows where it is empty.
        EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), c.warehouse, c.item, c.spec, c.barcode, c.pairs),
                         c.expected);
    }

    // The postings compute from the stored value, not the shown one.
    EXPECT_NEAR(common::stock_quantity(db(), StockKey{"A", "主仓", "箱", {}, {}}), 3.666, 1e-9);
}

TEST_F(StockTest, GiftQuantityReadsTheFirstRowAndNeverTheGoodsStock) {
    stock_row("shop_num_zp", "G", "主仓", "5");
    stock_row("shop_num_zp", "G", "主仓", "3");
    stock_row("shop_num_hp", "G", "主仓", "40");
    // The gift reader gives 5, the first inserted row, rather than the sum of 8. The 40 in the
    // goods table does not reach it.
    EXPECT_DOUBLE_EQ(common::gift_stock_quantity(db(), "主仓", "G"), 5);
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "G"), 40);
    EXPECT_DOUBLE_EQ(common::gift_stock_quantity(db(), "主仓", "A"), 0);
}

TEST_F(StockTest, QuotesInKeyValuesStayValues) {
    stock_row("shop_num_hp", "A'1", "主'仓", "4");
    stock_row("shop_num_hp", "B", "主仓", "9");
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主'仓", "A'1"), 4);
    // Both quoted probes return 0: the injected text is matched as a literal item or batch and
    // finds no row.
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "x' or '1'='1"), 0);
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "B", {}, {}, {{"产品批号", "' or '1'='1"}}), 0);

    StockMovement m = movement("A'1", "主'仓", "出库", 1, 3);
    m.summary = "客户'王";
    m.extra_pairs = {{"产品批号", "批'1"}};
    // A quote in every key field and in the summary must come through into the ledger row just as
    // it was given.
    ASSERT_TRUE(common::apply_stock_movement(db(), m));
    std::vector<Row> led = ledger();
    ASSERT_EQ(led.size(), 1u);
    EXPECT_EQ(led[0]["商品编号"], "A'1");
    EXPECT_EQ(led[0]["分仓"], "主'仓");
    EXPECT_EQ(led[0]["摘要"], "客户'王");
    EXPECT_EQ(led[0]["产品批号"], "批'1");
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主'仓", "A'1", {}, {}, {{"产品批号", "批'1"}}), 3);
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "B"), 9);

    // A key column name that cannot be quoted is refused, not pasted.
    StockMovement bad = movement("B", "主仓", "出库", 1, 8);
    // The column name carries a closing bracket. The movement is refused, so the quantity stays 9
    // and the ledger stays at one row.
    bad.extra_pairs = {{"产品批号] = '' or [ID", "x"}};
    EXPECT_FALSE(common::apply_stock_movement(db(), bad));
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "B"), 9);
    EXPECT_EQ(ledger().size(), 1u);
}

TEST_F(StockTest, LockedReadNeedsTheCallersTransaction) {
    const long long id = stock_row("shop_num_hp", "A", "主仓", "1.33333");
    // Outside a transaction the locked read returns no value at all.
    EXPECT_FALSE(common::locked_stock_quantity(db(), StockKey{"A", "主仓", {}, {}, {}}).has_value());

    ASSERT_TRUE(db().begin());
    const std::optional<LockedStock> locked = common::locked_stock_quantity(db(), StockKey{"A", "主仓", {}, {}, {}});
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->row_id, id);
    EXPECT_NEAR(locked->row_quantity, 1.33333, 1e-9);
    EXPECT_EQ(locked->row_count, 1);
    // The routines run inside the caller's transaction and leave it open.
    StockMovement m = movement("A", "主仓", "出库", 0.00001, locked->row_quantity - 0.00001);
    m.row_id = locked->row_id;
    ASSERT_TRUE(common::apply_stock_movement(db(), m));
    // The movement neither commits nor ends the transaction; the test commits it on the next line.
    EXPECT_TRUE(db().in_transaction());
    ASSERT_TRUE(db().commit());
    EXPECT_NEAR(quantity_of_row("shop_num_hp", id), 1.33332, 1e-9);

    ASSERT_TRUE(db().begin());
    // A key with no rows still returns a value, with row_id 0 and row_count 0; only the missing
    // transaction above gives an empty optional.
    const std::optional<LockedStock> none = common::locked_stock_quantity(db(), StockKey{"Z", "主仓", {}, {}, {}});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->row_id, 0);
    EXPECT_EQ(none->row_count, 0);
    ASSERT_TRUE(db().rollback());
}

// ---- movements ------------------------------------------------------------------

TEST_F(StockTest, MovementSetsTheRowStampsItsDateAndWritesOneLedgerRow) {
    struct Case {
        std::string type;
        double in, out;
        const char* date_column; // nullptr: not one of the three types
    };
    // 入库 and 盘点 write into the in column and 出库 into the out column. 调拨 sets the quantity but
    // stamps no date and writes no ledger row.
    const Case cases[] = {
        {"入库", 4, 0, "最新入库日期"},
        {"出库", 0, 4, "最新出库日期"},
        {"盘点", 4, 0, "最新盘点日期"},
        {"调拨", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        exec("delete from [shop_num_hp]");
        exec("delete from [jcb_shop_hp]");
        const long long id = stock_row("shop_num_hp", "A", "主仓", "10", {{"条形码", "777"}});

        // The balance 1.234567 is stored as 1.23457: it is rounded to five decimals, and both the
        // row and the ledger hold that same value.
        ASSERT_TRUE(common::apply_stock_movement(db(), movement("A", "主仓", c.type, 4, 1.234567)));
        std::vector<Row> stock = rows("select * from [shop_num_hp]");
        ASSERT_EQ(stock.size(), 1u);
        EXPECT_EQ(num(stock[0]["ID"]), id);
        EXPECT_DOUBLE_EQ(num(stock[0]["数量"]), 1.23457); // 5 decimals, rounded once
        for (const char* column : {"最新入库日期", "最新出库日期", "最新盘点日期"}) {
            if (c.date_column && std::string(column) == c.date_column)
                EXPECT_EQ(date_of(stock[0][column]), "2024-03-07") << column;
            else EXPECT_EQ(stock[0][column], "") << column;
        }

        std::vector<Row> led = ledger();
        if (!c.date_column) {
            EXPECT_TRUE(led.empty());
            continue;
        }
        ASSERT_EQ(led.size(), 1u);
        EXPECT_DOUBLE_EQ(num(led[0]["结存数量"]), 1.23457);
        EXPECT_DOUBLE_EQ(num(led[0]["入库数量"]), c.in);
        EXPECT_DOUBLE_EQ(num(led[0]["出库数量"]), c.out);
        // The unused quantity column is written as 0, never left empty.
        EXPECT_NE(led[0]["入库数量"], "");
        EXPECT_NE(led[0]["出库数量"], "");
        EXPECT_EQ(led[0]["流水类型"], c.type);
        EXPECT_EQ(led[0]["流水号"], "CK0001");
        EXPECT_EQ(date_of(led[0]["流水日期"]), "2024-03-07");
        EXPECT_EQ(led[0]["摘要"], "销售出库LL000000");
        EXPECT_EQ(led[0]["商品名称"], "矿泉水");
        EXPECT_EQ(led[0]["单位"], "瓶");
        EXPECT_EQ(led[0]["分仓"], "主仓");
        EXPECT_EQ(led[0]["条形码"], "777"); // read from the stock row when the movement has none
    }
}

TEST_F(StockTest, MissingRowIsCreatedWithFactorAndUnit) {
    // With a spec: the factor from the spec table, the unit its package unit.
    StockMovement boxed = movement("A", "主仓", "入库", 2, 2);
    boxed.spec = "箱";
    boxed.barcode = "690";
    // The pair without a column name is dropped, not written.
    boxed.extra_pairs = {{"产品批号", "B9"}, {"", "ignored"}};
    ASSERT_TRUE(common::apply_stock_movement(db(), boxed));
    // Without a spec: the item's small-unit count, or 1 when it has none.
    ASSERT_TRUE(common::apply_stock_movement(db(), movement("A", "二仓", "入库", 3, 3)));
    ASSERT_TRUE(common::apply_stock_movement(db(), movement("G", "二仓", "入库", 1, 1)));
    // A spec without a package unit keeps the item's unit.
    StockMovement small_box = movement("A", "三仓", "入库", 1, 1);
    small_box.spec = "盒";
    // Spec 盒 has no package unit, so the row keeps 瓶. Its factor is 1 even though A has a
    // small-unit count of 6.
    ASSERT_TRUE(common::apply_stock_movement(db(), small_box));

    std::vector<Row> stock = rows("select * from [shop_num_hp] order by [ID]");
    ASSERT_EQ(stock.size(), 4u);
    EXPECT_EQ(stock[0]["规格"], "箱");
    EXPECT_EQ(stock[0]["条形码"], "690");
    EXPECT_EQ(stock[0]["产品批号"], "B9");
    EXPECT_DOUBLE_EQ(num(stock[0]["数量"]), 2);
    EXPECT_DOUBLE_EQ(num(stock[0]["单位重量"]), 12);
    EXPECT_EQ(stock[0]["单位"], "箱");
    EXPECT_EQ(date_of(stock[0]["最新入库日期"]), "2024-03-07");
    EXPECT_DOUBLE_EQ(num(stock[1]["单位重量"]), 6);
    EXPECT_EQ(stock[1]["单位"], "瓶");
    EXPECT_DOUBLE_EQ(num(stock[2]["单位重量"]), 1);
    EXPECT_EQ(stock[2]["单位"], "个");
    EXPECT_EQ(stock[3]["单位"], "瓶");
    EXPECT_DOUBLE_EQ(num(stock[3]["单位重量"]), 1); // no factor anywhere and the spec text is no number

    std::vector<Row> led = ledger();
    ASSERT_EQ(led.size(), 4u);
    EXPECT_EQ(led[0]["规格"], "箱");
    EXPECT_EQ(led[0]["单位"], "箱");
    EXPECT_EQ(led[0]["条形码"], "690");
    EXPECT_EQ(led[0]["产品批号"], "B9");
    EXPECT_DOUBLE_EQ(num(led[0]["结存数量"]), 2);
}

TEST_F(StockTest, OutMovementOnOneBatchChangesOnlyThatRow) {
    const long long b1 = stock_row("shop_num_hp", "A", "主仓", "10", {{"产品批号", "B1"}});
    const long long b2 = stock_row("shop_num_hp", "A", "主仓", "20", {{"产品批号", "B2"}});

    ASSERT_TRUE(db().begin());
    // Locking by a key that covers both batches reports both rows: row_count 2, the first row b1
    // with its own 10, and a total of 30.
    const std::optional<LockedStock> whole = common::locked_stock_quantity(db(), StockKey{"A", "主仓", {}, {}, {}});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->row_count, 2);
    EXPECT_EQ(whole->row_id, b1);
    EXPECT_DOUBLE_EQ(whole->row_quantity, 10);
    EXPECT_DOUBLE_EQ(whole->total_quantity, 30);

    const std::optional<LockedStock> batch =
        common::locked_stock_quantity(db(), StockKey{"A", "主仓", {}, {}, {{"产品批号", "B2"}}});
    ASSERT_TRUE(batch.has_value());
    ASSERT_EQ(batch->row_id, b2);
    // The new balance is worked from the batch row's own quantity: 20 - 3 = 17.
    StockMovement out = movement("A", "主仓", "出库", 3, batch->row_quantity - 3);
    out.row_id = batch->row_id;
    ASSERT_TRUE(common::apply_stock_movement(db(), out));
    ASSERT_TRUE(db().commit());
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 10);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 17);

    // Without a row id a key that matches both batches moves its first row
    // only; it never sets both rows to one balance.
    ASSERT_TRUE(common::apply_stock_movement(db(), movement("A", "主仓", "出库", 1, 9)));
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 9);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 17);
    EXPECT_EQ(rows("select [ID] from [shop_num_hp]").size(), 2u);

    // A row id that is not a row of the key is refused: nothing written.
    StockMovement wrong = movement("A", "主仓", "出库", 1, 0);
    wrong.extra_pairs = {{"产品批号", "B1"}};
    // The chosen row b2 is not a B1 row. The movement is refused, both quantities stay as they
    // were, the ledger gains nothing, and one error is logged.
    wrong.row_id = b2;
    const std::size_t logged = error_log().size();
    EXPECT_FALSE(common::apply_stock_movement(db(), wrong));
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 9);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 17);
    EXPECT_EQ(ledger().size(), 2u);
    EXPECT_EQ(error_log().size(), logged + 1);
}

// The stock mover moves the row the caller chose, from that row's own
// quantity, even when a lock of the key holds its first row; a row of
// another key is refused with nothing written.
TEST_F(StockTest, MoveStockMovesTheChosenRow) {
    const long long b1 = stock_row("shop_num_hp", "A", "主仓", "10", {{"产品批号", "B1"}});
    const long long b2 = stock_row("shop_num_hp", "A", "主仓", "20", {{"产品批号", "B2"}});
    const long long other = stock_row("shop_num_hp", "G", "主仓", "5");

    common::StockMove move;
    move.key = StockKey{"A", "主仓", {}, {}, {}};
    move.quantity = 3;
    move.in = false;
    move.document_number = "CK0001";
    move.date = march_7;
    ASSERT_TRUE(db().begin());
    common::HeldStock held;
    // The lock holds both A rows, with b1 as the key's first row, but the moves go to b2 because
    // it was chosen.
    ASSERT_TRUE(common::lock_stock_rows(db(), {move.key}, held));
    move.row_id = b2;
    // Two moves of 3 each go from b2's own quantity: 20, then 17, then 14.
    EXPECT_EQ(common::move_stock(db(), move, &held), common::StockMoveResult::moved);
    EXPECT_EQ(common::move_stock(db(), move, &held), common::StockMoveResult::moved);
    move.row_id = other;
    // Row other belongs to item G, which was not locked, so the move is refused as not_locked and
    // writes nothing.
    EXPECT_EQ(common::move_stock(db(), move, &held), common::StockMoveResult::not_locked);
    ASSERT_TRUE(db().commit());

    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 10);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 14);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", other), 5);
    const std::vector<Row> written = ledger();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_DOUBLE_EQ(num(written[1].at("结存数量")), 14);
}

// A row keeps one balance in a posting, whichever key or chosen [ID]
// reaches it, and the ledger's balances follow the movements line by line;
// a gift row whose [ID] equals a goods row's has a balance of its own.
TEST_F(StockTest, EveryKeyThatReachesARowGoesOnFromItsOneBalance) {
    const StockKey by_batch{"A", "主仓", {}, {}, {{"产品批号", "B1"}}};
    const StockKey by_goods{"A", "主仓", {}, {}, {}};
    struct Step {
        StockKey key;
        StockKind kind;
        double quantity;
        bool chosen;  // the first goods row chosen by its [ID]
    };
    struct Case {
        const char* name;
        bool hold_row_writes;
        std::vector<Step> steps;
        double goods_left, gift_left;
        std::vector<double> goods_balances;
    };
    // Worked balances: in the first two cases, the batch key takes 3 from 10, leaving 7, and then
    // the goods key reaches the same row and takes 1, leaving 6. In the third case the steps go 10
    // to 9, 7 and 4. In the last case the gift row of the same [ID] goes from 40 to 39 on its own
    // balance, and writes no goods ledger row.
    const Case cases[] = {
        {"the batch's key, then the goods' key",
         false,
         {{by_batch, StockKind::goods, 3, false}, {by_goods, StockKind::goods, 1, false}},
         6,
         40,
         {7, 6}},
        {"the same, writes held back",
         true,
         {{by_batch, StockKind::goods, 3, false}, {by_goods, StockKind::goods, 1, false}},
         6,
         40,
         {7, 6}},
        {"the goods' key, the row chosen, the batch's key",
         false,
         {{by_goods, StockKind::goods, 1, false},
          {by_batch, StockKind::goods, 2, true},
          {by_batch, StockKind::goods, 3, false}},
         4,
         40,
         {9, 7, 4}},
        {"goods and gift rows of one [ID]",
         true,
         {{by_goods, StockKind::goods, 3, false},
          {by_goods, StockKind::gift, 1, false},
          {by_goods, StockKind::goods, 1, false}},
         6,
         39,
         {7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from [shop_num_hp]");
        exec("delete from [shop_num_zp]");
        exec("delete from [jcb_shop_hp]");
        const long long goods = stock_row("shop_num_hp", "A", "主仓", "10", {{"产品批号", "B1"}});
        // The gift table gets the goods row's [ID], so both rows have one.
        insert("shop_num_zp", {{"ID", std::to_string(goods)}, {"商品编号", "A"}, {"分仓", "主仓"}, {"数量", "40"}});

        ASSERT_TRUE(db().begin());
        common::HeldStock held;
        // The two otherwise identical cases show that holding the row writes back does not change
        // the result.
        held.hold_row_writes = c.hold_row_writes;
        for (const Step& step : c.steps) {
            common::StockMove move;
            move.kind = step.kind;
            move.key = step.key;
            move.quantity = step.quantity;
            move.in = false;
            move.document_number = "CK0001";
            move.date = march_7;
            if (step.chosen) move.row_id = goods;
            ASSERT_EQ(common::move_stock(db(), move, &held), common::StockMoveResult::moved);
        }
        // The held writes are flushed before the commit; in the cases that hold them back, this is
        // the only place the rows are updated.
        ASSERT_TRUE(common::write_held_stock_rows(db(), held));
        ASSERT_TRUE(db().commit());

        EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", goods), c.goods_left);
        EXPECT_DOUBLE_EQ(number("select [数量] from [shop_num_zp]"), c.gift_left);
        std::vector<double> balances;
        for (const Row& row : ledger()) balances.push_back(num(row.at("结存数量")));
        EXPECT_EQ(balances, c.goods_balances);
    }
}

// A posting that holds its row writes back sends none while it moves its
// lines, then one update per set of further columns; the rows end as the
// movements in turn would have left them, and a row read afresh in the
// same posting shows what was held back.
TEST_F(StockTest, HeldRowWritesLandTogetherAsTheMovementsWouldHaveLeftThem) {
    const long long b1 = stock_row("shop_num_hp", "A", "主仓", "10", {{"产品批号", "B1"}});
    const long long b2 = stock_row("shop_num_hp", "A", "主仓", "20", {{"产品批号", "B2"}});
    const long long g = stock_row("shop_num_hp", "G", "主仓", "5");
    const StockKey first_batch{"A", "主仓", {}, {}, {{"产品批号", "B1"}}};
    const StockKey second_batch{"A", "主仓", {}, {}, {{"产品批号", "B2"}}};
    const StockKey cups{"G", "主仓", {}, {}, {}};
    const auto out = [&](const StockKey& key, double quantity,
                         std::vector<std::pair<std::string, std::string>> stamps = {}) {
        common::StockMove move;
        move.key = key;
        move.quantity = quantity;
        move.in = false;
        move.document_number = "CK0001";
        move.date = march_7;
        move.row_stamps = std::move(stamps);
        return move;
    };

    ASSERT_TRUE(db().begin());
    common::HeldStock held;
    held.hold_row_writes = true;
    ASSERT_TRUE(common::lock_stock_rows(db(), {first_batch, second_batch, cups}, held));
    // The ledger rows are collected here and written in one go further down, inside the same
    // transaction.
    common::InsertBatch ledger_rows("jcb_shop_hp");
    // Only updates of the goods stock table are counted; ledger inserts are held in the batch, so
    // they are not issued yet.
    const auto stock_writes = [](const platform::db::StatementCapture& capture) {
        int writes = 0;
        for (const std::string& statement : capture.statements())
            if (statement.rfind("update [shop_num_hp]", 0) == 0) ++writes;
        return writes;
    };
    {
        platform::db::StatementCapture capture;
        // Held balances: b1 goes 10 to 7 to 5, b2 goes 20 to 16, and g goes 5 to 4 with an extra
        // 规格编号 stamp.
        for (const common::StockMove& move :
             {out(first_batch, 3), out(first_batch, 2), out(second_batch, 4), out(cups, 1, {{"规格编号", "GG01"}})})
            ASSERT_EQ(common::move_stock(db(), move, &held, &ledger_rows), common::StockMoveResult::moved);
        EXPECT_EQ(stock_writes(capture), 0);
        capture.clear();
        ASSERT_TRUE(common::write_held_stock_rows(db(), held));
        // Rows with the same further columns share one update: b1 and b2 together, and g on its
        // own because of its stamp. Together that makes two statements.
        EXPECT_EQ(stock_writes(capture), 2); // the batches' rows; the stamped row
        EXPECT_EQ(capture.count(), 2u);
    }
    EXPECT_TRUE(held.held_writes.empty());
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 5);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 16);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", g), 4);

    // One more from the first batch, held; then the item's first row by a
    // key not yet locked, read afresh: it goes on from the held balance.
    ASSERT_EQ(common::move_stock(db(), out(first_batch, 1), &held, &ledger_rows), common::StockMoveResult::moved);
    ASSERT_EQ(common::move_stock(db(), out(StockKey{"A", "主仓", {}, {}, {}}, 1), &held, &ledger_rows),
              common::StockMoveResult::moved);
    ASSERT_TRUE(common::write_held_stock_rows(db(), held));
    ASSERT_TRUE(ledger_rows.write(db()));
    ASSERT_TRUE(db().commit());

    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b1), 3);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", b2), 16);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", g), 4);
    const std::vector<Row> rows_now = rows("select * from [shop_num_hp] order by [ID]");
    ASSERT_EQ(rows_now.size(), 3u);
    for (const Row& row : rows_now) EXPECT_EQ(date_of(row.at("最新出库日期")), "2024-03-07") << row.at("ID");
    EXPECT_EQ(rows_now[2].at("规格编号"), "GG01");
    // Only row g has the stamp: a stamp goes only onto the row its own move reached.
    EXPECT_EQ(rows_now[0].at("规格编号"), "");
    std::vector<double> balances;
    for (const Row& row : ledger()) balances.push_back(num(row.at("结存数量")));
    // The ledger follows each move in order: 7, 5, 16, 4, then 4 and 3 for b1.
    EXPECT_EQ(balances, (std::vector<double>{7, 5, 16, 4, 4, 3}));
}

TEST_F(StockTest, GiftAndGoodsMovementsKeepToTheirOwnTables) {
    const long long goods = stock_row("shop_num_hp", "G", "主仓", "40");

    // A negative gift balance of -1 is accepted.
    StockMovement gift = movement("G", "主仓", "出库", 1, -1);
    gift.spec = "箱";
    ASSERT_TRUE(common::apply_gift_stock_movement(db(), gift));
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", goods), 40);
    EXPECT_TRUE(ledger("jcb_shop_hp").empty());

    std::vector<Row> gift_stock = rows("select * from [shop_num_zp]");
    ASSERT_EQ(gift_stock.size(), 1u);
    EXPECT_DOUBLE_EQ(num(gift_stock[0]["数量"]), -1);
    // The gift row keeps the item's unit 个 even though spec 箱 has a package unit; it still takes
    // 箱's factor of 12.
    EXPECT_EQ(gift_stock[0]["单位"], "个"); // always the item's unit, never the package unit
    EXPECT_DOUBLE_EQ(num(gift_stock[0]["单位重量"]), 12);
    std::vector<Row> gift_ledger = ledger("jcb_shop_zp");
    ASSERT_EQ(gift_ledger.size(), 1u);
    EXPECT_EQ(gift_ledger[0]["单位"], "个");
    EXPECT_DOUBLE_EQ(num(gift_ledger[0]["出库数量"]), 1);

    // The goods movement changes only the goods tables: the gift quantity stays -1, and each
    // ledger holds one row.
    ASSERT_TRUE(common::apply_stock_movement(db(), movement("G", "主仓", "出库", 2, 38)));
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", goods), 38);
    EXPECT_DOUBLE_EQ(common::gift_stock_quantity(db(), "主仓", "G", "箱"), -1);
    EXPECT_EQ(ledger("jcb_shop_zp").size(), 1u);
    EXPECT_EQ(ledger("jcb_shop_hp").size(), 1u);
}

TEST_F(StockTest, FailedWriteIsReportedAndTheCallerRollsBack) {
    const long long id = stock_row("shop_num_hp", "A", "主仓", "10");
    // With the ledger table dropped, the movement's ledger insert fails after the stock row has
    // already been updated.
    exec("drop table [jcb_shop_hp]");

    ASSERT_TRUE(db().begin());
    const std::optional<LockedStock> locked = common::locked_stock_quantity(db(), StockKey{"A", "主仓", {}, {}, {}});
    ASSERT_TRUE(locked.has_value());
    StockMovement out = movement("A", "主仓", "出库", 4, locked->row_quantity - 4);
    out.row_id = locked->row_id;
    EXPECT_FALSE(common::apply_stock_movement(db(), out));
    // The SQL-error dialog of the failed ledger insert waits for the rollback:
    // it never holds the row lock while someone reads it.
    EXPECT_TRUE(dialogs_.empty());
    // The rollback undoes that stock update, so the row is back at 10, and the held dialog is
    // shown only after it.
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(dialogs_.size(), 1u);
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", id), 10);
}

// Two tills each sell 100 x 1 unit out of the same stock row, each movement
// in its own transaction with the row read under a lock: nothing is lost.
TEST_F(StockTest, ConcurrentOutMovementsUnderLockLoseNothing) {
    // Both tills sell from the B1 row, and the B2 row adds 500 to the item total. Each sale locks
    // the row, reads it, and writes its quantity minus 1.
    const long long id = stock_row("shop_num_hp", "A", "主仓", "1000", {{"产品批号", "B1"}});
    stock_row("shop_num_hp", "A", "主仓", "500", {{"产品批号", "B2"}});
    const std::string connection = tdb_.connection_text();
    constexpr int per_till = 100;

    // A till on a connection of its own: 0, or the step it failed at.
    const auto till_sells = [&](platform::db::Database& own, int till) -> int {
        const StockKey key{"A", "主仓", {}, {}, {{"产品批号", "B1"}}};
        for (int i = 0; i < per_till; ++i) {
            if (!own.begin()) return 3;
            const std::optional<LockedStock> locked = common::locked_stock_quantity(own, key);
            if (!locked || locked->row_id == 0) {
                own.rollback();
                return 4;
            }
            StockMovement out;
            out.document_number = "CK" + std::to_string(till) + "-" + std::to_string(i);
            out.warehouse = "主仓";
            out.item_number = "A";
            out.moved_quantity = 1;
            out.new_balance = locked->row_quantity - 1;
            out.type = "出库";
            out.date = march_7;
            out.extra_pairs = key.extra_pairs;
            out.row_id = locked->row_id;
            if (!common::apply_stock_movement(own, out)) {
                own.rollback();
                return 5;
            }
            if (!own.commit()) return 6;
        }
        return 0;
    };

    // Both slots start at 1, so a till that never runs is reported as failed and not as 0.
    int failed_at[2] = {1, 1};
    // Both wait on the stock row inside their first movement before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        connection, "select * from [shop_num_hp] where [ID]=" + std::to_string(id), 2, [&](int till) {
            return testsupport::AtOnce{
                {}, [&, till](platform::db::Database& own) { failed_at[till] = till_sells(own, till); }};
        });
    ASSERT_EQ(overlap.failure, "");
    for (int step : failed_at) EXPECT_EQ(step, 0);

    // No sale is lost: 1000 - 200 = 800 left on the row, 1300 in total, 200 ledger rows, and a
    // lowest ledger balance of 800.
    EXPECT_DOUBLE_EQ(quantity_of_row("shop_num_hp", id), 1000 - 2 * per_till);
    EXPECT_DOUBLE_EQ(common::current_stock_quantity(db(), "主仓", "A"), 1500 - 2 * per_till);
    EXPECT_DOUBLE_EQ(number("select count([ID]) from [jcb_shop_hp]"), 2 * per_till);
    EXPECT_DOUBLE_EQ(number("select min([结存数量]) from [jcb_shop_hp]"), 1000 - 2 * per_till);
}

// ---- unit conversion and workshop stock -----------------------------------------

TEST_F(StockTest, ConversionFactorTakesTheFirstValueOfTheChain) {
    // A negative factor in the spec table is returned as it stands.
    insert("规格", {{"规格名称", "负"}, {"数量", "-2"}});
    insert("商品", {{"商品编号", "P"}, {"包装规格", "袋"}, {"小单位数量", "6"}});
    stock_row("shop_num_hp", "W", "主仓", "1", {{"规格", "箱"}, {"单位重量", "0.5"}});
    stock_row("shop_num_hp", "W", "二仓", "1", {{"规格", "散"}, {"单位重量", "0.5"}});
    stock_row("shop_num_zp", "W", "主仓", "1", {{"规格", "罐"}, {"单位重量", "0.25"}});

    struct Case {
        const char* name;
        std::string item;
        std::optional<std::string> spec;
        double goods, gift;
    };
    // The order followed: the spec table, then the item's own stock rows of that spec (goods for
    // one reader, gift for the other), then the item's small units, then the spec text read as a
    // number, and finally 1. A missing spec or item gives 0.
    const Case cases[] = {
        {"no spec", "W", {}, 0, 0},
        {"empty spec", "W", "", 0, 0},
        {"empty item", "", "箱", 0, 0},
        {"spec table wins over the stock row", "W", "箱", 12, 12},
        {"negative spec factor", "W", "负", -2, -2},
        {"stock row unit weight, own stock only", "W", "散", 0.5, 1},
        {"gift stock unit weight", "W", "罐", 1, 0.25},
        {"goods table small units", "P", "袋", 6, 6},
        {"spec text as a number", "W", "500", 500, 500},
        {"nothing found", "W", "大包", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(common::spec_conversion_factor(db(), c.item, c.spec), c.goods);
        EXPECT_DOUBLE_EQ(common::gift_spec_conversion_factor(db(), c.item, c.spec), c.gift);
    }
    // The package unit comes from the spec table; a spec that has none, or that is unknown, gives
    // "".
    EXPECT_EQ(common::spec_package_unit(db(), "箱"), "箱");
    EXPECT_EQ(common::spec_package_unit(db(), "无"), "");
}

TEST_F(StockTest, WorkshopStockKeepsOneNetQuantityInKilograms) {
    const StockKey key{"A", "一车间", "箱", {}, {{"产品批号", "B1"}}};
    // The workshop row is created with the net unit kg and the item name given here.
    ASSERT_TRUE(common::update_workshop_stock(db(), key, 1.236, "矿泉水"));
    std::vector<Row> rows_now = rows("select * from [shop_num_hp_cj]");
    ASSERT_EQ(rows_now.size(), 1u);
    EXPECT_EQ(rows_now[0]["车间"], "一车间");
    EXPECT_EQ(rows_now[0]["规格"], "箱");
    EXPECT_EQ(rows_now[0]["产品批号"], "B1");
    EXPECT_EQ(rows_now[0]["商品名称"], "矿泉水");
    EXPECT_EQ(rows_now[0]["净单位"], "kg");
    // The net-quantity reader rounds 1.236 to 1.24, while stock_quantity keeps the stored 1.236.
    EXPECT_DOUBLE_EQ(common::workshop_net_quantity(db(), "一车间", "A", "箱", {}, {{"产品批号", "B1"}}), 1.24);
    EXPECT_NEAR(common::stock_quantity(db(), key, StockKind::workshop), 1.236, 1e-9);

    // A second row of the key: an update changes one row, inserts nothing.
    const long long first = num(rows_now[0]["ID"]);
    const long long second = insert(
        "shop_num_hp_cj",
        {{"商品编号", "A"}, {"车间", "一车间"}, {"规格", "箱"}, {"产品批号", "B1"}, {"净数量", "7"}, {"净单位", "斤"}});
    // Without a row id, the update goes to the first row of the key only; the second row keeps its
    // 7, and no third row is inserted.
    ASSERT_TRUE(common::update_workshop_stock(db(), key, 3.5, "矿泉水"));
    EXPECT_DOUBLE_EQ(number("select [净数量] from [shop_num_hp_cj] where [ID]=" + std::to_string(first)), 3.5);
    EXPECT_DOUBLE_EQ(number("select [净数量] from [shop_num_hp_cj] where [ID]=" + std::to_string(second)), 7);
    // With a row id, that row is updated, and its net unit is set to kg.
    ASSERT_TRUE(common::update_workshop_stock(db(), key, 8, "矿泉水", second));
    rows_now = rows("select * from [shop_num_hp_cj] order by [ID]");
    ASSERT_EQ(rows_now.size(), 2u);
    EXPECT_DOUBLE_EQ(num(rows_now[1]["净数量"]), 8);
    EXPECT_EQ(rows_now[1]["净单位"], "kg");
    // Workshop stock writes no goods ledger row.
    EXPECT_TRUE(ledger().empty());
}

} // namespace
} // namespace stock_test
