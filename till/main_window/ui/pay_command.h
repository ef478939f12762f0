// The pay command of the main till window: from the pay key to the next sale.
#pragma once

#include <functional>

class QWidget;

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// Runs the whole checkout of the sale on the screen: the payment window, the
// money rows, the posting and everything that follows it. Returns true when
// the sale was stored (and a new sale begun), false when the payment was
// cancelled or nothing could be stored (the sale stays on the screen).
bool pay_current_sale(SaleScreen& screen, platform::db::Database& db, QWidget* owner);

// The payment window as the pay command opens it: fills the screen's
// PaymentState and returns payment_confirmed. The default opens the real
// modal window over the owner; tests install their own. An empty function
// restores the default.
using PaymentWindowCall = std::function<int(SaleScreen&)>;
void set_payment_window(PaymentWindowCall call);

} // namespace till
