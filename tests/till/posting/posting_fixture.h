// An installed database with a small shop (three goods, stock rows with
// batches, one member), a program folder signed in as the cashier, and a
// sale screen to post from. The SQL-error dialog is recorded, not shown.
#pragma once

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/test_db.h"
#include "till/checkout/sale_screen.h"
#include "till/posting/posting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace posting_test {

using platform::db::Database;
using Row = std::map<std::string, std::string>;

inline double num(const std::string& text) { return platform::text::to_number(text); }

// The goods of the fixture shop, all in the main warehouse.
inline const char* const water = "A";        // one stock row, package spec 500ml
inline const char* const water_barcode = "6900000000011";
inline const char* const crisps = "B";       // two batches: B1 (5) and B2 (3)
inline const char* const crisps_barcode = "6900000000028";
inline const char* const biscuits = "C";     // two rows of one key: 4 and 6
inline const char* const biscuits_barcode = "6900000000035";
inline const char* const member_number = "M001";

// The date the fixture's sales are made on.
inline const common::DateTime sale_date{2024, 3, 7, 10, 15, 0};

struct Line {
    std::string item;
    std::string name;
    std::string spec;
    std::string barcode;
    std::string batch;
    double quantity = 1;
    double price = 0;
    double discount = 0;        // per unit, signed
    std::string spec_number;
    std::string made;           // 生产日期
    std::string expires;        // 有效期至
};

inline Line water_line(double quantity, double price = 2.5, double discount = 0) {
    return {water, "矿泉水", "500ml", water_barcode, "", quantity, price, discount, "", "", ""};
}
inline Line crisps_line(const std::string& batch, double quantity, const std::string& barcode = crisps_barcode) {
    return {crisps, "薯片", "", barcode, batch, quantity, 8, 0, "", "", ""};
}
inline Line biscuits_line(double quantity) {
    return {biscuits, "饼干", "", biscuits_barcode, "", quantity, 5, 0, "", "", ""};
}

using testsupport::EnvSetting;

// Reads a whole result as rows of column -> text.
inline std::vector<Row> rows_of(Database& db, const std::string& statement) {
    std::vector<Row> out;
    platform::db::RecordSet records = db.query(statement);
    EXPECT_TRUE(records.is_open()) << statement << ": " << db.last_error();
    for (bool more = records.first(); more; more = records.next()) {
        Row row;
        for (int field = 1; field <= records.field_count(); ++field)
            row[records.field_name(field)] = records.text(field);
        out.push_back(std::move(row));
    }
    return out;
}

class PostingFixture : public ::testing::Test {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    EnvSetting home{"RETAIL_HOME"};
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    const std::string login = db::cashier_login;

    std::mutex dialogs_mutex;
    std::vector<std::string> error_dialogs;   // statements of the SQL-error dialogs shown

    void SetUp() override {
        home.set(test_db.folder());
        std::filesystem::create_directories(test_db.folder() + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(test_db.folder() + "/lib/errorlog.dat"));
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = login;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
        const db::Result created = db::create_schema(db);
        ASSERT_TRUE(created.ok) << created.error;
        const db::Result loaded = db::load_installation_data(db);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        common::set_error_dialog_window([this](const std::string&, const std::string& statement) {
            const std::lock_guard<std::mutex> lock(dialogs_mutex);
            error_dialogs.push_back(statement);
        });
        load_shop();
    }

    void TearDown() override {
        common::set_error_dialog_window(nullptr);
        common::set_remembered_database(nullptr);
    }

    void run(const std::string& statement) {
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    void insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
        ASSERT_TRUE(common::db_insert(db, table, common::sql_values(db, table, values)))
            << common::last_statement() << ": " << db.last_error();
    }
    std::vector<Row> rows(const std::string& statement) { return rows_of(db, statement); }
    // The single row a statement selects (an empty row, and a failure, otherwise).
    Row one(const std::string& statement) {
        std::vector<Row> found = rows(statement);
        EXPECT_EQ(found.size(), 1u) << statement;
        return found.empty() ? Row{} : found.front();
    }
    Row document(const std::string& table, const std::string& key_column, const std::string& number) {
        return one("select * from [" + table + "] where " + common::sql_eq(db, key_column, number));
    }
    std::vector<Row> lines(const std::string& table, const std::string& key_column, const std::string& number) {
        return rows("select * from [" + table + "] where " + common::sql_eq(db, key_column, number) +
                    " order by [ID]");
    }
    long long count(const std::string& table) {
        return platform::text::to_integer(common::db_count(db, table, std::string("1=1")));
    }
    // Stock rows of an item, in [ID] order.
    std::vector<Row> stock_rows(const std::string& item) {
        return rows("select * from shop_num_hp where " + common::sql_eq(db, "商品编号", item) + " order by [ID]");
    }
    double stock_total(const std::string& item) {
        double total = 0;
        for (const Row& row : stock_rows(item)) total += num(row.at("数量"));
        return total;
    }

    void load_shop() {
        insert("商品", {{"商品编号", water}, {"商品名称", "矿泉水"}, {"单位", "瓶"}, {"条形码", water_barcode}});
        insert("商品", {{"商品编号", crisps}, {"商品名称", "薯片"}, {"单位", "袋"}, {"条形码", crisps_barcode}});
        insert("商品", {{"商品编号", biscuits}, {"商品名称", "饼干"}, {"单位", "盒"}, {"条形码", biscuits_barcode}});
        stock(water, "500ml", water_barcode, "", "20");
        stock(crisps, "", crisps_barcode, "B1", "5");
        stock(crisps, "", crisps_barcode, "B2", "3");
        stock(biscuits, "", biscuits_barcode, "", "4");
        stock(biscuits, "", biscuits_barcode, "", "6");
        insert("会员", {{"会员编号", member_number}, {"会员名称", "王芳"}, {"会员状态", "正常"}, {"分类码", "HY01"}});
    }
    void stock(const std::string& item, const std::string& spec, const std::string& barcode, const std::string& batch,
               const std::string& quantity) {
        insert("shop_num_hp", {{"商品编号", item},
                               {"分仓", db::main_warehouse},
                               {"规格", spec},
                               {"条形码", barcode},
                               {"产品批号", batch},
                               {"单位", "个"},
                               {"数量", quantity}});
    }

    // A sale on the till of the fixture shop, before any payment.
    till::SaleScreen sale(const std::vector<Line>& sale_lines) {
        till::SaleScreen screen;
        fill_sale(screen, sale_lines, common::next_document_number(db, "客户结帐"));
        return screen;
    }

    // `preview` stands for the number start_new_sale shows.
    static void fill_sale(till::SaleScreen& screen, const std::vector<Line>& sale_lines, const std::string& preview) {
        screen.单据编号 = preview;
        screen.销售日期框1 = sale_date;
        screen.销售日期 = common::date_text(sale_date);
        screen.操作员 = db::cashier_login;
        screen.营业员 = "刘洋";
        screen.业务员 = "张伟";
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        screen.分仓 = db::main_warehouse;
        for (const Line& line : sale_lines) add_line(screen, line);
    }

    static void add_line(till::SaleScreen& screen, const Line& line) {
        using platform::text::money_text;
        using platform::text::number_text;
        platform::ui::ListModel& grid = screen.销售商品列表框1;
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        grid.set_cell(row, "商品编号", line.item);
        grid.set_cell(row, "商品名称", line.name);
        grid.set_cell(row, "包装规格", line.spec);
        grid.set_cell(row, "条形码", line.barcode);
        grid.set_cell(row, "产品批号", line.batch);
        grid.set_cell(row, "单位", "个");
        grid.set_cell(row, "数量", number_text(line.quantity));
        grid.set_cell(row, "单价", money_text(line.price));
        grid.set_cell(row, "折扣", number_text(line.discount));
        grid.set_cell(row, "金额", money_text(line.price * line.quantity + line.discount * line.quantity));
        grid.set_cell(row, "规格编号", line.spec_number);
        grid.set_cell(row, "生产日期", line.made);
        grid.set_cell(row, "有效期至", line.expires);
        double total = 0;
        for (int r = 0; r < grid.row_count(); ++r) total += num(grid.cell(r, "金额"));
        screen.合计金额 = money_text(total);
    }

    static void attach_member(till::SaleScreen& screen) {
        screen.member_selected = 1;
        screen.会员编号 = member_number;
        screen.会员名称 = "王芳";
    }

    // What the pay command leaves for a cash payment of the whole total: the
    // receivable row and one cash receipt.
    static void pay_in_cash(till::SaleScreen& screen) {
        const std::string summary = "销售结帐单编号：" + screen.单据编号;
        int row = screen.应收框.add_row("1");
        screen.应收框.set_cell(row, "应收款项", "销售货款");
        screen.应收框.set_cell(row, "应收金额", screen.合计金额);
        screen.应收框.set_cell(row, "摘要", "销售送货单编号：" + screen.单据编号);
        row = screen.实收框.add_row("1");
        screen.实收框.set_cell(row, "收款日期", screen.销售日期);
        screen.实收框.set_cell(row, "收款金额", platform::text::number_text(num(screen.合计金额)));
        screen.实收框.set_cell(row, "收付方式", "现金");
        screen.实收框.set_cell(row, "摘要", summary);
        screen.payment.payment_method = "现金";
        screen.payment.receivable_total = screen.合计金额;
        screen.payment.received_total = screen.合计金额;
        screen.payment.payable_total = "0.00";
        screen.payment.paid_total = "0.00";
        screen.payment.sale_remark = "谢谢";
    }

    // The resumed held sale as the held-sale window hands it back.
    static void resume(till::SaleScreen& screen, const std::string& checkout_number) {
        screen.单据编号 = checkout_number;
        screen.editing_existing_sale = 1;
    }

    // Every row of the tables a posting writes, as one text: two snapshots
    // are equal when the posting left nothing behind.
    std::string snapshot() {
        std::string text;
        for (const char* table : chain_tables) {
            text += std::string("# ") + table + "\n";
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]")) {
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
                text += "\n";
            }
        }
        return text;
    }

    // The serials of the four forms and of every group.
    std::string serials() {
        std::string text;
        for (const Row& row : rows("select [表单名称],[流水] from setup_biaodan order by [ID]"))
            text += row.at("表单名称") + "=" + row.at("流水") + ";";
        for (const Row& row : rows("select * from setup_biaodan_z order by [ID]"))
            text += row.at("业务名称") + "/" + row.at("分组号") + "=" + row.at("流水") + ";";
        return text;
    }

    static constexpr const char* chain_tables[] = {
        "setup_biaodan", "setup_biaodan_z", "销售订货",     "销售订货明细", "销售送货",     "销售送货明细",
        "商品出库",      "商品出库明细",    "客户结帐",     "客户结帐明细", "客户结帐_skxm", "客户结帐_sk",
        "客户结帐_tkxm", "客户结帐_tk",     "shop_num_hp",  "jcb_shop_hp",  "list_log",     "list_sk_hygd"};
};

} // namespace posting_test
