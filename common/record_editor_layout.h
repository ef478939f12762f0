// The record editor "编辑记录" without a display: where each column's label
// and edit box go, how wide and how high the window is, and what OK writes
// back into the grid. The window (common/ui/record_editor.h) only shows
// what this computes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace common {

// One grid column c (from 1 on) as the editor shows it.
struct RecordEditorBox {
    static constexpr int label_left = 32;
    static constexpr int edit_left = 136;
    static constexpr int label_width = 100;
    static constexpr int row_height = 20;

    int column = 0;
    std::string title;      // the label: the column's title
    std::string text;       // the cell (r, c) as it was loaded
    int top = 0;            // (c - h - 1) x 22 + 60, h = hidden columns before and at c
    int width = 0;          // the edit box: 20/80/180 rule, 180 for a hidden column of width 0
    int height = row_height; // 0 for a hidden column: the row takes no room
    bool hidden = false;    // column width 0 or 1
    bool numeric = false;   // numeric mark: right-aligned, numbers only
    bool locked = false;    // the locked column
    // A hidden or locked box cannot be changed.
    bool enabled() const { return !hidden && !locked; }
};

struct RecordEditorLayout {
    static constexpr int window_width = 383;

    int row = -1;           // the grid row being edited
    std::vector<RecordEditorBox> boxes; // entry k belongs to column k + 1
    int hidden_count = 0;   // h
    int window_height = 0;  // (n - h - 2) x 22 + 128
};

// The edit box's width for a grid column of width w: w up to 20, 80 from 21
// to 79, 180 from 80 on.
int record_editor_box_width(int column_width);

// The editor for row `row` of the grid, with `locked_column` (a grid column
// index) shown but not editable. Column 0, the row-title column, is never
// shown.
RecordEditorLayout layout_record_editor(const platform::ui::ListModel& grid, int row, std::optional<int> locked_column);

// OK: writes the boxes' texts (entry k for column k + 1) into the row and
// fits each column to its contents, never narrower than it was. A hidden
// column (width 0 or 1) keeps its width and gets back the text it was
// loaded with, whatever its box holds: hiding a column never changes its
// data or shows it.
void write_back_record(platform::ui::ListModel& grid, const RecordEditorLayout& layout,
                       const std::vector<std::string>& texts);

} // namespace common
