#include "till/checkout/line_edits.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"

#include <cmath>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;
using platform::ui::ListModel;

constexpr const char* goods_box = "商品编码";

std::string sysset_path() { return platform::files::program_path("sysset.ini"); }

double cell_number(const ListModel& grid, int row, const char* column) {
    return to_number(grid.cell(row, column));
}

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

std::string pick_object(platform::db::Database& db, const std::string& object_name,
                        const std::optional<std::string>& text2, const std::optional<std::string>& text3) {
    return platform::ui::prompter().pick(
        "选择对象", {platform::db::publish_connection(db), object_name, text2.value_or(""), text3.value_or("")});
}

void choose_clerk(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(pick_object(db, "员工", "", ""), nullptr, &screen.营业员);
    screen.focus = goods_box;
}

void choose_guide(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(pick_object(db, "业务员", "", ""), nullptr, &screen.业务员);
    screen.focus = goods_box;
}

void choose_customer(SaleScreen& screen, platform::db::Database& db) {
    common::apply_picker_reply(pick_object(db, "客户", "", ""), &screen.客户编号, &screen.客户名称);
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

void edit_sale_line(SaleScreen& screen, platform::db::Database& db, const DiscountWindowOpener& open_window) {
    if (!has_current_row(screen) || !authorise_supervisor(db)) return;
    if (open_window) open_window(screen);
    finish_line_edit(screen);
}

void edit_sale_line_record(SaleScreen& screen, platform::db::Database& db, const RecordEditorOpener& open_editor) {
    if (!has_current_row(screen) || !authorise_supervisor(db)) return;
    ListModel& grid = screen.销售商品列表框1;
    if (open_editor) open_editor(grid, grid.column_index("商品编号"));
    finish_line_edit(screen);
}

void enter_line_quantity(SaleScreen& screen, platform::db::Database& db) {
    // The quantity box is the cashier's own path: no supervisor here.
    if (!screen.商品数量.empty() && has_current_row(screen)) {
        ListModel& grid = screen.销售商品列表框1;
        const int row = grid.current_row();
        grid.set_cell(row, "数量", screen.商品数量);
        refresh_line_amount(screen, row);
        recompute_sale_totals(screen);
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
    if (!typed) return;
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
