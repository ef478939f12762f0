// The two work panels of the back office's main window: the purchase panel
// (lines of 采购订货) and the sales panel (lines of 销售订货), built by one
// routine from per-panel constants. A panel reads only.
//
// A query takes a date range and a keyword; its criteria are kept, and the
// page buttons page through that query (changing the boxes and paging never
// mixes two queries). Pages of 100 rows are cut by the database (the
// engine's own LIMIT/OFFSET form), one row more is asked for to know whether
// another page follows. The totals cover the whole query and are read once
// per query, by a statement without ORDER BY that sums per order date; those
// per-date row counts let a later page ask only for the order dates it
// spans, so that the database sorts a few dates' lines, not the whole query.
#pragma once

#include "common/datetime.h"

#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace backoffice {

struct PanelConstants {
    std::string form;                         // 采购订货 / 销售订货
    std::string key_column;                   // the column joining lines to their header
    // Header columns shown after the line columns: column and its alias ("" none).
    std::vector<std::pair<std::string, std::string>> header_columns;
    std::vector<std::string> header_keyword_columns;
    std::vector<std::string> line_keyword_columns;
    std::string print_title;                  // 进货明细表 / 销售明细表
    std::string subtitle_date_label;          // 进货日期： / 销售日期：
    std::string subtitle_total_label;         // -进货总量： / -销售总额：
    std::string print_total_column;           // 数量 / 金额
    std::string prefix;                       // object names: 进货_ / 销货_
    std::string totals_prefix;                // 进 / 出
};

const PanelConstants& purchase_panel();
const PanelConstants& sales_panel();

inline constexpr int panel_page_rows = 100;

struct PanelCriteria {
    common::DateTime from;
    common::DateTime to;
    std::string keyword;
};

struct PanelStatements {
    std::string list;     // with the page clause
    std::string totals;   // rows, quantity and amount per order date; no ORDER BY, no page clause
};

// The order dates a page spans ("YYYY-MM-DD", both ends included).
struct PageWindow {
    std::string first_date;
    std::string last_date;
};

// The statements of a page starting after `skip` rows of the query; the
// list asks for `count` rows (a page and the one that shows another follows),
// or for every row of the query when `count` is negative.
PanelStatements panel_statements(platform::db::Database& db, const PanelConstants& panel, const PanelCriteria& criteria,
                                 long long skip, long long count = panel_page_rows + 1,
                                 const PageWindow* window = nullptr);
// " LIMIT n OFFSET m" in the engine's own form (SQL Server, Oracle and DB2:
// OFFSET ... FETCH NEXT ...). Access has none: the list filler's own
// lower-case clause then skips the rows while reading.
std::string page_clause(platform::db::Database& db, long long count, long long skip);

struct PanelState {
    PanelCriteria criteria;            // of the last query
    bool queried = false;
    long long page_start = 0;          // rows before the shown page
    long long rows_through_page = 0;   // rows up to and including the shown page
    bool previous_enabled = false;
    bool next_enabled = false;
    std::string total_quantity = "0.00";   // "" when 数量 is hidden from the user
    std::string total_amount = "0.00";     // "" when 金额 is hidden from the user
    // Rows of the query per order date, in the order the list shows them.
    std::vector<std::pair<std::string, long long>> date_rows;
};

// A new query from the first page (the 查询 button, Enter in the keyword
// box, the main window's start).
void panel_query(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                 platform::ui::ListModel& list, const PanelCriteria& criteria);
// The page buttons; nothing happens when the button would be off.
void panel_next_page(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                     platform::ui::ListModel& list);
void panel_previous_page(platform::db::Database& db, const PanelConstants& panel, PanelState& state,
                         platform::ui::ListModel& list);

// Every row of the last query into `list`, in the list's order, numbered
// from 1, with the columns a page gets (hidden ones blank): what 打印 prints,
// not only the page on screen.
void panel_whole_query(platform::db::Database& db, const PanelConstants& panel, const PanelState& state,
                       platform::ui::ListModel& list);

// The print subtitle: label + from + "-" + to + total label + the whole
// query's total of the print total column (数量 or 金额) with 2 decimals;
// without the total when that column is hidden from the user
// (system_col_limit), as every figure taken from a hidden column is.
std::string panel_print_subtitle(const PanelConstants& panel, const PanelState& state);

} // namespace backoffice
