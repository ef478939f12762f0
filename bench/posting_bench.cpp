// Posting a paid 10-line sale (sales order, delivery, stock-out with ten
// stock movements, checkout with its money rows, locks) on the large shop:
// one till on SQLite, MariaDB and PostgreSQL; and 1, 2, 4 and 8 tills
// selling at once (argument: the tills; counter `sales_per_second`: the
// sales of all tills together per second). `tills_<engine>` runs each till
// as a program of its own, as in a shop, that scans each sale's goods by
// their barcodes through the goods entry and pays it through the whole pay
// command with its popup offscreen (bench/cash_till.h), each selling its
// own goods at its own pace for a while after a warm-up until the rate is steady; what a
// cashier waits is reported beside the sales: the pay's latency over all
// tills (`pay_p50_ms`, `pay_p95_ms`, `pay_p99_ms`, `pays`) and each till's
// (`till<N>_p50_ms` ... `till<N>_pays`). `tills_shared_goods_<engine>` the same with every
// sale of every till taking 10 of the same first 20 goods, so that the
// tills wait on each other's stock rows; `tills_posting_mariadb` runs the tills as
// threads on connections of their own that store each paid sale alone
// (store_paid_sale, without the rest of the pay command).
// `pays_shared_goods_<engine>` and `pays_own_goods_<engine>` (1 and 8 tills)
// pay back to back, with no scans between the pays: each sale's ten lines
// are on the screen at once, as the goods entry leaves them, and only the
// whole pay command runs, so that the tills meet at the stock rows as often
// as they can; every till takes 10 of the same 20 goods, or 10 of 20 goods
// of its own. What the shared goods cost is the one beside the other.
// `pays_gift_sales_<engine>` (1 and 8 tills) pays the shared goods back to
// back as `pays_shared_goods_<engine>` does, each till selling to a member
// of its own, with a till gift rule on every second of the 20 goods that
// hands out one of five gift goods every till shares: what the members'
// gifts cost is the one beside the shared goods' case without members.
//   posting_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "bench/cash_till.h"
#include "bench/helper_process.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/pay.h"
#include "till/posting/posting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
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
    // As the payment window leaves a cash payment of the whole total; the
    // pay books the money rows itself.
    screen.payment = {};
    screen.payment.payment_method = "现金";
    screen.payment.receivable_total = screen.payment.tendered_amount = screen.合计金额;
    screen.payment.change_amount = "0.00";
    const double due = platform::text::to_number(screen.合计金额);
    screen.payment.tender = till::Tender{till::PaymentMethod::Cash, due, due};
    screen.payment.payment_confirmed = 1;
}

bool post_sale(till::SaleScreen& screen, Database& db) { return till::store_paid_sale(screen, db).ok; }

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
        if (!post_sale(screen, s.db)) {
            state.SkipWithError("a posting failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int sales_per_round = 5;

// The next sale's first goods in a till's stretch of the goods.
std::size_t next_in_stretch(std::size_t first, std::size_t stretch_start, std::size_t stretch) {
    return stretch_start + (first + lines_per_sale - stretch_start) % stretch;
}

// Runs a round of every till at once per iteration (`round` answers whether
// every sale of it was stored) and counts the sales of all tills per second.
template <class Round> void time_rounds(benchmark::State& state, int till_count, Round round) {
    long long sales = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool stored = round();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!stored) {
            state.SkipWithError("a sale could not be stored");
            break;
        }
        sales += static_cast<long long>(till_count) * sales_per_round;
    }
    state.counters["sales_per_second"] = seconds > 0 ? static_cast<double>(sales) / seconds : 0;
}

// Each iteration every till posts `sales_per_round` sales on its own
// connection, from its own stretch of the goods, all tills at once.
void tills_posting_mariadb(benchmark::State& state) {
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
    time_rounds(state, till_count, [&] {
        std::atomic<bool> failed{false};
        std::vector<std::thread> running;
        for (int t = 0; t < till_count; ++t)
            running.emplace_back([&, t] {
                const auto i = static_cast<std::size_t>(t);
                till::SaleScreen screen;
                for (int sale = 0; sale < sales_per_round && !failed; ++sale) {
                    fill_sale(screen, s.goods, next[i]);
                    next[i] = next_in_stretch(next[i], i * stretch, stretch);
                    if (!post_sale(screen, *connections[i])) failed = true;
                }
            });
        for (std::thread& t : running) t.join();
        return !failed;
    });
}

// One till of paying_tills, a program of its own. Arguments: the engine,
// the server database, the program folder, the first goods of its stretch
// and the stretch's length. Says "ready" once it is signed in with a new
// sale on the screen; then at each "run <milliseconds>" it scans and pays
// sales one after the other until that time has passed and says "paid
// <sales>" followed by each pay's time in microseconds, or "failed" when a
// goods was refused or a sale could not be stored. Ends when its input
// closes. A sixth argument "rung_up" puts each sale's lines on the screen
// as the goods entry leaves them instead of scanning them, so that the
// till pays back to back. A seventh argument names the member every sale
// of the till is made to.
int paying_till(const std::vector<std::string>& arguments) {
    if (arguments.size() < 5 || arguments.size() > 7) return 2;
    const bool scans = arguments.size() == 5 || arguments[5] != "rung_up";
    const std::string member = arguments.size() == 7 ? arguments[6] : std::string();
    const Target target = arguments[0] == bench::target_name(Target::PostgreSQL) ? Target::PostgreSQL : Target::MariaDB;
    const std::optional<bench::Server> server = bench::server(target);
    if (!server) return 2;
    ::setenv("RETAIL_HOME", arguments[2].c_str(), 1);
    common::hold_signed_in_user(bench::bench_user(db::cashier_login, db::cashier_role));
    Database db;
    if (!db.open(bench::server_text(target, *server, arguments[1]))) {
        std::cout << "failed " << db.last_error() << std::endl;
        return 1;
    }
    const std::vector<bench::Goods> goods = bench::read_goods(db);
    const auto stretch_start = static_cast<std::size_t>(std::stoul(arguments[3]));
    const auto stretch = static_cast<std::size_t>(std::stoul(arguments[4]));
    if (goods.size() < stretch_start + stretch) {
        std::cout << "failed the shop has too few goods" << std::endl;
        return 1;
    }
    bench::CashTill till(db);
    std::size_t next = stretch_start;
    std::cout << "ready" << std::endl;
    const std::string run = "run ";
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind(run, 0) != 0) continue;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(line.substr(run.size())));
        std::vector<long long> pay_times;
        bool stored = true;
        while (stored && std::chrono::steady_clock::now() < until) {
            if (scans) stored = till.scan(goods, next, lines_per_sale);
            else till.ring_up(goods, next, lines_per_sale);
            if (!member.empty()) {
                till.screen.member_selected = 1;
                till.screen.会员编号 = member;
                till.screen.会员名称 = member;
            }
            next = next_in_stretch(next, stretch_start, stretch);
            if (!stored) break;
            const auto paying = std::chrono::steady_clock::now();
            stored = till.pay();
            const auto paid = std::chrono::steady_clock::now();
            if (stored)
                pay_times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(paid - paying).count());
        }
        if (!stored) {
            std::cout << "failed" << std::endl;
            continue;
        }
        std::string reply = "paid " + std::to_string(pay_times.size());
        for (long long time : pay_times) reply += " " + std::to_string(time);
        std::cout << reply << std::endl;
    }
    return 0;
}

const bench::HelperRegistration paying_till_helper("paying_till", paying_till);

// The goods every till of a shared-goods case sells from.
constexpr std::size_t shared_goods = 20;

// How long the tills sell in each iteration.
constexpr int selling_milliseconds = 2000;

// The warm-up before the timing starts: the tills sell in rounds of
// warm_up_milliseconds until two rounds in a row sell within a tenth of each
// other (at most max_warm_up_rounds), so that connections, caches and the
// servers' buffers are warm, as in a shop that has been open a while. The
// first case of a run meets a cold server: one round was not enough for one
// till, whose rate then tripled when the case ran again.
constexpr int warm_up_milliseconds = 1000;
constexpr int min_warm_up_rounds = 2;
constexpr int max_warm_up_rounds = 10;
constexpr double steady_spread = 0.1;

// The pay times (microseconds) at the quantile, nearest rank, in ms.
double quantile_ms(std::vector<long long> times, double quantile) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    const auto rank = static_cast<std::size_t>(std::ceil(quantile * static_cast<double>(times.size())));
    return static_cast<double>(times[std::min(times.size(), std::max<std::size_t>(rank, 1)) - 1]) / 1000.0;
}

// "paid <sales> <microseconds>...": the sales, with each pay's time added to
// `times`; nullopt for any other reply.
std::optional<long long> read_paid(const std::string& reply, std::vector<long long>& times) {
    std::istringstream words(reply);
    std::string word;
    long long sales = 0;
    if (!(words >> word) || word != "paid" || !(words >> sales)) return std::nullopt;
    for (long long time = 0; words >> time;) times.push_back(time);
    return sales;
}

// How the tills of a case sell.
struct Selling {
    bool shared = false;     // every till from the first shared_goods
    bool scans = true;       // else each sale's lines are rung up and only paid
    std::size_t stretch = 0; // goods of a till's own; 0: an eighth of the shop's
    bool gifts = false;      // each till to a member of its own, the goods with gift rules (GiftSales)
};

// The gift goods every till's gift rules hand out, and the members.
constexpr std::size_t gift_goods = 5;
constexpr int most_tills = 8;
std::string bench_member(int till) { return "BM0" + std::to_string(till + 1); }

// The members and the gift rules of a gift-sales case on the large shop:
// every second of the first shared_goods goods, sold from the main
// warehouse, hands out one of gift_goods goods (the shop's last), with gift
// stock for every sale of the run; a member for each till, whose sales earn
// points. The rules go again when the case ends, so that the other cases'
// sales hand out nothing.
class GiftSales {
public:
    explicit GiftSales(bench::BenchFolder& shop) : db_(shop.db) {
        const std::vector<bench::Goods> goods = bench::read_goods(db_);
        if (goods.size() < shared_goods + gift_goods) {
            error = "the shop has too few goods";
            return;
        }
        const std::string main = db_.literal(db::main_warehouse);
        const std::string goods_table = common::sql_table(common::object_table_name(db_, "商品"));
        const std::string members = common::sql_table(common::object_table_name(db_, "会员"));
        std::vector<std::string> statements{"delete from shop_gift where [商品分仓]=" + main,
                                            "delete from shop_num_zp where [分仓]=" + main,
                                            "delete from " + members + " where [会员编号] like 'BM0%'",
                                            "delete from member_jffs where [分类码]='BMHY'"};
        for (int till = 0; till < most_tills; ++till)
            statements.push_back("insert into " + members +
                                 " ([会员编号],[会员名称],[会员状态],[分类码],[分类名称],[会员等级],[会员积分],"
                                 "[总积分],[减积分],[总消费额],[最新积分后余额],[消费次数],[兑换次数],[返],[信用额度],"
                                 "[限品种]) values (" +
                                 db_.literal(bench_member(till)) + "," + db_.literal(bench_member(till)) +
                                 ",'正常','BMHY','门店会员','普通',0,0,0,0,0,0,0,0,0,'')");
        statements.push_back("insert into member_jffs ([分类码],[分类名称],[会员等级],[消费],[积分],[最低积分],"
                             "[最高积分],[积分后余额累加]) values ('BMHY','门店会员','普通',1,1,0,99999999,'Y')");
        for (std::size_t g = 0; g < gift_goods; ++g) {
            const bench::Goods& gift = goods[goods.size() - 1 - g];
            statements.push_back("insert into shop_num_zp ([商品编号],[分仓],[规格],[条形码],[单位],[数量]) values (" +
                                 db_.literal(gift.number) + "," + main + ",'标准'," + db_.literal(gift.barcode) +
                                 ",'件',1000000)");
        }
        for (std::size_t i = 0; i < shared_goods; i += 2) {
            const bench::Goods& sold = goods[i];
            const bench::Goods& gift = goods[goods.size() - 1 - (i / 2) % gift_goods];
            statements.push_back(
                "insert into shop_gift ([分类码],[分类名称],[商品编号],[商品名称],[商品规格],[商品规格编号],[商品条码],"
                "[商品分仓],[赠品编号],[赠品名称],[分仓],[规格],[规格编号],[条形码],[数量],[销售前台兑换]) select "
                "[分类码],[分类名称],[商品编号],[商品名称],'标准',''," +
                db_.literal(sold.barcode) + "," + main + "," + db_.literal(gift.number) + "," + db_.literal(gift.name) +
                "," + main + ",'标准',''," + db_.literal(gift.barcode) + ",1,'Y' from " + goods_table +
                " where [商品编号]=" + db_.literal(sold.number));
        }
        for (const std::string& statement : statements)
            if (!db_.execute(statement)) {
                error = "the gift sales could not be set up: " + db_.last_error();
                return;
            }
    }
    ~GiftSales() { db_.execute("delete from shop_gift where [商品分仓]=" + db_.literal(db::main_warehouse)); }
    GiftSales(const GiftSales&) = delete;
    GiftSales& operator=(const GiftSales&) = delete;

    std::string error;

private:
    Database& db_;
};

// Each iteration every till sells for selling_milliseconds, all tills at
// once and each at its own pace, as the tills of a shop do; the time runs
// from the word to sell to the last till's answer. Each till sells from its
// own stretch of the goods (an eighth of the shop apart), or when shared
// every till from the first shared_goods.
void paying_tills(benchmark::State& state, Target target, Selling selling) {
    bench::BenchFolder& s = bench::large_shop(target);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int till_count = static_cast<int>(state.range(0));
    const std::size_t apart = s.goods.size() / 8;
    const bool shared = selling.shared;
    const std::size_t stretch = shared ? shared_goods : selling.stretch ? selling.stretch : apart;
    // Stock for every sale of the run: the goods entry refuses goods the
    // warehouse has run out of.
    if (const std::string error = bench::restock(s); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::optional<GiftSales> gift_sales;
    if (selling.gifts) {
        gift_sales.emplace(s);
        if (!gift_sales->error.empty()) {
            state.SkipWithError(gift_sales->error.c_str());
            return;
        }
    }
    std::vector<std::unique_ptr<bench::HelperProcess>> tills;
    for (int t = 0; t < till_count; ++t) {
        std::vector<std::string> arguments{bench::target_name(target), s.database, s.folder,
                                           std::to_string(shared ? 0 : static_cast<std::size_t>(t) * apart),
                                           std::to_string(stretch)};
        arguments.emplace_back(selling.scans ? "scans" : "rung_up");
        if (selling.gifts) arguments.push_back(bench_member(t));
        tills.push_back(std::make_unique<bench::HelperProcess>("paying_till", arguments));
    }
    for (auto& paying : tills) {
        const std::optional<std::string> reply = paying->receive();
        if (reply != "ready") {
            state.SkipWithError(("a till did not start: " + reply.value_or("it ended")).c_str());
            return;
        }
    }
    // All tills at once for `milliseconds`; with `timed` each till's pay
    // times are kept. The sales of all tills, or nullopt when one failed.
    std::vector<std::vector<long long>> pay_times(tills.size());
    // The goods gift issues the tills posted, per sale: how many of the
    // gifts tried were handed out.
    const std::string gift_issues =
        "select count(*) from " + common::sql_table(common::header_table_of_form(s.db, "商品赠品"));
    const double issues_before = s.db.query(gift_issues).number(1);
    long long all_sales = 0;
    const auto sell = [&](int milliseconds, bool timed) -> std::optional<long long> {
        long long sold = 0;
        bool stored = true;
        for (auto& paying : tills) stored = paying->send("run " + std::to_string(milliseconds)) && stored;
        for (std::size_t t = 0; t < tills.size(); ++t) {
            std::vector<long long> times;
            const std::optional<std::string> reply = tills[t]->receive();
            const std::optional<long long> paid = reply ? read_paid(*reply, times) : std::nullopt;
            if (!paid) {
                stored = false;
                continue;
            }
            sold += *paid;
            all_sales += *paid;
            if (timed) pay_times[t].insert(pay_times[t].end(), times.begin(), times.end());
        }
        return stored ? std::optional<long long>(sold) : std::nullopt;
    };
    long long last_round = -1;
    int rounds = 0;
    for (bool steady = false; !steady && rounds < max_warm_up_rounds; ++rounds) {
        const std::optional<long long> sold = sell(warm_up_milliseconds, false);
        if (!sold) {
            state.SkipWithError("a sale of the warm-up could not be stored");
            return;
        }
        steady = rounds + 1 >= min_warm_up_rounds && last_round > 0 &&
                 std::abs(static_cast<double>(*sold - last_round)) <= steady_spread * static_cast<double>(last_round);
        last_round = *sold;
    }
    long long sales = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<long long> sold = sell(selling_milliseconds, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sold) {
            state.SkipWithError("a goods was refused or a sale could not be stored");
            break;
        }
        sales += *sold;
    }
    state.counters["sales_per_second"] = seconds > 0 ? static_cast<double>(sales) / seconds : 0;
    std::vector<long long> all;
    for (std::size_t t = 0; t < pay_times.size(); ++t) {
        const std::string till = "till" + std::to_string(t + 1) + "_";
        state.counters[till + "p50_ms"] = quantile_ms(pay_times[t], 0.50);
        state.counters[till + "p95_ms"] = quantile_ms(pay_times[t], 0.95);
        state.counters[till + "p99_ms"] = quantile_ms(pay_times[t], 0.99);
        state.counters[till + "pays"] = static_cast<double>(pay_times[t].size());
        all.insert(all.end(), pay_times[t].begin(), pay_times[t].end());
    }
    state.counters["pay_p50_ms"] = quantile_ms(all, 0.50);
    state.counters["pay_p95_ms"] = quantile_ms(all, 0.95);
    state.counters["pay_p99_ms"] = quantile_ms(all, 0.99);
    state.counters["pays"] = static_cast<double>(all.size());
    state.counters["warm_up_rounds"] = rounds;
    if (selling.gifts && all_sales > 0)
        state.counters["gift_issues_per_sale"] =
            (s.db.query(gift_issues).number(1) - issues_before) / static_cast<double>(all_sales);
}

void tills_mariadb(benchmark::State& state) { paying_tills(state, Target::MariaDB, {}); }
void tills_postgresql(benchmark::State& state) { paying_tills(state, Target::PostgreSQL, {}); }
void tills_shared_goods_mariadb(benchmark::State& state) { paying_tills(state, Target::MariaDB, {.shared = true}); }
void tills_shared_goods_postgresql(benchmark::State& state) {
    paying_tills(state, Target::PostgreSQL, {.shared = true});
}
// Back to back, the same 20 goods or 20 goods of each till's own.
constexpr Selling shared_back_to_back{.shared = true, .scans = false};
constexpr Selling own_back_to_back{.shared = false, .scans = false, .stretch = shared_goods};
void pays_shared_goods_mariadb(benchmark::State& state) { paying_tills(state, Target::MariaDB, shared_back_to_back); }
void pays_shared_goods_postgresql(benchmark::State& state) {
    paying_tills(state, Target::PostgreSQL, shared_back_to_back);
}
void pays_own_goods_mariadb(benchmark::State& state) { paying_tills(state, Target::MariaDB, own_back_to_back); }
void pays_own_goods_postgresql(benchmark::State& state) { paying_tills(state, Target::PostgreSQL, own_back_to_back); }
// Back to back, the same 20 goods, each till to a member of its own, half
// the goods handing out gifts.
constexpr Selling gifts_back_to_back{.shared = true, .scans = false, .gifts = true};
void pays_gift_sales_mariadb(benchmark::State& state) { paying_tills(state, Target::MariaDB, gifts_back_to_back); }
void pays_gift_sales_postgresql(benchmark::State& state) {
    paying_tills(state, Target::PostgreSQL, gifts_back_to_back);
}

void posting_sqlite(benchmark::State& state) { post_ten_line_sale(state, Target::SQLite); }
void posting_mariadb(benchmark::State& state) { post_ten_line_sale(state, Target::MariaDB); }
void posting_postgresql(benchmark::State& state) { post_ten_line_sale(state, Target::PostgreSQL); }

// 1, 2, 4 and 8 tills, each long enough for their sales to overlap.
void for_each_till_count(benchmark::internal::Benchmark* bench) {
    bench->ArgName("tills")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// 1, 2, 4 and 8 tills, each selling for three windows.
void for_each_selling_till_count(benchmark::internal::Benchmark* bench) {
    bench->ArgName("tills")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// One till and eight, each selling for three windows.
void for_one_and_eight_tills(benchmark::internal::Benchmark* bench) {
    bench->ArgName("tills")->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(posting_sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_mariadb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(posting_postgresql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tills_mariadb)->Apply(for_each_selling_till_count);
BENCHMARK(tills_postgresql)->Apply(for_each_selling_till_count);
BENCHMARK(tills_shared_goods_mariadb)->Apply(for_each_selling_till_count);
BENCHMARK(tills_shared_goods_postgresql)->Apply(for_each_selling_till_count);
BENCHMARK(tills_posting_mariadb)->Apply(for_each_till_count);
BENCHMARK(pays_shared_goods_mariadb)->Apply(for_one_and_eight_tills);
BENCHMARK(pays_own_goods_mariadb)->Apply(for_one_and_eight_tills);
BENCHMARK(pays_shared_goods_postgresql)->Apply(for_one_and_eight_tills);
BENCHMARK(pays_own_goods_postgresql)->Apply(for_one_and_eight_tills);
BENCHMARK(pays_gift_sales_mariadb)->Apply(for_one_and_eight_tills);
BENCHMARK(pays_gift_sales_postgresql)->Apply(for_one_and_eight_tills);
