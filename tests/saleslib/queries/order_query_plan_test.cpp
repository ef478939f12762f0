// Every statement the order windows send for one order's tracking, a
// month's audit (the list, one delivery shown and audited, the whole month
// audited), the order check and the postponement list of a month, an
// approval and a chain delete, and every statement the salesperson and
// customer windows send for one salesperson and one customer, run again
// under EXPLAIN on a large shop with its deliveries: no plan may read a
// whole table that grows with the shop.
#include "common/data_access.h"
#include "common/datetime.h"
#include "db/demo_shop.h"
#include "db/row_writer.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/queries/customer_queries.h"
#include "saleslib/queries/gross_profit.h"
#include "saleslib/queries/order_queries.h"
#include "saleslib/queries/ui/customer_windows.h"
#include "saleslib/queries/ui/gross_profit_audit_window.h"
#include "saleslib/queries/ui/order_tracking_window.h"
#include "saleslib/queries/ui/order_windows.h"
#include "tests/saleslib/queries/query_fixture.h"
#include "tests/support/statement_plans.h"

#include <QCheckBox>
#include <QDateEdit>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>

namespace {

using platform::db::Database;
using platform::db::Engine;
using namespace saleslib;
using query_test::day;
using testsupport::plans::has_plan;
using testsupport::plans::reads_through;

class OrderQueryPlans : public query_test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        if (HasFatalFailure()) return;
        // 5,000 orders of 50,000 lines and 500 deliveries with their
        // stock-outs and checkouts: enough that a whole read is a plan of
        // its own. The production tables get rows of their own.
        for (const db::Result& step : {db::load_large_shop(db, 0.05), db::load_large_shop_deliveries(db, 0.05)})
            ASSERT_TRUE(step.ok) << step.error;
        for (int i = 0; i < 200; ++i) {
            const std::string n = std::to_string(i);
            insert("list_jh_hp", {{"生产计划单编号", "JHX" + n}, {"状态", "已下达"}});
            insert("list_jh_hp_grd",
                   {{"生产计划单编号", "JHX" + n}, {"货品编号", "L0000001"}, {"销售订货单编号", "DHX" + n}});
            insert("list_zzd_hp", {{"生产制造单编号", "ZZX" + n}, {"状态", "生产中"}});
            insert("list_zzd_hp_kz", {{"生产制造单编号", "ZZX" + n}, {"销售ID", "DHX" + n}, {"货品编号", "L0000001"}});
        }
        for (const char* table : {"销售订货", "销售订货明细", "销售送货", "销售送货明细", "商品出库", "客户结帐",
                                  "客户结帐_skxm", "cost_shop", "list_jh_hp_grd", "list_zzd_hp_kz"})
            analyse(table);
        if (db.engine() == Engine::PostgreSQL) {
            ASSERT_TRUE(db.execute("SET enable_seqscan = off"));
        }
    }
    void analyse(const std::string& table) {
        const std::string name = platform::db::quote_identifier(table);
        if (db.engine() == Engine::PostgreSQL) run("ANALYZE " + name);
        else if (db.engine() == Engine::MySQL) run("ANALYZE TABLE " + name);
    }
    std::vector<std::string> whole_reads_of_growing_tables(const std::vector<std::string>& statements) {
        return testsupport::plans::whole_reads_of_growing_tables(db, statements);
    }
};

TEST_F(OrderQueryPlans, NoOrderWindowReadsAWholeTableThatGrowsWithTheShop) {
    const std::string order = "DH250101000011";   // of January 1st; its delivery SH250101000002
    const std::string delivery = "SH250101000002";
    platform::db::StatementCapture capture;
    {
        OrderTrackingWindow window(db);
        window.date("日期框1")->setDate(QDate(2025, 1, 1));
        window.date("日期框2")->setDate(QDate(2025, 1, 1));
        window.search();
        platform::ui::ListModel& list = window.main_list();
        for (int row = 0; row < list.row_count(); ++row)
            if (list.cell(row, "销售订货单编号") == order) list.set_current_row(row);
        ASSERT_EQ(window.tracked_order(), order);
        EXPECT_EQ(window.text("销售送货单编号"), delivery);
        window.fill_in_delivery_links();
    }
    {
        GrossProfitAuditWindow window(db);
        window.date("日期1")->setDate(QDate(2025, 2, 1));
        window.date("日期2")->setDate(QDate(2025, 2, 28));
        window.search();
        EXPECT_GT(window.main_list().row_count(), 10);
        window.show_delivery(delivery);
        EXPECT_EQ(window.grid("框").row_count(), 10);
    }
    EXPECT_EQ(audit_delivery(db, delivery), AuditResult::audited);
    std::vector<std::string> month;
    for (const testsupport::Row& row : rows("select [销售送货单编号] from 销售送货 where [送货日期]>='2025-02-01' and "
                                            "[送货日期]<'2025-03-01'"))
        month.push_back(row.at("销售送货单编号"));
    EXPECT_EQ(audit_deliveries(db, month), AuditResult::audited);
    platform::ui::ListModel list;
    EXPECT_GT(load_order_check(db, list, day(2025, 2, 1), day(2025, 2, 28)), 100);
    {
        PostponementWindow window(db);
        window.date("日期1")->setDate(QDate(2025, 2, 1));
        window.date("日期2")->setDate(QDate(2025, 2, 28));
        window.list_pending();
        OrderStatusWindow status(db);
        show_completion(status, order);
        // A keyword no order's own columns hold: the orders are found
        // through their lines, a page of them. A few days' orders, as a
        // range is a small part of a shop's history (a fifth of the shop's
        // lines is one pass through them all, which a planner rightly
        // prefers to reaching each order's lines).
        status.date("日期框1")->setDate(QDate(2025, 1, 1));
        status.date("日期框2")->setDate(QDate(2025, 1, 5));
        status.set_text("关键字", "L00001");
        status.search();
        EXPECT_GT(status.main_list().row_count(), 0);
        status.load_next_page();
    }
    EXPECT_EQ(approve_sales_order(db, order), ApprovalResult::approved);
    EXPECT_EQ(delete_order_chain(db, order), ChainDeleteResult::deleted);
    const std::vector<std::string> statements = capture.statements();
    ASSERT_GT(statements.size(), 50u);

    // The check sees a whole read where there is one.
    EXPECT_EQ(whole_reads_of_growing_tables({"select [ID] from 销售送货明细 where [金额]>1"}).size(), 1u);
    const std::vector<std::string> whole = whole_reads_of_growing_tables(statements);
    EXPECT_TRUE(whole.empty()) << whole.size() << " whole reads, the first: " << (whole.empty() ? "" : whole.front());
}

// The customers' side of a large shop: 2,000 customers of 20 salespeople
// with their log, descriptive items, prices, quotations and returns, and
// the checkouts of the first salesperson.
class CustomerQueryPlans : public OrderQueryPlans {
protected:
    static std::string customer(long long i) { return "KH" + std::to_string(10000 + i); }
    static std::string salesperson(long long i) { return "业务员" + std::to_string(i % 20 + 1); }
    static std::string date_of(long long i) {
        return "2025-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    }
    void SetUp() override {
        OrderQueryPlans::SetUp();
        if (HasFatalFailure()) return;
        if (db.engine() == Engine::PostgreSQL) {
            ASSERT_TRUE(db.execute("SET enable_seqscan = on"));
        }
        const auto write = [&](const std::string& table, std::vector<std::string> columns, long long rows,
                               const std::function<std::vector<std::string>(long long)>& row) {
            ::db::RowWriter writer(db, table, std::move(columns));
            for (long long i = 0; i < rows; ++i) {
                std::vector<::db::Value> values;
                for (std::string& value : row(i)) values.push_back(::db::text(std::move(value)));
                ASSERT_TRUE(writer.add(values)) << writer.error();
            }
            ASSERT_TRUE(writer.flush()) << writer.error();
        };
        for (int i = 0; i < 20; ++i) insert("setup_sz", {{"类型", "业务员"}, {"项目", salesperson(i)}});
        write("客户", {"客户编号", "客户名称", "业务员", "电话1"}, 2000, [](long long i) {
            return std::vector<std::string>{customer(i), "客户" + customer(i), salesperson(i), "555"};
        });
        write("list_log", {"业务对象", "业务项目", "业务内容", "业务日期"}, 4000,
              [](long long i) { return std::vector<std::string>{customer(i % 2000), "修改", "客户资料", date_of(i)}; });
        write("xm", {"项目类型", "项目", "索引编号"}, 4000, [](long long i) {
            return std::vector<std::string>{"客户描述项目", "项目" + std::to_string(i), customer(i % 2000)};
        });
        write("cost_sale", {"客户编号", "商品编号", "单价", "更新日期"}, 4000, [](long long i) {
            return std::vector<std::string>{customer(i % 2000), "L" + std::to_string(1000000 + i / 2000 + 1), "10",
                                            date_of(i)};
        });
        write("list_baojia", {"销售报价单编号", "客户编号", "报价日期", "状态"}, 2000, [](long long i) {
            return std::vector<std::string>{"BJX" + std::to_string(i), customer(i), date_of(i), "已确认"};
        });
        write("list_baojia_grd", {"销售报价单编号", "商品编号", "单价"}, 4000, [](long long i) {
            return std::vector<std::string>{"BJX" + std::to_string(i % 2000),
                                            "L" + std::to_string(1000000 + i / 2000 + 1), "10"};
        });
        write("销售退货", {"销售退货单编号", "客户编号", "退货日期", "状态"}, 2000, [](long long i) {
            return std::vector<std::string>{"THX" + std::to_string(i), customer(i), date_of(i), "已处理"};
        });
        run("update 客户结帐 set [业务员]=" + db.literal(salesperson(0)) + ",[客户编号]=" + db.literal(customer(0)) +
            " where [ID]<50");
        for (const char* table : {"客户", "list_log", "xm", "cost_sale", "list_baojia", "list_baojia_grd", "销售退货",
                                  "客户结帐", "setup_sz"})
            analyse(table);
        if (db.engine() == Engine::PostgreSQL) {
            ASSERT_TRUE(db.execute("SET enable_seqscan = off"));
        }
    }
};

TEST_F(CustomerQueryPlans, NoCustomerWindowReadsAWholeTableThatGrowsWithTheShop) {
    const std::string chosen = customer(0);
    const std::string seller = salesperson(0);
    const auto dated = [](QueryWindow& window, const char* from, const char* to) {
        window.date(from)->setDate(QDate(2025, 1, 1));
        window.date(to)->setDate(QDate(2025, 1, 31));
    };
    const auto choose = [](platform::ui::ListModel& list, const std::string& column, const std::string& value) {
        for (int row = 0; row < list.row_count(); ++row)
            if (list.cell(row, column) == value) list.set_current_row(row);
    };
    platform::db::StatementCapture capture;
    {
        SalespersonCustomersWindow window(db);
        window.set_text("业务员", seller);
        EXPECT_EQ(window.main_list().row_count(), 100);
        choose(window.main_list(), "客户编号", chosen);
        ASSERT_EQ(window.customer(), chosen);
        EXPECT_EQ(window.grid("项目框").row_count(), 2);
        EXPECT_EQ(window.grid("报价").row_count(), 2);
        for (const auto& [from, to] : {std::pair{"报价单日期1", "报价单日期2"}, std::pair{"订货日期1", "订货日期2"},
                                       std::pair{"送货日期1", "送货日期2"}, std::pair{"购货日期1", "购货日期2"},
                                       std::pair{"退货日期1", "退货日期2"}, std::pair{"结帐日期1", "结帐日期2"},
                                       std::pair{"历史日期1", "历史日期2"}})
            dated(window, from, to);
        for (const char* page : {"报价单", "订货框", "送货框", "购货", "退货", "客户结帐", "历史框"})
            window.refresh_page(page);
        EXPECT_EQ(window.grid("历史框").row_count(), 2);
        EXPECT_GT(window.grid("客户结帐").row_count(), 0);
        window.set_text("编辑框3", "L1");
        window.search_prices();
    }
    {
        SalespersonPerformanceWindow window(db);
        window.set_today(day(2025, 1, 15));
        window.set_text("业务员", seller);
        dated(window, "日期1", "日期2");
        window.query();
        ASSERT_GT(window.main_list().row_count(), 0);
        window.main_list().set_current_row(0);
    }
    {
        CustomerPriceListWindow window(db, chosen);
        window.period()->setChecked(true);
        dated(window, "日期1", "日期2");
        window.query();
        CustomerQuoteHistoryWindow history(db, chosen, "L1000001");
        EXPECT_EQ(history.main_list().row_count(), 1);
    }
    {
        BulkQuoteUpdateWindow window(db);
        window.set_text("编号", chosen);
        window.load_prices();
        PriceUpdate plan;
        plan.customer = chosen;
        plan.prices = PriceScope::all_of_customer;
        plan.percentage = "110";
        plan.quotes = QuoteScope::confirmed;
        plan.today = day(2025, 1, 20);
        EXPECT_EQ(update_customer_prices(db, plan), PriceUpdateResult::updated);
    }
    const std::size_t quote_update_end = capture.statements().size();
    {
        CustomerFollowupWindow window(db);
        window.fill_customer(common::sql_eq(db, "客户编号", chosen));
        FollowupCase record;
        record.number = "preview";
        record.texts = {{"客户编号", chosen}, {"客户名称", "客户" + chosen}};
        record.date = day(2025, 1, 20);
        EXPECT_EQ(save_followup(db, record, false), FollowupSaveResult::saved);
    }
    std::vector<std::string> month_reads;
    {
        platform::db::StatementCapture totals_capture;
        salesperson_month_totals(db, seller, day(2025, 1, 15));
        for (const std::string& statement : totals_capture.statements())
            if (has_plan(statement) && statement.find(db.literal(seller)) != std::string::npos)
                month_reads.push_back(statement);
    }
    const std::vector<std::string> statements = capture.statements();
    ASSERT_GT(statements.size(), 30u);
    const std::vector<std::string> whole = whole_reads_of_growing_tables(statements);
    std::string all;
    for (const std::string& read : whole) all += "\n  " + read;
    EXPECT_TRUE(whole.empty()) << whole.size() << " whole reads:" << all;

    // The customer's prices are read through the customer, and the lines of
    // its quotations through their numbers.
    int price_reads = 0, line_reads = 0;
    for (std::size_t i = 0; i < quote_update_end; ++i) {
        const std::string& statement = statements[i];
        if (!has_plan(statement)) continue;
        if (statement.rfind("select [ID],[单价]", 0) == 0 && statement.find("cost_sale") != std::string::npos) {
            ++price_reads;
            EXPECT_TRUE(reads_through(db, statement, "cost_sale", "客户编号")) << statement;
        }
        if (statement.find("list_baojia_grd.[销售报价单编号] in (") != std::string::npos) {
            ++line_reads;
            EXPECT_TRUE(reads_through(db, statement, "list_baojia_grd", "销售报价单编号")) << statement;
        }
    }
    EXPECT_GT(price_reads, 0);
    EXPECT_GT(line_reads, 0);

    // The month's totals read the salesperson's orders and deliveries of the
    // month through the salesperson, not the month's rows of everyone.
    ASSERT_EQ(month_reads.size(), 2u);
    for (const std::string& read : month_reads) {
        const bool orders = read.find("订货日期") != std::string::npos;
        EXPECT_TRUE(reads_through(db, read, orders ? "销售订货" : "销售送货", "业务员")) << read;
    }

    // A customer's orders and deliveries of the period are read through the
    // customer, not through the period's rows of every customer.
    SalespersonCustomersWindow window(db);
    window.set_text("业务员", seller);
    choose(window.main_list(), "客户编号", chosen);
    ASSERT_EQ(window.customer(), chosen);
    for (const auto& [from, to] : {std::pair{"订货日期1", "订货日期2"}, std::pair{"送货日期1", "送货日期2"},
                                   std::pair{"购货日期1", "购货日期2"}})
        dated(window, from, to);
    for (const auto& [page, table] :
         {std::pair{"订货框", "销售订货"}, std::pair{"送货框", "销售送货"}, std::pair{"购货", "销售送货"}}) {
        std::vector<std::string> reads;
        {
            platform::db::StatementCapture page_capture;
            window.refresh_page(page);
            for (const std::string& statement : page_capture.statements())
                if (has_plan(statement) && statement.find(db.literal(chosen)) != std::string::npos)
                    reads.push_back(statement);
        }
        ASSERT_EQ(reads.size(), 1u) << page;
        EXPECT_TRUE(reads_through(db, reads.front(), table, "客户编号")) << page << ": " << reads.front();
    }

    // 客户历史报价 reads the lines of the customer's quotations (two), not
    // the quotation lines of the whole shop (4,000) for those of the goods.
    CustomerQuoteHistoryWindow history(db, chosen, "L1000001");
    std::vector<std::string> history_reads;
    {
        platform::db::StatementCapture history_capture;
        history.query();
        for (const std::string& statement : history_capture.statements())
            if (statement.find("list_baojia_grd") != std::string::npos) history_reads.push_back(statement);
    }
    ASSERT_EQ(history.main_list().row_count(), 1);
    ASSERT_EQ(history_reads.size(), 1u);
    EXPECT_LE(testsupport::plans::rows_read(db, history_reads.front(), "list_baojia_grd"), 20) << history_reads.front();
}

// A customer with 2,000 of the shop's 42,000 prices and a quotation of 25
// of them: the price update locks the customer's prices through the
// customer in [ID] order (on MariaDB without sorting them: the index on the
// customer and [ID] gives that order), and copies them into the quotation's
// lines through the quotation and the customer; nothing reads the prices or
// the quotation lines whole.
TEST_F(CustomerQueryPlans, ThePriceUpdateReadsTheCustomersPricesThroughTheCustomerInTheirOrder) {
    const std::string chosen = customer(0);
    {
        ::db::RowWriter prices(db, "cost_sale", {"客户编号", "商品编号", "单价", "更新日期"});
        ::db::RowWriter lines(db, "list_baojia_grd", {"销售报价单编号", "商品编号", "单价"});
        for (long long i = 0; i < 36000; ++i)
            ASSERT_TRUE(prices.add({::db::text(customer(1 + i % 19)), ::db::text("N" + std::to_string(100000 + i)),
                                    ::db::text("10"), ::db::text("2025-01-05")}))
                << prices.error();
        for (long long i = 0; i < 2000; ++i) {
            const std::string goods = "M" + std::to_string(100000 + i);
            ASSERT_TRUE(prices.add({::db::text(chosen), ::db::text(goods), ::db::text("10"), ::db::text("2025-01-05")}))
                << prices.error();
            // A line of the customer's quotation for one price in 80; the
            // others in quotations of other customers.
            const std::string quotation = i % 80 == 0 ? "BJX0" : "BJX" + std::to_string(1 + i % 1999);
            ASSERT_TRUE(lines.add({::db::text(quotation), ::db::text(goods), ::db::text("10")})) << lines.error();
        }
        ASSERT_TRUE(prices.flush()) << prices.error();
        ASSERT_TRUE(lines.flush()) << lines.error();
    }
    for (const char* table : {"cost_sale", "list_baojia_grd"}) analyse(table);
    PriceUpdate plan;
    plan.customer = chosen;
    plan.prices = PriceScope::all_of_customer;
    plan.percentage = "110";
    plan.quotes = QuoteScope::all;
    plan.today = day(2025, 1, 20);
    std::vector<std::string> statements;
    {
        platform::db::StatementCapture capture;
        EXPECT_EQ(update_customer_prices(db, plan), PriceUpdateResult::updated);
        for (const std::string& statement : capture.statements())
            if (has_plan(statement) && statement.find("[ID]=") == std::string::npos) statements.push_back(statement);
    }
    EXPECT_TRUE(rows("select [ID] from list_baojia_grd where [销售报价单编号]='BJX0' and [单价]<>11").empty());
    // The plans as before the update: PostgreSQL forgets the old versions of
    // the rows it wrote.
    if (db.engine() == Engine::PostgreSQL) {
        for (const char* table : {"cost_sale", "list_baojia_grd"}) run(std::string("VACUUM ANALYZE ") + table);
    }
    int price_reads = 0, quotation_reads = 0;
    for (const std::string& statement : statements) {
        if (statement.find("cost_sale") == std::string::npos) continue;
        if (statement.find("list_baojia_grd") == std::string::npos) {
            ++price_reads;
            if (db.engine() == Engine::MySQL) {
                platform::db::RecordSet plan = db.query("EXPLAIN " + statement);
                ASSERT_TRUE(plan.first()) << statement;
                EXPECT_EQ(plan.text("Extra").find("filesort"), std::string::npos) << plan.text("Extra");
            }
        } else {
            ++quotation_reads;
            EXPECT_TRUE(reads_through(db, statement, "list_baojia_grd", "销售报价单编号")) << statement;
        }
        EXPECT_TRUE(reads_through(db, statement, "cost_sale", "客户编号")) << statement;
    }
    EXPECT_EQ(price_reads, 1);
    EXPECT_EQ(quotation_reads, 2);
    const std::vector<std::string> whole = whole_reads_of_growing_tables(statements);
    std::string all;
    for (const std::string& read : whole) all += "\n  " + read;
    EXPECT_TRUE(whole.empty()) << whole.size() << " whole reads:" << all;
}

// Three years of orders, deliveries and checkouts before the large shop's
// own (24,000 orders of two lines each, 24,000 deliveries and checkouts of
// four salespeople), numbered as they were made, so that their numbers rise
// with their dates as the large shop's do: the large shop's first quarter
// (3,000 orders) is a tenth of the history, as in a shop that has kept its
// books for years. That is where MariaDB began to walk the whole history in
// number order rather than read the quarter and sort it, and where
// PostgreSQL walks it for any period's first page in number order.
class OrderHistoryPlans : public OrderQueryPlans {
protected:
    static constexpr long long history_orders = 24000;
    static std::string history_order(long long i) { return "DH21" + std::to_string(1000000 + i); }
    static std::string history_date(long long i) {
        return common::sql_date_text(common::add_days(day(2022, 1, 1), static_cast<int>(i * 3 * 365 / history_orders)));
    }
    static std::string salesperson(long long i) { return "业务员" + std::to_string(i % 4 + 1); }
    void SetUp() override {
        OrderQueryPlans::SetUp();
        if (HasFatalFailure()) return;
        {
            ::db::RowWriter writer(db, "销售订货", {"销售订货单编号", "状态", "客户编号", "客户名称", "订货日期"});
            for (long long i = 0; i < history_orders; ++i)
                ASSERT_TRUE(writer.add({::db::text(history_order(i)), ::db::text("已确认"), ::db::text("K1"),
                                        ::db::text("华联超市"), ::db::text(history_date(i))}))
                    << writer.error();
            ASSERT_TRUE(writer.flush()) << writer.error();
        }
        {
            ::db::RowWriter deliveries(db, "销售送货",
                                       {"销售送货单编号", "销售订货单编号", "状态", "客户编号", "送货日期", "业务员"});
            ::db::RowWriter checkouts(
                db, "客户结帐", {"客户结帐单编号", "状态", "客户编号", "结帐日期", "业务员", "应收帐款", "货单编号"});
            for (long long i = 0; i < history_orders; ++i) {
                const std::string n = std::to_string(1000000 + i);
                ASSERT_TRUE(deliveries.add({::db::text("SH21" + n), ::db::text(history_order(i)), ::db::text("已处理"),
                                            ::db::text("K1"), ::db::text(history_date(i)), ::db::text(salesperson(i))}))
                    << deliveries.error();
                ASSERT_TRUE(checkouts.add({::db::text("JZ21" + n), ::db::text("已结帐"), ::db::text("K1"),
                                           ::db::text(history_date(i)), ::db::text(salesperson(i)), ::db::fixed(10, 2),
                                           ::db::text("SH21" + n)}))
                    << checkouts.error();
            }
            ASSERT_TRUE(deliveries.flush()) << deliveries.error();
            ASSERT_TRUE(checkouts.flush()) << checkouts.error();
        }
        {
            ::db::RowWriter writer(db, "销售订货明细", {"销售订货单编号", "商品编号", "商品名称", "数量"});
            for (long long i = 0; i < 2 * history_orders; ++i)
                ASSERT_TRUE(
                    writer.add({::db::text(history_order(i / 2)), ::db::text("L" + std::to_string(2000000 + i % 3000)),
                                ::db::text("旧商品"), ::db::text("1")}))
                    << writer.error();
            ASSERT_TRUE(writer.flush()) << writer.error();
        }
        for (const char* table : {"销售订货", "销售订货明细", "销售送货", "客户结帐"}) analyse(table);
    }
};

// A keyword searched over a quarter, in the list of 订单状况查询 and of
// 销售订单跟踪, its next page and its sort by a column: every statement reads
// the orders of the month through their date and their lines through their
// number, never the history; a keyword found nowhere asks the lines once.
// With no keyword, a quarter's first page of orders in both windows, a
// month's deliveries in 毛利审核 and a salesperson's first page of a year's
// checkouts in 业务员业绩查询 read no more rows than their period holds, not
// the history before it that a walk of the numbers in their order reads
// first (counted by PostgreSQL and MariaDB).
TEST_F(OrderHistoryPlans, AListReadsItsRangeNotTheHistory) {
    // The goods of the first line of an order of February 1st.
    const std::string february_order =
        rows("select [销售订货单编号] from 销售订货 where [订货日期]='2025-02-01' order by [销售订货单编号]")
            .at(0)
            .at("销售订货单编号");
    const std::string goods =
        rows("select [商品编号] from 销售订货明细 where [销售订货单编号]=" + db.literal(february_order) +
             " order by [ID]")
            .at(0)
            .at("商品编号");
    struct Case {
        std::string keyword;
        int line_searches;
    };
    const Case cases[] = {
        {"没有的", 1},     // nowhere: the orders' columns, then the lines once
        {"L00001", 1},     // a part of the lines' goods numbers
        {goods, 1},        // a line's goods exactly
        {"DH250101", 0},   // the orders' own numbers, pages of them
    };
    for (const Case& c : cases) {
        for (bool tracking : {false, true}) {
            SCOPED_TRACE(c.keyword + (tracking ? " 销售订单跟踪" : " 订单状况查询"));
            std::unique_ptr<QueryWindow> window;
            if (tracking) window = std::make_unique<OrderTrackingWindow>(db);
            else window = std::make_unique<OrderStatusWindow>(db);
            window->date("日期框1")->setDate(QDate(2025, 1, 1));
            window->date("日期框2")->setDate(QDate(2025, 3, 31));
            window->set_text("关键字", c.keyword);
            std::vector<std::string> statements;
            {
                platform::db::StatementCapture capture;
                window->search();
                statements = capture.statements();
            }
            const auto line_searches = std::count_if(statements.begin(), statements.end(), [](const std::string& s) {
                return s.find("LIMIT") != std::string::npos && s.find("销售订货明细") != std::string::npos;
            });
            EXPECT_EQ(line_searches, c.line_searches);
            if (c.keyword != "没有的") {
                EXPECT_GT(window->main_list().row_count(), 0);
            }
            {
                platform::db::StatementCapture capture;
                window->load_next_page();
                window->sort_main_list(window->main_list().column_index("客户名称"));
                for (const std::string& statement : capture.statements()) statements.push_back(statement);
            }
            int reads = 0;
            for (const std::string& statement : statements) {
                if (statement.find("LIMIT") == std::string::npos) continue;
                ++reads;
                EXPECT_TRUE(reads_through(db, statement, "销售订货", "订货日期"))
                    << statement << "\n"
                    << testsupport::plans::plan_text(db, statement);
                if (statement.find("销售订货明细") != std::string::npos) {
                    EXPECT_TRUE(reads_through(db, statement, "销售订货明细", "销售订货单编号"))
                        << statement << "\n"
                        << testsupport::plans::plan_text(db, statement);
                }
            }
            EXPECT_GE(reads, 2);
            const std::vector<std::string> whole = whole_reads_of_growing_tables(statements);
            EXPECT_TRUE(whole.empty()) << whole.size()
                                       << " whole reads, the first: " << (whole.empty() ? "" : whole.front());
        }
    }

    // The most rows of `table` a statement that `act` sends reads.
    const auto most_read = [&](const std::function<void()>& act, const std::string& table) {
        std::vector<std::string> statements;
        {
            platform::db::StatementCapture capture;
            act();
            statements = capture.statements();
        }
        long long most = 0;
        std::string which;
        for (const std::string& statement : statements) {
            if (!has_plan(statement) || statement.find(table) == std::string::npos) continue;
            const long long read = testsupport::plans::rows_read(db, statement, table);
            if (read > most) most = read, which = statement;
        }
        return std::pair{most, which};
    };
    const auto count = [&](const std::string& statement) {
        return std::stoll(rows("select count(*) as [n] from " + statement).at(0).at("n"));
    };
    // The large shop's last quarter: 3,000 orders after 26,000 older.
    const long long quarter_orders = count("销售订货 where [订货日期]>='2025-03-01' and [订货日期]<'2025-06-01'");
    ASSERT_GT(quarter_orders, 10 * OrderStatusWindow::page_rows);
    for (bool tracking : {false, true}) {
        SCOPED_TRACE(tracking ? "销售订单跟踪" : "订单状况查询");
        std::unique_ptr<QueryWindow> window;
        if (tracking) window = std::make_unique<OrderTrackingWindow>(db);
        else window = std::make_unique<OrderStatusWindow>(db);
        window->date("日期框1")->setDate(QDate(2025, 3, 1));
        window->date("日期框2")->setDate(QDate(2025, 5, 31));
        window->set_text("关键字", "");
        const auto [read, statement] = most_read([&] { window->search(); }, "销售订货");
        EXPECT_EQ(window->main_list().row_count(), OrderStatusWindow::page_rows);
        EXPECT_LE(read, quarter_orders) << statement;
    }
    {
        GrossProfitAuditWindow window(db);
        window.date("日期1")->setDate(QDate(2025, 4, 1));
        window.date("日期2")->setDate(QDate(2025, 4, 30));
        const auto [read, statement] = most_read([&] { window.search(); }, "销售送货");
        const long long april = count("销售送货 where [送货日期]>='2025-04-01' and [送货日期]<'2025-05-01'");
        EXPECT_EQ(window.main_list().row_count(), april);
        EXPECT_LE(read, april) << statement;
    }
    {
        SalespersonPerformanceWindow window(db);
        window.set_today(day(2024, 12, 15));
        window.set_text("业务员", salesperson(0));
        window.date("日期1")->setDate(QDate(2024, 1, 1));
        window.date("日期2")->setDate(QDate(2024, 12, 31));
        const auto [read, statement] = most_read([&] { window.query(); }, "客户结帐");
        const long long year = count("客户结帐 where [业务员]=" + db.literal(salesperson(0)) +
                                     " and [结帐日期]>='2024-01-01' and [结帐日期]<'2025-01-01'");
        ASSERT_GT(year, 2 * 200);
        EXPECT_GT(window.main_list().row_count(), 0);
        EXPECT_LE(read, year) << statement;
    }
}

} // namespace
