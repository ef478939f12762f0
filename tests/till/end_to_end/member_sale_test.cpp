// A sale with a member, made the way a cashier makes it on the main till
// window of an installed demo shop: goods scanned into 商品编码 (a quantity
// typed into 商品数量 first for one of them), the member's number typed into
// the member box (with the member's password when the card has one), F5,
// and cash in the payment window. The payment window is the one seam: it is
// replaced by the payment rules in the order the cashier meets them, up to
// its OK.
//
// Everything the sale stored is then read back from the database and held
// against the figures the demo shop gives this sale, written out in each
// test: the prices and member rates of the lines, the member's points,
// spending and level afterwards, the gifts handed out at the till, the
// cash-back and the receipt. Afterwards the window must show a fresh sale
// and the summary of the sale just stored.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "tests/support/program_folder.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/checkout/payment.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/main_window/ui/pay_command.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::text::money_text;
using till::MainTillWindow;
using Row = std::map<std::string, std::string>;

using testsupport::num;
// An amount as the till stores it: 2 decimals, half away from zero.
double round2(double value) { return std::round(value * 100) / 100; }

// The demo shop gives every member card that has a password this one.
const char* const demo_member_password = "8888";

// One line the cashier scans, and what the rules make of it.
struct SaleLine {
    Row goods;                  // the goods row
    Row stock;                  // the stock row of the till's warehouse it is taken from
    double quantity = 1;
    std::string typed_quantity; // typed into 商品数量 before the scan ("" leaves its 1)
    double price = 0;
    double discount = 0;        // per unit, signed
    double amount = 0;
};

// One gift handed out at the till.
struct Gift {
    Row rule;                   // the member_gift or shop_gift row
    double quantity = 0;
};

// Everything the sale must leave behind.
struct Expected {
    std::vector<SaleLine> lines;
    double total = 0;
    double quantity_total = 0;
    double discount_total = 0;
    Row member;                                  // as it was before the sale
    std::optional<std::string> member_password;  // asked for when the card has one
    // The member after the sale.
    double points_total = 0, points = 0, spent = 0, remainder = 0, visits = 0, redemptions = 0;
    std::string level;
    // Gifts: the member's, and each line's goods gifts (by line index).
    std::vector<Gift> member_gifts;
    std::map<std::size_t, std::vector<Gift>> goods_gifts;
    std::vector<std::string> messages;           // shortage messages
    double cashback_at_pay = 0;                  // payable 销售返现
    double cashback_collected = 0;               // the cash-back collection row
    bool receipt = false;
};

class MemberSaleEndToEnd : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;
    tilltest::EnvSetting printer{"RETAIL_PRINTER"};
    int payment_windows = 0;
    std::string amount_due_at_opening;

    void SetUp() override {
        TillFolder::SetUp();
        // No printer named: a receipt becomes print/<job>.pdf in the program folder.
        ::unsetenv("RETAIL_PRINTER");
        install(/*demo=*/true);
        keep_books();
    }

    void TearDown() override {
        till::set_payment_window({});
        till::close_payment_info_popup();
        TillFolder::TearDown();
    }

    void open_till() {
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
        // The demo's gift rules are written for goods sold from the main warehouse.
        ASSERT_EQ(window->screen().分仓, db::main_warehouse);
    }

    // ---- reading the database

    std::vector<Row> rows(const std::string& statement) { return testsupport::rows_of(db, statement); }
    Row one(const std::string& statement) {
        const std::vector<Row> found = rows(statement);
        EXPECT_EQ(found.size(), 1u) << statement;
        return found.empty() ? Row{} : found.front();
    }
    std::string eq(const std::string& column, const std::string& value) {
        return "[" + column + "]=" + db.literal(value);
    }

    // The single unit of a goods number (not its case), and the stock row
    // of the till's warehouse with the most of it on hand.
    SaleLine line_of(const std::string& goods_number, double quantity, const std::string& typed_quantity = {}) {
        SaleLine line;
        line.goods = one("select * from [商品] where " + eq("商品编号", goods_number) + " and [小单位数量]=1");
        const std::vector<Row> stock =
            rows("select * from shop_num_hp where " + eq("分仓", db::main_warehouse) + " and " +
                 eq("商品编号", goods_number) + " and " + eq("条形码", line.goods["条形码"]) + " order by [数量] desc");
        EXPECT_FALSE(stock.empty()) << goods_number;
        if (!stock.empty()) line.stock = stock.front();
        line.quantity = quantity;
        line.typed_quantity = typed_quantity;
        return line;
    }
    Row member_row(const std::string& number) { return one("select * from [会员] where " + eq("会员编号", number)); }
    double gift_stock(const std::string& gift_number) {
        return num(one("select [数量] from shop_num_zp where " + eq("商品编号", gift_number) + " and " +
                       eq("分仓", db::main_warehouse))
                       .at("数量"));
    }
    double stock_of_row(const std::string& id) {
        return num(one("select [数量] from shop_num_hp where [ID]=" + id).at("数量"));
    }
    // ---- the demo shop's figures for a sale

    // A line's price, discount per unit and amount.
    static void figures(SaleLine& line, double price, double discount, double amount) {
        line.price = price;
        line.discount = discount;
        line.amount = amount;
    }
    static Gift gift(const std::string& number, double quantity) { return {Row{{"赠品编号", number}}, quantity}; }

    // ---- the cashier at the window

    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    std::string text_of(const char* name) const {
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromUtf8(name))) return edit->text().toStdString();
        return control<QLabel>(name)->text().toStdString();
    }
    static void press(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &event);
    }
    void enter(const char* name, const std::string& typed) {
        box(name)->setText(QString::fromStdString(typed));
        press(box(name), Qt::Key_Return, QStringLiteral("\r"));
    }

    // The barcode scanned; the smart input names the goods, the stock-line
    // picker the stock row.
    void scan(const SaleLine& line) {
        prompts.answer_pick("1|" + line.goods.at("商品编号") + "||")
            .answer_pick(line.stock.at("ID") + "|" + line.stock.at("条形码") + "|" + line.stock.at("规格") + "|");
        if (!line.typed_quantity.empty()) box("商品数量")->setText(QString::fromStdString(line.typed_quantity));
        enter("商品编码", line.stock.at("条形码"));
    }

    // The member's number typed into the member box; the object input
    // finds the member, and the card's password is answered when asked.
    void type_member(const Expected& e) {
        prompts.answer_pick(e.member.at("ID") + "|" + e.member.at("会员编号") + "|" + e.member.at("会员名称") + "|");
        if (e.member_password) prompts.answer_text(*e.member_password);
        enter("会员名称", e.member.at("会员编号"));
    }

    // F5; the payment window takes the cash and is confirmed with OK.
    void pay_in_cash(const std::string& tendered) {
        till::set_payment_window([this, tendered](till::SaleScreen& screen) {
            ++payment_windows;
            till::PaymentState& state = screen.payment;
            amount_due_at_opening = state.receivable_total;
            till::PaymentForm form = till::open_payment(state, screen.member_selected, screen.会员编号,
                                                        till::receipt_settings().打印收银小票);
            form.payment_window_loading = 0;
            till::choose_payment_method(form, state, till::PaymentMethod::Cash);
            form.box(till::PaymentBox::Tendered) = tendered;
            till::payment_box_changed(form, state, till::PaymentBox::Tendered);
            till::payment_box_left(form, till::PaymentBox::Tendered);
            EXPECT_EQ(till::confirm_payment(form, state, window->database()), till::PaymentCheck::Confirmed);
            return state.payment_confirmed;
        });
        press(box("商品编码"), Qt::Key_F5);
    }

    // ---- the sale as scanned, before the pay key

    void check_sale_on_screen(const Expected& e) {
        const platform::ui::ListModel& grid = window->screen().销售商品列表框1;
        ASSERT_EQ(grid.row_count(), static_cast<int>(e.lines.size()));
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const SaleLine& line = e.lines[i];
            const int row = static_cast<int>(i);
            EXPECT_EQ(grid.cell(row, "商品编号"), line.goods.at("商品编号"));
            EXPECT_EQ(grid.cell(row, "产品批号"), line.stock.at("产品批号"));
            EXPECT_DOUBLE_EQ(num(grid.cell(row, "数量")), line.quantity);
            EXPECT_EQ(grid.cell(row, "单价"), money_text(line.price));
            EXPECT_EQ(grid.cell(row, "折扣"), money_text(line.discount));
            EXPECT_EQ(grid.cell(row, "金额"), money_text(line.amount));
        }
        EXPECT_EQ(text_of("合计金额"), money_text(e.total));
        EXPECT_EQ(text_of("会员编号"), e.member.at("会员编号"));
        EXPECT_EQ(text_of("前台会员标签1"), "会员编号：" + e.member.at("会员编号"));
        EXPECT_EQ(text_of("前台会员标签2"), "会员名称：" + e.member.at("会员名称"));
        EXPECT_EQ(text_of("前台会员标签3"), "会员级别：" + e.member.at("会员等级"));
        EXPECT_TRUE(control("会员信息外形框")->isVisible());

        // The card's password was asked for exactly when it has one.
        int password_boxes = 0;
        for (const platform::ui::Shown& shown : prompts.shown()) {
            if (shown.kind != platform::ui::PromptKind::InputText) continue;
            ++password_boxes;
            EXPECT_EQ(shown.caption, "会员帐号密码");
            EXPECT_EQ(shown.text, "请输入当前会员帐号密码：");
            EXPECT_TRUE(shown.password);
        }
        EXPECT_EQ(password_boxes, e.member_password ? 1 : 0);
        EXPECT_TRUE(prompts.messages().empty());
        EXPECT_EQ(prompts.pending(), 0u);
    }

    // ---- the stored sale

    struct Before {
        std::string preview;                      // 单据编号 when F5 was pressed
        std::map<std::string, double> stock;      // stock row ID -> quantity
        std::map<std::string, double> gifts;      // gift number -> gift stock
    };
    Before before_paying(const Expected& e) {
        Before b;
        b.preview = text_of("单据编号");
        for (const SaleLine& line : e.lines) b.stock[line.stock.at("ID")] = stock_of_row(line.stock.at("ID"));
        for (const Gift& gift : e.member_gifts)
            b.gifts[gift.rule.at("赠品编号")] = gift_stock(gift.rule.at("赠品编号"));
        for (const auto& [index, gifts] : e.goods_gifts)
            for (const Gift& gift : gifts) b.gifts[gift.rule.at("赠品编号")] = gift_stock(gift.rule.at("赠品编号"));
        return b;
    }

    // Column -> value of the rows of a checkout's money table, amounts as numbers.
    std::vector<Row> money(const std::string& suffix, const std::string& number, const std::string& item,
                           const std::string& amount) {
        std::vector<Row> picked;
        for (const Row& row :
             rows("select * from [客户结帐" + suffix + "] where " + eq("客户结帐单编号", number) + " order by [ID]"))
            picked.push_back({{item, row.at(item)},
                              {amount, platform::text::number_text(num(row.at(amount)))},
                              {"摘要", row.at("摘要")}});
        return picked;
    }

    void check_stored_sale(const Expected& e, const Before& before) {
        const std::string& member_number = e.member.at("会员编号");
        const std::string& member_name = e.member.at("会员名称");

        // ---- the customer checkout, under the number the till showed (it is the only till)
        const std::vector<Row> checkouts = rows("select * from [客户结帐]");
        ASSERT_EQ(checkouts.size(), 1u);
        const Row& header = checkouts[0];
        const std::string number = header.at("客户结帐单编号");
        EXPECT_EQ(number, before.preview);
        EXPECT_EQ(header.at("状态"), "已结帐");
        EXPECT_EQ(header.at("货单状态"), "已锁定");
        EXPECT_EQ(header.at("结帐类型"), "销售商品");
        EXPECT_EQ(header.at("结帐方式"), "现金");
        EXPECT_EQ(header.at("结存状态"), "未结存");
        EXPECT_EQ(header.at("客户编号"), db::walk_in_customer_number);
        EXPECT_EQ(header.at("操作员"), db::cashier_login);
        EXPECT_NEAR(num(header.at("应收帐款")), e.total, 1e-9);
        EXPECT_NEAR(num(header.at("实收帐款")), e.total, 1e-9);
        EXPECT_NEAR(num(header.at("应付帐款")), e.cashback_at_pay, 1e-9);
        EXPECT_NEAR(num(header.at("实付帐款")), e.cashback_at_pay, 1e-9);
        const std::string delivery = header.at("货单编号");
        ASSERT_FALSE(delivery.empty());

        const std::vector<Row> checkout_lines =
            rows("select * from [客户结帐明细] where " + eq("客户结帐单编号", number) + " order by [ID]");
        ASSERT_EQ(checkout_lines.size(), e.lines.size());
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            SCOPED_TRACE("checkout line " + std::to_string(i + 1));
            const SaleLine& line = e.lines[i];
            EXPECT_EQ(checkout_lines[i].at("商品编号"), line.goods.at("商品编号"));
            EXPECT_EQ(checkout_lines[i].at("条形码"), line.stock.at("条形码"));
            EXPECT_EQ(checkout_lines[i].at("产品批号"), line.stock.at("产品批号"));
            EXPECT_NEAR(num(checkout_lines[i].at("数量")), line.quantity, 1e-9);
            EXPECT_NEAR(num(checkout_lines[i].at("单价")), line.price, 1e-9);
            EXPECT_NEAR(num(checkout_lines[i].at("金额")), line.amount, 1e-9);
            EXPECT_NEAR(num(checkout_lines[i].at("其他")), round2(line.discount * line.quantity), 1e-9);
        }

        // The money rows: the sale's receivable, the cash received, and the
        // member's cash-back paid out in cash.
        const auto amount = [](double value) { return platform::text::number_text(round2(value)); };
        EXPECT_EQ(
            money("_skxm", number, "应收款项", "应收金额"),
            (std::vector<Row>{
                {{"应收款项", "销售货款"}, {"应收金额", amount(e.total)}, {"摘要", "销售送货单编号：" + delivery}}}));
        EXPECT_EQ(money("_sk", number, "收付方式", "收款金额"),
                  (std::vector<Row>{
                      {{"收付方式", "现金"}, {"收款金额", amount(e.total)}, {"摘要", "销售结帐单编号：" + number}}}));
        std::vector<Row> payables, payments;
        if (platform::text::above_zero(e.cashback_at_pay)) {
            payables.push_back({{"应付款项", "销售返现"},
                                {"应付金额", amount(e.cashback_at_pay)},
                                {"摘要", "客户结帐单编号：" + number}});
            payments.push_back(
                {{"收付方式", "现金"}, {"付款金额", amount(e.cashback_at_pay)}, {"摘要", "客户结帐单编号：" + number}});
        }
        EXPECT_EQ(money("_tkxm", number, "应付款项", "应付金额"), payables);
        EXPECT_EQ(money("_tk", number, "收付方式", "付款金额"), payments);
        EXPECT_TRUE(rows("select * from [客户结帐_ml] where " + eq("客户结帐单编号", number)).empty());

        // ---- the sales order, delivery and stock-out: posted, and the order
        // and delivery locked behind the checkout.
        const Row delivery_header = one("select * from [销售送货] where " + eq("销售送货单编号", delivery));
        EXPECT_EQ(delivery_header.at("状态"), "已锁定");
        EXPECT_NEAR(num(delivery_header.at("送货总额")), e.total, 1e-9);
        const std::string order_number = delivery_header.at("销售订货单编号");
        const Row stock_out = one("select * from [商品出库] where " + eq("凭证单号", delivery));
        const std::string stock_out_number = stock_out.at("出库单编号");
        EXPECT_EQ(stock_out.at("状态"), "已出库");
        EXPECT_EQ(stock_out.at("分仓"), db::main_warehouse);
        EXPECT_EQ(stock_out.at("出库类型"), "销售出库");
        EXPECT_EQ(stock_out.at("出库对象"), db::walk_in_customer_number);
        const Row order = one("select * from [销售订货] where " + eq("销售订货单编号", order_number));
        EXPECT_EQ(order.at("状态"), "已锁定");
        EXPECT_EQ(order.at("送货状态"), "已处理");
        EXPECT_EQ(order.at("出库状态"), "已出库");
        EXPECT_EQ(order.at("销售送货单编号"), delivery);
        EXPECT_EQ(order.at("出库单编号"), stock_out_number);
        EXPECT_EQ(rows("select * from [销售订货明细] where " + eq("销售订货单编号", order_number)).size(),
                  e.lines.size());
        EXPECT_EQ(rows("select * from [销售送货明细] where " + eq("销售送货单编号", delivery)).size(), e.lines.size());
        EXPECT_EQ(rows("select * from [商品出库明细] where " + eq("出库单编号", stock_out_number)).size(),
                  e.lines.size());

        // ---- the stock: each sold row down by its quantity, with one ledger row
        const std::vector<Row> ledger =
            rows("select * from jcb_shop_hp where " + eq("流水号", stock_out_number) + " order by [ID]");
        ASSERT_EQ(ledger.size(), e.lines.size());
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            SCOPED_TRACE("stock of line " + std::to_string(i + 1));
            const SaleLine& line = e.lines[i];
            const double left = before.stock.at(line.stock.at("ID")) - line.quantity;
            EXPECT_NEAR(stock_of_row(line.stock.at("ID")), left, 1e-9);
            EXPECT_EQ(ledger[i].at("商品编号"), line.goods.at("商品编号"));
            EXPECT_EQ(ledger[i].at("分仓"), db::main_warehouse);
            EXPECT_EQ(ledger[i].at("产品批号"), line.stock.at("产品批号"));
            EXPECT_EQ(ledger[i].at("流水类型"), "出库");
            EXPECT_EQ(ledger[i].at("摘要"), std::string("销售出库") + db::walk_in_customer_number);
            EXPECT_NEAR(num(ledger[i].at("出库数量")), line.quantity, 1e-9);
            EXPECT_NEAR(num(ledger[i].at("结存数量")), left, 1e-9);
            EXPECT_EQ(rows("select * from jcb_shop_hp where " + eq("商品编号", line.goods.at("商品编号"))).size(), 1u);
        }

        // ---- the member: points, amount, remainder, level and counters; the
        // cash sale leaves the stored value alone.
        const Row after = member_row(member_number);
        EXPECT_NEAR(num(after.at("总积分")), e.points_total, 1e-6);
        EXPECT_NEAR(num(after.at("会员积分")), e.points, 1e-6);
        EXPECT_NEAR(num(after.at("总消费额")), e.spent, 1e-6);
        EXPECT_NEAR(num(after.at("最新积分后余额")), e.remainder, 1e-6);
        EXPECT_EQ(after.at("会员等级"), e.level);
        EXPECT_EQ(after.at("备注"), e.member.at("会员等级"));
        EXPECT_NEAR(num(after.at("消费次数")), e.visits, 1e-9);
        EXPECT_NEAR(num(after.at("兑换次数")), e.redemptions, 1e-9);
        EXPECT_NEAR(num(after.at("减积分")), num(e.member.at("减积分")), 1e-9);
        EXPECT_NEAR(num(after.at("帐户金额")), num(e.member.at("帐户金额")), 1e-9);

        // ---- the gifts handed out at the till: one posted member issue,
        // one posted goods issue per earning line, each gift out of the gift
        // stock with its ledger row.
        std::map<std::string, double> given;                 // gift number -> quantity
        std::map<std::string, std::vector<std::string>> summaries;   // gift number -> gift-ledger summaries
        const auto check_issue_lines = [&](const std::string& table, const std::string& key, const std::string& issue,
                                           const std::vector<Gift>& gifts, const std::string& summary) {
            const std::vector<Row> issue_lines =
                rows("select * from [" + table + "] where " + eq(key, issue) + " order by [ID]");
            ASSERT_EQ(issue_lines.size(), gifts.size());
            for (std::size_t i = 0; i < gifts.size(); ++i) {
                const std::string& gift = gifts[i].rule.at("赠品编号");
                EXPECT_EQ(issue_lines[i].at("商品编号"), gift);
                EXPECT_EQ(issue_lines[i].at("客户结帐单编号"), number);
                EXPECT_NEAR(num(issue_lines[i].at("数量")), gifts[i].quantity, 1e-9);
                given[gift] += gifts[i].quantity;
                summaries[gift].push_back(summary);
            }
        };
        const std::vector<Row> member_issues =
            rows("select * from [会员赠品] where " + eq("客户结帐单编号", number) + " order by [ID]");
        ASSERT_EQ(member_issues.size(), e.member_gifts.empty() ? 0u : 1u);
        for (const Row& issue : member_issues) {
            EXPECT_EQ(issue.at("状态"), "已兑换");
            EXPECT_EQ(issue.at("领取方式"), "前台发放");
            EXPECT_EQ(issue.at("结帐状态"), "已结帐");
            EXPECT_EQ(issue.at("结帐类型"), "销售商品");
            EXPECT_EQ(issue.at("凭证单号"), number);
            EXPECT_EQ(issue.at("分类码"), e.member.at("分类码"));
            EXPECT_EQ(issue.at("会员编号"), member_number);
            EXPECT_EQ(issue.at("会员名称"), member_name);
            EXPECT_EQ(issue.at("经办人"), db::cashier_login);
            check_issue_lines("会员赠品明细", "会员赠品领取单编号", issue.at("会员赠品领取单编号"), e.member_gifts,
                              "前台发放" + member_number);
        }
        const std::vector<Row> goods_issues =
            rows("select * from [商品赠品] where " + eq("客户结帐单编号", number) + " order by [ID]");
        ASSERT_EQ(goods_issues.size(), e.goods_gifts.size());
        std::size_t issue_index = 0;
        for (const auto& [line_index, gifts] : e.goods_gifts) {
            const Row& issue = goods_issues[issue_index++];
            const std::string& goods_number = e.lines[line_index].goods.at("商品编号");
            EXPECT_EQ(issue.at("状态"), "已兑换");
            EXPECT_EQ(issue.at("领取方式"), "前台发放");
            EXPECT_EQ(issue.at("凭证单号"), number);
            EXPECT_EQ(issue.at("分仓"), db::main_warehouse);
            EXPECT_EQ(issue.at("商品编号"), goods_number);
            check_issue_lines("商品赠品明细", "商品赠品领取单编号", issue.at("商品赠品领取单编号"), gifts,
                              "前台发放" + goods_number);
        }
        for (const auto& [gift, quantity] : given) {
            SCOPED_TRACE("gift " + gift);
            EXPECT_NEAR(gift_stock(gift), before.gifts.at(gift) - quantity, 1e-9);
            std::multiset<std::string> ledger_summaries;
            for (const Row& row : rows("select * from jcb_shop_zp where " + eq("商品编号", gift))) {
                EXPECT_EQ(row.at("流水类型"), "出库");
                ledger_summaries.insert(row.at("摘要"));
            }
            EXPECT_EQ(ledger_summaries, std::multiset<std::string>(summaries[gift].begin(), summaries[gift].end()));
        }
        EXPECT_EQ(shown_messages(), e.messages);

        // ---- the cash-back the member collected with this sale
        const std::vector<Row> collected = rows("select * from [客户结帐_fx] where " + eq("客户结帐单编号", number));
        if (platform::text::above_zero(e.cashback_collected)) {
            ASSERT_EQ(collected.size(), 1u);
            EXPECT_NEAR(num(collected[0].at("总返现额")), e.cashback_collected, 1e-9);
            EXPECT_EQ(collected[0].at("状态"), "已领取");
            EXPECT_EQ(collected[0].at("结帐状态"), "已结帐");
            EXPECT_EQ(collected[0].at("凭证单号"), delivery);
            EXPECT_EQ(collected[0].at("会员编号"), member_number);
        } else {
            EXPECT_TRUE(collected.empty());
        }

        // ---- the receipt, printed when the receipt setting asks for it,
        // named after the stored number
        std::set<std::string> printed;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/print", ec))
            printed.insert(entry.path().filename().string());
        if (e.receipt) {
            const std::string receipt = "打印-" + number + ".pdf";
            ASSERT_EQ(printed, std::set<std::string>{receipt});
            std::ifstream pdf(folder + "/print/" + receipt, std::ios::binary);
            std::string magic(5, '\0');
            pdf.read(magic.data(), 5);
            EXPECT_EQ(magic, "%PDF-");
        } else {
            EXPECT_TRUE(printed.empty());
        }

        // ---- the window: a new, empty sale under a new preview number, and
        // the summary of the sale just stored
        EXPECT_EQ(payment_windows, 1);
        EXPECT_EQ(amount_due_at_opening, money_text(e.total));
        const till::SaleScreen& screen = window->screen();
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 0);
        EXPECT_EQ(control<platform::ui::ListView>("销售商品列表框1")->model()->rowCount(), 0);
        EXPECT_FALSE(text_of("单据编号").empty());
        EXPECT_NE(text_of("单据编号"), number);
        EXPECT_EQ(text_of("合计金额"), "0.00");
        EXPECT_EQ(text_of("合计数量"), "0.00");
        EXPECT_EQ(text_of("商品编码"), "");
        EXPECT_EQ(text_of("会员名称"), "");
        EXPECT_EQ(text_of("会员编号"), "");
        // The cash-back handed over stays in view.
        EXPECT_EQ(text_of("销售会员返现"), platform::text::above_zero(e.cashback_collected)
                                               ? "总返现额：" + money_text(e.cashback_collected)
                                               : std::string("返现金额:0.00"));
        EXPECT_TRUE(control("会员信息外形框")->isHidden());
        EXPECT_EQ(screen.member_selected, 0);
        EXPECT_EQ(text_of("上一单据标签1"), "上一单号：" + number);
        EXPECT_EQ(text_of("上一单据标签2"), "合计金额：" + money_text(e.total));
        EXPECT_EQ(text_of("上一单据标签3"), "合计数量：" + money_text(e.quantity_total));
        EXPECT_EQ(text_of("上一单据标签4"), "优惠折扣：" + money_text(std::fabs(round2(e.discount_total))));
        EXPECT_EQ(text_of("上一单据标签5"), "会员编号：" + member_number);
        EXPECT_EQ(screen.销售商品列表框2.row_count(), static_cast<int>(e.lines.size()));
        // The gifts to collect stay listed for the cashier, numbered from 1.
        std::vector<std::string> to_collect, expected_to_collect;
        for (const Gift& gift : e.member_gifts) expected_to_collect.push_back(gift.rule.at("赠品编号"));
        for (const auto& [index, gifts] : e.goods_gifts)
            for (const Gift& gift : gifts) expected_to_collect.push_back(gift.rule.at("赠品编号"));
        const platform::ui::ListModel& claims = screen.赠品领取列表框1;
        for (int row = 0; row < claims.row_count(); ++row) {
            to_collect.push_back(claims.cell(row, "商品编号"));
            EXPECT_EQ(claims.cell(row, "备注"), "赠品" + std::to_string(row + 1));
        }
        EXPECT_EQ(to_collect, expected_to_collect);
        EXPECT_EQ(control("赠品领取列表框1")->isVisible(), !expected_to_collect.empty());
        EXPECT_EQ(prompts.pending(), 0u);
    }
};

// A member whose card has a password, a restricted rate and a points rule
// that carries the remainder: 徐敏 (88000010), a silver member of the
// ordinary category whose rate 0.98 holds for dairy only and whose level
// gets a 环保购物袋 at the till. She buys a bottle of 惠民花生油 (which earns a
// 环保购物袋 of its own) and then two cartons of 金穗纯牛奶, the 2 typed into
// the quantity box first, and pays cash. The receipt setting is the demo's
// (print), so the receipt comes out.
TEST_F(MemberSaleEndToEnd, MemberWithPasswordPaysCashAndGetsPointsGiftsAndReceipt) {
    open_till();
    const Row member = member_row("88000010");
    ASSERT_FALSE(member.at("会员密码").empty());
    ASSERT_EQ(member.at("限品种"), "04");
    ASSERT_GT(num(member.at("帐户金额")), 0);
    Expected e;
    e.member = member;
    e.member_password = demo_member_password;
    // The oil keeps its price; the milk is dairy, rated 0.98: -0.06 a carton.
    e.lines = {line_of("030103", 1), line_of("040301", 2, "2")};
    figures(e.lines[0], 79.00, 0, 79.00);
    figures(e.lines[1], 2.90, -0.06, 5.68);
    e.total = 84.68;
    e.quantity_total = 3;
    e.discount_total = -0.12;
    // 1 point per 10.00, the remainder carried: 84.68 and the 1.13 she
    // brought buy 8 points, and 5.81 is carried on. She stays silver.
    e.points_total = 1441;
    e.points = 1441;
    e.spent = 14416.68;
    e.remainder = 5.81;
    e.level = "银卡会员";
    e.visits = 66;
    // The silver level's 环保购物袋, and the oil's own.
    e.member_gifts = {gift("110001", 1)};
    e.goods_gifts[0] = {gift("110001", 1)};
    e.redemptions = 1;
    e.receipt = true;
    ASSERT_FALSE(HasFailure());
    // What the rules make of it, for the reader: the oil keeps its price,
    // the milk is rated 0.98 (-0.06 a carton).
    ASSERT_EQ(money_text(e.lines[1].discount), "-0.06");
    ASSERT_TRUE(e.receipt);

    for (const SaleLine& line : e.lines) scan(line);
    type_member(e);
    check_sale_on_screen(e);
    ASSERT_FALSE(HasFailure());

    const Before before = before_paying(e);
    pay_in_cash("100");
    check_stored_sale(e, before);
}

// A member with a gift of her own and cash-back: 吴芳 (88000001), a gold VIP
// member without a password, rate 0.92 on everything, 2.00 back per line
// from a sale of 100.00. Her own rule gives her a 钥匙扣 at the till; the
// gold level's 保温杯 is handed out in the gift-redemption window, not
// here. She is attached first, then buys two bottles of 惠民花生油 and one
// 惠民矿泉水. With 打印收银小票 set to 1 the receipt box starts unticked and
// nothing prints.
TEST_F(MemberSaleEndToEnd, MemberWithCashBackPaysCashWithoutReceipt) {
    ASSERT_TRUE(db.execute("update system_info set [项目值]='1' where " + eq("项目", "打印收银小票")));
    open_till();
    const Row member = member_row("88000001");
    ASSERT_TRUE(member.at("会员密码").empty());
    ASSERT_GT(num(member.at("返")), 0);
    Expected e;
    e.member = member;
    // 0.92 on everything: the oil 79.00 less 6.32 a bottle, the water 1.50
    // less 0.12.
    e.lines = {line_of("030103", 2, "2"), line_of("010101", 1)};
    figures(e.lines[0], 79.00, -6.32, 145.36);
    figures(e.lines[1], 1.50, -0.12, 1.38);
    e.total = 146.74;
    e.quantity_total = 3;
    e.discount_total = -12.76;
    // 2 points per 10.00, nothing carried: 14 steps, 28 points. She stays gold.
    e.points_total = 6166;
    e.points = 6066;
    e.spent = 30838.74;
    e.remainder = 0;
    e.level = "金卡会员";
    e.visits = 14;
    // Her own 钥匙扣, and the oil's 环保购物袋.
    e.member_gifts = {gift("110003", 1)};
    e.goods_gifts[0] = {gift("110001", 1)};
    e.redemptions = 2;
    // 2.00 back on each line, paid out, and collected: the sale reaches her 信用额度.
    e.cashback_at_pay = 4;
    e.cashback_collected = 4;
    e.receipt = false;
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(e.cashback_collected, 0) << "the sale reaches the member's 信用额度";
    ASSERT_FALSE(e.member_gifts.empty());
    ASSERT_FALSE(e.receipt);

    type_member(e);
    for (const SaleLine& line : e.lines) scan(line);
    check_sale_on_screen(e);
    ASSERT_FALSE(HasFailure());

    const Before before = before_paying(e);
    pay_in_cash("200");
    check_stored_sale(e, before);
}

} // namespace
