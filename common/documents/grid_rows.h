// Writing the rows of a grid into a table: the line and money tables of a
// document are replaced from the grid the window holds.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// Replaces the rows of `table` (the given one, else the grid's tag) whose
// [key column] = key value with one row per grid row: every non-empty cell
// of the columns after the mark column "*" under its column title, plus the
// key column with the key value and the extra pair when given.
//
// With neither a table nor a tag it shows "错误的标记！" and writes nothing.
//
// Columns hidden from the current user (system_col_limit) are blank on
// screen but keep their stored value (KeptHiddenCells): for a grid row that
// was loaded from the table (its item number is the stored row's [ID] under
// this key, of the same goods when both have a 商品编号) an empty cell of a
// hidden column is written with the value the stored row held. A value the
// program put into a hidden cell is written as it is.
//
// A date in a date column is written zero-padded ("2024-03-07").
//
// Runs inside the caller's transaction when there is one. False when the
// table name cannot be used, or a delete or insert failed (the caller rolls
// back); true otherwise.
// With `replace` false the key has no rows yet (a new document): nothing is
// deleted first. The rows go in with multi-row inserts.
[[nodiscard]] bool save_grid_rows(platform::db::Database& db, const platform::ui::ListModel& grid,
                                  const std::string& key_column, const std::string& key_value,
                                  const std::optional<std::string>& table = std::nullopt,
                                  const std::optional<std::pair<std::string, std::string>>& extra = std::nullopt,
                                  bool replace = true);

} // namespace common
