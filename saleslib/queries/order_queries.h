// The figures of the sales order windows, without a display: what of an
// order is still open after its processed deliveries, the order check of a
// date range, how many days a pending delivery lies after a date, the
// approval of an order, and the chain of an order (its deliveries, their
// stock-outs and checkouts) deleted as one.
#pragma once

#include "common/datetime.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// ---- what is still open -------------------------------------------------------

struct OpenOrderLine {
    std::int64_t id = 0;       // the order line's [ID]
    std::string item;          // 商品编号
    double ordered = 0;        // 数量 ordered
    double open = 0;           // left to deliver; negative when over-delivered
};

struct OrderCompletion {
    std::vector<OpenOrderLine> lines;  // in [ID] order
    int finished = 0;                  // lines with nothing left (open <= 0)
    int unfinished = 0;
};

// Each delivered quantity is taken once from the order lines of the same
// goods, earlier lines first, each up to what it still needs; what is
// delivered beyond the last such line is taken from it (so it goes below
// zero). A delivered item the order does not hold changes nothing.
void allocate_delivered(std::vector<OpenOrderLine>& lines,
                        const std::vector<std::pair<std::string, double>>& delivered);
void count_completion(OrderCompletion& completion);

// The order's lines less what its processed (已处理) or locked (已锁定)
// deliveries delivered.
OrderCompletion order_completion(platform::db::Database& db, const std::string& order_number);

// Writes the open quantities into 数量 of the grid of the order's lines
// (rows found by the line's [ID]); a line with nothing left (finished) goes
// from the grid.
void show_open_quantities(platform::ui::ListModel& lines, const OrderCompletion& completion);

// ---- the order check ------------------------------------------------------------

// The orders taken from..to (whole days) with 订货金额 and 送货金额 (5
// decimals), 送货次数 (every delivery carrying the order number, drafts
// too) and 差额, read by one statement; then a 合计 row. The list gets the
// columns 订货日期, 销售订货单编号, 客户编号, 客户名称, 订货金额, 送货次数,
// 送货金额, 差额. The orders listed; -1 when the forms' tables are missing.
int load_order_check(platform::db::Database& db, platform::ui::ListModel& list, const common::DateTime& from,
                     const common::DateTime& to);

// A 合计 row: for each listed column (0-based indexes separated by ";")
// the sum over the rows (empty or non-numeric cells count 0) as plain
// number text, "合计" in the first data column. An empty list adds nothing.
void append_totals_row(platform::ui::ListModel& grid, const std::string& column_list);

// ---- delivery postponement ---------------------------------------------------

// Days from the reference date to the delivery date (negative: overdue),
// as a whole number; "" for an empty or unreadable date.
std::string postponement_days(const std::string& delivery_date, const common::DateTime& reference);
// 延期 of every row of the list from its 送货日期.
void fill_postponement(platform::ui::ListModel& list, const common::DateTime& reference);

// ---- approval --------------------------------------------------------------------

enum class ApprovalResult { approved, already_approved, no_order, not_found, refused, failed };

// The order's [审核状态] becomes 已审核, checked and written in one
// transaction under a lock on the order's row, so that of two clerks
// approving at once one approves and the other is told it is done. Needs
// the right to change the status of 销售订货 (refused: "无操作权限！" shown).
ApprovalResult approve_sales_order(platform::db::Database& db, const std::string& order_number);

// ---- the order's chain -----------------------------------------------------------

enum class ChainDeleteResult {
    deleted,
    no_order,
    refused,
    stocked_out,
    returned_into_stock,
    settled,
    refund_settled,  // a return's refund is settled: the refusal names its checkout
    money_received,
    failed
};

// Deletes the order and every delivery of it, their stock-outs and
// checkouts, and the returns of those deliveries with their refunds, each
// with its lines (and a checkout with its money rows, a delivery with its
// receipt discount and a return with its payment discount), in one transaction under a lock on the order's row, so
// the customer's account is as it was before the order; refused when any of
// the stock-outs is 已出库, a return booked its goods into stock, any of the
// checkouts (the refunds' included) is 已结帐, or any has received or paid
// money (实收帐款 or 实付帐款, or a receipt or payment row): money taken is
// never erased by a delete. Quality checks belong to production and
// stay. Needs the right to delete 销售订货. A refusal because a return's
// refund is settled (refund_settled) gives that checkout's number in
// `settled_refund`.
ChainDeleteResult delete_order_chain(platform::db::Database& db, const std::string& order_number,
                                     std::string* settled_refund = nullptr);
// The refusal of a delete whose return's refund `checkout` is settled.
inline std::string refund_settled_message(const std::string& checkout) {
    return "退货结帐单[" + checkout + "]已结帐，不能删除订单流！";
}

// For each row of the list whose 销售送货单编号 is empty: the order's first
// delivery and its status into 销售送货单编号 and 送货状态. Only the list
// changes. The rows filled.
int fill_delivery_links(platform::db::Database& db, platform::ui::ListModel& list);

} // namespace saleslib
