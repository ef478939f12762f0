// The stock-in (form 商品入库): the header and its lines. Moving the stock
// of the lines is the caller's step (the stock routines book each line with
// its own ledger row).
//
// Like every document writer the routine runs inside the caller's
// transaction, stores the stock-in under the number its posting reserved
// beforehand and returns false after the first failed write (reported), for
// the caller to roll back.
#pragma once

#include "common/datetime.h"

#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

struct StockInRecord {
    // The number reserved for the stock-in (writing::has_reserved_number):
    // the writer draws none.
    std::string 入库单编号;
    std::string 状态;         // "已入库" when posted
    std::string 分仓;         // the warehouse the goods come into
    DateTime 入库日期;
    std::string 仓管员;
    std::string 入库类型;     // e.g. "销售退货"
    std::string 入库对象;     // the customer number
    std::string 凭证单号;     // the document the goods come in for
    std::string 凭证类型;     // e.g. "销售退货单"
    std::string 经办人;
    std::string 操作员;       // the sales library fills it; the till leaves it empty
};

// One line of a stock-in. An empty barcode is stored as given: the caller
// looks up the stock row's barcode first when it wants one.
struct StockInLine {
    // The warehouse the line's goods come into; empty: the header's.
    std::string 分仓;
    std::string 商品编号, 商品名称, 单位, 包装规格, 规格编号, 条形码, 产品批号, 生产日期, 有效期至, 备注;
    double 数量 = 0;
};

// Posts a stock-in of goods that come back (a sales return): the header
// under its reserved number, its lines, and each line's goods back into
// the stock row of its warehouse (its own, else the header's), spec, barcode
// and batch (an
// empty batch is a batch too), so that a returned line goes back to the row
// its sale took it from. A line without a barcode takes that of the row. The
// rows are locked first, in key order; each row is locked once and its
// ledger rows are written together. A line's spec number and dates are
// stamped on its row. False after the first failure (reported).
bool post_stock_in(platform::db::Database& db, StockInRecord& header, std::vector<StockInLine> lines,
                   const std::string& summary);

// Inserts the header under its reserved number.
bool write_stock_in_header(platform::db::Database& db, StockInRecord& header);
// Inserts one line under the stored header's number.
bool write_stock_in_line(platform::db::Database& db, const StockInRecord& header, const StockInLine& line);

} // namespace common
