// The member's cash-back and gifts as the cashier meets them on the main
// till window of an installed demo shop: one rule decides the cash-back
// handed over with a sale (a gift rule handed out at the till was met, the
// line's category is the member's 限品种, the sale reaches the member's
// 信用额度), and the money rows paid out, the collection row, the label
// 销售会员返现, the payment-info popup and the printed receipt all show what
// it decided. The gifts handed out with the sale are listed in the
// gift-claim list, which the cashier can see, and on the receipt.
//
// The member is 88000001 of the demo shop: 2.00 back per line from a sale
// of 100.00, no 限品种, her own gift rule hands out a 钥匙扣 at the till.
// She buys two bottles of 惠民花生油 (whose goods rule hands out a gift at
// the till as well) and one 惠民矿泉水, and pays 500 in cash.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/program_folder.h"
#include "tests/support/view_probe.h"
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
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using platform::text::money_text;
using till::MainTillWindow;
using Row = std::map<std::string, std::string>;

using testsupport::num;

const char* const member_number = "88000001";
const double tendered = 500;

class MemberCashbackTest : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;
    tilltest::EnvSetting printer{"RETAIL_PRINTER"};

    void SetUp() override {
        TillFolder::SetUp();
        // No printer named: a receipt becomes print/<job>.pdf in the program folder.
        ::unsetenv("RETAIL_PRINTER");
        install(/*demo=*/true);
        keep_books();
        // The receipt is printed.
        run("update system_info set [项目值]='0' where " + eq("项目", "打印收银小票"));
    }

    void TearDown() override {
        till::set_payment_window({});
        till::close_payment_info_popup();
        TillFolder::TearDown();
    }

    void run(const std::string& statement) {
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    std::string eq(const std::string& column, const std::string& value) {
        return "[" + column + "]=" + db.literal(value);
    }
    std::vector<Row> rows(const std::string& statement) {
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
    Row one(const std::string& statement) {
        const std::vector<Row> found = rows(statement);
        EXPECT_EQ(found.size(), 1u) << statement;
        return found.empty() ? Row{} : found.front();
    }

    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    static void press(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &event);
    }
    void enter(const char* name, const std::string& typed) {
        box(name)->setText(QString::fromStdString(typed));
        press(box(name), Qt::Key_Return, QStringLiteral("\r"));
    }

    // The till is opened, the member typed into the member box, the goods
    // scanned (the stock row of the main warehouse with the most on hand).
    void make_sale() {
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
        const Row member = one("select * from [会员] where " + eq("会员编号", member_number));
        ASSERT_TRUE(member.at("会员密码").empty());
        prompts.answer_pick(member.at("ID") + "|" + member_number + "|" + member.at("会员名称") + "|");
        enter("会员名称", member_number);
        for (const auto& [goods, quantity] : {std::pair{"030103", "2"}, std::pair{"010101", "1"}}) {
            const Row item = one("select * from [商品] where " + eq("商品编号", goods) + " and [小单位数量]=1");
            const std::vector<Row> stock =
                rows("select * from shop_num_hp where " + eq("分仓", db::main_warehouse) + " and " +
                     eq("商品编号", goods) + " and " + eq("条形码", item.at("条形码")) + " order by [数量] desc");
            ASSERT_FALSE(stock.empty()) << goods;
            prompts.answer_pick(std::string("1|") + goods + "||")
                .answer_pick(stock[0].at("ID") + "|" + stock[0].at("条形码") + "|" + stock[0].at("规格") + "|");
            box("商品数量")->setText(QString::fromUtf8(quantity));
            enter("商品编码", stock[0].at("条形码"));
        }
        ASSERT_EQ(window->screen().销售商品列表框1.row_count(), 2);
        ASSERT_EQ(window->screen().member_selected, 1);
    }

    // F5 and cash: the payment window's rules up to its OK.
    void pay_in_cash() {
        till::set_payment_window([this](till::SaleScreen& screen) {
            till::PaymentState& state = screen.payment;
            till::PaymentForm form = till::open_payment(state, screen.member_selected, screen.会员编号,
                                                        till::receipt_settings().打印收银小票);
            form.payment_window_loading = 0;
            till::choose_payment_method(form, state, till::PaymentMethod::Cash);
            form.box(till::PaymentBox::Tendered) = platform::text::number_text(tendered);
            till::payment_box_changed(form, state, till::PaymentBox::Tendered);
            till::payment_box_left(form, till::PaymentBox::Tendered);
            EXPECT_EQ(till::confirm_payment(form, state, window->database()), till::PaymentCheck::Confirmed);
            return state.payment_confirmed;
        });
        press(box("商品编码"), Qt::Key_F5);
    }

    // The receipt as printed, read back from its PDF.
    std::string printed_receipt(const std::string& number) {
        const std::string pdf = folder + "/print/打印-" + number + ".pdf";
        std::string text;
        if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
            ::pclose(pipe);
        }
        EXPECT_FALSE(text.empty()) << pdf;
        // The PDF's fonts may map some characters to compatibility forms
        // (a Kangxi radical for 金); read them as the characters they are.
        return QString::fromStdString(text).normalized(QString::NormalizationForm_KC).toStdString();
    }
    // The printed line that holds `label` (and `also`), empty when none does.
    static std::string line_with(const std::string& text, const std::string& label, const std::string& also = {}) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.find(label) != std::string::npos && line.find(also) != std::string::npos) return line;
            start = end + 1;
        }
        return {};
    }
    // A printed payment line: the word and the amount after the label.
    static bool shows_amount(const std::string& line, const std::string& word, const std::string& amount) {
        return line.find(word) != std::string::npos && line.size() >= amount.size() &&
               line.find(amount, line.size() - amount.size() - 2) != std::string::npos;
    }

    struct Outcome {
        double cashback = 0;     // what the rule hands over
        bool gifts = true;       // gifts handed out at the till
    };

    // Everything the cashier and the database see of the cash-back and the
    // gifts after the pay.
    void check(const Outcome& expected) {
        const std::vector<Row> checkouts =
            rows("select * from [客户结帐] where " + eq("结帐类型", "销售商品") + " and " + eq("状态", "已结帐"));
        ASSERT_EQ(checkouts.size(), 1u);
        const std::string number = checkouts[0].at("客户结帐单编号");
        const double total = num(checkouts[0].at("应收帐款"));
        const std::string cashback = money_text(expected.cashback);
        const bool any = platform::text::above_zero(expected.cashback);

        // The rows paid out: 销售返现 as payable and a 现金 payment of the
        // same amount, and the collection row, all from the one rule.
        const std::vector<Row> payables = rows("select * from [客户结帐_tkxm] where " + eq("客户结帐单编号", number));
        const std::vector<Row> payments = rows("select * from [客户结帐_tk] where " + eq("客户结帐单编号", number));
        const std::vector<Row> collected = rows("select * from [客户结帐_fx] where " + eq("客户结帐单编号", number));
        if (any) {
            ASSERT_EQ(payables.size(), 1u);
            EXPECT_EQ(payables[0].at("应付款项"), "销售返现");
            EXPECT_NEAR(num(payables[0].at("应付金额")), expected.cashback, 1e-9);
            ASSERT_EQ(payments.size(), 1u);
            EXPECT_EQ(payments[0].at("收付方式"), "现金");
            EXPECT_NEAR(num(payments[0].at("付款金额")), expected.cashback, 1e-9);
            ASSERT_EQ(collected.size(), 1u);
            EXPECT_NEAR(num(collected[0].at("总返现额")), expected.cashback, 1e-9);
        } else {
            EXPECT_TRUE(payables.empty());
            EXPECT_TRUE(payments.empty());
            EXPECT_TRUE(collected.empty());
        }
        EXPECT_NEAR(num(checkouts[0].at("实付帐款")), expected.cashback, 1e-9);

        // The label on the window.
        EXPECT_EQ(control<QLabel>("销售会员返现")->text().toStdString(),
                  any ? "总返现额：" + cashback : std::string("返现金额:0.00"));

        // The popup: the change, and the cash-back when there is some.
        till::PaymentInfoPopup* popup = till::payment_info_popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->changeLabel()->text().toStdString(), "￥" + money_text(tendered - total));
        EXPECT_EQ(popup->cashbackLabel()->isVisible(), any);
        if (any) {
            EXPECT_EQ(popup->cashbackLabel()->text().toStdString(), "￥" + cashback);
        }

        // The receipt: the change and the cash-back, and each gift.
        const std::string receipt = printed_receipt(number);
        EXPECT_TRUE(shows_amount(line_with(receipt, "找零:"), "现金", money_text(tendered - total))) << receipt;
        const std::string cashback_line = line_with(receipt, "返现:");
        if (any) {
            EXPECT_TRUE(shows_amount(cashback_line, "现金", cashback)) << receipt;
        } else {
            EXPECT_EQ(cashback_line, "") << receipt;
        }

        // The gifts handed out: posted issues of the checkout, listed where
        // the cashier sees them and printed on the receipt.
        std::vector<Row> gifts;
        for (const auto& [issues, lines, key] : {std::tuple{"会员赠品", "会员赠品明细", "会员赠品领取单编号"},
                                                 std::tuple{"商品赠品", "商品赠品明细", "商品赠品领取单编号"}}) {
            for (const Row& issue : rows(std::string("select * from [") + issues + "] where " +
                                         eq("客户结帐单编号", number) + " order by [ID]")) {
                EXPECT_EQ(issue.at("状态"), "已兑换");
                for (Row& line : rows(std::string("select * from [") + lines + "] where " + eq(key, issue.at(key)) +
                                      " order by [ID]"))
                    gifts.push_back(std::move(line));
            }
        }
        EXPECT_EQ(!gifts.empty(), expected.gifts);
        auto* claims = control<QTableView>("赠品领取列表框1");
        ASSERT_EQ(testsupport::shown_rows(claims), static_cast<int>(gifts.size()));
        EXPECT_EQ(testsupport::list_shown(claims), expected.gifts);
        for (std::size_t i = 0; i < gifts.size(); ++i) {
            SCOPED_TRACE(gifts[i].at("商品名称"));
            const int row = static_cast<int>(i);
            EXPECT_EQ(testsupport::shown_cell(claims, row, "商品名称"), gifts[i].at("商品名称"));
            EXPECT_EQ(testsupport::shown_cell(claims, row, "备注"), "赠品" + std::to_string(i + 1));
        }
        // The receipt lists no gifts: the claim list above is where the cashier sees them.
        EXPECT_EQ(line_with(receipt, "赠品:"), "") << receipt;
    }
};

// The sale reaches her 信用额度 and her gift rule is handed out at the till:
// 2.00 for each of the two lines is handed over, with the gifts.
TEST_F(MemberCashbackTest, CashBackAndGiftsWhenTheRuleIsMet) {
    const Row member = one("select * from [会员] where " + eq("会员编号", member_number));
    ASSERT_EQ(member.at("限品种"), "");
    ASSERT_GT(num(member.at("返")), 0);
    make_sale();
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(num(window->screen().合计金额), num(member.at("信用额度")));
    pay_in_cash();
    check({2 * num(member.at("返")), true});
}

// Each side of the rule that hands nothing over while 返 stays above zero.
// A sale below her 信用额度: the gifts are still handed out.
TEST_F(MemberCashbackTest, NoCashBackBelowTheCreditLine) {
    run("update [会员] set [信用额度]='100000' where " + eq("会员编号", member_number));
    make_sale();
    ASSERT_FALSE(HasFailure());
    pay_in_cash();
    check({0, true});
}

// No gift rule handed out at the till (销售前台兑换 not "Y" anywhere): the
// cash-back is left to the gift-redemption window, like the gifts.
TEST_F(MemberCashbackTest, NoCashBackWithoutAGiftHandedOutAtTheTill) {
    run("update member_gift set [销售前台兑换]='N'");
    run("update shop_gift set [销售前台兑换]='N'");
    make_sale();
    ASSERT_FALSE(HasFailure());
    pay_in_cash();
    check({0, false});
}

} // namespace
