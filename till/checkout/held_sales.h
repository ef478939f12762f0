// Held sales and the small sale-level commands of the main till window.
//
// A held sale is a sale parked with park_sale (till/posting/posting.h): its
// sales order, delivery, stock-out and customer checkout (状态 待结帐) with
// their lines and money rows, and for a sale with a member its row in the
// hang list list_sk_hygd (the checkout's own 会员编号 is the one the sale
// comes back with). The held-sale window 销售解挂 lists the signed-in
// cashier's held sales, shows their lines, deletes one with all its rows or
// hands one back to the main window, which reloads its lines and its member
// and marks the sale as editing_existing_sale (so that posting updates the
// held documents in place).
//
// The window's data and what each of its events does live here in
// HeldSalesForm, so the rules run without a display; the Qt window
// (till/checkout/ui/held_sales_window.h) only moves them to its controls.
#pragma once

#include "platform/ui/core/list_model.h"

#include <functional>
#include <map>
#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

using platform::db::Database;

// ---- the held-sale window without the window ------------------------------------

struct HeldSalesForm {
    HeldSalesForm();   // the two lists with their designed columns

    // Column 0 of each is the grid loader's row-number column "*".
    platform::ui::ListModel 结帐框;   // held checkouts: 客户结帐单编号, 状态
    platform::ui::ListModel 产品框;   // lines of the selected one: 商品名称, 数量

    // What the window saw of each listed held sale (common::document_stamp
    // of its checkout), read when the list is read and again when its lines
    // are shown; its delete is refused once the sale no longer reads so.
    std::map<std::string, std::string> seen_stamps;

    std::string chosen_number;   // the 客户结帐单编号 handed back; empty: none
    bool closed = false;         // the window closes
    std::string focus;           // the control that gets the focus next
};

// The held checkouts of the signed-in cashier (the sales order's 营业员 or
// the checkout's 操作员 is the login name) whose 状态 is 待结帐, in [ID]
// order. With at least one,
// the first is selected and its lines shown; with none, the warning
// "系统中没有当前收银员的销售挂单！" and the window closes.
void list_held_sales(HeldSalesForm& form, Database& db);

// The lines of the selected held checkout into 产品框 (also on a click in
// 结帐框). Without a selected row 产品框 is emptied.
void show_held_sale_lines(HeldSalesForm& form, Database& db);

// Double-click, Enter or "确定[Enter]": the selected row's number becomes the
// chosen number and the window closes. Nothing happens without a selection.
void choose_held_sale(HeldSalesForm& form);

// "取消[Esc]", Esc and the close box: the window closes without a number.
void cancel_held_sales(HeldSalesForm& form);

// Shown when the sale chosen for deletion is no longer held: resumed and
// paid, or deleted, at another till since the list was read.
inline constexpr const char* held_sale_not_held_message = "当前销售单已不是挂单，不能删除！";

// Delete in 结帐框 and "删除[Delete]": deletes the selected held sale without
// asking: the checkout with its lines and every money table of its chain
// (common::chain::remove_checkouts) and its hang-list row, its sales order,
// delivery and stock-out with their lines, all in one transaction - only
// while its checkout, read under its row lock, is still 待结帐 and still
// what the window saw (seen_stamps). A sale no longer held is refused with
// held_sale_not_held_message, nothing is deleted and the list is read
// again; one changed since (parked again at another till) is refused with
// common::document_changed_message, nothing is deleted and its lines are
// shown as they are now, so that a second Delete deletes what is shown. A step whose key is empty is skipped
// (an empty key never matches unrelated rows). On success the row leaves
// the list, "已成功删除当前销售单！" is shown and the first row is selected;
// with no row left the window closes. A failed delete rolls everything
// back, has been reported, and the list stays as it was. Returns whether it
// deleted.
bool delete_held_sale(HeldSalesForm& form, Database& db);

// ---- resuming on the main window --------------------------------------------------

// Opens the held-sale window and returns the chosen number (empty when the
// window closed without a choice).
using HeldSaleChooser = std::function<std::string(SaleScreen& screen)>;

// PageDown and 图形按钮10 (the window opener hands in the real window; the
// payment-info popup is closed by the caller before). A chosen sale is
// loaded (load_held_sale_lines), its first line selected and
// editing_existing_sale set. Without a choice the screen stays as it was,
// including a resumed sale's mark - unless that sale's held checkout was
// deleted meanwhile: then the sale on the screen is a new one again
// (editing_existing_sale 0, a fresh preview number).
void resume_held_sale(SaleScreen& screen, Database& db, const HeldSaleChooser& choose);

// Fills the main window from a held sale: its stamp (held_sale_stamp, read
// first, so that a park elsewhere while the sale loads makes the stamp the
// older one and the pay refuses), 单据编号, the member
// (restore_held_sale_member) and the sale grid from the delivery's lines,
// whose stored line adjustment 其他 becomes the per-unit 折扣 again; then
// the totals, 商品数量 "1" and 商品编码 empty.
void load_held_sale_lines(SaleScreen& screen, Database& db, const std::string& checkout_number);

// Attaches the member the sale was last parked with (the checkout's own
// 会员编号, the one record of it: a member attached or taken off before a
// park again comes back as parked), with the member checks: a locked,
// missing or expired member or a refused password leaves the sale without
// member (with the warning). A sale parked without member comes back
// without one.
void restore_held_sale_member(SaleScreen& screen, Database& db, const std::string& checkout_number);

// ---- the last sale ---------------------------------------------------------------

// After a sale was posted: 上一单据标签1-5 (number, total, quantity,
// discount, member) and the sale's lines copied into 销售商品列表框2.
void show_last_sale_summary(SaleScreen& screen);

// ---- sale commands of the main window -------------------------------------------

// F6, "-" and 图形按钮7: the cash drawer (only when 自动打开钱箱 is 1).
void open_drawer_command(SaleScreen& screen, Database& db);
// Delete and 图形按钮8: removes the selected line; the totals follow and the
// last line is selected.
void delete_sale_line(SaleScreen& screen, Database& db);
// End and 图形按钮9: empties the sale and starts a new one. The documents of
// a resumed sale stay held.
void clear_sale(SaleScreen& screen, Database& db);

} // namespace till
