// What the document writers share: the stored form of grid cells and the
// number a new document is stored under (reserved by its posting
// beforehand). The mode a writer is asked in is common/documents/posting_mode.h.
//
// A writer never begins or ends a transaction itself (the caller holds a
// platform::db::Transaction); it returns false after the first failed write,
// which has then been reported (error log and SQL-error dialog), so that the
// caller can stop and roll back.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

using platform::db::Database;

namespace writing {

// A grid cell as a number, rounded to the decimals of the column it goes
// into, written as plain text.
std::string money_cell(const platform::ui::ListModel& grid, int row, const std::string& title);     // 2 decimals
std::string price_cell(const platform::ui::ListModel& grid, int row, const std::string& title);     // 3 decimals
std::string quantity_cell(const platform::ui::ListModel& grid, int row, const std::string& title);  // 5 decimals
// The line's 其他 as stored, 2 decimals: with `per_unit` the amount in the
// column is per unit (the till's sale grid: 折扣) and is multiplied by 数量;
// without it the column holds the whole line's amount (the sales library's
// grids), which is stored as it is.
std::string line_other_amount(const platform::ui::ListModel& grid, int row, const std::string& column = "其他",
                              bool per_unit = true);
// A date cell as written into a DATE column: empty when it is not a date.
std::string stored_date(const std::string& text);

// Deletes and reports a failure like a failed insert (error log and the
// SQL-error dialog), since inside a posting a failed delete ends the chain.
[[nodiscard]] bool delete_rows(Database& db, const std::string& table, const std::string& where_clause);

// Shown when a document that a posting updates is no longer stored (deleted
// elsewhere since it was loaded).
inline constexpr const char* document_gone_message = "当前单据已被删除，不能保存！";

// Updates a document's header row, which must change exactly one row: a
// header deleted elsewhere (no row met) or a key that meets several ends the
// posting; it is logged and document_gone_message shown (held until the
// transaction has ended). A failed statement is reported like db_update.
[[nodiscard]] bool update_document_header(Database& db, const std::string& table, const std::string& assignments,
                                          const std::string& where_clause);

// A document writer stores a new document under the number its posting
// reserved in its numbers step (reserve_numbers_apart) and never draws one
// itself: a new document handed no number is a fault of the posting, which
// is reported (error log and SQL-error dialog) and ends it. True when
// `number` holds one.
[[nodiscard]] bool has_reserved_number(Database& db, const std::string& form_name, const std::string& number);

// The per-group serial [分组流水号] of a new sales document (order,
// delivery, return) is reserved with its number (reserve_numbers_apart,
// empty for a group that keeps no serial row) and never advanced by the
// writer: a new document handed none is reported and ends the posting, as
// one handed no number does. The serial to store when it holds one.
[[nodiscard]] std::optional<std::string> reserved_group_serial(Database& db, const std::string& form_name,
                                                               const std::optional<std::string>& serial);

// The lines of a sales order or a delivery: one row per grid line, with the
// document's number in `number_column`, written in batches; false at the
// first failed insert. The line's 其他 is read from `other_column`, per unit
// or for the whole line (line_other_amount). 总重量 and 单价/kg are written
// when the grid has them (the library's grids do, the till's do not).
// With `replace` the document is stored and its lines are replaced: they are
// deleted first, and an empty cell of a column hidden from the user keeps
// the stored line's value (KeptHiddenCells). Without it the document is new
// and has no lines yet.
[[nodiscard]] bool write_sale_lines(Database& db, const std::string& line_table,
                                    const platform::ui::ListModel& sale_grid, const std::string& other_column,
                                    bool other_per_unit, const std::string& number_column, const std::string& number,
                                    bool replace = false);

// One operation-log row; false when its insert failed.
[[nodiscard]] bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                                 const std::string& content);

} // namespace writing

} // namespace common
