/*
 * Exercises the list model behind the sale grids without any display. sale_grid builds a shared
 * fixture of four columns and three rows. The tests show how a row title, its cells, its picture
 * and its item are tied together, and how the current row follows row changes. Recorder turns
 * every observer callback into a short string, so a test can compare the exact sequence and order
 * of notifications a change produces. Batches, copies and column fitting are checked against the
 * same data.
 */
#include "platform/ui/core/list_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platform::ui::Alignment;
using platform::ui::ListColumn;
using platform::ui::ListModel;
using platform::ui::ListObserver;
using platform::ui::ListRow;

namespace {

// A loaded sale grid: "*" marker column, then data columns; 商品编号 twice
// so that addressing by title takes the first.
ListModel sale_grid() {
    ListModel grid;
    // Column 0 holds each row's title: add_row writes its title here, and later tests read it back
    // as cell(r, 0).
    grid.add_column({"*", Alignment::Left, 20, 0});
    grid.add_column({"商品编号", Alignment::Left, 80, 0});
    // The last field marks the column numeric; column_numeric(2) is true only because of it.
    grid.add_column({"数量", Alignment::Right, 60, platform::ui::numeric_kind});
    // This column has the same title as column 1. column_index returns the lower index, so writes
    // by this title never reach column 3.
    grid.add_column({"商品编号", Alignment::Left, 80, 0});
    for (int r = 0; r < 3; ++r) {
        // add_row returns the new row's index. The second argument is the row's picture, 4 for
        // every row here. The titles run "1" to "3".
        const int row = grid.add_row(std::to_string(r + 1), 4);
        // Written by index, giving G0, G1 and G2 in column 1.
        grid.set_cell(row, 1, "G" + std::to_string(r));
        // Written by title, giving quantities 0, 10 and 20 for rows 0 to 2.
        grid.set_cell(row, "数量", std::to_string(r * 10));
        // The items are 100, 101 and 102; the first test reads item(2) back as 102.
        grid.set_item(row, 100 + r);
    }
    return grid;
}

// Writes down every notification as a short line.
class Recorder : public ListObserver {
public:
    // Holds notifications in the order they arrive. Tests compare the whole vector, so an extra or
    // missing call fails.
    std::vector<std::string> calls;
    void clear() { calls.clear(); }

    // A range notification records its first and last index, and "?" marks the before-call. One
    // row inserted at 0 records "rows+? 0,0" and then "rows+ 0,0".
    void rows_about_to_be_inserted(int f, int l) override { add("rows+?", f, l); }
    void rows_inserted(int f, int l) override { add("rows+", f, l); }
    void rows_about_to_be_removed(int f, int l) override { add("rows-?", f, l); }
    void rows_removed(int f, int l) override { add("rows-", f, l); }
    void columns_about_to_be_inserted(int f, int l) override { add("cols+?", f, l); }
    void columns_inserted(int f, int l) override { add("cols+", f, l); }
    void columns_about_to_be_removed(int f, int l) override { add("cols-?", f, l); }
    void columns_removed(int f, int l) override { add("cols-", f, l); }
    void about_to_reset() override { calls.push_back("reset?"); }
    void reset_done() override { calls.push_back("reset"); }
    void cell_changed(int r, int c) override { add("cell", r, c); }
    void row_changed(int r) override { calls.push_back("row " + std::to_string(r)); }
    void column_changed(int c) override { calls.push_back("col " + std::to_string(c)); }
    void current_row_changed(int r) override { calls.push_back("current " + std::to_string(r)); }
    void appearance_changed() override { calls.push_back("look"); }
    // Recorded as "gone", the last call an observer still attached hears when the model is
    // destroyed.
    void model_destroyed() override { calls.push_back("gone"); }

private:
    void add(const std::string& what, int a, int b) {
        calls.push_back(what + " " + std::to_string(a) + "," + std::to_string(b));
    }
};

using Calls = std::vector<std::string>;

} // namespace

// Title lookup gives the first matching column, or -1 for an unknown or empty title. So cell(row,
// title) reads column 1 and never column 3.
TEST(ListModel, AddressesColumnsByTitleAndIndex) {
    ListModel grid = sale_grid();
    EXPECT_EQ(grid.column_index("*"), 0);
    EXPECT_EQ(grid.column_index("商品编号"), 1);   // the first of two
    EXPECT_EQ(grid.column_index("数量"), 2);
    EXPECT_EQ(grid.column_index("单价"), -1);
    EXPECT_EQ(grid.column_index(""), -1);

    EXPECT_EQ(grid.cell(1, "商品编号"), "G1");
    EXPECT_EQ(grid.cell(1, 3), "");                 // the second 商品编号 column is untouched
    EXPECT_EQ(grid.cell(2, "数量"), "20");
    EXPECT_EQ(grid.row_title(2), "3");
    EXPECT_EQ(grid.cell(2, 0), "3");                // the title is column 0's cell
    EXPECT_EQ(grid.item(2), 102);
    EXPECT_EQ(grid.picture(0), 4);
    EXPECT_TRUE(grid.column_numeric(2));
    EXPECT_FALSE(grid.column_numeric(1));
    EXPECT_EQ(grid.column_alignment(2), Alignment::Right);

    // The loop shows that the failed write added no cell: every row still has exactly four.
    grid.set_cell(0, "单价", "9.99");                // no such column: nothing happens
    for (const ListRow& row : grid.rows()) EXPECT_EQ(row.cells.size(), 4u);
}

// In a 3×4 grid, row 3 and column 4 are one past the end, so both the upper bounds and negative
// indices are covered. No setter may change the grid.
TEST(ListModel, ReadsOutsideGiveEmptyAndWritesOutsideDoNothing) {
    ListModel grid = sale_grid();
    // A copy of the untouched grid, used at the end to compare the cells row by row.
    const ListModel before = grid;
    struct Place {
        int row;
        int column;
    };
    for (const Place& p : std::vector<Place>{{-1, 1}, {3, 1}, {0, -1}, {0, 4}, {99, 99}}) {
        SCOPED_TRACE(std::to_string(p.row) + "," + std::to_string(p.column));
        EXPECT_EQ(grid.cell(p.row, p.column), "");
        grid.set_cell(p.row, p.column, "x");
        grid.set_picture(p.row, 1);
        grid.set_item(p.row, 7);
        grid.set_column_width(p.column, 5);
        grid.set_column_title(p.column, "x");
    }
    // Out-of-range getters return fixed defaults: picture -1, item 0, width 0 and an empty title.
    EXPECT_EQ(grid.picture(-1), -1);
    EXPECT_EQ(grid.item(3), 0);
    EXPECT_EQ(grid.column_width(9), 0);
    EXPECT_EQ(grid.column_title(-1), "");
    grid.remove_row(3);
    grid.remove_column(4);
    EXPECT_EQ(grid.row_count(), before.row_count());
    EXPECT_EQ(grid.column_count(), before.column_count());
    for (int r = 0; r < grid.row_count(); ++r) EXPECT_EQ(grid.rows()[r].cells, before.rows()[r].cells);
}

TEST(ListModel, InsertingAndRemovingColumnsKeepsCellsUnderTheirColumns) {
    ListModel grid = sale_grid();
    // Inserting at 1 shifts later columns right, so the first 商品编号 column moves from 1 to 2 and
    // keeps its cells.
    grid.insert_column(1, {"单位", Alignment::Centre, 40, 0});
    EXPECT_EQ(grid.column_index("商品编号"), 2);
    EXPECT_EQ(grid.cell(1, "商品编号"), "G1");
    EXPECT_EQ(grid.cell(1, "单位"), "");
    // The row title stays in column 0, which the insert did not move.
    EXPECT_EQ(grid.row_title(1), "2");

    grid.remove_column(2);                           // the first 商品编号 goes
    EXPECT_EQ(grid.column_index("商品编号"), 3);    // now the second one answers
    // This read now lands on the duplicate column, which was never written, so it is empty.
    EXPECT_EQ(grid.cell(1, "商品编号"), "");
    EXPECT_EQ(grid.cell(1, "数量"), "10");

    grid.insert_column(99, {"备注"});                // past the end: appended
    EXPECT_EQ(grid.column_index("备注"), grid.column_count() - 1);

    grid.set_column_width(1, -1);                    // a negative width is 0 (hidden)
    EXPECT_EQ(grid.column_width(1), 0);

    grid.clear();
    EXPECT_EQ(grid.column_count(), 0);
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.add_row("1"), 0);                 // a row without columns has no cells
    // A row added with no columns has nowhere to hold its title, so it reads back empty.
    EXPECT_EQ(grid.row_title(0), "");
}

// Each case starts from a fresh grid, sets the current row, applies one change and checks where
// the current row ends up.
TEST(ListModel, CurrentRowFollowsItsRowOrBecomesNone) {
    struct Case {
        const char* what;
        int current;
        std::function<void(ListModel&)> change;
        int expected;
    };
    const std::vector<Case> cases = {
        {"set inside", -1, [](ListModel& g) { g.set_current_row(2); }, 2},
        {"set past the last row", 1, [](ListModel& g) { g.set_current_row(3); }, -1},
        {"set below -1", 1, [](ListModel& g) { g.set_current_row(-5); }, -1},
        {"row inserted above", 1, [](ListModel& g) { g.insert_row(0, "new"); }, 2},
        {"row inserted below", 1, [](ListModel& g) { g.insert_row(2, "new"); }, 1},
        {"row appended", 2, [](ListModel& g) { g.add_row("new"); }, 2},
        {"current row removed", 1, [](ListModel& g) { g.remove_row(1); }, -1},
        {"row above removed", 2, [](ListModel& g) { g.remove_row(0); }, 1},
        {"row below removed", 0, [](ListModel& g) { g.remove_row(2); }, 0},
        {"rows cleared", 1, [](ListModel& g) { g.clear_rows(); }, -1},
        {"rows replaced", 1, [](ListModel& g) { g.replace_rows({ListRow{}, ListRow{}}); }, -1},
    };
    // A new grid per case keeps one case's rows and current row from leaking into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListModel grid = sale_grid();
        grid.set_current_row(c.current);
        c.change(grid);
        EXPECT_EQ(grid.current_row(), c.expected);
    }
}

// replace_rows pads short rows with empty cells and cuts long ones to the four columns. It keeps
// each row's item.
TEST(ListModel, ReplacedRowsAreFittedToTheColumns) {
    ListModel grid = sale_grid();
    ListRow short_row;
    short_row.cells = {"1", "A"};
    short_row.item = 5;
    ListRow long_row;
    long_row.cells = {"2", "B", "3", "C", "extra", "more"};
    grid.replace_rows({short_row, long_row});
    ASSERT_EQ(grid.row_count(), 2);
    EXPECT_EQ(grid.rows()[0].cells, (std::vector<std::string>{"1", "A", "", ""}));
    EXPECT_EQ(grid.rows()[1].cells, (std::vector<std::string>{"2", "B", "3", "C"}));
    EXPECT_EQ(grid.item(0), 5);
}

// Notifications come in call order, and a setter that changes nothing sends none.
TEST(ListModel, ObserversHearEachChangeInOrder) {
    ListModel grid = sale_grid();
    Recorder recorder;
    grid.add_observer(&recorder);

    grid.set_current_row(2);
    grid.insert_row(0, "0");
    // insert_row tells before and after. Then the current row, pushed from 2 to 3, is told after
    // the insertion.
    EXPECT_EQ(recorder.calls, (Calls{"current 2", "rows+? 0,0", "rows+ 0,0", "current 3"}));

    recorder.clear();
    grid.set_cell(1, 1, "H");
    grid.set_cell(1, 1, "H");              // unchanged: nothing to tell
    // A picture or item change is told as a whole-row change rather than a cell change.
    grid.set_picture(1, 2);
    grid.set_item(1, 9);
    // Width and title changes are column notifications. Only the first width 0 is told, because
    // the second changes nothing.
    grid.set_column_width(2, 0);
    grid.set_column_width(2, 0);           // unchanged
    grid.set_column_title(1, "编号");
    EXPECT_EQ(recorder.calls, (Calls{"cell 1,1", "row 1", "row 1", "col 2", "col 1"}));

    recorder.clear();
    grid.remove_row(3);                    // the current row
    grid.add_column({"备注"});
    grid.remove_column(0);
    // The column added to four existing ones lands at index 4. Each removal tells before and
    // after, and losing the current row also tells current -1.
    EXPECT_EQ(recorder.calls,
              (Calls{"rows-? 3,3", "rows- 3,3", "current -1", "cols+? 4,4", "cols+ 4,4", "cols-? 0,0", "cols- 0,0"}));

    recorder.clear();
    // Tag, visibility and font each send one appearance notification; the repeated
    // set_visible(false) sends none.
    grid.set_tag("真");
    grid.set_visible(false);
    grid.set_visible(false);               // unchanged
    grid.set_font("宋体", 9);
    EXPECT_EQ(recorder.calls, (Calls{"look", "look", "look"}));
    EXPECT_EQ(grid.tag(), "真");
    EXPECT_FALSE(grid.visible());
    EXPECT_EQ(grid.font_name(), "宋体");
    EXPECT_EQ(grid.font_size(), 9);

    recorder.clear();
    // Once removed, the recorder hears no later change.
    grid.remove_observer(&recorder);
    grid.set_cell(0, 0, "x");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(ListModel, ABatchIsOneReset) {
    Recorder recorder;   // outlives the model, which tells it when it ends
    ListModel grid = sale_grid();
    grid.add_observer(&recorder);
    {
        // Opening the outermost batch tells about_to_reset at once. Nested batches, and every
        // change made inside them, stay silent.
        ListModel::Batch outer(grid);
        grid.clear_rows();
        {
            ListModel::Batch inner(grid);
            for (int r = 0; r < 5; ++r) grid.set_cell(grid.add_row(std::to_string(r)), 1, "x");
        }
        grid.set_column_width(1, 120);
        // The inner batch has already closed, yet only the before-reset has been told.
        EXPECT_EQ(recorder.calls, (Calls{"reset?"}));
    }
    // Closing the outer batch sends the one reset_done.
    EXPECT_EQ(recorder.calls, (Calls{"reset?", "reset"}));
    EXPECT_EQ(grid.row_count(), 5);
    EXPECT_EQ(grid.column_width(1), 120);
    grid.remove_observer(&recorder);
}

TEST(ListModel, AnObserverMayLeaveWhileBeingToldAndHearsTheEnd) {
    struct Leaver : Recorder {
        ListModel* model = nullptr;
        void cell_changed(int, int) override {
            // Removing itself mid-notification must not keep the other observer from hearing the
            // same change. Because it has already left, "left" is recorded only once.
            model->remove_observer(this);
            calls.push_back("left");
        }
    };
    Recorder stays;
    Leaver leaves;
    {
        ListModel grid = sale_grid();
        leaves.model = &grid;
        grid.add_observer(&leaves);
        grid.add_observer(&stays);
        grid.add_observer(&stays);         // twice is once
        grid.set_cell(0, 1, "changed");
        grid.set_cell(1, 1, "changed");
    }
    // The leaver was gone before the model ended, so only the observer that stayed hears "gone".
    EXPECT_EQ(leaves.calls, (Calls{"left"}));
    EXPECT_EQ(stays.calls, (Calls{"cell 0,1", "cell 1,1", "gone"}));
}

TEST(ListModel, ACopyTakesTheDataButNotTheObservers) {
    Recorder recorder;
    ListModel grid = sale_grid();
    grid.set_current_row(1);
    grid.set_tag("假");
    grid.add_observer(&recorder);

    // The copy has no observers, so its change reaches no recorder, but it takes the current row
    // and the tag.
    ListModel copy = grid;
    copy.set_cell(0, 1, "changed");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(copy.current_row(), 1);
    EXPECT_EQ(copy.tag(), "假");
    // The original keeps its own cell, so the data was copied, not shared.
    EXPECT_EQ(grid.cell(0, 1), "G0");

    grid = copy;                            // observers of the target are told of the reset
    EXPECT_EQ(recorder.calls, (Calls{"reset?", "reset"}));
    EXPECT_EQ(grid.cell(0, 1), "changed");
    grid.remove_observer(&recorder);
}

TEST(ListModel, FitsAColumnToItsCellsNotItsTitle) {
    ListModel grid;
    grid.add_column({"*", Alignment::Left, 20, 0});
    grid.add_column({"a long column title", Alignment::Left, 300, 0});
    grid.add_row("1", -1);
    grid.add_row("12", -1);
    grid.set_cell(0, 1, "AB");             // 2 x 7
    grid.set_cell(1, 1, "可口可乐a");       // 4 x 12 + 7

    // The estimate: 7 per ASCII character, 12 per other character, 12 padding.
    EXPECT_EQ(ListModel::estimated_text_width("可口可乐a"), 55);
    // The width becomes the widest cell's estimate plus 12. The old width of 300 and the long
    // title play no part.
    grid.fit_column_to_contents(1);
    EXPECT_EQ(grid.column_width(1), 55 + 12);    // narrower than before: fitting also narrows

    // Column 0 holds the titles "1" and "12". The widest is 2 × 7 = 14, so the width is 14 + 12 =
    // 26.
    grid.fit_column_to_contents(0);
    EXPECT_EQ(grid.column_width(0), 14 + 12);
    grid.set_picture(1, 0);                      // a picture takes room in column 0 only
    grid.fit_column_to_contents(0);
    // Column 0 is now 14 + 12 + 20 = 46, while column 1 below is unchanged at 67.
    EXPECT_EQ(grid.column_width(0), 14 + 12 + 20);
    grid.fit_column_to_contents(1);
    EXPECT_EQ(grid.column_width(1), 55 + 12);

    // An installed measure replaces the estimate. Counting bytes, "可口可乐a" is four 3-byte UTF-8
    // characters plus one, which is 13.
    grid.set_text_measure([](const std::string& text) { return static_cast<int>(text.size()); });
    grid.fit_column_to_contents(1);
    EXPECT_EQ(grid.column_width(1), 13 + 12);    // UTF-8 bytes as the installed measure counts them
    // An empty measure brings back the estimate, so "AB" is again 2 × 7 = 14.
    grid.set_text_measure({});
    EXPECT_EQ(grid.text_width("AB"), 14);

    ListModel empty;
    empty.add_column({"x", Alignment::Left, 80, 0});
    empty.fit_column_to_contents(0);
    // With no rows the widest text is 0, so the width is only the padding of 12.
    EXPECT_EQ(empty.column_width(0), 12);
}
