// The whole pay command (bench/cash_till.h) for a paid cash sale of 10 and
// of 200 lines on the large shop, on SQLite, MariaDB and PostgreSQL.
// Counter `statements`: the statements one pay sends.
//   pay_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "bench/cash_till.h"
#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using bench::Target;

// Argument: the lines of the sale.
void pay_sale(benchmark::State& state, Target target) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // The shop's rows hold a few hundred units: without stock for every
    // repetition the case would end in a refusal instead of a figure.
    if (const std::string error = bench::restock(s); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    bench::CashTill till(s.db);
    std::size_t first = 0;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        till.ring_up(s.goods, first, lines);
        first += static_cast<std::size_t>(lines);
        state.ResumeTiming();
        if (!till.pay()) {
            state.SkipWithError("a pay command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] = static_cast<double>(capture.count()) /
                                   static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK_CAPTURE(pay_sale, sqlite, Target::SQLite)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(pay_sale, mariadb, Target::MariaDB)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(pay_sale, postgresql, Target::PostgreSQL)->Apply(bench::sale_sizes);

} // namespace
