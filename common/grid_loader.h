// Filling a list from a statement: default order, a trailing limit clause
// applied while reading, formats by column title (dates only in columns the
// database types as dates), row pictures, and the columns hidden from the
// user shown blank (their cells keep the stored values).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class Database;
class RecordSet;
} // namespace platform::db
namespace platform::ui { class ListModel; }

namespace common {

struct GridLoadOptions {
    std::optional<int> row_picture;          // omitted: 0; -1: no picture
    std::optional<int> sort_column;
    std::optional<int> fit_widths;           // fits only when 1
    std::optional<std::string> first_column_title;
    std::optional<std::string> key_column;
    std::optional<std::string> key_value;
    std::optional<int> key_picture;          // omitted: 0
    std::optional<int> no_row_numbers;       // 1: column 0 stays empty
    std::optional<int> keep_layout;          // not 0: keep font and column 0 width
    // Grid columns filled from a stored column of another name (grid title,
    // stored column): the cell is read, formatted and hidden as that column.
    std::vector<std::pair<std::string, std::string>> stored_titles;
    // Lay the columns out from the record set first (a grid filled by
    // "select *" without designed columns): the value names the table whose
    // column types tell numbers from texts (see lay_out_columns_from_records).
    std::optional<std::string> columns_from_records;
    // The setting 重量小数位 as the window read it once (weight_decimals);
    // omitted: read for this load.
    std::optional<int> weight_places;
};

// The grid's columns laid out from the fields of a record set, replacing
// what it had (rows too): one column per field titled with its name; a date
// (a title ending in 日期, or 有效期至) 80 wide, a number (a column that is
// not text in `type_table`) right-aligned and 70 wide, anything else 100.
// With an empty `type_table` only dates and texts are told apart. The
// loader puts its "*" column in front.
void lay_out_columns_from_records(platform::db::Database& db, platform::ui::ListModel& grid,
                                  const platform::db::RecordSet& records, const std::string& type_table);
// The same from the fields of a statement's result.
void lay_out_columns_from_statement(platform::db::Database& db, platform::ui::ListModel& grid,
                                    const std::string& statement, const std::string& type_table);

int load_grid_from_sql(platform::db::Database& db, platform::ui::ListModel& grid, const std::string& statement,
                       const GridLoadOptions& options = {});
void reset_grid(platform::ui::ListModel& grid, std::optional<int> keep_layout = std::nullopt);
void recordset_move_to(platform::db::RecordSet& records, long long n);
bool is_column_hidden(platform::db::Database& db, const std::string& column_title);
// The statement the last load sent to the database (after the limit clause
// came off and the order rule ran): for diagnostics and tests.
const std::string& last_grid_statement();
// system_setup 重量小数位, 0..5 (a value outside becomes 4, a missing row 0).
int weight_decimals(platform::db::Database& db);

} // namespace common
