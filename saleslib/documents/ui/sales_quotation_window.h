// 销售报价: an office user offers a customer prices for a list of goods;
// 保存 stores a draft and 处理 confirms it, making its prices the customer's
// latest prices, which the price lookups and the quote selection offer.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The 销售报价 window's description, as the window is built from it.
DocumentDescription sales_quotation_window_description();

class SalesQuotationWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SalesQuotationWindow(platform::db::Database& db, QWidget* parent = nullptr);

    void customer_chosen(bool typed);
    // The grid from the customer's latest prices (cost_sale).
    void fill_latest_prices();
    void add_quotation_line();
    void clear_spec();
};

void open_sales_quotation_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
