// 商品销售: a one-screen sale for office staff. The clerk picks a customer,
// enters goods lines and presses 处理; the window posts the confirmed order,
// its delivery, the stock-out warehouse by warehouse and the pending
// checkout in one pass (product_sale_posting.h). There is no draft and no
// stored document to open: a posting ends with a fresh document, a refused
// one keeps the lines on screen.
#pragma once

#include "saleslib/documents/ui/sales_order_window.h"

namespace saleslib {

struct SalesEntry;

// The 商品销售 window's description, as the window is built from it.
DocumentDescription product_sales_window_description();

class ProductSalesWindow : public SalesOrderWindow {
    Q_OBJECT
public:
    explicit ProductSalesWindow(platform::db::Database& db, QWidget* parent = nullptr);
    ~ProductSalesWindow() override;

    void reset_product_sales_window() { reset_document(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a figure box does when the focus leaves it.
    void figure_left(const QString& box);
};

void open_product_sales_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
