// The delivery and the stock-out of a sale, with their back-links into the
// sales order; posting the stock-out moves the stock of every line.
// Both run inside the caller's transaction (see writing.h).
#pragma once

#include "common/datetime.h"
#include "common/documents/header_columns.h"
#include "common/documents/posting_mode.h"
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
    // The number of a resumed delivery, or the number reserved for a new one
    // (writing::has_reserved_number): the writer draws none.
    std::string 销售送货单编号;
    // The group serial [分组流水号] of a new document, reserved with its
    // number (reserve_numbers_apart); a new document without one is refused
    // (writing::reserved_group_serial).
    std::optional<std::string> reserved_group_serial;
    std::string 状态;            // "待处理" from the chain; post_mode writes "已处理"
    // 发票号码 is not written: an update leaves the stored invoice number
    // (the sales order's posting refreshes its delivery without knowing it).
    bool keep_stored_invoice = false;
    // Where the grid holds a line's 其他 and whether per unit (the till's
    // 折扣, times 数量) or for the whole line (the sales library's 其他).
    std::string other_column = "其他";
    bool other_per_unit = true;
    std::string 操作员;          // the login name; not written when empty
    // The status post_mode stores in the header; a chain that locks its
    // documents as it posts them gives "已锁定". Unset: "已处理". The
    // order's back-link gets "已处理" either way.
    std::optional<std::string> posted_status;
    // The delivery is linked into its sales order ([销售送货单编号],
    // [送货状态], [送货总额]); false when the order was inserted with the
    // links already (SalesOrderRecord::links).
    bool link_order = true;
};

// Writes the delivery (new under its reserved number with its group serial
// reserved or advanced, or updated in place when `existing`, keeping the group serial it
// was stored with), links it into its sales order (number and status, and
// the total its deliveries sent) and replaces its lines.
[[nodiscard]] bool save_sales_delivery(Database& db, SalesDeliveryRecord& delivery,
                                       const platform::ui::ListModel& sale_grid, PostingMode mode, bool existing);

// A stock row that the lines of a stock-out would take below zero.
struct StockShortfall {
    std::string item_number;  // the goods of the first line taken from the row
    double on_hand = 0;       // the row's quantity as locked (0 when the key has no row)
    double wanted = 0;        // what the stock-out's lines take from the row together
};

// A stock-out (header table of form 商品出库).
struct StockOutRecord {
    // The number of a resumed stock-out, or the number reserved for a new
    // one (writing::has_reserved_number): the writer draws none.
    std::string 出库单编号;
    std::string 状态;        // "待出库" from the chain; post_mode writes "已出库"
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
    // in: the lines' barcodes, one a line, when the caller took their stock
    // out itself; empty: each line's own, else that of the first stock row
    // of its warehouse, item, package spec and batch. out: the barcodes the
    // lines were stored with, which take_sale_stock_out takes out.
    std::vector<std::string> line_barcodes;
};

// Writes the stock-out (new under its number, or in place when
// `existing`; post_mode stores it "已出库"), links it into the sales order of
// its delivery and replaces its lines, each under its barcode
// (line_barcodes); a grid with a 分仓 column gives each line its warehouse,
// one with 总重量 its weight. It moves no stock: the stock of a posted
// stock-out is taken out by take_sale_stock_out later in the same
// transaction, so that its stock rows are locked for the fewest statements,
// unless the caller took it out itself and handed in the barcodes.
[[nodiscard]] bool save_stock_out(Database& db, StockOutRecord& stock_out, const platform::ui::ListModel& sale_grid,
                                  PostingMode mode, bool existing);
// What a sale's stock-out moves beside its lines (the gifts the sale hands
// out): the goods rows of `keys` are locked in the same statement as the
// lines', and `moves` runs once the lines are taken out and before any row
// is written. It makes the posting's further movements of the goods rows
// held (move_stock into `goods`, their ledger rows into `ledger`, both
// written with the lines') and of rows of a later rank; false ends the
// stock-out with nothing of it written.
struct FurtherStock {
    std::vector<StockKey> keys;
    std::function<bool(HeldStock& goods, InsertBatch& ledger)> moves;
};

// Takes the lines of a stock-out written by save_stock_out out of stock and
// writes their ledger rows under its number. The lines' stock rows
// (warehouse, item, package, barcode, batch) are read under row locks in one
// statement (lock_stock_rows), checked where the shop forbids negative stock
// (shortage_message), and each line's row gets its own quantity less the
// line's; the rows' own spec number and dates stay as they are. The rows
// are written together, after `further`'s movements, so that they are held
// for the fewest statements. False after the first failure (reported).
[[nodiscard]] bool take_sale_stock_out(Database& db, const StockOutRecord& stock_out,
                                       const platform::ui::ListModel& sale_grid, const FurtherStock* further = nullptr);

} // namespace common
