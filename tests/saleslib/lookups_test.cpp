// The item and customer lookups of the sales windows on a small shop: the
// price for a customer, unit names and factors, spec and batch of stock
// rows, the discount share of a grid and the account sums at a month's edges.
#include "common/data_access.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/lookups.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

namespace {

using namespace saleslib;

// Each test gets a fresh test database filled with the installed content. add inserts one row
// built from column and value pairs, failing with the database's own error text.
class SalesLookups : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    platform::db::Database& db = test_db.db();

    void SetUp() override {
        // The fill reports trouble as a text and returns an empty text on success.
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
    }
    void add(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        ASSERT_TRUE(common::db_insert(db, table, common::sql_values(db, table, values))) << db.last_error();
    }
};

TEST_F(SalesLookups, ThePriceForACustomerIsTheTillsChain) {
    add("商品", {{"商品编号", "H1"}, {"商品名称", "螺丝"}, {"折合单位单价", "0.125"}, {"小单位数量", "12"}});
    add("cost_shop", {{"商品编号", "H1"}, {"公共报价", "0"}});
    add("cost_sale", {{"商品编号", "H1"}, {"客户编号", "C1"}, {"单价", "2.5"}});
    add("cost_sale", {{"商品编号", "H1"}, {"客户编号", "C2"}, {"单价", "0"}});
    const struct {
        std::optional<std::string> customer;
        double price;
    } cases[] = {
        {"C1", 2.5},            // the customer's own price
        {"C2", 1.5},            // a price of 0 falls through: 12 x 0.125
        {std::nullopt, 1.5},    // no customer: the customer step is skipped
    };
    // Each case builds a fresh query with only the customer number set, so the cases share nothing
    // but the rows added above.
    for (const auto& c : cases) {
        common::UnitPriceQuery query;
        query.customer_number = c.customer;
        EXPECT_DOUBLE_EQ(lookup_customer_item_price(db, "H1", query), c.price) << c.customer.value_or("none");
    }
    // The derived price was written back and is what the product now holds.
    EXPECT_EQ(platform::text::to_number(common::db_read_field_eq(db, "商品", "单价", "商品编号", "H1")), 1.5);
    // An unknown product gives 0, here through the call without a query.
    EXPECT_DOUBLE_EQ(lookup_customer_item_price(db, "无此商品"), 0);
}

TEST_F(SalesLookups, FactorsUnitsAndPackagingFollowTheirFallbacks) {
    add("规格", {{"规格编号", "G1"}, {"规格名称", "箱装"}, {"数量", "24"}, {"单位", "瓶"}, {"包装单位", "箱"}});
    add("规格", {{"规格编号", "G0"}, {"规格名称", "空"}, {"数量", "0"}});
    add("商品", {{"商品编号", "A"}, {"商品名称", "啤酒"}, {"单位", "件"}, {"小单位", "听"}, {"包装规格", "箱装"}});
    add("商品", {{"商品编号", "B"}, {"商品名称", "散装"}, {"规格编号", "G0"}});
    add("商品", {{"商品编号", "C"}, {"商品名称", "饮料"}, {"规格编号", "G1"}});

    // A has no spec number, but its 包装规格 箱装 is the name of spec G1, so it gets G1's 24. The
    // by-name lookup below reaches G1 the same way.
    EXPECT_DOUBLE_EQ(units_per_package(db, "A"), 24);
    EXPECT_DOUBLE_EQ(units_per_package(db, "B"), 1); // spec 数量 0, no 小单位数量
    EXPECT_EQ(package_unit_name(db, "A"), "件");      // the product's own unit without a spec number
    // An explicit spec number G1 gives that spec's 包装单位 箱 rather than the product's own 件.
    EXPECT_EQ(package_unit_name(db, "A", std::nullopt, std::nullopt, std::string("G1")), "箱");
    EXPECT_EQ(small_unit_name(db, "A"), "听");
    // C has no 小单位 of its own, so the name comes from the 单位 of spec G1.
    EXPECT_EQ(small_unit_name(db, "C"), "瓶");        // from the product's spec row
    EXPECT_EQ(spec_unit(db, std::nullopt, "箱装", false), "瓶");

    const SpecPackaging by_number = lookup_spec_packaging(db, "C");
    EXPECT_EQ(by_number.spec_number, "G1");
    EXPECT_EQ(by_number.spec_name, "箱装");
    EXPECT_EQ(by_number.unit, "箱");
    EXPECT_EQ(by_number.spec_name_enabled, false);
    // A reaches the same spec G1 through its 包装规格 name instead of a spec number. In that case
    // spec_name_enabled is left unset, where the by-number lookup set it to false.
    const SpecPackaging by_name = lookup_spec_packaging(db, "A");
    EXPECT_EQ(by_name.spec_number, "G1");
    EXPECT_FALSE(by_name.spec_name_enabled.has_value());

    // Returns something testable as present or absent; an unknown product number gives nothing.
    ASSERT_TRUE(lookup_product_name_unit(db, "A"));
    EXPECT_EQ(lookup_product_name_unit(db, "A")->name, "啤酒");
    EXPECT_FALSE(lookup_product_name_unit(db, "Z"));
}

TEST_F(SalesLookups, StockRowsGiveTheirSpecAndBatch) {
    add("shop_num_hp", {{"商品编号", "A"},
                        {"分仓", "一仓"},
                        {"规格", "箱装"},
                        {"规格编号", "G1"},
                        {"产品批号", "B01"},
                        {"生产日期", "2009-01-05"},
                        {"有效期至", ""}});
    add("shop_num_hp", {{"商品编号", "A"}, {"分仓", "二仓"}, {"规格", "箱装"}, {"规格编号", "G2"}});
    // Two stock rows of A differ only by 分仓 and spec number, so the warehouse picks G2.
    EXPECT_EQ(stock_row_spec_number(db, "A", std::string("二仓")), "G2");
    EXPECT_EQ(stock_row_spec_number(db, "A", std::string("二仓"), std::nullopt, std::nullopt, {{"", "ignored"}}), "G2");
    // With no stock row in that warehouse, the spec number is an empty text.
    EXPECT_EQ(stock_row_spec_number(db, "A", std::string("三仓")), "");

    const std::string id = common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "分仓", "一仓"));
    // The record is read by the row's ID. The production date "2009-01-05" comes back parsed, with
    // day 5.
    const std::optional<BatchRecord> batch = read_batch_record(db, id);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->batch, "B01");
    ASSERT_TRUE(batch->production_date);
    EXPECT_EQ(batch->production_date->day, 5);
    EXPECT_FALSE(batch->expiry_date); // blank: the box keeps its date
    // An ID text with SQL appended finds no record rather than matching every row.
    EXPECT_FALSE(read_batch_record(db, id + " or 1=1"));
}

// Worked total: A at rate 0.9 on 100 gives a share of 10. B has no 折扣 and counts as full price,
// giving 0. X is not in 商品 and adds nothing. The total is 10.
TEST_F(SalesLookups, TheDiscountShareCountsAMissingRateAsFullPrice) {
    add("商品", {{"商品编号", "A"}, {"包装规格", "箱"}, {"折扣", "0.9"}});
    add("商品", {{"商品编号", "B"}, {"包装规格", "箱"}});
    platform::ui::ListModel grid;
    for (const char* title : {"*", "商品编号", "包装规格", "金额"}) grid.add_column({title});
    for (const auto& [item, amount] :
         std::vector<std::pair<std::string, std::string>>{{"A", "100"}, {"B", "50"}, {"X", "30"}}) {
        // Rows are added without a title; only the three cells the share reads are filled.
        const int row = grid.add_row();
        grid.set_cell(row, "商品编号", item);
        grid.set_cell(row, "包装规格", "箱");
        grid.set_cell(row, "金额", amount);
    }
    EXPECT_NEAR(grid_discount_total(db, grid), 10, 1e-9);
    EXPECT_NEAR(grid_discount_total(db, grid, 1), 0, 1e-9);
}

TEST_F(SalesLookups, AccountSumsTakeTheWholeMonthAndOnlySettledCheckouts) {
    add("客户", {{"客户编号", "C1"}, {"地址1", "南街1号"}, {"电话1", "8801"}, {"联系人1", "王五"}, {"业务员", "李四"}});
    const struct {
        const char* date;
        const char* state;
        const char* receivable;
        const char* received;
    } checkouts[] = {
        {"2009-03-01", "已结帐", "100", "40"},  // first day
        {"2009-03-31", "已结帐", "10", "0"},    // last day
        {"2009-04-01", "已结帐", "1000", "0"},  // first day of the next month
        {"2009-02-28", "已结帐", "7", "7"},     // last day of the month before
        {"2009-03-15", "待结帐", "500", "0"},   // not settled
    };
    // Gives the five checkouts distinct numbers, JZ1 to JZ5.
    int number = 0;
    for (const auto& c : checkouts)
        add("客户结帐", {{"客户结帐单编号", "JZ" + std::to_string(++number)},
                         {"客户编号", "C1"},
                         {"结帐日期", c.date},
                         {"状态", c.state},
                         {"应收帐款", c.receivable},
                         {"实收帐款", c.received},
                         {"应付帐款", "0"},
                         {"实付帐款", "0"}});
    // Mid-March with a time of day; the month's first and last days bound the sums, so 03-01 and
    // 03-31 count and 02-28 and 04-01 do not.
    const common::DateTime march{2009, 3, 20, 10, 0, 0};
    // All five receivables, 100 + 10 + 1000 + 7 + 500 = 1617, formatted with two decimals. The
    // unsettled 500 is included here.
    EXPECT_EQ(customer_receivable_total(db, "C1"), "1617.00");
    // Only the settled March checkouts count: 100 + 10 = 110.
    EXPECT_EQ(customer_receivable_this_month(db, "C1", march), "110.00");
    // Receivable minus received over the settled checkouts only: 60 + 10 + 1000 + 0 = 1070. The
    // unsettled 500 is left out.
    EXPECT_EQ(customer_debt_total(db, "C1"), "1070.00");
    // March's settled debt: 100 - 40 = 60, plus 10, gives 70.
    EXPECT_EQ(customer_debt_this_month(db, "C1", march), "70.00");
    // December has no checkouts, so the sum is 0.00 rather than empty.
    EXPECT_EQ(customer_debt_this_month(db, "C1", common::DateTime{2009, 12, 31, 0, 0, 0}), "0.00");
    EXPECT_EQ(customer_receivable_total(db, "无此客户"), "0.00");

    const CustomerContact contact = read_customer_contact(db, "C1");
    // The address parts the customer has, a line each, no empty ones.
    EXPECT_EQ(contact.address, "南街1号");
    // Address parts are joined with "\r\n" in their order, and a part of only a blank, like C3's
    // 地址2, is dropped.
    const struct {
        const char* number;
        std::vector<std::pair<std::string, std::string>> parts;
        const char* address;
    } addresses[] = {
        {"C2", {{"地址2", "二楼"}}, "二楼"},
        {"C3", {{"地址1", "南街1号"}, {"地址2", " "}, {"地址3", "三单元"}}, "南街1号\r\n三单元"},
        {"C4", {{"地址1", "南街1号"}, {"地址2", "二楼"}, {"地址3", "三单元"}}, "南街1号\r\n二楼\r\n三单元"},
    };
    // Each case adds a customer holding only its number and the given address parts.
    for (const auto& c : addresses) {
        std::vector<std::pair<std::string, std::string>> row{{"客户编号", c.number}};
        row.insert(row.end(), c.parts.begin(), c.parts.end());
        add("客户", row);
        EXPECT_EQ(read_customer_contact(db, c.number).address, c.address) << c.number;
    }
    EXPECT_EQ(contact.salesperson, "李四");
    // An unknown customer yields empty contact fields rather than failing.
    EXPECT_EQ(read_customer_contact(db, "C9").telephone, "");
}

} // namespace
