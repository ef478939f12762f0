// Baseline of the database component: one indexed read by key from a table
// of 10,000 goods, and one single-row insert in its own transaction.
//   db_bench                     SQLite only (MariaDB cases are skipped)
//   eval "$(scripts/test-db-server start build/mariadb)"; db_bench   both
#include "bench/bench_support.h"
#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::db::Database;
using platform::db::RecordSet;

enum class Target { SQLite, MariaDB };

constexpr int goods_count = 10000;

// Every number has the same width, for example i=42 gives "G100042" and i=9999 gives "G109999", so
// the unique index on [编号] holds exactly goods_count keys.
std::string goods_number(int i) { return "G" + std::to_string(100000 + i); }

// A fresh database with the goods table, made once per engine and removed
// when the program ends.
class BenchShop {
public:
    // Any failed step sets `error` and returns at once. Every case then skips with that text
    // instead of timing against a half-made table.
    explicit BenchShop(Target target) {
        std::string text;
        if (target == Target::SQLite) {
            std::string pattern = (std::filesystem::temp_directory_path() / "retail-bench-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                error = "cannot make a temporary folder";
                return;
            }
            folder_ = pattern;
            text = "DRIVER={SQLite3};Database=" + folder_ + "/bench.db;Timeout=30000;";
        } else {
            server_text_ = bench::mariadb_server_text();
            if (server_text_.empty()) {
                error = bench::no_server_port;
                return;
            }
            const std::string name = bench::create_server_database(server_text_, "bench", error);
            if (name.empty()) return;
            database_name_ = name;
            text = server_text_ + "DATABASE=" + name + ";";
        }
        if (!db.open(text)) {
            error = db.last_error();
            return;
        }
        // The engines spell the growing key differently: SQLite uses autoincrement, MariaDB uses
        // auto_increment.
        std::string id = target == Target::SQLite ? "[ID] integer primary key autoincrement"
                                                  : "[ID] integer primary key auto_increment";
        bool ok = db.execute("create table [货品] (" + id + ", [编号] varchar(20), [名称] varchar(50), [单价] decimal(18,2))") &&
                  db.execute("create unique index [货品_编号] on [货品] ([编号])") &&
                  db.execute("create table [流水] (" + id + ", [编号] varchar(20), [金额] decimal(18,2))") && db.begin();
        // All 10,000 rows go in under the single begin() above, with one commit at the end. Prices
        // cycle through i % 500, so i=1234 is priced "234.5".
        for (int i = 0; ok && i < goods_count; ++i)
            ok = db.execute("insert into [货品] ([编号],[名称],[单价]) values (" + db.literal(goods_number(i)) + "," +
                            db.literal("货品" + std::to_string(i)) + "," + db.literal(std::to_string(i % 500) + ".5") + ")");
        ok = ok && db.commit();
        // A failure with no driver text still leaves a non-empty error, so the cases skip rather
        // than run on an empty table.
        if (!ok) error = db.last_error().empty() ? "cannot fill the goods table" : db.last_error();
    }

    ~BenchShop() {
        db.close();
        // The connection is closed first, then the server database is dropped and the SQLite
        // folder with its bench.db is removed.
        bench::drop_server_database(server_text_, database_name_);
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }

    Database db;
    std::string error;

private:
    std::string folder_, server_text_, database_name_;
};

// One shop per engine is built on first use and then shared by both cases. A shop whose set-up
// failed is kept too, so later cases report the same error without building again.
BenchShop& shop(Target target) {
    static std::unique_ptr<BenchShop> shops[2];
    auto& s = shops[static_cast<int>(target)];
    if (!s) s = std::make_unique<BenchShop>(target);
    return *s;
}

void select_by_key(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 10,000, so the keys step through all 10,000 goods before one
        // repeats. For example, 0 becomes 7919, then 5838, which is 15838 mod 10000.
        i = (i + 7919) % goods_count;
        RecordSet rs = s.db.query("select [ID],[名称],[单价] from [货品] where [编号]=" + s.db.literal(goods_number(i)));
        if (rs.row_count() != 1) {
            state.SkipWithError("the goods row was not found");
            break;
        }
        // Column 2 is [名称]. Reading it makes each iteration fetch the row's data and not only run
        // the query.
        benchmark::DoNotOptimize(rs.text(2));
    }
}

void insert_in_transaction(benchmark::State& state, Target target) {
    BenchShop& s = shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        // Each iteration pays for its own begin, insert and commit. The rows pile up in [流水] for
        // as long as the program runs.
        if (!s.db.begin() || !s.db.execute("insert into [流水] ([编号],[金额]) values ('G100001','12.50')") ||
            !s.db.commit()) {
            state.SkipWithError(s.db.last_error().c_str());
            break;
        }
    }
}

// With no server reachable, the mariadb captures skip with the shop's error while the sqlite ones
// still run.
BENCHMARK_CAPTURE(select_by_key, sqlite, Target::SQLite);
BENCHMARK_CAPTURE(select_by_key, mariadb, Target::MariaDB);
BENCHMARK_CAPTURE(insert_in_transaction, sqlite, Target::SQLite);
BENCHMARK_CAPTURE(insert_in_transaction, mariadb, Target::MariaDB);

} // namespace

BENCHMARK_MAIN();
