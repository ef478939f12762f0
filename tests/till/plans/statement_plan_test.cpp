// Every statement that a scan and a pay send is run again under EXPLAIN on
// a large shop, and the plan may not read a whole table that grows with the
// shop: such a statement gets slower with every goods, price, stock row and
// sale, and on a server it holds its locks for longer too.
#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/row_writer.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/statement_plans.h"
#include "tests/support/test_db.h"
#include "till/admin/hand_over.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/held_sales.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/main_window/ui/pay_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::db::Database;
using platform::db::Engine;
using testsupport::plans::has_plan;

// Tables of the till's own whose size is the installation's: rules of
// points, package sizes and the item kinds.
const std::set<std::string> fixed_size_tables = {"member_jffs", "规格", "xm"};

class StatementPlanTest : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    std::string home = test_db.folder() + "/home";
    testsupport::EnvSetting home_setting{"RETAIL_HOME"};
    testsupport::EnvSetting printer_setting{"RETAIL_PRINTER"};
    std::vector<std::string> goods_barcodes;

    void SetUp() override {
        testsupport::qt_app();
        home_setting.set(home);
        printer_setting.set("PDF:");
        std::filesystem::create_directories(home + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(home + "/lib/userinfo.dat", user));
        common::ConnectionSettings settings;
        settings.server = test_db.server;
        settings.database = test_db.database;
        settings.user = test_db.user;
        settings.password = test_db.password;
        settings.port = test_db.port;
        settings.kind = test_db.kind;
        ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", settings));

        // 5,000 goods with their prices, 10,000 stock rows, 500 gift rules
        // and 50,000 order lines: enough that reading any of them whole is a
        // plan of its own, small enough to build in seconds.
        for (const db::Result& step :
             {db::create_schema(db), db::load_installation_data(db), db::load_large_shop(db, 0.05)}) {
            ASSERT_TRUE(step.ok) << step.error;
        }
        platform::db::RecordSet rows = db.query("select [条形码] from [商品] where [ID]>1000 order by [ID] limit 10");
        for (bool more = rows.first(); more; more = rows.next()) goods_barcodes.push_back(rows.text(1));
        ASSERT_EQ(goods_barcodes.size(), 10u);
        till::load_receipt_settings(db);
        if (db.engine() == Engine::PostgreSQL) {
            ASSERT_TRUE(db.execute("SET enable_seqscan = off"));
        }
    }

    void TearDown() override {
        till::set_payment_window({});
        ProgramTest::TearDown();
    }

    void insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        ASSERT_TRUE(common::db_insert(db, table, common::sql_values(db, table, values))) << db.last_error();
    }

    std::string whole_reads_text(const std::vector<std::string>& reads) {
        std::string all;
        for (const std::string& read : reads) all += read + "\n";
        return all;
    }

    // Every statement with its whole-table reads of tables that grow.
    std::vector<std::string> whole_reads_of_growing_tables(const std::vector<std::string>& statements) {
        return testsupport::plans::whole_reads_of_growing_tables(db, statements, fixed_size_tables);
    }
};

TEST_F(StatementPlanTest, NoScanOrPayReadsAWholeTableThatGrowsWithTheShop) {
    till::SaleScreen screen;
    screen.分仓 = db::main_warehouse;
    screen.客户编号 = db::walk_in_customer_number;
    screen.客户名称 = db::walk_in_customer_name;
    till::start_new_sale(screen, db);

    std::vector<std::string> scan_statements;
    {
        platform::db::StatementCapture capture;
        screen.商品编码 = goods_barcodes[0];
        till::enter_goods(screen, db);
        scan_statements = capture.statements();
    }
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 1);
    ASSERT_FALSE(scan_statements.empty());
    for (std::size_t i = 1; i < goods_barcodes.size(); ++i) {
        screen.商品编码 = goods_barcodes[i];
        till::enter_goods(screen, db);
    }
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 10);

    till::set_payment_window([this](till::SaleScreen& sale) {
        till::PaymentForm form = till::open_payment(sale.payment, 0, "", 1);
        form.payment_window_loading = 0;
        form.print_receipt = false;
        till::confirm_payment(form, sale.payment, db);
        return sale.payment.payment_confirmed;
    });
    std::vector<std::string> pay_statements;
    {
        platform::db::StatementCapture capture;
        ASSERT_TRUE(till::pay_current_sale(screen, db, nullptr));
        pay_statements = capture.statements();
    }
    ASSERT_FALSE(pay_statements.empty());

    // A member's sale: the member's balance, points and rewards as well.
    insert("会员", {{"会员编号", "M001"},
                    {"会员名称", "王芳"},
                    {"会员状态", "正常"},
                    {"分类码", "HY01"},
                    {"分类名称", "普通会员"},
                    {"会员等级", "银卡"},
                    {"会员积分", "0"},
                    {"总积分", "0"},
                    {"总消费额", "0"},
                    {"消费次数", "0"},
                    {"帐户金额", "500"},
                    {"返", "1.5"}});
    insert("member_jffs", {{"分类码", "HY01"},
                           {"分类名称", "普通会员"},
                           {"会员等级", "银卡"},
                           {"消费", "10"},
                           {"积分", "1"},
                           {"最低积分", "0"},
                           {"最高积分", "100000"},
                           {"积分后余额累加", "N"}});
    // The member is attached before the scans, so a scan reads the member's
    // rates as well. The second scan takes its stock row from the stock-line
    // picker and finds its goods at their minimum stock: the batch read and
    // the low-stock reminder are planned too.
    screen.member_selected = 1;
    screen.会员编号 = "M001";
    screen.会员名称 = "王芳";
    platform::db::RecordSet stock_row = db.query(
        "select [ID],[商品编号],[条形码],[规格] from shop_num_hp where [条形码]=" + db.literal(goods_barcodes[1]) +
        " and [分仓]=" + db.literal(db::main_warehouse) + " and [数量]>0");
    ASSERT_TRUE(stock_row.first());
    const std::string goods_number = stock_row.text("商品编号");
    const std::string stock_row_reply =
        stock_row.text("ID") + "|" + stock_row.text("条形码") + "|" + stock_row.text("规格") + "|";
    stock_row.close();
    ASSERT_TRUE(db.execute("update [商品] set [最低库限]=1000000 where [条形码]=" + db.literal(goods_barcodes[1])));
    const double reminders_before = db.query("select count(*) from list_tx").number(1);
    {
        platform::ui::ScriptedPrompter prompts;
        const platform::ui::PrompterScope prompting(prompts);
        prompts.answer_pick("").answer_pick("").answer_pick("1|" + goods_number + "|").answer_pick(stock_row_reply);
        platform::db::StatementCapture capture;
        for (const std::string& barcode : {goods_barcodes[0], goods_barcodes[1]}) {
            screen.商品编码 = barcode;
            till::enter_goods(screen, db);
        }
        const std::vector<std::string> member_scans = capture.statements();
        scan_statements.insert(scan_statements.end(), member_scans.begin(), member_scans.end());
        EXPECT_EQ(prompts.pending(), 0u);
    }
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_EQ(db.query("select count(*) from list_tx").number(1), reminders_before + 1);
    {
        platform::db::StatementCapture capture;
        ASSERT_TRUE(till::pay_current_sale(screen, db, nullptr));
        const std::vector<std::string> member_pay = capture.statements();
        pay_statements.insert(pay_statements.end(), member_pay.begin(), member_pay.end());
    }
    // Both sales were stored: their rows are there to be planned against.
    EXPECT_EQ(db.query("select count(*) from [客户结帐]").number(1), 2);

    const std::vector<std::string> scan_reads = whole_reads_of_growing_tables(scan_statements);
    EXPECT_TRUE(scan_reads.empty()) << "the scan reads whole tables:\n"
                                    << [&] {
                                           std::string all;
                                           for (const std::string& read : scan_reads) all += read + "\n";
                                           return all;
                                       }();
    const std::vector<std::string> pay_reads = whole_reads_of_growing_tables(pay_statements);
    EXPECT_TRUE(pay_reads.empty()) << "the pay reads whole tables:\n"
                                   << [&] {
                                          std::string all;
                                          for (const std::string& read : pay_reads) all += read + "\n";
                                          return all;
                                      }();
}

// The hand-over's totals and carry list and the held-sales list read the
// few checkouts of the shift or the held ones, not every checkout the
// cashier ever settled: the history holds settled and carried checkouts of
// the cashier and of another one, and sales held by both.
TEST_F(StatementPlanTest, NoHandOverOrHeldSalesListReadsAWholeTableThatGrowsWithTheShop) {
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(1000 + i);
        const std::string login = i % 2 ? db::cashier_login : "别的收银员";
        const std::string state = i % 4 == 3 ? "待结帐" : "已结帐";
        insert("客户结帐", {{"客户结帐单编号", "JZ" + n},
                            {"状态", state},
                            {"结存状态", i < 30 ? "已结存" : "未结存"},
                            {"结帐类型", i % 3 ? "销售商品" : "销售退货"},
                            {"结帐日期", "2025-01-10"},
                            {"客户编号", db::walk_in_customer_number},
                            {"客户名称", db::walk_in_customer_name},
                            {"货单编号", "SH" + n},
                            {"操作员", login}});
        insert("客户结帐_sk", {{"客户结帐单编号", "JZ" + n},
                               {"收款日期", "2025-01-10"},
                               {"收款金额", "12.5"},
                               {"收付方式", "现金"},
                               {"结转状态", i < 30 ? "已结转" : ""}});
        insert("客户结帐_skxm", {{"客户结帐单编号", "JZ" + n}, {"应收款项", "销售货款"}, {"应收金额", "12.5"}});
        insert("销售订货", {{"销售订货单编号", "DH" + n}, {"销售送货单编号", "SH" + n}, {"营业员", login}});
    }
    // Years of carried checkouts with their money, the bulk of a shop's
    // history: numbered as they were made, so their numbers rise with their
    // dates and come before the shift's.
    {
        db::RowWriter history(db, "客户结帐",
                              {"客户结帐单编号", "状态", "结存状态", "结帐类型", "结帐日期", "货单编号", "操作员"});
        db::RowWriter receipts(db, "客户结帐_sk", {"客户结帐单编号", "收款金额", "收付方式", "结转状态"});
        db::RowWriter payments(db, "客户结帐_tk", {"客户结帐单编号", "付款金额", "收付方式", "结转状态"});
        for (int i = 0; i < 5000; ++i) {
            const std::string number = "JZ0" + std::to_string(100000 + i);
            const common::DateTime date = common::add_days(common::DateTime{2023, 1, 1}, i * 730 / 5000);
            ASSERT_TRUE(
                history.add({db::text(number), db::text("已结帐"), db::text("已结存"),
                             db::text(i % 10 ? "销售商品" : "销售退货"), db::text(common::sql_date_text(date)),
                             db::text("QS" + std::to_string(i)), db::text(i % 4 ? db::cashier_login : "别的收银员")}))
                << history.error();
            // A sale's receipt and its cash-back, a return's refund.
            for (db::RowWriter* money : {&receipts, &payments})
                ASSERT_TRUE(money->add(
                    {db::text(number), db::fixed(12.5, 2), db::text(i % 3 ? "现金" : "储值卡"), db::text("已结转")}))
                    << money->error();
        }
        for (db::RowWriter* writer : {&history, &receipts, &payments}) ASSERT_TRUE(writer->flush()) << writer->error();
    }
    // The statistics a server keeps of a shop's tables by itself.
    for (const char* table : {"客户结帐", "客户结帐_sk", "客户结帐_tk", "客户结帐_skxm", "销售订货"}) {
        const std::string name = platform::db::quote_identifier(table);
        if (db.engine() == Engine::PostgreSQL) {
            ASSERT_TRUE(db.execute("ANALYZE " + name));
        } else if (db.engine() == Engine::MySQL) {
            ASSERT_TRUE(db.execute("ANALYZE TABLE " + name));
        }
    }
    std::vector<std::string> statements;
    {
        platform::db::StatementCapture capture;
        const till::ShiftTotals totals = till::read_shift_totals(db, db::cashier_login);
        EXPECT_GT(totals.销售金额, 0);
        const till::CarryResult carried = till::carry_forward_shift(db);
        EXPECT_GT(carried.checkouts, 0);
        EXPECT_EQ(carried.failed, 0);
        till::HeldSalesForm held;
        till::list_held_sales(held, db);
        EXPECT_GT(held.结帐框.row_count(), 0);
        statements = capture.statements();
    }
    ASSERT_FALSE(statements.empty());
    const std::vector<std::string> reads = whole_reads_of_growing_tables(statements);
    EXPECT_TRUE(reads.empty()) << "the hand-over and the held-sales list read whole tables:\n"
                               << whole_reads_text(reads);
}

} // namespace
