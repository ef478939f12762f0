// The cashier details 收银明细: what the signed-in cashier sold in a date
// and time range, as sold lines or summed per goods, with the totals and
// the printed report.
//
// The cashier of a checkout is its [操作员]: the account that signed in and
// took the money. ([营业员] is the clerk named on the sale, which is the
// cashier only when no clerk was named.)
//
// The range is one span from the from-date at the from-time to the to-date
// at the to-time, date and time compared as one instant, so a range within
// one day narrows to its hours.
#pragma once

#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/print/print_document.h"

#include <string>

namespace platform::ui { class ListModel; }

namespace till {

using platform::db::Database;

// A time box stepped by one: hours (kind 1) wrap 23 <-> 00, minutes and
// seconds (kinds 2, 3) 59 <-> 00; two digits. Text that is not a number
// counts as 0.
std::string step_time_field(const std::string& value, int step, int kind);

// The checkout table's range condition: from <= [结帐日期] [结帐时间] <= to.
std::string cashier_range_condition(platform::db::Engine engine, const std::string& checkout_table,
                                    const common::DateTime& from, const common::DateTime& to);

struct CashierQuery {
    std::string login;
    common::DateTime from;   // date and time
    common::DateTime to;
};

std::string cashier_details_statement(Database& db, const CashierQuery& query);
std::string cashier_summary_statement(Database& db, const CashierQuery& query);

struct CashierTotals {
    double quantity = 0;
    double amount = 0;
};

// The designed columns of the grid 框.
void set_cashier_grid_columns(platform::ui::ListModel& grid);
// F2: every settled sale line of the cashier in the range, by goods number,
// then each cash-out (cash_out_kind) the cashier paid in the range: 商品编号
// the sale's checkout number, 商品名称 销售返现, no quantity, 金额 below zero.
CashierTotals show_cashier_details(Database& db, platform::ui::ListModel& grid, const CashierQuery& query);
// F3: the lines summed per goods number and name, then the cash-outs as F2 lists them.
CashierTotals show_cashier_summary(Database& db, platform::ui::ListModel& grid, const CashierQuery& query);
CashierTotals cashier_grid_totals(const platform::ui::ListModel& grid);

// The printed report of the grid.
struct CashierReport {
    int width = 32;
    std::string kind;          // "销售明细" or "汇总明细"
    std::string range;         // "2009-3-7 09:00:00 - 2009-3-7 18:00:00"
    std::string title;         // 小票主标题
    std::string subheading;    // [possale] subheading
    std::string operator_number;
    std::string cashier_name;   // the login name the 收银员 column names; the number when empty
    std::string till_number;
    common::DateTime printed_at;
    std::string font_name = "宋体";
    int font_size = 11;
};
std::vector<std::string> cashier_report_lines(const CashierReport& report, const platform::ui::ListModel& grid);
platform::print::TextDocument cashier_report_document(const CashierReport& report, const platform::ui::ListModel& grid);

} // namespace till
