// 样品送货: goods handed to a customer as samples, optionally against a
// sales order; 保存 keeps a draft, 处理 confirms it and creates the pending
// stock-out after the warehouse is chosen.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The 样品送货 window's description, as the window is built from it.
DocumentDescription sample_delivery_window_description();

class SampleDeliveryWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit SampleDeliveryWindow(platform::db::Database& db, QWidget* parent = nullptr);

    void customer_chosen(bool typed);
    void fill_contact();
};

void open_sample_delivery_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
