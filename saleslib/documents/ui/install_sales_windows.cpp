/*
 * Sets the library's own openers for its sales window entries, leaving any opener already present,
 * so repeated calls change nothing for those entries. The order and customer query windows are
 * then installed through their own functions. Finally, the stock-out warehouse chooser is set on
 * every call, without the keep-existing check that guards the window openers.
 */
#include "saleslib/documents/ui/install_sales_windows.h"

#include "saleslib/core/entries.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/ui/material_requirements_window.h"
#include "saleslib/documents/ui/product_maintenance_window.h"
#include "saleslib/documents/ui/product_sales_window.h"
#include "saleslib/documents/ui/sales_delivery_window.h"
#include "saleslib/documents/ui/sales_exchange_window.h"
#include "saleslib/documents/ui/sales_order_window.h"
#include "saleslib/documents/ui/sales_quotation_window.h"
#include "saleslib/documents/ui/sales_return_window.h"
#include "saleslib/documents/ui/sample_delivery_window.h"
#include "saleslib/documents/ui/stockout_warehouse_dialog.h"
#include "saleslib/documents/ui/transfer_delivery_window.h"
#include "saleslib/queries/ui/customer_windows.h"
#include "saleslib/queries/ui/order_windows.h"

namespace saleslib {

void install_sales_windows() {
    // An opener the host installed itself stays (a host may stand in for a window).
    const auto install = [](SalesWindow window, SalesWindowOpener opener) {
        // Each window is checked on its own, so a host can replace any subset of the openers
        // before this runs.
        if (!has_sales_window_opener(window)) set_sales_window_opener(window, std::move(opener));
    };
    install(SalesWindow::sales_order, open_sales_order_window);
    install(SalesWindow::sales_delivery, open_sales_delivery_window);
    install(SalesWindow::sales_return, open_sales_return_window);
    install(SalesWindow::sales_exchange, open_sales_exchange_window);
    install(SalesWindow::sales_quotation, open_sales_quotation_window);
    install(SalesWindow::product_sales_wizard, open_product_sales_window);
    install(SalesWindow::product_maintenance, open_product_maintenance_window);
    install(SalesWindow::material_requirements, open_material_requirements_window);
    install(SalesWindow::sample_delivery, open_sample_delivery_window);
    install(SalesWindow::transfer_delivery, open_transfer_delivery_window);
    // These two go through their own install functions and do not pass through the
    // has_sales_window_opener check above.
    install_order_windows();
    install_customer_windows();
    // The delivery-type postings ask for their stock-out warehouse here.
    set_stockout_warehouse_chooser(choose_stockout_warehouse);
}

} // namespace saleslib
