// Sale posting: the sale on the main till window becomes a chain of four
// documents (sales order, delivery, stock-out, customer checkout with its
// money tables), parked (mode 0) or posted (mode 1).
//
// The chain is one transaction: every write goes through the connection the
// caller gives, the first write that fails ends the chain, the transaction is
// rolled back and the failure has been reported (error log and SQL-error
// dialog); the window keeps what was typed. New documents take their numbers
// by reserving the form's serial inside that transaction, so a rolled-back
// posting gives its numbers back and two tills never store the same number.
//
// The writers of the chain (save_sales_order here, the delivery and stock-out
// writers in delivery.h, the checkout writer in checkout.h, the hang list and
// the locks in locks.h) never begin or end a transaction themselves; each
// returns false after the first failed write so that its caller can stop.
#pragma once

#include "common/datetime.h"

#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

struct SaleScreen;

using platform::db::Database;

inline constexpr int park_mode = 0;
inline constexpr int post_mode = 1;

// What a posting stored. ok is false when the sale was refused as incomplete
// or a write failed and everything was rolled back; the numbers are then
// empty.
struct PostingResult {
    bool ok = false;
    std::string order_number;      // 销售订货单编号
    std::string delivery_number;   // 销售送货单编号
    std::string stock_out_number;  // 出库单编号
    std::string checkout_number;   // 客户结帐单编号
};

// Parks (mode 0) or posts (mode 1) the sale on the screen. A sale without
// lines or without a checkout number is refused with "数据不完整！" before
// anything is written. A resumed sale (editing_existing_sale 1) updates its
// documents in place, replaces their lines and money rows and advances no
// serial.
//
// Begins its own transaction and commits it, unless the caller already has
// one running on the connection: then every write joins the caller's
// transaction, nothing is committed here, and after a failure the caller
// rolls back.
//
// On success the screen's 单据编号 shows the number the checkout was stored
// under (a new sale's preview may have been taken by another till meanwhile).
[[nodiscard]] PostingResult post_current_sale(SaleScreen& screen, Database& db, int mode);

// The park command: parks the sale and starts a new one. A sale that could
// not be parked stays on the screen (an empty sale is refused and the screen
// still starts afresh).
PostingResult park_sale(SaleScreen& screen, Database& db);

// ---- the sales order -------------------------------------------------------------

// A sales order as the till writes it (header table of form 销售订货).
struct SalesOrderRecord {
    std::string 销售订货单编号;  // in: the number of a resumed order; out: the number stored
    std::string 状态;            // "未确认" from the chain; mode 1 writes "已确认"
    std::string 客户编号, 客户名称;
    std::string 送货地址, 电话, 联系人, 传真, 条款, 配套资料;
    common::DateTime 订货日期, 交货日期;
    std::string 营业员;          // clerk
    std::string 业务员;          // shopping guide
    std::string 组码;            // the role's group of the form (may be empty)
    std::string 订货总额;        // the sale total as shown; stored as its number
};

// Writes the header (inserted under a newly reserved number, or updated in
// place when `existing`) and replaces the lines with one row per sale-grid
// row. The grid's per-unit discount is read under the title 其他.
[[nodiscard]] bool save_sales_order(Database& db, SalesOrderRecord& order, const platform::ui::ListModel& sale_grid, int mode,
                      bool existing);

// ---- helpers the writers of the chain share ----------------------------------------

namespace posting {

// A grid cell as a number, rounded to the decimals of the column it goes
// into, written as plain text.
std::string money_cell(const platform::ui::ListModel& grid, int row, const std::string& title);     // 2 decimals
std::string price_cell(const platform::ui::ListModel& grid, int row, const std::string& title);     // 3 decimals
std::string quantity_cell(const platform::ui::ListModel& grid, int row, const std::string& title);  // 5 decimals
// The line's 其他: the per-unit amount in the column 其他 times 数量, 2 decimals.
std::string line_other_amount(const platform::ui::ListModel& grid, int row);
// A number as stored with `decimals` places: rounded half away from zero once.
std::string stored_number(double value, int decimals);

// Deletes and reports a failure like a failed insert (error log and the
// SQL-error dialog), since inside a posting a failed delete ends the chain.
[[nodiscard]] bool delete_rows(Database& db, const std::string& table, const std::string& where_clause);

// Logs and shows a failure that no data-access helper reported itself (a
// serial that could not be reserved, stock rows that could not be locked, a
// transaction that could not begin or commit).
void report_posting_failure(Database& db, const std::string& what);
// Only shows the SQL-error dialog for the last statement (for a failure that
// has been logged but not shown, such as a failed delete).
void show_storage_failure(Database& db);

// A new document's number: the form's serial reserved inside the running
// transaction. Empty (and reported) when it cannot be reserved.
std::string reserve_number(Database& db, const std::string& form_name);

// The per-group serial [分组流水号] of a sales document: advanced, then read
// back. nullopt when the advance failed.
std::optional<std::string> advance_group_serial(Database& db, const std::string& form_name,
                                                const std::string& group);

// One operation-log row; false when its insert failed.
[[nodiscard]] bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                   const std::string& content);

} // namespace posting

} // namespace till
