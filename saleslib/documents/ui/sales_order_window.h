// 销售订货: an office user enters a customer's sales order or opens a stored
// one; 保存 stores it as a draft and 处理 posts it (已确认), creating on
// request the pending delivery and stock-out.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The order window's description: the product sales window starts from it.
DocumentDescription sales_order_description();

class SalesOrderWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SalesOrderWindow(platform::db::Database& db, QWidget* parent = nullptr);

    // The customer's last quoted prices (page 报价记录).
    platform::ui::ListView* quotes() const { return quotes_; }

    void reset_sales_order_window() { reset_document(); }
    void refresh_customer_panel(bool show_page = true);
    void save_order_terms();
    void customer_chosen(bool typed);

    // The customer's address, phone, contact, salesperson and fax.
    void fill_contact();

protected:
    // A window on the order's layout with a description of its own (the
    // four pages with the customer's quotes on the fourth).
    SalesOrderWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent);

private:
    platform::ui::ListView* quotes_ = nullptr;
};

void open_sales_order_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
