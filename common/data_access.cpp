/*
 * Builds and runs the program's SQL statements. Small builders quote identifiers and turn values
 * into literals for conditions, assignments and column lists. Read helpers run a select and take
 * one value from the first row. Write helpers execute a statement and, on failure, log it and show
 * an error dialog. Every statement sent through run_query or run_execute is remembered per thread
 * for last_statement. Lookups in configuration tables go through the per-connection cache of
 * common/configuration. InsertBatch groups rows by column list and sends them as multi-row
 * inserts. The rest builds date conditions for the stored database kind, splits picker replies and
 * sums grid columns.
 */
#include "common/data_access.h"

#include "common/configuration.h"

#include "common/connection.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>

namespace common {

namespace {

// Being thread_local, each thread sees only the statements it ran itself.
std::string& last_statement_store() {
    thread_local std::string statement; // per thread: tills in tests post from several threads
    return statement;
}

// The statement is stored before it runs, so last_statement names it even when the query fails.
platform::db::RecordSet run_query(Database& db, const std::string& statement) {
    last_statement_store() = statement;
    return db.query(statement);
}

bool run_execute(Database& db, const std::string& statement) {
    last_statement_store() = statement;
    return db.execute(statement);
}

std::string column_name(const std::string& column) { return platform::db::quote_identifier(column); }

// An absent condition adds nothing; a given empty one still adds " where ".
std::string where_part(const std::optional<std::string>& where_clause) {
    return where_clause ? " where " + *where_clause : std::string();
}

// A name already written in bracket form ("[name]", nothing else bracketed)
// is kept, so quoting twice changes nothing.
std::string quoted_table_name(const std::string& name) {
    // The size check above 2 guarantees a non-empty inner name. The name is kept only when quoting
    // its inner part gives back exactly this text.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']' &&
        platform::db::quote_identifier(name.substr(1, name.size() - 2)) == name)
        return name;
    return platform::db::quote_identifier(name);
}

} // namespace

const std::string& last_statement() { return last_statement_store(); }

// ---- statement pieces --------------------------------------------------------

std::string sql_table(const std::string& table) {
    // Each comma-separated name is trimmed and quoted on its own, then joined with "," and no
    // space. For example, "a, b" gives the quoted "a", a comma, and the quoted "b".
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = table.find(',', start);
        const std::string name = platform::text::trim(
            std::string_view(table).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (start != 0) out += ",";
        out += quoted_table_name(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string sql_eq(Database& db, const std::string& column, const std::string& value, const std::string& op) {
    return column_name(column) + op + db.literal(value);
}

std::string sql_in(Database& db, const std::string& column, const std::vector<std::string>& values) {
    // With no values the result is a condition that matches no row, since "in ()" is not a valid
    // list.
    if (values.empty()) return "1=0";
    std::string text = column_name(column) + " in (";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + db.literal(values[i]);
    return text + ")";
}

std::string sql_assign(Database& db, const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& assignments) {
    std::string out;
    for (const auto& [column, value] : assignments) {
        if (!out.empty()) out += ",";
        // value_literal is given the table and column as well as the value.
        out += column_name(column) + "=" + db.value_literal(table, column, value);
    }
    return out;
}

std::string sql_values(Database& db, const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& columns) {
    std::string names, values;
    for (const auto& [column, value] : columns) {
        if (!names.empty()) {
            names += ",";
            values += ",";
        }
        names += column_name(column);
        values += db.value_literal(table, column, value);
    }
    // For {{"a","1"},{"b","x"}} this gives "(" + the quoted names + ") values (" + their two
    // literals + ")".
    return "(" + names + ") values (" + values + ")";
}

// ---- reads -------------------------------------------------------------------

std::string db_read_field_eq(Database& db, const std::string& table, const std::string& field,
                             const std::string& key_column, const std::string& key_value) {
    const std::string statement =
        "select * from " + sql_table(table) + " where " + column_name(key_column) + "=" + db.literal(key_value) + ";";
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    std::string value = records.text(field);
    records.close();
    return value;
}

std::string db_read_field_where(Database& db, const std::string& table, const std::string& field,
                                const std::string& where_clause) {
    const std::string statement = "select * from " + sql_table(table) + " where " + where_clause + ";";
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    std::string value = records.text(field);
    records.close();
    return value;
}

std::string db_count(Database& db, const std::string& table, const std::optional<std::string>& where_clause) {
    // With a condition the statement ends in a semicolon, without one it ends
    // with the table name: both forms are what the callers' logs show.
    std::string statement = "select count([ID]) from " + sql_table(table);
    // Without a condition the statement is just "select count([ID]) from" followed by the quoted
    // table.
    if (where_clause) statement += " where " + *where_clause + ";";
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    std::string value = records.text(1);
    records.close();
    return value;
}

bool db_exists(Database& db, const std::string& table, const std::string& where_clause) {
    const std::string statement = "select count([ID]) from " + sql_table(table) + " where " + where_clause + ";";
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    const double count = records.number(1);
    records.close();
    // The count is read as a number, and only a count above zero answers true.
    return platform::text::above_zero(count);
}

double db_sum(Database& db, const std::string& table, const std::string& column,
              const std::optional<std::string>& where_clause) {
    const std::string statement =
        "select sum(" + column_name(column) + ") from " + sql_table(table) + where_part(where_clause);
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    const double sum = records.number(1);
    records.close();
    return sum;
}

double db_sum_as(Database& db, const std::string& table, const std::string& column, const std::string& alias,
                 const std::optional<std::string>& where_clause) {
    const std::string statement = "select sum(" + column_name(column) + ") as " + column_name(alias) + " from " +
                                  sql_table(table) + where_part(where_clause);
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    // The sum is read back by its alias name, not by position.
    const double sum = records.number(alias);
    records.close();
    return sum;
}

std::string db_read_field_sql(Database& db, const std::string& statement, const std::string& field) {
    platform::db::RecordSet records = run_query(db, statement);
    records.first();
    std::string value = records.text(field);
    records.close();
    return value;
}

// A set that is both at its start and at its end has no rows; any other position counts as having
// rows.
bool recordset_has_rows(const platform::db::RecordSet& records) { return !(records.at_end() && records.at_start()); }

// ---- table dictionary ----------------------------------------------------------

namespace {

// db_read_field_eq of a configuration table: read once per connection and
// kept (common/configuration.h); the statement is the one it would run.
std::string configuration_field_eq(Database& db, const std::string& table, const std::string& field,
                                   const std::string& key_column, const std::string& key_value) {
    const std::string statement =
        "select * from " + sql_table(table) + " where " + column_name(key_column) + "=" + db.literal(key_value) + ";";
    // configuration_field does not go through run_query, so the statement is recorded here, even
    // when the cache answers.
    last_statement_store() = statement;
    return configuration_field(db, statement, field);
}

} // namespace

std::string object_table_name(Database& db, const std::string& object_name) {
    return configuration_field_eq(db, "system_dx", "数据表", "对象名称", object_name);
}

std::string header_table_of_form(Database& db, const std::string& form_name) {
    return configuration_field_eq(db, "setup_biaodan", "库", "表单名称", form_name);
}

std::string line_table_of_form(Database& db, const std::string& form_name) {
    return configuration_field_eq(db, "setup_biaodan", "表", "表单名称", form_name);
}

// ---- writes ----------------------------------------------------------------------

namespace { const char* const storage_problem = "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。"; }

bool db_update(Database& db, const std::string& table, const std::string& assignments,
               const std::string& where_clause) {
    // This is the single-table form. It is also the text logged and shown when the multi-table
    // form cannot be rendered.
    std::string statement = "update " + sql_table(table) + " set " + assignments + " where " + where_clause + ";";
    bool renderable = true;
    if (table.find(',') != std::string::npos) {
        // Several tables: the engine's own form of an update over joined tables.
        std::vector<std::string> tables;
        // Splits at each comma; for example, "a,b" quotes "a" and "b" separately.
        for (std::size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
            comma = table.find(',', start);
            tables.push_back(sql_table(table.substr(start, comma == std::string::npos ? comma : comma - start)));
        }
        // The engine decides the joined-update syntax; an empty result means this engine has none.
        const std::string rendered = platform::db::multi_table_update(db.engine(), tables, assignments, where_clause);
        renderable = !rendered.empty();
        if (renderable) statement = rendered + ";";
        else last_statement_store() = statement;
    }
    if (renderable && run_execute(db, statement)) return true;
    log_error("对数据表" + table + "改记录时操作错误！改数据记录");
    show_error_dialog(storage_problem, statement, &db);
    return false;
}

// The set is returned even when it is not open, so the caller can check is_open after the log and
// dialog.
platform::db::RecordSet db_update_returning(Database& db, const std::string& table, const std::string& statement) {
    platform::db::RecordSet rows = run_query(db, statement);
    if (rows.is_open()) return rows;
    log_error("对数据表" + table + "改记录时操作错误！改数据记录");
    show_error_dialog(storage_problem, statement, &db);
    return rows;
}

bool db_update_statement(Database& db, const std::string& table, const std::string& statement) {
    if (run_execute(db, statement)) return true;
    log_error("对数据表" + table + "改记录时操作错误！改数据记录");
    show_error_dialog(storage_problem, statement, &db);
    return false;
}

bool db_insert(Database& db, const std::string& table, const std::string& columns_and_values) {
    // columns_and_values is a fragment such as sql_values produces, "(names) values (...)".
    const std::string statement = "insert into " + sql_table(table) + " " + columns_and_values + ";";
    if (run_execute(db, statement)) return true;
    log_error("对数据表" + table + "保存数据记录时操作错误！保存数据");
    show_error_dialog(storage_problem, statement, &db);
    return false;
}

void InsertBatch::add(Database& db, const std::vector<std::pair<std::string, std::string>>& values) {
    // Reserves room for two parentheses plus each value and three more characters for its comma
    // and quotes; this only sizes the buffer.
    std::size_t length = 2;
    for (const auto& column_value : values) length += column_value.second.size() + 3;
    std::string row;
    row.reserve(length);
    row += '(';
    // A row can join the last group only when one exists and the column counts match; each name is
    // then compared in order.
    bool same_columns = !groups_.empty() && last_columns_.size() == values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [column, value] = values[i];
        if (i > 0) row += ',';
        row += db.value_literal(table_, column, value);
        // The && short-circuits, so once the row no longer matches, last_columns_ is not indexed.
        same_columns = same_columns && last_columns_[i] == column;
    }
    row += ')';
    // A row of the last group's columns joins it: its names are written once.
    if (same_columns) {
        groups_.back().second.push_back(std::move(row));
        return;
    }
    // So does a row that leaves some of them out, in their order: those are
    // written empty, which is what an insert that does not name them leaves
    // ('' in a text column, NULL in any other).
    if (!groups_.empty() && values.size() < last_columns_.size()) {
        std::string joined = "(";
        std::size_t next = 0;
        for (std::size_t i = 0; i < last_columns_.size(); ++i) {
            if (i > 0) joined += ',';
            if (next < values.size() && values[next].first == last_columns_[i]) {
                joined += db.value_literal(table_, values[next].first, values[next].second);
                ++next;
            } else {
                joined += db.value_literal(table_, last_columns_[i], "");
            }
        }
        joined += ')';
        if (next == values.size()) {
            groups_.back().second.push_back(std::move(joined));
            return;
        }
    }
    // The row starts a new column list, which replaces last_columns_ for the rows that follow.
    std::string names = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) names += ',';
        names += column_name(values[i].first);
    }
    names += ')';
    last_columns_.clear();
    for (const auto& column_value : values) last_columns_.push_back(column_value.first);
    // Only the last group takes the row, so the rows are inserted in the
    // order they were added.
    if (!groups_.empty() && groups_.back().first == names) {
        groups_.back().second.push_back(std::move(row));
        return;
    }
    // An earlier, non-last group with the same names is not reused.
    groups_.emplace_back(std::move(names), std::vector<std::string>{std::move(row)});
}

namespace {

// The columns and values of each insert a batch sends.
std::vector<std::string> batch_values(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
    std::vector<std::string> statements;
    for (const auto& [names, rows] : groups) {
        // Each group is split into statements of at most rows_per_statement rows. With 250 rows
        // and a limit of 100, that gives 100, 100 and 50.
        for (std::size_t first = 0; first < rows.size(); first += InsertBatch::rows_per_statement) {
            std::string values = names + " values ";
            const std::size_t end = std::min(rows.size(), first + InsertBatch::rows_per_statement);
            for (std::size_t row = first; row < end; ++row) {
                if (row != first) values += ",";
                values += rows[row];
            }
            statements.push_back(std::move(values));
        }
    }
    return statements;
}

} // namespace

bool InsertBatch::write(Database& db) {
    // The batch is emptied before writing, so after a failure the unsent rows are dropped, not
    // kept for a retry.
    const auto groups = std::move(groups_);
    groups_.clear();
    for (const std::string& values : batch_values(groups))
        if (!db_insert(db, table_, values)) return false;
    return true;
}

std::vector<std::string> InsertBatch::take_statements() {
    const auto groups = std::move(groups_);
    groups_.clear();
    std::vector<std::string> statements;
    for (std::string& values : batch_values(groups))
        statements.push_back("insert into " + sql_table(table_) + " " + values);
    return statements;
}

bool db_delete(Database& db, const std::string& table, const std::optional<std::string>& where_clause) {
    // Without a condition this deletes every row of the table.
    const std::string statement = "delete from " + sql_table(table) + where_part(where_clause) + ";";
    if (run_execute(db, statement)) return true;
    // Unlike the other writes, a failed delete is only logged; no dialog is shown.
    log_error("删除数据表" + table + "条件数据记录时操作错误！条件：" + where_clause.value_or(std::string()));
    return false;
}

void add_operation_log(Database& db, InsertBatch& log, const std::string& business_object,
                       const std::string& business_item, const std::string& content) {
    // The row joins the caller's batch and is written only when that batch is written. The date
    // and the operator are taken now, when the row is added.
    log.add(db, {{"业务对象", business_object},
                 {"业务项目", business_item},
                 {"业务内容", content},
                 {"业务日期", sql_date_text(now_local())},
                 {"操作员", read_current_user()}});
}

bool write_operation_log(Database& db, const std::string& business_object, const std::string& business_item,
                         const std::string& content) {
    // [业务日期] is a DATE column: written zero-padded like every date in a statement.
    const std::string today = sql_date_text(now_local());
    // Takes the operator's name for the log row.
    const std::string login_name = read_current_user();
    return db_insert(db, "list_log",
                     sql_values(db, "list_log",
                                {{"业务对象", business_object},
                                 {"业务项目", business_item},
                                 {"业务内容", content},
                                 {"业务日期", today},
                                 {"操作员", login_name}}));
}

// ---- dates in statements ----------------------------------------------------------

std::string sql_date_condition(Database& db, const std::string& column, const DateTime& value,
                               std::optional<int> with_time, std::optional<std::string> op,
                               std::optional<int> time_only) {
    std::string kind;
    ConnectionSettingsOutputs outputs;
    outputs.kind = &kind;
    // The kind is read from the connection file on each call, so an unreadable file ends the
    // program with CONNR.
    read_connection_settings(outputs);
    const double kind_number = platform::text::to_number(kind);
    // Access (kind 5) delimits dates with "#" and every other kind with "'": a stored "5" gives 5
    // − 5 = 0 and so "#".
    const std::string quote = platform::text::is_zero(kind_number - static_cast<double>(kind_access)) ? "#" : "'";

    std::string text;
    // with_time 1 writes the time alone when time_only is also 1, else date and time; any other
    // value writes the date only. The operator defaults to "=".
    if (with_time && *with_time == 1) text = (time_only && *time_only == 1) ? time_text(value) : datetime_text(value);
    else text = sql_date_text(value);
    return column_name(column) + op.value_or("=") + quote + text + quote;
}

// ---- picker replies and list helpers ---------------------------------------------

long long apply_picker_reply(const std::string& reply, std::string* part2, std::string* part3, std::string* part4) {
    // Any reply that is empty or starts with '0' or '-' answers 0 and leaves the outputs
    // untouched.
    if (reply.empty() || reply == "0|||" || reply.front() == '0' || reply.front() == '-') return 0;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at each '|'. For example, "12|A|B" gives {"12","A","B"}: part2 becomes "A", part3
    // becomes "B", and part4 stays as it was since there is no fourth part.
    while (true) {
        const std::size_t bar = reply.find('|', start);
        parts.push_back(reply.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string* const controls[] = {part2, part3, part4};
    for (std::size_t k = 0; k < 3; ++k)
        if (controls[k] && parts.size() >= k + 2) *controls[k] = parts[k + 1];
    // The number is the reply's first part.
    return platform::text::to_integer(parts.front());
}

int grid_column_index(const platform::ui::ListModel& grid, const std::string& title) {
    return grid.column_index(title);
}

double grid_column_sum(const platform::ui::ListModel& grid, int column) {
    double sum = 0;
    // Each cell is converted with to_number before it is added.
    for (int row = 0; row < grid.row_count(); ++row) sum += platform::text::to_number(grid.cell(row, column));
    return sum;
}

double grid_sum_of_products(const platform::ui::ListModel& grid, int column_a, int column_b) {
    double sum = 0;
    for (int row = 0; row < grid.row_count(); ++row)
        sum +=
            platform::text::to_number(grid.cell(row, column_a)) * platform::text::to_number(grid.cell(row, column_b));
    return sum;
}

} // namespace common
