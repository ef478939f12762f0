// The whole pay command (bench/cash_till.h) for a paid cash sale of 10 and
// of 200 lines on the large shop, on SQLite, MariaDB and PostgreSQL.
// Counter `statements`: the statements one pay sends.
// Beside it the floor of a 10-line pay (`pay_floor/<engine>/lines:10`): the
// same rows written by hand with the fewest statements on unixODBC's own
// calls, nothing of ours between them and the driver; and the pay against
// that floor (`pay_against_floor/<engine>/lines:10`), a pay and a floor pay
// by turns, so that both meet the same load: counters `pay_ms`, `floor_ms`
// (medians), `pay_per_floor` and the statements of each.
//   pay_bench                     SQLite only (the server cases are skipped)
//   with scripts/test-db-server and scripts/test-pg-server started: all three
// RETAIL_BENCH_SCALE sets the large shop's scale (default 0.1).
#include "bench/bench_support.h"
#include "bench/cash_till.h"
#include "common/error_log.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::Target;

// Argument: the lines of the sale.
void pay_sale(benchmark::State& state, Target target) {
    // The shop's rows hold a few hundred units: without stock for every
    // repetition the case would end in a refusal instead of a figure.
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    const int lines = static_cast<int>(state.range(0));
    bench::CashTill till(s.db);
    std::size_t first = 0;
    platform::db::StatementCapture capture;
    for (auto _ : state) {
        state.PauseTiming();
        till.ring_up(s.goods, first, lines);
        first += static_cast<std::size_t>(lines);
        state.ResumeTiming();
        if (!till.pay()) {
            state.SkipWithError("a pay command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] = static_cast<double>(capture.count()) /
                                   static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// ---- the floor -----------------------------------------------------------------

// One connection on the driver's own calls: each statement on a handle of
// its own, executed directly, its rows fetched as text.
class RawLink {
public:
    RawLink() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    }
    ~RawLink() {
        if (connected_) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool connect(std::string text) {
        connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        if (!connected_) note_error(SQL_HANDLE_DBC, dbc_);
        return connected_;
    }

    // With `rows`, the result's rows, every column as text.
    bool run(const std::string& sql, std::vector<std::vector<std::string>>* rows = nullptr) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st))) return note_error(SQL_HANDLE_DBC, dbc_);
        const SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                                           static_cast<SQLINTEGER>(sql.size()));
        bool ok = rc == SQL_NO_DATA || SQL_SUCCEEDED(rc);
        if (ok && rows) {
            rows->clear();
            SQLSMALLINT columns = 0;
            SQLNumResultCols(st, &columns);
            char value[512];
            while (columns > 0 && SQL_SUCCEEDED(SQLFetch(st))) {
                std::vector<std::string>& row = rows->emplace_back();
                for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                    SQLLEN length = 0;
                    SQLGetData(st, c, SQL_C_CHAR, value, sizeof value, &length);
                    row.emplace_back(length > 0
                                         ? std::string(value, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                                    sizeof value - 1))
                                         : std::string());
                }
            }
        }
        if (!ok) note_error(SQL_HANDLE_STMT, st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return ok;
    }

    std::string error;

private:
    bool note_error(SQLSMALLINT type, SQLHANDLE handle) {
        SQLCHAR state[6] = {}, text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
        error = reinterpret_cast<const char*>(state) + std::string(" ") + reinterpret_cast<const char*>(text);
        return false;
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

// A 10-line cash sale of the walk-in customer paid by hand with the fewest
// statements that write the pay's rows: the writes of one table in one
// multi-row insert, reads that can go together in one statement (the gift
// rules with the group serials; the stock rows found by their key and
// locked in one read, each line's balance with them), the stock rows set in
// one update (on PostgreSQL a step of the ledger rows' insert, as are the
// serial rows' lock and advance one update). The documents are written
// before the stock rows are locked, as the pay writes them. Texts are built
// with plain appends; the names are quoted for the engine once, before the
// first pay.
class FloorPay {
public:
    FloorPay(Target target) : target_(target) {
        const char quote = target == Target::MariaDB ? '`' : target == Target::PostgreSQL ? '"' : 0;
        auto q = [quote](std::string text) {
            if (quote)
                for (char& c : text)
                    if (c == '[' || c == ']') c = quote;
            return text;
        };
        const std::time_t now = std::time(nullptr);
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
        day_ = day;
        const std::string lock = target == Target::SQLite ? "" : " FOR UPDATE";
        begin_ = target == Target::SQLite    ? "BEGIN IMMEDIATE"
                 : target == Target::MariaDB ? "START TRANSACTION"
                                             : "BEGIN";
        // The group serials the sale's forms keep, and the gift rules of its goods.
        gift_rules_ = q("select '分组' as [行],[业务名称] as [键] from setup_biaodan_z where ([业务名称]='销售订货' "
                        "and [分组号]='') or ([业务名称]='销售送货' and [分组号]='') union all select '赠品',"
                        "[商品编号] from shop_gift where [商品分仓]='主仓库' and [商品编号] in (");
        gift_rules_end_ = ")";
        const std::string forms = "('销售订货','销售送货','商品出库','客户结帐')";
        if (target == Target::PostgreSQL) {
            numbers_ = {
                q("update [setup_biaodan] set [流水]=coalesce([流水],0)+1 where [表单名称] in (select [表单名称] "
                  "from setup_biaodan where [表单名称] in " +
                  forms + " order by [表单名称] for update) returning [表单名称],[流水]")};
        } else {
            numbers_ = {q("select [表单名称],[流水] from setup_biaodan where [表单名称] in " + forms +
                          " order by [表单名称]" + lock),
                        q("update [setup_biaodan] set [流水]=coalesce([流水],0)+1 where [表单名称] in " + forms)};
        }
        order_ =
            q("insert into [销售订货] ([销售订货单编号],[状态],[客户编号],[客户名称],[送货地址],[联系人],[电话],[传真],"
              "[业务员],[营业员],[订货日期],[交货日期],[条款],[配套资料],[组码],[订货总额],[利润审核],[分组流水号],"
              "[销售送货单编号],[送货状态],[送货总额],[出库状态],[出库单编号]) values (");
        const std::string line_columns =
            "[商品编号],[商品名称],[包装规格],[数量],[单位],[单价],[其他],[金额],[规格编号],";
        const std::string line_tail = ",[条形码],[备注],[产品批号],[生产日期],[有效期至]) values ";
        order_lines_ = q("insert into [销售订货明细] (" + line_columns + "[销售订货单编号]" + line_tail);
        delivery_ =
            q("insert into [销售送货] ([销售送货单编号],[状态],[客户编号],[客户名称],[送货地址],[联系人],[电话],"
              "[发票号码],[销售订货单编号],[业务员],[营业员],[订货日期],[送货日期],[组码],[送货总额],[审核状态],"
              "[分组流水号]) values (");
        delivery_lines_ = q("insert into [销售送货明细] (" + line_columns + "[销售送货单编号]" + line_tail);
        stock_out_ = q("insert into [商品出库] ([出库单编号],[状态],[分仓],[出库日期],[仓管员],[出库类型],[出库对象],"
                       "[凭证单号],[凭证类型]) values (");
        stock_out_lines_ =
            q("insert into [商品出库明细] ([商品编号],[商品名称],[数量],[单位],[包装规格],[规格编号],[备注],"
              "[条形码],[出库单编号],[产品批号],[生产日期],[有效期至]) values ");
        stock_rows_ = q("select [ID],[商品编号],[数量] from [shop_num_hp] where ");
        stock_key_ = q("([商品编号]='");
        stock_key_rest_ = q("' and [分仓]='主仓库' and [规格]='标准' and [条形码]='");
        stock_key_end_ = q("' and [产品批号]='')");
        lock_rows_end_ = q(" order by [ID]") + lock;
        set_rows_ = q("update [shop_num_hp] set [数量]=case [ID]");
        set_rows_end_ = q(" end,[最新出库日期]='") + day_ + q("' where [ID] in (");
        ledger_ =
            q("insert into [jcb_shop_hp] ([商品编号],[商品名称],[结存数量],[分仓],[规格],[单位],[入库数量],[出库数量],"
              "[流水号],[流水日期],[流水类型],[摘要],[条形码],[产品批号]) values ");
        checkout_ =
            q("insert into [客户结帐] ([客户结帐单编号],[状态],[结存状态],[客户编号],[客户名称],[结帐日期],[结帐时间],"
              "[应收帐款],[应付帐款],[实收帐款],[实付帐款],[电话],[联系人],[结帐方式],[发票号码],[货单编号],"
              "[货单状态],[结帐类型],[业务员],[操作员],[备注],[会员编号],[营业员],[结转状态]) values (");
        checkout_lines_ =
            q("insert into [客户结帐明细] ([商品编号],[商品名称],[数量],[单位],[包装规格],[其他],[单价],[金额],"
              "[客户结帐单编号],[条形码],[备注],[产品批号],[生产日期],[有效期至]) values ");
        receivable_ =
            q("insert into [客户结帐_skxm] ([应收款项],[应收金额],[摘要],[客户结帐单编号]) values ('销售货款','");
        receipt_ = q("insert into [客户结帐_sk] ([收款日期],[收款金额],[收付方式],[摘要],[客户结帐单编号]) values ('");
        log_ = q("insert into [list_log] ([业务对象],[业务项目],[业务内容],[业务日期],[操作员]) values ");
        next_preview_ = q("select [流水] from setup_biaodan where [表单名称]='客户结帐'");
    }

    bool connect(const std::string& connection_text) {
        if (target_ == Target::PostgreSQL)
            return link.connect(connection_text + "Protocol=7.4-0;") &&
                   link.run("SET standard_conforming_strings = on");
        if (target_ == Target::MariaDB)
            return link.connect(connection_text + "CHARSET=utf8mb4;OPTION=2;") &&
                   link.run("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
        return link.connect(connection_text);
    }

    // The statements sent, or 0 when one failed (its error in link.error).
    int pay(const std::vector<bench::Goods>& goods, std::size_t first, int lines) {
        statements_ = 0;
        std::vector<const bench::Goods*> sale;
        for (int line = 0; line < lines; ++line)
            sale.push_back(&goods[(first + static_cast<std::size_t>(line)) % goods.size()]);
        std::vector<std::string> prices;
        double total = 0;
        for (const bench::Goods* item : sale) {
            prices.push_back(fixed(item->price, 2));
            total += std::stod(prices.back());
        }
        const std::string sum = fixed(total, 2);

        std::string sql = gift_rules_;
        for (std::size_t i = 0; i < sale.size(); ++i) sql += (i ? ",'" : "'") + sale[i]->number + "'";
        sql += gift_rules_end_;
        if (!run(sql, &rows_)) return 0;

        // The four numbers, reserved in a transaction of their own.
        if (!run(begin_)) return 0;
        std::string serial[4];
        const char* const forms[4] = {"销售订货", "销售送货", "商品出库", "客户结帐"};
        if (!run(numbers_[0], &rows_)) return 0;
        if (numbers_.size() == 2 && !run(numbers_[1])) return 0;
        for (const std::vector<std::string>& row : rows_)
            for (int f = 0; f < 4; ++f)
                if (row.size() == 2 && row[0] == forms[f]) serial[f] = row[1];
        if (!run("COMMIT")) return 0;
        const std::string order = "FDH" + serial[0], delivery = "FSH" + serial[1], out = "FCK" + serial[2],
                          checkout = "FJZ" + serial[3];

        if (!run(begin_)) return 0;
        sql = order_ + "'" + order + "','已锁定','LL000000','零售普通客户','','','','','','收银员','" + day_ + "','" +
              day_ + "','','','','" + sum + "','未审核',NULL,'" + delivery + "','已处理','" + sum + "','已出库','" +
              out + "')";
        if (!run(sql) || !run(sale_lines(order_lines_, order, prices, sale))) return 0;
        sql = delivery_ + "'" + delivery + "','已锁定','LL000000','零售普通客户','','','','','" + order +
              "','','收银员','" + day_ + "','" + day_ + "','','" + sum + "','未审核',NULL)";
        if (!run(sql) || !run(sale_lines(delivery_lines_, delivery, prices, sale))) return 0;
        sql = stock_out_ + "'" + out + "','已出库','主仓库','" + day_ + "','','销售出库','LL000000','" + delivery +
              "','销售送货单')";
        if (!run(sql)) return 0;
        sql = stock_out_lines_;
        for (std::size_t i = 0; i < sale.size(); ++i)
            sql += (i ? ",('" : "('") + sale[i]->number + "','" + sale[i]->name + "','1','件','标准','','','" +
                   sale[i]->barcode + "','" + out + "','',NULL,NULL)";
        if (!run(sql)) return 0;

        // The checkout with its money rows, and the operation log.
        sql = checkout_ + "'" + checkout + "','已结帐','未结存','LL000000','零售普通客户','" + day_ + "','12:00:00','" +
              sum + "','0','" + sum + "','0','','','现金','','" + delivery +
              "','已锁定','销售商品','','收银员','','','收银员','部分')";
        if (!run(sql)) return 0;
        sql = checkout_lines_;
        for (std::size_t i = 0; i < sale.size(); ++i)
            sql += (i ? ",('" : "('") + sale[i]->number + "','" + sale[i]->name + "','1','件','标准','0','" +
                   prices[i] + "','" + prices[i] + "','" + checkout + "','" + sale[i]->barcode + "','','',NULL,NULL)";
        if (!run(sql)) return 0;
        if (!run(receivable_ + sum + "','销售送货单编号：" + delivery + "','" + checkout + "')")) return 0;
        if (!run(receipt_ + day_ + "','" + sum + "','现金','销售结帐单编号：" + checkout + "','" + checkout + "')"))
            return 0;
        sql = log_ + "('LL000000','销售订货','销售订货单编号：" + order + "','" + day_ +
              "','收银员'),('LL000000','销售送货','销售送货单编号：" + delivery + "','" + day_ +
              "','收银员'),('LL000000','客户结帐','客户结帐单编号：" + checkout + "','" + day_ + "','收银员')";
        if (!run(sql)) return 0;

        // Last, the stock rows: found by their key and locked in one read,
        // set in one update.
        sql = stock_rows_;
        for (std::size_t i = 0; i < sale.size(); ++i)
            sql +=
                (i ? " or " : "") + stock_key_ + sale[i]->number + stock_key_rest_ + sale[i]->barcode + stock_key_end_;
        if (!run(sql + lock_rows_end_, &rows_)) return 0;
        std::string ids;
        sql = set_rows_;
        std::map<std::string, std::string> left_of;   // goods number -> its row's balance
        for (const std::vector<std::string>& row : rows_) {
            ids += (ids.empty() ? "'" : ",'") + row[0] + "'";
            const std::string left = fixed(std::stod(row[2]) - 1, 5);
            left_of[row[1]] = left;
            sql += " when '" + row[0] + "' then cast('" + left + "' as decimal(18,5))";
        }
        const std::string set_rows = sql + set_rows_end_ + ids + ")";
        // On PostgreSQL the rows' update is a step of the ledger's insert.
        if (target_ != Target::PostgreSQL && !run(set_rows)) return 0;
        sql = target_ == Target::PostgreSQL ? "with moved as (" + set_rows + ") " + ledger_ : ledger_;
        for (std::size_t i = 0; i < sale.size(); ++i)
            sql += (i ? ",('" : "('") + sale[i]->number + "','" + sale[i]->name + "','" +
                   (left_of.count(sale[i]->number) ? left_of[sale[i]->number] : std::string("0")) +
                   "','主仓库','标准','件','0.00000','1.00000','" + out + "','" + day_ +
                   "','出库','销售出库LL000000','" + sale[i]->barcode + "','')";
        if (!run(sql)) return 0;

        if (!run("COMMIT")) return 0;
        // The next sale's number, as the new sale previews it.
        if (!run(next_preview_, &rows_)) return 0;
        return statements_;
    }

    RawLink link;

private:
    static std::string fixed(double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }

    std::string sale_lines(const std::string& head, const std::string& number, const std::vector<std::string>& prices,
                           const std::vector<const bench::Goods*>& sale) const {
        std::string sql = head;
        for (std::size_t i = 0; i < sale.size(); ++i)
            sql += (i ? ",('" : "('") + sale[i]->number + "','" + sale[i]->name + "','标准','1','件','" + prices[i] +
                   "','0','" + prices[i] + "','','" + number + "','" + sale[i]->barcode + "','','',NULL,NULL)";
        return sql;
    }

    bool run(const std::string& sql, std::vector<std::vector<std::string>>* rows = nullptr) {
        ++statements_;
        if (link.run(sql, rows)) return true;
        if (sql != "ROLLBACK") link.run("ROLLBACK");
        return false;
    }

    Target target_;
    std::string day_, begin_, gift_rules_, gift_rules_end_, order_, order_lines_, delivery_, delivery_lines_,
        stock_out_, stock_out_lines_, stock_rows_, stock_key_, stock_key_rest_, stock_key_end_, lock_rows_end_,
        set_rows_, set_rows_end_, ledger_, checkout_, checkout_lines_, receivable_, receipt_, log_, next_preview_;
    std::vector<std::string> numbers_;
    std::vector<std::vector<std::string>> rows_;
    int statements_ = 0;
};

// Argument: the lines of the sale (10).
void pay_floor(benchmark::State& state, Target target) {
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    FloorPay floor(target);
    if (!floor.connect(s.connection_text)) {
        state.SkipWithError(floor.link.error.c_str());
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    std::size_t first = 0;
    int statements = 0;
    for (auto _ : state) {
        statements = floor.pay(s.goods, first, lines);
        first += static_cast<std::size_t>(lines);
        if (statements == 0) {
            state.SkipWithError(("a floor pay failed: " + floor.link.error).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["statements"] = statements;
}

// A pay and a floor pay of the same size by turns on one shop, each timed
// on its own, so that a loaded machine weighs on both alike. Argument: the
// lines of the sale (10).
void pay_against_floor(benchmark::State& state, Target target) {
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(target, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    FloorPay floor(target);
    if (!floor.connect(s.connection_text)) {
        state.SkipWithError(floor.link.error.c_str());
        return;
    }
    bench::CashTill till(s.db);
    const int lines = static_cast<int>(state.range(0));
    std::size_t first = 0;
    std::vector<double> pay_ms, floor_ms;
    std::size_t pay_statements = 0;
    int floor_statements = 0;
    // The first pay of a session reads the configuration it keeps: one of
    // each before the turns.
    till.ring_up(s.goods, first, lines);
    first += static_cast<std::size_t>(lines);
    if (!till.pay() || floor.pay(s.goods, first, lines) == 0) {
        state.SkipWithError(("the first pay failed: " + floor.link.error).c_str());
        return;
    }
    first += static_cast<std::size_t>(lines);
    platform::db::StatementCapture capture;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        state.PauseTiming();
        till.ring_up(s.goods, first, lines);
        first += static_cast<std::size_t>(lines);
        capture.clear();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        if (!till.pay()) {
            state.SkipWithError("a pay command failed");
            break;
        }
        const Clock::time_point paid = Clock::now();
        floor_statements = floor.pay(s.goods, first, lines);
        const Clock::time_point floored = Clock::now();
        first += static_cast<std::size_t>(lines);
        if (floor_statements == 0) {
            state.SkipWithError(("a floor pay failed: " + floor.link.error).c_str());
            break;
        }
        pay_statements = capture.count();
        pay_ms.push_back(ms(paid - start));
        floor_ms.push_back(ms(floored - paid));
    }
    if (pay_ms.empty()) return;
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    state.counters["pay_ms"] = median(pay_ms);
    state.counters["floor_ms"] = median(floor_ms);
    state.counters["pay_per_floor"] = median(pay_ms) / median(floor_ms);
    state.counters["statements"] = static_cast<double>(pay_statements);
    state.counters["floor_statements"] = floor_statements;
}

// ---- a shop file another program holds ------------------------------------------

// A pay against a SQLite file that another program holds (an open
// exclusive transaction on a connection of its own, which keeps readers out
// too): the time from the pay to "数据库正被其他程序占用…", which the README
// puts at the wait set, waited once. The till connects as a shop's
// connection text does, naming no Timeout: 5 s.
// Counters: `waited_s`, and `statements` the failed pay sent.
void pay_on_held_file(benchmark::State& state) {
    std::string error;
    bench::BenchFolder* shop = bench::restocked_large_shop(Target::SQLite, error);
    if (!shop) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::BenchFolder& s = *shop;
    std::string shop_text = s.connection_text;
    const std::size_t timeout = shop_text.find("Timeout=");
    if (timeout != std::string::npos) shop_text.erase(timeout, shop_text.find(';', timeout) + 1 - timeout);
    platform::db::Database till_db;
    if (!till_db.open(shop_text)) {
        state.SkipWithError(("the till could not connect: " + till_db.last_error()).c_str());
        return;
    }
    bench::CashTill till(till_db);
    RawLink holder;
    if (!holder.connect(s.db.connection_text())) {
        state.SkipWithError(("the holder could not connect: " + holder.error).c_str());
        return;
    }
    // What the till says, in place of its message boxes.
    class Said : public platform::ui::QuietPrompter {
    public:
        std::vector<std::string> messages;
        void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override {
            messages.push_back(text);
        }
    } said;
    const platform::ui::PrompterScope scope(said);
    std::size_t first = 0;
    double waited = 0;
    long long statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        said.messages.clear();
        till.ring_up(s.goods, first, 10);
        first += 10;
        if (!holder.run("BEGIN EXCLUSIVE")) {
            state.SkipWithError(("the file could not be held: " + holder.error).c_str());
            break;
        }
        platform::db::StatementCapture capture;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool stored = till.pay();
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        statements += static_cast<long long>(capture.count());
        holder.run("ROLLBACK");
        // The sale stays on the screen: a new one for the next round.
        till::start_new_sale(till.screen, till_db);
        state.ResumeTiming();
        if (stored) {
            state.SkipWithError("a pay went through a held file");
            break;
        }
        if (std::find(said.messages.begin(), said.messages.end(), common::database_busy_message) ==
            said.messages.end()) {
            state.SkipWithError("the pay did not say that the file is held");
            break;
        }
    }
    const double rounds = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["waited_s"] = waited / rounds;
    state.counters["statements"] = static_cast<double>(statements) / rounds;
}

BENCHMARK_CAPTURE(pay_sale, sqlite, Target::SQLite)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(pay_sale, mariadb, Target::MariaDB)->Apply(bench::sale_sizes);
BENCHMARK_CAPTURE(pay_sale, postgresql, Target::PostgreSQL)->Apply(bench::sale_sizes);

void floor_size(benchmark::internal::Benchmark* bench) {
    bench->ArgName("lines")->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(pay_floor, sqlite, Target::SQLite)->Apply(floor_size);
BENCHMARK_CAPTURE(pay_floor, mariadb, Target::MariaDB)->Apply(floor_size);
BENCHMARK_CAPTURE(pay_floor, postgresql, Target::PostgreSQL)->Apply(floor_size);

void against_floor_size(benchmark::internal::Benchmark* bench) {
    bench->ArgName("lines")->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(pay_against_floor, sqlite, Target::SQLite)->Apply(against_floor_size);
BENCHMARK_CAPTURE(pay_against_floor, mariadb, Target::MariaDB)->Apply(against_floor_size);
BENCHMARK_CAPTURE(pay_against_floor, postgresql, Target::PostgreSQL)->Apply(against_floor_size);

// Named for SQLite, so that ctest's run of the SQLite cases runs it too.
BENCHMARK(pay_on_held_file)->Name("pay_on_held_file/sqlite")->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
