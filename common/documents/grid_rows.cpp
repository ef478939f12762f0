#include "common/documents/grid_rows.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/hidden_cells.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <vector>

namespace common {

namespace {

// A date in a date column (by the table's column type, never by how a text
// looks) is written zero-padded like every date in a statement, which every
// engine compares correctly: "2024-3-7" becomes "2024-03-07".
std::string stored_cell(platform::db::Database& db, const std::string& table, const std::string& column,
                        const std::string& text) {
    if (db.column_is_text(table, column)) return text;
    if (text.find('-') == std::string::npos && text.find("年") == std::string::npos) return text;
    const std::optional<DateTime> value = parse_datetime(text);
    if (!value) return text;
    return text.find(':') == std::string::npos ? sql_date_text(*value) : datetime_text(*value);
}

} // namespace

bool save_grid_rows(platform::db::Database& db, const platform::ui::ListModel& grid, const std::string& key_column,
                    const std::string& key_value, const std::optional<std::string>& table,
                    const std::optional<std::pair<std::string, std::string>>& extra, bool replace) {
    const std::string target = table && !table->empty() ? *table : grid.tag();
    if (target.empty()) {
        show_message("错误的标记！");
        return false;
    }

    // Columns 1 to last; column 0 is the mark column and is never saved. A
    // column titled like the key or the extra column is left to them, so a
    // row never names one column twice.
    const auto is_own_column = [&](const std::string& title) {
        return platform::text::iequals(title, key_column) || (extra && platform::text::iequals(title, extra->first));
    };
    std::vector<int> saved_columns;
    for (int c = 1; c < grid.column_count(); ++c) {
        const std::string title = grid.column_title(c);
        if (title.empty() || is_own_column(title)) continue;
        saved_columns.push_back(c);
    }

    // A new document (nothing to replace) has nothing stored to keep.
    const std::string key_condition = sql_eq(db, key_column, key_value);
    const KeptHiddenCells kept(db, grid, target, replace ? key_condition : std::string());

    // A failed delete is logged by db_delete and shown here, like a failed insert.
    if (replace && !writing::delete_rows(db, target, key_condition)) return false;

    InsertBatch rows(target);
    for (int row = 0; row < grid.row_count(); ++row) {
        std::vector<std::pair<std::string, std::string>> columns;
        for (int c : saved_columns) {
            // A hidden column is blank on screen; its stored value stays.
            const std::string text = kept.cell(row, c);
            if (!text.empty())
                columns.emplace_back(grid.column_title(c), stored_cell(db, target, grid.column_title(c), text));
        }
        columns.emplace_back(key_column, key_value);
        if (extra) columns.emplace_back(extra->first, extra->second);
        rows.add(db, columns);
    }
    return rows.write(db);
}

} // namespace common
