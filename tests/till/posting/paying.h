// The pay command's store of a sale paid as the payment window leaves it,
// shared by the posting and the rewards tests.
#pragma once

#include "platform/text/text.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/pay.h"

namespace paying {

// A cash payment of the whole total (the pay books the money rows itself):
// what store_paid_sale returned. As the pay command does, a sale that was
// not stored is put back as it was before the pay. The remark is "谢谢"
// unless one was typed.
inline till::PaidSale pay_in_cash(till::SaleScreen& screen, platform::db::Database& db) {
    screen.payment.payment_method = "现金";
    screen.payment.receivable_total = screen.合计金额;
    screen.payment.tendered_amount = screen.合计金额;
    screen.payment.change_amount = "0.00";
    const double due = platform::text::to_number(screen.合计金额);
    screen.payment.tender = till::Tender{till::PaymentMethod::Cash, due, due};
    if (screen.payment.sale_remark.empty()) screen.payment.sale_remark = "谢谢";
    screen.payment.payment_confirmed = 1;
    const till::PayScreenState before = till::PayScreenState::of(screen);
    const till::PaidSale paid = till::store_paid_sale(screen, db);
    if (!paid.ok) before.restore(screen);
    return paid;
}

} // namespace paying
