// 销售送货: an office user prepares the delivery of goods to a customer,
// usually by taking over a sales order (or what of it is still to be
// delivered), else from scratch; 保存 stores it and 处理 posts it, creating
// the pending stock-out and customer checkout.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The 销售送货 window's description, as the window is built from it.
DocumentDescription sales_delivery_window_description();

class SalesDeliveryWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SalesDeliveryWindow(platform::db::Database& db, QWidget* parent = nullptr);

    void reset_sales_delivery_window() { reset_document(); }
    void recompute_delivery_totals();
    void take_over_sales_order();
    void continue_sales_order();
    void open_stored_sales_delivery();
    // A stored delivery as 调单 shows it.
    void show_stored(const std::string& id, const std::string& number) override;
    void customer_chosen(bool typed);
    // Under strict delivery only a processed delivery is printed.
    void print_delivery_form();
    void import_lines();
    // The order's header into the delivery's customer, staff and order date boxes.
    void fill_header_from_order(const std::string& order_number);

private:
    void common_tail();
    // A stored delivery into the window; a locked, taken out or settled one
    // opens with 保存 and 处理 disabled, whichever way it was reached.
    void load_delivery(const std::string& id, const std::string& number);
    void open_continuation(const std::string& order_number);
    void fill_contact();
};

void open_sales_delivery_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
