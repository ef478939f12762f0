#include "till/admin/ui/admin_windows.h"

#include "till/admin/hand_over_shift.h"
#include "till/checkout/ui/main_till_window.h"
#include "till/checkout/ui/receipt_printer.h"

namespace till {

void install_admin_windows() {
    set_till_window(TillWindow::shift_hand_over, [](SaleScreen& screen, platform::db::Database& db, QWidget*) {
        hand_over_shift(screen, db, receipt_printer());
    });
}

} // namespace till
