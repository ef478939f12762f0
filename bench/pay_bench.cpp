// The whole pay command for a paid cash sale of 10 and of 200 lines on the
// large shop, on SQLite, MariaDB and PostgreSQL: the money grids, the
// payment (the payment window's rules, without the window), the
// payment-info popup (offscreen), the posting with its money rows, the
// summaries under the stored number, the member-less rewards pass, the
// commit, the last-sale summary and the new sale. The receipt is not asked
// for, no stock-out print, no customer display: no printer involved.
// Counter `statements`: the statements one pay sends.
//   pay_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/pay_command.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using bench::Target;
using platform::db::Database;

// The payment window's rules as at OK: cash, the amount due tendered, no receipt.
int pay_in_cash(till::SaleScreen& screen, Database& db) {
    till::PaymentForm form = till::open_payment(screen.payment, 0, "", 1);
    form.payment_window_loading = 0;
    form.print_receipt = false;
    till::confirm_payment(form, screen.payment, db);
    return screen.payment.payment_confirmed;
}

// Argument: the lines of the sale.
void pay_sale(benchmark::State& state, Target target) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    till::load_receipt_settings(s.db);
    till::set_payment_window([&s](till::SaleScreen& screen) { return pay_in_cash(screen, s.db); });
    till::SaleScreen screen;
    screen.分仓 = db::main_warehouse;
    screen.客户编号 = db::walk_in_customer_number;
    screen.客户名称 = db::walk_in_customer_name;
    till::start_new_sale(screen, s.db);
    std::size_t first = 0;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        const double total = bench::add_sale_lines(screen.销售商品列表框1, s.goods, first, lines);
        screen.合计金额 = platform::text::money_text(total);
        first += static_cast<std::size_t>(lines);
        state.ResumeTiming();
        if (!till::pay_current_sale(screen, s.db, nullptr)) {
            state.SkipWithError("a pay command failed");
            break;
        }
    }
    till::set_payment_window({});
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] = static_cast<double>(capture.count()) /
                                   static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK_CAPTURE(pay_sale, sqlite, Target::SQLite)
    ->ArgName("lines")
    ->Arg(10)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pay_sale, mariadb, Target::MariaDB)
    ->ArgName("lines")
    ->Arg(10)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pay_sale, postgresql, Target::PostgreSQL)
    ->ArgName("lines")
    ->Arg(10)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
