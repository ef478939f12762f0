#include "till/checkout/line_edits.h"

#include "common/cipher.h"
#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <algorithm>
#include <cmath>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;
using platform::ui::ListModel;
using platform::ui::ListRow;

double cell_number(const ListModel& grid, int row, const char* column) { return to_number(grid.cell(row, column)); }

bool has_current_row(const SaleScreen& screen) {
    const ListModel& grid = screen.销售商品列表框1;
    const int row = grid.current_row();
    return row >= 0 && row < grid.row_count();
}

// What every line edit does after its window closed: the line's amount, the
// totals, the quantity box back at "1", the focus home.
void finish_line_edit(SaleScreen& screen) {
    refresh_line_amount(screen, screen.销售商品列表框1.current_row());
    recompute_sale_totals(screen);
    screen.商品数量 = "1";
    screen.focus = goods_box;
}

} // namespace

// ---- line amounts and totals -------------------------------------------------

std::string line_amount_text(const ListModel& grid, int row) {
    const double price = cell_number(grid, row, "单价");
    const double quantity = cell_number(grid, row, "数量");
    const double discount = cell_number(grid, row, "折扣");
    return money_text(price * quantity + discount * quantity);
}

void refresh_line_amount(SaleScreen& screen, int row) {
    ListModel& grid = screen.销售商品列表框1;
    if (row < 0 || row >= grid.row_count()) return;
    grid.set_cell(row, "金额", line_amount_text(grid, row));
    screen.商品金额 = money_text(cell_number(grid, row, "金额"));
}

void recompute_sale_totals(SaleScreen& screen) {
    const ListModel& grid = screen.销售商品列表框1;
    const double discount = common::grid_sum_of_products(grid, grid.column_index("折扣"), grid.column_index("数量"));
    screen.销售折扣金额 = "优惠折扣：" + money_text(std::fabs(discount));
    screen.合计数量 = money_text(common::grid_column_sum(grid, grid.column_index("数量")));
    screen.合计金额 = money_text(common::grid_column_sum(grid, grid.column_index("金额")));
}

// ---- pickers --------------------------------------------------------------------

void choose_clerk(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(common::pick_object(db, "员工", "", ""), nullptr, &screen.营业员);
    screen.focus = goods_box;
}

void choose_guide(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(common::pick_object(db, "业务员", "", ""), nullptr, &screen.业务员);
    screen.focus = goods_box;
}

void choose_customer(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(common::pick_object(db, "客户", "", ""), &screen.客户编号, &screen.客户名称);
    screen.focus = goods_box;
}

void choose_till_warehouse(SaleScreen& screen, platform::db::Database& db) {
    const std::string reply =
        platform::ui::prompter().pick("选择分仓", {platform::db::publish_connection(db), "商品", ""});
    common::apply_picker_reply(reply, &screen.分仓);
    platform::files::ini_write(sysset_path(), "possale", "posstorer", screen.分仓);
    screen.focus = goods_box;
}

// ---- the supervisor check ----------------------------------------------------------

bool authorise_supervisor(platform::db::Database& db) {
    const std::string login = common::read_current_user();
    const std::string supervisor = platform::files::ini_read(sysset_path(), "possale", "adminuser", "管理员");
    if (login == supervisor) return true;

    const std::string stored = common::db_read_field_eq(db, "system_password", "密码", "登陆名", supervisor);
    const std::optional<std::string> typed = platform::ui::prompter().input_text(
        "请输入超级权限用户密码：\r\n超级权限用户：" + supervisor, "操作授权：", "", true);
    if (!typed) return false;
    // An account that is not there has no password to match: without this an
    // empty text would pass for the empty stored value of a missing row.
    if (!common::db_exists(db, "system_password", common::sql_eq(db, "登陆名", supervisor))) return false;
    return *typed == common::rc4_decrypt_hex(stored, common::text_cipher_key());
}

// ---- line edits ---------------------------------------------------------------------

namespace {

// A quantity changed on a line already on the sale is held to its stock
// row as goods entry holds a new line: more than the row has left is
// refused with the reason and the quantity goes back.
bool keeps_to_stock_row(SaleScreen& screen, platform::db::Database& db, int row, const std::string& before) {
    ListModel& grid = screen.销售商品列表框1;
    const std::string now = grid.cell(row, "数量");
    if (now == before) return true;
    const std::optional<std::string> refused = refuse_above_stock_row(screen, db, row, to_number(now));
    if (!refused) return true;
    common::show_message(*refused, common::message_warning);
    grid.set_cell(row, "数量", before);
    return false;
}

// The row's 单价 and 折扣 as the record editor left them: each an amount
// (never text read as 0), the price not below zero; else the reason is
// shown and false.
bool holds_price(const ListModel& grid, int row) {
    for (const char* column : {"单价", "折扣"}) {
        const common::TypedMoney typed = common::read_typed_money(column, grid.cell(row, column));
        std::string problem = typed.problem;
        if (typed.value && column == std::string("单价") && platform::text::below_zero(*typed.value))
            problem = "单价不能小于零，请重新核对！";
        if (problem.empty()) continue;
        common::show_message(problem, common::message_warning);
        return false;
    }
    return true;
}

} // namespace

void edit_sale_line(SaleScreen& screen, platform::db::Database& db, const DiscountWindowOpener& open_window) {
    if (!has_current_row(screen) || !authorise_supervisor(db)) return;
    const int row = screen.销售商品列表框1.current_row();
    const std::string quantity_before = screen.销售商品列表框1.cell(row, "数量");
    if (open_window) open_window(screen);
    if (row < screen.销售商品列表框1.row_count()) keeps_to_stock_row(screen, db, row, quantity_before);
    finish_line_edit(screen);
}

void edit_sale_line_record(SaleScreen& screen, platform::db::Database& db, const RecordEditorOpener& open_editor) {
    if (!has_current_row(screen) || !authorise_supervisor(db)) return;
    ListModel& grid = screen.销售商品列表框1;
    const int row = grid.current_row();
    const ListRow before = grid.rows()[static_cast<std::size_t>(row)];
    if (open_editor) open_editor(grid, grid.column_index("商品编号"));
    // What the editor wrote is held to the same rules as the boxes; a row
    // that breaks them goes back to what it was.
    if (row < grid.row_count() && (!check_quantity(grid.cell(row, "数量")) || !holds_price(grid, row) ||
                                   !check_remark(grid.cell(row, "备注"), "商品备注"))) {
        for (int column = 0; column < grid.column_count(); ++column)
            grid.set_cell(row, column, before.cells[static_cast<std::size_t>(column)]);
    } else if (row < grid.row_count()) {
        keeps_to_stock_row(screen, db, row, before.cells[static_cast<std::size_t>(grid.column_index("数量"))]);
    }
    finish_line_edit(screen);
}

const char* const quantity_refused = "数量必须是大于0的数字，且不能大于9999999999999.99999！";

std::optional<double> read_unsigned_figure(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    // A value that cannot be below zero takes no sign.
    if (trimmed.empty() || trimmed.front() == '-' || trimmed.front() == '+') return std::nullopt;
    return platform::text::typed_number(trimmed);
}

std::optional<double> read_quantity(const std::string& text) {
    const std::optional<double> typed = read_unsigned_figure(text);
    if (!typed) return std::nullopt;
    // The column holds 13 whole digits; counted in the text, since a double
    // cannot tell 9999999999999.99999 from 10000000000000.
    const std::string trimmed = platform::text::trim(text);
    std::string whole = trimmed.substr(0, trimmed.find('.'));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.size() > 13) return std::nullopt;
    const double value = platform::text::round_half_away(*typed, 5);
    if (!std::isfinite(value) || platform::text::at_most_zero(value)) return std::nullopt;
    return value;
}

bool check_quantity(const std::string& text) {
    if (read_quantity(text)) return true;
    common::show_message(quantity_refused, common::message_warning);
    return false;
}

namespace {

// Characters of valid UTF-8 text without control characters; nullopt for
// anything else.
std::optional<std::size_t> text_characters(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (byte < 0x80) length = 1, code = byte;
        else if ((byte & 0xE0) == 0xC0) length = 2, code = byte & 0x1F;
        else if ((byte & 0xF0) == 0xE0) length = 3, code = byte & 0x0F;
        else if ((byte & 0xF8) == 0xF0) length = 4, code = byte & 0x07;
        else return std::nullopt;
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code < 0x20 || code == 0x7F) return std::nullopt;
        i += length;
        ++characters;
    }
    return characters;
}

} // namespace

bool check_remark(const std::string& text, const char* what) {
    const std::optional<std::size_t> characters = text_characters(text);
    if (!characters) {
        common::show_message(std::string(what) + "含有无效字符，请重新输入！", common::message_warning);
        return false;
    }
    if (*characters > remark_characters) {
        common::show_message(std::string(what) + "不能超过" + std::to_string(remark_characters) + "个字符！",
                             common::message_warning);
        return false;
    }
    return true;
}

void enter_line_quantity(SaleScreen& screen, platform::db::Database& db) {
    // The quantity box is the cashier's own path: no supervisor here. A
    // text that is no quantity leaves the line as it was, with the reason.
    if (!screen.商品数量.empty() && has_current_row(screen) && check_quantity(screen.商品数量)) {
        ListModel& grid = screen.销售商品列表框1;
        const int row = grid.current_row();
        const std::string before = grid.cell(row, "数量");
        grid.set_cell(row, "数量", screen.商品数量);
        if (keeps_to_stock_row(screen, db, row, before)) {
            refresh_line_amount(screen, row);
            recompute_sale_totals(screen);
        }
    }
    screen.商品数量 = "1";
    screen.focus = goods_box;
}

void edit_line_note(SaleScreen& screen) {
    if (!has_current_row(screen)) return;
    ListModel& grid = screen.销售商品列表框1;
    const int row = grid.current_row();
    const std::optional<std::string> typed =
        platform::ui::prompter().input_text("编辑修改当前商品项备注：", "商品备注", grid.cell(row, "备注"), false);
    if (!typed || !check_remark(*typed, "商品备注")) return;
    grid.set_cell(row, "备注", platform::text::trim(*typed).empty() ? std::string("  ") : *typed);
}

void move_sale_selection(SaleScreen& screen, int step) {
    ListModel& grid = screen.销售商品列表框1;
    if (grid.row_count() == 0) return;
    long long row = static_cast<long long>(grid.current_row()) + step;
    if (row < 0) row = 0;
    if (row > grid.row_count() - 1) row = grid.row_count() - 1;
    grid.set_current_row(static_cast<int>(row));
}

} // namespace till
