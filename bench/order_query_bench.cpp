// The sales order windows on the large shop (1,000,000 order lines at scale
// 1, a processed delivery with its stock-out and checkout for every tenth
// order): one order's tracking (every page of its chain), a month's audit
// list, one delivery shown and audited, and a month's deliveries audited
// in one batch, and a keyword that no order holds searched in 订单状况查询
// over every order of the shop (its lines asked once for the whole range);
// the first page of a late month's orders (订单状况查询) and that month's
// deliveries (毛利审核) with no keyword, a salesperson's first page of the
// year's checkouts (业务员业绩查询) and one customer's quotations of one goods
// (客户历史报价): the shop's numbers rise with its dates, so a list that
// walks the number index reads the whole earlier history. SQLite, MariaDB
// and PostgreSQL. Counter `statements`: what one run sends; `deliveries`: a
// batch's size; `orders`: the orders of the range; `rows`: the rows listed.
//   order_query_bench                              SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
//   RETAIL_BENCH_SCALE=0.1 order_query_bench      a smaller shop (default 1)
//   RETAIL_BENCH_KEEP=/var/tmp/shops order_query_bench
//                                                  the shops kept there (and on the
//                                                  servers) for the next run
#include "bench/bench_support.h"
#include "common/datetime.h"
#include "db/demo_shop.h"
#include "db/row_writer.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/queries/gross_profit.h"
#include "saleslib/queries/ui/customer_windows.h"
#include "saleslib/queries/ui/gross_profit_audit_window.h"
#include "saleslib/queries/ui/order_tracking_window.h"
#include "saleslib/queries/ui/order_windows.h"

#include <QDateEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

using bench::Target;

// The salesperson of every fourth checkout, and the customer whose
// quotations 客户历史报价 reads.
const char* const salesperson = "业务员1";
const char* const quoted_customer = "KH10007";
const char* const quoted_goods = "L0000050";

// The large shop with its deliveries under the administrator, who may audit;
// kept for the next run under RETAIL_BENCH_KEEP (the audits only stamp
// figures the next run stamps again). Its checkouts have four salespeople,
// and 1,000 customers have 10 quotations each of 10 lines (100,000 lines at
// scale 1), numbered and dated as they were made.
struct OrderShop : bench::BenchFolder {
    explicit OrderShop(Target target, double scale = bench::bench_scale(1))
        : bench::BenchFolder(target,
                             std::string("orders_rising_") + bench::target_name(target) + "_scale" +
                                 std::to_string(std::llround(scale * 1000)),
                             db::administrator_login, db::administrator_role, true) {
        lines = static_cast<double>(db::large_shop_size(scale).order_lines);
        if (!error.empty() || reused || !build_large_shop(scale)) return;
        const auto start = std::chrono::steady_clock::now();
        const db::Result loaded = db::load_large_shop_deliveries(db, scale);
        if (!loaded.ok) {
            error = loaded.error;
            return;
        }
        for (int i = 0; i < 4; ++i)
            if (!db.execute("update [客户结帐] set [业务员]=" + db.literal("业务员" + std::to_string(i + 1)) +
                            " where [ID]%4=" + std::to_string(i))) {
                error = db.last_error();
                return;
            }
        const long long quotations = std::max(10LL, std::llround(10000 * scale));
        {
            db::RowWriter headers(db, "list_baojia", {"销售报价单编号", "客户编号", "报价日期", "状态"});
            db::RowWriter quoted(db, "list_baojia_grd", {"销售报价单编号", "商品编号", "单价"});
            for (long long q = 0; q < quotations; ++q) {
                const std::string number = "BJ250101" + std::to_string(1000000 + q);
                const int day = static_cast<int>(q * 150 / quotations);
                const std::string date = "2025-" + std::string(day / 30 < 9 ? "0" : "") + std::to_string(day / 30 + 1) +
                                         "-" + std::string(day % 28 < 9 ? "0" : "") + std::to_string(day % 28 + 1);
                if (!headers.add({db::text(number), db::text("KH" + std::to_string(10000 + q % 1000)), db::text(date),
                                  db::text("已确认")})) {
                    error = headers.error();
                    return;
                }
                for (long long l = 0; l < 10; ++l)
                    if (!quoted.add({db::text(number),
                                     db::text("L" + std::to_string(10000000 + (q * 7 + l) % 100 + 1).substr(1)),
                                     db::fixed(10 + l, 3)})) {
                        error = quoted.error();
                        return;
                    }
            }
            if (!headers.flush() || !quoted.flush()) {
                error = headers.error().empty() ? quoted.error() : headers.error();
                return;
            }
        }
        if (!analyse_tables()) return;
        build_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!mark_finished()) error = "cannot mark the kept shop finished";
    }
    double lines = 0;
};

OrderShop& shop(Target target) {
    static OrderShop* shops[bench::target_count] = {};
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = &bench::keep_folder(std::make_unique<OrderShop>(target));
    s->use();
    return *s;
}

// The 11th order, of the first day, with a delivery (every tenth order has one).
const char* const tracked_order = "DH250101000011";
const char* const audited_delivery = "SH250101000002";

void tracking(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::OrderTrackingWindow window(s.db);
    window.date("日期框1")->setDate(QDate(2025, 1, 1));
    window.date("日期框2")->setDate(QDate(2025, 1, 1));
    window.search();
    platform::ui::ListModel& list = window.main_list();
    int row = -1;
    for (int r = 0; r < list.row_count(); ++r)
        if (list.cell(r, "销售订货单编号") == tracked_order) row = r;
    if (row < 0) {
        state.SkipWithError("the order is not listed");
        return;
    }
    list.set_current_row(row);
    platform::db::StatementCapture capture;
    long long round_trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        capture.clear();
        const long long before = s.db.statement_count();
        state.ResumeTiming();
        window.follow_chain();
        round_trips = s.db.statement_count() - before;
        if (window.text("销售送货单编号") != audited_delivery) {
            state.SkipWithError("the chain was not followed");
            break;
        }
    }
    state.counters["statements"] = static_cast<double>(capture.statements().size());
    // The statements and the catalogue reads, each a round trip.
    state.counters["round_trips"] = static_cast<double>(round_trips);
    state.counters["lines"] = s.lines;
    state.counters["build_s"] = s.build_seconds;
}

// Times `read` on the wall clock, the statements of one read counted; the
// case stops with `wrong` when `right` says the read went wrong.
template <class Read, class Right> void time_reads(benchmark::State& state, Read read, Right right, const char* wrong) {
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        capture.clear();
        state.ResumeTiming();
        read();
        if (!right()) {
            state.SkipWithError(wrong);
            break;
        }
    }
    state.counters["statements"] = static_cast<double>(capture.statements().size());
}

// 毛利审核's list of the deliveries between two days.
void list_deliveries(benchmark::State& state, Target target, const QDate& from, const QDate& to) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::GrossProfitAuditWindow window(s.db);
    window.date("日期1")->setDate(from);
    window.date("日期2")->setDate(to);
    time_reads(
        state, [&] { window.search(); }, [&] { return window.main_list().row_count() != 0; }, "no delivery listed");
    state.counters["deliveries"] = window.main_list().row_count();
}

void audit_month_list(benchmark::State& state, Target target) {
    list_deliveries(state, target, QDate(2025, 2, 1), QDate(2025, 2, 28));
}

void audit_one(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::GrossProfitAuditWindow window(s.db);
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        capture.clear();
        state.ResumeTiming();
        window.show_delivery(audited_delivery);
        if (saleslib::audit_delivery(s.db, audited_delivery) != saleslib::AuditResult::audited) {
            state.SkipWithError("the audit failed");
            break;
        }
    }
    state.counters["statements"] = static_cast<double>(capture.statements().size());
}

void audit_month_batch(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::vector<std::string> month;
    platform::db::RecordSet rows = s.db.query(
        "select [销售送货单编号] from [销售送货] where [送货日期]>='2025-02-01' and [送货日期]<'2025-03-01'");
    for (bool more = rows.first(); more; more = rows.next()) month.push_back(rows.text(1));
    rows.close();
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        capture.clear();
        state.ResumeTiming();
        if (saleslib::audit_deliveries(s.db, month) != saleslib::AuditResult::audited) {
            state.SkipWithError("the batch audit failed");
            break;
        }
    }
    state.counters["statements"] = static_cast<double>(capture.statements().size());
    state.counters["deliveries"] = static_cast<double>(month.size());
}

void keyword_nowhere(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::OrderStatusWindow window(s.db);
    window.date("日期框1")->setDate(QDate(2024, 1, 1));
    window.date("日期框2")->setDate(QDate(2026, 12, 31));
    window.set_text("关键字", "没有的货");
    time_reads(
        state, [&] { window.search(); }, [&] { return window.main_list().row_count() == 0; }, "an order was found");
    state.counters["orders"] = static_cast<double>(db::large_shop_size(bench::bench_scale(1)).orders);
}

// The first page of April's orders in 订单状况查询, no keyword: April is the
// fourth of the shop's five months, the earlier three before it in number
// order.
void month_orders(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::OrderStatusWindow window(s.db);
    window.date("日期框1")->setDate(QDate(2025, 4, 1));
    window.date("日期框2")->setDate(QDate(2025, 4, 30));
    window.set_text("关键字", "");
    time_reads(state, [&] { window.search(); }, [&] { return window.main_list().row_count() != 0; }, "no order listed");
    state.counters["rows"] = window.main_list().row_count();
}

// April's deliveries in 毛利审核.
void month_deliveries(benchmark::State& state, Target target) {
    list_deliveries(state, target, QDate(2025, 4, 1), QDate(2025, 4, 30));
}

// 业务员业绩查询 for the year, one salesperson of four: its totals and its
// first page of checkouts.
void salesperson_year(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::SalespersonPerformanceWindow window(s.db);
    window.set_today(common::DateTime{2025, 6, 15});
    window.set_text("业务员", salesperson);
    window.date("日期1")->setDate(QDate(2025, 1, 1));
    window.date("日期2")->setDate(QDate(2025, 12, 31));
    time_reads(
        state, [&] { window.query(); }, [&] { return window.main_list().row_count() != 0; }, "no checkout listed");
    state.counters["rows"] = window.main_list().row_count();
}

// 客户历史报价: one customer's quotations of one goods.
void quote_history(benchmark::State& state, Target target) {
    OrderShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    saleslib::CustomerQuoteHistoryWindow window(s.db, quoted_customer, quoted_goods);
    time_reads(
        state, [&] { window.query(); }, [&] { return window.grid("报价").row_count() != 0; }, "no quotation listed");
    state.counters["rows"] = window.grid("报价").row_count();
}

// Every case waits on the database: timed on the wall clock.
BENCHMARK_CAPTURE(tracking, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_list, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_one, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_batch, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(keyword_nowhere, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_orders, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_deliveries, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(salesperson_year, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(quote_history, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(tracking, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_list, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_one, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_batch, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(keyword_nowhere, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_orders, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_deliveries, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(salesperson_year, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(quote_history, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(tracking, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_list, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_one, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(audit_month_batch, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(keyword_nowhere, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_orders, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(month_deliveries, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(salesperson_year, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(quote_history, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
