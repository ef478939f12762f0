// What the sales library's query windows share, without a display: the
// tables of a form checked against the schema before a statement names
// them, date ranges that hold the whole last day, keyword conditions with
// their LIKE wildcards escaped, the window's list loaded through the list
// engine from per-window constants, and every write in one transaction.
#pragma once

#include "common/datetime.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// The physical tables of a form, as setup_biaodan names them, each found in
// the database's catalogue.
struct FormTables {
    std::string form;
    std::string header;       // [库]
    std::string line;         // [表]; empty when the form has none
    std::string key;          // [索引], the number column
    std::string date_column;  // [日期字段]
};

// True when the table exists (the catalogue lists columns for it) and its
// name can be quoted as an identifier.
bool table_exists(platform::db::Database& db, const std::string& table);

// The form's tables, or nullopt when the form is not defined or a table it
// names (header always, lines when `with_lines`) is not in the database;
// `problem` then holds the message to show ("表单……的数据表……不存在！").
std::optional<FormTables> checked_form_tables(platform::db::Database& db, const std::string& form,
                                              bool with_lines = true, std::string* problem = nullptr);

// "[C]>='from' and [C]<'the day after to'": every moment of the last day
// belongs to the range, whether the column holds dates or date-times. With
// a table the column is written T.[C]. Empty when the column cannot be quoted.
std::string whole_days_condition(platform::db::Database& db, const std::string& column, const common::DateTime& from,
                                 const common::DateTime& to, const std::string& table = {});

// "([a] like '%k%' ESCAPE '!' or [b] like ...)" over the columns, the
// keyword's % and _ escaped and quoted by the connection; empty for an
// empty keyword or no quotable column.
std::string keyword_condition(platform::db::Database& db, const std::vector<std::string>& columns,
                              const std::string& keyword, const std::string& table = {});

// A query window's list, as constants of the window.
struct QueryListConstants {
    std::string form;                        // the form whose header table is listed
    std::vector<std::string> columns;        // the list's columns after "*" (header table columns)
    // Columns the window computes, after those; never searched or read.
    std::vector<std::string> computed_columns;
    std::string date_column;                 // the column of the date range
    // Users whose role has a numbering group for the form see only the
    // documents of that group ([组码]); the administrator, a role without a
    // group or with the group "." see all.
    bool by_role_group = false;
    std::string status_column;               // a fixed status filter ("" none)
    std::string status_value;
    std::string sort_column;                 // ascending; "" the database's order
    std::vector<std::string> number_columns; // written back as plain numbers; sorted and exported as numbers
    // Columns widened to the longest text they show (document numbers, which
    // must be read whole); never narrower than laid out.
    std::vector<std::string> fitted_columns;
};

// Widens each of `columns` of `list` to what its cells need (measured as
// the list measures, with the view's font while a view shows it), never
// narrowing it; a hidden column (width 0) stays hidden.
void widen_to_contents(platform::ui::ListModel& list, const std::vector<std::string>& columns);

struct QueryCriteria {
    common::DateTime from;
    common::DateTime to;
    std::string keyword;
};

// A page of a query list (a window reading a long result a page at a
// time): the rows in `order` (columns of the header, each with its
// direction), from `offset` on, at most `limit` (negative: every one).
// `step` is in/out as the list engine's: the first page finds which search
// gives the rows, the later pages run that one.
struct QueryListPage {
    std::vector<std::pair<std::string, bool>> order; // column, descending
    long long offset = 0;
    long long limit = -1;
    int step = -1;
};

// Lays the list's columns out (the mark column "*" and the constants'
// columns) unless it has them already, and fills it through the list engine:
// the keyword against the text columns (then against the form's lines when
// the header found nothing), the whole-day range, the role's group, the
// status; each row's item is the record's [ID]. The rows shown; -1 when the
// form's tables are missing (the message is shown). With a page the rows are
// that page's, in its order, numbered from offset + 1.
int load_query_list(platform::db::Database& db, platform::ui::ListModel& list, const QueryListConstants& constants,
                    const QueryCriteria& criteria, QueryListPage* page = nullptr);

// The number of the list's current row in the column ("" without one).
std::string current_cell(const platform::ui::ListModel& list, const std::string& column);

} // namespace saleslib
