#include "common/documents/grid_rows.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/writing.h"
#include "common/grid_loader.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <map>
#include <vector>

namespace common {

namespace {

using StoredValues = std::map<long long, std::map<int, std::string>>; // [ID] -> column -> stored text

// The stored texts of the hidden columns for the rows the grid was loaded
// from (a loaded row's item number is its [ID]), read before the rows go.
StoredValues stored_hidden_values(platform::db::Database& db, const platform::ui::ListModel& grid,
                                  const std::string& table, const std::string& key_condition,
                                  const std::vector<int>& hidden_columns) {
    StoredValues stored;
    if (hidden_columns.empty()) return stored;
    bool any_loaded_row = false;
    for (const platform::ui::ListRow& row : grid.rows()) any_loaded_row = any_loaded_row || row.item != 0;
    if (!any_loaded_row) return stored;

    platform::db::RecordSet records = db.query("select * from " + sql_table(table) + " where " + key_condition);
    for (records.first(); !records.at_end(); records.next()) {
        std::map<int, std::string>& values = stored[platform::text::to_integer(records.text("ID"))];
        for (int column : hidden_columns) values[column] = records.text(grid.column_title(column));
    }
    records.close();
    return stored;
}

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
    std::vector<int> saved_columns, hidden_columns;
    for (int c = 1; c < grid.column_count(); ++c) {
        const std::string title = grid.column_title(c);
        if (title.empty() || is_own_column(title)) continue;
        saved_columns.push_back(c);
        if (is_column_hidden(db, title)) hidden_columns.push_back(c);
    }

    const std::string key_condition = sql_eq(db, key_column, key_value);
    const StoredValues stored =
        replace ? stored_hidden_values(db, grid, target, key_condition, hidden_columns) : StoredValues{};

    // A failed delete is logged by db_delete and shown here, like a failed insert.
    if (replace && !writing::delete_rows(db, target, key_condition)) return false;

    InsertBatch rows(target);
    for (int row = 0; row < grid.row_count(); ++row) {
        const auto kept = stored.find(grid.item(row));
        std::vector<std::pair<std::string, std::string>> columns;
        for (int c : saved_columns) {
            std::string text = grid.cell(row, c);
            // A hidden column is blank on screen; its stored value stays.
            if (text.empty() && kept != stored.end()) {
                const auto value = kept->second.find(c);
                if (value != kept->second.end()) text = value->second;
            }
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
