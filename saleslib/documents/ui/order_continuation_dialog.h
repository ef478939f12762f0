// 销售订单延续: what of an order is still to be delivered, and, on request,
// a further delivery of it in the delivery window that opened the dialog.
#pragma once

#include "saleslib/core/ui/sales_window_frame.h"

#include <string>

namespace saleslib {

class SalesDeliveryWindow;

class OrderContinuationDialog : public SalesWindowFrame {
    Q_OBJECT
public:
    // `delivery` is the window that receives the continued lines and owns
    // the dialog (null: the dialog only shows what is left).
    OrderContinuationDialog(platform::db::Database& db, const std::string& order_number, SalesDeliveryWindow* delivery);

    platform::ui::ListView* remaining() const { return remaining_; }
    platform::ui::ListView* delivered() const { return delivered_; }

    void fill_order_continuation();
    void continue_into_delivery();

private:
    void weigh_and_price(bool with_other);

    std::string order_number_;
    SalesDeliveryWindow* delivery_;
    platform::ui::ListView* remaining_;
    platform::ui::ListView* delivered_;
};

} // namespace saleslib
