// After the data initialisation the shop still sells: a demo item is sold
// at the till (its scan and its pay), the business data is initialised,
// and the same item is scanned and paid again from the stock left on hand.
#include "db/demo_shop.h"
#include "platform/maker/maintenance.h"
#include "tests/till/posting/pay/pay_fixture.h"
#include "till/checkout/goods_entry.h"

namespace {

using pay_test::PayFixture;
using testsupport::num;
using testsupport::Row;

class InitialisedShop : public PayFixture {
protected:
    void SetUp() override {
        PayFixture::SetUp();
        if (HasFatalFailure()) return;
        const db::Result demo = db::load_demo_shop(db);
        ASSERT_TRUE(demo.ok) << demo.error;
        pay_with({});
        keep_books();
    }

    // A demo item with a price, sold from one stock row of the main warehouse.
    Row demo_item() {
        for (const Row& row :
             rows("select s.[商品编号],s.[条形码] from shop_num_hp s,[商品] g where s.[商品编号]=g.[商品编号] and"
                  " s.[条形码]=g.[条形码] and g.[单价]>0 and s.[数量]>5 and s.[产品批号]='' and s.[分仓]=" +
                  db.literal(db::main_warehouse) + " order by s.[ID]"))
            if (rows("select [ID] from shop_num_hp where [商品编号]=" + db.literal(row.at("商品编号"))).size() == 1)
                return row;
        return {};
    }
    double on_hand(const Row& item) {
        return num(
            one("select [数量] from shop_num_hp where [商品编号]=" + db.literal(item.at("商品编号"))).at("数量"));
    }

    // Scans the item as the cashier does (no pick in either picker) and pays in cash.
    void sell_one(const Row& item) {
        till::SaleScreen screen = sale({});
        screen.商品编码 = item.at("条形码");
        screen.商品数量 = "1";
        prompts.answer_pick("").answer_pick("");
        till::enter_goods(screen, db);
        ASSERT_EQ(screen.销售商品列表框1.row_count(), 1);
        EXPECT_GT(num(screen.销售商品列表框1.cell(0, "单价")), 0);
        ASSERT_TRUE(pay(screen));
    }
};

TEST_F(InitialisedShop, TheTillStillSellsADemoItemAfterTheDataInitialisation) {
    const Row item = demo_item();
    ASSERT_FALSE(item.empty());
    const double before = on_hand(item);
    sell_one(item);
    ASSERT_EQ(checkout_numbers().size(), 1u);
    EXPECT_DOUBLE_EQ(on_hand(item), before - 1);
    const long long prices = count("cost_shop");

    check_books("before the data initialisation");
    const platform::maker::MaintenanceOutcome initialised = platform::maker::initialise_business_data(db);
    ASSERT_TRUE(initialised.ok) << initialised.message;
    // The initialisation empties the ledgers and the checkouts: the books
    // start again from what it left.
    keep_books();
    for (const char* table : {"客户结帐", "客户结帐明细", "商品出库", "jcb_shop_hp"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_DOUBLE_EQ(on_hand(item), before - 1);
    EXPECT_EQ(count("cost_shop"), prices);

    sell_one(item);
    EXPECT_EQ(checkout_numbers().size(), 1u);
    EXPECT_DOUBLE_EQ(on_hand(item), before - 2);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
