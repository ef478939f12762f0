// Material requirements: the package and small-unit quantities, imported
// rows completed from the goods table, and a submit that stores every line
// or none.
#include "platform/ui/core/list_model.h"
#include "saleslib/core/lookups.h"
#include "saleslib/documents/material_requirements.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/support/write_faults.h"

namespace {

using testsupport::Row;
namespace shop = testsupport::shop;

struct Need {
    const char* item;
    const char* name;
    const char* quantity;
    const char* note = "";
};

platform::ui::ListModel requirements(const std::vector<Need>& needs) {
    platform::ui::ListModel grid;
    grid.set_tag("商品需求");
    grid.add_column({"*"});
    for (const char* title : saleslib::requirement_columns()) grid.add_column({title});
    for (const Need& need : needs) {
        const int row = grid.add_row();
        grid.set_cell(row, "商品编号", need.item);
        grid.set_cell(row, "商品名称", need.name);
        grid.set_cell(row, "需求数量", need.quantity);
        grid.set_cell(row, "单位", "箱");
        grid.set_cell(row, "备注", need.note);
        grid.set_cell(row, "产品批号", "B1");
        grid.set_cell(row, "生产日期", "2024-1-2");
    }
    return grid;
}

class RequirementsTest : public testsupport::InstalledTillFixture {
protected:
    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        load_shop();
    }
};

// The quantity boxes with the item's small units per package, as the goods
// table gives them (at least 1).
TEST_F(RequirementsTest, QuantitiesConvertBetweenPackagesAndSmallUnits) {
    run("update [商品] set [小单位数量]=12 where [商品编号]='A'");
    run("update [商品] set [小单位数量]=0 where [商品编号]='B'");
    struct Case {
        const char* item;
        const char* packages;
        const char* small_units;
    };
    const Case cases[] = {{"A", "2", "24"}, {"A", "2.5", "30"}, {"A", "0", "0"}, {"B", "3", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item + std::string(" ") + c.packages);
        const double factor = saleslib::units_per_package(db, c.item);
        EXPECT_EQ(saleslib::small_units_of(c.packages, factor), c.small_units);
        EXPECT_EQ(saleslib::packages_of(c.small_units, factor), c.packages);
    }
    // A factor that is not one never divides by zero or shrinks the quantity.
    EXPECT_EQ(saleslib::packages_of("30", 0), "30");
    EXPECT_EQ(saleslib::small_units_of("2", 0.5), "2");
}

TEST_F(RequirementsTest, ASubmitStoresEveryLineWithTodaysDate) {
    const platform::ui::ListModel grid =
        requirements({{"A", "矿泉水", "2", "急"}, {"B", "薯片", "2.5"}, {"A", "矿泉水", "1"}});
    ASSERT_TRUE(saleslib::submit_requirements(db, grid, {2024, 3, 7}));
    EXPECT_EQ(shown_messages().back(), saleslib::requirements_done_message);
    const std::vector<Row> stored = rows("select * from hpxq order by [ID]");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].at("商品编号"), "A");
    EXPECT_EQ(stored[0].at("备注"), "急");
    EXPECT_EQ(stored[0].at("单位"), "箱");
    EXPECT_DOUBLE_EQ(testsupport::num(stored[1].at("需求数量")), 2.5);
    EXPECT_EQ(count("hpxq"), 3);
    EXPECT_EQ(platform::text::to_integer(common::db_count(
                  db, "hpxq", common::sql_date_condition(db, "汇总日期", common::DateTime{2024, 3, 7}))),
              3);
    // The batch columns are the window's own: hpxq has none.
    EXPECT_EQ(stored[0].count("产品批号"), 0u);
}

// Nothing to submit, a quantity that is not a number, or a write that fails
// on the second line: nothing is stored and the clerk is told.
TEST_F(RequirementsTest, ARefusedOrFailedSubmitStoresNoLine) {
    EXPECT_FALSE(saleslib::submit_requirements(db, requirements({})));
    EXPECT_EQ(shown_messages().back(), saleslib::requirements_empty_message);

    EXPECT_FALSE(saleslib::submit_requirements(db, requirements({{"A", "矿泉水", "2"}, {"B", "薯片", "两箱"}})));
    EXPECT_EQ(shown_messages().back(), "第2行的需求数量不是数字，请重新核对！");
    EXPECT_EQ(count("hpxq"), 0);
    EXPECT_FALSE(saleslib::submit_requirements(db, requirements({{"A", "矿泉水", "2"}, {"B", "薯片", "-1"}})));
    EXPECT_EQ(shown_messages().back(), "第2行的需求数量必须大于零，请重新核对！");
    EXPECT_EQ(count("hpxq"), 0);

    ASSERT_TRUE(testsupport::install_write_faults(db, {"hpxq"})) << db.last_error();
    ASSERT_TRUE(testsupport::fail_write_at(db, 2));
    EXPECT_FALSE(saleslib::submit_requirements(db, requirements({{"A", "矿泉水", "2"}, {"B", "薯片", "1"}})));
    EXPECT_EQ(shown_messages().back(), saleslib::requirements_failed_message);
    EXPECT_EQ(count("hpxq"), 0);
}

TEST_F(RequirementsTest, ImportedRowsAreCompletedFromTheGoodsTable) {
    run("update [商品] set [包装规格]='24瓶/箱', [规格编号]='G24' where [商品编号]='A'");
    platform::ui::ListModel grid = requirements({{"", "矿泉水", "2"}, {"B", "", "1"}, {"", "没有的货", "1"}});
    grid.set_cell(1, "规格", "自带");
    saleslib::complete_imported_requirements(db, grid);
    EXPECT_EQ(grid.cell(0, "商品编号"), "A");
    EXPECT_EQ(grid.cell(0, "规格编号"), "G24");
    EXPECT_EQ(grid.cell(0, "规格"), "24瓶/箱");
    EXPECT_EQ(grid.cell(1, "商品名称"), "薯片");
    EXPECT_EQ(grid.cell(1, "规格"), "自带");
    EXPECT_EQ(grid.cell(2, "商品编号"), "");
    EXPECT_EQ(saleslib::rows_of_item(grid, "A"), (std::vector<int>{0}));
}

} // namespace
