// Posting a paid 10-line sale (sales order, delivery, stock-out with ten
// stock movements, checkout with its money rows, locks) on the large shop:
// one till on SQLite, MariaDB and PostgreSQL; and 1, 2, 4 and 8 tills
// selling at once on MariaDB, each on its own connection selling its own
// goods (argument: the tills; counter `sales_per_second`: the sales of all
// tills together per second): `tills_mariadb` stores each sale as the pay
// command does (store_paid_sale: the numbers, the posting with its money
// rows, the rewards pass), `tills_posting_mariadb` posts it alone
// (post_current_sale, which keeps its numbers inside its transaction).
//   posting_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/pay.h"
#include "till/posting/posting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Target;
using platform::db::Database;

constexpr int lines_per_sale = 10;

// A paid 10-line cash sale; `first` picks the goods.
void fill_sale(till::SaleScreen& screen, const std::vector<bench::Goods>& goods, std::size_t first) {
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
    screen.合计金额 = money_text(bench::add_sale_lines(screen.销售商品列表框1, goods, first, lines_per_sale));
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

// The same sale as the payment window leaves it for the pay command: the
// money grids empty (a new sale's), a cash payment of the whole total.
void fill_paid_sale(till::SaleScreen& screen, const std::vector<bench::Goods>& goods, std::size_t first) {
    fill_sale(screen, goods, first);
    screen.应收框.clear_rows();
    screen.实收框.clear_rows();
    screen.payment.tendered_amount = screen.合计金额;
    screen.payment.change_amount = "0.00";
    screen.payment.payment_confirmed = 1;
}

bool post_sale(till::SaleScreen& screen, Database& db) {
    return till::post_current_sale(screen, db, till::post_mode).ok;
}

bool pay_sale(till::SaleScreen& screen, Database& db) { return till::store_paid_sale(screen, db).ok; }

void post_ten_line_sale(benchmark::State& state, Target target) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::size_t first = 0;
    till::SaleScreen screen;
    for (auto _ : state) {
        fill_sale(screen, s.goods, first);
        first += lines_per_sale;
        if (!till::post_current_sale(screen, s.db, till::post_mode).ok) {
            state.SkipWithError("a posting failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Each iteration every till stores `sales_per_round` sales on its own
// connection, from its own stretch of the goods, all tills at once.
void tills_at_once(benchmark::State& state, bool through_pay) {
    constexpr int sales_per_round = 5;
    bench::BenchFolder& s = bench::large_shop(Target::MariaDB);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int till_count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Database>> connections;
    for (int t = 0; t < till_count; ++t) {
        connections.push_back(std::make_unique<Database>());
        if (!connections.back()->open(s.connection_text)) {
            state.SkipWithError(connections.back()->last_error().c_str());
            return;
        }
    }
    // Stretches of 200 goods apart: the tills never sell the same goods.
    const std::size_t stretch = s.goods.size() / 8;
    std::vector<std::size_t> next(static_cast<std::size_t>(till_count));
    for (int t = 0; t < till_count; ++t) next[static_cast<std::size_t>(t)] = static_cast<std::size_t>(t) * stretch;
    std::atomic<bool> failed{false};
    long long sales = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> running;
        for (int t = 0; t < till_count; ++t)
            running.emplace_back([&, t] {
                const auto i = static_cast<std::size_t>(t);
                till::SaleScreen screen;
                for (int sale = 0; sale < sales_per_round && !failed; ++sale) {
                    if (through_pay) fill_paid_sale(screen, s.goods, next[i]);
                    else fill_sale(screen, s.goods, next[i]);
                    next[i] = i * stretch + (next[i] + lines_per_sale - i * stretch) % stretch;
                    const bool stored =
                        through_pay ? pay_sale(screen, *connections[i]) : post_sale(screen, *connections[i]);
                    if (!stored) failed = true;
                }
            });
        for (std::thread& t : running) t.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed) {
            state.SkipWithError("a sale could not be stored");
            break;
        }
        sales += static_cast<long long>(till_count) * sales_per_round;
    }
    state.counters["sales_per_second"] = seconds > 0 ? static_cast<double>(sales) / seconds : 0;
}

void tills_mariadb(benchmark::State& state) { tills_at_once(state, true); }
void tills_posting_mariadb(benchmark::State& state) { tills_at_once(state, false); }

void posting_sqlite(benchmark::State& state) { post_ten_line_sale(state, Target::SQLite); }
void posting_mariadb(benchmark::State& state) { post_ten_line_sale(state, Target::MariaDB); }
void posting_postgresql(benchmark::State& state) { post_ten_line_sale(state, Target::PostgreSQL); }

// 1, 2, 4 and 8 tills, each long enough for their sales to overlap.
void for_each_till_count(benchmark::internal::Benchmark* bench) {
    bench->ArgName("tills")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(posting_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_postgresql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tills_mariadb)->Apply(for_each_till_count);
BENCHMARK(tills_posting_mariadb)->Apply(for_each_till_count);
