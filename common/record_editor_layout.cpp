/*
 * Computes the record editor's layout for one grid row and writes the edited texts back into that
 * row. layout_record_editor walks grid columns 1 to n-1 and makes one box per column, in column
 * order. Each visible column moves the next box one 22-pixel step down; a hidden column takes no
 * step. write_back_record reads box k as column k + 1, so it must get the layout made for the same
 * grid and row. It must also get the texts in that same order.
 */
#include "common/record_editor_layout.h"

#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <cstddef>

namespace common {

namespace {

constexpr int row_step = 22;
constexpr int first_row_top = 60;
constexpr int one_row_height = 128;

// Columns this narrow are hidden: the editor gives them no row.
bool hidden_width(int width) { return width == 0 || width == 1; }

} // namespace

// Worked widths: 20 gives 20, 21 gives 80, 79 gives 80 and 80 gives 180. Widths of 20 or less pass
// through unchanged, so 0 and 1 still mark a hidden column afterwards.
int record_editor_box_width(int column_width) {
    if (column_width <= 20) return column_width;
    if (column_width < 80) return 80;
    return 180;
}

RecordEditorLayout layout_record_editor(const platform::ui::ListModel& grid, int row,
                                        std::optional<int> locked_column) {
    RecordEditorLayout layout;
    layout.row = row;
    const int n = grid.column_count();
    int h = 0;
    for (int c = 1; c < n; ++c) {
        const int w = grid.column_width(c);
        RecordEditorBox box;
        box.column = c;
        box.title = grid.column_title(c);
        box.text = grid.cell(row, c);
        // h counts only the hidden columns before c here, because it is raised after this line.
        // For example, if column 1 is hidden, column 2 gets (2-1-1)*22+60 = 60, the same slot the
        // hidden box had.
        box.top = (c - h - 1) * row_step + first_row_top;
        box.width = record_editor_box_width(w);
        box.numeric = grid.column_numeric(c);
        if (hidden_width(box.width)) {
            ++h;
            box.hidden = true;
            box.height = 0;
            // A width-1 column keeps its box width of 1.
            if (box.width == 0) box.width = 180;
        }
        box.locked = locked_column && *locked_column == c;
        layout.boxes.push_back(std::move(box));
    }
    layout.hidden_count = h;
    // Example: five grid columns with none hidden give (5-0-2)*22+128 = 194. Two columns (a single
    // shown box) give 128.
    layout.window_height = (n - h - 2) * row_step + one_row_height;
    return layout;
}

void write_back_record(platform::ui::ListModel& grid, const RecordEditorLayout& layout,
                       const std::vector<std::string>& texts) {
    const int n = grid.column_count();
    for (int c = 1; c < n; ++c) {
        const std::size_t k = static_cast<std::size_t>(c - 1);
        // Stops if the layout holds fewer boxes than the grid now has columns.
        if (k >= layout.boxes.size()) break;
        const RecordEditorBox& box = layout.boxes[k];
        // The width is read before the cell is set, so that the fitting below can be undone if it
        // narrows the column.
        const int before = grid.column_width(c);
        // A box that cannot be changed writes back what it was loaded with;
        // for a hidden column that is the stored value, never the blank the
        // screen showed.
        grid.set_cell(layout.row, c, box.enabled() && k < texts.size() ? texts[k] : box.text);
        // A hidden column is not fitted, because fitting could widen it and show it.
        if (hidden_width(before)) continue;
        grid.fit_column_to_contents(c);
        if (grid.column_width(c) < before) grid.set_column_width(c, before);
    }
}

} // namespace common
