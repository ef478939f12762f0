// The posting tests' shop on the shared installed till
// (tests/support/installed_till_fixture.h): the small shop with stock rows that have
// batches (crisps) and two rows of one key (biscuits), its member, and a
// sale screen to post from.
#pragma once

#include "common/datetime.h"
#include "common/documents/stamp.h"
#include "common/numbering.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/support/table_snapshot.h"
#include "tests/till/posting/paying.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/posting/pay.h"
#include "till/posting/posting.h"

#include <string>
#include <vector>

namespace posting_test {

using platform::db::Database;
using testsupport::EnvSetting;
using testsupport::num;
using testsupport::Row;
using testsupport::rows_of;

// The goods of the fixture shop, all in the main warehouse.
inline const char* const water = testsupport::shop::water.item;  // one stock row, package spec 500ml
inline const char* const water_barcode = testsupport::shop::water.barcode;
inline const char* const crisps = testsupport::shop::crisps.item;  // two batches: B1 (5) and B2 (3)
inline const char* const crisps_barcode = testsupport::shop::crisps.barcode;
inline const char* const biscuits = testsupport::shop::biscuits.item;  // two rows of one key: 4 and 6
inline const char* const biscuits_barcode = testsupport::shop::biscuits.barcode;
inline const char* const member_number = testsupport::shop::member_number;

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

class PostingFixture : public testsupport::InstalledTillFixture {
    bool negative_stock_set_ = false;

protected:
    const std::string login = db::cashier_login;

    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        load_shop();
        keep_books();
    }
    void TearDown() override {
        // The till keeps the setting for the process: the next test starts
        // from the shop's default again.
        if (negative_stock_set_) set_negative_stock("0");
        InstalledTillFixture::TearDown();
    }

    // [possale] neinavsale ("1": goods may be sold below zero stock), read
    // as the till reads it after the POS settings close.
    void set_negative_stock(const char* allowed) {
        negative_stock_set_ = true;
        sysset("possale", "neinavsale", allowed);
        till::load_receipt_settings(db);
    }

    Row document(const std::string& table, const std::string& key_column, const std::string& number) {
        return one("select * from [" + table + "] where " + common::sql_eq(db, key_column, number));
    }
    std::vector<Row> lines(const std::string& table, const std::string& key_column, const std::string& number) {
        return rows("select * from [" + table + "] where " + common::sql_eq(db, key_column, number) + " order by [ID]");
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
        InstalledTillFixture::load_shop();
        // The water's stock row is of its 500ml package.
        testsupport::Goods bottle = testsupport::shop::water;
        bottle.spec = "500ml";
        goods_stock(bottle, "20");
        goods_stock(testsupport::shop::crisps, "5", "B1");
        goods_stock(testsupport::shop::crisps, "3", "B2");
        goods_stock(testsupport::shop::biscuits, "4");
        goods_stock(testsupport::shop::biscuits, "6");
        add_shop_member();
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

    // The pay command's store of a cash payment of the whole total
    // (paying::pay_in_cash): the numbers the sale was stored under, ok false
    // when it was not (the screen then as before).
    static till::PostingResult pay_in_cash(till::SaleScreen& screen, Database& db) {
        const till::PaidSale paid = paying::pay_in_cash(screen, db);
        return paid.ok ? paid.posting : till::PostingResult{};
    }

    // The resumed held sale as the held-sale window hands it back, with what
    // resuming saw of it (its stamp).
    void resume(till::SaleScreen& screen, const std::string& checkout_number) {
        screen.held_sale_stamp = common::document_stamp(db, "客户结帐", checkout_number);
        screen.单据编号 = checkout_number;
        screen.editing_existing_sale = 1;
    }

    // Every row of the tables a posting writes, as one text: two snapshots
    // are equal when the posting left nothing behind.
    std::string snapshot() { return testsupport::table_snapshot(db, chain_tables, false); }

    static constexpr const char* chain_tables[] = {
        "setup_biaodan", "setup_biaodan_z", "销售订货",    "销售订货明细", "销售送货",      "销售送货明细",
        "商品出库",      "商品出库明细",    "客户结帐",    "客户结帐明细", "客户结帐_skxm", "客户结帐_sk",
        "客户结帐_tkxm", "客户结帐_tk",     "shop_num_hp", "jcb_shop_hp",  "list_log",      "list_sk_hygd"};
};

} // namespace posting_test
