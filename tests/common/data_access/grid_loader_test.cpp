// The grid loader against a real database: the order rule, the trailing
// limit clause, cell formats by column title, pictures, widths and the
// columns hidden from the signed-in user.
#include "tests/common/data_access/data_access_fixture.h"

#include "common/grid_loader.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace data_access_test {
namespace {

using platform::ui::Alignment;
using platform::ui::ListColumn;
using platform::ui::ListModel;

// Each test starts from the [商品], [system_setup] and [system_col_limit] tables built here, with
// four [商品] rows whose values are fixed so that blanks, rounding, dates and sorting can be checked
// against set expectations.
class GridLoaderTest : public DataAccessFixture {
protected:
    void SetUp() override {
        DataAccessFixture::SetUp();
        // The numeric columns have different scales (5, 2, 3, 5, 3), so the tests can tell the
        // loader's display rounding apart from what the engine stores; [日期] is the only column
        // typed as a date.
        create_table("商品", {"[商品编号] varchar(40) not null default ''",
                              "[商品名称] varchar(100) not null default ''", "[数量] decimal(18,5)",
                              "[金额] decimal(18,2)", "[成本单价] decimal(18,3)", "[配方量] decimal(18,5)",
                              "[报价] decimal(18,3)", "[报价单] varchar(40) not null default ''", "[日期] date"});
        create_table("system_setup",
                     {"[项目] varchar(40) not null default ''", "[设置] varchar(255) not null default ''"});
        create_table("system_col_limit",
                     {"[用户名] varchar(40) not null default ''", "[屏蔽字段名称] varchar(40) not null default ''"});
        // IDs 1..4 in code order; names in another order.
        add("A1", "梨", "1", "12.5", "3.456", "1.25", "3.1", "BJ-01", "2009-03-07");
        // A2 leaves every number and the quote number empty and holds 1900-01-01; the format test
        // expects zeros and a blank date cell for this row.
        add("A2", "橙", "", "", "", "", "", "", "1900-01-01");
        // A3 has an empty date, which the grid shows blank, and 0.3333 in [配方量], which shows as
        // 0.333 with three weight places.
        add("A3", "苹果", "2.5", "100", "1", "0.3333", "0", "", "");
        add("A4", "桃", "4", "7", "2", "2", "5", "", "2010-12-31");
    }

    // ASSERT_TRUE in a void helper returns from this helper only, so a failed insert is recorded
    // but SetUp still goes on to the next row.
    void add(const std::string& code, const std::string& name, const std::string& quantity, const std::string& amount,
             const std::string& cost, const std::string& recipe, const std::string& quote, const std::string& quote_no,
             const std::string& date) {
        auto& d = db();
        ASSERT_TRUE(common::db_insert(d, "商品",
                                      common::sql_values(d, "商品",
                                                         {{"商品编号", code},
                                                          {"商品名称", name},
                                                          {"数量", quantity},
                                                          {"金额", amount},
                                                          {"成本单价", cost},
                                                          {"配方量", recipe},
                                                          {"报价", quote},
                                                          {"报价单", quote_no},
                                                          {"日期", date}})));
    }

    // Every setting is cleared first, so the table never holds two weight-place rows; the value
    // goes through the database's literal quoting, so texts like -1 or 2.9 arrive as written.
    void set_weight_decimals(const std::string& value) {
        exec("delete from [system_setup]");
        exec("insert into [system_setup] ([项目],[设置]) values ('重量小数位'," + db().literal(value) + ")");
    }

    // The window's designed columns (no "*" column: the loader adds it).
    static ListModel designed(const std::vector<std::pair<std::string, Alignment>>& columns) {
        // Each column gets a fixed width of 60, which the hidden-column test relies on to show
        // that the loader leaves a designed width alone.
        ListModel grid;
        for (const auto& [title, alignment] : columns) {
            ListColumn column;
            column.title = title;
            column.alignment = alignment;
            column.width = 60;
            grid.add_column(column);
        }
        return grid;
    }

    static ListModel goods_grid() {
        return designed({{"商品编号", Alignment::Left}, {"商品名称", Alignment::Left}, {"数量", Alignment::Right}});
    }

    // Reads one column from top to bottom by its title, so each test can compare a whole column
    // with one expected list.
    static std::vector<std::string> column(const ListModel& grid, const std::string& title) {
        std::vector<std::string> out;
        for (int row = 0; row < grid.row_count(); ++row) out.push_back(grid.cell(row, title));
        return out;
    }
};

using Codes = std::vector<std::string>;

// Each case gives a statement and a sort column, then checks the text sent to the database, the
// number of rows shown and their code order. A lowercase trailing limit clause is removed from the
// sent text and applied to the rows; once it is removed, no ID order is added. For example, "limit
// 2 offset 1" with sort column 2 has the database order by [商品名称], giving A4 A1 A2 A3; one row is
// then skipped and two are kept, A1 A2.
TEST_F(GridLoaderTest, OrderRuleAndLimitClause) {
    struct Case {
        const char* what;
        std::string statement;
        std::optional<int> sort_column;
        std::string sent;
        Codes codes;
    };
    const std::string base = "select * from [商品]";
    // "limit 1,2" reads the offset first and the count second, so it selects the same A2 A3 as
    // "limit 2 offset 1"; a statement that already has ORDER BY keeps it, and the sort column is
    // ignored.
    const std::vector<Case> cases = {
        {"no order: by ID", base, std::nullopt, base + " order by [ID]", {"A1", "A2", "A3", "A4"}},
        // Names in code-point order: 桃 梨 橙 苹果.
        {"sort column", base, 2, base + " order by [商品名称]", {"A4", "A1", "A2", "A3"}},
        {"already ordered",
         base + " ORDER BY [商品编号] desc",
         2,
         base + " ORDER BY [商品编号] desc",
         {"A4", "A3", "A2", "A1"}},
        {"row count", base + " limit 2", std::nullopt, base, {"A1", "A2"}},
        {"count and offset", base + " limit 2 offset 1", std::nullopt, base, {"A2", "A3"}},
        {"offset in capitals", base + " limit 2 OFFSET 1", std::nullopt, base, {"A2", "A3"}},
        {"offset, count", base + " limit 1,2", std::nullopt, base, {"A2", "A3"}},
        {"offset, count with blanks", base + " limit 1, 2", std::nullopt, base, {"A2", "A3"}},
        {"offset past the rows", base + " limit 5 offset 9", std::nullopt, base, {}},
        {"count above the rows", base + " limit 20", std::nullopt, base, {"A1", "A2", "A3", "A4"}},
        {"count of zero shows nothing", base + " limit 0", std::nullopt, base, {}},
        {"sort column and limit together", base + " limit 2 offset 1", 2, base + " order by [商品名称]", {"A1", "A2"}},
        {"ordered and limited",
         base + " order by [商品编号] desc limit 2",
         std::nullopt,
         base + " order by [商品编号] desc",
         {"A4", "A3"}},
        // Written in capitals it is no limit clause: the database applies it.
        {"capital LIMIT goes to the database", base + " LIMIT 3", std::nullopt, base + " LIMIT 3", {"A1", "A2", "A3"}},
        // Not a strict trailing clause: left in the statement as written.
        {"limit inside a text",
         base + " where [商品名称]<>'x limit 1'",
         std::nullopt,
         base + " where [商品名称]<>'x limit 1'",
         {"A1", "A2", "A3", "A4"}},
    };
    for (const auto& c : cases) {
        // A list that was loaded before: "*" is column 0, 商品名称 column 2.
        ListModel grid = goods_grid();
        // reset_grid puts the "*" marker in front, so sort column 2 names [商品名称] and not [数量].
        common::reset_grid(grid);
        common::GridLoadOptions options;
        options.sort_column = c.sort_column;
        // The return value is the number of rows shown after the limit is applied, not the number
        // the database returned: "limit 2" shows 2 of the 4 rows fetched.
        const int shown = common::load_grid_from_sql(db(), grid, c.statement, options);
        // last_grid_statement holds the text of the most recent load, so it is read right after
        // each load.
        EXPECT_EQ(common::last_grid_statement(), c.sent) << c.what;
        EXPECT_EQ(shown, static_cast<int>(c.codes.size())) << c.what;
        EXPECT_EQ(column(grid, "商品编号"), c.codes) << c.what;
    }
}

// A default load numbers the row titles from 1, sets each row's item to its row index plus one and
// its picture to 0, adds "*" in front of the three designed columns, and keeps the tag and
// visibility.
TEST_F(GridLoaderTest, RowsCarryNumbersItemsAndPictures) {
    ListModel grid = goods_grid();
    grid.set_tag("goods");
    EXPECT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品]"), 4);
    EXPECT_EQ(grid.column_title(0), "*");
    EXPECT_EQ(grid.column_count(), 4);
    EXPECT_EQ(grid.tag(), "goods");
    EXPECT_TRUE(grid.visible());
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid.row_title(row), std::to_string(row + 1));
        EXPECT_EQ(grid.item(row), row + 1);
        EXPECT_EQ(grid.picture(row), 0);
    }

    // row_picture goes on every row, except the row whose [商品编号] equals key_value, which takes
    // key_picture instead: row 1 (A2) shows 7 and the others show 3. no_row_numbers leaves the row
    // titles blank.
    common::GridLoadOptions marked;
    marked.row_picture = 3;
    marked.key_column = "商品编号";
    marked.key_value = "A2";
    marked.key_picture = 7;
    marked.no_row_numbers = 1;
    common::load_grid_from_sql(db(), grid, "select * from [商品]", marked);
    ASSERT_EQ(grid.row_count(), 4);
    EXPECT_EQ(grid.picture(0), 3);
    EXPECT_EQ(grid.picture(1), 7);
    EXPECT_EQ(grid.row_title(1), "");

    // With no key_picture given, the key row keeps the row picture, here -1.
    common::GridLoadOptions none;
    none.row_picture = -1;
    none.key_column = "商品编号";
    none.key_value = "A2";
    common::load_grid_from_sql(db(), grid, "select * from [商品]", none);
    EXPECT_EQ(grid.picture(1), -1);
}

// [成本单价] shows two places even though it is left-aligned, so 3.456 becomes 3.46. With weight
// places set to 3, [配方量] shows 0.3333 as 0.333. Dates drop their leading zeros and 1900-01-01
// shows blank. Titles with no matching field get "0" when right-aligned and "" when left-aligned.
TEST_F(GridLoaderTest, CellsAreFormattedByColumnTitle) {
    set_weight_decimals("3");
    ListModel grid = designed({{"商品编号", Alignment::Left},
                               {"数量", Alignment::Right},
                               {"金额", Alignment::Right},
                               {"成本单价", Alignment::Left},
                               {"配方量", Alignment::Right},
                               {"报价", Alignment::Right},
                               {"报价单", Alignment::Left},
                               {"日期", Alignment::Left},
                               {"没有的字段", Alignment::Right},
                               {"没有的文字", Alignment::Left}});
    ASSERT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品]"), 4);
    struct Expect {
        std::string title;
        std::vector<std::string> cells;
    };
    const std::vector<Expect> expected = {
        {"数量", {"1", "0", "2.5", "4"}},
        {"金额", {"12.50", "0.00", "100.00", "7.00"}},
        {"成本单价", {"3.46", "0.00", "1.00", "2.00"}},
        {"配方量", {"1.250", "0.000", "0.333", "2.000"}},
        {"报价", {"3.10", "0.00", "0.00", "5.00"}},
        {"报价单", {"BJ-01", "", "", ""}},
        {"日期", {"2009-3-7", "", "", "2010-12-31"}},
        {"没有的字段", {"0", "0", "0", "0"}},
        {"没有的文字", {"", "", "", ""}},
    };
    for (const auto& e : expected) {
        std::vector<std::string> cells = column(grid, e.title);
        // A decimal column reads back with the engine's trailing zeros.
        if (e.title == "数量")
            for (auto& cell : cells) cell = platform::text::number_text(platform::text::to_number(cell));
        EXPECT_EQ(cells, e.cells) << e.title;
    }
}

// Only a column the database types as a date is rewritten as one: a batch
// number that looks like a date, in a text column, stays as it is.
TEST_F(GridLoaderTest, OnlyDateColumnsAreRewrittenAsDates) {
    // A1's [报价单] is given a date-shaped text, so both columns can be compared on one row.
    exec("update [商品] set [报价单]='2023-05-01' where [商品编号]='A1'");
    ListModel grid = designed({{"报价单", Alignment::Left}, {"日期", Alignment::Left}});
    ASSERT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品] where [商品编号]='A1'"), 1);
    EXPECT_EQ(grid.cell(0, "报价单"), "2023-05-01");
    // The date column's 2009-03-07 is shown as 2009-3-7, while the text column keeps its zeros.
    EXPECT_EQ(grid.cell(0, "日期"), "2009-3-7");
}

// Settings 0 to 5 are used as given, 7 and -1 become 4, 2.9 becomes 2, and a missing row gives 0.
// A1's 1.25 is then shown with that many places, for example "1.2500" at four places and "1" at
// zero.
TEST_F(GridLoaderTest, WeightDecimalsOutsideTheRangeBecomeFourAndAMissingSettingZero) {
    struct Case {
        std::optional<std::string> setting;
        int places;
        std::string recipe; // 1.25 shown with them
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0, "1"}, {"3", 3, "1.250"}, {"5", 5, "1.25000"}, {"7", 4, "1.2500"},
        {"-1", 4, "1.2500"},    {"0", 0, "1"},     {"2.9", 2, "1.25"},
    };
    for (const auto& c : cases) {
        // The delete makes the missing case real; the other cases replace the row through
        // set_weight_decimals.
        exec("delete from [system_setup]");
        if (c.setting) set_weight_decimals(*c.setting);
        EXPECT_EQ(common::weight_decimals(db()), c.places) << c.setting.value_or("missing");
        ListModel grid = designed({{"配方量", Alignment::Left}});
        common::load_grid_from_sql(db(), grid, "select * from [商品] where [商品编号]='A1'");
        EXPECT_EQ(grid.cell(0, "配方量"), c.recipe) << c.setting.value_or("missing");
    }
}

// Only the rows for the signed-in login_name count: [成本单价] is hidden for this user, while the [金额]
// row belongs to another user and changes nothing.
TEST_F(GridLoaderTest, ColumnsHiddenFromTheUserAreBlankButStay) {
    exec(std::string("insert into [system_col_limit] ([用户名],[屏蔽字段名称]) values ('") + login_name +
         "','成本单价')");
    exec("insert into [system_col_limit] ([用户名],[屏蔽字段名称]) values ('李四','金额')");
    ListModel grid =
        designed({{"商品编号", Alignment::Left}, {"金额", Alignment::Right}, {"成本单价", Alignment::Right}});
    ASSERT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品]"), 4);
    // Index 3 counts the "*" column; the hidden column keeps its place and its designed width of
    // 60.
    EXPECT_EQ(grid.column_index("成本单价"), 3);
    EXPECT_EQ(grid.column_width(3), 60);
    // Blank on screen only: the model keeps what is stored, so a save
    // writes it back unchanged.
    EXPECT_EQ(column(grid, "成本单价"), (std::vector<std::string>{"3.46", "0.00", "1.00", "2.00"}));
    EXPECT_TRUE(grid.column_blanked(3));
    EXPECT_FALSE(grid.column_blanked(2));
    EXPECT_EQ(column(grid, "金额"), (std::vector<std::string>{"12.50", "0.00", "100.00", "7.00"}));
    EXPECT_TRUE(common::is_column_hidden(db(), "成本单价"));
    EXPECT_FALSE(common::is_column_hidden(db(), "金额"));
    // The name is compared as one whole text, so the quotes and the or clause inside it match no
    // row and the answer is false.
    EXPECT_FALSE(common::is_column_hidden(db(), "成本单价' or '1'='1"));
}

// A statement on a missing table returns 0 and empties the rows, but the four columns, the tag and
// the visibility stay, and no dialog or error log entry appears.
TEST_F(GridLoaderTest, AFailedStatementLeavesAnEmptyResetList) {
    ListModel grid = goods_grid();
    grid.set_tag("keep me");
    ASSERT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品]"), 4);
    EXPECT_EQ(common::load_grid_from_sql(db(), grid, "select * from [没有的表]"), 0);
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.column_count(), 4);
    EXPECT_EQ(grid.tag(), "keep me");
    EXPECT_TRUE(grid.visible());
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_TRUE(error_log().empty());
}

TEST_F(GridLoaderTest, FirstColumnTitleAndFittedWidths) {
    ListModel grid =
        designed({{"商品编号", Alignment::Left}, {"商品名称", Alignment::Left}, {"数量", Alignment::Right}});
    grid.set_column_width(0, 5);   // narrower than its content: grows
    grid.set_column_width(1, 0);   // hidden: stays hidden
    grid.set_column_width(2, 500); // wider than its content: stays
    // fit_widths grows a column to its content width, but leaves a zero width hidden and a wider
    // width alone; first_column_title renames column 1, the first column after the marker, and
    // fills it from that field, here A1's BJ-01.
    common::GridLoadOptions options;
    options.fit_widths = 1;
    options.first_column_title = "报价单";
    ASSERT_EQ(common::load_grid_from_sql(db(), grid, "select * from [商品]", options), 4);
    EXPECT_EQ(grid.column_title(1), "报价单");
    EXPECT_EQ(grid.cell(0, 1), "BJ-01");
    EXPECT_EQ(grid.column_width(1), grid.content_width(1));
    EXPECT_GT(grid.column_width(1), 5);
    EXPECT_EQ(grid.column_width(2), 0);
    EXPECT_EQ(grid.column_width(3), 500);

    // Without fitting the widths stay as designed.
    ListModel plain = goods_grid();
    plain.set_column_width(0, 5);
    common::load_grid_from_sql(db(), plain, "select * from [商品]");
    // The width of 5 set on column 0 ends up on column 1 once the loader puts the marker in front,
    // and it stays 5.
    EXPECT_EQ(plain.column_width(1), 5);
}

// reset_grid empties the rows, puts a "*" marker column of width 20 in front and sets the font to
// 宋体 at size 9, unless it is asked to keep the layout.
TEST(GridReset, MarkerColumnFontAndKeptLayout) {
    ListModel grid;
    ListColumn code;
    code.title = "商品编号";
    grid.add_column(code);
    grid.add_row("1");
    common::reset_grid(grid);
    EXPECT_EQ(grid.row_count(), 0);
    ASSERT_EQ(grid.column_count(), 2);
    EXPECT_EQ(grid.column_title(0), "*");
    EXPECT_EQ(grid.column_width(0), 20);
    EXPECT_EQ(grid.font_name(), "宋体");
    EXPECT_EQ(grid.font_size(), 9);

    // A second reset adds no second marker; without keep its width is 20 again.
    grid.set_column_width(0, 45);
    // With 0, the existing marker is reused rather than doubled, and its width goes back to 20.
    common::reset_grid(grid, 0);
    EXPECT_EQ(grid.column_count(), 2);
    EXPECT_EQ(grid.column_width(0), 20);

    // Keep: font and the marker's width stay.
    grid.set_font("Arial", 12);
    grid.set_column_width(0, 45);
    // With 1, the marker's width and the font set before the reset survive.
    common::reset_grid(grid, 1);
    EXPECT_EQ(grid.column_width(0), 45);
    EXPECT_EQ(grid.font_name(), "Arial");
    EXPECT_EQ(grid.font_size(), 12);
}

// recordset_move_to moves n records on from the first: 0 and -1 leave A1 current, 3 reaches A4,
// and 4 or 40 run past the end, where the code text is "" and at_end is true.
TEST_F(GridLoaderTest, MovingToAnOffsetPassesOverThatManyRecords) {
    struct Case {
        long long n;
        std::string current; // "" when past the end
    };
    for (const Case& c : std::vector<Case>{{-1, "A1"}, {0, "A1"}, {1, "A2"}, {2, "A3"}, {3, "A4"}, {4, ""}, {40, ""}}) {
        // Each case opens its own record set at the first record, so moves from earlier cases
        // don't add up.
        auto records = db().query("select * from [商品] order by [ID]");
        records.first();
        common::recordset_move_to(records, c.n);
        EXPECT_EQ(records.text("商品编号"), c.current) << c.n;
        EXPECT_EQ(records.at_end(), c.current.empty()) << c.n;
    }
}

} // namespace
} // namespace data_access_test

namespace data_access_test {
namespace {

// Without columns_from_records, a grid with no designed columns gets only the "*" marker. With it,
// each field of the record set becomes a column: text at width 100 aligned left, decimals at 70
// aligned right, and dates at 80 aligned left, with numeric() true only for the right-aligned
// ones.
TEST_F(GridLoaderTest, AGridWithoutDesignedColumnsTakesThemFromTheRecordSetWhenAsked) {
    ListModel grid;
    // Not asked: only the loader's own column.
    common::load_grid_from_sql(db(), grid, "select [商品编号],[数量] from [商品]");
    EXPECT_EQ(grid.column_count(), 1);

    common::GridLoadOptions laid_out;
    laid_out.columns_from_records = "商品";
    EXPECT_EQ(common::load_grid_from_sql(db(), grid, "select [商品编号],[数量],[金额],[日期] from [商品]", laid_out),
              4);
    ASSERT_EQ(grid.column_count(), 5);
    EXPECT_EQ(grid.column_title(0), "*");
    const struct {
        const char* title;
        Alignment alignment;
        int width;
    } expected[] = {{"商品编号", Alignment::Left, 100},
                    {"数量", Alignment::Right, 70},
                    {"金额", Alignment::Right, 70},
                    {"日期", Alignment::Left, 80}};
    for (int c = 0; c < 4; ++c) {
        const ListColumn& column = grid.columns()[static_cast<std::size_t>(c + 1)];
        EXPECT_EQ(column.title, expected[c].title);
        EXPECT_EQ(column.alignment, expected[c].alignment) << column.title;
        EXPECT_EQ(column.width, expected[c].width) << column.title;
        EXPECT_EQ(column.numeric(), expected[c].alignment == Alignment::Right) << column.title;
    }
    // The cells as the loader formats them under those titles.
    EXPECT_EQ(column(grid, "商品编号"), (Codes{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(column(grid, "金额"), (Codes{"12.50", "0.00", "100.00", "7.00"}));
    EXPECT_EQ(platform::text::to_number(grid.cell(0, "数量")), 1);
    EXPECT_EQ(grid.cell(0, "日期"), "2009-3-7");

    // Another statement lays the columns out afresh.
    common::load_grid_from_sql(db(), grid, "select [商品名称] from [商品]", laid_out);
    ASSERT_EQ(grid.column_count(), 2);
    EXPECT_EQ(grid.column_title(1), "商品名称");
    EXPECT_EQ(column(grid, "商品名称"), (Codes{"梨", "橙", "苹果", "桃"}));
}

} // namespace
} // namespace data_access_test
