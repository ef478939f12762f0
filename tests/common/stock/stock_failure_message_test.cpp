// A stock row that cannot be read, or no longer matches its key, stops the
// movement; besides the error log, the cashier is told, once the posting's
// transaction has been rolled back (messages are held while it is open).
#include "tests/common/stock/stock_fixture.h"

#include "common/held_messages.h"
#include "common/stock/stock.h"
#include "platform/db/transaction.h"

namespace stock_test {
namespace {

using common::StockMovement;

class StockFailureMessageTest : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        if (HasFatalFailure()) return;
        insert("商品", {{"商品编号", "A"}, {"商品名称", "矿泉水"}, {"单位", "瓶"}});
    }

    static StockMovement out_of(const std::string& item, double moved, double balance) {
        StockMovement m;
        m.document_number = "CK0001";
        m.warehouse = "主仓";
        m.item_number = item;
        m.moved_quantity = moved;
        m.new_balance = balance;
        m.type = "出库";
        m.date = common::DateTime{2024, 3, 7, 10, 15, 0};
        m.summary = "销售出库";
        return m;
    }
};

TEST_F(StockFailureMessageTest, TheCashierIsToldAfterTheRollback) {
    const long long b1 =
        insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "主仓"}, {"数量", "10"}, {"产品批号", "B1"}});
    const long long b2 =
        insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "主仓"}, {"数量", "20"}, {"产品批号", "B2"}});

    struct Case {
        const char* name;
        StockMovement movement;
        const char* before;   // a statement that breaks the stock first, or nullptr
        std::string message;
    };
    StockMovement moved_elsewhere = out_of("A", 1, 9);
    moved_elsewhere.extra_pairs = {{"产品批号", "B1"}};
    moved_elsewhere.row_id = b2;   // the row was changed to another batch meanwhile
    StockMovement bad_key = out_of("A", 1, 9);
    bad_key.extra_pairs = {{"产品批号] = '' or [ID", "x"}};
    const std::vector<Case> cases = {
        {"the row no longer matches its key", moved_elsewhere, nullptr,
         "商品[A]在[主仓]的库存记录已被改动，不能保存！"},
        {"a key that names no usable column", bad_key, nullptr, "商品[A]在[主仓]的库存记录无法定位，不能保存！"},
        // Last: the stock table goes.
        {"the rows cannot be read", out_of("A", 1, 9), "drop table [shop_num_hp]",
         "商品[A]在[主仓]的库存记录无法读取，不能保存！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) exec(c.before);
        prompter_.clear();
        const std::size_t logged = error_log().size();
        {
            const common::HeldMessages held;
            platform::db::Transaction transaction(db());
            ASSERT_TRUE(transaction.active());
            EXPECT_FALSE(common::apply_stock_movement(db(), c.movement));
            // Nothing waits for a person while the rows are locked.
            EXPECT_TRUE(prompter_.messages().empty());
            transaction.rollback();
        }
        const auto shown = prompter_.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(error_log().size(), logged + 1);
        if (!c.before) {
            EXPECT_DOUBLE_EQ(num(rows("select [数量] from shop_num_hp where [ID]=" + std::to_string(b1))[0]["数量"]),
                             10);
            EXPECT_DOUBLE_EQ(num(rows("select [数量] from shop_num_hp where [ID]=" + std::to_string(b2))[0]["数量"]),
                             20);
        }
    }
}

} // namespace
} // namespace stock_test
