// A till that rings up sales of the large shop's goods and pays them in
// cash through the whole pay command, as the pay key runs it: the money
// grids, the payment window's rules at OK (without the window: the amount
// due tendered, no receipt asked for), the payment-info popup (offscreen),
// the posting with its money rows, the summaries under the stored number,
// the member-less rewards pass, the commit, the last-sale summary and the
// new sale. No printer, drawer or customer display is involved.
#pragma once

#include "bench/bench_support.h"
#include "db/installation_data.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/main_window/ui/pay_command.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace bench {

// The payment window's rules as at OK: cash, the amount due tendered, no receipt.
inline int pay_in_cash(till::SaleScreen& screen, platform::db::Database& db) {
    till::PaymentForm form = till::open_payment(screen.payment, 0, "", 1);
    form.payment_window_loading = 0;
    form.print_receipt = false;
    till::confirm_payment(form, screen.payment, db);
    return screen.payment.payment_confirmed;
}

// One per program at a time: the pay command's payment window is the
// program's.
class CashTill {
public:
    explicit CashTill(platform::db::Database& db) : db_(db) {
        till::load_receipt_settings(db_);
        till::set_payment_window([this](till::SaleScreen& paying) { return pay_in_cash(paying, db_); });
        screen.分仓 = db::main_warehouse;
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        till::start_new_sale(screen, db_);
    }
    ~CashTill() { till::set_payment_window({}); }
    CashTill(const CashTill&) = delete;
    CashTill& operator=(const CashTill&) = delete;

    // `lines` goods from goods[first] on, one of each, as the goods entry
    // leaves them on the new sale.
    void ring_up(const std::vector<Goods>& goods, std::size_t first, int lines) {
        screen.合计金额 = platform::text::money_text(add_sale_lines(screen.销售商品列表框1, goods, first, lines));
    }

    // The same goods scanned by their barcodes through the goods entry, as
    // the cashier rings them up: its reads of the goods, the stock and the
    // prices. True when every one became a line of the sale.
    bool scan(const std::vector<Goods>& goods, std::size_t first, int lines) {
        const int before = screen.销售商品列表框1.row_count();
        for (int line = 0; line < lines; ++line) {
            screen.商品编码 = goods[(first + static_cast<std::size_t>(line)) % goods.size()].barcode;
            till::enter_goods(screen, db_);
        }
        return screen.销售商品列表框1.row_count() == before + lines;
    }

    // The pay key; true when the sale was stored and a new one begun. Then
    // the event loop has its turn, as in the till program between two keys:
    // posted events are handled and what the pay let go of is deleted.
    bool pay() {
        const bool stored = till::pay_current_sale(screen, db_, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return stored;
    }

    till::SaleScreen screen;

private:
    platform::db::Database& db_;
};

// The sale sizes the till's cases run: 10 and 200 lines (argument `lines`).
inline void sale_sizes(benchmark::internal::Benchmark* bench) {
    bench->ArgName("lines")->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bench
