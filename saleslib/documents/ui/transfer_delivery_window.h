// 调拨送货: goods sent from stock to another sales group (an item of the
// 销售组 list) rather than to a customer; 保存 keeps a draft, 处理 confirms
// it and creates the pending 调拨出库 stock-out after the warehouse is chosen.
#pragma once

#include "saleslib/core/ui/document_window.h"

namespace saleslib {

struct SalesEntry;

// The 调拨送货 window's description, as the window is built from it.
DocumentDescription transfer_delivery_window_description();

class TransferDeliveryWindow : public DocumentWindow {
    Q_OBJECT
public:
    explicit TransferDeliveryWindow(platform::db::Database& db, QWidget* parent = nullptr);

    void edit_targets();
    // The lines' numbers as plain text and 送货总额 their 金额 summed.
    void show_totals();
};

void open_transfer_delivery_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
