// The grids of the sales library: its loader (which always resets the grid
// first), its keyword list, numeric columns written as plain numbers, item
// lists with a highlight picture, and sorting by a clicked column.
#pragma once

#include "common/choosers.h"
#include "common/grid_loader.h"

#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// reset_grid in its "not given" case (font 宋体 9, table cleared, the "*"
// column), then the common loader; the number of rows shown.
void reset_grid_basic(platform::ui::ListModel& grid);
int load_grid_from_sql_basic(platform::db::Database& db, platform::ui::ListModel& grid, const std::string& statement,
                             const common::GridLoadOptions& options = {});

// The keyword list of the document chooser, filled by the loader above:
// the statement it built (the keyword's % and _ escaped) is handed back.
std::string load_keyword_list_basic(platform::db::Database& db, const std::string& table, platform::ui::ListModel& grid,
                                    const std::string& keyword, int row_picture,
                                    const std::optional<common::DateRange>& dates = std::nullopt,
                                    const std::optional<std::string>& status_column = std::nullopt,
                                    const std::optional<std::string>& status_value = std::nullopt);

// Every cell of the named columns (a title that is no column is skipped)
// written back as plain number text: "12.50" -> "12.5", "" or "x" -> "0";
// 单价 and 单价/kg rounded to their columns' 3 decimals, 其他 to its 2.
void normalise_number_columns(platform::ui::ListModel& grid, const std::vector<std::string>& columns);

// An item list filled from a statement: one row per record with the text
// field in column 0 and the record's [ID] as item number; the picture is
// `picture`, or `highlight_picture` for rows whose filter field equals the
// filter value (when a non-empty filter field is given). Rows only: the
// list keeps its columns, or gets one when it has none.
void fill_item_list(platform::db::Database& db, platform::ui::ListModel& list, const std::string& statement,
                    const std::string& text_field, int picture, const std::string& filter_field = "",
                    const std::string& filter_value = "", int highlight_picture = -1);

// ---- sorting ---------------------------------------------------------------

enum SortKind { sort_numbers = 0, sort_texts = 1, sort_dates = 2 };

// Sorts the rows by the column: numbers by value (within the zero tolerance equal),
// texts by bytes (case-sensitive unless told otherwise), dates as dates.
// A kind outside 0..2 sorts as texts. A last row whose first data cell ends
// in "合计" stays last. Without a direction the grid's tag flips ("真"
// descending, anything else becomes "真"), so a freshly loaded grid sorts
// descending first. Equal keys keep their order; the row that was current
// (found by its item number) stays current. An empty grid is left alone.
void sort_grid_by_column(platform::ui::ListModel& grid, int column, int kind,
                         std::optional<bool> case_sensitive = std::nullopt,
                         std::optional<bool> descending = std::nullopt);

// The kind a column sorts by when its header is clicked: a numeric column
// (the loader marks them) as numbers; a column whose filled cells all read
// as dates as dates; anything else as texts.
int column_sort_kind(const platform::ui::ListModel& grid, int column);

// The header click of a result grid: sorts by the clicked column with its kind.
void sort_by_clicked_column(platform::ui::ListModel& grid, int column);

// The header click of the price grids: the 单价/kg column stays hidden.
void hide_kg_price_column(platform::ui::ListModel& grid);

} // namespace saleslib
