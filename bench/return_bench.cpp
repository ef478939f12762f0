// A sales return as the cashier runs it at the till, of a paid cash sale of
// 10 and of 200 lines on the large shop, on SQLite, MariaDB and PostgreSQL.
// Untimed, each iteration pays a sale through the whole pay command
// (bench/cash_till.h) and loads it into the return window as typing its
// number and Enter does; timed is the return's posting (F5): the checks of
// what may come back, the questions (none for a walk-in cash sale), and the
// return document, the stock-in with its stock movements, the refund
// checkout and the locks in one transaction.
// Counter `statements`: the statements one return posting sends.
//   return_bench                  SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "bench/cash_till.h"
#include "platform/db/database.h"
#include "till/returns/returns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using bench::Target;
using platform::db::Database;

// The number of the sale paid last.
std::string last_sale(Database& db) {
    return db
        .query("select [客户结帐单编号] from [客户结帐] where [结帐类型]=" + db.literal("销售商品") +
               " order by [ID] desc limit 1")
        .text(1);
}

// Argument: the lines of the sale, all of them returned.
void return_sale(benchmark::State& state, Target target) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    bench::CashTill till(s.db);
    std::size_t first = 0;
    double statements = 0;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        till.ring_up(s.goods, first, lines);
        first += static_cast<std::size_t>(lines);
        if (!till.pay()) {
            state.SkipWithError("the sale to return could not be paid");
            break;
        }
        till::ReturnScreen screen;
        till::reset_return_window(screen, s.db);
        screen.销售单编号 = last_sale(s.db);
        till::load_sale_for_return(screen, s.db);
        if (screen.框.row_count() != lines) {
            state.SkipWithError("the sale did not load for its return");
            break;
        }
        capture.clear();
        state.ResumeTiming();
        const bool posted = till::post_sales_return(screen, s.db).ok;
        statements += static_cast<double>(capture.count());
        if (!posted) {
            state.SkipWithError(("a return posting failed: " + s.db.last_error()).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] =
        statements / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK_CAPTURE(return_sale, sqlite, Target::SQLite)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(return_sale, mariadb, Target::MariaDB)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(return_sale, postgresql, Target::PostgreSQL)->Apply(bench::sale_sizes);

} // namespace
