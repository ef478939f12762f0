// The till's administration on a shop with many checkouts: the configured
// list engine filling a 10,000-row list (all of a day's settled sales, and
// a keyword found only in the lines, which runs all three searches), and a
// shift hand-over of 1,000 checkouts into the customer ledger.
//   admin_bench                     SQLite only (MariaDB cases are skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; admin_bench   both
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
        if (!filled.ok) error = filled.error;
    }

    // Puts every checkout of the hand-over back to "not carried".
    bool reset_hand_over() {
        return db.execute("delete from [jcb_sk]") &&
               db.execute("update [客户结帐] set [结存状态]='未结存' where [操作员]=" +
                          db.literal(db::cashier_login)) &&
               db.execute("update [客户结帐_skxm] set [结转状态]=''") &&
               db.execute("update [客户结帐_sk] set [结转状态]=''");
    }

    common::DateTime today = common::now_local();

private:
    // 10,000 settled sales of today (one line each, the last one's goods
    // named uniquely); the first 1,000 are the cashier's, not carried, with
    // a receivable item and a receipt each, spread over 100 customers.
    std::string fill() {
        const std::string date = common::sql_date_text(today);
        db::RowWriter heads(db, "客户结帐",
                            {"客户结帐单编号", "状态", "结存状态", "结帐类型", "结帐日期", "结帐时间", "客户编号",
                             "客户名称", "货单编号", "结帐方式", "操作员", "应收帐款"});
        db::RowWriter lines(db, "客户结帐明细", {"客户结帐单编号", "商品编号", "商品名称", "数量", "金额"});
        db::RowWriter items(db, "客户结帐_skxm", {"客户结帐单编号", "应收款项", "应收金额", "结转状态"});
        db::RowWriter receipts(db, "客户结帐_sk", {"客户结帐单编号", "收款日期", "收款金额", "收付方式", "结转状态"});
        for (int i = 0; i < listed_checkouts; ++i) {
            const std::string number = "JZ" + std::to_string(100000 + i);
            const bool handed_over = i < handed_over_checkouts;
            const std::string customer = "C" + std::to_string(i % 100);
            heads.add({db::text(number), db::text("已结帐"), db::text(handed_over ? "未结存" : "已结存"),
                       db::text("销售商品"), db::text(date), db::text("10:00:00"), db::text(customer),
                       db::text("客户" + customer), db::text("SH" + std::to_string(i)), db::text("现金"),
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

void hand_over(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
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
    state.counters["checkouts"] = carried;
}

void list_10000_sqlite(benchmark::State& state) { fill_list(state, Target::SQLite, ""); }
void list_10000_mariadb(benchmark::State& state) { fill_list(state, Target::MariaDB, ""); }
void list_line_keyword_sqlite(benchmark::State& state) { fill_list(state, Target::SQLite, "独一无二"); }
void list_line_keyword_mariadb(benchmark::State& state) { fill_list(state, Target::MariaDB, "独一无二"); }
void hand_over_1000_sqlite(benchmark::State& state) { hand_over(state, Target::SQLite); }
void hand_over_1000_mariadb(benchmark::State& state) { hand_over(state, Target::MariaDB); }

} // namespace

BENCHMARK(list_10000_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(list_10000_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(list_line_keyword_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(list_line_keyword_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hand_over_1000_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(hand_over_1000_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
