// Goods entry: a code or barcode typed or scanned into 商品编码 becomes a new
// line of the sale. The smart-input picker resolves the code, the stock of
// the till's warehouse is checked (a shortage offers the goods pick list,
// or says why the goods cannot be sold), a low stock raises a reminder for the other users,
// the stock-line picker chooses spec, barcode and batch, and the line gets
// its unit price and rate, the totals and the customer display follow.
// Goods entry never changes stock; stock moves when the sale is posted.
#pragma once

#include "common/datetime.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// The goods pick list window: gets the code the cashier typed and answers
// the chosen goods number, or "" when the window was closed without a
// choice. The program installs its window; without one nothing is chosen.
using GoodsPickList = std::function<std::string(const std::string& request)>;
void set_goods_pick_list(GoodsPickList window);

// Opens the goods pick list for the code; the chosen goods number or "".
std::string pick_goods_from_list(const std::string& code);

// Reads the stock row with that [ID] and writes each given output whose
// field, trimmed, is not empty: [产品批号] as text, [生产日期] and [有效期至]
// as date-times (a date that cannot be read leaves its output alone).
void read_stock_row_batch(platform::db::Database& db, long long row_id, std::string* batch_number = nullptr,
                          common::DateTime* production_date = nullptr, common::DateTime* expiry_date = nullptr);

// Enter in 商品编码. An empty box does nothing. Otherwise, in one pass:
//  - smart input (picker 智能输入 with the ConnectionHandle, the typed text
//    and ""): part 2 of the reply replaces the code; nothing chosen keeps
//    the typed text, so a complete code or barcode is used as it is;
//  - S := the sum of [数量] of the till's warehouse 分仓 over the stock rows
//    whose goods number or barcode is the code, unrounded; Q := the number
//    in 商品数量;
//  - below_zero(S - Q): the goods pick list; with nothing chosen nothing
//    can be sold and the cashier is told why, once (unsellable_message),
//    the boxes ready for the next goods and the sale unchanged;
//  - S - Q at or below the goods' [最低库限] (within the zero tolerance): a reminder
//    "库存警戒：" + code to every other user;
//  - the stock-line picker 分仓详细商品选择 (ConnectionHandle, 分仓, code,
//    the text as typed) gives the stock row (its batch), a barcode and a
//    spec; the first matching stock row of the warehouse becomes a new line
//    at the end of the sale grid (only rows with [数量] > 0 unless negative
//    stock is allowed), with its unit price, the quantity as typed, its
//    rate's discount and its amount; the totals are recomputed, the line
//    becomes the current row and goes to the customer display;
//  - where stock may not go below zero, a line takes no more than its own
//    stock row (the row the posting takes it from) has left after the lines
//    already on the sale: more is refused with the row's quantity, even
//    when other rows of the goods make up the warehouse total;
//  - no matching stock row: no line, and the reason (unknown goods, or no
//    stock that can be sold).
// Afterwards 商品数量 is "1", 商品编码 is empty (or holds a barcode scanned
// while one of the pickers was open, kept for its own Enter) and has the
// focus. An empty
// code (nothing chosen in the pick list, then OK) raises no reminder and
// adds no line.
void enter_goods(SaleScreen& screen, platform::db::Database& db);

// Why the code cannot be sold in the till's warehouse: "商品[X]不存在，不能销售！"
// when no goods or stock row knows it, "商品[X]在分仓[W]没有可销售的库存！"
// when the stock is at or below zero, else
// "商品[X]在分仓[W]的库存只有N，不能销售M！".
std::string unsellable_message(platform::db::Database& db, const SaleScreen& screen, const std::string& code,
                               double stock, double quantity);

// "商品[X]在分仓[W]的库存只有N，不能销售M！": a stock row of warehouse W
// that has N left (shown as 0 when below) cannot give M of goods X.
std::string stock_row_shortage_message(const std::string& warehouse, const std::string& code, double left,
                                       double quantity);

// Where stock may not go below zero: the refusal when line `row` of the
// sale grid would take `quantity` from its stock row and the row has less
// left after the sale's other lines of that row; nullopt when it may.
std::optional<std::string> refuse_above_stock_row(const SaleScreen& screen, platform::db::Database& db, int row,
                                                  double quantity);

} // namespace till
