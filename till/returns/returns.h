// The sales-return window's data and rules without the window: the sale a
// return is loaded from, the return lines the cashier trims, the limits on
// what may come back, and F5, which checks the return and hands it to its
// posting (till/posting/return_posting.h).
//
// The window (ui/sales_return_window.h) shows a ReturnScreen and calls these
// routines; message boxes, questions and input boxes go through the Prompter.
#pragma once

#include "common/datetime.h"
#include "platform/ui/core/list_model.h"
#include "till/posting/return_posting.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace till {

using platform::db::Database;

// Returns the picker reply of a chooser (the sales-document chooser, the
// goods picker); empty when nothing was chosen.
using ReplyChooser = std::function<std::string()>;

struct ReturnScreen {
    ReturnScreen();   // the grids with their columns; 日期 = today

    // ---- boxes and labels
    std::string 销售退货单编号;   // the next return number, only a preview
    std::string 销售单编号;       // the sale's checkout number as typed or chosen
    common::DateTime 日期;
    std::string 销售退货日期;     // date text of 日期
    // The cashier set the day in 日期: the return is stored under it. Else
    // it is dated when it is posted.
    bool date_typed = false;
    std::string 销售退货标签6;    // the member the sale was made for (stored with its checkout)
    std::string 返现;
    std::string 销售商品编号;     // goods code or barcode to add back

    // ---- grids (column 0 of each is the hidden row-number column "*")
    platform::ui::ListModel 框;       // return lines; 折扣 holds the other amount per unit
    platform::ui::ListModel 赠品框;   // gifts redeemed on the sale, after posting those taken back

    // The sale the lines of 框 belong to: set by a successful load, cleared
    // by a refused one. Posting refuses when 销售单编号 names another sale.
    std::string loaded_sale;
    std::string loaded_delivery;
    // The numbers of a return whose outcome is unknown (post_return).
    common::KeptNumbers kept_numbers;

    // Layout of the two grids (layout_return_grids).
    int 框_height = 399;
    int 赠品框_top = 446;
    int 赠品框_height = 0;

    std::string focus;   // the control that gets the focus next
};

// ---- the sale ---------------------------------------------------------------------

// The delivery number of a settled sale (状态 已结帐, 货单状态 已处理 or
// 已锁定); empty when the number names none.
std::string sale_delivery_number(Database& db, const std::string& sale_number);
// A return of the delivery is stored as 已处理 or 已锁定.
bool delivery_has_return(Database& db, const std::string& delivery_number);

// What of the delivery is left to return: delivered (lines of the delivery
// when it is 已处理 or 已锁定) less what its returns (已处理 or 已锁定) took
// less `current`. Double precision throughout; |x| <= zero_tolerance counts as zero.
// Mode 1: true when something is still left (above_zero(rest)); mode 0: true
// when the current return fits (at_least_zero(rest)).
bool return_quantity_allowed(Database& db, const std::string& delivery_number, int mode, double current);
// The same for one item of the delivery, without the current return: what
// of it was delivered and is not yet returned.
double item_quantity_left(Database& db, const std::string& delivery_number, const std::string& item_number);

// ---- the window's operations ----------------------------------------------------

void reset_return_window(ReturnScreen& screen, Database& db);
// Loads the sale named in 销售单编号 (or, with a chooser, the one chosen
// there; the chooser itself checks the operator's right, and a typed number
// is checked the same way). An unknown or unsettled number, and a sale whose
// delivery is returned in full, are refused with a message.
void load_sale_for_return(ReturnScreen& screen, Database& db, const ReplyChooser& chooser = {});
// Fills 赠品框 with the gifts issued on the sale and 销售退货标签6 with its member.
void load_sale_gifts(ReturnScreen& screen, Database& db, const std::string& sale_number);
// Adds the delivered lines of the goods in 销售商品编号 (or the goods chosen
// with the picker).
void add_returned_goods(ReturnScreen& screen, Database& db, const ReplyChooser& picker = {});
void append_delivered_lines(ReturnScreen& screen, Database& db, const std::string& code,
                            const std::string& delivery_number);
// Asks the current line's return quantity. Only a number q with
// 0 < q <= what is left of the item may be typed; anything else is refused
// with a message and the cell keeps its value.
void edit_return_quantity(ReturnScreen& screen, Database& db);
// The typed quantity checked against what is left; the message on refusal.
std::optional<std::string> check_return_quantity(const std::string& typed, double left);
// 金额 := (单价 + 折扣) x 数量 for every row, 2 decimals; the total.
double recompute_line_amounts(platform::ui::ListModel& grid);
void delete_return_line(ReturnScreen& screen);
void move_return_selection(ReturnScreen& screen, int delta);
void layout_return_grids(ReturnScreen& screen);
// F10: both grids emptied, focus 销售单编号.
void clear_return_grids(ReturnScreen& screen);

// ---- posting ------------------------------------------------------------------------

// F5. Checks the return (the loaded sale, every line within what is left,
// a warehouse for the goods), stamps its date, then posts it (post_return):
// the screen keeps what was typed when it fails; only after the commit the
// closing message "客户退货操作处理完毕！..." is shown.
ReturnPosting post_sales_return(ReturnScreen& screen, Database& db);

} // namespace till
