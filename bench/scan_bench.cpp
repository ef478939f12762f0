// Scan to sale line: one code through the whole goods entry (smart input,
// price list, warehouse stock, minimum stock, stock line, unit price, rate,
// totals) on the large shop, scanned by goods number and by barcode, on
// SQLite, MariaDB and PostgreSQL; counter `statements`: what one scan sends.
//   scan_bench                              SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
//   RETAIL_BENCH_SCALE=1 scan_bench         the full shop (default 0.1)
// The pickers answer nothing (no prompter is installed), so the code is
// used as it was scanned, as a scanner's complete barcode is.
#include "bench/bench_support.h"
#include "common/data_access.h"
#include "platform/db/database.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using bench::Target;

enum class ScanBy { number, barcode };

void scan_to_line(benchmark::State& state, Target target, ScanBy by) {
    // The shop's rows hold a few hundred units: without stock for every
    // repetition the case would end in a refusal instead of a figure.
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    till::load_receipt_settings(s.db);
    // A goods in the middle of the shop's first goods.
    const bench::Goods& goods = s.goods[s.goods.size() / 2];
    const std::string& code = by == ScanBy::number ? goods.number : goods.barcode;
    till::SaleScreen screen;
    screen.分仓 = db::main_warehouse;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        const int before = screen.销售商品列表框1.row_count();
        screen.商品编码 = code;
        till::enter_goods(screen, s.db);
        if (screen.销售商品列表框1.row_count() != before + 1) {
            state.SkipWithError("the scan added no line");
            break;
        }
        // A long sale makes the totals slower; keep it at a till's size.
        if (screen.销售商品列表框1.row_count() >= 50) {
            state.PauseTiming();
            screen.销售商品列表框1.clear_rows();
            state.ResumeTiming();
        }
    }
    state.counters["statements"] = static_cast<double>(capture.count()) /
                                   static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["goods"] = s.goods_count;
    state.counters["build_s"] = s.build_seconds;
}

BENCHMARK_CAPTURE(scan_to_line, sqlite_by_number, Target::SQLite, ScanBy::number)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scan_to_line, sqlite_by_barcode, Target::SQLite, ScanBy::barcode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scan_to_line, mariadb_by_number, Target::MariaDB, ScanBy::number)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scan_to_line, mariadb_by_barcode, Target::MariaDB, ScanBy::barcode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scan_to_line, postgresql_by_number, Target::PostgreSQL, ScanBy::number)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(scan_to_line, postgresql_by_barcode, Target::PostgreSQL, ScanBy::barcode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
