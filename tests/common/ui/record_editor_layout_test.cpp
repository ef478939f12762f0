// Where the record editor puts each column's row, and what its OK writes
// back, computed without a window.
#include "common/record_editor_layout.h"

#include "sale_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace record_editor_test {
namespace {

using common::RecordEditorBox;
using common::RecordEditorLayout;
using platform::ui::ListModel;

TEST(RecordEditorLayout, BoxWidthFollowsTheColumnWidth) {
    struct Case {
        int column_width, box_width;
    };
    const std::vector<Case> cases = {
        {0, 0}, {1, 1}, {15, 15}, {20, 20}, {21, 80}, {50, 80}, {79, 80}, {80, 180}, {120, 180}, {600, 180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::record_editor_box_width(c.column_width), c.box_width) << "column width " << c.column_width;
}

TEST(RecordEditorLayout, HiddenColumnsTakeNoRowAndTheRowsBelowMoveUp) {
    ListModel grid;
    make_sale_grid(grid);
    const RecordEditorLayout layout = common::layout_record_editor(grid, 1, goods_number);

    ASSERT_EQ(layout.boxes.size(), 14u);
    EXPECT_EQ(layout.row, 1);
    EXPECT_EQ(layout.hidden_count, 4);
    // Ten visible rows: 128 for the first, 22 for each further one.
    EXPECT_EQ(layout.window_height, 9 * 22 + 128);

    struct Expected {
        int column, top, width, height;
        bool hidden, numeric, enabled;
    };
    const std::vector<Expected> expected = {
        {barcode, 60, 180, 20, false, false, true},
        {name, 82, 180, 20, false, false, true},
        {quantity, 148, 180, 20, false, true, true},
        {unit, 170, 80, 20, false, false, true},
        {discount, 214, 80, 20, false, true, true},
        {amount, 236, 180, 20, false, true, true},
        // 规格编号 and 商品编号 stand where the next row would, with no height.
        {spec_number, 258, 180, 0, true, false, false},
        {goods_number, 258, 180, 0, true, false, false},
        // 备注 takes the place of 规格编号: up by 22 for each hidden column.
        {note, 258, 80, 20, false, false, true},
        {produced, 280, 180, 0, true, false, false},
        {expires, 280, 180, 0, true, false, false},
    };
    for (const Expected& e : expected) {
        const RecordEditorBox& box = layout.boxes[static_cast<std::size_t>(e.column - 1)];
        SCOPED_TRACE(box.title);
        EXPECT_EQ(box.column, e.column);
        EXPECT_EQ(box.title, grid.column_title(e.column));
        EXPECT_EQ(box.text, grid.cell(1, e.column));
        EXPECT_EQ(box.top, e.top);
        EXPECT_EQ(box.width, e.width);
        EXPECT_EQ(box.height, e.height);
        EXPECT_EQ(box.hidden, e.hidden);
        EXPECT_EQ(box.numeric, e.numeric);
        EXPECT_EQ(box.enabled(), e.enabled);
    }

    // With the two columns shown, 备注 moves down by two rows and the window
    // grows by as much.
    grid.set_column_width(spec_number, 90);
    grid.set_column_width(goods_number, 90);
    const RecordEditorLayout shown = common::layout_record_editor(grid, 1, goods_number);
    EXPECT_EQ(shown.boxes[note - 1].top, 258 + 2 * 22);
    EXPECT_EQ(shown.window_height, layout.window_height + 2 * 22);
    // The locked column is shown, with its text, and cannot be changed; the
    // note next to it can.
    const RecordEditorBox& locked = shown.boxes[goods_number - 1];
    EXPECT_FALSE(locked.hidden);
    EXPECT_EQ(locked.height, 20);
    EXPECT_EQ(locked.width, 180);
    EXPECT_EQ(locked.text, "SP0002");
    EXPECT_FALSE(locked.enabled());
    EXPECT_TRUE(shown.boxes[note - 1].enabled());
    EXPECT_TRUE(shown.boxes[spec_number - 1].enabled());
}

TEST(RecordEditorLayout, AColumnOneWideIsHiddenAndKeepsItsWidth) {
    ListModel grid;
    make_sale_grid(grid);
    grid.set_column_width(batch, 1);
    const RecordEditorLayout layout = common::layout_record_editor(grid, 0, std::nullopt);
    const RecordEditorBox& box = layout.boxes[batch - 1];
    EXPECT_TRUE(box.hidden);
    EXPECT_EQ(box.width, 1);
    EXPECT_EQ(box.height, 0);
    EXPECT_EQ(layout.hidden_count, 5);
    EXPECT_EQ(layout.boxes[spec - 1].top, layout.boxes[batch - 1].top);
    EXPECT_EQ(layout.window_height, 8 * 22 + 128);
}

// The texts as the window hands them over: what each box holds, hidden
// boxes blank as they were on screen.
std::vector<std::string> screen_texts(const RecordEditorLayout& layout) {
    std::vector<std::string> texts;
    for (const RecordEditorBox& box : layout.boxes) texts.push_back(box.hidden ? std::string() : box.text);
    return texts;
}

TEST(RecordEditorLayout, OkWithUnchangedBoxesKeepsEveryCellAndOnlyWidensColumns) {
    ListModel grid;
    make_sale_grid(grid);
    grid.set_column_width(name, 21);   // narrower than 矿泉水
    grid.set_column_width(batch, 1);   // hidden the other way
    const ListModel before = grid;
    const RecordEditorLayout layout = common::layout_record_editor(grid, 0, goods_number);

    common::write_back_record(grid, layout, screen_texts(layout));

    for (int row = 0; row < grid.row_count(); ++row)
        for (int c = 0; c < grid.column_count(); ++c)
            EXPECT_EQ(grid.cell(row, c), before.cell(row, c)) << "row " << row << " " << grid.column_title(c);
    // Too narrow for its contents: widened to fit.
    EXPECT_GT(grid.column_width(name), 21);
    EXPECT_EQ(grid.column_width(name), grid.content_width(name));
    // Wider than its contents: never narrowed.
    ASSERT_LT(grid.content_width(amount), 150);
    EXPECT_EQ(grid.column_width(amount), 150);
    // Hidden columns stay hidden.
    for (int c : {spec_number, goods_number, produced, expires}) EXPECT_EQ(grid.column_width(c), 0) << c;
    EXPECT_EQ(grid.column_width(batch), 1);
}

TEST(RecordEditorLayout, OkWritesTheEditableBoxesIntoItsOwnRowOnly) {
    ListModel grid;
    make_sale_grid(grid);
    grid.set_column_width(goods_number, 90);
    const ListModel before = grid;
    const RecordEditorLayout layout = common::layout_record_editor(grid, 1, goods_number);

    std::vector<std::string> texts = screen_texts(layout);
    texts[quantity - 1] = "6";
    texts[note - 1] = "换包装";
    texts[goods_number - 1] = "SP9999"; // a disabled box cannot have changed
    texts[spec_number - 1] = "";        // hidden: blank on screen
    common::write_back_record(grid, layout, texts);

    EXPECT_EQ(grid.cell(1, quantity), "6");
    EXPECT_EQ(grid.cell(1, note), "换包装");
    EXPECT_EQ(grid.cell(1, goods_number), "SP0002");
    EXPECT_EQ(grid.cell(1, spec_number), "GG02");
    EXPECT_EQ(grid.cell(1, name), "绿茶");
    for (int c = 0; c < grid.column_count(); ++c) EXPECT_EQ(grid.cell(0, c), before.cell(0, c)) << c;
}

} // namespace
} // namespace record_editor_test
