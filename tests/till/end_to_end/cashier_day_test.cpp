// A cashier's run through the real main till window of an installed demo
// shop, asserting at every step what the cashier sees through the views
// (rows and cells the lists show, texts of the labels), not only what the
// models hold: a scan by barcode and one by goods number, a quantity
// changed in 商品数量, a member attached, the sale parked and resumed from
// the held-sale window (whose lists show the held sale and its lines), paid
// in cash with change in the real payment window, and the receipt printed
// again through the document chooser (whose list shows the checkout).
//
// The maker's pickers (smart input, stock line, member) are answered by the
// scripted prompter; every till window is the real one.
#include "common/login.h"
#include "common/ui/document_chooser.h"
#include "db/installation_data.h"
#include "platform/text/text.h"
#include "platform/ui/list_view.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/pdf_text.h"
#include "tests/support/program_folder.h"
#include "tests/support/view_probe.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/checkout/payment.h"
#include "till/checkout/ui/held_sales_window.h"
#include "till/checkout/ui/payment_info_popup.h"
#include "till/checkout/ui/payment_window.h"
#include "till/main_window/ui/main_till_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

using platform::ui::ListView;
using testsupport::shown_cell;
using testsupport::shown_rows;
using till::MainTillWindow;
using Row = std::map<std::string, std::string>;

using testsupport::num;

class CashierDay : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;
    tilltest::EnvSetting printer{"RETAIL_PRINTER"};

    void SetUp() override {
        TillFolder::SetUp();
        ::unsetenv("RETAIL_PRINTER");
        install(/*demo=*/true);
        keep_books();
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
        window->showNormal();
        window->resize(1024, 768);
        QApplication::processEvents();
    }

    void TearDown() override {
        till::close_payment_info_popup();
        TillFolder::TearDown();
    }

    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    std::string label(const char* name) const { return control<QLabel>(name)->text().toStdString(); }
    ListView* sale_grid() const { return control<ListView>("销售商品列表框1"); }

    // Types into a box as the keyboard (or a scanner) does, then Enter.
    void type_and_enter(const char* name, const std::string& typed) {
        QLineEdit* target = box(name);
        target->setFocus();
        target->clear();
        QTest::keyClicks(target, QString::fromStdString(typed));
        QTest::keyClick(target, Qt::Key_Return);
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(box("商品编码"), static_cast<Qt::Key>(k), modifiers);
    }

    Row first_row(const std::string& statement) {
        Row row;
        platform::db::RecordSet records = db.query(statement);
        if (records.first())
            for (int field = 1; field <= records.field_count(); ++field)
                row[records.field_name(field)] = records.text(field);
        return row;
    }
    // Stock rows of the till's warehouse with plenty on hand, of goods with
    // a price, one per goods number.
    std::vector<Row> stock_rows(int count) {
        std::vector<Row> found;
        std::set<std::string> goods;
        platform::db::RecordSet records =
            db.query("select s.[ID],s.[商品编号],s.[条形码],s.[规格],g.[商品名称] from shop_num_hp s,[商品] g"
                     " where s.[商品编号]=g.[商品编号] and s.[条形码]=g.[条形码] and g.[单价]>0 and s.[数量]>50"
                     " and s.[分仓]=" +
                     db.literal(window->screen().分仓) + " order by s.[ID]");
        for (bool more = records.first(); more && static_cast<int>(found.size()) < count; more = records.next()) {
            if (!goods.insert(records.text("商品编号")).second) continue;
            Row row;
            for (const char* field : {"ID", "商品编号", "条形码", "规格", "商品名称"}) row[field] = records.text(field);
            found.push_back(row);
        }
        return found;
    }
    void answer_stock_pickers(const Row& stock) {
        prompts.answer_pick("1|" + stock.at("商品编号") + "||")
            .answer_pick(stock.at("ID") + "|" + stock.at("条形码") + "|" + stock.at("规格") + "|");
    }
};

TEST_F(CashierDay, SellParkResumePayAndReprintAsTheCashierSeesIt) {
    const std::vector<Row> stock = stock_rows(2);
    ASSERT_EQ(stock.size(), 2u);

    // ---- a scan by barcode and a goods number typed
    answer_stock_pickers(stock[0]);
    type_and_enter("商品编码", stock[0].at("条形码"));
    answer_stock_pickers(stock[1]);
    type_and_enter("商品编码", stock[1].at("商品编号"));
    ASSERT_EQ(shown_rows(sale_grid()), 2);
    EXPECT_EQ(shown_cell(sale_grid(), 0, "商品名称"), stock[0].at("商品名称"));
    EXPECT_EQ(shown_cell(sale_grid(), 1, "商品名称"), stock[1].at("商品名称"));
    EXPECT_EQ(shown_cell(sale_grid(), 1, "数量"), "1");
    EXPECT_EQ(shown_cell(sale_grid(), 0, "商品编号"), "") << "the goods number column is hidden";

    // ---- the second line's quantity: numpad *, 3, Enter, no supervisor asked
    QTest::keyClick(box("商品编码"), Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(window->focusWidget(), box("商品数量"));
    QTest::keyClicks(box("商品数量"), QStringLiteral("3"));
    QTest::keyClick(box("商品数量"), Qt::Key_Return);
    EXPECT_EQ(shown_cell(sale_grid(), 1, "数量"), "3");
    const double price0 = num(shown_cell(sale_grid(), 0, "金额"));
    const double amount1 = num(shown_cell(sale_grid(), 1, "金额"));
    EXPECT_EQ(label("合计数量"), "4.00");
    EXPECT_EQ(label("合计金额"), platform::text::money_text(price0 + amount1));

    // ---- a member: the number typed into the member box
    const Row member = first_row("select * from [会员] order by [ID]");
    ASSERT_FALSE(member.empty());
    prompts.answer_pick(member.at("ID") + "|" + member.at("会员编号") + "|" + member.at("会员名称") + "|");
    if (!member.at("会员密码").empty()) prompts.answer_text("8888");
    type_and_enter("会员名称", member.at("会员编号"));
    EXPECT_TRUE(control("会员信息外形框")->isVisible());
    EXPECT_EQ(label("前台会员标签1"), "会员编号：" + member.at("会员编号"));
    const std::string total_with_member = label("合计金额");

    // ---- park (PageUp): the grid empties
    const std::string parked_number = label("单据编号");
    key(Qt::Key_PageUp);
    EXPECT_EQ(shown_rows(sale_grid()), 0);
    EXPECT_NE(label("单据编号"), parked_number);

    // ---- resume (PageDown): the held-sale window lists it and its lines
    bool held_window_seen = false;
    testsupport::when_modal<till::HeldSalesWindow>([&](till::HeldSalesWindow& held) {
        held_window_seen = true;
        QApplication::processEvents();
        EXPECT_EQ(shown_rows(held.checkoutList()), 1);
        EXPECT_EQ(shown_cell(held.checkoutList(), 0, "客户结帐单编号"), parked_number);
        EXPECT_EQ(shown_rows(held.lineList()), 2);
        EXPECT_EQ(shown_cell(held.lineList(), 0, "商品名称"), stock[0].at("商品名称"));
        QTest::keyClick(held.checkoutList(), Qt::Key_Return);
    });
    key(Qt::Key_PageDown);
    ASSERT_TRUE(held_window_seen);
    EXPECT_EQ(label("单据编号"), parked_number);
    ASSERT_EQ(shown_rows(sale_grid()), 2) << "the resumed sale's lines show in the sale grid";
    EXPECT_DOUBLE_EQ(num(shown_cell(sale_grid(), 1, "数量")), 3.0);
    EXPECT_EQ(label("合计金额"), total_with_member);
    // Money shows as it did before the sale was parked: two decimals.
    for (int row = 0; row < 2; ++row)
        for (const char* money : {"单价", "折扣", "金额"}) {
            const std::string shown = shown_cell(sale_grid(), row, money);
            EXPECT_EQ(shown, platform::text::money_text(num(shown))) << money << " of line " << row;
        }

    // A scan after the resume shows too (the grid stays visible).
    answer_stock_pickers(stock[0]);
    type_and_enter("商品编码", stock[0].at("条形码"));
    ASSERT_EQ(shown_rows(sale_grid()), 3);

    // ---- pay in cash with change (F5 and the real payment window)
    std::string due;
    testsupport::when_modal<till::PaymentWindow>([&](till::PaymentWindow& payment) {
        payment.activateWindow();
        QApplication::processEvents();
        due = payment.amountDueLabel()->text().toStdString();
        QLineEdit* tendered = payment.box(till::PaymentBox::Tendered);
        tendered->selectAll();
        QTest::keyClicks(tendered, QStringLiteral("1000"));
        QTest::keyClick(tendered, Qt::Key_Return);
    });
    key(Qt::Key_F5);
    ASSERT_FALSE(due.empty());
    const double due_amount = num(due.substr(due.find_first_of("0123456789-")));
    EXPECT_GT(due_amount, 0);
    EXPECT_EQ(shown_rows(sale_grid()), 0) << "a fresh sale after the payment";
    till::PaymentInfoPopup* popup = till::payment_info_popup();
    ASSERT_NE(popup, nullptr);
    auto* change = popup->findChild<QLabel*>(QStringLiteral("付款信息标签5"));
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->isVisible());
    EXPECT_NE(change->text().toStdString().find(platform::text::money_text(1000 - due_amount)), std::string::npos)
        << change->text().toStdString();
    EXPECT_GE(testsupport::caption_contrast(change), testsupport::readable_contrast);
    const Row stored = first_row("select * from [客户结帐] where [客户结帐单编号]=" + db.literal(parked_number));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.at("状态"), "已结帐");
    till::close_payment_info_popup();

    // ---- reprint (Shift+F6): the chooser lists the checkout
    const std::filesystem::path prints = std::filesystem::path(folder) / "print";
    const auto files_now = [&] {
        std::set<std::string> names;
        if (std::filesystem::exists(prints))
            for (const auto& entry : std::filesystem::directory_iterator(prints)) names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> before = files_now();
    bool chooser_seen = false;
    testsupport::when_modal<common::DocumentChooser>([&](common::DocumentChooser& chooser) {
        chooser_seen = true;
        QApplication::processEvents();
        ListView* listed = chooser.超级列表框1;
        ASSERT_GE(shown_rows(listed), 1);
        int row = -1;
        for (int r = 0; r < shown_rows(listed); ++r)
            if (shown_cell(listed, r, "客户结帐单编号") == parked_number) row = r;
        ASSERT_GE(row, 0) << "the paid checkout is listed";
        listed->list().set_current_row(row);
        QTest::keyClick(listed, Qt::Key_Return);
    });
    key(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(chooser_seen);
    const std::set<std::string> after = files_now();
    EXPECT_GT(after.size(), before.size()) << "the reprint wrote a receipt of its own";
}

// A case and a single can of one goods number, each with its own barcode,
// spec and price: the case scanned by its barcode rings up at the case's
// price, and the printed receipt names the case's barcode.
TEST_F(CashierDay, ACaseScannedByItsBarcodeRingsUpAtItsOwnPriceAndBarcode) {
    const Row can_row = first_row("select * from [商品] where [商品名称]='惠民可乐' and [单位]='罐'");
    const Row case_row = first_row("select * from [商品] where [商品名称]='惠民可乐' and [单位]='箱'");
    ASSERT_FALSE(can_row.empty());
    ASSERT_FALSE(case_row.empty());
    ASSERT_EQ(can_row.at("商品编号"), case_row.at("商品编号"));
    ASSERT_NE(can_row.at("单价"), case_row.at("单价"));
    const Row case_stock = first_row("select * from shop_num_hp where [条形码]=" + db.literal(case_row.at("条形码")) +
                                     " and [分仓]=" + db.literal(window->screen().分仓) + " and [数量]>0");
    ASSERT_FALSE(case_stock.empty());
    const std::string case_price = platform::text::money_text(num(case_row.at("单价")));

    prompts.answer_pick(case_row.at("ID") + "|" + case_row.at("商品编号") + "|惠民可乐|箱")
        .answer_pick(case_stock.at("ID") + "|" + case_stock.at("条形码") + "|" + case_stock.at("规格") + "|");
    type_and_enter("商品编码", case_row.at("条形码"));
    ASSERT_EQ(shown_rows(sale_grid()), 1);
    EXPECT_EQ(shown_cell(sale_grid(), 0, "单价"), case_price);
    EXPECT_EQ(shown_cell(sale_grid(), 0, "包装规格"), case_stock.at("规格"));
    EXPECT_EQ(shown_cell(sale_grid(), 0, "条形码"), case_row.at("条形码"));
    EXPECT_EQ(label("合计金额"), case_price);

    const std::filesystem::path prints = std::filesystem::path(folder) / "print";
    std::filesystem::remove_all(prints);
    testsupport::when_modal<till::PaymentWindow>([&](till::PaymentWindow& payment) {
        payment.activateWindow();
        QApplication::processEvents();
        payment.box(till::PaymentBox::Tendered)->setFocus();
        QTest::keyClick(payment.box(till::PaymentBox::Tendered), Qt::Key_Return);
    });
    key(Qt::Key_F5);
    ASSERT_EQ(shown_rows(sale_grid()), 0) << "the sale was paid";
    std::string receipt;
    if (std::filesystem::exists(prints))
        for (const auto& entry : std::filesystem::directory_iterator(prints))
            receipt += testsupport::pdftotext(entry.path().string());
    ASSERT_NE(receipt, "") << "a receipt was printed";
    EXPECT_NE(receipt.find(case_row.at("条形码")), std::string::npos) << receipt;
    EXPECT_EQ(receipt.find(can_row.at("条形码")), std::string::npos) << receipt;
    EXPECT_NE(receipt.find(case_price), std::string::npos) << receipt;
}

} // namespace
