// The configurable list-query engine and the condition builders that the
// till's queries, the back office and the sales library share.
//
// A configured list takes its table, line table, date column and key column
// from the form definition (setup_biaodan) and its columns from
// setup_biaodan_zdy. The engine searches the listed columns of the header
// table; when a keyword found nothing there, the text columns of the line
// table, in one statement: the documents with a line that holds the keyword
// exactly, or when there are none, those with a line that holds it as a
// substring.
//
// Every value goes in through the connection's literal quoting; a keyword
// in a LIKE pattern has its % and _ escaped. Table and column names from
// configuration go through identifier quoting; a name that cannot be quoted
// safely contributes nothing.
#pragma once

#include "common/datetime.h"
#include "platform/db/database.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui { class ListModel; }

namespace common {

// ---- condition builders -------------------------------------------------------
// Dates inside statements are zero-padded (2009-03-07, 2009-03-07 09:05:03,
// 09:05:03); Access quotes them with "#", every other engine with "'".
// with_time 1: date-times; with_time 1 and time_only 1: times.

struct DateRangeOptions {
    std::optional<int> with_time;
    std::optional<int> between;              // 1: "C between a and b"
    std::optional<std::string> from_operator;  // default ">="
    std::optional<std::string> to_operator;    // default "<="
    std::optional<int> time_only;
};

// The column text is written unchanged (a caller may pass "T.[D]").
std::string sql_date_range_condition(platform::db::Engine engine, const std::string& column, const DateTime& from,
                                     const DateTime& to, const DateRangeOptions& options = {});
// The same with the column written as an identifier ("[C]").
std::string sql_bracket_range_condition(platform::db::Engine engine, const std::string& column, const DateTime& from,
                                        const DateTime& to, const DateRangeOptions& options = {});
// "C op 'v'" with op "=" unless given.
std::string sql_date_compare_condition(platform::db::Engine engine, const std::string& column, const DateTime& value,
                                       std::optional<int> with_time = std::nullopt,
                                       std::optional<std::string> op = std::nullopt,
                                       std::optional<int> time_only = std::nullopt);

// " and <substring>([K],1,n)='G' ": the key column's first n characters
// equal the group, n being the group's length in characters. substr on
// SQLite, PostgreSQL, Oracle and DB2, mid on Access, substring otherwise.
// With `qualify` the key column is written T.[K]. Empty for an empty group.
std::string group_prefix_condition(platform::db::Engine engine, const std::string& key_column, const std::string& group,
                                   const std::string& table, bool qualify);

// Titles that hold numbers (金额, 单价, 数量, ...) unless they also name a
// code or a name (编号, 名称); titles that hold dates or times.
bool is_numeric_column(const std::string& name);
bool is_date_column(const std::string& name);

// "[C] like '%keyword%' ESCAPE '!'" with the keyword's % and _ escaped;
// empty when the column cannot be quoted.
std::string keyword_like_condition(platform::db::Database& db, const std::string& column, const std::string& keyword,
                                   const std::string& prefix = {});

// Columns of a table in the table's own order, from the driver's catalogue
// (ODBC SQLColumns). With a closed `db` the connection text opens one (the
// stored settings' text when it is empty). Returns the count, 0 for an
// unknown table; with `fill` the names replace `names`.
int table_column_names(platform::db::Database& db, const std::string& table, const std::string& connection_text,
                       std::vector<std::string>& names, bool fill);

// The connection text of lib/Connect.dat: its field 1 when that is set,
// else the text for its kind built from server, database, user, password
// and port. The password is written in braces ({...}, "}" doubled) so that
// ";" or "}" in it cannot break the text. Never log what it returns.
std::string connection_string_from_settings();
// The same from given fields (kind as stored, "0".."7").
std::string connection_string_for(const std::string& kind, const std::string& server, const std::string& database,
                                  const std::string& user, const std::string& password, const std::string& port);

// The line-table search of the widened steps: the keyword against the
// line table's text columns (the first 12 of 18 or more, else all but the
// last six; none of a table of 6 or fewer), skipping ID, numeric and date
// columns (by name, or not text in the catalogue), the shown ones (exclude_shown) and those the extra condition
// names (check_extra). Exact "=" or substring LIKE; qualified with "L."
// when asked. Clauses joined by " or "; empty when none qualifies.
std::string line_table_search_condition(platform::db::Database& db, const std::string& line_table,
                                        const std::vector<std::string>& shown, bool exclude_shown,
                                        const std::string& keyword, const std::string& extra, bool check_extra,
                                        bool exact, bool qualify);

// Qualifies the bracketed names of a condition with the table ("[状态]" ->
// "T.[状态]") when it holds no qualified name yet and starts with a name
// (after an optional leading " and "); names inside string literals are
// left alone. Anything else comes back unchanged.
std::string qualify_condition_columns(const std::string& table, const std::string& condition);

// " LIMIT n OFFSET k" as the engine takes it: at most `limit` rows (negative:
// every one) after the first `offset`; empty for the whole result.
std::string sql_page_clause(platform::db::Engine engine, long long offset, long long limit);

// "select * from T where W" followed by `page` (its order and bounds, the
// order's columns qualified with T or bare): a page of a period's documents
// in number order reads the rows `where` selects and sorts them. A shop's
// numbers rise with its dates, so a walk of the number index in its order
// reaches a late period only after the whole history before it; PostgreSQL's
// planner takes that walk whenever the period looks large enough to fill a
// page soon, so there the rows are selected in a subquery of their own (its
// OFFSET 0 keeps the planner from merging it) and the page sorted from them.
// MariaDB and SQLite read the period through its date already when the
// order ends with the period's column after the unique number.
std::string sql_select_rows_first(platform::db::Engine engine, const std::string& table, const std::string& where,
                                  const std::string& page);

// ---- the engine -------------------------------------------------------------------

struct ConfiguredListRequest {
    std::string form_name;
    DateTime from;
    DateTime to;
    std::string keyword;
    std::optional<std::string> status_column;
    std::optional<std::string> status_value;
    std::optional<std::string> role;          // empty: the operator's role from the database
    std::string date_column;                  // in/out (see header_table)
    std::string key_column;                   // in/out
    std::optional<std::string> header_table;  // empty: T, D and K from the form definition
    bool keep_columns = false;
    // A text that starts with " and ": added to every step. Built by the
    // caller with sql_eq, never from typed text.
    std::optional<std::string> extra_condition;
    // The caller's own list columns (titles after "*"), searched and filled
    // in place of the form's configured ones.
    std::optional<std::vector<std::string>> columns;
    // A page of the result: the rows in this order (header columns, each
    // with its direction; empty: the database's order), from `offset` on,
    // at most `limit` of them (negative: every one).
    std::vector<std::pair<std::string, bool>> order_by; // column, descending
    long long offset = 0;
    long long limit = -1;
    // in/out: which search gave the rows (0 the header, 1 the lines exactly,
    // 2 the lines as a substring). The first page finds it (the lines'
    // statement marks its exact matches and puts them first) and a later
    // page of the same result runs that search alone (a later page of the
    // header search may be empty without the lines being asked); -1: find it.
    int step = -1;
};

// What the engine did, for the caller's focus and for tests.
struct ConfiguredListResult {
    int rows = 0;
    int searches = 0;                     // statements run (1 or 2)
    std::vector<std::string> statements;  // in the system's form, before rendering
};

// The configured columns of a form: titles and widths (a [显示长度] of 0
// hides one; any other is 80 pixels, or 8 per GBK byte for a title of 12
// bytes or more).
struct ConfiguredColumn {
    std::string title;
    int width = 80;
};
std::vector<ConfiguredColumn> configured_list_columns(platform::db::Database& db, const std::string& form_name);
// Replaces the list's columns: "*" (50 pixels) and the configured ones.
void set_configured_list_columns(platform::ui::ListModel& list, const std::vector<ConfiguredColumn>& columns);

// Fills the list with the form's documents: row numbers from 1 in column 0,
// each row's item the record's [ID], configured column i in list column i
// (with no configured columns, the list's own titles). The list is hidden
// while it fills. Writes the date and key column it used back into the
// request.
ConfiguredListResult load_configured_list(platform::db::Database& db, platform::ui::ListModel& list,
                                          ConfiguredListRequest& request);

} // namespace common
