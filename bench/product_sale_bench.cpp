// The sales library's product sale (plan and posting: order, delivery,
// stock-out warehouse by warehouse, checkout) of a 20-line sale on the large
// shop, on SQLite, MariaDB and PostgreSQL; the program also runs the till's
// pay command cases (pay_bench) beside it, on the same shop.
// Counter `statements`: the statements one sale sends (its plan included),
// and `statements_per_line` the same per line.
//   product_sale_bench            SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_sale_posting.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using bench::Target;

constexpr int lines_per_sale = 20;

// `count` lines of one of each goods from goods[first] on, quantity 1, as
// the product sales window's grid holds them; gives the sale's total.
platform::ui::ListModel sale_lines(const std::vector<bench::Goods>& goods, std::size_t first, int count,
                                   double& total) {
    platform::ui::ListModel grid;
    for (const char* title : {"*", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "产品批号", "生产日期",
                              "有效期至", "总重量", "单价", "单价/kg", "其他", "金额", "备注", "规格编号"})
        grid.add_column({title});
    total = 0;
    for (int line = 0; line < count; ++line) {
        const bench::Goods& item = goods[(first + static_cast<std::size_t>(line)) % goods.size()];
        const int row = grid.add_row();
        const std::string price = platform::text::money_text(item.price);
        grid.set_cell(row, "商品编号", item.number);
        grid.set_cell(row, "商品名称", item.name);
        grid.set_cell(row, "条形码", item.barcode);
        grid.set_cell(row, "数量", "1");
        grid.set_cell(row, "单位", "件");
        grid.set_cell(row, "包装规格", "标准");
        grid.set_cell(row, "总重量", "1");
        grid.set_cell(row, "单价", price);
        grid.set_cell(row, "金额", price);
        total += platform::text::round_half_away(item.price, 2);
    }
    return grid;
}

void product_sale(benchmark::State& state, Target target) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // Every line from the main warehouse: the quiet prompter answers the
    // matching question with Cancel.
    saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
    std::size_t first = 0;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        double total = 0;
        const platform::ui::ListModel lines = sale_lines(s.goods, first, lines_per_sale, total);
        first += lines_per_sale;
        saleslib::ProductSaleInput input;
        input.销售订货单编号 = "preview";
        input.状态 = "未确认";
        input.客户编号 = db::walk_in_customer_number;
        input.客户名称 = db::walk_in_customer_name;
        input.订货总额 = platform::text::money_text(total);
        capture.clear();
        state.ResumeTiming();
        const saleslib::ProductSalePlan plan = saleslib::plan_product_sale(s.db, input, lines, saleslib::post_mode);
        if (saleslib::post_product_sale(s.db, input, lines, saleslib::post_mode, plan) != saleslib::posting_posted) {
            state.SkipWithError(plan.refusal ? plan.refusal->c_str() : "a product sale failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The statements of the last sale (the capture is cleared before each).
    state.counters["statements"] = static_cast<double>(capture.count());
    state.counters["statements_per_line"] = static_cast<double>(capture.count()) / lines_per_sale;
}

} // namespace

BENCHMARK_CAPTURE(product_sale, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(product_sale, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(product_sale, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
