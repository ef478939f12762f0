/*
 * Opens each customer and salesperson window modally and registers the openers. Each opener builds
 * its window on the stack, runs exec, and the window is destroyed when it closes. The entry-taking
 * openers ignore the entry. The price list and quote history openers take their customer and item
 * from library_context's caller fields.
 */
#include "saleslib/queries/ui/customer_windows.h"

#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"

namespace saleslib {

// Blocks until the window closes; an empty customer opens it with empty boxes.
void open_customer_price_list(platform::db::Database& db, const std::string& customer) {
    CustomerPriceListWindow window(db, customer);
    window.exec();
}

void open_customer_quote_history(platform::db::Database& db, const std::string& customer, const std::string& item) {
    CustomerQuoteHistoryWindow window(db, customer, item);
    window.exec();
}

void open_salesperson_customers_window(const SalesEntry&, platform::db::Database& db) {
    SalespersonCustomersWindow window(db);
    window.exec();
}

void open_salesperson_performance_window(const SalesEntry&, platform::db::Database& db) {
    SalespersonPerformanceWindow window(db);
    window.exec();
}

// The caller's customer number comes from library_context, set by whichever window opens this one.
void open_customer_price_list_window(const SalesEntry&, platform::db::Database& db) {
    open_customer_price_list(db, library_context().caller_customer_number);
}

void open_customer_quote_history_window(const SalesEntry&, platform::db::Database& db) {
    open_customer_quote_history(db, library_context().caller_customer_number, library_context().caller_item_number);
}

void open_bulk_quote_update_window(const SalesEntry&, platform::db::Database& db) {
    BulkQuoteUpdateWindow window(db);
    window.exec();
}

void open_customer_followup_window(const SalesEntry&, platform::db::Database& db) {
    CustomerFollowupWindow window(db);
    window.exec();
}

void install_customer_windows() {
    // An opener that is already registered is kept, so calling install_customer_windows again or
    // after another registration changes nothing.
    const auto install = [](SalesWindow window, SalesWindowOpener opener) {
        if (!has_sales_window_opener(window)) set_sales_window_opener(window, std::move(opener));
    };
    install(SalesWindow::salesperson_customers, open_salesperson_customers_window);
    install(SalesWindow::salesperson_performance, open_salesperson_performance_window);
    install(SalesWindow::customer_price_list, open_customer_price_list_window);
    install(SalesWindow::customer_quote_history, open_customer_quote_history_window);
    install(SalesWindow::quote_bulk_update, open_bulk_quote_update_window);
    install(SalesWindow::customer_followup, open_customer_followup_window);
}

} // namespace saleslib
