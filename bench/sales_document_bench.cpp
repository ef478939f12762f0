// The sales library's postings: a 50-line sales order posted with its
// pending delivery and stock-out, then that delivery posted with its
// stock-out and customer checkout, on SQLite, MariaDB and PostgreSQL.
// Counter `statements`: the statements one posting sends, and
// `statements_per_line` the same per line of the document.
//   sales_document_bench                SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all
#include "bench/bench_support.h"
#include "common/documents/posting_mode.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/documents/postings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench::Target;

// statements_per_line divides the captured count by this number, so 100 statements over 50 lines
// reads 2.
constexpr int lines_per_document = 50;

// The folder of one engine with the settings that let the postings run
// without a question.
bench::BenchFolder& folder(Target target) {
    // One folder per engine, indexed by the target's integer value and filled on first use. Each
    // engine's database is set up once, and every later case of that engine reuses it.
    static bench::BenchFolder* folders[bench::target_count] = {};
    auto& kept = folders[static_cast<int>(target)];
    if (!kept) {
        kept = &bench::keep_folder(
            std::make_unique<bench::BenchFolder>(target, std::string("salesdoc_") + bench::target_name(target)));
        // The install runs only when the folder opened without error. A failed insert of the
        // setting row stores the database's last error, and every case of that engine then skips.
        if (kept->error.empty() && kept->install() &&
            !kept->db.execute("insert into system_setup ([项目],[设置]) values ('关闭流程询问窗口','Y')"))
            kept->error = kept->db.last_error();
    }
    // Called on every lookup, the cached path included, not only right after creation.
    kept->use();
    return *kept;
}

// The order window's grid with `count` lines.
platform::ui::ListModel order_lines(int count, double& total) {
    platform::ui::ListModel grid;
    for (const char* title : {"*", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "产品批号", "生产日期",
                              "有效期至", "总重量", "单价", "单价/kg", "其他", "金额", "备注", "规格编号"})
        grid.add_column({title});
    // total restarts at 0 and gains 22 per line, so 50 lines give 1100, which becomes the order's
    // 订货总额.
    total = 0;
    for (int line = 0; line < count; ++line) {
        const int row = grid.add_row();
        // Goods numbers run from G1000 to G1049 for 50 lines; each barcode is the number prefixed
        // with 69.
        const std::string number = "G" + std::to_string(1000 + line);
        grid.set_cell(row, "商品编号", number);
        grid.set_cell(row, "商品名称", "商品" + number);
        grid.set_cell(row, "条形码", "69" + number);
        grid.set_cell(row, "数量", "2");
        grid.set_cell(row, "单位", "箱");
        grid.set_cell(row, "包装规格", "12瓶");
        grid.set_cell(row, "总重量", "24");
        grid.set_cell(row, "单价", "10.5");
        grid.set_cell(row, "单价/kg", "0.875");
        grid.set_cell(row, "其他", "1");
        // 金额 22 matches 2 × 10.5 from 数量 and 单价, plus 1 in 其他.
        grid.set_cell(row, "金额", "22");
        total += 22;
    }
    return grid;
}

// With delivery_step false, only the order posting is timed. With it true, an order is posted
// untimed in each iteration, and the delivery's planning and posting are timed.
void post_order_and_delivery(benchmark::State& state, Target target, bool delivery_step) {
    bench::BenchFolder& s = folder(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    double total = 0;
    const platform::ui::ListModel lines = order_lines(lines_per_document, total);
    // The stock-out warehouse question is answered yes with the main warehouse, so planning never
    // waits on a person.
    const auto confirm = [](platform::db::Database&, const saleslib::StockOutWarehouseRequest&) {
        return saleslib::StockOutWarehouseChoice{true, db::main_warehouse};
    };
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        capture.clear();
        saleslib::SalesOrderInput order;
        // A fresh order input is built in each iteration. The delivery step reads
        // order.delivery_number and order.销售订货单编号 only after the order's save.
        order.销售订货单编号 = "preview";
        order.状态 = "未确认";
        order.客户编号 = db::walk_in_customer_number;
        order.客户名称 = db::walk_in_customer_name;
        order.订货总额 = platform::text::money_text(total);
        order.create_delivery = order.create_stock_out = true;
        if (delivery_step) {
            // The order comes first, outside the measurement.
            if (saleslib::save_sales_order(s.db, order, lines, common::post_mode) != saleslib::posting_posted) {
                state.SkipWithError("an order posting failed");
                break;
            }
            // Cleared again after the untimed order, so the count left at the end belongs to the
            // delivery posting alone.
            capture.clear();
        }
        state.ResumeTiming();
        if (!delivery_step) {
            if (saleslib::save_sales_order(s.db, order, lines, common::post_mode) != saleslib::posting_posted) {
                state.SkipWithError("an order posting failed");
                break;
            }
            // Skips the delivery code: in the order case the order posting is the measured work.
            continue;
        }
        saleslib::DeliveryInput delivery;
        delivery.销售送货单编号 = order.delivery_number;
        delivery.销售订货单编号 = order.销售订货单编号;
        delivery.状态 = "待处理";
        delivery.客户编号 = order.客户编号;
        delivery.客户名称 = order.客户名称;
        delivery.送货总额 = order.订货总额;
        delivery.document_saved = true;
        // Planning sits inside the timed region, so its reads count toward both the delivery's
        // time and its statements.
        const saleslib::DeliveryPlan plan =
            saleslib::plan_delivery_document(s.db, delivery, lines, common::post_mode, confirm);
        if (saleslib::save_delivery_document(s.db, delivery, lines, common::post_mode, plan) !=
            saleslib::posting_posted) {
            state.SkipWithError("a delivery posting failed");
            break;
        }
    }
    // One item per iteration, so the reported rate is postings per second.
    state.SetItemsProcessed(state.iterations());
    // The statements of the last posting (the capture is cleared before each).
    state.counters["statements"] = static_cast<double>(capture.count());
    // With 50 lines, 350 captured statements would read 7 per line.
    state.counters["statements_per_line"] = static_cast<double>(capture.count()) / lines_per_document;
}

void order_sqlite(benchmark::State& state) { post_order_and_delivery(state, Target::SQLite, false); }
void order_mariadb(benchmark::State& state) { post_order_and_delivery(state, Target::MariaDB, false); }
void order_postgresql(benchmark::State& state) { post_order_and_delivery(state, Target::PostgreSQL, false); }
void delivery_sqlite(benchmark::State& state) { post_order_and_delivery(state, Target::SQLite, true); }
void delivery_mariadb(benchmark::State& state) { post_order_and_delivery(state, Target::MariaDB, true); }
void delivery_postgresql(benchmark::State& state) { post_order_and_delivery(state, Target::PostgreSQL, true); }

} // namespace

// UseRealTime reports wall-clock time, so server round trips count, in milliseconds.
BENCHMARK(order_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(order_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(order_postgresql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(delivery_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(delivery_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(delivery_postgresql)->Unit(benchmark::kMillisecond)->UseRealTime();
