// The till's administration on a shop with many checkouts: the configured
// list engine filling a 10,000-row list (all of a day's settled sales, and
// a keyword found only in the lines, which runs both searches), and a
// shift hand-over of 1,000 checkouts of the walk-in customer into the
// customer ledger on top of 0, 10,000 and 100,000 earlier ledger rows of
// that customer (argument `earlier_rows`), as a shop's history grows; and
// the whole hand-over (the totals of the box, then the carry) of the same
// shift on top of 0, 100,000 and 1,000,000 earlier checkouts, each with its
// receipt, most of them the same cashier's and carried long ago (argument
// `earlier_checkouts`): the goal is a hand-over as quick as on an empty
// history. SQLite, MariaDB and PostgreSQL.
//   admin_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
#include "bench/bench_support.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/list_query.h"
#include "db/installation_data.h"
#include "db/row_writer.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/ui/core/list_model.h"
#include "till/admin/hand_over.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::db::Database;

using bench::Target;

constexpr int listed_checkouts = 10000;
constexpr int handed_over_checkouts = 1000;

// The installed schema with the checkouts of fill(); made once per engine.
class BenchShop : public bench::BenchFolder {
public:
    explicit BenchShop(Target target) : bench::BenchFolder(target, std::string("admin_") + bench::target_name(target)) {
        if (!error.empty() || !install()) return;
        const db::Result filled = db::run_in_transaction(db, [this] { return fill(); });
        if (!filled.ok) {
            error = filled.error;
            return;
        }
        // Analysed once loaded, as the sale benches' large shop: the first
        // case on a server would otherwise read by the empty tables' figures.
        analyse_tables();
    }

    // Puts every checkout of the hand-over back to "not carried" and takes
    // its ledger rows away; the earlier rows and checkouts stay.
    bool reset_hand_over() {
        // The shift's numbers, from the prefix up to the next letter.
        const std::string shift = "[客户结帐单编号]>=" + db.literal(handed_over_prefix) + " and [客户结帐单编号]<" +
                                  db.literal(std::string(1, static_cast<char>(handed_over_prefix[0] + 1)));
        return db.execute("delete from [jcb_sk] where [结帐单编号] like " + db.literal(handed_over_prefix + "%")) &&
               db.execute("update [客户结帐] set [结存状态]='未结存' where [操作员]=" + db.literal(db::cashier_login) +
                          " and " + shift) &&
               db.execute("update [客户结帐_skxm] set [结转状态]='' where " + shift) &&
               db.execute("update [客户结帐_sk] set [结转状态]='' where " + shift);
    }

    // The ledger holds `rows` earlier rows of the walk-in customer (a sale
    // and its receipt, day after day, with their running balance) and
    // nothing else.
    bool hold_earlier_ledger(long long rows) {
        if (rows == earlier_rows_) return true;
        const db::Result made = db::run_in_transaction(db, [&]() -> std::string {
            if (!db.execute("delete from [jcb_sk]")) return db.last_error();
            db::RowWriter ledger(db, "jcb_sk",
                                 {"客户编号", "客户名称", "结帐日期", "结帐单编号", "结帐类型", "结帐方式", "上期余款",
                                  "应收帐款", "实收帐款", "应付帐款", "实付帐款", "结存余款"});
            for (long long row = 0; row < rows; ++row) {
                const bool receivable = row % 2 == 0;
                const common::DateTime day = common::add_days(today, -1 - static_cast<int>(row / 20));
                ledger.add({db::text(db::walk_in_customer_number), db::text(db::walk_in_customer_name),
                            db::text(common::sql_date_text(day)), db::text("QC" + std::to_string(100000 + row / 2)),
                            db::text(receivable ? "销售货款" : "销售商品"), db::text("现金"),
                            db::fixed(receivable ? 0 : 12.5, 2), db::fixed(receivable ? 12.5 : 0, 2),
                            db::fixed(receivable ? 0 : 12.5, 2), db::fixed(0, 2), db::fixed(0, 2),
                            db::fixed(receivable ? 12.5 : 0, 2)});
            }
            return ledger.flush() ? std::string() : ledger.error();
        });
        if (!made.ok) {
            error = made.error;
            return false;
        }
        earlier_rows_ = rows;
        return analyse_tables();
    }

    // 客户结帐 holds `rows` earlier checkouts besides the listed ones, on
    // the days before today: three in four the cashier's, carried, the
    // others another cashier's; sales and a return in every ten, each with
    // its receipt or payment. Only grows: the cases run from few to many.
    bool hold_earlier_checkouts(long long rows) {
        if (rows <= earlier_checkouts_) return true;
        const db::Result made = db::run_in_transaction(db, [&]() -> std::string {
            db::RowWriter heads(db, "客户结帐",
                                {"客户结帐单编号", "状态", "结存状态", "结帐类型", "结帐日期", "结帐时间", "客户编号",
                                 "客户名称", "货单编号", "结帐方式", "操作员", "应收帐款"});
            db::RowWriter receipts(db, "客户结帐_sk",
                                   {"客户结帐单编号", "收款日期", "收款金额", "收付方式", "结转状态"});
            db::RowWriter payments(db, "客户结帐_tk",
                                   {"客户结帐单编号", "付款日期", "付款金额", "收付方式", "结转状态"});
            for (long long i = earlier_checkouts_; i < rows; ++i) {
                const std::string number = "QJ" + std::to_string(10000000 + i);
                const std::string date = common::sql_date_text(common::add_days(today, -1 - static_cast<int>(i / 500)));
                const bool ours = i % 4 != 3;
                const bool sale = i % 10 != 9;
                if (!heads.add({db::text(number), db::text("已结帐"), db::text("已结存"),
                                db::text(sale ? "销售商品" : "销售退货"), db::text(date), db::text("09:00:00"),
                                db::text(db::walk_in_customer_number), db::text(db::walk_in_customer_name),
                                db::text("QS" + std::to_string(i)), db::text("现金"),
                                db::text(ours ? db::cashier_login : "别人"), db::fixed(12.5, 2)}))
                    return heads.error();
                db::RowWriter& money = sale ? receipts : payments;
                if (!money.add(
                        {db::text(number), db::text(date), db::fixed(12.5, 2), db::text("现金"), db::text("已结转")}))
                    return money.error();
            }
            for (db::RowWriter* writer : {&heads, &receipts, &payments})
                if (!writer->flush()) return writer->error();
            return {};
        });
        if (!made.ok) {
            error = made.error;
            return false;
        }
        earlier_checkouts_ = rows;
        // What a server's own statistics would know of a shop with such a
        // history, and what a SQLite file knows once analysed: with them
        // SQLite weighs the history against the shift.
        if (target == Target::SQLite && !db.execute("ANALYZE")) {
            error = db.last_error();
            return false;
        }
        return analyse_tables();
    }

    common::DateTime today = common::now_local();
    const std::string handed_over_prefix = "JZ";

private:
    long long earlier_rows_ = 0;
    long long earlier_checkouts_ = 0;

    // 10,000 settled sales of today (one line each, the last one's goods
    // named uniquely); the first 1,000 are the cashier's, not carried, with
    // a receivable item and a receipt each, all of the walk-in customer; the
    // others are spread over 100 customers.
    std::string fill() {
        const std::string date = common::sql_date_text(today);
        db::RowWriter heads(db, "客户结帐",
                            {"客户结帐单编号", "状态", "结存状态", "结帐类型", "结帐日期", "结帐时间", "客户编号",
                             "客户名称", "货单编号", "结帐方式", "操作员", "应收帐款"});
        db::RowWriter lines(db, "客户结帐明细", {"客户结帐单编号", "商品编号", "商品名称", "数量", "金额"});
        db::RowWriter items(db, "客户结帐_skxm", {"客户结帐单编号", "应收款项", "应收金额", "结转状态"});
        db::RowWriter receipts(db, "客户结帐_sk", {"客户结帐单编号", "收款日期", "收款金额", "收付方式", "结转状态"});
        for (int i = 0; i < listed_checkouts; ++i) {
            const std::string number = handed_over_prefix + std::to_string(100000 + i);
            const bool handed_over = i < handed_over_checkouts;
            const std::string customer =
                handed_over ? std::string(db::walk_in_customer_number) : "C" + std::to_string(i % 100);
            const std::string name = handed_over ? std::string(db::walk_in_customer_name) : "客户" + customer;
            heads.add({db::text(number), db::text("已结帐"), db::text(handed_over ? "未结存" : "已结存"),
                       db::text("销售商品"), db::text(date), db::text("10:00:00"), db::text(customer), db::text(name),
                       db::text("SH" + std::to_string(i)), db::text("现金"),
                       db::text(handed_over ? db::cashier_login : "别人"), db::fixed(12.5, 2)});
            const std::string goods = i == listed_checkouts - 1 ? "独一无二的商品" : "矿泉水";
            lines.add({db::text(number), db::text("G" + std::to_string(i % 500)), db::text(goods), db::fixed(1, 5),
                       db::fixed(12.5, 2)});
            if (handed_over) {
                items.add({db::text(number), db::text("销售货款"), db::fixed(12.5, 2), db::text("")});
                receipts.add({db::text(number), db::text(date), db::fixed(12.5, 2), db::text("现金"), db::text("")});
            }
        }
        for (db::RowWriter* writer : {&heads, &lines, &items, &receipts})
            if (!writer->flush()) return writer->error();
        return {};
    }
};

BenchShop& shop(Target target) {
    static BenchShop* shops[bench::target_count] = {};
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = &bench::keep_folder(std::make_unique<BenchShop>(target));
    s->use();
    return *s;
}

void fill_list(benchmark::State& state, Target target, const std::string& keyword) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    platform::ui::ListModel list;
    int rows = 0;
    for (auto _ : state) {
        common::ConfiguredListRequest request;
        request.form_name = "客户结帐";
        request.from = s.today;
        request.to = s.today;
        request.keyword = keyword;
        request.status_column = "状态";
        request.status_value = "已结帐";
        request.role = "管理员";
        rows = common::load_configured_list(s.db, list, request).rows;
    }
    state.counters["rows"] = rows;
}

void list_10000(benchmark::State& state, Target target) { fill_list(state, target, ""); }
void list_line_keyword(benchmark::State& state, Target target) { fill_list(state, target, "独一无二"); }

// Argument: the earlier ledger rows of the walk-in customer.
void hand_over(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    if (!s.hold_earlier_ledger(state.range(0))) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int carried = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.reset_hand_over()) {
            state.SkipWithError(s.db.last_error().c_str());
            break;
        }
        state.ResumeTiming();
        carried = till::carry_forward_checkouts(s.db, "客户结帐", db::cashier_login).checkouts;
    }
    if (carried != handed_over_checkouts) state.SkipWithError("not every checkout was carried");
    state.counters["checkouts"] = carried;
}

// Argument: the earlier checkouts. The box's totals and the carry of the
// shift, as the hand-over command runs them, on an empty ledger.
void whole_hand_over(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    if (!s.hold_earlier_ledger(0) || !s.hold_earlier_checkouts(state.range(0))) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int carried = 0;
    double sales = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.reset_hand_over()) {
            state.SkipWithError(s.db.last_error().c_str());
            break;
        }
        state.ResumeTiming();
        const till::ShiftTotals totals = till::read_shift_totals(s.db, db::cashier_login);
        benchmark::DoNotOptimize(till::hand_over_text(totals, db::cashier_login, s.today));
        sales = totals.销售金额;
        carried = till::carry_forward_checkouts(s.db, "客户结帐", db::cashier_login).checkouts;
    }
    if (carried != handed_over_checkouts) state.SkipWithError("not every checkout was carried");
    if (sales != 12.5 * handed_over_checkouts) state.SkipWithError("the totals are not the shift's");
    state.counters["checkouts"] = carried;
}

// From an empty history to a million earlier checkouts; building the
// million takes minutes on a server, so it is handed over once.
void earlier_checkouts(benchmark::internal::Benchmark* bench) {
    bench->ArgName("earlier_checkouts")
        ->Arg(0)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}
void million_earlier_checkouts(benchmark::internal::Benchmark* bench) {
    bench->ArgName("earlier_checkouts")->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

// A hand-over carries 2,000 money rows: on 0 and 10,000 earlier rows it
// runs three times; on 100,000, which may take minutes, once.
void few_earlier_rows(benchmark::internal::Benchmark* bench) {
    bench->ArgName("earlier_rows")->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
void many_earlier_rows(benchmark::internal::Benchmark* bench) {
    bench->ArgName("earlier_rows")->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

} // namespace

BENCHMARK_CAPTURE(list_10000, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(list_10000, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(list_10000, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(list_line_keyword, sqlite, Target::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(list_line_keyword, mariadb, Target::MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(list_line_keyword, postgresql, Target::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(hand_over, sqlite, Target::SQLite)->Apply(few_earlier_rows);
BENCHMARK_CAPTURE(hand_over, sqlite, Target::SQLite)->Apply(many_earlier_rows);
BENCHMARK_CAPTURE(hand_over, mariadb, Target::MariaDB)->Apply(few_earlier_rows);
BENCHMARK_CAPTURE(hand_over, mariadb, Target::MariaDB)->Apply(many_earlier_rows);
BENCHMARK_CAPTURE(hand_over, postgresql, Target::PostgreSQL)->Apply(few_earlier_rows);
BENCHMARK_CAPTURE(hand_over, postgresql, Target::PostgreSQL)->Apply(many_earlier_rows);
BENCHMARK_CAPTURE(whole_hand_over, sqlite, Target::SQLite)->Apply(earlier_checkouts);
BENCHMARK_CAPTURE(whole_hand_over, sqlite, Target::SQLite)->Apply(million_earlier_checkouts);
BENCHMARK_CAPTURE(whole_hand_over, mariadb, Target::MariaDB)->Apply(earlier_checkouts);
BENCHMARK_CAPTURE(whole_hand_over, mariadb, Target::MariaDB)->Apply(million_earlier_checkouts);
BENCHMARK_CAPTURE(whole_hand_over, postgresql, Target::PostgreSQL)->Apply(earlier_checkouts);
BENCHMARK_CAPTURE(whole_hand_over, postgresql, Target::PostgreSQL)->Apply(million_earlier_checkouts);
