// The round trips of the till's busiest commands, counted on the
// connection: a scan that adds a line, the pay of a 10-line sale and the
// return of one. The first of each in a session reads the configuration it
// keeps; the counts are of the ones after it, what every further sale costs.
#include "common/data_access.h"
#include "platform/db/database.h"
#include "tests/till/posting/pay/pay_fixture.h"
#include "tests/till/returns/returns_fixture.h"
#include "till/checkout/goods_entry.h"
#include "till/posting/posting.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pay_test {
namespace {

// A scan reads the goods, its price and its stock rows, and the stock row
// it sells from again, so that a line never takes more than that row holds
// where stock may not go below zero.
constexpr long long most_statements_per_scan = 5;
constexpr long long most_statements_per_pay = 24;
constexpr long long most_statements_per_paid_line = 0;

// Goods of their own, so that every line of a pay takes its goods from a
// stock row of its own.
constexpr testsupport::Goods own_goods[] = {
    {"P01", "付款商品01", "69200001", "LS", "零食", "", "", 4},
    {"P02", "付款商品02", "69200002", "LS", "零食", "", "", 5},
    {"P03", "付款商品03", "69200003", "LS", "零食", "", "", 6},
    {"P04", "付款商品04", "69200004", "LS", "零食", "", "", 7},
    {"P05", "付款商品05", "69200005", "LS", "零食", "", "", 3},
    {"P06", "付款商品06", "69200006", "LS", "零食", "", "", 4},
    {"P07", "付款商品07", "69200007", "LS", "零食", "", "", 5},
    {"P08", "付款商品08", "69200008", "LS", "零食", "", "", 6},
    {"P09", "付款商品09", "69200009", "LS", "零食", "", "", 7},
    {"P10", "付款商品10", "69200010", "LS", "零食", "", "", 3},
    {"P11", "付款商品11", "69200011", "LS", "零食", "", "", 4},
};

class RoundTrips : public PayFixture {
protected:
    // Statements that `step` sent on the till's connection.
    template <class Step> long long statements(Step step) {
        const long long before = db.statement_count();
        step();
        return db.statement_count() - before;
    }

    // Water hands out an umbrella; the first pay of the session, a member's
    // sale with a gift, reads the shapes of the tables it writes.
    void paid_first_member_sale_with_a_gift() {
        umbrella_with_water();
        pay_with({});
        till::SaleScreen first = sale({{water, 1}, {crisps, 1}});
        attach_member(first);
        ASSERT_TRUE(pay(first));
    }

    till::SaleScreen ten_lines() {
        std::vector<std::pair<Goods, double>> lines;
        for (int n = 0; n < 10; ++n) lines.emplace_back(n % 3 == 0 ? water : n % 3 == 1 ? crisps : biscuits, 1 + n % 2);
        return sale(lines);
    }
};

TEST_F(RoundTrips, AScanAddsItsLineInAFewStatements) {
    // The shop's price list prices the goods, as in a shop that sells.
    for (const Goods* g : {&water, &crisps})
        insert("cost_shop", {{"商品编号", g->item}, {"公共报价", platform::text::money_text(g->price)}});
    till::SaleScreen screen = sale({});
    const auto scan = [&](const Goods& g) {
        screen.商品编码 = g.barcode;
        screen.商品数量 = "1";
        prompts.answer_pick("").answer_pick("");
        till::enter_goods(screen, db);
    };
    scan(water);
    const long long count = statements([&] { scan(crisps); });
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_EQ(screen.销售商品列表框1.cell(1, "商品编号"), crisps.item);
    EXPECT_LE(count, most_statements_per_scan);
    std::printf("statements per scan: %lld\n", count);
}

// The attached member's rates come with the line too.
TEST_F(RoundTrips, AScanWithAMemberAttachedAddsItsLineInAsFewStatements) {
    insert("cost_shop", {{"商品编号", water.item}, {"公共报价", platform::text::money_text(water.price)}});
    till::SaleScreen screen = sale({});
    attach_member(screen);
    const auto scan = [&] {
        screen.商品编码 = water.barcode;
        screen.商品数量 = "1";
        prompts.answer_pick("").answer_pick("");
        till::enter_goods(screen, db);
    };
    scan();
    const long long count = statements(scan);
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_LE(count, most_statements_per_scan);
    std::printf("statements per scan with a member: %lld\n", count);
}

TEST_F(RoundTrips, ATenLinePayInAtMostTwentyFourStatements) {
    pay_with({});
    till::SaleScreen first = ten_lines();
    ASSERT_TRUE(pay(first));
    till::SaleScreen second = ten_lines();
    const long long count = statements([&] { ASSERT_TRUE(pay(second)); });
    EXPECT_EQ(checkout_numbers().size(), 2u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_LE(count, most_statements_per_pay);
    std::printf("statements per 10-line pay: %lld\n", count);
}

// A further line of its own goods costs the pay no statement: the stock
// rows are locked together, with their quantities, and written together,
// and the pay's other writes do not grow with the lines.
TEST_F(RoundTrips, APayOfItsOwnGoodsCostsNoStatementPerFurtherLine) {
    for (const Goods& g : own_goods) {
        add_goods(g);
        goods_stock(g, "100");
    }
    pay_with({});
    const auto own_sale = [&](int lines) {
        std::vector<std::pair<Goods, double>> sold;
        for (int n = 0; n < lines; ++n) sold.emplace_back(own_goods[n], 2);
        return sale(sold);
    };
    till::SaleScreen first = own_sale(10);
    ASSERT_TRUE(pay(first));
    till::SaleScreen one = own_sale(1);
    const long long one_count = statements([&] { ASSERT_TRUE(pay(one)); });
    till::SaleScreen ten = own_sale(10);
    const long long ten_count = statements([&] { ASSERT_TRUE(pay(ten)); });
    till::SaleScreen eleven = own_sale(11);
    const long long eleven_count = statements([&] { ASSERT_TRUE(pay(eleven)); });
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_LE(ten_count, most_statements_per_pay);
    EXPECT_LE(ten_count - one_count, 9 * most_statements_per_paid_line);
    EXPECT_LE(eleven_count - ten_count, most_statements_per_paid_line);
    // Every line took its goods out of its own row: four sales of 2 each
    // for the first goods, three for the others, the eleventh goods once.
    for (int n = 0; n < 11; ++n) {
        const std::vector<Row> stock =
            rows("select [数量] from shop_num_hp where [商品编号]='" + std::string(own_goods[n].item) + "'");
        ASSERT_EQ(stock.size(), 1u) << own_goods[n].item;
        EXPECT_EQ(num(stock[0].at("数量")), n == 0 ? 92 : n < 10 ? 94 : 98) << own_goods[n].item;
    }
    std::printf("statements per pay of its own goods, 1 line: %lld, 10 lines: %lld, 11 lines: %lld\n", one_count,
                ten_count, eleven_count);
}

// A member's sale writes a gift issue for each line that earns a gift: the
// issues' numbers are reserved with the sale's in its one statement per
// serial, and their rows written together, so that five issues cost no
// statement more than one.
TEST_F(RoundTrips, AGiftIssueForEachEarningLineCostsNoStatementPerIssue) {
    paid_first_member_sale_with_a_gift();
    ASSERT_FALSE(HasFatalFailure());
    const auto paid_with_gifts = [&](int earning_lines) {
        std::vector<std::pair<Goods, double>> lines;
        for (int n = 0; n < 10; ++n) lines.emplace_back(n < earning_lines ? water : crisps, 1);
        till::SaleScreen screen = sale(lines);
        attach_member(screen);
        return statements([&] { ASSERT_TRUE(pay(screen)); });
    };
    const long long with_one = paid_with_gifts(1);
    const long long with_five = paid_with_gifts(5);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_EQ(with_five, with_one);
    std::printf("statements of a member's 10-line sale with five gift issues: %lld\n", with_five);
    // Seven issues, each under a number of its own with its one line.
    const auto count = [&](const char* table, const char* column) {
        return one("select count(*) as [n], count(distinct [" + std::string(column) + "]) as [d] from [" + table + "]");
    };
    for (const char* table : {"商品赠品", "商品赠品明细"}) {
        const auto counted = count(table, "商品赠品领取单编号");
        EXPECT_EQ(num(counted.at("n")), 7) << table;
        EXPECT_EQ(num(counted.at("d")), 7) << table;
    }
}

// The serial rows a sale takes its numbers from are locked while they are
// read and written, so a pay takes its numbers (in a transaction of their
// own) before its stock work: no serial row is written once a stock row has
// been (the next sale's number preview only reads them).
TEST_F(RoundTrips, APayTakesItsNumbersBeforeItsStockWork) {
    pay_with({});
    till::SaleScreen first = ten_lines();
    ASSERT_TRUE(pay(first));
    till::SaleScreen second = ten_lines();
    std::vector<std::string> ran;
    {
        platform::db::StatementCapture capture;
        ASSERT_TRUE(pay(second));
        ran = capture.statements();
    }
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    long long first_stock_write = -1, last_serial = -1;
    for (std::size_t i = 0; i < ran.size(); ++i) {
        const std::string statement = lower(ran[i]);
        // An update that is a step of an insert ("with ... as (update ...)") writes too.
        const bool writes =
            statement.rfind("update", 0) == 0 || statement.rfind("insert", 0) == 0 || statement.rfind("with", 0) == 0;
        if (first_stock_write < 0 && writes &&
            (statement.find("shop_num_hp") != std::string::npos || statement.find("shop_num_zp") != std::string::npos))
            first_stock_write = static_cast<long long>(i);
        if (writes && statement.find("setup_biaodan") != std::string::npos) last_serial = static_cast<long long>(i);
    }
    std::string listing;
    for (std::size_t i = 0; i < ran.size(); ++i) listing += std::to_string(i) + ": " + ran[i] + "\n";
    ASSERT_GE(first_stock_write, 0) << listing;
    ASSERT_GE(last_serial, 0) << listing;
    EXPECT_LT(last_serial, first_stock_write) << listing;
    EXPECT_EQ(checkout_numbers().size(), 2u);
}

// The stock rows are the rows every till selling the same goods waits for:
// a pay locks them last, after every other row it holds (the checkout's,
// the member's), in one statement, and holds them only for their update and
// their ledger rows before it commits. A sale whose gift rules could hand
// out a gift locks the gift's goods row in that same statement and the
// gift's own row in the next, and holds them only for their updates and
// ledger rows too: its gift issues and the member's account were written
// before the locks.
TEST_F(RoundTrips, APayHoldsItsStockRowsForItsLastStatements) {
    paid_first_member_sale_with_a_gift();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* what;
        bool member;
        bool gift;   // the sale holds water, which hands out an umbrella
        int lines = 10;
    };
    // More lines than one insert writes: the ledger rows take a further one.
    const Case cases[] = {{"walk-in", false, false},
                          {"member", true, false},
                          {"member with a gift", true, true},
                          {"walk-in, 60 lines", false, false, 60}};
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const auto stock_id = [&](const Goods& g) {
        return one("select [ID] from shop_num_hp where [商品编号]='" + std::string(g.item) + "' and [分仓]='" +
                   std::string(db::main_warehouse) + "'")
            .at("ID");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<Goods, double>> lines;
        for (int n = 0; n < c.lines; ++n) lines.emplace_back(n % 2 == 0 || !c.gift ? crisps : water, 1);
        const int crisps_lines = c.gift ? c.lines / 2 : c.lines;
        const auto crisps_stock = [&] {
            return num(one("select [数量] from shop_num_hp where [ID]=" + stock_id(crisps)).at("数量"));
        };
        const auto crisps_ledger = [&] {
            return num(
                one("select count(*) as [n] from jcb_shop_hp where [商品编号]='" + std::string(crisps.item) + "'")
                    .at("n"));
        };
        const double stock_before = crisps_stock(), ledger_before = crisps_ledger();
        till::SaleScreen screen = sale(lines);
        if (c.member) attach_member(screen);
        std::vector<std::string> ran;
        {
            platform::db::StatementCapture capture;
            ASSERT_TRUE(pay(screen));
            ran = capture.statements();
        }
        std::string listing;
        for (std::size_t i = 0; i < ran.size(); ++i) listing += std::to_string(i) + ": " + ran[i] + "\n";
        EXPECT_EQ(stock_before - crisps_stock(), crisps_lines);
        EXPECT_EQ(crisps_ledger() - ledger_before, crisps_lines);
        std::vector<std::size_t> locks;
        for (std::size_t i = 0; i < ran.size(); ++i) {
            const std::string statement = lower(ran[i]);
            if (statement.rfind("select", 0) == 0 && statement.find("shop_num_hp") != std::string::npos &&
                statement.find("[id] in (") != std::string::npos)
                locks.push_back(i);
        }
        ASSERT_FALSE(locks.empty()) << listing;
        // The [ID]s the first lock names, as their literals or bare.
        const std::string lock = lower(ran[locks.front()]);
        const std::size_t open = lock.find("[id] in (") + 9;
        std::set<std::string> locked;
        std::string id;
        for (std::size_t i = open; i < lock.size() && lock[i] != ')'; ++i) {
            if (lock[i] == ',') locked.insert(std::exchange(id, {}));
            else if (std::isdigit(static_cast<unsigned char>(lock[i]))) id += lock[i];
        }
        locked.insert(id);
        std::set<std::string> expected{stock_id(crisps)};
        if (c.gift) expected.insert({stock_id(water), stock_id(umbrella)});
        EXPECT_EQ(locked, expected) << listing;
        std::size_t most_held = (db.engine() == platform::db::Engine::PostgreSQL ? 2 : 3) +
                                static_cast<std::size_t>(c.lines - 1) / common::InsertBatch::rows_per_statement;
        if (c.gift) {
            // After the lines' rows, the gifts' own rows: their lock alone
            // (their keys were read before the lines' lock); the issues'
            // stock movements are made on the rows held, without reading or
            // locking any again.
            std::size_t stock_reads = 0;
            for (std::size_t i = locks.front() + 1; i < ran.size(); ++i) {
                const std::string statement = lower(ran[i]);
                if (statement.rfind("select", 0) == 0 && (statement.find("shop_num_hp") != std::string::npos ||
                                                          statement.find("shop_num_zp") != std::string::npos))
                    ++stock_reads;
            }
            EXPECT_EQ(stock_reads, 1u) << listing;
            // The gift rows' lock, their update and ledger rows; the gifts'
            // goods rows' update goes beside the lines' (the gift stamps its
            // spec number on its row), and their ledger rows in the lines'
            // insert.
            most_held += 3;
        }
        // The lock, the rows' update and the ledger rows (on PostgreSQL the
        // update a step of the insert); then the commit (a statement where
        // the driver sends it) and what the till reads for the next sale:
        // nothing written, nothing locked.
        EXPECT_EQ(locks.size(), 1u) << listing;
        std::size_t held = locks.front() + 1;
        const auto on_stock = [&](const std::string& statement) {
            for (const char* table : {"shop_num_hp", "jcb_shop_hp", "shop_num_zp", "jcb_shop_zp"})
                if (statement.find(table) != std::string::npos) return true;
            return false;
        };
        while (held < ran.size() && on_stock(lower(ran[held]))) ++held;
        EXPECT_LE(held - locks.front(), most_held) << listing;
        std::printf("statements holding the stock rows, %s: %zu\n", c.what, held - locks.front());
        for (std::size_t i = held; i < ran.size(); ++i) {
            const std::string statement = lower(ran[i]);
            EXPECT_TRUE(statement == "commit" ||
                        (statement.rfind("select", 0) == 0 && statement.find("for update") == std::string::npos))
                << i << "\n"
                << listing;
        }
    }
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
} // namespace pay_test

namespace returns_test {
namespace {

constexpr long long most_statements_per_ten_line_return = 45;
constexpr long long most_statements_per_returned_line = 0;

// Twenty goods of their own, so that every returned line comes back to a
// stock row of its own.
using testsupport::Goods;
constexpr Goods returned_goods[] = {
    Goods{"R01", "退货商品01", "69100001", "LS", "零食", "", "", 4},
    Goods{"R02", "退货商品02", "69100002", "LS", "零食", "", "", 5},
    Goods{"R03", "退货商品03", "69100003", "LS", "零食", "", "", 6},
    Goods{"R04", "退货商品04", "69100004", "LS", "零食", "", "", 7},
    Goods{"R05", "退货商品05", "69100005", "LS", "零食", "", "", 3},
    Goods{"R06", "退货商品06", "69100006", "LS", "零食", "", "", 4},
    Goods{"R07", "退货商品07", "69100007", "LS", "零食", "", "", 5},
    Goods{"R08", "退货商品08", "69100008", "LS", "零食", "", "", 6},
    Goods{"R09", "退货商品09", "69100009", "LS", "零食", "", "", 7},
    Goods{"R10", "退货商品10", "69100010", "LS", "零食", "", "", 3},
    Goods{"R11", "退货商品11", "69100011", "LS", "零食", "", "", 4},
    Goods{"R12", "退货商品12", "69100012", "LS", "零食", "", "", 5},
    Goods{"R13", "退货商品13", "69100013", "LS", "零食", "", "", 6},
    Goods{"R14", "退货商品14", "69100014", "LS", "零食", "", "", 7},
    Goods{"R15", "退货商品15", "69100015", "LS", "零食", "", "", 3},
    Goods{"R16", "退货商品16", "69100016", "LS", "零食", "", "", 4},
    Goods{"R17", "退货商品17", "69100017", "LS", "零食", "", "", 5},
    Goods{"R18", "退货商品18", "69100018", "LS", "零食", "", "", 6},
    Goods{"R19", "退货商品19", "69100019", "LS", "零食", "", "", 7},
    Goods{"R20", "退货商品20", "69100020", "LS", "零食", "", "", 3},
};

class ReturnRoundTrips : public ReturnsFixture {
protected:
    void SetUp() override {
        ReturnsFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const Goods& g : returned_goods) {
            add_goods(g);
            goods_stock(g, "100");
        }
    }

    // Statements a whole return of the first `lines` goods sends, taken as
    // loaded, with a member and a gift issue on the sale.
    long long return_statements(int lines) {
        std::vector<std::pair<Goods, double>> sold_lines;
        for (int n = 0; n < lines; ++n) sold_lines.emplace_back(returned_goods[n], 2);
        const std::string sale = sold(sold_lines, true);
        till::ReturnScreen screen = loaded_return(sale);
        EXPECT_EQ(screen.框.row_count(), lines);
        prompts.clear();
        prompts.answer_number(0);
        const long long before = db.statement_count();
        const till::ReturnPosting posted = till::post_sales_return(screen, db);
        const long long count = db.statement_count() - before;
        EXPECT_TRUE(posted.ok);
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        return count;
    }
};

// A return reads the sale, its delivery's lines and what earlier returns
// took of them once before it asks and once under its locks, and writes
// each table once: a further line costs it no statement.
TEST_F(ReturnRoundTrips, ATenLineReturnInAtMostFortyFiveStatementsAndNonePerLine) {
    return_statements(1);   // the session's first return reads the configuration it keeps
    const long long one = return_statements(1);
    const long long ten = return_statements(10);
    const long long twenty = return_statements(20);
    EXPECT_LE(ten, most_statements_per_ten_line_return);
    EXPECT_LE(ten - one, 9 * most_statements_per_returned_line);
    EXPECT_LE(twenty - ten, 10 * most_statements_per_returned_line);
    std::printf("statements per return of 1 line: %lld, 10 lines: %lld, 20 lines: %lld\n", one, ten, twenty);
}

} // namespace
} // namespace returns_test
