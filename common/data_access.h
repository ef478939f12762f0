// The data-access helpers every module reads and writes through, and the
// table dictionary. Reads never report: a failed statement or a missing row
// reads as the empty text (or 0). Writes report: update and insert log the
// failure and open the SQL-error dialog, delete only logs.
//
// Values: every value from outside enters a statement through the
// connection's literal quoting. The helpers that take a key value quote it
// themselves; the clauses and value lists that callers hand in are built
// with sql_eq / sql_assign / sql_values below, never by pasting text.
#pragma once

#include "common/datetime.h"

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

using platform::db::Database;

// ---- statement pieces ----------------------------------------------------

// A table name from the dictionary or the caller, quoted as an identifier;
// a comma-separated list (multi-table update) quotes each name. Every helper
// below passes its table argument through it, so callers hand in bare names
// (a name already in [bracket] form is kept as it is).
std::string sql_table(const std::string& table);
// "[column]=<literal>" (the operator may be another comparison).
std::string sql_eq(Database& db, const std::string& column, const std::string& value, const std::string& op = "=");
// "[column] in (<lit>,<lit>)" of the values; "1=0" for none.
std::string sql_in(Database& db, const std::string& column, const std::vector<std::string>& values);
// "[a]=<lit>,[b]=<lit>": empty values of non-text columns become NULL.
std::string sql_assign(Database& db, const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& assignments);
// "([a],[b]) values (<lit>,<lit>)" for db_insert: empty values of non-text
// columns become NULL.
std::string sql_values(Database& db, const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& columns);

// ---- reads -----------------------------------------------------------------

std::string db_read_field_eq(Database& db, const std::string& table, const std::string& field,
                             const std::string& key_column, const std::string& key_value);
std::string db_read_field_where(Database& db, const std::string& table, const std::string& field,
                                const std::string& where_clause);
std::string db_count(Database& db, const std::string& table,
                     const std::optional<std::string>& where_clause = std::nullopt);
bool db_exists(Database& db, const std::string& table, const std::string& where_clause);
double db_sum(Database& db, const std::string& table, const std::string& column,
              const std::optional<std::string>& where_clause = std::nullopt);
// "select sum([column]) as [alias] from table[ where ...]", read by alias.
double db_sum_as(Database& db, const std::string& table, const std::string& column, const std::string& alias,
                 const std::optional<std::string>& where_clause = std::nullopt);
// Runs the statement and reads the named field of its first record as text;
// no record or NULL reads "". The statement is built by the caller with
// sql_eq and friends.
std::string db_read_field_sql(Database& db, const std::string& statement, const std::string& field);
bool recordset_has_rows(const platform::db::RecordSet& records);

// The statement the last helper above or below ran, in the system's own
// form (before it was rendered for the engine): for diagnostics and tests.
const std::string& last_statement();

// ---- table dictionary -------------------------------------------------------

std::string object_table_name(Database& db, const std::string& object_name);
std::string header_table_of_form(Database& db, const std::string& form_name);
std::string line_table_of_form(Database& db, const std::string& form_name);

// ---- writes -----------------------------------------------------------------

// "update T set S where W;" — the table part may list several tables.
bool db_update(Database& db, const std::string& table, const std::string& assignments, const std::string& where_clause);
// A whole update of `table` in a form of the engine's own (say, joined to a
// list of values); a failure is logged and shown as db_update's is.
bool db_update_statement(Database& db, const std::string& table, const std::string& statement);
// An update of `table` that hands back the rows it changed, in the engine's
// own form (UPDATE ... RETURNING); a failure is logged and shown as
// db_update's is, and the record set is then not open.
platform::db::RecordSet db_update_returning(Database& db, const std::string& table, const std::string& statement);
// "insert into T (cols) values (...);" — columns_and_values from sql_values.
bool db_insert(Database& db, const std::string& table, const std::string& columns_and_values);
// Rows of one table gathered and written with multi-row inserts: one
// "insert into T (cols) values (...),(...);" per column list and per
// rows_per_statement rows, so a statement stays of bounded size. Rows are
// inserted in the order they were added: a row that names some of the last
// row's columns, in their order, joins its statement with the others empty
// (as the schema's defaults leave them); a row with another column list
// starts the next statement.
class InsertBatch {
public:
    static constexpr std::size_t rows_per_statement = 50;
    explicit InsertBatch(std::string table) : table_(std::move(table)) {}
    const std::string& table() const { return table_; }
    void add(Database& db, const std::vector<std::pair<std::string, std::string>>& values);
    bool empty() const { return groups_.empty(); }
    // Writes and empties the batch; false at the first failed insert (logged
    // and shown by db_insert).
    [[nodiscard]] bool write(Database& db);
    // Empties the batch into the inserts write would send, for a caller that
    // sends them with other work (each "insert into T ... values ...", no ";").
    std::vector<std::string> take_statements();

private:
    std::string table_;
    std::vector<std::pair<std::string, std::vector<std::string>>> groups_; // "(cols)" -> "(values)"
    std::vector<std::string> last_columns_; // the columns of the last group, as named
};

// "delete from T[ where W];" — no where clause deletes every row.
bool db_delete(Database& db, const std::string& table, const std::optional<std::string>& where_clause = std::nullopt);

// The same row added to a batch of list_log rows, written by the caller.
void add_operation_log(Database& db, InsertBatch& log, const std::string& business_object,
                       const std::string& business_item, const std::string& content);

// False when the insert failed (logged and shown by db_insert).
bool write_operation_log(Database& db, const std::string& business_object, const std::string& business_item,
                         const std::string& content);

// ---- dates in statements --------------------------------------------------

// "[column]" op quote value quote; the quote is "#" on Access (kind 5).
// with_time 1: the date-time (or, with time_only 1, the time) instead of the date.
std::string sql_date_condition(Database& db, const std::string& column, const DateTime& value,
                               std::optional<int> with_time = std::nullopt,
                               std::optional<std::string> op = std::nullopt,
                               std::optional<int> time_only = std::nullopt);

// ---- picker replies and list helpers ---------------------------------------

// 0 and nothing changed when nothing was chosen; else parts 2..4 go into the
// given texts and part 1 is returned as an integer.
long long apply_picker_reply(const std::string& reply, std::string* part2 = nullptr, std::string* part3 = nullptr,
                             std::string* part4 = nullptr);

int grid_column_index(const platform::ui::ListModel& grid, const std::string& title);
double grid_column_sum(const platform::ui::ListModel& grid, int column);
double grid_sum_of_products(const platform::ui::ListModel& grid, int column_a, int column_b);

} // namespace common
