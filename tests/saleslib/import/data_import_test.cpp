// The rules of the data import without a window: stored bindings matched to
// a sheet whose columns moved, bindings that do not fit, the binding
// question, and the rows appended to a goods grid.
#include "saleslib/core/data_import.h"

#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"

#include <gtest/gtest.h>

namespace {

using namespace saleslib;
using platform::ui::ListModel;

const std::vector<std::string> sheet = {"商品编号", "商品名称", "数量", "单价"};

TEST(ImportBindings, StoredBindingsFollowTheirColumnTitleWhereverTheColumnMoved) {
    // Stored against 商品编号, 商品名称, 数量, 单价; the sheet now has 数量 first.
    const std::string stored = format_import_bindings({{0, 1, "商品编号"}, {2, 3, "数量"}});
    EXPECT_EQ(stored, "0|1|商品编号;2|3|数量");
    const std::vector<std::string> moved = {"数量", "单价", "商品编号"};
    std::string problem;
    const auto matched = match_stored_bindings(stored, moved, 5, problem);
    ASSERT_TRUE(matched.has_value()) << problem;
    ASSERT_EQ(matched->size(), 2u);
    EXPECT_EQ((*matched)[0].item, 2);
    EXPECT_EQ((*matched)[0].column, 1);
    EXPECT_EQ((*matched)[1].item, 0);
    EXPECT_EQ((*matched)[1].column, 3);
    // A value kept before titles were stored still binds by position.
    const auto old = match_stored_bindings("0|1;3|4", sheet, 5, problem);
    ASSERT_TRUE(old.has_value()) << problem;
    EXPECT_EQ((*old)[1].item, 3);
    EXPECT_EQ((*old)[1].title, "单价");
    // Nothing stored binds nothing, without a problem.
    EXPECT_TRUE(match_stored_bindings("", sheet, 5, problem)->empty());
}

TEST(ImportBindings, AStoredBindingThatDoesNotFitBindsNothing) {
    const struct {
        const char* stored;
        const char* why;
    } cases[] = {
        {"0|1;9|2", "position outside the column list"},
        {"0|1|商品编号;1|2|规格", "a title the sheet no longer has"},
        {"0|0", "the * column"},
        {"0|5", "past the field grid's columns"},
        {"0|1;1|1", "one grid column twice"},
        {"0|1;0|2", "one sheet column twice"},
        {"x|1", "not a number"},
        {"-1|2", "a negative position"},
        {"0", "no column number"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(match_stored_bindings(c.stored, sheet, 5, problem).has_value()) << c.why;
        EXPECT_FALSE(problem.empty()) << c.why;
    }
}

TEST(ImportBindings, TheQuestionRefusesATakenOrOutOfRangeColumnAndAsksAgain) {
    const std::vector<std::string> fields = {"*", "商品编号", "商品名称", "数量"};
    platform::ui::ScriptedPrompter script;
    platform::ui::PrompterScope scope(script);
    script.answer_number(0).answer_number(4).answer_number(2).answer_number(3);
    EXPECT_EQ(ask_import_binding("数量", fields, {2}), 3);
    const auto& shown = script.shown();
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].caption, "绑定字段列");
    EXPECT_EQ(shown[0].text, "请输入与[数量]绑定的字段列数字（从1-3）。");
    EXPECT_EQ(shown[0].initial, "1");
    EXPECT_TRUE(shown[0].integer_only);
    EXPECT_EQ(shown[1].kind, platform::ui::PromptKind::Message);
    EXPECT_NE(shown[1].text.find("超出范围"), std::string::npos);
    EXPECT_NE(shown[3].text.find("超出范围"), std::string::npos);
    EXPECT_EQ(shown[5].text, "当前列商品名称已经被绑定，请重新选择输入，谢谢。");
    EXPECT_EQ(script.pending(), 0u);

    script.clear();
    script.cancel_input();
    EXPECT_FALSE(ask_import_binding("数量", fields, {}).has_value());
}

TEST(ImportRows, RowsGoUnderTheBoundTitlesWhateverTheSheetsColumnOrder) {
    ListModel grid;
    for (const char* title : {"*", "商品编号", "商品名称", "数量", "单价"}) grid.add_column({title});
    grid.add_row("1");
    grid.set_cell(0, "商品编号", "OLD");
    std::vector<std::string> fields;
    for (const auto& column : grid.columns()) fields.push_back(column.title);
    // Bound when 商品编号 was the first sheet column; now it is the third.
    const platform::workbook::SheetRows rows = {
        {"数量", "备注", "商品编号"},
        {"3", "x", "0012"},
        {"", "y", "A-7"},
    };
    const std::vector<ImportBinding> bindings = {{0, 1, "商品编号"}, {2, 3, "数量"}, {1, 9, "备注"}};
    std::vector<std::pair<int, int>> heard;
    EXPECT_EQ(
        append_import_rows(grid, fields, rows, bindings, [&](int done, int total) { heard.emplace_back(done, total); }),
        2);
    ASSERT_EQ(grid.row_count(), 3);
    EXPECT_EQ(grid.cell(0, "商品编号"), "OLD");
    EXPECT_EQ(grid.row_title(1), "2");
    EXPECT_EQ(grid.cell(1, "商品编号"), "0012");
    EXPECT_EQ(grid.cell(1, "数量"), "3");
    EXPECT_EQ(grid.cell(2, "商品编号"), "A-7");
    EXPECT_EQ(grid.row_title(2), "3");
    EXPECT_EQ(grid.cell(1, "商品名称"), "");
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(missing_bound_column_text(rows, bindings), "");
    const std::string missing = missing_bound_column_text(rows, {{0, 1, "商品编号"}, {1, 2, "商品名称"}});
    EXPECT_NE(missing.find("[商品名称]"), std::string::npos) << missing;
    // A sheet of titles only appends nothing.
    EXPECT_EQ(append_import_rows(grid, fields, {rows[0]}, bindings), 0);
    EXPECT_EQ(grid.row_count(), 3);
}

// Two sheet columns of one title, or a blank title beside an "F2" title:
// each gets a title of its own by position, and each grid column is filled
// from its own sheet column.
TEST(ImportRows, ColumnsOfTheSameTitleBindEachToItsOwnColumn) {
    const struct {
        platform::workbook::SheetRows rows;
        std::vector<std::string> titles;
        std::size_t twin; // the sheet column that shares the first one's title
    } cases[] = {
        {{{"数量", "商品编号", "数量"}, {"1", "A", "2"}}, {"数量", "商品编号", "数量(3)"}, 2},
        {{{"F2", "", "商品编号"}, {"1", "2", "A"}}, {"F2", "F2(2)", "商品编号"}, 1},
        {{{"", "F1", " F1 "}, {"1", "2", "A"}}, {"F1", "F1(2)", "F1(3)"}, 1},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> titles = platform::workbook::sheet_column_titles(c.rows);
        EXPECT_EQ(titles, c.titles);
        ListModel grid;
        for (const char* title : {"*", "商品编号", "数量", "单价"}) grid.add_column({title});
        std::vector<std::string> fields;
        for (const auto& column : grid.columns()) fields.push_back(column.title);
        // The first sheet column into 数量, its twin into 单价.
        const std::vector<ImportBinding> bindings = {{0, 2, titles[0]}, {static_cast<int>(c.twin), 3, titles[c.twin]}};
        ASSERT_EQ(append_import_rows(grid, fields, c.rows, bindings), 1);
        EXPECT_EQ(grid.cell(0, "数量"), "1") << titles[0];
        EXPECT_EQ(grid.cell(0, "单价"), "2") << titles[c.twin];
    }
}

TEST(ImportRows, TheRuleTextListsTheVisibleColumnsWithTheirNumbers) {
    ListModel grid;
    grid.add_column({"*", platform::ui::Alignment::Left, 20});
    grid.add_column({"商品编号"});
    grid.add_column({"ID", platform::ui::Alignment::Left, 0});
    grid.add_column({"数量"});
    EXPECT_EQ(import_rule_text(grid), "系统数据字段与字段列对应规则：\r\n|*(0)|商品编号(1)|数量(3)");
}

} // namespace
