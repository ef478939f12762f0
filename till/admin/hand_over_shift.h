// Home and 图形按钮11 of the main till window: the shift hand-over.
#pragma once

#include "platform/db/database.h"

class QWidget;

namespace till {

struct SaleScreen;
class ReceiptDevices;

// Shows the signed-in cashier's totals in the OK/Cancel box "交班小票".
// Cancel returns (the caller puts the focus back into 商品编码). OK carries
// the shift into the customer ledger, prints the hand-over slip when
// 打印换班小票 is 0, starts the till again and ends this program with exit
// code 0: it does not return.
void hand_over_shift(SaleScreen& screen, platform::db::Database& db, ReceiptDevices& printer);

} // namespace till
