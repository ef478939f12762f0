/*
 * Maps each TillCommand to what the main till window does for it, and keeps a registry of opener
 * functions for the till's other modal windows, keyed by TillWindow. set_till_window installs or
 * removes an opener. till_window looks one up and treats an absent or empty opener as none, so a
 * command whose window is missing returns without opening anything. runCommand reads the boxes
 * first, clears the pending focus and runs the command. Branches that break end in showScreen;
 * branches that return skip it.
 */
#include "till/main_window/ui/main_window_commands.h"

#include "common/data_files.h"
#include "common/maker_commands.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/held_sales.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/members.h"
#include "till/checkout/till_lock.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/held_sales_window.h"
#include "till/checkout/ui/line_discount_window.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/checkout/ui/receipt_printer.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/main_window/ui/pay_command.h"
#include "till/posting/posting.h"

#include <map>
#include <utility>

namespace till {

namespace {

// A function-local static, so the map is built on first use and every call shares it;
// set_till_window is the only writer shown.
std::map<TillWindow, TillWindowOpener>& till_windows() {
    static std::map<TillWindow, TillWindowOpener> windows;
    return windows;
}

// An empty std::function counts the same as a missing key, so callers only test the pointer. The
// pointer addresses the map entry and stays valid until that entry is erased.
const TillWindowOpener* till_window(TillWindow which) {
    const auto found = till_windows().find(which);
    return found == till_windows().end() || !found->second ? nullptr : &found->second;
}

} // namespace

// With no rows on the sale grid there is nothing to lose, so no prompt is shown; otherwise the
// cashier's OK/Cancel answer decides.
bool may_leave_sale(const SaleScreen& screen) {
    if (screen.销售商品列表框1.row_count() == 0) return true;
    return platform::ui::prompter().question_ok_cancel(leave_sale_question, common::module_message_title(), true);
}

// An empty opener erases the entry rather than storing an empty function, so till_window finds
// nothing either way.
void set_till_window(TillWindow which, TillWindowOpener opener) {
    if (opener) till_windows()[which] = std::move(opener);
    else till_windows().erase(which);
}

void MainTillWindow::runCommand(TillCommand command) {
    using C = TillCommand;
    readBoxes();
    // Only a command that names a control moves the focus.
    screen_.focus.clear();

    // A window of the till's other work; false when none is installed.
    const auto open_window = [this](TillWindow which, QWidget* owner) {
        // A missing window gives false; the callers then return before showScreen, so the screen
        // is not redrawn.
        const TillWindowOpener* opener = till_window(which);
        if (!opener) return false;
        (*opener)(screen_, database_, owner);
        return true;
    };

    switch (command) {
    // Returns at once, so not even showScreen runs.
    case C::none: return;

    // ---- commands that only move the focus or show a panel
    case C::toggle_object_panel: toggleObjectPanel(); return;
    // The panel, focus and box commands return rather than break, so showScreen is not called
    // after them.
    case C::toggle_button_panel: toggleButtonPanel(); return;
    case C::focus_member_box: selectBox("会员名称"); return;
    case C::focus_goods_code: selectBox(goods_box); return;
    case C::focus_quantity_box: selectBox("商品数量"); return;
    case C::show_clerk_box: showObjectBox("营业员"); return;
    case C::show_guide_box: showObjectBox("业务员"); return;
    case C::show_customer_box: showObjectBox("客户名称"); return;
    case C::minimise: showMinimized(); return;
    case C::exit_program:
        // Declining to leave keeps the sale and puts the focus back on the goods code box before
        // the redraw.
        if (!may_leave_sale(screen_)) {
            screen_.focus = goods_box;
            break;
        }
        // The account is given up, so the cashier may sign in elsewhere at once.
        common::mark_offline_here(database_, common::read_current_user());
        platform::ui::end_program(platform::ui::exit_user_stop);

    // ---- the sale
    case C::pay:
        pay_current_sale(screen_, database_, this);
        // Focus returns to the goods code box whether or not the sale was stored.
        screen_.focus = goods_box;
        break;
    case C::open_drawer:
        open_drawer_command(screen_, database_);
        screen_.focus = goods_box;
        break;
    case C::park_sale:
        park_sale(screen_, database_);
        screen_.focus = goods_box;
        break;
    case C::resume_held_sale:
        open_held_sales_window(screen_, database_, this);
        // The payment info popup is closed after the held-sales window has returned.
        close_payment_info_popup();
        screen_.focus = goods_box;
        break;
    case C::clear_sale:
        clear_sale(screen_, database_);
        screen_.focus = goods_box;
        break;
    case C::delete_line:
        delete_sale_line(screen_, database_);
        screen_.focus = goods_box;
        break;
    // Moves the selected sale row up (-1) or down (+1); the focus stays cleared.
    case C::previous_line: move_sale_selection(screen_, -1); break;
    case C::next_line: move_sale_selection(screen_, +1); break;
    case C::edit_line: edit_sale_line(screen_, database_, this); break;
    case C::edit_line_record: edit_sale_line_record(screen_, database_); break;
    case C::edit_line_note: edit_line_note(screen_); break;
    case C::reprint_receipt: reprint_checkout_receipt(screen_, database_); break;

    // ---- members and the object boxes
    case C::choose_member: choose_member(screen_, database_); break;
    // Hides the member panel and resets its labels before clear_member drops the member from the
    // sale.
    case C::remove_member:
        screen_.member_panel_visible = false;
        reset_member_labels(screen_);
        clear_member(screen_, database_);
        break;
    case C::choose_clerk: choose_clerk(screen_, database_); break;
    case C::choose_guide: choose_guide(screen_, database_); break;
    case C::choose_customer: choose_customer(screen_, database_); break;
    case C::choose_warehouse: choose_till_warehouse(screen_, database_); break;

    // ---- the till itself
    case C::lock_till: lock_till(screen_, database_, [this](bool enabled) { setEnabled(enabled); }); break;
    case C::pos_settings: {
        // The opener is looked up before the administrator check, so with no settings window
        // installed nothing is asked.
        const TillWindowOpener* opener = till_window(TillWindow::pos_settings);
        if (!opener) return;
        // The opener runs only from inside the callback, so open_pos_settings_as_admin decides
        // whether it runs.
        open_pos_settings_as_admin(screen_, database_, [&] { (*opener)(screen_, database_, this); });
        break;
    }
    case C::device_settings:
        if (!open_window(TillWindow::device_settings, this)) return;
        // The device settings are read again after their window closes, so any change applies at
        // once.
        load_device_settings();
        screen_.focus = goods_box;
        break;
    case C::cashier_details:
        if (!open_window(TillWindow::cashier_details, this)) return;
        screen_.focus = goods_box;
        break;
    case C::change_password:
        if (!open_window(TillWindow::change_password, this)) return;
        screen_.focus = goods_box;
        break;
    case C::sales_return:
        // The sales-return window alone is opened with a null owner.
        if (!open_window(TillWindow::sales_return, nullptr)) return;
        screen_.focus = goods_box;
        break;
    case C::gift_redemption:
        if (!open_window(TillWindow::gift_redemption, this)) return;
        // A redemption is followed by a new sale on the screen.
        start_new_sale(screen_, database_);
        screen_.focus = goods_box;
        break;
    case C::hand_over_shift:
        if (!open_window(TillWindow::shift_hand_over, this)) return;
        screen_.focus = goods_box;
        break;
    // The colour, about and message commands return, so showScreen does not run after them.
    case C::window_colour: chooseWindowColour(); return;
    case C::about_box: common::show_about_box(database_, "", ""); return;
    case C::cash_out_message: common::show_message("出款", common::message_info, false); return;
    case C::cash_in_message: common::show_message("入款", common::message_info, false); return;
    }
    // Every branch that breaks reaches this redraw.
    showScreen();
}

} // namespace till
