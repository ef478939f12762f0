// Goods entry: a code or barcode typed or scanned into 商品编码 becomes a new
// line of the sale. The smart-input picker resolves the code, the stock of
// the till's warehouse is checked (a shortage offers the goods pick list or
// asks whether to go on), a low stock raises a reminder for the other users,
// the stock-line picker chooses spec, barcode and batch, and the line gets
// its unit price and rate, the totals and the customer display follow.
// Goods entry never changes stock; stock moves when the sale is posted.
#pragma once

#include "common/datetime.h"

#include <functional>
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
//  - below_zero(S - Q): the goods pick list; with nothing chosen the question
//    "分仓商品不存在或数量不足，要继续吗？", whose Cancel ends the entry
//    (商品编码 empty, 商品数量 as it was, the sale unchanged);
//  - S - Q at or below the goods' [最低库限] (within the zero tolerance): a reminder
//    "库存警戒：" + code to every other user;
//  - the stock-line picker 分仓详细商品选择 (ConnectionHandle, 分仓, code,
//    the text as typed) gives the stock row (its batch), a barcode and a
//    spec; the first matching stock row of the warehouse becomes a new line
//    at the end of the sale grid (only rows with [数量] > 0 unless negative
//    stock is allowed), with its unit price, the quantity as typed, its
//    rate's discount and its amount; the totals are recomputed, the line
//    becomes the current row and goes to the customer display;
//  - no matching stock row: no line, no message.
// Afterwards 商品数量 is "1", 商品编码 is empty (or holds a barcode scanned
// while one of the pickers was open, kept for its own Enter) and has the
// focus. An empty
// code (nothing chosen in the pick list, then OK) raises no reminder and
// adds no line.
void enter_goods(SaleScreen& screen, platform::db::Database& db);

} // namespace till
