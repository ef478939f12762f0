// 销售订货: an office user enters a customer's sales order or opens a stored
// one; 保存 stores it as a draft and 处理 posts it (已确认), creating on
// request the pending delivery and stock-out.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The order window's description: the product sales window starts from it.
DocumentDescription sales_order_description();

// The parts of the order's description that a window on the order's layout
// (the exchange) shares with it; the window lists its own controls, buttons
// and handlers around them.
//
// The header: the window's own number, customer name, status and total
// controls around the order's customer, contact, staff and date controls.
struct OrderHeaderLook {
    ControlSpec number;
    ControlSpec customer_name;
    ControlSpec status;
    ControlSpec total;
};
std::vector<ControlSpec> order_header_controls(const OrderHeaderLook& own);
// The boxes kept hidden (group code, staff numbers), the terms and the
// supporting notes (page 1), and the total and the customer's figures (page 2).
std::vector<ControlSpec> order_kept_and_page_controls();
// 联系人, 业务员, 营业员 (the buttons and Enter in their boxes).
std::vector<ButtonSpec> order_lookup_buttons();
std::vector<EnterSpec> order_lookup_enter_handlers();
// 导入, 退出, and 保存为默认条款 on the terms page.
std::vector<ButtonSpec> order_closing_buttons();
// The customer's boxes and figures a new document empties.
std::vector<const char*> order_customer_boxes();
// The quotes page emptied and the default terms shown (a new document).
void reset_order_pages(DocumentWindow& window);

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
