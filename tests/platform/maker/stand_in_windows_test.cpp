// The stand-ins as the sales windows call them, prompter().pick(name,
// arguments), with their dialogs driven offscreen: what a clerk sees in
// them and what they answer and store.
#include "common/documents/checkout_money.h"
#include "platform/maker/checkout_money.h"
#include "platform/maker/customer_editor.h"
#include "platform/maker/maker_pickers.h"
#include "platform/maker/packaging_loans.h"
#include "platform/maker/picker_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_prompter.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace platform::maker;
using platform::ui::PictureButton;
using testsupport::num;
using testsupport::Row;

// The picker names the tests call. TearDown replaces each with an empty handler, and the refusal
// test walks through every one.
const char* const stand_ins[] = {"选择业务",     "分仓详细商品显示", "选择标准规格", "选择商品明细分仓",
                                 "货品报价查询", "销售送货收款",     "销售退货付款", "包装桶外借",
                                 "包装桶归还",   "新建客户",         "编辑客户"};

class StandInWindows : public testsupport::InstalledTillFixture {
protected:
    void SetUp() override {
        InstalledTillFixture::SetUp();
        testsupport::qt_app();
        register_maker_pickers();
        // record_checkout_money is handed in as the function that books a receipt or payment for
        // the money commands.
        register_checkout_money_commands(common::record_checkout_money);
    }
    void TearDown() override {
        for (const char* name : stand_ins) platform::ui::register_picker(name, {});
        InstalledTillFixture::TearDown();
    }
    std::string pick(const std::string& name, const std::vector<std::string>& arguments) {
        return qt_.pick(name, arguments);
    }
    // Publishes the fixture's connection each time it is called and returns the handle text that
    // the pickers take as their first argument.
    std::string handle() { return platform::db::publish_connection(db); }
    static void click(QWidget* window, const char* name) {
        auto* button = window->findChild<PictureButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        // Goes through a real mouse press and release on the button, unlike the click() calls that
        // are used elsewhere.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QLineEdit* box(QWidget* window, const std::string& name) {
        return window->findChild<QLineEdit*>(QString::fromStdString(name));
    }
    static void type_into(QWidget* window, const std::string& name, const QString& text) {
        QLineEdit* edit = box(window, name);
        ASSERT_NE(edit, nullptr) << name;
        // Clearing first makes the typed text replace what the dialog prefilled rather than add to
        // it.
        edit->clear();
        edit->insert(text); // typed through the input method
    }

    platform::ui::QtPrompter qt_;
};

TEST_F(StandInWindows, AnUnknownConnectionIsRefusedWithoutAWindow) {
    for (const char* name : stand_ins) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(platform::ui::picker_registered(name));
        // Cleared for each name so that exactly one message, the unknown-connection one, is
        // expected per picker.
        prompts.clear();
        testsupport::ModalGuard guard;
        // 424242 is never published, so every picker must refuse before opening any dialog.
        EXPECT_EQ(pick(name, {"424242", "KH01", "KH01"}), "");
        EXPECT_FALSE(guard.opened());
        EXPECT_EQ(shown_messages(), std::vector<std::string>{unknown_connection_message});
    }
}

TEST_F(StandInWindows, TheServicePickerShowsTheFormsDocumentsAndAnswersTheChosenOne) {
    insert("销售送货", {{"销售送货单编号", "SH1"}, {"客户名称", "阳光幼儿园"}});
    insert("销售送货", {{"销售送货单编号", "SH2"}, {"客户名称", "红星超市"}});
    insert("销售订货", {{"销售订货单编号", "DH1"}});
    const Row first = one("select [ID] from [销售送货] where [销售送货单编号]='SH1'");
    std::vector<std::string> shown;
    QString title;
    // Row 1 is SH1 because the list shows the newest document first (SH2, then SH1). The 销售订货 row
    // must not appear in a 销售送货 list.
    testsupport::when_modal<PickerDialog>([&](PickerDialog& dialog) {
        title = dialog.titleLabel()->text();
        for (int row = 0; row < testsupport::shown_rows(dialog.list()); ++row)
            shown.push_back(testsupport::shown_cell(dialog.list(), row, "销售送货单编号"));
        dialog.list()->list().set_current_row(1);
        dialog.findChild<PictureButton*>(QStringLiteral("确定按钮"))->click();
    });
    // The reply is the row's ID, then its document number, then two empty fields, all joined by |.
    EXPECT_EQ(pick("选择业务", {handle(), "销售送货", ""}), first.at("ID") + "|SH1||");
    EXPECT_EQ(title, QStringLiteral("选择销售送货"));
    EXPECT_EQ(shown, (std::vector<std::string>{"SH2", "SH1"}));
}

TEST_F(StandInWindows, TheStockPickersAnswerInTheOrderTheirCallersReadThem) {
    load_shop();
    insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "一号仓"}, {"规格", "瓶"}, {"条形码", "6901"}, {"数量", "9"}});
    insert("规格", {{"规格编号", "GG01"}, {"规格名称", "箱"}});
    const std::string stock = one("select [ID] from shop_num_hp").at("ID");
    const std::string spec = one("select [ID] from [规格]").at("ID");
    // Each pick needs its own handler, set up just before it. The handler checks that exactly one
    // row is offered and chooses it.
    const auto take_first = [] {
        testsupport::when_modal<PickerDialog>([](PickerDialog& dialog) {
            EXPECT_EQ(testsupport::shown_rows(dialog.list()), 1);
            dialog.list()->list().set_current_row(0);
            dialog.choose();
        });
    };
    take_first();
    // This picker answers ID, barcode, spec and warehouse, in that order.
    EXPECT_EQ(pick("分仓详细商品显示", {handle(), "", "A"}), stock + "|6901|瓶|一号仓");
    take_first();
    // This picker answers the same row with warehouse, spec and barcode, which is the reverse
    // order of the one above.
    EXPECT_EQ(pick("选择商品明细分仓", {handle(), "", "A"}), stock + "|一号仓|瓶|6901");
    take_first();
    // The spec picker answers ID, spec number and spec name, then an empty last field.
    EXPECT_EQ(pick("选择标准规格", {handle(), "", ""}), spec + "|GG01|箱|");
}

TEST_F(StandInWindows, TheReceiptDialogShowsWhatIsOpenAndKeepsABadAmountForCorrection) {
    insert("客户结帐", {{"客户结帐单编号", "JZ1"},
                        {"货单编号", "SH1"},
                        {"状态", "待结帐"},
                        {"客户编号", "KH01"},
                        {"客户名称", "阳光幼儿园"}});
    insert("客户结帐_skxm", {{"客户结帐单编号", "JZ1"}, {"应收款项", "销售货款"}, {"应收金额", "120.5"}});
    QString shown_amount, summary;
    bool stayed_open = false;
    testsupport::when_modal<CheckoutMoneyDialog>([&](CheckoutMoneyDialog& dialog) {
        // Read before typing: the amount box starts with what is still open on the checkout.
        shown_amount = box(&dialog, "金额框")->text();
        summary = dialog.findChild<QLabel*>(QStringLiteral("结帐标签"))->text();
        EXPECT_GE(testsupport::caption_contrast(dialog.findChild<PictureButton*>(QStringLiteral("确定按钮"))),
                  testsupport::readable_contrast);
        // A non-numeric amount must leave the dialog open, with the text kept for correction and a
        // message shown.
        type_into(&dialog, "金额框", QStringLiteral("12abc"));
        click(&dialog, "确定按钮");
        stayed_open = dialog.isVisible() && box(&dialog, "金额框")->text() == QStringLiteral("12abc");
        type_into(&dialog, "金额框", QStringLiteral("100"));
        click(&dialog, "确定按钮");
    });
    EXPECT_EQ(pick("销售送货收款", {handle(), "SH1", ""}), "");
    // The open 120.5 is shown with two decimals.
    EXPECT_EQ(shown_amount, QStringLiteral("120.50"));
    EXPECT_TRUE(summary.contains(QStringLiteral("JZ1")) && summary.contains(QStringLiteral("未收：120.50")))
        << summary.toStdString();
    EXPECT_TRUE(stayed_open);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"金额不是有效的数字！", "收款记录已保存！"}));
    const Row receipt = one("select * from [客户结帐_sk]");
    EXPECT_DOUBLE_EQ(num(receipt.at("收款金额")), 100);
    // The receipt's summary names the delivery document it was taken for.
    EXPECT_EQ(receipt.at("摘要"), "销售送货单编号：SH1");

    // A return without a checkout: said, and no window.
    prompts.clear();
    testsupport::ModalGuard guard;
    // TH1 has no 客户结帐 row, so the payment command shows its message and returns without opening a
    // window.
    EXPECT_EQ(pick("销售退货付款", {handle(), "TH1", ""}), "");
    EXPECT_FALSE(guard.opened());
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"该单据没有客户结帐记录，无法付款！"});
}

TEST_F(StandInWindows, PackagingLoansAreBookedThroughTheirDialogs) {
    insert("客户", {{"客户编号", "KH01"}, {"客户名称", "阳光幼儿园"}});
    {
        testsupport::ModalGuard guard;
        // Before any loan there is nothing out to bring back, so this is refused without a dialog.
        // The two commands take their arguments in a different order: 外借 takes 真 before the
        // customer, 归还 takes the customer first.
        EXPECT_EQ(pick("包装桶归还", {handle(), "KH01", "真"}), "");
        EXPECT_FALSE(guard.opened());
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"该客户没有外借未还的包装桶！"});
    }
    prompts.clear();
    testsupport::when_modal<PackagingLoanDialog>([&](PackagingLoanDialog& dialog) {
        EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("包装桶外借"));
        // The quantity box starts at 1 and is replaced by 4.
        EXPECT_EQ(box(&dialog, "数量框")->text(), QStringLiteral("1"));
        type_into(&dialog, "数量框", QStringLiteral("4"));
        click(&dialog, "确定按钮");
    });
    pick("包装桶外借", {handle(), "真", "KH01"});
    QString out;
    testsupport::when_modal<PackagingLoanDialog>([&](PackagingLoanDialog& dialog) {
        // Read from the return dialog after lending 4 and before returning 3, so it must show 4
        // out; the balance afterwards is 4 − 3 = 1.
        out = dialog.findChild<QLabel*>(QStringLiteral("客户标签"))->text();
        type_into(&dialog, "数量框", QStringLiteral("3"));
        click(&dialog, "确定按钮");
    });
    pick("包装桶归还", {handle(), "KH01", "真"});
    EXPECT_TRUE(out.contains(QStringLiteral("外借未还：4"))) << out.toStdString();
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"包装桶外借记录已保存！", "包装桶归还记录已保存！"}));
    EXPECT_DOUBLE_EQ(read_packaging_balance(db, "KH01").out(), 1);
}

TEST_F(StandInWindows, TheCustomerEditorAnswersTheSavedCustomer) {
    testsupport::when_modal<CustomerEditorDialog>([&](CustomerEditorDialog& dialog) {
        EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("新建客户"));
        type_into(&dialog, "客户编号框", QStringLiteral("KH05"));
        // With a number but no name the save is refused with a message, and the dialog stays open
        // for the name.
        click(&dialog, "保存按钮"); // no name yet: said, stays open
        type_into(&dialog, "客户名称框", QStringLiteral("红星超市"));
        click(&dialog, "保存按钮");
    });
    const std::string created = pick("新建客户", {handle(), "", ""});
    const Row row = one("select * from [客户] where [客户编号]='KH05'");
    // The reply has the same shape as the other pickers: ID, customer number and two empty fields.
    EXPECT_EQ(created, row.at("ID") + "|KH05||");
    EXPECT_EQ(row.at("客户名称"), "红星超市");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"客户编号和客户名称不能为空！"});

    testsupport::when_modal<CustomerEditorDialog>([&](CustomerEditorDialog& dialog) {
        // The edit dialog opens filled with the stored customer, and only the phone is changed.
        EXPECT_EQ(box(&dialog, "客户名称框")->text(), QStringLiteral("红星超市"));
        type_into(&dialog, "电话1框", QStringLiteral("6688"));
        click(&dialog, "保存按钮");
    });
    EXPECT_EQ(pick("编辑客户", {handle(), "KH05", ""}), row.at("ID") + "|KH05||");
    EXPECT_EQ(one("select * from [客户] where [客户编号]='KH05'").at("电话1"), "6688");

    testsupport::when_modal<CustomerEditorDialog>([](CustomerEditorDialog& dialog) { click(&dialog, "取消按钮"); });
    // Cancelling the editor answers an empty text.
    EXPECT_EQ(pick("编辑客户", {handle(), "KH05", ""}), "");
}

} // namespace
