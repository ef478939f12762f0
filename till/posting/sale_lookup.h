// Reading a settled till sale for the return and the gift-redemption
// windows: its checkout row, delivery, warehouse, delivered and returned
// quantities, delivered lines and the gifts issued on it. Reads only; every
// value goes into a statement through the connection's quoting.
#pragma once

#include "common/documents/returnable.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till::sale_lookup {

using platform::db::Database;

// The hidden row-number column "*", then the titled columns (100 pixels).
void set_columns(platform::ui::ListModel& grid, std::initializer_list<const char*> titles);
// A typed number: digits with an optional sign and decimal point, blanks
// around allowed; nullopt for anything else (also the empty text).
std::optional<double> strict_number(const std::string& text);

// The condition of a settled sale on the checkout header: [状态] 已结帐 and
// [货单状态] 已处理 or 已锁定.
std::string settled_sale_condition(Database& db, const std::string& sale_number);
std::string sale_delivery_number(Database& db, const std::string& sale_number);
bool delivery_has_return(Database& db, const std::string& delivery_number);

// Sums of [数量] over the delivery's lines (delivery 已处理 or 已锁定) and over
// the lines of its returns (已处理 or 已锁定); all items, or only `item`.
double delivered_quantity(Database& db, const std::string& delivery_number, const std::string& item);
double returned_quantity(Database& db, const std::string& delivery_number, const std::string& item);

// What a return is limited by (one line of the delivery) is the rule the
// back office's returns keep too: common/documents/returnable.h.
using common::returnable::line_key;
using common::returnable::quantities_left;
// Something of some line is left (above zero).
bool anything_left(const std::map<std::string, double>& left);

// Appends the delivery's lines (all, or those of `item`) to a grid: each
// column from the field of its title, 折扣 the line's [其他] per unit. With
// `left`, each line shows only what is left of its key (taken from `left`,
// earlier lines first) and a line with nothing left is not shown.
void append_delivery_lines(Database& db, platform::ui::ListModel& grid, const std::string& delivery_number,
                           const std::string& item, std::map<std::string, double>* left = nullptr);
// The goods number behind a code or barcode that the sale's stock-out took
// out of its warehouse on the sale's day; nullopt when there is no such
// movement.
std::optional<std::string> sold_item(Database& db, const std::string& sale_number, const std::string& delivery_number,
                                     const std::string& code);
// Appends the gift lines issued (已兑换) on the sale by a gift form (会员赠品
// or 商品赠品) and not taken back by a return yet, with 赠品领取单编号,
// 赠品编号, 赠品名称 and the line's fields.
void append_issued_gifts(Database& db, platform::ui::ListModel& grid, const std::string& form_name,
                         const std::string& sale_number);

// The mark of a gift issue line whose gift came back with a return.
inline constexpr const char* gift_taken_back = "已退回";
// The condition that a line of the gift issue line table `lines` (as
// written in the statement) is not taken back yet.
std::string gift_not_taken_back(Database& db, const std::string& lines);

// The settled sale's checkout row (empty when there is none), its
// delivery's number among its fields.
struct SaleRow {
    std::string 客户编号, 客户名称, 电话, 联系人, 业务员, 营业员, 组码, 结帐日期, 结帐方式, 货单编号;
    std::string 会员编号;   // trimmed
};
SaleRow read_sale_row(Database& db, const std::string& sale_number);
// [分仓] of the sale's stock-out (the one stored for the delivery); empty
// when there is none.
std::string sale_warehouse(Database& db, const std::string& delivery_number);

} // namespace till::sale_lookup
