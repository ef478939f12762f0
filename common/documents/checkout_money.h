// A receipt for a delivery or a payment for a return, recorded against the
// customer checkout its posting made ([货单编号] = the document's number):
// what the maker's stand-ins 销售送货收款 and 销售退货付款 store. The
// programs hand this routine to them when they register them.
#pragma once

#include "platform/maker/checkout_money_entry.h"

#include <string>

namespace platform::db { class Database; }

namespace common {

// Records `entry` as one receipt (payment) row of the document's checkout,
// as a posting of its own: under the checkout's row lock the amount is
// checked against what is still open (the receivable, or payable, items
// less the document's discount in list_sk_skyh, or list_fk_fkyh, less what
// was received, or paid, so far), then the checkout writer appends the row
// and sums the header's totals again, and the discount row's 已收金额
// (已付金额) follows what was received (paid). Nothing is written unless all
// of it is.
platform::maker::MoneyResult record_checkout_money(platform::db::Database& db, platform::maker::MoneyKind kind,
                                                   const std::string& document_number,
                                                   const platform::maker::MoneyEntry& entry);

} // namespace common
