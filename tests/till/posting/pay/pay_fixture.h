// The pay command on the shared installed till (tests/support/installed_till_fixture.h)
// with its small shop, extended by stock for the three goods, a member with
// a stored-value balance, a cash-back and a points rule. The payment window is
// replaced by one that fills the payment state through the payment rules,
// as the real window does at OK; the payment-info popup opens offscreen.
// Prints to PDF files named after their print jobs in the
// program folder's print/ folder, and the customer display and the cash
// drawer to files standing in for their ports.
#pragma once

#include "common/datetime.h"
#include "common/numbering.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/env_setting.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/support/qt_test_app.h"
#include "till/checkout/payment.h"
#include "till/checkout/rounding.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/main_window/ui/pay_command.h"
#include "till/posting/pay.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pay_test {

using platform::db::Database;
using testsupport::num;
using testsupport::Row;
using testsupport::Values;

using Goods = testsupport::Goods;
inline constexpr const Goods& water = testsupport::shop::water;
inline constexpr const Goods& crisps = testsupport::shop::crisps;
inline constexpr const Goods& biscuits = testsupport::shop::biscuits;
inline constexpr Goods umbrella{"Z1", "雨伞", "6909", "ZP", ""};

inline const char* const member_number = testsupport::shop::member_number;
inline const char* const member_name = testsupport::shop::member_name;

using testsupport::EnvSetting;

// What the cashier does in the payment window.
struct Payment {
    till::PaymentMethod method = till::PaymentMethod::Cash;
    std::string tendered{};   // 销售付款编辑框1; empty: the amount due as the window shows it
    std::string card{};       // 销售付款编辑框3 of a combined payment
    std::string voucher{};    // 销售付款编辑框4 of a combined payment
    std::string rounding{};   // typed into the rounding window; empty: no rounding
    std::string remark{};     // empty: what the window holds (the rounding note)
    bool receipt = false;   // 打印小票(F3)
    bool confirm = true;    // false: the window is closed with 退出[F4]
};

class PayFixture : public testsupport::InstalledTillFixture {
protected:
    EnvSetting printer_setting{"RETAIL_PRINTER"};
    EnvSetting display_port{"RETAIL_PORT_COM1"};
    EnvSetting drawer_port{"RETAIL_PORT_COM2"};

    int payment_windows = 0;                  // times the payment window opened
    std::string amount_due_at_opening;        // receivable_total when it last opened

    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        testsupport::qt_app();
        // "PDF:" without a path: each print job becomes print/<job name>.pdf.
        printer_setting.set("PDF:");
        display_port.set(home + "/display.port");
        drawer_port.set(home + "/drawer.port");
        std::ofstream(home + "/display.port").flush();
        std::ofstream(home + "/drawer.port").flush();

        load_shop();
        // The display and the drawer are attached; the drawer opens after a
        // receipt.
        sysset("possale", "uscossowe", "1");
        sysset("vascossigin", "vascossport", "COM1");
        sysset("vascasboin", "casboport", "COM2");
        run("update system_info set [项目值]='1' where [项目]='自动打开钱箱'");
        till::load_receipt_settings(db);
        keep_books();
    }

    void TearDown() override {
        till::set_payment_window({});
        till::close_payment_info_popup();
        InstalledTillFixture::TearDown();
        std::filesystem::remove(home + "/sysset.ini");
        till::load_device_settings();
    }

    // ---- the shop

    void load_shop() {
        InstalledTillFixture::load_shop();
        for (const Goods* g : testsupport::shop::goods)
            insert("shop_num_hp", {{"商品编号", g->item},
                                   {"分仓", db::main_warehouse},
                                   {"条形码", g->barcode},
                                   {"单位", "个"},
                                   {"数量", "100"}});
        // 1 point per 10.00 spent; cash-back 1.50 per line.
        add_shop_member({{"分类名称", "普通会员"},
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
    }

    // Every line of water hands out an umbrella at the till, which with a
    // member also records the member's cash-back as collected.
    void umbrella_with_water() {
        insert("商品", {{"商品编号", umbrella.item},
                        {"商品名称", umbrella.name},
                        {"单位", "个"},
                        {"条形码", umbrella.barcode},
                        {"分类码", umbrella.category}});
        for (const char* table : {"shop_num_hp", "shop_num_zp"})
            insert(table, {{"商品编号", umbrella.item},
                           {"分仓", db::main_warehouse},
                           {"条形码", umbrella.barcode},
                           {"单位", "个"},
                           {"数量", "100"}});
        goods_gift_rule(water, umbrella, "1", "Y");
    }

    // ---- the sale and the payment window

    // A new sale as the till shows it: start_new_sale's preview number, the
    // warehouse and the walk-in customer, then the lines.
    till::SaleScreen sale(const std::vector<std::pair<Goods, double>>& lines) {
        till::SaleScreen screen;
        screen.分仓 = db::main_warehouse;
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        screen.营业员 = "刘洋";
        till::start_new_sale(screen, db);
        for (const auto& [g, quantity] : lines) add_line(screen, g, quantity);
        return screen;
    }

    static void add_line(till::SaleScreen& screen, const Goods& g, double quantity) {
        using platform::text::money_text;
        platform::ui::ListModel& grid = screen.销售商品列表框1;
        const int row = grid.add_row(std::to_string(grid.row_count() + 1));
        grid.set_cell(row, "商品编号", g.item);
        grid.set_cell(row, "商品名称", g.name);
        grid.set_cell(row, "条形码", g.barcode);
        grid.set_cell(row, "单位", "个");
        grid.set_cell(row, "数量", platform::text::number_text(quantity));
        grid.set_cell(row, "单价", money_text(g.price));
        grid.set_cell(row, "折扣", "0");
        grid.set_cell(row, "金额", money_text(g.price * quantity));
        screen.合计金额 = money_text(common::grid_column_sum(grid, grid.column_index("金额")));
        screen.合计数量 = money_text(common::grid_column_sum(grid, grid.column_index("数量")));
    }

    static void attach_member(till::SaleScreen& screen) {
        screen.member_selected = 1;
        screen.会员编号 = member_number;
        screen.会员名称 = member_name;
        screen.前台会员标签1 = std::string("会员编号：") + member_number;
    }

    // The payment window for the next pay commands: the payment rules in the
    // order the cashier meets them in the real window.
    void pay_with(const Payment& p) {
        till::set_payment_window([this, p](till::SaleScreen& screen) {
            ++payment_windows;
            till::PaymentState& state = screen.payment;
            amount_due_at_opening = state.receivable_total;
            till::PaymentForm form = till::open_payment(state, screen.member_selected, screen.会员编号,
                                                        till::receipt_settings().打印收银小票);
            form.payment_window_loading = 0;
            if (!p.rounding.empty()) {
                const std::string previous = state.rounding_amount;
                till::RoundingForm rounding = till::open_rounding(state);
                rounding.销售抹零编辑框1 = p.rounding;
                till::rounding_box_changed(rounding);
                EXPECT_EQ(till::confirm_rounding(rounding, state), till::RoundingCheck::Accepted);
                till::apply_rounding_step(form, state, previous);
            }
            till::choose_payment_method(form, state, p.method);
            const auto type = [&](till::PaymentBox box, const std::string& text) {
                form.box(box) = text;
                till::payment_box_changed(form, state, box);
            };
            if (!p.tendered.empty()) type(till::PaymentBox::Tendered, p.tendered);
            if (!p.card.empty()) type(till::PaymentBox::Card, p.card);
            if (!p.voucher.empty()) type(till::PaymentBox::Voucher, p.voucher);
            if (!p.remark.empty()) form.销售付款编辑框2 = p.remark;
            form.print_receipt = p.receipt;
            if (p.confirm) {
                EXPECT_EQ(till::confirm_payment(form, state, db), till::PaymentCheck::Confirmed);
            }
            return state.payment_confirmed;
        });
    }

    bool pay(till::SaleScreen& screen) { return till::pay_current_sale(screen, db, nullptr); }

    // ---- reading back

    // The rows of a checkout's table, in the order they were written.
    std::vector<Row> of_checkout(const std::string& table, const std::string& number) {
        return rows("select * from [" + table + "] where " + common::sql_eq(db, "客户结帐单编号", number) +
                    " order by [ID]");
    }
    Row checkout(const std::string& number) {
        return one("select * from [客户结帐] where " + common::sql_eq(db, "客户结帐单编号", number));
    }
    double balance() {
        return num(
            one("select [帐户金额] from [会员] where " + common::sql_eq(db, "会员编号", member_number)).at("帐户金额"));
    }
    // The numbers the posted checkouts were stored under, oldest first.
    std::vector<std::string> checkout_numbers() {
        std::vector<std::string> numbers;
        for (const Row& row : rows("select [客户结帐单编号] from [客户结帐] order by [ID]"))
            numbers.push_back(row.at("客户结帐单编号"));
        return numbers;
    }

    // Column -> value of a money row, for comparing with expectations.
    static Row money_row(const Row& row, const std::vector<std::string>& columns) {
        Row picked;
        for (const std::string& column : columns) {
            const std::string& value = row.at(column);
            // Amounts compare as numbers; MariaDB keeps the scale, SQLite does not.
            const bool amount = column.find("金额") != std::string::npos;
            picked[column] = amount ? platform::text::number_text(num(value)) : value;
        }
        return picked;
    }

    // The print jobs written since the test began: the PDFs' names.
    std::set<std::string> printed() const {
        std::set<std::string> jobs;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/print", ec))
            jobs.insert(entry.path().filename().string());
        return jobs;
    }
    void clear_prints() const {
        std::error_code ec;
        std::filesystem::remove_all(home + "/print", ec);
    }

    // The bytes a port received (its stand-in file), and emptied again.
    std::string port_bytes(const std::string& file) const {
        std::ifstream in(home + "/" + file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(home + "/" + file, std::ios::trunc).flush();
        return bytes;
    }
    std::string display_bytes() const { return port_bytes("display.port"); }
    std::string drawer_bytes() const { return port_bytes("drawer.port"); }
    // What the display shows for a text: clear, ESC Q A, the text, CR.
    static std::string display_of(const std::string& text) { return std::string("\x0c\x1bQA") + text + "\r"; }
    static std::string drawer_opened() { return std::string("\x1b\x00\x3c\xff", 4); }
};

} // namespace pay_test
