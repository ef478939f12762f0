/*
 * Registers one opener per administration window with the main till window. Each opener builds its
 * window on the stack, shows it modally and destroys it when the call returns, so no window
 * outlives its opener. The shift hand-over opens no window here and goes straight to
 * hand_over_shift with the shared receipt printer.
 */
#include "till/admin/ui/admin_windows.h"

#include "platform/ui/qt_platform.h"
#include "till/admin/hand_over_shift.h"
#include "till/admin/ui/cashier_details_window.h"
#include "till/admin/ui/settings_windows.h"
#include "till/checkout/ui/receipt_printer.h"
#include "till/main_window/ui/main_till_window.h"

namespace till {

void install_admin_windows() {
    set_till_window(TillWindow::shift_hand_over, [](SaleScreen& screen, platform::db::Database& db, QWidget*) {
        hand_over_shift(screen, db, receipt_printer());
    });
    set_till_window(TillWindow::cashier_details, [](SaleScreen& screen, platform::db::Database& db, QWidget* owner) {
        CashierDetailsWindow window(screen, db, receipt_printer(), owner);
        platform::ui::show_modal(window);
    });
    set_till_window(TillWindow::pos_settings, [](SaleScreen&, platform::db::Database& db, QWidget* owner) {
        // The POS settings window also gets a published connection handle, which its operator
        // picker passes on.
        PosSettingsWindow window(db, platform::db::publish_connection(db), owner);
        platform::ui::show_modal(window);
    });
    set_till_window(TillWindow::device_settings, [](SaleScreen&, platform::db::Database&, QWidget* owner) {
        DeviceSettingsWindow window(owner);
        platform::ui::show_modal(window);
    });
    set_till_window(TillWindow::change_password, [](SaleScreen&, platform::db::Database& db, QWidget* owner) {
        PasswordWindow window(db, owner);
        platform::ui::show_modal(window);
    });
}

} // namespace till
