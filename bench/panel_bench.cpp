// A work-panel page on the large shop (1,000,000 sales-order lines at scale
// 1, ten to an order, order dates over 150 days): the sales panel's first
// page and its 50th page, and a new query (first page and the totals), the
// date range covering every order; SQLite, MariaDB and PostgreSQL.
//   panel_bench                              SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
//   RETAIL_BENCH_SCALE=0.1 panel_bench      a smaller shop (default 1)
#include "backoffice/panels/work_panel.h"
#include "bench/bench_support.h"
#include "common/data_files.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/ui/core/list_model.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::db::Database;

using bench::Target;

// The large shop at RETAIL_BENCH_SCALE (default 1: 1,000,000 order lines)
// under the built-in administrator, who sees every panel; made once per engine.
struct LargeShop : bench::BenchFolder {
    explicit LargeShop(Target target)
        : bench::BenchFolder(target, std::string("panel_") + bench::target_name(target), "varentis", "") {
        if (error.empty() && build_large_shop(bench::bench_scale(1)))
            lines = static_cast<double>(db::large_shop_size(bench::bench_scale(1)).order_lines);
    }
    double lines = 0;
};

LargeShop& shop(Target target) {
    static LargeShop* shops[bench::target_count] = {};
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = &bench::keep_folder(std::make_unique<LargeShop>(target));
    s->use();
    return *s;
}

backoffice::PanelCriteria every_order() {
    backoffice::PanelCriteria criteria;
    criteria.from = {2025, 1, 1, 0, 0, 0};
    criteria.to = {2025, 12, 31, 0, 0, 0};
    return criteria;
}

// Page `page` (from 1) of the last query, as the 下一页 button loads it.
void panel_page(benchmark::State& state, Target target, int page) {
    LargeShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    platform::ui::ListModel list;
    backoffice::PanelState panel;
    backoffice::panel_query(s.db, backoffice::sales_panel(), panel, list, every_order());
    for (auto _ : state) {
        state.PauseTiming();
        // The page before (or, for the first, the one after) the page wanted.
        panel.page_start = (page == 1 ? 1 : page - 2) * static_cast<long long>(backoffice::panel_page_rows);
        panel.next_enabled = true;
        state.ResumeTiming();
        if (page == 1) backoffice::panel_previous_page(s.db, backoffice::sales_panel(), panel, list);
        else backoffice::panel_next_page(s.db, backoffice::sales_panel(), panel, list);
        if (list.row_count() != backoffice::panel_page_rows) {
            state.SkipWithError("the page is not full");
            break;
        }
    }
    state.counters["lines"] = s.lines;
    state.counters["build_s"] = s.build_seconds;
}

// 查询: the first page and the totals of the whole query.
void panel_new_query(benchmark::State& state, Target target) {
    LargeShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    platform::ui::ListModel list;
    backoffice::PanelState panel;
    for (auto _ : state) {
        backoffice::panel_query(s.db, backoffice::sales_panel(), panel, list, every_order());
        if (list.row_count() != backoffice::panel_page_rows) {
            state.SkipWithError("the page is not full");
            break;
        }
    }
    state.counters["lines"] = s.lines;
}

// Every case waits on the database (a server's answer is no CPU time of
// this program): timed on the wall clock.
BENCHMARK_CAPTURE(panel_page, sqlite_first, Target::SQLite, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_page, sqlite_50th, Target::SQLite, 50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_new_query, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_page, mariadb_first, Target::MariaDB, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_page, mariadb_50th, Target::MariaDB, 50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_new_query, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_page, postgresql_first, Target::PostgreSQL, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_page, postgresql_50th, Target::PostgreSQL, 50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(panel_new_query, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
