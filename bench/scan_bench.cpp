// Scan to sale line: one code through the whole goods entry (smart input,
// warehouse stock, minimum stock, stock line, unit price, rate, totals) on
// the large shop (100,000 goods, 200,000 stock rows at scale 1), scanned by
// goods number and by barcode.
//   scan_bench                              SQLite only (MariaDB cases are skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; scan_bench   both
//   RETAIL_BENCH_SCALE=0.2 scan_bench       a smaller shop (default 1)
// The pickers answer nothing (no prompter is installed), so the code is
// used as it was scanned, as a scanner's complete barcode is.
#include "bench/bench_support.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "tests/support/env_setting.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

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
enum class ScanBy { number, barcode };

double bench_scale() {
    const double scale = std::atof(bench::env_or("RETAIL_BENCH_SCALE", "1").c_str());
    return scale > 0 ? scale : 1;
}

// A program folder signed in as the cashier, shared by both engines.
const std::string& program_folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "retail-scan-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return std::string();
        std::filesystem::create_directories(pattern + "/lib");
        // For the whole run of the benchmarks.
        static testsupport::EnvSetting home{"RETAIL_HOME"};
        home.set(pattern);
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        common::write_current_user(pattern + "/lib/userinfo.dat", user);
        platform::files::create_error_log(pattern + "/lib/errorlog.dat");
        return pattern;
    }();
    return folder;
}

// The large shop on one engine, built once and removed when the program ends.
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
            const std::string name = bench::create_server_database(server_text_, "scan_bench", error);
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
        goods_count = static_cast<double>(db::large_shop_size(bench_scale()).goods);
        // A goods in the middle of the table.
        number = "L" + std::string(7 - std::to_string(static_cast<long long>(goods_count / 2)).size(), '0') +
                 std::to_string(static_cast<long long>(goods_count / 2));
        barcode = common::db_read_field_eq(db, "商品", "条形码", "商品编号", number);
        if (barcode.empty()) error = "the goods " + number + " is not in the shop";
        till::load_receipt_settings(db);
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
    std::string number, barcode;
    double build_seconds = 0;
    double goods_count = 0;

private:
    std::string folder_, server_text_, database_name_;
};

LargeShop& shop(Target target) {
    static std::unique_ptr<LargeShop> shops[2];
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = std::make_unique<LargeShop>(target);
    return *s;
}

void scan_to_line(benchmark::State& state, Target target, ScanBy by) {
    LargeShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    till::SaleScreen screen;
    screen.分仓 = db::main_warehouse;
    const std::string& code = by == ScanBy::number ? s.number : s.barcode;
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
    state.counters["goods"] = s.goods_count;
    state.counters["build_s"] = s.build_seconds;
}

BENCHMARK_CAPTURE(scan_to_line, sqlite_by_number, Target::SQLite, ScanBy::number)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_to_line, sqlite_by_barcode, Target::SQLite, ScanBy::barcode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_to_line, mariadb_by_number, Target::MariaDB, ScanBy::number)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan_to_line, mariadb_by_barcode, Target::MariaDB, ScanBy::barcode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
