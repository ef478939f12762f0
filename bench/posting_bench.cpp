// Posting a paid 10-line sale (sales order, delivery, stock-out with ten
// stock movements, checkout with its money rows, locks) on the large shop:
// one till on SQLite and on MariaDB, and eight tills posting at once on
// MariaDB (sales per second over all tills).
//   posting_bench                     SQLite only (MariaDB cases are skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; posting_bench   both
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1: 10,000 goods,
// 20,000 stock rows, 100,000 order lines).
#include "bench/bench_support.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "tests/support/env_setting.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/posting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::db::Database;

enum class Target { SQLite, MariaDB };

constexpr int lines_per_sale = 10;

struct Goods {
    std::string number, name, barcode;
    double price = 0;
};

// A large shop in a fresh database with a program folder signed in as the
// cashier; made once per engine and removed when the program ends.
class BenchShop {
public:
    explicit BenchShop(Target target) {
        std::string pattern = (std::filesystem::temp_directory_path() / "retail-posting-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
        if (target == Target::SQLite) {
            connection_text = "DRIVER={SQLite3};Database=" + folder_ + "/bench.db;Timeout=30000;";
        } else {
            server_text_ = bench::mariadb_server_text();
            if (server_text_.empty()) {
                error = bench::no_server_port;
                return;
            }
            const std::string name = bench::create_server_database(server_text_, "posting_bench", error);
            if (name.empty()) return;
            database_name_ = name;
            connection_text = server_text_ + "DATABASE=" + name + ";";
        }
        if (!db.open(connection_text)) {
            error = db.last_error();
            return;
        }
        std::filesystem::create_directories(folder_ + "/lib");
        home_setting_.set(folder_);
        platform::files::create_error_log(folder_ + "/lib/errorlog.dat");
        common::UserInfoRecord user;
        user.store_name = "测试店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        common::write_current_user(folder_ + "/lib/userinfo.dat", user);

        const double scale = platform::text::to_number(bench::env_or("RETAIL_BENCH_SCALE", "0.1"));
        for (const db::Result& step : {db::create_schema(db), db::load_installation_data(db),
                                       db::load_large_shop(db, scale)}) {
            if (!step.ok) {
                error = step.error;
                return;
            }
        }
        platform::db::RecordSet rows =
            db.query("select [商品编号],[商品名称],[条形码],[单价] from [商品] order by [ID] limit 2000");
        for (bool more = rows.first(); more; more = rows.next())
            goods.push_back({rows.text(1), rows.text(2), rows.text(3), rows.number(4)});
        if (goods.size() < lines_per_sale) error = "the large shop has too few goods";
    }

    ~BenchShop() {
        db.close();
        bench::drop_server_database(server_text_, database_name_);
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    Database db;
    std::string connection_text;
    std::vector<Goods> goods;
    std::string error;

private:
    std::string folder_, server_text_, database_name_;
    testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
};

BenchShop& shop(Target target) {
    if (target == Target::SQLite) {
        static BenchShop sqlite(Target::SQLite);
        return sqlite;
    }
    static BenchShop mariadb(Target::MariaDB);
    return mariadb;
}

// A paid 10-line cash sale; `first` picks the goods.
void fill_sale(till::SaleScreen& screen, const std::vector<Goods>& goods, std::size_t first) {
    using platform::text::money_text;
    screen.销售商品列表框1.clear_rows();
    for (platform::ui::ListModel* grid : {&screen.应收框, &screen.实收框, &screen.应付框, &screen.实付框})
        grid->clear_rows();
    screen.单据编号 = "preview";
    screen.销售日期 = common::date_text(screen.销售日期框1);
    screen.操作员 = db::cashier_login;
    screen.客户编号 = db::walk_in_customer_number;
    screen.客户名称 = db::walk_in_customer_name;
    screen.分仓 = db::main_warehouse;
    double total = 0;
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    for (int line = 0; line < lines_per_sale; ++line) {
        const Goods& item = goods[(first + static_cast<std::size_t>(line)) % goods.size()];
        const int row = grid.add_row(std::to_string(line + 1));
        grid.set_cell(row, "商品编号", item.number);
        grid.set_cell(row, "商品名称", item.name);
        grid.set_cell(row, "包装规格", "标准");
        grid.set_cell(row, "条形码", item.barcode);
        grid.set_cell(row, "单位", "件");
        grid.set_cell(row, "数量", "1");
        grid.set_cell(row, "单价", money_text(item.price));
        grid.set_cell(row, "折扣", "0");
        grid.set_cell(row, "金额", money_text(item.price));
        total += platform::text::round_half_away(item.price, 2);
    }
    screen.合计金额 = money_text(total);
    int row = screen.应收框.add_row("1");
    screen.应收框.set_cell(row, "应收款项", "销售货款");
    screen.应收框.set_cell(row, "应收金额", screen.合计金额);
    row = screen.实收框.add_row("1");
    screen.实收框.set_cell(row, "收款日期", screen.销售日期);
    screen.实收框.set_cell(row, "收款金额", screen.合计金额);
    screen.实收框.set_cell(row, "收付方式", "现金");
    screen.payment.payment_method = "现金";
    screen.payment.receivable_total = screen.payment.received_total = screen.合计金额;
    screen.payment.payable_total = screen.payment.paid_total = "0.00";
}

void post_ten_line_sale(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // Each till its own connection and its own stretch of goods.
    Database own;
    Database& db = state.threads() == 1 ? s.db : own;
    if (state.threads() > 1 && !own.open(s.connection_text)) {
        state.SkipWithError(own.last_error().c_str());
        return;
    }
    std::size_t first = static_cast<std::size_t>(state.thread_index()) * 97;
    till::SaleScreen screen;
    for (auto _ : state) {
        fill_sale(screen, s.goods, first);
        first += lines_per_sale;
        if (!till::post_current_sale(screen, db, till::post_mode).ok) {
            state.SkipWithError("a posting failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void posting_sqlite(benchmark::State& state) { post_ten_line_sale(state, Target::SQLite); }
void posting_mariadb(benchmark::State& state) { post_ten_line_sale(state, Target::MariaDB); }
void posting_mariadb_tills(benchmark::State& state) { post_ten_line_sale(state, Target::MariaDB); }

} // namespace

BENCHMARK(posting_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_mariadb_tills)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
