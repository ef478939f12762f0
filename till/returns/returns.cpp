#include "till/returns/returns.h"

#include "common/choosers.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/returnable.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/line_edits.h"
#include "till/posting/return_posting.h"
#include "till/posting/sale_lookup.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using platform::text::zero_tolerance;
using platform::ui::ListModel;

const char* const no_such_sale = "此销售单不存在，请重新选择！";
const char* const already_returned = already_returned_message;

// The sum of 数量 over the rows of a grid of one line key, leaving out the
// row `skip`.
double grid_key_quantity(const ListModel& grid, const std::string& key, int skip = -1) {
    double total = 0;
    for (int row = 0; row < grid.row_count(); ++row)
        if (row != skip && sale_lookup::line_key(grid, row) == key) total += to_number(grid.cell(row, "数量"));
    return total;
}

// What is left of each line key of the delivery less what the grid holds.
std::map<std::string, double> left_beside_grid(std::map<std::string, double> left, const ListModel& grid) {
    for (int row = 0; row < grid.row_count(); ++row)
        left[sale_lookup::line_key(grid, row)] -= to_number(grid.cell(row, "数量"));
    return left;
}

// The return window with no sale loaded: no lines, gifts, member or
// cash-back on screen.
void forget_loaded_sale(ReturnScreen& screen) {
    screen.框.clear_rows();
    screen.赠品框.clear_rows();
    screen.销售退货标签6.clear();
    screen.返现.clear();
    screen.loaded_sale.clear();
    screen.loaded_delivery.clear();
    layout_return_grids(screen);
}

// The return is stored under the day its box shows: the day the cashier
// set there, at the time of posting; else the moment it is posted, not when
// the window opened.
void stamp_return_date(ReturnScreen& screen) {
    const common::DateTime posted_at = common::now_local();
    if (screen.date_typed)
        screen.日期 = common::DateTime{screen.日期.year, screen.日期.month, screen.日期.day,
                                       posted_at.hour,   posted_at.minute,  posted_at.second};
    else screen.日期 = posted_at;
    screen.销售退货日期 = common::date_text(screen.日期);
}

// The message that closes a posted return, once it is committed: what the
// cashier pays out (or collects), and apart from the cash what went back to
// the card or as vouchers.
void show_closing_message(const ReturnPosting& stored) {
    // What the cashier pays out, or collects where the cash-back and the
    // rounding taken back come to more than the goods.
    const auto due = [](const char* paid, const char* collected, double amount) {
        return std::string(amount < -zero_tolerance ? collected : paid) + money_text(std::fabs(amount)) + "元";
    };
    std::string closing =
        "客户退货操作处理完毕！\r\n" + due("实际应付退货帐款：", "实际应收退货帐款：", stored.net_refund);
    // The cashier hands over only the cash; what went back to the card or
    // as vouchers is said apart.
    if (stored.card_refund > 0)
        closing += "\r\n其中退回储值卡(" + stored.card_member + ")：" + money_text(stored.card_refund) + "元";
    if (stored.voucher_refund > 0) closing += "\r\n其中代金券：" + money_text(stored.voucher_refund) + "元";
    if (stored.card_refund > 0 || stored.voucher_refund > 0)
        closing += "\r\n" + due("其中现金：", "其中应收现金：", stored.cash_refund);
    if (!stored.card_refused.empty()) closing += "\r\n" + stored.card_refused;
    platform::ui::prompter().message(closing, "退货信息：", platform::ui::MessageIcon::Information);
}

} // namespace

ReturnScreen::ReturnScreen() {
    sale_lookup::set_columns(框, {"商品编号", "商品名称", "产品批号", "数量", "单位", "包装规格", "单价", "折扣",
                                  "金额", "规格编号", "条形码", "生产日期", "有效期至"});
    框.set_tag("list_xsth_grd");
    sale_lookup::set_columns(
        赠品框, {"赠品领取单编号", "赠品编号", "赠品名称", "条形码", "分仓", "数量", "包装规格", "规格编号"});
    日期 = common::now_local();
}

// ---- the sale -----------------------------------------------------------------------

std::string sale_delivery_number(Database& db, const std::string& sale_number) {
    return sale_lookup::sale_delivery_number(db, sale_number);
}

bool delivery_has_return(Database& db, const std::string& delivery_number) {
    return sale_lookup::delivery_has_return(db, delivery_number);
}

bool return_quantity_allowed(Database& db, const std::string& delivery_number, int mode, double current) {
    const double rest = sale_lookup::delivered_quantity(db, delivery_number, {}) -
                        (sale_lookup::returned_quantity(db, delivery_number, {}) + current);
    return mode == 1 ? rest > zero_tolerance : rest >= -zero_tolerance;
}

double item_quantity_left(Database& db, const std::string& delivery_number, const std::string& item_number) {
    return sale_lookup::delivered_quantity(db, delivery_number, item_number) -
           sale_lookup::returned_quantity(db, delivery_number, item_number);
}

// ---- the window's operations ----------------------------------------------------

void reset_return_window(ReturnScreen& screen, Database& db) {
    screen.框.clear_rows();
    screen.赠品框.clear_rows();
    screen.销售退货日期 = common::date_text(screen.日期);
    screen.销售退货单编号 = common::next_document_number(db, "销售退货", false);
    screen.销售单编号.clear();
    screen.销售商品编号.clear();
    screen.销售退货标签6.clear();
    screen.返现.clear();
    screen.loaded_sale.clear();
    screen.loaded_delivery.clear();
    layout_return_grids(screen);
    screen.focus = "销售单编号";
}

void load_sale_for_return(ReturnScreen& screen, Database& db, const ReplyChooser& chooser) {
    if (chooser) {
        std::string number;
        if (common::apply_picker_reply(chooser(), &number) == 0) return;
        screen.销售单编号 = number;
    } else if (!screen.销售单编号.empty() && !common::check_document_right(db, "客户结帐", common::right_open)) {
        // The chooser checks the right; a typed number must pass the same check.
        forget_loaded_sale(screen);
        screen.focus = "销售单编号";
        return;
    }
    const std::string sale = screen.销售单编号;
    if (sale.empty()) {
        screen.focus = "销售单编号";
        return;
    }

    // Until this load succeeds nothing on screen belongs to a sale: a refused
    // number leaves neither the lines nor the member, the gifts or the
    // cash-back of the sale shown before it.
    forget_loaded_sale(screen);
    const std::string delivery = sale_delivery_number(db, sale);
    if (delivery.empty()) {
        common::show_message(no_such_sale, common::message_warning);
        screen.focus = "销售单编号";
        return;
    }
    // What is left of each line of the delivery, whatever the grid holds now.
    std::optional<std::map<std::string, double>> left = sale_lookup::quantities_left(db, delivery);
    if (!left) {
        common::report_posting_failure(db, "无法读取销售送货单：" + delivery);
        screen.focus = "销售单编号";
        return;
    }
    if (delivery_has_return(db, delivery) && !sale_lookup::anything_left(*left)) {
        common::show_message(already_returned, common::message_warning);
        screen.销售单编号.clear();
        screen.focus = "销售单编号";
        return;
    }

    load_sale_gifts(screen, db, sale);
    sale_lookup::append_delivery_lines(db, screen.框, delivery, {}, &*left);
    const std::string checkout_table = common::header_table_of_form(db, "客户结帐");
    const double collected =
        common::db_sum(db, checkout_table + "_fx", "总返现额",
                       common::sql_eq(db, "客户结帐单编号", sale) + " and " + common::sql_eq(db, "状态", "已领取"));
    screen.返现 = collected > zero_tolerance ? "已返现：" + money_text(collected) : std::string();
    screen.loaded_sale = sale;
    screen.loaded_delivery = delivery;
    layout_return_grids(screen);

    if (screen.框.row_count() == 0) {
        screen.focus = "销售商品编号";
    } else {
        screen.框.set_current_row(0);
        screen.focus = "框";
    }
}

void load_sale_gifts(ReturnScreen& screen, Database& db, const std::string& sale_number) {
    screen.赠品框.clear_rows();
    // The member the sale was made for, as the pay stored it with the sale:
    // a gift redeemed on the sale by someone else makes nobody its member.
    screen.销售退货标签6 = platform::text::trim(common::db_read_field_eq(
        db, common::header_table_of_form(db, "客户结帐"), "会员编号", "客户结帐单编号", sale_number));
    for (const char* form : {"会员赠品", "商品赠品"})
        sale_lookup::append_issued_gifts(db, screen.赠品框, form, sale_number);
    layout_return_grids(screen);
}

void add_returned_goods(ReturnScreen& screen, Database& db, const ReplyChooser& picker) {
    if (picker) {
        std::string code;
        if (common::apply_picker_reply(picker(), &code) != 0) screen.销售商品编号 = code;
    }
    if (screen.销售商品编号.empty()) return;
    const std::string delivery = sale_delivery_number(db, screen.销售单编号);
    if (delivery.empty() || screen.销售单编号 != screen.loaded_sale) {
        common::show_message(no_such_sale, common::message_error, true);
        screen.focus = "销售单编号";
        return;
    }
    const std::optional<std::map<std::string, double>> left = sale_lookup::quantities_left(db, delivery);
    if (left && delivery_has_return(db, delivery) && !sale_lookup::anything_left(*left)) {
        common::show_message(already_returned, common::message_warning);
        screen.销售单编号.clear();
        screen.loaded_sale.clear();
        screen.loaded_delivery.clear();
        screen.focus = "销售单编号";
        return;
    }
    append_delivered_lines(screen, db, screen.销售商品编号, delivery);
    screen.销售商品编号.clear();
    screen.focus = "销售商品编号";
}

void append_delivered_lines(ReturnScreen& screen, Database& db, const std::string& code,
                            const std::string& delivery_number) {
    if (code.empty()) return;
    const std::string delivery =
        delivery_number.empty() ? sale_delivery_number(db, screen.销售单编号) : delivery_number;
    const std::optional<std::string> item = sale_lookup::sold_item(db, screen.销售单编号, delivery, code);
    if (!item) {
        common::show_message("没有当前商品的销售记录！", common::message_warning);
        return;
    }
    // What is left beside the lines already on the return.
    std::optional<std::map<std::string, double>> left = sale_lookup::quantities_left(db, delivery);
    if (!left) {
        common::report_posting_failure(db, "无法读取销售送货单：" + delivery);
        return;
    }
    std::map<std::string, double> beside = left_beside_grid(std::move(*left), screen.框);
    const int before = screen.框.row_count();
    sale_lookup::append_delivery_lines(db, screen.框, delivery, *item, &beside);
    if (screen.框.row_count() == before) {
        common::show_message(already_returned, common::message_warning);
        return;
    }
    screen.框.set_current_row(screen.框.row_count() - 1);
    layout_return_grids(screen);
}

std::optional<std::string> check_return_quantity(const std::string& typed, double left) {
    const std::optional<double> quantity = sale_lookup::strict_number(typed);
    if (!quantity) return std::string("退货数量必须是数字，请重新输入！");
    if (*quantity <= zero_tolerance) return std::string("退货数量必须大于零，请重新输入！");
    if (*quantity - left > zero_tolerance)
        return "退货数量不能超过可退数量" + platform::text::stored_number(left, 5) + "，请重新输入！";
    return std::nullopt;
}

void edit_return_quantity(ReturnScreen& screen, Database& db) {
    ListModel& grid = screen.框;
    const int row = grid.current_row();
    if (row >= 0 && row < grid.row_count()) {
        const std::string item = grid.cell(row, "商品编号");
        const std::optional<std::string> typed = platform::ui::prompter().input_text(
            "请输入商品[" + item + "]\r\n[" + grid.cell(row, "商品名称") + "]的退货数量：", "修改商量数量",
            grid.cell(row, "数量"));
        if (typed) {
            // What is left of the line: delivered, less earlier returns, less
            // the other lines of this return with the same goods, spec, batch
            // and price.
            const std::string key = sale_lookup::line_key(grid, row);
            const std::optional<std::map<std::string, double>> lines =
                sale_lookup::quantities_left(db, screen.loaded_delivery);
            const auto found = lines ? lines->find(key) : std::map<std::string, double>::const_iterator();
            const double left =
                (lines && found != lines->end() ? found->second : 0) - grid_key_quantity(grid, key, row);
            if (const std::optional<std::string> refused = check_return_quantity(*typed, left)) {
                common::show_message(*refused, common::message_warning);
            } else {
                grid.set_cell(row, "数量", number_text(*sale_lookup::strict_number(*typed)));
                recompute_line_amounts(grid);
            }
        }
    }
    screen.focus = grid.row_count() == 0 ? "销售商品编号" : "框";
}

double recompute_line_amounts(ListModel& grid) {
    const int amount_column = grid.column_index("金额");
    for (int row = 0; row < grid.row_count(); ++row) {
        const double amount =
            (to_number(grid.cell(row, "单价")) + to_number(grid.cell(row, "折扣"))) * to_number(grid.cell(row, "数量"));
        grid.set_cell(row, "金额", money_text(amount));
    }
    if (amount_column >= 0) {
        const int width = grid.column_width(amount_column);
        grid.fit_column_to_contents(amount_column);
        if (grid.column_width(amount_column) < width) grid.set_column_width(amount_column, width);
    }
    return common::grid_column_sum(grid, amount_column);
}

void delete_return_line(ReturnScreen& screen) {
    ListModel& grid = screen.框;
    const int row = grid.current_row();
    if (row >= 0 && row < grid.row_count()) grid.remove_row(row);
    layout_return_grids(screen);
    if (grid.row_count() == 0) {
        screen.focus = "销售商品编号";
    } else {
        grid.set_current_row(0);
        screen.focus = "框";
    }
}

void move_return_selection(ReturnScreen& screen, int delta) {
    ListModel& grid = screen.框;
    if (grid.row_count() == 0) return;
    const int row = grid.current_row();
    if (row < 0 || row >= grid.row_count()) {
        grid.set_current_row(0);
        return;
    }
    // Kept on the grid: a row outside it would be read by the next key.
    grid.set_current_row(std::clamp(row + delta, 0, grid.row_count() - 1));
}

void layout_return_grids(ReturnScreen& screen) {
    if (screen.赠品框.row_count() == 0) {
        screen.框_height = 399;
        screen.赠品框_top = 446;
        screen.赠品框_height = 0;
    } else {
        screen.框_height = 299;
        screen.赠品框_top = 346;
        screen.赠品框_height = 100;
    }
}

void clear_return_grids(ReturnScreen& screen) {
    screen.框.clear_rows();
    screen.赠品框.clear_rows();
    layout_return_grids(screen);
    screen.focus = "销售单编号";
}

// ---- posting ------------------------------------------------------------------------

ReturnPosting post_sales_return(ReturnScreen& screen, Database& db) {
    ReturnPosting result;
    const std::string sale = screen.销售单编号;
    sale_lookup::SaleRow sale_row = sale_lookup::read_sale_row(db, sale);
    const std::string delivery = sale_row.货单编号;
    if (delivery.empty()) {
        common::show_message(no_such_sale, common::message_warning);
        screen.focus = "销售单编号";
        return result;
    }
    // The lines on screen must come from this very sale: a refused load or a
    // number typed without Enter leaves lines of another (or of none).
    if (sale != screen.loaded_sale || delivery != screen.loaded_delivery) {
        common::show_message("退货商品不是当前销售单的商品，请在销售单号中按回车重新读取！", common::message_warning);
        screen.focus = "销售单编号";
        return result;
    }
    if (screen.框.row_count() == 0) {
        common::show_message("数据不完整，请重新核对！", common::message_error, true);
        return result;
    }
    // A return of this sale whose outcome is still open is looked up first
    // (post_return): stored, its lines are no longer left to return, and the
    // cashier is told it is stored, not that they exceed what is left. The
    // lines are checked again under the locks all the same.
    const bool outcome_open = screen.kept_numbers.held() && screen.kept_numbers.about() == sale;
    if (!outcome_open)
        if (const std::optional<std::string> refused = check_return_lines(db, delivery, screen.框)) {
            if (!refused->empty()) common::show_message(*refused, common::message_warning);
            return result;
        }
    const double total = recompute_line_amounts(screen.框);
    stamp_return_date(screen);

    // The goods go back to the warehouse the sale's stock-out took them from;
    // without that stock-out there is nowhere sound to book them.
    // Goods still waiting on the sale's stock-out come off it and need none.
    const std::string warehouse = sale_lookup::sale_warehouse(db, delivery);
    if (warehouse.empty() && !common::returnable::stock_out_pending(db, delivery)) {
        common::show_message(no_stock_out_message, common::message_warning);
        return result;
    }
    ReturnInput input{.sale = sale,
                      .delivery = delivery,
                      .date = screen.日期,
                      .total = total,
                      .warehouse = warehouse,
                      .lines = screen.框,
                      .gifts = screen.赠品框,
                      .kept = &screen.kept_numbers,
                      .sale_row = std::move(sale_row)};
    std::string refusal;
    const ReturnPosting stored = post_return(db, input, refusal);
    layout_return_grids(screen);
    if (!stored.ok) {
        if (!refusal.empty()) common::show_message(refusal, common::message_warning);
        return result;
    }
    // The cash-back the record says the return takes back, for a member's sale.
    screen.返现 = "返现额：" + (stored.member.empty() ? std::string("0") : number_text(stored.cashback_due));
    show_closing_message(stored);
    return stored;
}

} // namespace till
