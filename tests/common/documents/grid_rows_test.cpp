#include "tests/common/stock/stock_fixture.h"

#include "common/documents/grid_rows.h"
#include "common/grid_loader.h"
#include "platform/ui/core/list_model.h"

namespace stock_test {
namespace {

using platform::ui::ListModel;

const char* const receipts = "客户结帐_sk";

class GridRowsTest : public StockFixture {
protected:
    // A receipts grid as the till holds it: the mark column, then the
    // columns under the titles of the table.
    static ListModel receipts_grid(const std::vector<std::vector<std::string>>& cells) {
        ListModel grid;
        for (const char* title : {"*", "收款日期", "收款金额", "收付方式", "摘要"}) {
            platform::ui::ListColumn column;
            column.title = title;
            grid.add_column(column);
        }
        for (const auto& row_cells : cells) {
            const int row = grid.add_row(std::to_string(grid.row_count() + 1));
            for (std::size_t c = 0; c < row_cells.size(); ++c)
                grid.set_cell(row, static_cast<int>(c) + 1, row_cells[c]);
        }
        grid.set_tag(receipts);
        return grid;
    }

    std::vector<Row> receipts_of(const std::string& number) {
        return rows("select * from [" + std::string(receipts) + "] where [客户结帐单编号]=" + db().literal(number) +
                    " order by [ID]");
    }
};

TEST_F(GridRowsTest, WithoutTableOrTagItShowsTheMessageAndWritesNothing) {
    insert(receipts, {{"客户结帐单编号", "K1"}, {"收付方式", "现金"}});
    ListModel grid = receipts_grid({{"2024-03-07", "10.00", "银行卡", ""}});
    grid.set_tag("");

    for (const std::optional<std::string>& table : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        prompter_.clear();
        EXPECT_FALSE(common::save_grid_rows(db(), grid, "客户结帐单编号", "K1", table));
        const auto shown = prompter_.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "错误的标记！");
    }
    std::vector<Row> stored = receipts_of("K1");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["收付方式"], "现金");
}

TEST_F(GridRowsTest, DatesInDateColumnsAreWrittenZeroPaddedAndTextsAsTheyAre) {
    // The till books 收款日期 as it shows it ("2024-3-7"); a comparison with
    // a zero-padded date must find it on every engine. The same text in a
    // text column is no date and stays as typed.
    ListModel grid = receipts_grid({{"2024-3-7", "10.00", "现金", "2024-3-7"}});
    ASSERT_TRUE(common::save_grid_rows(db(), grid, "客户结帐单编号", "K1"));
    const std::vector<Row> found = rows("select * from [" + std::string(receipts) + "] where [收款日期]='2024-03-07'");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("摘要"), "2024-3-7");
}

TEST_F(GridRowsTest, RowsOfTheKeyAreReplacedByTheNonEmptyCells) {
    insert(receipts, {{"客户结帐单编号", "K1"}, {"收付方式", "旧"}});
    insert(receipts, {{"客户结帐单编号", "K1"}, {"收付方式", "旧"}});
    insert(receipts, {{"客户结帐单编号", "K2"}, {"收付方式", "别的"}});

    ListModel grid = receipts_grid(
        {{"2024-03-07", "10.50", "现金", "O'Neil'); delete from [客户结帐_sk]; --"}, {"", "5.00", "银行卡", ""}});
    // The tag names the table; saving twice leaves one set of rows.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(common::save_grid_rows(db(), grid, "客户结帐单编号", "K1", std::nullopt,
                                           std::make_pair(std::string("结转状态"), std::string("未结转"))));
        std::vector<Row> stored = receipts_of("K1");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_NEAR(num(stored[0]["收款金额"]), 10.5, 1e-9);
        EXPECT_EQ(stored[0]["收付方式"], "现金");
        EXPECT_EQ(stored[0]["摘要"], "O'Neil'); delete from [客户结帐_sk]; --");
        EXPECT_EQ(stored[0]["结转状态"], "未结转");
        EXPECT_FALSE(stored[0]["收款日期"].empty());
        EXPECT_EQ(stored[1]["收款日期"], ""); // empty cells are left out of the row
        EXPECT_EQ(stored[1]["摘要"], "");
        EXPECT_EQ(stored[1]["收付方式"], "银行卡");
        EXPECT_EQ(stored[1]["结转状态"], "未结转");
    }
    EXPECT_EQ(receipts_of("K2").size(), 1u);

    // A given table wins over the tag; a grid without rows empties the key.
    grid.set_tag("不存在的表");
    ASSERT_TRUE(common::save_grid_rows(db(), receipts_grid({}), "客户结帐单编号", "K1", std::string(receipts)));
    EXPECT_TRUE(receipts_of("K1").empty());
    EXPECT_EQ(receipts_of("K2").size(), 1u);
}

TEST_F(GridRowsTest, AColumnTitledLikeTheKeyNeverNamesItTwice) {
    ListModel grid = receipts_grid({{"", "1.00", "现金", ""}});
    grid.add_column(platform::ui::ListColumn{"客户结帐单编号"});
    grid.set_cell(0, "客户结帐单编号", "别的单号");
    ASSERT_TRUE(common::save_grid_rows(db(), grid, "客户结帐单编号", "K1"));
    ASSERT_EQ(receipts_of("K1").size(), 1u);
    EXPECT_TRUE(receipts_of("别的单号").empty());
}

TEST_F(GridRowsTest, HiddenColumnKeepsItsStoredValue) {
    insert(receipts, {{"客户结帐单编号", "K1"}, {"收付方式", "现金"}, {"收款金额", "10"}, {"摘要", "秘密1"}});
    insert(receipts, {{"客户结帐单编号", "K1"}, {"收付方式", "银行卡"}, {"收款金额", "20"}, {"摘要", "秘密2"}});
    insert(receipts, {{"客户结帐单编号", "K2"}, {"收付方式", "现金"}, {"摘要", "别的单"}});
    insert("system_col_limit", {{"用户名", login_name}, {"屏蔽字段名称", "摘要"}});

    ListModel grid = receipts_grid({});
    common::load_grid_from_sql(db(), grid, "select * from [客户结帐_sk] where [客户结帐单编号]='K1'");
    ASSERT_EQ(grid.row_count(), 2);
    // Blank on screen, while the model keeps what is stored.
    ASSERT_TRUE(grid.column_blanked(grid.column_index("摘要")));
    ASSERT_EQ(grid.cell(0, "摘要"), "秘密1");

    grid.set_cell(0, "收款金额", "99.00");
    grid.set_cell(1, "摘要", "改过");            // a value the program put there is saved
    const int added = grid.add_row("3");          // a new row has nothing stored
    grid.set_cell(added, "收付方式", "积分");
    grid.set_cell(added, "收款金额", "1.00");

    ASSERT_TRUE(common::save_grid_rows(db(), grid, "客户结帐单编号", "K1"));
    std::vector<Row> stored = receipts_of("K1");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["摘要"], "秘密1");
    EXPECT_NEAR(num(stored[0]["收款金额"]), 99, 1e-9);
    EXPECT_EQ(stored[1]["摘要"], "改过");
    EXPECT_EQ(stored[2]["摘要"], "");
    EXPECT_EQ(stored[2]["收付方式"], "积分");

    // A stored value comes only from a row of the key being saved: a grid
    // row carrying the [ID] of another document's row takes nothing from it.
    std::vector<Row> other = receipts_of("K2");
    ListModel foreign = receipts_grid({{"", "5.00", "现金", ""}});
    foreign.set_item(0, static_cast<std::int64_t>(num(other[0]["ID"])));
    ASSERT_TRUE(common::save_grid_rows(db(), foreign, "客户结帐单编号", "K3"));
    ASSERT_EQ(receipts_of("K3").size(), 1u);
    EXPECT_EQ(receipts_of("K3")[0]["摘要"], "");
    EXPECT_EQ(receipts_of("K2")[0]["摘要"], "别的单");
}

} // namespace
} // namespace stock_test
