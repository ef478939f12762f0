// The sales order windows driven offscreen on the small trade, as a clerk
// uses them: the rows and totals each list shows, an order's chain
// followed through the pages, what a user without the right sees and may
// do, printing, and every order entry opening its window.
#include "common/datetime.h"
#include "common/list_export.h"
#include "common/ui/print_query_window.h"
#include "db/row_writer.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/documents/ui/install_sales_windows.h"
#include "saleslib/queries/ui/gross_profit_audit_window.h"
#include "saleslib/queries/ui/order_tracking_window.h"
#include "saleslib/queries/ui/order_windows.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/queries/query_fixture.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using namespace saleslib;
using testsupport::shown_cell;
using testsupport::shown_columns;
using testsupport::shown_rows;

// The timers the windows make, fired by hand: a tick is the pause after
// the typing.
struct HandTimers {
    // Installs a timer factory for the windows to use. Every timer created after this point is a
    // ManualTimer, and a raw pointer to it is kept in made while the caller owns it. The object
    // must therefore exist before any window whose pauses it is meant to drive.
    HandTimers() {
        platform::ui::set_timer_factory([this] {
            auto timer = std::make_unique<platform::ui::ManualTimer>();
            made.push_back(timer.get());
            return std::unique_ptr<platform::ui::Timer>(std::move(timer));
        });
    }
    // Swaps in an empty factory so that no window made later calls back into this destroyed object
    // through the captured this.
    ~HandTimers() { platform::ui::set_timer_factory({}); }
    // Copying is deleted because the factory captures this. A copy would record nothing, since
    // only the original's made list would receive new timers.
    HandTimers(const HandTimers&) = delete;
    HandTimers& operator=(const HandTimers&) = delete;
    // Fires every running timer; how many ticked.
    int fire() {
        int ticked = 0;
        // Counts only the timers whose fire() reports true. The search tests rely on this: 1 means
        // exactly one pause was pending, and 0 means nothing was waiting.
        for (platform::ui::ManualTimer* timer : made) ticked += timer->fire() ? 1 : 0;
        return ticked;
    }
    std::vector<platform::ui::ManualTimer*> made;
};

// A shown date as a number that sorts as the day does (20260305).
long long day_key(const std::string& cell) {
    const std::optional<common::DateTime> date = common::parse_datetime(cell);
    // For example, 2026-03-05 becomes 2026*10000 + 3*100 + 5 = 20260305. Whole dates then compare
    // as plain numbers. A cell that does not parse gives -1, which sorts before every real day.
    return date ? date->year * 10000LL + date->month * 100 + date->day : -1;
}

class OrderWindows : public query_test::QueryFixture {
protected:
    // Fails on a missing or disabled button instead of letting a click on a greyed button pass as
    // if it did nothing. A fatal assertion here ends only this helper, so gtest's failure record
    // is what stops a test from looking green.
    static void click(QueryWindow& window, const char* name) {
        QPushButton* button = window.button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Sets the range through the window's own date edits, found by their object names, as a clerk
    // would pick them.
    static void dates(QueryWindow& window, const char* from, const char* to, QDate first, QDate last) {
        window.date(from)->setDate(first);
        window.date(to)->setDate(last);
    }
    // A click on a row of a list, as a person chooses it.
    static void choose(platform::ui::ListView* view, int row) {
        // Clicks the viewport at the centre of the row's column 1 cell, so the view's own
        // selection handling runs. visualRect only lands on the row while it is scrolled into
        // view, which is why the paged test scrolls first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
    }
    // Returns the first row whose shown text matches exactly, or -1. Callers assert it is
    // non-negative before using it.
    static int row_of(platform::ui::ListView* view, const std::string& column, const std::string& value) {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (shown_cell(view, row, column) == value) return row;
        return -1;
    }
    // Reads only the rows the model holds. For a paged list these are the pages loaded so far, so
    // the callers scroll to the end first.
    static std::vector<std::string> column_of(platform::ui::ListView* view, const std::string& column) {
        std::vector<std::string> cells;
        for (int row = 0; row < view->model()->rowCount(); ++row) cells.push_back(shown_cell(view, row, column));
        return cells;
    }
    static void show_page(QueryWindow& window, const char* tabs, int page) { window.tabs(tabs)->setCurrentIndex(page); }
    // True only if the title is among the titles shown_columns reports for the view.
    static bool shows_column(platform::ui::ListView* view, const std::string& title) {
        const std::vector<std::string> columns = shown_columns(view);
        return std::find(columns.begin(), columns.end(), title) != columns.end();
    }
};

TEST_F(OrderWindows, TrackingFollowsTheChosenOrderThroughItsWholeChain) {
    OrderTrackingWindow window(db);
    window.show();
    // Both order windows start empty, so a date range must be set before the query button lists
    // anything.
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮2");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(shown_rows(list), 2);
    const int so1 = row_of(list, "销售订货单编号", "SO1");
    ASSERT_GE(so1, 0);
    EXPECT_EQ(shown_cell(list, so1, "订货总额"), "120");
    // Choosing the row is what starts the tracking; tracked_order confirms which order the pages
    // now describe.
    choose(list, so1);
    EXPECT_EQ(window.tracked_order(), "SO1");

    // What is open: SD1 and SD2 delivered all, so no line is listed as
    // open; the pending SD3 counts nothing.
    platform::ui::ListView* open = window.grid_view("未完成");
    ASSERT_EQ(shown_rows(open), 0);
    // The weight total is not among the open grid's columns for this data.
    EXPECT_FALSE(shows_column(open, "总重量"));
    EXPECT_EQ(window.text("已完成项目"), "2");
    EXPECT_EQ(window.text("未完成项目"), "0");
    EXPECT_EQ(shown_rows(window.grid_view("完成")), 3);

    // Each page of the tab widget is checked right after it is made current, against the fixture's
    // chain for SO1.
    show_page(window, "选择夹1", 1);
    EXPECT_EQ(window.text("订货日期"), "2026-03-02");
    EXPECT_EQ(window.text("客户名称"), "华联超市");
    EXPECT_EQ(shown_rows(window.grid_view("订货框")), 2);

    show_page(window, "选择夹1", 2);
    platform::ui::ListView* plans = window.grid_view("计划单框");
    ASSERT_EQ(shown_rows(plans), 2);
    EXPECT_EQ(shown_cell(plans, 0, "计划状态"), "已下达");
    EXPECT_EQ(shown_cell(plans, 0, "生产状态"), "生产中");
    EXPECT_EQ(shown_cell(plans, 0, "完工状态"), "未完工");
    // The second plan row has no plan status at all, and it shows as an empty cell rather than a
    // default.
    EXPECT_EQ(shown_cell(plans, 1, "计划状态"), "");

    show_page(window, "选择夹1", 3);
    EXPECT_EQ(window.list("销售送货单编号")->count(), 3);
    EXPECT_EQ(window.text("销售送货单编号"), "SD1");
    EXPECT_EQ(window.text("送货状态"), "已处理");
    EXPECT_EQ(shown_rows(window.grid_view("送货框")), 2);
    // Another delivery chosen from the list.
    window.list("销售送货单编号")->setCurrentIndex(2);
    // setCurrentIndex by itself does not emit activated, which Qt sends only on user interaction.
    // The signal is emitted by hand so the window reloads the delivery's status and lines as if it
    // had been picked.
    emit window.list("销售送货单编号")->activated(2);
    EXPECT_EQ(window.text("送货状态"), "待处理");
    EXPECT_EQ(shown_cell(window.grid_view("送货框"), 0, "数量"), "1");

    show_page(window, "选择夹1", 4);
    EXPECT_EQ(window.text("出库单编号"), "CK1");
    EXPECT_EQ(window.text("出库状态"), "待出库");
    show_page(window, "选择夹1", 5);
    EXPECT_EQ(window.text("货品质检单编号"), "QC1");
    EXPECT_EQ(shown_cell(window.grid_view("质检框"), 0, "质检结果"), "合格");
    show_page(window, "选择夹1", 6);
    EXPECT_EQ(window.text("客户结帐单编号"), "JZ1");
    EXPECT_EQ(window.text("结帐状态"), "待结帐");
    // SO1's settlement JZ1 shows 60 receivable on its first page and, on the second page of the
    // inner tabs, a receipt of 20.
    EXPECT_EQ(shown_cell(window.grid_view("应收框"), 0, "应收金额"), "60");
    window.tabs("选择夹2")->setCurrentIndex(1);
    EXPECT_EQ(shown_cell(window.grid_view("收款框"), 0, "收款金额"), "20");
    // Saves a picture of the window for looking at; nothing is asserted on it.
    window.grab().save("/tmp/order_tracking_window.png");

    // The missing delivery link of 01SO2 filled in on screen only.
    click(window, "超级按钮1");
    const int so2 = row_of(list, "销售订货单编号", "01SO2");
    EXPECT_EQ(shown_cell(list, so2, "销售送货单编号"), "01SD4");
    EXPECT_EQ(shown_cell(list, so2, "送货状态"), "未处理");
    // The list row now shows 01SD4, but reading the stored order back gives an empty link. The
    // fill-in changed only what is shown and wrote nothing.
    EXPECT_EQ(stored_eq("销售订货", "销售送货单编号", "销售订货单编号", "01SO2"), "");
}

// A window reads the weight setting for its grids once, and the connection
// asks the catalogue about a table once: following the same chain again
// sends its reads only (every round trip a statement of its own), and the
// pages show the same.
TEST_F(OrderWindows, TrackingAgainAsksNeitherTheCatalogueNorTheSettingAgain) {
    OrderTrackingWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮2");
    platform::ui::ListView* list = window.main_view();
    const int so1 = row_of(list, "销售订货单编号", "SO1");
    ASSERT_GE(so1, 0);
    choose(list, so1);
    ASSERT_EQ(window.tracked_order(), "SO1");

    // The capture records the statements sent while it is in scope, so only what follow_chain
    // sends is counted.
    platform::db::StatementCapture capture;
    const long long before = db.statement_count();
    window.follow_chain();
    const std::vector<std::string> sent = capture.statements();
    // The connection's own count rises by exactly the number of captured statements, so each round
    // trip carried a single statement.
    EXPECT_EQ(db.statement_count() - before, static_cast<long long>(sent.size()));
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(),
                      [](const std::string& statement) { return statement.find("重量小数位") != std::string::npos; }),
        0);
    // After the second follow, the grids and the delivery list match what the first follow showed.
    EXPECT_EQ(shown_rows(window.grid_view("完成")), 3);
    EXPECT_EQ(window.text("销售送货单编号"), "SD1");
}

// The chain's delete and the delivery links are the administrator's: any
// other login is refused before anything is asked, whatever rights its
// role holds on the orders.
TEST_F(OrderWindows, OnlyTheAdministratorDeletesAChainOrFillsInTheDeliveryLinks) {
    // The clerk's role holds delete and change-status rights on the orders, so the refusal below
    // cannot come from a missing role right.
    add_clerk({{"销售订货", {"删除", "改变状态"}}});
    sign_in_as(query_test::clerk_login);
    OrderTrackingWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮2");
    // Signed in as the clerk, the list holds the single order 01SO2.
    ASSERT_EQ(shown_rows(window.main_view()), 1);
    choose(window.main_view(), 0);
    // 01SO2, whose delivery 01SD4 the list does not show yet.
    ASSERT_EQ(shown_cell(window.main_view(), 0, "销售订货单编号"), "01SO2");
    ASSERT_EQ(shown_cell(window.main_view(), 0, "销售送货单编号"), "");
    const auto deliveries = count("销售送货");
    // Prompts are cleared before each button, so each one must show exactly one prompt: the
    // administrator-only message, and no confirmation before it.
    for (const char* button : {"超级按钮3", "超级按钮1"}) {
        SCOPED_TRACE(button);
        prompts.clear();
        click(window, button);
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{administrator_only_message}));
        EXPECT_EQ(prompts.shown().size(), 1u);
    }
    // Neither the delivery count nor the shown link changed, so nothing ran past the refusal.
    EXPECT_EQ(count("销售送货"), deliveries);
    EXPECT_EQ(shown_cell(window.main_view(), 0, "销售送货单编号"), "");
}

TEST_F(OrderWindows, DeletingAChainAsksFirstAndRefusesWhatWasTakenOutOrSettled) {
    prompts.clear();
    OrderTrackingWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮2");
    choose(window.main_view(), row_of(window.main_view(), "销售订货单编号", "SO1"));

    // CK1 is marked as taken out before the first delete, so the answered OK is refused with the
    // first message below.
    run("update 商品出库 set [状态]='已出库' where [出库单编号]='CK1'");
    prompts.answer_ok();
    click(window, "超级按钮3");
    // With CK1 back to waiting, a Cancel deletes nothing and shows no message. All four deliveries
    // remain.
    run("update 商品出库 set [状态]='待出库' where [出库单编号]='CK1'");
    prompts.answer_cancel();
    click(window, "超级按钮3");
    EXPECT_EQ(count("销售送货"), 4);

    // JZ1 has received 20: refused, and the receipt stays.
    prompts.answer_ok();
    // OK again, but JZ1 still holds its receipt of 20. The chain is refused with the second
    // message, and the receipt row stays.
    click(window, "超级按钮3");
    EXPECT_EQ(count("客户结帐_sk"), 1);
    // Both the received amount and the receipt rows are cleared, and the next OK deletes the
    // chain.
    run("update 客户结帐 set [实收帐款]=0 where [客户结帐单编号]='JZ1'");
    run("delete from 客户结帐_sk where [客户结帐单编号]='JZ1'");
    prompts.answer_ok();
    click(window, "超级按钮3");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"不能删除已出库记录！",
                                                          "结帐单已收款或付款，不能删除订单流！", "订单流已删除！"}));
    std::size_t asked = 0;
    for (const platform::ui::Shown& shown : prompts.shown())
        if (shown.text == "订单删除将删除全部销售流程，是否继续？") ++asked;
    // All four clicks showed the confirmation, including the two later refused. The question is
    // asked before any check runs.
    EXPECT_EQ(asked, 4u);
    // One delivery survives, presumably 01SD4 of the untouched 01SO2, and no settlement is left.
    EXPECT_EQ(count("销售送货"), 1);
    EXPECT_EQ(count("客户结帐"), 0);
    // The list shows what is left.
    ASSERT_EQ(shown_rows(window.main_view()), 1);
    EXPECT_EQ(shown_cell(window.main_view(), 0, "销售订货单编号"), "01SO2");
}

TEST_F(OrderWindows, TheAuditShowsCostAndProfitAndStampsTheDeliveryShown) {
    GrossProfitAuditWindow window(db);
    window.show();
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(shown_rows(list), 3);
    choose(list, row_of(list, "销售送货单编号", "SD1"));
    platform::ui::ListView* lines = window.grid_view("框");
    ASSERT_EQ(shown_rows(lines), 2);
    // The first line's amount is 40 (shown as 40.00 in the next test), so a cost of 24 leaves 40 -
    // 24 = 16.
    EXPECT_EQ(shown_cell(lines, 0, "成本"), "24.00");
    EXPECT_EQ(shown_cell(lines, 0, "毛利"), "16.00");
    // The second line is 60 - 40 = 20 in amount and 39 - 24 = 15 in cost. Its profit of 5 gives 5
    // / 20 = 0.25.
    EXPECT_EQ(shown_cell(lines, 1, "毛利率"), "0.25");
    EXPECT_EQ(window.text("总金额"), "60.00");
    EXPECT_EQ(window.text("分组成本"), "39.00");
    EXPECT_EQ(window.text("总毛利"), "21.00");
    // Totals: 60 in amount less 39 in cost gives 21, and 21 / 60 = 0.35.
    EXPECT_EQ(window.text("毛利率"), "0.35");
    EXPECT_TRUE(window.box("送货单编号")->isReadOnly());
    window.grab().save("/tmp/gross_profit_audit_window.png");

    // The audit stamps the shown delivery: its list row takes 21 as 预算毛利 and 0.35 as its rate.
    click(window, "审核");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"预算毛利已更新！"}));
    EXPECT_EQ(window.text("审核状态"), "已审核");
    const int sd1 = row_of(list, "销售送货单编号", "SD1");
    EXPECT_EQ(shown_cell(list, sd1, "预算毛利"), "21");
    EXPECT_EQ(shown_cell(list, sd1, "毛利率"), "0.35");

    // The batch audits every delivery listed.
    prompts.clear();
    // After the batch, three stored deliveries are audited while SD3 is still not. db_count
    // returns its count as text.
    click(window, "批量审核");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"预算毛利已更新！"}));
    EXPECT_EQ(common::db_count(db, "销售送货", common::sql_eq(db, "审核状态", "已审核")), "3");
    EXPECT_EQ(stored_eq("销售送货", "审核状态", "销售送货单编号", "SD3"), "未审核");
}

TEST_F(OrderWindows, AUserWithoutTheAuditRightSeesNoCostAndCannotAudit) {
    add_clerk({{"销售送货", {"打印"}}});
    sign_in_as(query_test::clerk_login);
    // SD1 and its lines are renumbered 01SD1 under group code 01, matching the 01 prefix of the
    // one order the clerk was shown earlier.
    run("update 销售送货 set [组码]='01',[销售送货单编号]='01SD1' where [销售送货单编号]='SD1'");
    run("update 销售送货明细 set [销售送货单编号]='01SD1' where [销售送货单编号]='SD1'");
    // A profit is stored on purpose. The empty cell below then proves the value is kept out of the
    // list's data, not just out of sight.
    run("update 销售送货 set [预算毛利]=21,[毛利率]=0.35 where [销售送货单编号]='01SD1'");
    GrossProfitAuditWindow window(db);
    window.show();
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    const int sd1 = row_of(list, "销售送货单编号", "01SD1");
    ASSERT_GE(sd1, 0);
    EXPECT_FALSE(shows_column(list, "预算毛利"));
    EXPECT_EQ(list->list().cell(sd1, "预算毛利"), "");
    choose(list, sd1);
    platform::ui::ListView* lines = window.grid_view("框");
    ASSERT_EQ(shown_rows(lines), 2);
    EXPECT_EQ(shown_cell(lines, 0, "金额"), "40.00");
    // Each cost column is both hidden and empty in the lines' data, while 金额 is still shown.
    for (const char* column : {"成本", "毛利", "毛利率"}) {
        EXPECT_FALSE(shows_column(lines, column)) << column;
        EXPECT_EQ(lines->list().cell(0, column), "") << column;
    }
    EXPECT_FALSE(window.box("总毛利")->isVisible());
    EXPECT_EQ(window.text("总毛利"), "");
    EXPECT_EQ(window.text("总金额"), "60.00");
    EXPECT_FALSE(window.button("审核")->isEnabled());
    EXPECT_FALSE(window.button("批量审核")->isEnabled());
    // Even called directly, the audit is refused when it runs.
    window.audit();
    EXPECT_EQ(stored_eq("销售送货", "审核状态", "销售送货单编号", "01SD1"), "未审核");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"无操作权限！"}));
}

TEST_F(OrderWindows, TheOrderCheckShowsEachOrderAndATotalsRowThatStaysLast) {
    OrderCheckWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "按钮1");
    // A second run of the query still gives three rows, so a rerun does not repeat the orders or
    // the totals row.
    click(window, "按钮1");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(shown_rows(list), 3);
    EXPECT_EQ(shown_cell(list, 0, "销售订货单编号"), "SO1");
    EXPECT_EQ(shown_cell(list, 0, "送货次数"), "3");
    // An order with nothing delivered shows its delivered amount with five decimals.
    EXPECT_EQ(shown_cell(list, 1, "送货金额"), "0.00000");
    EXPECT_EQ(shown_cell(list, 2, "订货日期"), "合计");
    EXPECT_EQ(shown_cell(list, 2, "差额"), "30");
    // Sorting keeps the totals last.
    const int column = list->list().column_index("差额");
    // Clicks 5 pixels into the 差额 header section. The totals row must stay last after the sort.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
    EXPECT_EQ(shown_cell(list, 0, "销售订货单编号"), "01SO2");
    EXPECT_EQ(shown_cell(list, 2, "订货日期"), "合计");
    window.grab().save("/tmp/order_check_window.png");

    // Rejects the print dialog as soon as it opens modally, so the click returns.
    // print_query_request then holds what the window asked to print.
    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "打印");
    EXPECT_EQ(common::print_query_request().title, "订单检查");
    // This window's subtitle is a single space.
    EXPECT_EQ(common::print_query_request().subtitle, " ");
}

// Years of orders: 销售订单跟踪 reads its list a page at a time, the next
// page when the list is scrolled to its end; a header click sorts the whole
// result, and an order of a later page is followed through its chain.
TEST_F(OrderWindows, TrackingReadsItsListAPageAtATimeAndSortsTheWholeResult) {
    constexpr int page_rows = OrderTrackingWindow::page_rows;
    // Two full pages plus 30 rows, together with the fixture's three orders, need three page reads
    // to show everything.
    constexpr int added = 2 * page_rows + 30;
    {
        ::db::RowWriter writer(db, "销售订货", {"销售订货单编号", "状态", "客户编号", "客户名称", "订货日期"});
        for (int i = 0; i < added; ++i) {
            // The day runs 3 + (i*11) % 26, from 3 to 28. For i = 0, 1, 2, 3 it gives 3, 14, 25,
            // 10, so neither number order nor insertion order matches date order.
            const int day = 3 + (i * 11) % 26;   // after SO1's day, before SO3's
            ASSERT_TRUE(writer.add({::db::text("SX" + std::to_string(10000 + i)), ::db::text("已确认"),
                                    ::db::text("K1"), ::db::text("华联超市"),
                                    ::db::text("2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day))}))
                << writer.error();
        }
        // Rows are buffered by add, and flush is what writes them, so its result is checked too.
        ASSERT_TRUE(writer.flush()) << writer.error();
    }
    OrderTrackingWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 4, 30));
    platform::ui::ListView* list = window.main_view();
    // A page read is a statement naming 销售订货 with a LIMIT clause. Other statements in the capture
    // are not counted.
    const auto reads = [](const platform::db::StatementCapture& capture) {
        const std::vector<std::string> statements = capture.statements();
        return std::count_if(statements.begin(), statements.end(), [](const std::string& s) {
            return s.find("销售订货") != std::string::npos && s.find("LIMIT") != std::string::npos;
        });
    };
    // Events are processed before and after the scroll, so the layout and the scroll range reflect
    // the rows loaded and the fetch the scroll triggers runs.
    const auto scroll_to_end = [&] {
        QApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
    };
    {
        platform::db::StatementCapture capture;
        click(window, "超级按钮2");
        EXPECT_EQ(reads(capture), 1);
    }
    // The orders in number order: 01SO2, SO1, SO3, then SX10000 ...
    ASSERT_EQ(shown_rows(list), page_rows);
    EXPECT_EQ(shown_cell(list, 0, "销售订货单编号"), "01SO2");
    // The first three rows are 01SO2, SO1 and SO3, which sort before any SX number. Row page_rows
    // - 1 is therefore SX(10000 + page_rows - 4), and row page_rows is SX(10000 + page_rows - 3).
    EXPECT_EQ(shown_cell(list, page_rows - 1, "销售订货单编号"), "SX" + std::to_string(10000 + page_rows - 4));
    {
        platform::db::StatementCapture capture;
        scroll_to_end();
        EXPECT_EQ(reads(capture), 1);
    }
    ASSERT_EQ(shown_rows(list), 2 * page_rows);
    EXPECT_EQ(shown_cell(list, page_rows, "销售订货单编号"), "SX" + std::to_string(10000 + page_rows - 3));

    // 订货日期 clicked: the latest day first over the whole result.
    const int dated = list->list().column_index("订货日期");
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(dated) + 5, 5));
    // Sorting by date restarts at one page, ordered over the whole result with SO3 first.
    ASSERT_EQ(shown_rows(list), page_rows);
    EXPECT_EQ(shown_cell(list, 0, "销售订货单编号"), "SO3");
    // After the sort, two scrolls are enough to load all added + 3 rows. A third scroll at the end
    // adds nothing.
    for (int page = 0; page < 3; ++page) scroll_to_end();
    ASSERT_EQ(shown_rows(list), added + 3);
    std::vector<long long> days;
    for (const std::string& cell : column_of(list, "订货日期")) days.push_back(day_key(cell));
    // Reverse iterators check for descending days with is_sorted.
    EXPECT_TRUE(std::is_sorted(days.rbegin(), days.rend())) << "across the pages";
    std::vector<std::string> numbers = column_of(list, "销售订货单编号");
    // No order number repeats, so no row was read on two pages.
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), static_cast<std::size_t>(added + 3));

    // SO1, the earliest, came with the last page; its chain is followed.
    const int so1 = row_of(list, "销售订货单编号", "SO1");
    // SO1's date is the earliest, so it is the very last row, at index added + 2.
    ASSERT_EQ(so1, added + 2);
    // The row is scrolled into view first, because choose clicks where the row is drawn.
    list->scrollTo(list->model()->index(so1, 1));
    choose(list, so1);
    EXPECT_EQ(window.tracked_order(), "SO1");
    EXPECT_EQ(window.text("已完成项目"), "2");
    EXPECT_EQ(window.text("销售送货单编号"), "SD1");
}

// A document number is read whole in the lists of both order windows: its
// column fits the longest number shown (a column of 40 characters), as the
// view draws it with its font, nothing elided.
TEST_F(OrderWindows, TheOrderListsShowTheLongestOrderNumberWhole) {
    const std::string longest = "XSDH-2026031600001-K1-" + std::string(18, '8');
    // The prefix is 22 characters and is followed by 18 eights, making 40.
    ASSERT_EQ(longest.size(), 40u);
    order(longest.c_str(), "2026-03-16", "K1", "华联超市", {{"G1", "苹果汁", "1", "10", "10"}});
    delivery("SD-2026031600000000000000000000000001", longest.c_str(), "未处理", "2026-03-17", "K1", "华联超市", {});
    // Without this stored link, the tracking list would show no delivery number for the long
    // order.
    run("update 销售订货 set [销售送货单编号]='SD-2026031600000000000000000000000001' where [销售订货单编号]=" +
        db.literal(longest));
    // What the view's delegate shows of the cell: the text less what does
    // not fit the column once the style's margins are taken off.
    const auto shown_whole = [](platform::ui::ListView* view, int row, const std::string& title) {
        const int column = view->list().column_index(title);
        const QString text = view->model()->index(row, column).data().toString();
        // The margin is Qt's focus-frame margin plus one on each side, which the width is reduced
        // by. elidedText returns the text unchanged only if it fits the remaining width.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QString drawn =
            QFontMetrics(view->font()).elidedText(text, view->textElideMode(), view->columnWidth(column) - 2 * margin);
        // A cell that is empty would compare equal after eliding, so emptiness is rejected on its
        // own.
        EXPECT_FALSE(text.isEmpty());
        return drawn == text;
    };
    {
        OrderTrackingWindow window(db);
        window.show();
        dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
        click(window, "超级按钮2");
        platform::ui::ListView* list = window.main_view();
        const int row = row_of(list, "销售订货单编号", longest);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(shown_whole(list, row, "销售订货单编号"));
        EXPECT_TRUE(shown_whole(list, row, "销售送货单编号"));
    }
    // The timers are installed before the status window is made, so its pause timer is a manual
    // one.
    HandTimers pauses;
    OrderStatusWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    QTest::keyClicks(window.box("关键字"), "XSDH");
    // The search runs only when the pause fires. Typing alone lists nothing here.
    pauses.fire();
    ASSERT_EQ(shown_rows(window.main_view()), 1);
    EXPECT_TRUE(shown_whole(window.main_view(), 0, "销售订货单编号"));
}

TEST_F(OrderWindows, OrderStatusShowsWhatIsOpenAsTheKeywordIsTyped) {
    // SD2 is turned back to pending before the window opens; the chosen order then has one open
    // line with 6 to deliver.
    run("update 销售送货 set [状态]='待处理' where [销售送货单编号]='SD2'");
    HandTimers pauses;
    OrderStatusWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 4, 30));
    QTest::keyClicks(window.box("关键字"), "SO");
    pauses.fire();
    EXPECT_EQ(shown_rows(window.main_view()), 3);
    // Adding "1" to the keyword gives "SO1", which narrows the three matches to one.
    QTest::keyClicks(window.box("关键字"), "1");
    pauses.fire();
    ASSERT_EQ(shown_rows(window.main_view()), 1);
    choose(window.main_view(), 0);
    // The finished line (nothing left to deliver) is not listed as open.
    platform::ui::ListView* open = window.grid_view("未完成");
    ASSERT_EQ(shown_rows(open), 1);
    EXPECT_EQ(shown_cell(open, 0, "数量"), "6");
    EXPECT_EQ(window.text("未完成项目"), "1");
    EXPECT_EQ(window.text("已完成项目"), "1");
    // The status window keeps its finished grid out of sight.
    EXPECT_FALSE(window.grid_view("完成")->isVisible());
    window.grab().save("/tmp/order_status_window.png");
}

// A year of orders: the keyword is searched once the typing pauses (not at
// every key), the result comes a page at a time, and a header click sorts
// the whole result, not the page in hand.
TEST_F(OrderWindows, OrderStatusSearchesWhenTheTypingPausesAndSortsTheWholePagedResult) {
    constexpr int page_rows = OrderStatusWindow::page_rows;
    constexpr int added = 2 * page_rows + 30;
    {
        ::db::RowWriter writer(db, "销售订货", {"销售订货单编号", "状态", "客户编号", "客户名称", "订货日期"});
        for (int i = 0; i < added; ++i) {
            // The numbers' order is not the dates'.
            const int day = 1 + (i * 11) % 28;
            ASSERT_TRUE(writer.add({::db::text("SX" + std::to_string(10000 + i)), ::db::text("已确认"),
                                    ::db::text("K1"), ::db::text("华联超市"),
                                    ::db::text("2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day))}))
                << writer.error();
        }
        ASSERT_TRUE(writer.flush()) << writer.error();
    }
    HandTimers pauses;
    OrderStatusWindow window(db);
    window.show();
    dates(window, "日期框1", "日期框2", QDate(2026, 3, 1), QDate(2026, 4, 30));
    platform::ui::ListView* list = window.main_view();
    const auto reads = [](const platform::db::StatementCapture& capture) {
        int count = 0;
        for (const std::string& statement : capture.statements())
            if (statement.find("销售订货") != std::string::npos && statement.find("LIMIT") != std::string::npos)
                ++count;
        return count;
    };
    {
        platform::db::StatementCapture capture;
        QTest::keyClicks(window.box("关键字"), "SX1");
        // Three keys have been typed but no page has been read yet: the typing restarts a timer
        // instead of searching.
        EXPECT_EQ(reads(capture), 0);
        EXPECT_EQ(shown_rows(list), 0);
        ASSERT_EQ(pauses.fire(), 1);
        EXPECT_EQ(reads(capture), 1);
        // A second fire finds no timer running, so the three keys made one search.
        EXPECT_EQ(pauses.fire(), 0);   // one pause, one search
    }
    ASSERT_EQ(shown_rows(list), page_rows);
    // Every added number begins SX1, and none of the fixture's orders match. The first row is
    // SX10000.
    EXPECT_EQ(shown_cell(list, 0, "销售订货单编号"), "SX10000");
    const auto scroll_to_end = [&] {
        QApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
    };
    scroll_to_end();
    ASSERT_EQ(shown_rows(list), 2 * page_rows);
    // The second page continues directly, so row page_rows is SX(10000 + page_rows).
    EXPECT_EQ(shown_cell(list, page_rows, "销售订货单编号"), "SX" + std::to_string(10000 + page_rows));

    // 订货日期 clicked: the latest day first over the whole result, page after page.
    const auto sort_by = [list](const char* title) {
        const int column = list->list().column_index(title);
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
    };
    sort_by("订货日期");
    ASSERT_EQ(shown_rows(list), page_rows);
    // The days only reach 28, so the latest day is 20260328.
    EXPECT_EQ(day_key(shown_cell(list, 0, "订货日期")), 20260328);
    scroll_to_end();
    scroll_to_end();
    scroll_to_end();
    // Three scrolls load all 2*page_rows + 30 matches.
    ASSERT_EQ(shown_rows(list), added);
    std::vector<long long> days;
    for (const std::string& cell : column_of(list, "订货日期")) days.push_back(day_key(cell));
    EXPECT_TRUE(std::is_sorted(days.rbegin(), days.rend())) << "across the pages";
    EXPECT_EQ(days.back(), 20260301);
    std::vector<std::string> numbers = column_of(list, "销售订货单编号");
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), static_cast<std::size_t>(added));
    // Row titles are 1-based counts, so the last loaded row is numbered added.
    EXPECT_EQ(list->list().row_title(added - 1), std::to_string(added));

    // Enter searches at once, without waiting for the pause.
    QTest::keyClick(window.box("关键字"), Qt::Key_Backspace);
    QTest::keyClick(window.box("关键字"), Qt::Key_Return);
    EXPECT_EQ(pauses.fire(), 0);
    EXPECT_EQ(shown_rows(list), page_rows);
}

TEST_F(OrderWindows, ThePostponementListShowsPendingDeliveriesAndHowLateTheyAre) {
    delivery("SD5", "SO3", "待处理", "2026-04-07", "K1", "华联超市", {});
    // SD6 is already processed and is left out. Only pending deliveries are listed.
    delivery("SD6", "SO3", "已处理", "2026-04-02", "K1", "华联超市", {});
    PostponementWindow window(db);
    window.show();
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 4, 30));
    // The statistics date is 2026-04-05. 延期 is the delivery date minus that date: SD5 on 04-07
    // gives 2, and SD3 shows -2.
    window.date("日期框1")->setDate(QDate(2026, 4, 5));
    click(window, "超级按钮5");
    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(shown_rows(list), 2);
    EXPECT_EQ(shown_cell(list, row_of(list, "销售送货单编号", "SD3"), "延期"), "-2");
    EXPECT_EQ(shown_cell(list, row_of(list, "销售送货单编号", "SD5"), "延期"), "2");
    window.grab().save("/tmp/postponement_window.png");
    // A header click sorts the days by value (descending first).
    delivery("SD7", "SO3", "待处理", "2026-04-15", "K1", "华联超市", {});
    delivery("SD8", "SO3", "待处理", "2026-03-24", "K1", "华联超市", {});
    click(window, "超级按钮5");
    const int late = list->list().column_index("延期");
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(late) + 5, 5));
    // With SD7 on 04-15 giving 10 and SD8 on 03-24 giving -12, a numeric descending sort yields
    // 10, 2, -2, -12. A text sort would not put "10" before "2".
    EXPECT_EQ(column_of(list, "延期"), (std::vector<std::string>{"10", "2", "-2", "-12"}));
    // Exported, the days are numbers, the delivery numbers text.
    const platform::files::XlsxSheet sheet = common::list_to_sheet(list->list());
    const std::vector<int> exported = common::columns_to_take_away(list->list(), 1);
    // at() turns a list column into its position among the exported column indices, which is where
    // it lands in the sheet.
    const auto at = [&](const char* title) {
        return std::find(exported.begin(), exported.end(), list->list().column_index(title)) - exported.begin();
    };
    // One header row and four deliveries. Row 1 holds the 10, so the export follows the shown
    // sort.
    ASSERT_EQ(sheet.rows.size(), 5u);
    EXPECT_EQ(sheet.rows[1][at("延期")].kind, platform::files::XlsxCell::Kind::Number);
    EXPECT_DOUBLE_EQ(sheet.rows[1][at("延期")].number, 10);
    EXPECT_EQ(sheet.rows[1][at("销售送货单编号")].kind, platform::files::XlsxCell::Kind::Text);

    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    click(window, "超级按钮1");
    EXPECT_EQ(common::print_query_request().title, "销售交期延期表");
    // The subtitle writes the statistics date without zero padding.
    EXPECT_EQ(common::print_query_request().subtitle, "统计日期：2026-4-5");
}

TEST_F(OrderWindows, AnOrderIsApprovedFromTheWindowOnce) {
    OrderApprovalWindow window(db);
    window.show();
    EXPECT_EQ(shown_rows(window.main_view()), 0);
    // Approving before anything is chosen shows the first of the three messages.
    click(window, "按钮3");
    dates(window, "日期1", "日期2", QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(window, "按钮2");
    platform::ui::ListView* list = window.main_view();
    choose(list, row_of(list, "销售订货单编号", "SO1"));
    EXPECT_EQ(shown_rows(window.grid_view("框1")), 2);
    EXPECT_EQ(window.text("审核状态"), "未审核");
    click(window, "按钮3");
    EXPECT_EQ(window.text("审核状态"), "已审核");
    EXPECT_EQ(shown_cell(list, row_of(list, "销售订货单编号", "SO1"), "审核状态"), "已审核");
    window.grab().save("/tmp/order_approval_window.png");
    // The approved order stays chosen: 审核 again says it is done.
    EXPECT_EQ(window.current("销售订货单编号"), "SO1");
    // The approved order is still the current one, so a second approval is refused rather than
    // stamped again.
    click(window, "按钮3");
    EXPECT_EQ(shown_messages(),
              (std::vector<std::string>{"请先选择要审核的订单！", "订单已审核", "此订单已审核,不能重复审核"}));
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "SO1"), "已审核");
}

TEST_F(OrderWindows, EveryOrderEntryOpensItsWindow) {
    install_sales_windows();
    struct Case {
        const char* entry;
        const char* caption;
    };
    // Two of the entries open the same window, so they expect the same caption.
    const Case cases[] = {
        {"销售订单跟踪", "销售订单跟踪"}, {"订单成本查询", "销售毛利润审核"}, {"销售利润审核", "销售毛利润审核"},
        {"订货单检查", "订货检查"},       {"订单状况查询", "订单状况查询"},   {"销售交期延期表", "销售交期延期表"},
        {"销售订单审核", "销售订单审核"},
    };
    // Entries receive the connection as a published handle string, not as the db object itself.
    const std::string handle = platform::db::publish_connection(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string opened;
        // Each window is rejected as soon as it opens modally, after its caption is recorded, so
        // the entry call returns.
        testsupport::when_modal<QueryWindow>([&](QueryWindow& window) {
            opened = window.description().caption;
            window.reject();
        });
        EXPECT_EQ(run_sales_entry(c.entry, 0, handle.c_str(), nullptr, nullptr), entry_done);
        EXPECT_EQ(opened, c.caption);
    }
    EXPECT_TRUE(shown_messages().empty());
    // Every opener is cleared after the cases run, so later tests do not open these windows from a
    // sales entry.
    for (const SalesEntry& entry : sales_entries()) set_sales_window_opener(entry.window, {});
}

} // namespace
