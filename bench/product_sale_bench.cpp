// The sales library's product sale (plan and posting: order, delivery,
// stock-out warehouse by warehouse, checkout) of a 20-line sale on the large
// shop, on SQLite, MariaDB and PostgreSQL; the program also runs the till's
// pay command cases (pay_bench) beside it, on the same shop.
// A delivery posting of the same lines runs beside it. Counter
// `statements`: the round trips one posting makes (Database::statement_count,
// its plan included), and `statements_per_line` the same per line.
//   product_sale_bench            SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "common/documents/posting_mode.h"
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

void product_sale_posting(benchmark::State& state, Target target) {
    // The shop's rows hold a few hundred units: without stock for every
    // repetition the case would end in a refusal instead of a figure.
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    // Every line from the main warehouse: the quiet prompter answers the
    // matching question with Cancel.
    saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
    std::size_t first = 0;
    // One sale; its round trips, or -1 with the reason when it failed.
    const auto sell = [&](benchmark::State* timed, std::string& failure) -> long long {
        double total = 0;
        const platform::ui::ListModel lines = sale_lines(s.goods, first, lines_per_sale, total);
        first += lines_per_sale;
        saleslib::ProductSaleInput input;
        input.销售订货单编号 = "preview";
        input.状态 = "未确认";
        input.客户编号 = db::walk_in_customer_number;
        input.客户名称 = db::walk_in_customer_name;
        input.订货总额 = platform::text::money_text(total);
        const long long before = s.db.statement_count();
        if (timed) timed->ResumeTiming();
        const saleslib::ProductSalePlan plan = saleslib::plan_product_sale(s.db, input, lines, common::post_mode);
        const saleslib::PostingResult result = saleslib::post_product_sale(s.db, input, lines, common::post_mode, plan);
        if (timed) timed->PauseTiming();
        if (result == saleslib::posting_posted) return s.db.statement_count() - before;
        failure = plan.refusal ? *plan.refusal : "a product sale failed";
        return -1;
    };
    // The first posting on a connection reads the catalogue and the
    // configuration it keeps; the counts are of the postings after it.
    std::string failure;
    long long statements = sell(nullptr, failure);
    for (auto _ : state) {
        state.PauseTiming();
        statements = statements < 0 ? statements : sell(&state, failure);
        state.ResumeTiming();
        if (statements < 0) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The round trips of the last sale, its plan included.
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["statements_per_line"] = static_cast<double>(statements) / lines_per_sale;
}

// A delivery of the same 20 lines posted with its pending stock-out and
// checkout (the questions closed), beside the product sale.
void delivery_posting(benchmark::State& state, Target target) {
    // The shop's rows hold a few hundred units: without stock for every
    // repetition the case would end in a refusal instead of a figure.
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    s.db.execute("delete from [system_setup] where [项目]=" + s.db.literal("关闭流程询问窗口"));
    s.db.execute("insert into [system_setup] ([项目],[设置]) values (" + s.db.literal("关闭流程询问窗口") + "," +
                 s.db.literal("Y") + ")");
    const saleslib::StockOutWarehouseChooser chooser = [](platform::db::Database&,
                                                          const saleslib::StockOutWarehouseRequest&) {
        return saleslib::StockOutWarehouseChoice{true, db::main_warehouse};
    };
    std::size_t first = 0;
    const auto deliver = [&](benchmark::State* timed) -> long long {
        double total = 0;
        const platform::ui::ListModel lines = sale_lines(s.goods, first, lines_per_sale, total);
        first += lines_per_sale;
        saleslib::DeliveryInput input;
        input.销售送货单编号 = "preview";
        input.状态 = "待处理";
        input.客户编号 = db::walk_in_customer_number;
        input.客户名称 = db::walk_in_customer_name;
        input.送货总额 = platform::text::money_text(total);
        const long long before = s.db.statement_count();
        if (timed) timed->ResumeTiming();
        const saleslib::DeliveryPlan plan =
            saleslib::plan_delivery_document(s.db, input, lines, common::post_mode, chooser);
        const saleslib::PostingResult result =
            saleslib::save_delivery_document(s.db, input, lines, common::post_mode, plan);
        if (timed) timed->PauseTiming();
        return result == saleslib::posting_posted ? s.db.statement_count() - before : -1;
    };
    long long statements = deliver(nullptr);  // the catalogue and configuration read once
    for (auto _ : state) {
        state.PauseTiming();
        statements = statements < 0 ? statements : deliver(&state);
        state.ResumeTiming();
        if (statements < 0) {
            state.SkipWithError("a delivery posting failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["statements_per_line"] = static_cast<double>(statements) / lines_per_sale;
}

} // namespace

BENCHMARK_CAPTURE(product_sale_posting, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(product_sale_posting, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(product_sale_posting, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(delivery_posting, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(delivery_posting, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(delivery_posting, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
