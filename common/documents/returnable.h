// What is left to return of a delivery: the one rule the till's return and
// the back office's return window both keep, so that the returns of one
// sale, wherever they are posted, never take back more than it delivered.
//
// A return is limited per delivery line, by its goods, spec number, spec,
// batch and unit price; the delivery counts when it is 已处理 or 已锁定, and
// so do the returns that took goods back (a draft return takes nothing).
// Every value reaches a statement through the connection's quoting.
#pragma once

#include "common/documents/stock_in.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common::returnable {

using platform::db::Database;

// The key of one delivery line: goods, spec number, spec, batch and unit
// price (3 decimals, as a return line stores it). One item sold on two
// lines at two prices is two keys.
std::string line_key(const std::string& item, const std::string& spec_number, const std::string& spec,
                     const std::string& batch, double price);
// The key of a grid row (商品编号, 规格编号, 包装规格, 产品批号, 单价).
std::string line_key(const platform::ui::ListModel& grid, int row);
// The goods number a key starts with.
std::string item_of_key(const std::string& key);

// The quantity and the money of a line key: what a delivery billed less
// what its returns took back, or what its returns took back alone.
struct LineLeft {
    double quantity = 0;
    double money = 0;  // the lines' [金额]: 单价 x 数量 + 其他
};

// What is left to return of each line key of the delivery: delivered less
// what its returns took, in quantity and in money. One read; nullopt when
// it failed. An empty delivery number gives an empty map.
std::optional<std::map<std::string, LineLeft>> lines_left(Database& db, const std::string& delivery_number);
// The quantities of lines_left alone.
std::optional<std::map<std::string, double>> quantities_left(Database& db, const std::string& delivery_number);
// What the delivery's returns (已处理 or 已锁定) took back of each line key.
std::optional<std::map<std::string, LineLeft>> returned_lines(Database& db, const std::string& delivery_number);

// A key whose quantity (or money) on the lines goes beyond its limit.
struct OverReturn {
    std::string key;
    double wanted = 0;   // the lines' quantities (or amounts) of the key, summed
    double left = 0;     // the limit (0 for a key the delivery does not have)
    bool money = false;  // the amounts went beyond it, the quantities did not
};
// The first key of a return's `lines` whose quantity (column 数量) or money
// (column `amount_column`), summed over its rows, goes beyond what is left
// of it: a return never refunds more than the delivery billed for the line,
// its 其他 included. Money within half a cent is within (parts round).
std::optional<OverReturn> first_over_refund(const std::map<std::string, LineLeft>& left,
                                            const platform::ui::ListModel& lines,
                                            const std::string& amount_column = "金额");
// The first key that a delivery's returns took back more of (quantity or
// money) than the delivery's `lines` now hold: `wanted` is what the lines
// hold, `left` what was taken back.
std::optional<OverReturn> first_below_returned(const std::map<std::string, LineLeft>& returned,
                                               const platform::ui::ListModel& lines);

// Cuts the lines of a delivery (as its grid holds them) down to what is left
// of each line key in `left`: a line's 数量 (and its 其他 and 总重量 in
// proportion) becomes what is left of its key, shared out over the lines of
// one key in order, and a line with nothing left is removed.
void keep_what_is_left(std::map<std::string, double> left, platform::ui::ListModel& lines);

// Whether the delivery is a sale made at the till: the till's pay marks the
// sale's delivery and its checkout's [货单状态] 已锁定 as it posts them (a
// word only the till's lock writes, 已解锁 when taken off), and books with
// them what no other return knows of: the member's points and spend, the
// card, vouchers, cash-back, rounding and the gifts handed out. Only the
// till's return undoes those, so the back office's return and exchange
// leave such a sale to it. nullopt when it could not be read.
std::optional<bool> sold_at_till(Database& db, const std::string& delivery_number);

// Locks the delivery's header row in the caller's transaction: every return
// of one delivery (the till's and the back office's) waits here for the
// others, so the limit is checked again, under the lock, against what they
// committed. It takes the delivery's rank in the posting's lock order.
// False when the lock could not be taken (the caller reports it).
[[nodiscard]] bool lock_delivery(Database& db, const std::string& delivery_number);

// Locks the order the delivery names (the order's rank, the first of a
// posting), then the delivery as lock_delivery does: a return may empty the
// delivery's pending stock-out, which then goes and the order's stock-out
// link with it, so the return holds the order as every posting of the chain
// does. False when a lock could not be taken (the caller reports it).
[[nodiscard]] bool lock_order_and_delivery(Database& db, const std::string& delivery_number);

// The delivery's stock-out while it still waits to leave the stock (待出库):
// the goods of a return of that delivery never left, so they never come
// back into stock on hand; they come off that stock-out's lines instead.
struct PendingStockOut {
    bool ok = false;     // false: the lock failed (reported)
    std::string number;  // "" when the stock-out has left the stock, or there is none
    std::string order_number;  // the order the delivery names ("" none)
    // Its lines, as locked: [ID], [商品编号], [包装规格], [规格编号],
    // [产品批号], [数量], [总重量].
    std::vector<std::map<std::string, std::string>> lines;
    bool pending() const { return !number.empty(); }
};

// Whether the delivery's stock-out is still pending, read without a lock
// (for the questions before a posting).
bool stock_out_pending(Database& db, const std::string& delivery_number);

// Locks the delivery's stock-out header and lines in the caller's
// transaction (the stock-out's rank, after the delivery's) and gives the
// stock-out when it is still pending.
PendingStockOut lock_pending_stock_out(Database& db, const std::string& delivery_number);

// Books the goods a return of the delivery takes back. With a pending
// stock-out each line comes off its lines (the line of the same goods,
// spec and batch first, then any of the goods, in order; a line taken down
// to nothing is removed, its 总重量 follows its 数量), no stock-in is
// written and `header.入库单编号` comes back ""; what the stock-out no
// longer holds never left either. A stock-out left with no line waits for
// nothing: it goes, and the order no longer names it (its 出库状态 follows).
// Otherwise post_stock_in books them in.
// False after the first failed write (reported).
bool book_returned_goods(Database& db, const PendingStockOut& pending, StockInRecord& header,
                         std::vector<StockInLine> lines, const std::string& summary);

} // namespace common::returnable
