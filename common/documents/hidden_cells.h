// The values a save keeps for the columns hidden from the current user
// (system_col_limit): such a column is blank on screen, and a cell left
// empty there must not erase what the stored row holds. One rule for every
// writer that replaces a document's rows from a grid.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// Read before the stored rows are deleted, used while the grid's rows are
// written again.
//
// A grid row "was loaded from the stored document" when its item number is
// the [ID] of one of the rows being replaced (`table` where
// `key_condition`, a condition built with quoting). For such a row an empty
// cell of a hidden column is written with the stored row's value; a value
// the program put into the cell is written as it is, and a row added since
// the load has nothing stored. An empty `key_condition` is a new document:
// nothing is stored, nothing is read.
//
// A grid carries its item numbers wherever its rows came from: a grid
// copied from another document holds that document's [ID]s, which may be
// the [ID]s of unrelated rows of this one. So when both the grid and the
// table have a 商品编号, the stored row must be of the same goods as the
// grid row; a row of other goods gives nothing.
class KeptHiddenCells {
public:
    KeptHiddenCells(platform::db::Database& db, const platform::ui::ListModel& grid, const std::string& table,
                    const std::string& key_condition);

    // The text to write for the grid's cell: the cell, or the stored value
    // the rule above keeps for it.
    std::string cell(int row, int column) const;
    std::string cell(int row, const std::string& title) const;

private:
    const platform::ui::ListModel& grid_;
    std::vector<int> hidden_columns_;
    // [ID] -> (stored 商品编号, column -> stored text)
    struct StoredRow {
        std::string goods;
        std::map<int, std::string> values;
    };
    std::map<std::int64_t, StoredRow> stored_;
    bool match_goods_ = false;
};

} // namespace common
