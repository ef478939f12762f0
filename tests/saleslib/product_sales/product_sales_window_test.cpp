// The product sales window driven offscreen on an installed program folder,
// as a clerk uses it: the package and small-unit figures follow each box
// the clerk types into and leaves, a posting writes the sale and starts a
// clean document, and a refused posting keeps what was typed.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/maker/maker_pickers.h"
#include "platform/maker/picker_dialog.h"
#include "platform/maker/pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/product_sale_posting.h"
#include "saleslib/documents/ui/install_sales_windows.h"
#include "saleslib/documents/ui/product_sales_window.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/header_boxes.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <set>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

class ProductSalesWindowTest : public testsupport::SalesWindowFixture {
protected:
    std::string juice_row;  // G5's stock row in 一号仓
    void SetUp() override {
        SalesWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        library_context().stockout.stockout_warehouse = "一号仓";
        // Five bottles to the case.
        insert("商品", {{"商品编号", "G5"},
                        {"商品名称", "苹果汁"},
                        {"单位", "箱"},
                        {"小单位", "瓶"},
                        {"小单位数量", "5"},
                        {"单价", "20"}});
        insert("商品", {{"商品编号", "G6"}, {"商品名称", "橙汁"}, {"单位", "箱"}, {"单价", "8"}});
        insert("客户", {{"客户编号", "C01"}, {"客户名称", "城南五金"}, {"传真1", "0571-9"}});
        insert("shop_num_hp", {{"商品编号", "G5"},
                               {"分仓", "一号仓"},
                               {"规格", "箱"},
                               {"条形码", "6905"},
                               {"产品批号", "B1"},
                               {"数量", "10"},
                               {"有效期至", "2030-01-31"}});
        juice_row = common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "商品编号", "G5"));
    }

    // Types into a box as the keys come; Enter afterwards when asked.
    static void type(DocumentWindow& window, const char* box, const char* text, bool enter = false) {
        QLineEdit* edit = window.box(box);
        ASSERT_NE(edit, nullptr) << box;
        edit->setFocus();
        edit->clear();
        const QString typed = QString::fromUtf8(text);
        if (typed.toLatin1() == typed.toUtf8()) QTest::keyClicks(edit, typed);
        else edit->insert(typed);
        if (enter) QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // What the goods picker 智能输入 answers for the typed text when the
    // clerk takes its first row: "[ID]|商品编号|商品名称|单位".
    std::string smart_input_reply(const std::string& typed) {
        const platform::maker::PickerList found = platform::maker::smart_goods_rows(db, typed);
        EXPECT_FALSE(found.rows.empty()) << typed;
        return found.rows.empty() ? std::string() : found.rows.front().reply;
    }
    // G5 through its name and its stock row in 一号仓.
    void enter_juice(DocumentWindow& window) {
        prompts.answer_pick(smart_input_reply("苹果")).answer_pick(juice_row + "|6905|箱|一号仓");
        type(window, "名称", "苹果", true);
    }
    void choose_customer(ProductSalesWindow& window) {
        prompts.answer_pick("1|C01|城南五金");
        click(&window, "按钮1");
        window.pages()->setCurrentIndex(0);
    }
    std::string stored(const std::string& table, const std::string& field, const std::string& where) {
        return common::db_read_field_where(db, table, field, where);
    }
    static void show_active(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(ProductSalesWindowTest, PackageAndSmallUnitFiguresFollowEachBoxTheClerkTypesIntoAndLeaves) {
    ProductSalesWindow window(db);
    show_active(window);
    enter_juice(window);
    EXPECT_EQ(window.text("编号"), "G5");
    EXPECT_EQ(window.text("编辑框4"), "一号仓");
    EXPECT_EQ(window.text("编辑框5"), "瓶");
    EXPECT_EQ(window.text("单价"), "20");
    EXPECT_EQ(window.text("kg单价"), "4");

    struct Case {
        const char* what;
        const char* box;
        const char* typed;
        bool enter;  // Enter sends the focus on, so the box is left
        const char* next;  // the box that has the focus then ("" none checked)
        const char* 数量;
        const char* 单价;
        const char* kg单价;
        const char* 总重量;
        const char* 金额;
    };
    const Case cases[] = {
        {"a quantity gives the weight in bottles", "数量", "3", true, "总重量", "3", "20", "4", "15", "60"},
        {"a weight gives the quantity in cases", "总重量", "20", true, "单价", "4", "20", "4", "20", "80"},
        {"a price left gives the kg price with 3 decimals", "单价", "13", true, "kg单价", "4", "13", "2.6", "20", "52"},
        {"a kg price typed gives the price as it comes", "kg单价", "1.5", false, "", "4", "7.5", "1.5", "20", "30"},
        {"a kg price left gives the price with 3 decimals", "kg单价", "1.23456", true, "其他", "4", "6.173", "1.23456",
         "20", "24.692"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type(window, c.box, c.typed, c.enter);
        if (*c.next) {
            EXPECT_EQ(QApplication::focusWidget(), window.box(c.next));
        }
        EXPECT_EQ(window.text("数量"), c.数量);
        EXPECT_EQ(window.text("单价"), c.单价);
        EXPECT_EQ(window.text("kg单价"), c.kg单价);
        EXPECT_EQ(window.text("总重量"), c.总重量);
        EXPECT_EQ(window.text("金额"), c.金额);
    }

    // The line goes into the grid as the panel shows it; the weight and kg
    // price stay in the row, hidden from view.
    click(&window, "超级按钮2");
    const platform::ui::ListView* grid = window.grid_view();
    ASSERT_EQ(shown_rows(grid), 1);
    EXPECT_EQ(shown_cell(grid, 0, "数量"), "4");
    EXPECT_EQ(shown_cell(grid, 0, "单价"), "6.173");
    EXPECT_EQ(shown_cell(grid, 0, "金额"), "24.69");
    EXPECT_EQ(shown_cell(grid, 0, "总重量"), "");
    EXPECT_EQ(window.grid().cell(0, window.grid().column_index("总重量")), "20");
    EXPECT_EQ(window.text("订货总额"), "24.69");
    EXPECT_EQ(prompts.pending(), 0u);

    const QString shot = QStringLiteral("/tmp/product_sales_window.png");
    ASSERT_TRUE(window.grab().save(shot));
}

TEST_F(ProductSalesWindowTest, APostingWritesTheSaleAndStartsACleanDocument) {
    ProductSalesWindow window(db);
    show_active(window);
    EXPECT_EQ(window.windowTitle().toStdString(), "商品销售");
    EXPECT_EQ(window.button("保存"), nullptr);
    choose_customer(window);
    EXPECT_EQ(window.text("传真"), "0571-9");
    enter_juice(window);
    type(window, "数量", "2");
    type(window, "其他", "1.5");
    type(window, "备注", "加急");
    click(&window, "超级按钮2");
    window.set_text("编辑框3", "3");
    window.check("选择框2")->setChecked(true);
    const std::string preview = window.text("销售订货单编号");

    // Every line from the starting warehouse; the receipt opens; no print.
    prompts.answer_cancel().answer_pick("").answer_cancel();
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u);
    const std::string number = stored("销售订货", "销售订货单编号", "1=1");
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(stored("销售订货", "状态", "1=1"), "已确认");
    EXPECT_EQ(stored("销售订货", "传真", "1=1"), "0571-9");
    const std::string delivery = stored("销售送货", "销售送货单编号", common::sql_eq(db, "销售订货单编号", number));
    EXPECT_EQ(stored("商品出库", "状态", common::sql_eq(db, "凭证单号", delivery)), "已出库");
    EXPECT_EQ(stored("客户结帐", "状态", common::sql_eq(db, "货单编号", delivery)), "待结帐");
    EXPECT_DOUBLE_EQ(
        platform::text::to_number(stored("list_sk_skyh", "优惠金额", common::sql_eq(db, "货单编号", delivery))), 3);
    EXPECT_DOUBLE_EQ(platform::text::to_number(stored("shop_num_hp", "数量", common::sql_eq(db, "商品编号", "G5"))), 8);
    // The receipt entry was opened on the new delivery.
    bool receipt_opened = false;
    for (const platform::ui::Shown& shown : prompts.shown())
        if (shown.caption == "销售送货收款") receipt_opened = true;
    EXPECT_TRUE(receipt_opened);
    EXPECT_EQ(prompts.messages().back().text, "商品销售已处理完毕，并已生成结帐记录！");

    // A clean document follows: nothing of the last one rides along.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("状态"), "未确认");
    EXPECT_EQ(library_context().document_saved, 0);
    EXPECT_NE(window.text("销售订货单编号"), number);
    EXPECT_NE(window.text("销售订货单编号"), preview);
    for (const char* box : {"客户名称", "传真", "编辑框3", "其他", "备注", "金额", "kg单价", "订货总额"})
        EXPECT_EQ(window.text(box), "") << box;
    EXPECT_TRUE(window.button("处理")->isEnabled());
    // The starting warehouse stays for the next document.
    EXPECT_EQ(library_context().stockout.stockout_warehouse, "一号仓");
}

// The stock pickers of a posting offer the rows of the line's own spec,
// start on the line's own row, and show what each row has left after what
// the sale's earlier parts already take from it. The picker for the rest of
// a line the stock fell short of never starts on the row just used up, and
// that row cannot be taken: the shortage question is not asked again.
TEST_F(ProductSalesWindowTest, TheStockPickersOfferTheLinesSpecAndShowWhatIsLeft) {
    insert("shop_num_hp",
           {{"商品编号", "G5"}, {"分仓", "一号仓"}, {"规格", "瓶"}, {"条形码", "69051"}, {"数量", "50"}});
    insert("shop_num_hp", {{"商品编号", "G5"},
                           {"分仓", "二号仓"},
                           {"规格", "箱"},
                           {"条形码", "6905"},
                           {"产品批号", "B1"},
                           {"数量", "8"}});
    // The maker's picker itself: what it offers as it opens, then the
    // clerk's warehouse taken.
    struct Offer {
        std::map<std::string, std::string> left;  // 分仓 -> 数量
        std::set<std::string> specs;
        std::string started_on;
        bool took_used_up = false;  // a row with nothing left was taken
        std::string said;           // what Enter on it said
    };
    class RealDetailPicker : public platform::ui::ScriptedPrompter {
    public:
        std::vector<Offer> offers;
        std::vector<std::string> choices;
        std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
            if (picker != "选择商品明细分仓") return ScriptedPrompter::pick(picker, arguments);
            const std::string wanted = choices.at(offers.size());
            testsupport::when_modal<platform::maker::PickerDialog>([this, wanted](platform::maker::PickerDialog& d) {
                Offer offer;
                platform::ui::ListModel& rows = d.list()->list();
                offer.started_on = rows.current_row() < 0 ? "" : shown_cell(d.list(), rows.current_row(), "分仓");
                int used_up = -1;
                for (int row = 0; row < rows.row_count(); ++row) {
                    offer.left[shown_cell(d.list(), row, "分仓")] = shown_cell(d.list(), row, "数量");
                    offer.specs.insert(shown_cell(d.list(), row, "规格"));
                    if (shown_cell(d.list(), row, "数量") == "0") used_up = row;
                }
                // Enter on a row with nothing left first: it is not taken.
                if (used_up >= 0) {
                    rows.set_current_row(used_up);
                    const std::size_t before = messages().size();
                    QTest::keyClick(d.list(), Qt::Key_Return);
                    offer.took_used_up = !d.reply().empty() || !d.isVisible();
                    if (messages().size() > before) offer.said = messages().back().text;
                }
                for (int row = 0; row < rows.row_count(); ++row)
                    if (shown_cell(d.list(), row, "分仓") == wanted) rows.set_current_row(row);
                offers.push_back(offer);
                d.choose();
            });
            return platform::maker::choose_stock_warehouse(arguments);
        }
    } picker;

    ProductSalesWindow window(db);
    show_active(window);
    choose_customer(window);
    enter_juice(window);
    type(window, "数量", "12");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    picker.choices = {"一号仓", "二号仓"};
    // The clerk picks the line's warehouse; 12 is short of 10; no receipt, no print.
    picker.answer_ok().answer_ok().answer_cancel();
    {
        const platform::ui::PrompterScope scope(picker);
        click(&window, "处理");
    }
    EXPECT_EQ(picker.pending(), 0u);
    ASSERT_EQ(picker.offers.size(), 2u);
    const Offer& first = picker.offers[0];
    EXPECT_EQ(first.specs, (std::set<std::string>{"箱"}));
    EXPECT_EQ(first.started_on, "一号仓");
    EXPECT_EQ(first.left, (std::map<std::string, std::string>{{"一号仓", "10"}, {"二号仓", "8"}}));
    EXPECT_FALSE(first.took_used_up);
    // The second picker: the line's row, whose 10 the first part takes, is
    // shown with nothing left, but it starts on a row that has some and
    // Enter on the used-up one takes nothing.
    const Offer& second = picker.offers[1];
    EXPECT_EQ(second.specs, (std::set<std::string>{"箱"}));
    EXPECT_EQ(second.started_on, "二号仓");
    EXPECT_EQ(second.left, (std::map<std::string, std::string>{{"一号仓", "0"}, {"二号仓", "8"}}));
    EXPECT_FALSE(second.took_used_up);
    // ...and says why it cannot be taken.
    EXPECT_EQ(second.said, platform::maker::stock_row_used_up);
    EXPECT_EQ(first.said, "");
    int shortage_questions = 0;
    for (const platform::ui::Shown& shown : picker.shown())
        if (shown.text == saleslib::stock_short_question("G5")) ++shortage_questions;
    EXPECT_EQ(shortage_questions, 1);
    EXPECT_DOUBLE_EQ(platform::text::to_number(stored("shop_num_hp", "数量", common::sql_eq(db, "ID", juice_row))), 0);
    EXPECT_DOUBLE_EQ(platform::text::to_number(
                         stored("shop_num_hp", "数量",
                                common::sql_eq(db, "分仓", "二号仓") + " and " + common::sql_eq(db, "商品编号", "G5"))),
                     6);
}

TEST_F(ProductSalesWindowTest, EachHeaderBoxIsStoredInItsColumnOfTheOrder) {
    ProductSalesWindow window(db);
    show_active(window);
    choose_customer(window);
    enter_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    // The window posts at once and starts a clean document: nothing to open again.
    const auto save = [&](std::string& number) {
        // Every line from the starting warehouse; no print.
        prompts.answer_cancel().answer_cancel();
        click(&window, "处理");
        number = stored("销售订货", "销售订货单编号", "1=1");
        ASSERT_FALSE(number.empty());
    };
    testsupport::HeaderRoundTripResult trip;
    testsupport::expect_header_round_trip(window, db, prompts,
                                          {.table = "销售订货",
                                           .number_column = "销售订货单编号",
                                           .skip = {"客户编号"},
                                           .at_least = 10,
                                           .save = save,
                                           .reopen = false},
                                          trip);
}

TEST_F(ProductSalesWindowTest, ARefusedPostingKeepsTheLinesAndTheButton) {
    ProductSalesWindow window(db);
    show_active(window);
    // Without a customer nothing is asked.
    enter_juice(window);
    type(window, "数量", "2");
    click(&window, "超级按钮2");
    click(&window, "处理");
    EXPECT_EQ(prompts.messages().back().text, "数据不完整！");

    choose_customer(window);
    // Orange juice has no stock row: the sale is refused, naming the line and the warehouse.
    prompts.answer_pick(smart_input_reply("橙")).answer_pick("");
    type(window, "名称", "橙", true);
    type(window, "数量", "1");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    window.set_text("编辑框3", "1");
    const std::string number = window.text("销售订货单编号");
    prompts.answer_cancel();
    click(&window, "处理");
    EXPECT_EQ(prompts.messages().back().text, "第2行[G6]在分仓[一号仓]库存规格不全，处理失败！");
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "0");
    EXPECT_EQ(common::db_count(db, "商品出库", std::string("1=1")), "0");
    // What was typed is still there, and 处理 can be pressed again.
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "商品名称"), "橙汁");
    EXPECT_EQ(window.text("客户名称"), "城南五金");
    EXPECT_EQ(window.text("编辑框3"), "1");
    EXPECT_EQ(window.text("销售订货单编号"), number);
    EXPECT_TRUE(window.button("处理")->isEnabled());

    // The line goes; the sale posts.
    window.grid().set_current_row(1);
    click(&window, "超级按钮4");
    prompts.answer_cancel().answer_cancel();
    click(&window, "处理");
    EXPECT_EQ(common::db_count(db, "销售订货", std::string("1=1")), "1");
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
}

TEST_F(ProductSalesWindowTest, TheLibraryOpensItAsItsProductSalesEntry) {
    install_sales_windows();
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::product_sales_wizard));
    set_stockout_warehouse_chooser({});
}

} // namespace
