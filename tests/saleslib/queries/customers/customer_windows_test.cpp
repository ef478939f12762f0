// The salesperson and customer windows driven offscreen on the small trade:
// the rows and totals each shows, who may change customers, printing, the
// bulk update and follow-up cases through their buttons, and the entries
// that open them.
#include "common/datetime.h"
#include "common/list_export.h"
#include "common/ui/print_query_window.h"
#include "db/row_writer.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/ui/install_sales_windows.h"
#include "saleslib/queries/ui/customer_windows.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/queries/customers/customer_fixture.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <regex>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

using namespace saleslib;
using query_test::day;
using testsupport::shown_cell;
using testsupport::shown_columns;
using testsupport::shown_rows;

class CustomerWindows : public customer_test::CustomerFixture {
protected:
    static void click(QueryWindow& window, const char* name) {
        QPushButton* button = window.button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void choose(platform::ui::ListView* view, int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
    }
    static int row_of(platform::ui::ListView* view, const std::string& column, const std::string& value) {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (shown_cell(view, row, column) == value) return row;
        return -1;
    }
    static std::vector<std::string> column_of(platform::ui::ListView* view, const std::string& column) {
        std::vector<std::string> cells;
        for (int row = 0; row < view->model()->rowCount(); ++row) cells.push_back(shown_cell(view, row, column));
        return cells;
    }
    static bool shows_column(platform::ui::ListView* view, const std::string& title) {
        const std::vector<std::string> columns = shown_columns(view);
        return std::find(columns.begin(), columns.end(), title) != columns.end();
    }
    // Typed key by key, as a person (or an input method) enters the text.
    static void type(QLineEdit* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        for (const QChar c : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &release);
        }
    }
    static void page(QueryWindow& window, int index) { window.tabs("选择夹1")->setCurrentIndex(index); }
    static void dates(QueryWindow& window, const char* from, const char* to, QDate first, QDate last) {
        window.date(from)->setDate(first);
        window.date(to)->setDate(last);
    }
    static void choose_salesperson(QueryWindow& window, const char* name) {
        QComboBox* combo = window.list("业务员");
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(name)));
    }
};

TEST_F(CustomerWindows, ASalespersonSeesTheirCustomersAndTheChosenOnesPages) {
    sign_in_as(customer_test::salesperson);
    SalespersonCustomersWindow window(db);
    window.show();
    EXPECT_EQ(window.text("业务员"), "张三");
    EXPECT_EQ(window.list("业务员")->count(), 2);
    click(window, "超级按钮5");
    platform::ui::ListView* customers = window.main_view();
    std::vector<std::string> numbers = column_of(customers, "客户编号");
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"K1", "K3"}));
    // Typing searches at once; a % is a character, not a wildcard.
    type(window.box("编辑框1"), "华联");
    EXPECT_EQ(column_of(customers, "客户编号"), (std::vector<std::string>{"K1"}));
    type(window.box("编辑框1"), "%");
    EXPECT_EQ(shown_rows(customers), 0);
    type(window.box("编辑框1"), "");
    click(window, "超级按钮5");
    ASSERT_EQ(shown_rows(customers), 2);

    for (const auto& [from, to] :
         {std::pair{"订货日期1", "订货日期2"}, std::pair{"送货日期1", "送货日期2"}, std::pair{"购货日期1", "购货日期2"},
          std::pair{"结帐日期1", "结帐日期2"}, std::pair{"报价单日期1", "报价单日期2"}})
        dates(window, from, to, QDate(2026, 3, 1), QDate(2026, 3, 31));
    choose(customers, row_of(customers, "客户编号", "K1"));
    EXPECT_EQ(window.customer(), "K1");
    page(window, 0);
    platform::ui::ListView* prices = window.grid_view("报价");
    EXPECT_EQ(column_of(prices, "商品编号"), (std::vector<std::string>{"G1", "G2"}));
    EXPECT_FALSE(shows_column(prices, "单价/kg"));
    // The dated pages load on their refresh buttons, not on every choice.
    EXPECT_EQ(shown_rows(window.grid_view("订货框")), 0);
    for (const char* refresh : {"刷新报价单", "刷新订货", "刷新送货", "超级按钮8", "刷新退货", "刷新结帐", "超级按钮1"})
        click(window, refresh);
    // March: SO1, SO4, SO5 (SO3 is April's); the last day counts (SD2 on the 31st).
    page(window, 2);
    std::vector<std::string> orders = column_of(window.grid_view("订货框"), "销售订货单编号");
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<std::string>{"SO1", "SO4", "SO5"}));
    page(window, 3);
    std::vector<std::string> deliveries = column_of(window.grid_view("送货框"), "销售送货单编号");
    std::sort(deliveries.begin(), deliveries.end());
    EXPECT_EQ(deliveries, (std::vector<std::string>{"SD1", "SD2", "SD5"}));
    page(window, 6);
    EXPECT_EQ(column_of(window.grid_view("客户结帐"), "客户结帐单编号"), (std::vector<std::string>{"JZ1", "JZ2"}));
    page(window, 1);
    EXPECT_EQ(column_of(window.grid_view("报价单"), "销售报价单编号"), (std::vector<std::string>{"BJ2"}));

    // Delivered goods: G1 and G2 lines of March, then only those matching 苹果.
    page(window, 4);
    EXPECT_EQ(shown_rows(window.grid_view("购货")), 4);
    type(window.box("货品"), "苹果");
    click(window, "超级按钮8");
    platform::ui::ListView* goods = window.grid_view("购货");
    EXPECT_EQ(column_of(goods, "商品编号"), (std::vector<std::string>{"G1", "G1"}));
    EXPECT_EQ(column_of(goods, "数量"), (std::vector<std::string>{"4", "6"}));
    type(window.box("货品"), "G2");
    click(window, "超级按钮8");
    EXPECT_EQ(column_of(goods, "商品名称"), (std::vector<std::string>{"橙汁", "橙汁"}));
    window.grab().save("/tmp/salesperson_customers_window.png");

    // A barcode typed into the price search finds its item's prices.
    insert("shop_num_hp", {{"商品编号", "G2"}, {"条形码", "6900002"}});
    page(window, 0);
    type(window.box("编辑框3"), "6900002");
    QTest::keyClick(window.box("编辑框3"), Qt::Key_Return);
    EXPECT_EQ(column_of(prices, "商品编号"), (std::vector<std::string>{"G2"}));
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(CustomerWindows, OnlyTheSalespersonThemselfChangesCustomers) {
    sign_in_as(customer_test::salesperson);
    const long long customers = count("客户");
    SalespersonCustomersWindow window(db);
    window.show();
    for (const char* name : {"超级按钮4", "超级按钮6", "超级按钮7", "超级按钮16", "超级按钮18", "超级按钮17"})
        EXPECT_TRUE(window.button(name)->isEnabled()) << name;
    choose_salesperson(window, "李四");
    click(window, "超级按钮5");
    EXPECT_EQ(column_of(window.main_view(), "客户编号"), (std::vector<std::string>{"K2"}));
    for (const char* name : {"超级按钮4", "超级按钮6", "超级按钮7", "超级按钮16", "超级按钮18", "超级按钮17"})
        EXPECT_FALSE(window.button(name)->isEnabled()) << name;
    // A double click does not open the editor either, and the routine refuses.
    choose(window.main_view(), 0);
    window.delete_customer();
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"无操作权限！"}));
    EXPECT_EQ(count("客户"), customers);
}

TEST_F(CustomerWindows, AnotherSalespersonsCustomerIsRefusedWhenTheChangeRuns) {
    sign_in_as(customer_test::salesperson);
    insert("xm", {{"项目类型", "客户描述项目"}, {"项目", "送货时间"}, {"索引编号", "K3"}});
    const long long customers = count("客户");
    SalespersonCustomersWindow window(db);
    window.show();
    platform::ui::ListView* list = window.main_view();
    // The list follows the box: another salesperson's customer chosen, the
    // box switched back, and the list shows the signed-in user's own again.
    choose_salesperson(window, "李四");
    ASSERT_EQ(column_of(list, "客户编号"), (std::vector<std::string>{"K2"}));
    choose(list, 0);
    choose_salesperson(window, customer_test::salesperson);
    std::vector<std::string> numbers = column_of(list, "客户编号");
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"K1", "K3"}));

    // K3 handed to 李四 after it was listed: each change is refused when it
    // runs, by the stored salesperson, before any question or editor.
    choose(list, row_of(list, "客户编号", "K3"));
    ASSERT_EQ(window.customer(), "K3");
    run("update 客户 set [业务员]='李四' where [客户编号]='K3'");
    page(window, 8);
    platform::ui::ListView* items = window.grid_view("项目框");
    ASSERT_EQ(shown_rows(items), 1);
    choose(items, 0);
    for (const char* name : {"超级按钮6", "超级按钮7", "超级按钮16", "超级按钮18", "超级按钮17"}) click(window, name);
    EXPECT_EQ(shown_messages(), std::vector<std::string>(5, "无操作权限！"));
    for (const platform::ui::Shown& shown : prompts.shown())
        EXPECT_TRUE(shown.caption != "编辑客户" && shown.text != "是否确定删除该记录？") << shown.caption << shown.text;
    EXPECT_EQ(count("客户"), customers);
    EXPECT_EQ(stored_eq("客户", "客户名称", "客户编号", "K3"), "东门便利店");
    EXPECT_EQ(count("xm"), 1);
    // Handed back, the same click deletes the item.
    run("update 客户 set [业务员]='张三' where [客户编号]='K3'");
    click(window, "超级按钮17");
    EXPECT_EQ(count("xm"), 0);
}

TEST_F(CustomerWindows, CustomersAreCreatedThroughTheEditorAndDeletedAfterTheQuestion) {
    sign_in_as(customer_test::salesperson);
    SalespersonCustomersWindow window(db);
    window.show();
    click(window, "超级按钮5");
    platform::ui::ListView* customers = window.main_view();
    ASSERT_EQ(shown_rows(customers), 2);
    const long long before = count("客户");

    // The editor stores the customer; the list shows it.
    insert("客户", {{"客户编号", "K4"}, {"客户名称", "南街超市"}, {"业务员", customer_test::salesperson}});
    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K4'")) + "|K4||");
    click(window, "超级按钮4");
    EXPECT_EQ(prompts.shown().back().caption, "新建客户");
    EXPECT_EQ(shown_rows(customers), 3);
    choose(customers, row_of(customers, "客户编号", "K3"));
    prompts.answer_pick("");
    click(window, "超级按钮6");
    EXPECT_EQ(prompts.shown().back().caption, "编辑客户");
    EXPECT_EQ(prompts.shown().back().arguments.at(1), "K3");

    // Cancel deletes nothing; OK deletes K3's row alone.
    prompts.answer_cancel();
    click(window, "超级按钮7");
    EXPECT_EQ(count("客户"), before + 1);
    prompts.answer_ok();
    click(window, "超级按钮7");
    EXPECT_EQ(count("客户"), before);
    EXPECT_EQ(stored_eq("客户", "客户名称", "客户编号", "K3"), "");
    EXPECT_EQ(shown_rows(customers), 2);
    EXPECT_EQ(row_of(customers, "客户编号", "K3"), -1);
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(CustomerWindows, ProfitOnTheDeliveriesPageIsForThoseWhoMayAudit) {
    add_clerk({{"销售送货", {"打印"}}});
    run("update 销售送货 set [预算毛利]=6.75,[毛利率]=0.25 where [销售送货单编号]='SD1'");
    for (const auto& [login, sees] : {std::pair{query_test::clerk_login, false}, std::pair{"张三", true}}) {
        SCOPED_TRACE(login);
        sign_in_as(login);
        SalespersonCustomersWindow window(db);
        window.show();
        choose_salesperson(window, customer_test::salesperson);
        click(window, "超级按钮5");
        dates(window, "送货日期1", "送货日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
        choose(window.main_view(), row_of(window.main_view(), "客户编号", "K1"));
        page(window, 3);
        click(window, "刷新送货");
        platform::ui::ListView* deliveries = window.grid_view("送货框");
        const int sd1 = row_of(deliveries, "销售送货单编号", "SD1");
        ASSERT_GE(sd1, 0);
        EXPECT_TRUE(shows_column(deliveries, "送货总额"));
        for (const char* column : {"预算毛利", "毛利率"}) {
            EXPECT_EQ(shows_column(deliveries, column), sees) << column;
            EXPECT_EQ(deliveries->list().cell(sd1, column).empty(), !sees) << column;
        }
    }
}

TEST_F(CustomerWindows, PerformanceShowsRatesTotalsAndTheMonth) {
    SalespersonPerformanceWindow window(db);
    window.set_today(day(2026, 3, 15));
    window.show();
    choose_salesperson(window, "张三");
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(column_of(list, "客户结帐单编号"), (std::vector<std::string>{"JZ1", "JZ2"}));
    EXPECT_EQ(column_of(list, "回款率"), (std::vector<std::string>{"33.33%", "50.00%"}));
    EXPECT_EQ(column_of(list, "应收余款"), (std::vector<std::string>{"40.00", "40.00"}));
    // Money with its two decimals, beside 应收余款's.
    EXPECT_EQ(column_of(list, "应收帐款"), (std::vector<std::string>{"60.00", "100.00"}));
    EXPECT_EQ(window.text("累计应收"), "160.00");
    EXPECT_EQ(window.text("累计实收"), "70.00");
    EXPECT_EQ(window.text("回款率"), "43.75%");
    EXPECT_EQ(window.text("当月订单总额"), "150.00");
    EXPECT_EQ(window.text("当月送货总额"), "150.00");

    choose(list, 1);
    EXPECT_EQ(shown_cell(window.grid_view("实付框"), 0, "付款金额"), "10.00");
    EXPECT_EQ(window.text("编号"), "K1");
    EXPECT_EQ(window.text("名称"), "华联超市");
    EXPECT_EQ(window.text("送货日期"), "2026-3-31");
    choose(list, 0);
    EXPECT_EQ(shown_cell(window.grid_view("实收框"), 0, "收款金额"), "20.00");
    EXPECT_EQ(shown_cell(window.grid_view("应收框"), 0, "应收金额"), "60.00");
    EXPECT_EQ(shown_rows(window.grid_view("实付框")), 0);
    page(window, 1);
    EXPECT_EQ(shown_cell(window.grid_view("货品"), 0, "金额"), "40.00");

    // A customer filter, as a substring with its wildcard escaped.
    type(window.box("编辑框1"), "K_");
    click(window, "超级按钮5");
    EXPECT_EQ(shown_rows(list), 0);
    type(window.box("编辑框1"), "1");
    click(window, "超级按钮5");
    EXPECT_EQ(shown_rows(list), 2);
    window.grab().save("/tmp/salesperson_performance_window.png");

    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "超级按钮1");
    EXPECT_EQ(common::print_query_request().title, "业务员业绩明细表");
    EXPECT_EQ(common::print_query_request().subtitle, "日期段：2026-3-1----2026-3-31");

    // Header clicks sort the money and the computed rates by value.
    insert("客户结帐", {{"客户结帐单编号", "JZ4"},
                        {"状态", "待结帐"},
                        {"客户编号", "K1"},
                        {"结帐日期", "2026-03-20"},
                        {"应收帐款", "5"},
                        {"实收帐款", "5"},
                        {"业务员", customer_test::salesperson}});
    click(window, "超级按钮5");
    const auto sort_by = [list](const char* title) {
        const int column = list->list().column_index(title);
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
    };
    sort_by("应收帐款");
    EXPECT_EQ(column_of(list, "应收帐款"), (std::vector<std::string>{"100.00", "60.00", "5.00"}));
    sort_by("回款率"); // the next click sorts the other way
    EXPECT_EQ(column_of(list, "回款率"), (std::vector<std::string>{"33.33%", "50.00%", "100.00%"}));
}

// A period of many checkouts: the totals are the whole period's, the list
// shows a page and reads the next as it is scrolled to its end, printing
// takes every row, and the rates go out as numbers.
// A total of eight digits and more shows whole in its box, from its first
// digit, and the dates of the list are zero-padded on every engine.
TEST_F(CustomerWindows, ThePerformanceBoxesShowTheWholeFigureAndTheDatesPadded) {
    insert("客户结帐", {{"客户结帐单编号", "JZ8"},
                        {"状态", "已结帐"},
                        {"客户编号", "K1"},
                        {"结帐日期", "2026-03-02"},
                        {"应收帐款", "10263560"},
                        {"实收帐款", "0"},
                        {"业务员", customer_test::salesperson}});
    SalespersonPerformanceWindow window(db);
    window.set_today(day(2026, 3, 15));
    window.show();
    choose_salesperson(window, "张三");
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    QApplication::processEvents();
    QLineEdit* box = window.box("累计应收");
    EXPECT_EQ(box->text().toStdString(), "10263720.00");
    // What the box shows: from its first digit, and all of it.
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->contentsRect().width() - 4);
    const std::vector<std::string> days = column_of(window.main_view(), "结帐日期");
    ASSERT_FALSE(days.empty());
    for (const std::string& shown : days) EXPECT_TRUE(std::regex_match(shown, std::regex(R"(2026-03-\d\d)"))) << shown;
}

TEST_F(CustomerWindows, PerformanceReadsALongPeriodPageByPage) {
    constexpr int page_rows = SalespersonPerformanceWindow::page_rows;
    constexpr int added = 2 * page_rows + 50;
    {
        ::db::RowWriter writer(db, "客户结帐",
                               {"客户结帐单编号", "状态", "客户编号", "结帐日期", "应收帐款", "实收帐款", "业务员"});
        for (int i = 0; i < added; ++i)
            ASSERT_TRUE(writer.add({::db::text("JZ9" + std::to_string(10000 + i)), ::db::text("已结帐"),
                                    ::db::text("K1"), ::db::text("2026-03-10"), ::db::text("10"), ::db::text("4"),
                                    ::db::text(customer_test::salesperson)}))
                << writer.error();
        ASSERT_TRUE(writer.flush()) << writer.error();
    }
    const int all = added + 2;   // and JZ1, JZ2
    SalespersonPerformanceWindow window(db);
    window.set_today(day(2026, 3, 15));
    window.show();
    choose_salesperson(window, "张三");
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    EXPECT_EQ(shown_rows(list), page_rows);
    EXPECT_EQ(shown_cell(list, 0, "客户结帐单编号"), "JZ1");
    EXPECT_EQ(window.text("累计应收"), std::to_string(160 + 10 * added) + ".00");
    EXPECT_EQ(window.text("累计实收"), std::to_string(70 + 4 * added) + ".00");

    const auto scroll_to_end = [&] {
        QApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
    };
    scroll_to_end();
    EXPECT_EQ(shown_rows(list), 2 * page_rows);
    scroll_to_end();
    ASSERT_EQ(shown_rows(list), all);
    scroll_to_end();
    EXPECT_EQ(shown_rows(list), all);
    const std::vector<std::string> numbers = column_of(list, "客户结帐单编号");
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), static_cast<std::size_t>(all));
    EXPECT_EQ(shown_cell(list, all - 1, "回款率"), "40.00%");
    EXPECT_EQ(shown_cell(list, all - 1, "应收余款"), "6.00");
    EXPECT_EQ(list->list().row_title(all - 1), std::to_string(all));

    // 回款率 is a number in the workbook, shown as the percentage.
    const platform::files::XlsxSheet sheet = common::list_to_sheet(window.main_list());
    const auto titles = sheet.rows.front();
    int rate = -1;
    for (std::size_t c = 0; c < titles.size(); ++c)
        if (titles[c].text == "回款率") rate = static_cast<int>(c);
    ASSERT_GE(rate, 0);
    const platform::files::XlsxCell& cell = sheet.rows.at(1).at(static_cast<std::size_t>(rate));
    EXPECT_EQ(cell.kind, platform::files::XlsxCell::Kind::Number);
    EXPECT_TRUE(cell.percent);
    EXPECT_DOUBLE_EQ(cell.number, 0.3333);

    // A new query starts again at its first page; printing reads the rest.
    click(window, "超级按钮5");
    EXPECT_EQ(shown_rows(list), page_rows);
    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "超级按钮1");
    EXPECT_EQ(common::print_query_request().title, "业务员业绩明细表");
    EXPECT_EQ(shown_rows(list), all);
}

// A header click on a list read page by page sorts the whole period: the
// query orders by the clicked column and the pages follow in that order;
// a computed column reads the rest first. Printing reads the rest at once.
TEST_F(CustomerWindows, PerformanceSortsTheWholePeriodNotThePageInHand) {
    constexpr int page_rows = SalespersonPerformanceWindow::page_rows;
    constexpr int added = 2 * page_rows + 50;
    {
        ::db::RowWriter writer(db, "客户结帐",
                               {"客户结帐单编号", "状态", "客户编号", "结帐日期", "应收帐款", "实收帐款", "业务员"});
        for (int i = 0; i < added; ++i) {
            // The numbers' order is not the dates'; the rates differ.
            const int day = 1 + (i * 11) % 28;
            ASSERT_TRUE(writer.add(
                {::db::text("JZ9" + std::to_string(10000 + i)), ::db::text("已结帐"), ::db::text("K1"),
                 ::db::text("2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day)), ::db::text("100"),
                 ::db::text(std::to_string(i % 100)), ::db::text(customer_test::salesperson)}))
                << writer.error();
        }
        ASSERT_TRUE(writer.flush()) << writer.error();
    }
    const int all = added + 2;   // and JZ1, JZ2
    const auto day_key = [](const std::string& cell) {
        const std::optional<common::DateTime> date = common::parse_datetime(cell);
        return date ? date->year * 10000LL + date->month * 100 + date->day : -1;
    };
    SalespersonPerformanceWindow window(db);
    window.set_today(day(2026, 3, 15));
    window.show();
    choose_salesperson(window, "张三");
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(shown_rows(list), page_rows);
    const auto scroll_to_end = [&] {
        QApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
    };
    const auto sort_by = [list](const char* title) {
        const int column = list->list().column_index(title);
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
    };
    const auto days_shown = [&] {
        std::vector<long long> days;
        for (const std::string& cell : column_of(list, "结帐日期")) days.push_back(day_key(cell));
        return days;
    };

    // The first click: the newest day of the period on top, and the next
    // page continues below it in the same order.
    sort_by("结帐日期");
    ASSERT_EQ(shown_rows(list), page_rows);
    EXPECT_EQ(day_key(shown_cell(list, 0, "结帐日期")), 20260331);   // JZ2
    scroll_to_end();
    ASSERT_EQ(shown_rows(list), 2 * page_rows);
    std::vector<long long> days = days_shown();
    EXPECT_TRUE(std::is_sorted(days.rbegin(), days.rend())) << "across the page boundary";
    EXPECT_EQ(shown_cell(list, page_rows, "回款率").empty(), false);   // completed as it came
    // The second click: the oldest first, from the first page again.
    sort_by("结帐日期");
    ASSERT_EQ(shown_rows(list), page_rows);
    scroll_to_end();
    scroll_to_end();
    ASSERT_EQ(shown_rows(list), all);
    days = days_shown();
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
    EXPECT_EQ(days.front(), 20260301);
    const std::vector<std::string> numbers = column_of(list, "客户结帐单编号");
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), static_cast<std::size_t>(all));

    // A computed column: the rest is read, then the whole list sorted.
    click(window, "超级按钮5");
    ASSERT_EQ(shown_rows(list), page_rows);
    sort_by("回款率");
    ASSERT_EQ(shown_rows(list), all);
    std::vector<double> rates;
    for (const std::string& cell : column_of(list, "回款率")) rates.push_back(std::strtod(cell.c_str(), nullptr));
    EXPECT_TRUE(std::is_sorted(rates.rbegin(), rates.rend()));

    // Printing a fresh query reads the rest of the period in one statement.
    click(window, "超级按钮5");
    ASSERT_EQ(shown_rows(list), page_rows);
    int reads = 0;
    {
        platform::db::StatementCapture capture;
        testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
        click(window, "超级按钮1");
        for (const std::string& statement : capture.statements())
            if (statement.find("客户结帐") != std::string::npos && statement.find("OFFSET") != std::string::npos)
                ++reads;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shown_rows(list), all);
}

TEST_F(CustomerWindows, APriceListOpensWithItsCustomerAndQueriesOnAsk) {
    CustomerPriceListWindow window(db, "K1");
    window.show();
    EXPECT_EQ(window.text("客户编号"), "K1");
    EXPECT_EQ(window.text("客户名称"), "华联超市");
    platform::ui::ListView* prices = window.main_view();
    EXPECT_EQ(shown_rows(prices), 0);
    click(window, "超级按钮9");
    EXPECT_EQ(column_of(prices, "商品编号"), (std::vector<std::string>{"G1", "G2"}));
    EXPECT_EQ(column_of(prices, "单价"), (std::vector<std::string>{"10", "4"}));
    EXPECT_FALSE(shows_column(prices, "单价/kg"));
    // The period counts only when it is switched on; its last day counts whole.
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 10));
    click(window, "超级按钮9");
    EXPECT_EQ(shown_rows(prices), 2);
    window.period()->setChecked(true);
    click(window, "超级按钮9");
    EXPECT_EQ(column_of(prices, "商品编号"), (std::vector<std::string>{"G2"}));
    window.grab().save("/tmp/customer_price_list_window.png");

    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "超级按钮4");
    EXPECT_EQ(common::print_query_request().title, "客户报价表");
    EXPECT_EQ(common::print_query_request().subtitle, "客户编号：K1  客户名称：华联超市");

    // A name typed into the number box and Enter: the typed lookup, then the query.
    CustomerPriceListWindow typed(db);
    typed.show();
    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K1'")) + "|K1|华联超市|");
    type(typed.box("客户编号"), "华联");
    QTest::keyClick(typed.box("客户编号"), Qt::Key_Return);
    EXPECT_EQ(prompts.shown().back().caption, "智能对象输入");
    EXPECT_EQ(prompts.shown().back().arguments.at(2), "华联");
    EXPECT_EQ(typed.text("客户编号"), "K1");
    EXPECT_EQ(typed.text("客户名称"), "华联超市");
    EXPECT_EQ(shown_rows(typed.main_view()), 2);

    // Without a customer the query does nothing.
    CustomerPriceListWindow empty(db);
    empty.show();
    click(empty, "超级按钮9");
    EXPECT_EQ(shown_rows(empty.main_view()), 0);
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(CustomerWindows, AQuoteHistoryShowsAtOnceAndPrintsOnlyWithRows) {
    CustomerQuoteHistoryWindow window(db, "K1", "G1");
    window.show();
    EXPECT_EQ(window.text("客户名称"), "华联超市");
    EXPECT_EQ(window.text("货品名称"), "苹果汁");
    platform::ui::ListView* lines = window.main_view();
    EXPECT_EQ(column_of(lines, "销售报价单编号"), (std::vector<std::string>{"BJ1", "BJ2"}));
    EXPECT_EQ(column_of(lines, "单价"), (std::vector<std::string>{"10", "10"}));
    EXPECT_FALSE(shows_column(lines, "单价/kg"));
    window.grab().save("/tmp/customer_quote_history_window.png");
    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "按钮6");
    EXPECT_EQ(common::print_query_request().title, "客户历史报价");
    EXPECT_EQ(common::print_query_request().subtitle, "客户：华联超市-商品：苹果汁");

    // An item never quoted to K2: an empty list, and nothing to print.
    CustomerQuoteHistoryWindow none(db, "K2", "G2");
    none.show();
    EXPECT_EQ(shown_rows(none.main_view()), 0);
    testsupport::ModalGuard guard;
    click(none, "按钮6");
    EXPECT_FALSE(guard.opened());
}

TEST_F(CustomerWindows, TheBulkUpdateScalesPricesAndTheChosenQuotations) {
    BulkQuoteUpdateWindow window(db);
    window.show();
    EXPECT_EQ(window.text("比例"), "100");
    EXPECT_EQ(shown_rows(window.main_view()), 0);
    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K1'")) + "|K1|华联超市|");
    click(window, "按钮1");
    platform::ui::ListView* list = window.main_view();
    EXPECT_EQ(window.text("名称"), "华联超市");
    EXPECT_EQ(column_of(list, "单价"), (std::vector<std::string>{"10", "4"}));

    // A percentage of 0 is refused in its box before anything is asked or written.
    window.box("比例")->setText("0");
    prompts.clear();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"调价比例必须是大于0的数字！"});
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(price("K1", "G1"), "10");

    // A percentage no price can be scaled by is refused in its box with the
    // range message, before any question, and nothing is written.
    window.box("比例")->setText("1e308");
    prompts.clear();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{"“调价比例”的数值超出范围（整数部分最多15位），请修改！"});
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(window.box("比例")->hasFocus());
    EXPECT_EQ(window.text("比例"), "1e308");
    EXPECT_EQ(price("K1", "G1"), "10");
    EXPECT_TRUE(error_dialogs.empty());

    // 110 % on every price, then the confirmed quotations only.
    window.box("比例")->setText("110");
    prompts.answer_ok().answer_ok().answer_cancel().answer_ok();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages().back(), "报价已处理完毕！");
    EXPECT_EQ(column_of(list, "单价"), (std::vector<std::string>{"11", "4.4"}));
    EXPECT_EQ(quoted("BJ1", "G1"), "11");
    EXPECT_EQ(quoted("BJ2", "G1"), "10");
    EXPECT_TRUE(window.button("超级按钮3")->isEnabled());

    // Prices typed into the list, with an empty percentage; no quotation.
    window.box("比例")->setText("");
    window.main_list().set_cell(0, "单价", "12");
    prompts.answer_cancel().answer_cancel().answer_ok().answer_cancel();
    click(window, "超级按钮3");
    EXPECT_EQ(price("K1", "G1"), "12");
    EXPECT_EQ(price("K1", "G2", "1x12"), "4.4");
    EXPECT_EQ(quoted("BJ1", "G1"), "11");
    window.grab().save("/tmp/bulk_quote_update_window.png");

    // A row deleted goes from the list too.
    choose(list, 1);
    click(window, "超级按钮1");
    EXPECT_EQ(shown_rows(list), 1);
    EXPECT_EQ(price("K1", "G2", "1x12"), "");

    // The number retyped without Enter: the update is for the customer whose
    // prices the list shows, and the percentage box keeps what was typed.
    window.box("编号")->setText("K2");
    window.box("比例")->setText("110");
    prompts.answer_ok().answer_cancel();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages().back(), "报价已处理完毕！");
    EXPECT_EQ(price("K1", "G1"), "13.2");
    EXPECT_EQ(price("K2", "G1"), "9");
    EXPECT_EQ(window.text("比例"), "110");

    // A customer without prices: nothing matched, and the window says so.
    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K3'")) + "|K3|东门便利店|");
    click(window, "按钮1");
    EXPECT_EQ(shown_rows(list), 0);
    prompts.answer_ok().answer_cancel();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages().back(), "当前客户没有符合的报价，没有更新任何报价！");
    EXPECT_TRUE(error_dialogs.empty());
}

// Every figure typed into the bulk update is read as every typed figure is:
// a percentage that is no number is refused in its box before any question,
// a typed price keeps its sign rule and no hex or exponent is read, and a
// scaled price too large for its column names the percentage that made it.
TEST_F(CustomerWindows, TheBulkUpdateReadsTypedFiguresAsEveryBoxDoes) {
    BulkQuoteUpdateWindow window(db);
    window.show();
    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K1'")) + "|K1|华联超市|");
    click(window, "按钮1");
    struct Percentage {
        const char* typed;
        const char* message;
    } percentages[] = {
        {"abc", "调价比例必须是大于0的数字！"},
        {"0x10", "调价比例必须是大于0的数字！"},
        {"inf", "调价比例必须是大于0的数字！"},
        {"nan", "调价比例必须是大于0的数字！"},
        {"-10", "调价比例必须是大于0的数字！"},
        {"1e2", "调价比例必须是大于0的数字！"},
        {"1e308", "“调价比例”的数值超出范围（整数部分最多15位），请修改！"},
    };
    for (const Percentage& c : percentages) {
        SCOPED_TRACE(c.typed);
        window.box("比例")->setText(c.typed);
        prompts.clear();
        click(window, "超级按钮3");
        // Refused before "是否对当前客户的所有商品报价进行智能更新?".
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(price("K1", "G1"), "10");
    }

    struct Typed {
        const char* price;
        const char* stored;   // nullptr: refused, nothing written
        const char* message;  // the refusal shown
    } typed[] = {
        {"-5", nullptr, "单价不能小于零，请重新核对！"},
        {"0x10", nullptr, "单价必须是数字，没有更新任何报价！"},
        {"1e1", nullptr, "单价必须是数字，没有更新任何报价！"},
        {"inf", nullptr, "单价必须是数字，没有更新任何报价！"},
        {"1e308", nullptr, "“单价”的数值超出范围（整数部分最多15位），请修改！"},
        {" 12.3456 ", "12.346", "报价已处理完毕！"},
        {"5000.0004", "5000", "报价已处理完毕！"},
    };
    for (const Typed& c : typed) {
        SCOPED_TRACE(c.price);
        window.box("比例")->setText("");
        window.main_list().set_cell(0, "单价", c.price);
        prompts.clear();
        prompts.answer_cancel().answer_cancel().answer_ok().answer_cancel();
        click(window, "超级按钮3");
        ASSERT_FALSE(shown_messages().empty());
        EXPECT_EQ(shown_messages().back(), c.message);
        EXPECT_EQ(price("K1", "G1"), c.stored ? c.stored : "10");
    }

    // A percentage that scales a price beyond what the column holds: the
    // message names the percentage typed, not the price it made.
    window.box("比例")->setText("999999999999999");
    prompts.clear();
    prompts.answer_ok().answer_cancel();
    click(window, "超级按钮3");
    ASSERT_FALSE(shown_messages().empty());
    EXPECT_EQ(shown_messages().front(), "“调价比例”999999999999999%使单价超出范围（整数部分最多15位），请修改！");
    EXPECT_EQ(price("K1", "G1"), "5000");
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(CustomerWindows, AFollowUpCaseIsSavedOnceAndUpdatedAfterwards) {
    CustomerFollowupWindow window(db);
    window.show();
    const std::string preview = window.text("客服跟踪号");
    EXPECT_FALSE(preview.empty());
    // Nothing to save without a customer.
    click(window, "超级按钮2");
    EXPECT_EQ(shown_messages().back(), "数据不完整，请重新核对！");

    prompts.answer_pick(std::to_string(id_of("客户", "[客户编号]='K1'")) + "|K1|华联超市|");
    click(window, "按钮1");
    EXPECT_EQ(window.text("客户名称"), "华联超市");
    EXPECT_EQ(window.text("电话"), "555-1");
    EXPECT_EQ(window.text("联系人"), "王经理");
    EXPECT_EQ(window.text("传真"), "555-9");
    EXPECT_EQ(window.text("业务员"), "张三");
    type(window.box("客户服务说明"), "包装破损");
    window.date("客服日期")->setDate(QDate(2026, 3, 8));
    window.grab().save("/tmp/customer_followup_window.png");
    prompts.answer_ok(); // print the receipt: the case stays on screen
    click(window, "超级按钮2");
    EXPECT_EQ(shown_messages().back(), "操作完毕！");
    const std::string number = window.text("客服跟踪号");
    EXPECT_EQ(stored_eq("客户跟踪回执", "投诉事由", "客服跟踪号", number), "包装破损");

    type(window.box("跟踪处理意见"), "补发");
    prompts.answer_cancel(); // no receipt: a new case
    click(window, "超级按钮2");
    EXPECT_EQ(count("客户跟踪回执"), 1);
    EXPECT_EQ(stored_eq("客户跟踪回执", "处理意见", "客服跟踪号", number), "补发");
    EXPECT_EQ(window.text("客户编号"), "");
    EXPECT_NE(window.text("客服跟踪号"), number);

    // A stored case opened through the chooser, and saved again, stays one case.
    prompts.answer_pick(std::to_string(id_of("客户跟踪回执", "1=1")) + "|" + number + "||");
    click(window, "超级按钮8");
    EXPECT_EQ(window.text("客户编号"), "K1");
    EXPECT_EQ(window.text("跟踪处理意见"), "补发");
    EXPECT_EQ(window.text("客服日期"), "2026-3-8");
    prompts.answer_cancel();
    click(window, "超级按钮2");
    EXPECT_EQ(count("客户跟踪回执"), 1);
}

TEST_F(CustomerWindows, BoxesShowWholeNamesAndEscClosesTheWindow) {
    insert("setup_sz", {{"类型", "业务员"}, {"项目", "系统管理员"}});
    SalespersonCustomersWindow customers(db);
    SalespersonPerformanceWindow performance(db);
    for (QueryWindow* window : {static_cast<QueryWindow*>(&customers), static_cast<QueryWindow*>(&performance)}) {
        SCOPED_TRACE(window->description().caption);
        window->show();
        QComboBox* box = window->list("业务员");
        box->setCurrentIndex(box->findText("系统管理员"));
        ASSERT_NE(box->lineEdit(), nullptr);
        EXPECT_GE(box->lineEdit()->width(), box->fontMetrics().horizontalAdvance(box->currentText()));
        QTest::keyClick(window->box("编辑框1"), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
}

TEST_F(CustomerWindows, EveryCustomerEntryOpensItsWindow) {
    install_sales_windows();
    struct Case {
        const char* entry;
        const char* caption;
        const char* text3;
        const char* text4;
    };
    const Case cases[] = {
        {"报价智能更新", "报价批量更新", nullptr, nullptr}, {"客户报价表", "客户报价表", "K1", nullptr},
        {"客户跟踪", "客户跟踪", nullptr, nullptr},         {"客户历史报价", "客户历史报价", "K1", "G1"},
        {"业务员查询", "业务员客户管理", nullptr, nullptr}, {"业务员业绩查询", "业务员业绩查询", nullptr, nullptr},
    };
    const std::string handle = platform::db::publish_connection(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string opened, customer;
        int rows = -1;
        testsupport::when_modal<QueryWindow>([&](QueryWindow& window) {
            opened = window.description().caption;
            customer = window.text("客户编号");
            rows = window.main_list().row_count();
            window.reject();
        });
        EXPECT_EQ(run_sales_entry(c.entry, 0, handle.c_str(), c.text3, c.text4), entry_done);
        EXPECT_EQ(opened, c.caption);
        if (c.text3) {
            EXPECT_EQ(customer, c.text3);
            // The history shows the caller's lines at once; the price list waits.
            EXPECT_EQ(rows, c.text4 ? 2 : 0);
        }
    }
    EXPECT_TRUE(shown_messages().empty());
    for (const SalesEntry& entry : sales_entries()) set_sales_window_opener(entry.window, {});
}

} // namespace
