// The whole pay command for a paid 10-line cash sale on the large shop:
// the money grids, the payment (the payment window's rules, without the
// window), the payment-info popup (offscreen), the posting with its money
// rows, the summaries under the stored number, the member-less rewards pass,
// the commit, the last-sale summary and the new sale. The receipt is not
// asked for, no stock-out print, no customer display: no printer involved.
//   pay_bench                     SQLite only (the MariaDB case is skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; pay_bench   both
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "common/connection.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "tests/support/env_setting.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/pay_command.h"

#include <QApplication>

#include <benchmark/benchmark.h>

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

// A large shop in a fresh database with a program folder (connection file,
// signed-in cashier) for it; made once per engine and removed at the end.
class BenchShop {
public:
    explicit BenchShop(Target target) {
        std::string pattern = (std::filesystem::temp_directory_path() / "retail-pay-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temporary folder";
            return;
        }
        folder_ = pattern + "/" + (target == Target::SQLite ? "sqlite" : "mariadb");
        std::filesystem::create_directories(folder_ + "/lib");
        root_ = pattern;
        common::ConnectionSettings settings;
        std::string connection_text;
        if (target == Target::SQLite) {
            connection_text = "DRIVER={SQLite3};Database=" + folder_ + "/bench.db;Timeout=30000;";
            settings.kind = "4";
            settings.database = connection_text;
        } else {
            const std::string port = bench::env_or("RETAIL_TEST_MARIADB_PORT", "");
            if (port.empty()) {
                error = bench::no_server_port;
                return;
            }
            settings.kind = "0";
            settings.server = bench::env_or("RETAIL_TEST_MARIADB_HOST", "127.0.0.1");
            settings.user = bench::env_or("RETAIL_TEST_MARIADB_USER", "retail");
            settings.password = bench::env_or("RETAIL_TEST_MARIADB_PASSWORD", "retail-test");
            settings.port = port;
            server_text_ = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + settings.server + ";UID=" + settings.user +
                           ";PWD=" + settings.password + ";PORT=" + port + ";";
            const std::string name = bench::create_server_database(server_text_, "pay_bench", error);
            if (name.empty()) return;
            database_name_ = name;
            settings.database = name;
            connection_text = server_text_ + "DATABASE=" + name + ";";
        }
        if (!db.open(connection_text)) {
            error = db.last_error();
            return;
        }
        common::write_connection_file(folder_ + "/lib/Connect.dat", settings);
        platform::files::create_error_log(folder_ + "/lib/errorlog.dat");
        common::UserInfoRecord user;
        user.store_name = "测试店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        common::write_current_user(folder_ + "/lib/userinfo.dat", user);
        use();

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
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

    // This shop's folder becomes the program folder, and its settings the till's.
    void use() {
        home_setting_.set(folder_);
        till::load_receipt_settings(db);
    }

    Database db;
    std::vector<Goods> goods;
    std::string error;

private:
    std::string root_, folder_, server_text_, database_name_;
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

// A 10-line sale on a screen that start_new_sale has prepared; `first`
// picks the goods.
void fill_sale(till::SaleScreen& screen, const std::vector<Goods>& goods, std::size_t first) {
    using platform::text::money_text;
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    double total = 0;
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
}

// The payment window's rules as at OK: cash, the amount due tendered, no receipt.
int pay_in_cash(till::SaleScreen& screen, Database& db) {
    till::PaymentForm form = till::open_payment(screen.payment, 0, "", 1);
    form.payment_window_loading = 0;
    form.print_receipt = false;
    till::confirm_payment(form, screen.payment, db);
    return screen.payment.payment_confirmed;
}

void pay_ten_line_sale(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.use();
    till::set_payment_window([&s](till::SaleScreen& screen) { return pay_in_cash(screen, s.db); });
    till::SaleScreen screen;
    screen.分仓 = db::main_warehouse;
    screen.客户编号 = db::walk_in_customer_number;
    screen.客户名称 = db::walk_in_customer_name;
    till::start_new_sale(screen, s.db);
    std::size_t first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_sale(screen, s.goods, first);
        first += lines_per_sale;
        state.ResumeTiming();
        if (!till::pay_current_sale(screen, s.db, nullptr)) {
            state.SkipWithError("a pay command failed");
            break;
        }
    }
    till::set_payment_window({});
    state.SetItemsProcessed(state.iterations());
}

void pay_sqlite(benchmark::State& state) { pay_ten_line_sale(state, Target::SQLite); }
void pay_mariadb(benchmark::State& state) { pay_ten_line_sale(state, Target::MariaDB); }

} // namespace

BENCHMARK(pay_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pay_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
