// The details a cashier meets on the real main till window of an installed
// demo shop, asserted through what the window shows and what the printer
// gets: the batch picker closed without a choice, a held sale's quantity,
// the member's balance after a refused card pay, the cashier named on the
// receipt, the number shown after a return, the colour dialog's words and a
// database file another program holds.
#include "common/connection.h"
#include "common/error_log.h"
#include "common/login.h"
#include "common/numbering.h"
#include "db/installation_data.h"
#include "platform/db/database.h"
#include "platform/db/held_file_wait.h"
#include "platform/text/text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/view_probe.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/checkout/payment.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/held_sales_window.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/main_window/ui/main_window_commands.h"
#include "till/main_window/ui/pay_command.h"
#include "till/returns/ui/return_windows.h"
#include "till/returns/ui/sales_return_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ui::ListView;
using testsupport::shown_cell;
using testsupport::shown_rows;
using till::MainTillWindow;
using Row = std::map<std::string, std::string>;

class TillDetails : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;
    tilltest::EnvSetting printer{"RETAIL_PRINTER"};

    void SetUp() override {
        TillFolder::SetUp();
        // No printer named: a receipt becomes print/<job>.pdf in the program folder.
        ::unsetenv("RETAIL_PRINTER");
        install(/*demo=*/true);
        keep_books();
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        till::set_payment_window({});
        till::set_till_window(till::TillWindow::sales_return, {});
        till::set_till_window(till::TillWindow::gift_redemption, {});
        till::close_payment_info_popup();
        TillFolder::TearDown();
    }

    // The test's own writes are planted: the books are checked before and
    // opened again after them.
    void run(const std::string& statement) {
        own_write_begins(statement);
        const bool written = db.execute(statement);
        own_write_ends();
        ASSERT_TRUE(written) << statement << ": " << db.last_error();
    }
    std::string eq(const std::string& column, const std::string& value) {
        return "[" + column + "]=" + db.literal(value);
    }
    std::vector<Row> rows(const std::string& statement) { return testsupport::rows_of(db, statement); }
    std::string warehouse() const { return window->screen().分仓; }

    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    std::string label(const char* name) const { return control<QLabel>(name)->text().toStdString(); }
    ListView* sale_grid() const { return control<ListView>("销售商品列表框1"); }
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    }
    void key(int k) { press(box("商品编码"), k); }
    void enter(const char* name, const std::string& typed) {
        box(name)->setText(QString::fromStdString(typed));
        press(box(name), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }

    // The stock row of the warehouse with the most on hand of a goods with
    // a price, scanned by its barcode with the pickers answered.
    void scan(const std::string& quantity = "1") {
        const std::vector<Row> stock =
            rows("select s.[ID],s.[商品编号],s.[条形码],s.[规格] from shop_num_hp s,[商品] g where "
                 "s.[商品编号]=g.[商品编号] and s.[条形码]=g.[条形码] and g.[单价]>0 and s.[数量]>50 and s." +
                 eq("分仓", warehouse()) + " order by s.[数量] desc,s.[ID]");
        ASSERT_FALSE(stock.empty());
        const Row& row = stock.front();
        prompts.answer_pick("1|" + row.at("商品编号") + "||")
            .answer_pick(row.at("ID") + "|" + row.at("条形码") + "|" + row.at("规格") + "|");
        box("商品数量")->setText(QString::fromStdString(quantity));
        enter("商品编码", row.at("条形码"));
    }

    // F5 with the payment window's rules up to its OK: cash tendered, or
    // the stored-value card. `meanwhile` runs after the OK, before the pay
    // stores the sale (another till at work).
    void pay(till::PaymentMethod method, const std::function<void()>& meanwhile = {}) {
        till::set_payment_window([this, method, meanwhile](till::SaleScreen& screen) {
            till::PaymentState& state = screen.payment;
            till::PaymentForm form = till::open_payment(state, screen.member_selected, screen.会员编号,
                                                        till::receipt_settings().打印收银小票);
            form.payment_window_loading = 0;
            till::choose_payment_method(form, state, method);
            if (method == till::PaymentMethod::Cash) {
                form.box(till::PaymentBox::Tendered) = "1000";
                till::payment_box_changed(form, state, till::PaymentBox::Tendered);
                till::payment_box_left(form, till::PaymentBox::Tendered);
            }
            till::confirm_payment(form, state, window->database());
            if (meanwhile) meanwhile();
            return state.payment_confirmed;
        });
        key(Qt::Key_F5);
    }

    std::string preview_number() { return common::next_document_number(db, "客户结帐", false); }
};

// The stock-line picker offers the warehouse's batches of the goods; the
// cashier closes it without taking one. Nothing is sold and nothing is
// said: there is stock, the cashier only changed their mind.
TEST_F(TillDetails, ClosingTheBatchPickerSellsNothingAndSaysNothing) {
    // Goods whose rows in the warehouse all carry a batch, with stock.
    const std::vector<Row> goods =
        rows("select [商品编号],sum([数量]) as [总数量] from shop_num_hp where " + eq("分仓", warehouse()) +
             " group by [商品编号] having count(*)>1 and min([产品批号])<>'' and sum([数量])>10 order by [商品编号]");
    ASSERT_FALSE(goods.empty()) << "the demo shop has goods in batches";
    const std::string code = goods.front().at("商品编号");

    prompts.answer_pick("1|" + code + "||").answer_pick("");   // the batch picker closed
    enter("商品编码", code);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(shown_rows(sale_grid()), 0);
    EXPECT_EQ(box("商品编码")->text(), QString());
    EXPECT_EQ(box("商品数量")->text(), QStringLiteral("1"));
    EXPECT_EQ(window->focusWidget(), box("商品编码"));

    // Goods with no stock row in the warehouse are still named as such.
    run("insert into [商品] ([商品编号],[商品名称],[条形码]) values ('NO-STOCK-1','无库存','NS1')");
    prompts.clear();
    prompts.answer_pick("");
    enter("商品编码", "NS1");
    EXPECT_EQ(messages(), std::vector<std::string>{"商品[NS1]在分仓[" + warehouse() + "]没有可销售的库存！"});
}

// Parked and resumed, a line shows its quantity as it was typed, on every
// engine (MariaDB reads the stored column back as "3.00000").
TEST_F(TillDetails, AResumedSaleShowsItsQuantitiesAsTyped) {
    for (const char* quantity : {"3", "2.5"}) {
        SCOPED_TRACE(quantity);
        scan(quantity);
        ASSERT_EQ(shown_rows(sale_grid()), 1);
        EXPECT_EQ(shown_cell(sale_grid(), 0, "数量"), quantity);
        key(Qt::Key_PageUp);
        ASSERT_EQ(shown_rows(sale_grid()), 0);

        // The sale parked last is the last held sale listed.
        testsupport::when_modal<till::HeldSalesWindow>([](till::HeldSalesWindow& held) {
            platform::ui::ListModel& listed = held.checkoutList()->list();
            listed.set_current_row(listed.row_count() - 1);
            held.okButton()->click();
        });
        key(Qt::Key_PageDown);
        ASSERT_EQ(shown_rows(sale_grid()), 1);
        EXPECT_EQ(shown_cell(sale_grid(), 0, "数量"), quantity);
        key(Qt::Key_End);   // the sale cleared; it stays held
    }
}

// A card pay refused for the balance (by the payment window, or by the pay
// itself when another till spent from the card meanwhile) leaves the panel
// showing the balance the card holds now.
TEST_F(TillDetails, ARefusedCardPayShowsTheBalanceAgain) {
    const std::string member = "88000001";
    struct Case {
        const char* what;
        const char* balance_before_pay;   // written before F5
        const char* balance_meanwhile;    // written after the payment window's OK ("" none)
    };
    const Case cases[] = {
        {"the payment window refuses", "0.50", ""},
        {"another till spent it meanwhile", "100000", "0.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("update [会员] set [帐户金额]='1000000',[会员密码]='' where " + eq("会员编号", member));
        prompts.clear();
        const Row row = rows("select [ID],[会员名称] from [会员] where " + eq("会员编号", member)).at(0);
        prompts.answer_pick(row.at("ID") + "|" + member + "|" + row.at("会员名称") + "|");
        enter("会员名称", member);
        ASSERT_EQ(label("前台会员标签6"), "帐户余额：1000000.00");
        scan();
        ASSERT_EQ(shown_rows(sale_grid()), 1);

        run("update [会员] set [帐户金额]=" + db.literal(c.balance_before_pay) + " where " + eq("会员编号", member));
        pay(till::PaymentMethod::Card, [&] {
            if (*c.balance_meanwhile)
                run("update [会员] set [帐户金额]=" + db.literal(c.balance_meanwhile) + " where " +
                    eq("会员编号", member));
        });
        EXPECT_EQ(messages(), std::vector<std::string>{"储值卡付款金额大于储值卡帐户金额，不能支付！"});
        EXPECT_EQ(shown_rows(sale_grid()), 1) << "the sale stays";
        const std::string now = *c.balance_meanwhile ? c.balance_meanwhile : c.balance_before_pay;
        EXPECT_EQ(label("前台会员标签6"), "帐户余额：" + platform::text::money_text(platform::text::to_number(now)));
        key(Qt::Key_End);
    }
}

// The printed receipt names the cashier by the login name the staff know,
// not by the operator number.
TEST_F(TillDetails, TheReceiptNamesTheCashier) {
    run("update system_info set [项目值]='0' where " + eq("项目", "打印收银小票"));
    till::load_receipt_settings(window->database());
    scan();
    pay(till::PaymentMethod::Cash);
    ASSERT_EQ(shown_rows(sale_grid()), 0) << "paid";
    const std::vector<Row> paid = rows("select [客户结帐单编号] from [客户结帐] order by [ID] desc");
    ASSERT_FALSE(paid.empty());
    const std::string number = paid.front().at("客户结帐单编号");
    const std::string operator_number = window->screen().operator_number;
    ASSERT_FALSE(operator_number.empty());

    std::string text;
    const std::string pdf = folder + "/print/打印-" + number + ".pdf";
    if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    ASSERT_FALSE(text.empty()) << pdf;
    EXPECT_NE(text.find(std::string("收银员: ") + db::cashier_login), std::string::npos) << text;
    EXPECT_EQ(text.find("收银员: " + operator_number), std::string::npos) << text;
}

// A return takes a checkout number of its own: afterwards 单号 shows the
// number the next sale gets, not the one the return took.
TEST_F(TillDetails, AfterAReturnTheNumberShownIsTheNextSales) {
    till::install_return_windows();
    scan("2");
    pay(till::PaymentMethod::Cash);
    ASSERT_EQ(shown_rows(sale_grid()), 0) << "paid";
    const std::vector<Row> paid = rows("select [客户结帐单编号] from [客户结帐] order by [ID] desc");
    ASSERT_FALSE(paid.empty());
    const std::string sale = paid.front().at("客户结帐单编号");
    till::close_payment_info_popup();
    ASSERT_EQ(label("单据编号"), preview_number());

    bool posted = false;
    testsupport::when_modal<till::SalesReturnWindow>([&](till::SalesReturnWindow& returns) {
        auto* number = returns.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
        number->setText(QString::fromStdString(sale));
        press(number, Qt::Key_Return);
        QApplication::processEvents();
        press(returns.findChild<QWidget*>(QStringLiteral("框")), Qt::Key_F5);
        posted = !returns.isVisible();
        if (returns.isVisible()) returns.reject();
    });
    key(Qt::Key_F3);
    ASSERT_TRUE(posted);
    const std::vector<Row> returned =
        rows("select [客户结帐单编号] from [客户结帐] where " + eq("结帐类型", "销售退货") + " order by [ID] desc");
    ASSERT_FALSE(returned.empty());
    EXPECT_NE(label("单据编号"), returned[0].at("客户结帐单编号"));
    EXPECT_EQ(label("单据编号"), preview_number());
}

// The colour dialog (Shift+F4, 界面颜色) speaks Chinese as the rest
// of the till does, its buttons too.
TEST_F(TillDetails, TheColourDialogSpeaksChinese) {
    const till::ColourChooser kept = till::set_colour_chooser({});
    std::vector<std::string> words;
    testsupport::when_modal<QColorDialog>([&](QColorDialog& dialog) {
        for (const QLabel* text : dialog.findChildren<QLabel*>())
            if (!text->text().isEmpty()) words.push_back(text->text().toStdString());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (!button->text().isEmpty()) words.push_back(button->text().toStdString());
        words.push_back(dialog.windowTitle().toStdString());
        dialog.reject();
    });
    window->runCommand(till::TillCommand::window_colour);
    till::set_colour_chooser(kept);
    for (const char* expected : {"确定", "取消", "基本颜色(&B)", "自定义颜色(&C)", "红(&R)：", "选择颜色"})
        EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
    for (const char* english : {"OK", "Cancel", "&Basic colors", "&Red:", "Select Color"})
        EXPECT_EQ(std::find(words.begin(), words.end(), english), words.end()) << english;
}

// Another program holds the SQLite file (an exclusive transaction of its
// own, which keeps the till's reads out as well as its writes) past the
// till's wait: the pay says the database is busy, nothing is stored, the
// sale stays; once the file is free the same pay goes through. The pay
// waits as its connection text says, once, however many statements it
// sends before it gives up.
TEST_F(TillDetails, ADatabaseFileHeldByAnotherProgramSaysBusyAndKeepsTheSale) {
    if (testsupport::test_engine() != testsupport::TestEngine::SQLite) GTEST_SKIP() << "a file database only";
    // The till connects again with a short wait.
    constexpr int wait_ms = 300;
    delete window;
    common::ConnectionSettings settings;
    settings.kind = test_db.kind;
    settings.database = test_db.database;
    const std::size_t timeout = settings.database.find("Timeout=");
    ASSERT_NE(timeout, std::string::npos) << settings.database;
    settings.database.replace(timeout, settings.database.find(';', timeout) - timeout,
                              "Timeout=" + std::to_string(wait_ms));
    ASSERT_TRUE(common::write_connection_file(folder + "/lib/Connect.dat", settings));
    window = till::open_main_till_window();
    ASSERT_NE(window, nullptr);
    scan("2");
    ASSERT_EQ(shown_rows(sale_grid()), 1);
    const std::string number = label("单据编号");
    const std::string checkouts = "select count(*) from [客户结帐]";
    const std::string before = db.query(checkouts).text(1);

    // The other program: a connection of its own, on a thread of its own,
    // holding the file until told to let go.
    std::promise<bool> holding;
    std::promise<void> let_go;
    std::thread other_program([&, let_go_signal = let_go.get_future()]() mutable {
        platform::db::Database other;
        const bool held = other.open(test_db.connection_text()) && other.execute("BEGIN EXCLUSIVE");
        holding.set_value(held);
        let_go_signal.wait();
        if (held) other.execute("ROLLBACK");
    });
    const bool held = holding.get_future().get();

    platform::db::StatementCapture sent;
    const long long waits_before = platform::db::held_file_waits_begun();
    if (held) pay(till::PaymentMethod::Cash);
    const long long waits = platform::db::held_file_waits_begun() - waits_before;
    let_go.set_value();
    other_program.join();
    ASSERT_TRUE(held);
    EXPECT_GT(sent.count(), 1u) << "the pay sent several statements to the held file";
    EXPECT_EQ(waits, 1) << "the pay waits once";
    EXPECT_EQ(messages(), std::vector<std::string>{common::database_busy_message});
    EXPECT_EQ(shown_rows(sale_grid()), 1) << "the sale stays";
    EXPECT_EQ(label("单据编号"), number);
    EXPECT_EQ(db.query(checkouts).text(1), before);

    prompts.clear();
    pay(till::PaymentMethod::Cash);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(shown_rows(sale_grid()), 0) << "paid once the file is free";
}

} // namespace
