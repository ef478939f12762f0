#include "till/checkout/held_sales.h"

#include "common/cipher.h"
#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/chain.h"
#include "common/documents/posting.h"
#include "common/documents/stamp.h"
#include "common/documents/writing.h"
#include "common/grid_loader.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/members.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <initializer_list>
#include <vector>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using platform::ui::Alignment;
using platform::ui::ListColumn;
using platform::ui::ListModel;

constexpr const char* order_form = "销售订货";
constexpr const char* delivery_form = "销售送货";
constexpr const char* hang_list = "list_sk_hygd";

struct HeldListColumn {
    const char* title;
    bool numeric;
};

void set_held_list_columns(ListModel& list, std::initializer_list<HeldListColumn> columns) {
    list.clear();
    list.add_column(ListColumn{"*", Alignment::Left, 20, 0});
    for (const HeldListColumn& column : columns)
        list.add_column(ListColumn{column.title, column.numeric ? Alignment::Right : Alignment::Left, 100,
                                   column.numeric ? platform::ui::numeric_kind : 0});
}

std::string selected_number(const HeldSalesForm& form) {
    const ListModel& list = form.结帐框;
    return list.current_row() < 0 ? std::string() : list.cell(list.current_row(), "客户结帐单编号");
}

// Deletes the rows of `table` whose key column holds `key`. An empty key
// deletes nothing: it would match every row that lacks the key, not the
// held sale's.
bool delete_keyed(Database& db, const std::string& table, const std::string& key_column, const std::string& key) {
    if (key.empty()) return true;
    return common::writing::delete_rows(db, table, common::sql_eq(db, key_column, key));
}

// The numbers of a document that is there: none for an empty key.
std::vector<std::string> numbers_of(const std::string& number) {
    return number.empty() ? std::vector<std::string>{} : std::vector<std::string>{number};
}

// Every row of one held sale whose checkout delivers `delivery`, inside the
// caller's transaction; stops at the first failed delete. The checkout goes
// with its lines and every money table of its chain.
bool delete_held_sale_rows(Database& db, const std::string& checkout_number, const std::string& delivery) {
    std::string order, stock_out;
    if (!delivery.empty()) {
        const std::string order_table = common::header_table_of_form(db, order_form);
        order = common::db_read_field_eq(db, order_table, "销售订货单编号", "销售送货单编号", delivery);
        stock_out = common::db_read_field_eq(db, order_table, "出库单编号", "销售送货单编号", delivery);
    }
    // The order goes too, so no back-link of it is cleared.
    return delete_keyed(db, hang_list, "客户结帐单编号", checkout_number) &&
           common::chain::remove_checkouts(db, numbers_of(checkout_number), {}) &&
           common::chain::remove_stock_outs(db, numbers_of(stock_out), {}) &&
           common::chain::remove_deliveries(db, numbers_of(delivery), {}) &&
           delete_keyed(db, common::header_table_of_form(db, order_form), "销售订货单编号", order) &&
           delete_keyed(db, common::line_table_of_form(db, order_form), "销售订货单编号", order);
}

// The member panel goes; the sale goes on without a member.
void remove_member_display(SaleScreen& screen) {
    reset_member_labels(screen);
    screen.member_panel_visible = false;
    screen.member_selected = 0;
    screen.focus = "商品编码";
}

} // namespace

// ---- the held-sale window -------------------------------------------------------------

HeldSalesForm::HeldSalesForm() {
    set_held_list_columns(结帐框, {{"客户结帐单编号", false}, {"状态", false}});
    set_held_list_columns(产品框, {{"商品名称", false}, {"数量", true}});
    // The number and the name take the room the status and quantity leave.
    结帐框.set_column_width(1, 220);
    产品框.set_column_width(1, 220);
}

void list_held_sales(HeldSalesForm& form, Database& db) {
    const std::string checkouts = common::sql_table(common::header_table_of_form(db, checkout_form));
    const std::string orders = common::sql_table(common::header_table_of_form(db, order_form));
    ListModel& list = form.结帐框;
    // The sale's clerk, or the login that parked it (the checkout's
    // 操作员), whatever the clerk box held: the cashier can always take
    // back what they parked.
    const std::string login = common::read_current_user();
    common::load_grid_from_sql(db, list,
                               "select " + checkouts + ".* from " + orders + "," + checkouts + " where " + orders +
                                   ".[销售送货单编号]=" + checkouts + ".[货单编号] and (" + orders + "." +
                                   common::sql_eq(db, "营业员", login) + " or " + checkouts + "." +
                                   common::sql_eq(db, "操作员", login) + ") and " + checkouts + "." +
                                   common::sql_eq(db, "状态", "待结帐"));
    list.set_column_width(list.column_index("状态"), 100);
    form.seen_stamps.clear();
    for (int row = 0; row < list.row_count(); ++row) {
        const std::string number = list.cell(row, "客户结帐单编号");
        form.seen_stamps[number] = common::document_stamp(db, checkout_form, number);
    }

    if (list.row_count() == 0) {
        common::show_message("系统中没有当前收银员的销售挂单！", common::message_warning);
        form.closed = true;
        return;
    }
    list.set_current_row(0);
    show_held_sale_lines(form, db);
    form.focus = "结帐框";
}

void show_held_sale_lines(HeldSalesForm& form, Database& db) {
    const std::string number = selected_number(form);
    form.focus = "结帐框";
    if (number.empty()) {
        // No held sale selected: no lines, rather than those of every
        // checkout without a number.
        common::reset_grid(form.产品框, 1);
        return;
    }
    // The stamp before the lines: a park elsewhere in between leaves the
    // older stamp, and the delete refuses rather than deleting unseen lines.
    form.seen_stamps[number] = common::document_stamp(db, checkout_form, number);
    common::load_grid_from_sql(db, form.产品框,
                               "select * from " + common::sql_table(common::line_table_of_form(db, checkout_form)) +
                                   " where " + common::sql_eq(db, "客户结帐单编号", number));
}

void choose_held_sale(HeldSalesForm& form) {
    if (form.结帐框.current_row() < 0) return;
    form.chosen_number = selected_number(form);
    form.closed = true;
}

void cancel_held_sales(HeldSalesForm& form) {
    form.chosen_number.clear();
    form.closed = true;
}

bool delete_held_sale(HeldSalesForm& form, Database& db) {
    ListModel& list = form.结帐框;
    const int row = list.current_row();
    const std::string number = selected_number(form);
    if (row < 0 || number.empty()) return false;

    // The list may be old: the sale may have been resumed and paid, or
    // deleted, or parked again with other lines, at another till since. Only
    // a checkout still held and as the window saw it, read under its lock,
    // is deleted; a pay or park of the same sale waits for that lock.
    const auto seen = form.seen_stamps.find(number);
    const std::string seen_stamp = seen == form.seen_stamps.end() ? std::string() : seen->second;
    std::string delivery;
    bool not_held = false, changed = false;
    common::Posting removal;
    removal.what = "删除销售挂单";
    removal.locks = [&] {
        const common::LockedDocument locked =
            common::lock_stamped_document(db, common::LockRank::checkout, checkout_form, number);
        if (!locked.ok) return false;
        not_held = !locked.header.found() || locked.header.first("状态") != "待结帐";
        if (not_held) return common::refuse_posting(held_sale_not_held_message);
        changed = locked.stamp != seen_stamp;
        if (changed) return common::refuse_posting(common::document_changed_message);
        delivery = locked.header.first("货单编号");
        return true;
    };
    removal.writes = [&] { return delete_held_sale_rows(db, number, delivery); };
    removal.put_back = [&] {
        delivery.clear();
        not_held = changed = false;
    };
    if (!common::run_posting(db, removal)) {
        // A sale no longer held leaves the list, which shows what is held
        // now; a changed one shows its lines as they are now.
        if (not_held) list_held_sales(form, db);
        else if (changed) show_held_sale_lines(form, db);
        return false;
    }
    form.seen_stamps.erase(number);

    list.remove_row(row);
    common::show_message("已成功删除当前销售单！", common::message_info);
    if (list.row_count() == 0) {
        form.产品框.clear_rows();
        form.closed = true;
        return true;
    }
    list.set_current_row(0);
    // The lines shown are those of the row now selected, not of the sale
    // just deleted.
    show_held_sale_lines(form, db);
    form.focus = "结帐框";
    return true;
}

// ---- resuming on the main window --------------------------------------------------------

void resume_held_sale(SaleScreen& screen, Database& db, const HeldSaleChooser& choose) {
    const std::string chosen = choose ? choose(screen) : std::string();
    if (chosen.empty()) {
        // A resumed sale keeps its mark, so posting it still updates its
        // held documents - as long as they exist. A sale whose held documents
        // were deleted in the window is a new sale again.
        if (screen.editing_existing_sale != 0 &&
            !common::db_exists(db, common::header_table_of_form(db, checkout_form),
                               common::sql_eq(db, "客户结帐单编号", screen.单据编号))) {
            screen.editing_existing_sale = 0;
            screen.held_sale_stamp.clear();
            screen.单据编号 = common::next_document_number(db, checkout_form, false);
        }
        return;
    }

    load_held_sale_lines(screen, db, chosen);
    ListModel& grid = screen.销售商品列表框1;
    grid.set_current_row(grid.row_count() > 0 ? 0 : -1);
    screen.editing_existing_sale = 1;
}

void load_held_sale_lines(SaleScreen& screen, Database& db, const std::string& checkout_number) {
    ListModel& grid = screen.销售商品列表框1;
    screen.held_sale_stamp = common::document_stamp(db, checkout_form, checkout_number);
    screen.单据编号 = checkout_number;
    // Another sale on screen: what an earlier pay or park left open is not its.
    screen.kept_numbers.forget();
    restore_held_sale_member(screen, db, checkout_number);

    const std::string delivery = common::db_read_field_eq(db, common::header_table_of_form(db, checkout_form),
                                                          "货单编号", "客户结帐单编号", checkout_number);
    if (delivery.empty()) {
        // Without its delivery the held sale has no lines to show; the lines
        // of the sale that was on the screen must not pass for its lines.
        grid.clear_rows();
    } else {
        // The grid's per-unit discount 折扣 is filled from the stored 其他.
        common::GridLoadOptions options;
        options.keep_layout = 1;
        options.stored_titles = {{"折扣", "其他"}};
        common::load_grid_from_sql(db, grid,
                                   "select * from " + common::sql_table(common::line_table_of_form(db, delivery_form)) +
                                       " where " + common::sql_eq(db, "销售送货单编号", delivery),
                                   options);
        // The delivery stores the adjustment of the whole line; the grid
        // holds it per unit. Money shows with its two decimals, as a scanned
        // line shows it; a per-unit share that is no whole cent keeps its
        // digits, so the line's amount still adds up from it.
        for (int row = 0; row < grid.row_count(); ++row) {
            const double quantity = to_number(grid.cell(row, "数量"));
            if (platform::text::above_zero(quantity)) {
                const double per_unit = to_number(grid.cell(row, "折扣")) / quantity;
                const bool whole_cents =
                    platform::text::same_number(per_unit, platform::text::round_half_away(per_unit, 2));
                grid.set_cell(row, "折扣", whole_cents ? money_text(per_unit) : number_text(per_unit));
            }
            grid.set_cell(row, "金额", money_text(to_number(grid.cell(row, "金额"))));
            // The price with the digits its column stored (9.999 stays 9.999).
            grid.set_cell(row, "单价",
                          platform::text::shown_text(to_number(grid.cell(row, "单价")), 2, common::price_decimals));
            // The quantity as the cashier typed it ("3"), not in the form an
            // engine reads a decimal column back ("3.00000").
            grid.set_cell(row, "数量", platform::text::stored_number(quantity, 5));
        }
        grid.set_column_width(0, 0);
    }
    recompute_sale_totals(screen);
    screen.商品数量 = "1";
    screen.商品编码.clear();
}

void restore_held_sale_member(SaleScreen& screen, Database& db, const std::string& checkout_number) {
    screen.销售会员返现 = idle_cashback;
    // The checkout's own column, which every park writes, a member taken off
    // as empty: the hang list is no second record of it.
    const std::string member_number = common::db_read_field_eq(db, common::header_table_of_form(db, checkout_form),
                                                               "会员编号", "客户结帐单编号", checkout_number);
    // The boxes show the held sale's member, or none: never the member of
    // the sale that was on the screen before.
    screen.会员编号 = member_number;
    screen.会员名称 = member_number.empty() ? std::string()
                                            : common::db_read_field_eq(db, common::object_table_name(db, "会员"),
                                                                       "会员名称", "会员编号", member_number);

    if (member_number.empty()) {
        remove_member_display(screen);
        return;
    }

    // The same checks as attaching a member by hand.
    const MemberRecord member = read_member(db, member_number);
    if (!check_member_for_sale(db, member, member_number).empty()) {
        screen.会员编号.clear();
        screen.会员名称.clear();
        remove_member_display(screen);
        return;
    }

    // The panel as attaching a member shows it.
    show_member_labels(screen, member, member_number, screen.会员名称);
    screen.member_panel_visible = true;
    screen.member_selected = 1;
    screen.focus = "商品编码";
}

// ---- the last sale -------------------------------------------------------------------------

void show_last_sale_summary(SaleScreen& screen) {
    screen.上一单据标签1 = "上一单号：" + screen.单据编号;
    screen.上一单据标签2 = "合计金额：" + screen.合计金额;
    screen.上一单据标签3 = "合计数量：" + screen.合计数量;
    screen.上一单据标签4 = screen.销售折扣金额;
    screen.上一单据标签5 = screen.前台会员标签1;

    const ListModel& grid = screen.销售商品列表框1;
    ListModel& last = screen.销售商品列表框2;
    ListModel::Batch batch(last);
    last.clear_rows();
    for (int row = 0; row < grid.row_count(); ++row) {
        const int copy = last.add_row();
        for (int column = 1; column < last.column_count(); ++column)
            last.set_cell(copy, column, grid.cell(row, column));
    }
}

// ---- sale commands ---------------------------------------------------------------------------

void open_drawer_command(SaleScreen& screen, Database& /*db*/) {
    open_cash_drawer();
    screen.focus = "商品编码";
}

void delete_sale_line(SaleScreen& screen, Database& /*db*/) {
    ListModel& grid = screen.销售商品列表框1;
    grid.remove_row(grid.current_row());
    screen.商品金额 = "0.00";
    recompute_sale_totals(screen);
    grid.set_current_row(grid.row_count() - 1);
    screen.focus = "商品编码";
}

void clear_sale(SaleScreen& screen, Database& db) {
    screen.销售商品列表框1.clear_rows();
    screen.商品金额 = "0.00";
    recompute_sale_totals(screen);
    start_new_sale(screen, db);
    screen.focus = "商品编码";
}

} // namespace till
