// The delivery and the stock-out of a sale, with their back-links into the
// sales order; posting the stock-out moves the stock of every line.
// Both run inside the caller's transaction (see writing.h).
#pragma once

#include "common/datetime.h"
#include "common/documents/header_columns.h"
#include "common/stock/stock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

using platform::db::Database;

// What a clerk types into a sales delivery's header (the till fills it
// from its sale, the order's posting from the order).
struct SalesDeliveryHeader {
    std::string 销售订货单编号;  // the order it delivers
    std::string 客户编号, 客户名称;
    std::string 送货地址, 电话, 联系人;
    std::string 发票号码;        // see SalesDeliveryRecord::keep_stored_invoice
    DateTime 订货日期, 送货日期;
    std::string 营业员, 业务员;
    std::string 组码;
    std::string 送货总额;        // the sale total as shown; stored as its number
};

// The header columns of 销售送货, from the window's controls to the
// writer's columns.
const std::vector<HeaderColumn<SalesDeliveryHeader>>& sales_delivery_header_columns();

// A sales delivery (header table of form 销售送货).
struct SalesDeliveryRecord : SalesDeliveryHeader {
    std::string 销售送货单编号;  // in: the number of a resumed delivery; out: the number stored
    // A new document whose number the caller reserved beforehand (reserve_number
    // in its transaction): it is stored under that number, none is drawn again.
    bool number_reserved = false;
    // The group serial [分组流水号] of a new document when the caller
    // reserved it beforehand (advance_group_serial, committed on its own);
    // unset, the writer advances it in the caller's transaction.
    std::optional<std::string> reserved_group_serial;
    std::string 状态;            // "待处理" from the chain; mode 1 writes "已处理"
    // 发票号码 is not written: an update leaves the stored invoice number
    // (the sales order's posting refreshes its delivery without knowing it).
    bool keep_stored_invoice = false;
    // Where the grid holds a line's 其他 and whether per unit (the till's
    // 折扣, times 数量) or for the whole line (the sales library's 其他).
    std::string other_column = "其他";
    bool other_per_unit = true;
    std::string 操作员;          // the login name; not written when empty
    // The status mode 1 stores in the header; a chain that locks its
    // documents as it posts them gives "已锁定". Unset: "已处理". The
    // order's back-link gets "已处理" either way.
    std::optional<std::string> posted_status;
    // The delivery is linked into its sales order ([销售送货单编号],
    // [送货状态], [送货总额]); false when the order was inserted with the
    // links already (SalesOrderRecord::links).
    bool link_order = true;
};

// Writes the delivery (new under a reserved number with its group serial
// advanced, or updated in place when `existing`, keeping the group serial it
// was stored with), links it into its sales order (number and status, and
// the total its deliveries sent) and replaces its lines.
[[nodiscard]] bool save_sales_delivery(Database& db, SalesDeliveryRecord& delivery,
                                       const platform::ui::ListModel& sale_grid, int mode, bool existing);

// The stock side of a posted stock-out, taken before its number exists, so
// that a posting takes its numbers only once the stock rows are done.
struct SaleStockMoves {
    std::vector<std::string> barcodes; // each line's barcode, as its line row stores it
    std::vector<LedgerRow> ledger;     // the lines' ledger rows, without their number
};

// A stock row that the lines of a stock-out would take below zero.
struct StockShortfall {
    std::string item_number;  // the goods of the first line taken from the row
    double on_hand = 0;       // the row's quantity as locked (0 when the key has no row)
    double wanted = 0;        // what the stock-out's lines take from the row together
};

// A stock-out (header table of form 商品出库).
struct StockOutRecord {
    std::string 出库单编号;  // in: the number of a resumed stock-out; out: the number stored
    // A new document whose number the caller reserved beforehand (reserve_number
    // in its transaction): it is stored under that number, none is drawn again.
    bool number_reserved = false;
    std::string 状态;        // "待出库" from the chain; mode 1 writes "已出库"
    std::string 分仓;        // the warehouse the goods leave
    DateTime 出库日期;
    std::string 仓管员;
    std::string 出库类型;    // "销售出库" from the chain
    std::string 出库对象;    // the customer number
    std::string 凭证单号;    // the delivery number
    std::string 凭证类型 = "销售送货单";  // the kind of source: 销售送货单, 调拨送货单
    std::optional<std::string> 经办人;    // the handler; not written when unset
    std::optional<std::string> 操作员;    // the login name; not written when unset
    // The stock-out is linked into its sales order ([出库状态], [出库单编号]);
    // a transfer's has no order.
    bool link_order = true;
    // The sales order of the delivery when the caller knows it: the order is
    // then found by its own number, which locks its row alone; else through
    // the delivery, whose index range lock would make other tills' back-links
    // wait until this posting commits.
    std::string 销售订货单编号;
    // Set where the shop forbids negative stock: once the lines' stock rows
    // are locked, a row that the lines together would take below zero
    // refuses the stock-out before any stock moves, with this message
    // (shown when the transaction has ended).
    std::function<std::string(const StockShortfall&)> shortage_message;
};

// Writes the stock-out, links it into the sales order of its delivery and
// replaces its lines. A line without a barcode takes the barcode of its
// stock row; a grid with a 分仓 column gives each line its warehouse, one
// with 总重量 its weight. In mode 1 each line then leaves the stock: the
// lines' stock rows (warehouse, item, package, barcode, batch) are read
// under row locks in one statement (lock_stock_rows) and each line's row
// gets its own quantity less the line's, with a ledger row;
// a line with a 规格编号 also stamps the stock row's 规格编号 and 生产日期 (never
// its 有效期至).
// With `moved` (move_sale_stock, run earlier in the same transaction) the
// stock rows are already taken out: their ledger rows are written under the
// stock-out's number and the lines take the barcodes read then.
// Takes the sale's lines out of stock as the posted stock-out of
// `stock_out` would (its 出库单编号 is not needed): every stock row locked
// once and updated; the ledger rows are handed back in `moves`. False after
// the first failure (reported).
[[nodiscard]] bool move_sale_stock(Database& db, const StockOutRecord& stock_out,
                                   const platform::ui::ListModel& sale_grid, SaleStockMoves& moves);
// With `deferred` (and no `moved`) a mode-1 stock-out moves no stock yet:
// the barcodes its lines were stored with are handed back in it, and
// take_sale_stock_out moves the stock later in the same transaction, so
// that the stock rows are locked for the fewest statements.
[[nodiscard]] bool save_stock_out(Database& db, StockOutRecord& stock_out, const platform::ui::ListModel& sale_grid,
                                  int mode, bool existing, const SaleStockMoves* moved = nullptr,
                                  SaleStockMoves* deferred = nullptr);
// Takes the lines of a stock-out saved with `deferred` out of stock, as
// mode 1 of save_stock_out does, and writes their ledger rows under its
// number. False after the first failure (reported).
[[nodiscard]] bool take_sale_stock_out(Database& db, const StockOutRecord& stock_out,
                                       const platform::ui::ListModel& sale_grid, SaleStockMoves& deferred);

} // namespace common
