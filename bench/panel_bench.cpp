// A work-panel page on the large shop (1,000,000 sales-order lines at scale
// 1, ten to an order, order dates over 150 days): the sales panel's first
// page and its 50th page, and a new query (first page and the totals), the
// date range covering every order.
//   panel_bench                              SQLite only (MariaDB cases are skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; panel_bench   both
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
#include "tests/support/env_setting.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::db::Database;

enum class Target { SQLite, MariaDB };

double bench_scale() {
    const double scale = std::atof(bench::env_or("RETAIL_BENCH_SCALE", "1").c_str());
    return scale > 0 ? scale : 1;
}

const std::string& program_folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "retail-panel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return std::string();
        std::filesystem::create_directories(pattern + "/lib");
        // For the whole run of the benchmarks.
        static testsupport::EnvSetting home{"RETAIL_HOME"};
        home.set(pattern);
        common::UserInfoRecord user;
        user.login_name = "varentis";
        common::write_current_user(pattern + "/lib/userinfo.dat", user);
        platform::files::create_error_log(pattern + "/lib/errorlog.dat");
        return pattern;
    }();
    return folder;
}

class LargeShop {
public:
    explicit LargeShop(Target target) {
        if (program_folder().empty()) {
            error = "cannot make the program folder";
            return;
        }
        std::string text;
        if (target == Target::SQLite) {
            folder_ = program_folder();
            text = "DRIVER={SQLite3};Database=" + folder_ + "/shop.db;Timeout=30000;";
        } else {
            server_text_ = bench::mariadb_server_text();
            if (server_text_.empty()) {
                error = bench::no_server_port;
                return;
            }
            const std::string name = bench::create_server_database(server_text_, "panel_bench", error);
            if (name.empty()) return;
            database_name_ = name;
            text = server_text_ + "DATABASE=" + name + ";";
        }
        if (!db.open(text)) {
            error = db.last_error();
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        db::Result result = db::create_schema(db);
        if (result) result = db::load_installation_data(db);
        if (result) result = db::load_large_shop(db, bench_scale());
        if (!result) {
            error = result.error;
            return;
        }
        build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lines = static_cast<double>(db::large_shop_size(bench_scale()).order_lines);
    }

    ~LargeShop() {
        db.close();
        bench::drop_server_database(server_text_, database_name_);
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove(folder_ + "/shop.db", ec);
        }
    }

    Database db;
    std::string error;
    double build_seconds = 0;
    double lines = 0;

private:
    std::string folder_, server_text_, database_name_;
};

LargeShop& shop(Target target) {
    static std::unique_ptr<LargeShop> shops[2];
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = std::make_unique<LargeShop>(target);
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

BENCHMARK_CAPTURE(panel_page, sqlite_first, Target::SQLite, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panel_page, sqlite_50th, Target::SQLite, 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panel_new_query, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panel_page, mariadb_first, Target::MariaDB, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panel_page, mariadb_50th, Target::MariaDB, 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panel_new_query, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
