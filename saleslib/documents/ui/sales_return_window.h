// 销售退货: an office user records goods a customer sends back, usually by
// taking over a delivery (what is left of each of its lines), else line by
// line; 保存 stores a draft and 处理 posts it: the stock-in, the stock moved
// back and the pending refund in a customer checkout.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The 销售退货 window's description, as the window is built from it.
DocumentDescription sales_return_window_description();

class SalesReturnWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SalesReturnWindow(platform::db::Database& db, QWidget* parent = nullptr);

    void take_over_delivery();
    void customer_chosen(bool typed);
    void import_lines();
    // 编辑框2 from the grid's discount total, then the totals.
    void lines_changed_here();
};

void open_sales_return_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
