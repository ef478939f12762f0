// The query windows' shared ground on the small trade: which documents a
// list holds (the whole last day of a range, the role's group, a keyword
// with wildcards in it), a form whose table is missing, everything written
// in one transaction or nothing, and a window built from a description
// driven through its widgets.
#include "common/documents/posting.h"
#include "common/list_query.h"
#include "common/ui/print_query_window.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/query_lists.h"
#include "saleslib/core/ui/query_window.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/queries/query_fixture.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <set>

namespace {

using namespace saleslib;
using query_test::day;

// Fixture for the list tests: it holds the order list's constants and a helper that gives back the
// set of order numbers a search lists.
class QueryLists : public query_test::QueryFixture {
protected:
    // The order list is filtered by 订货日期 and by the signed-in role's numbering group, sorted by
    // the order number, and shows 订货总额 as a plain number.
    QueryListConstants orders() {
        QueryListConstants c;
        c.form = "销售订货";
        c.columns = {"销售订货单编号", "订货日期", "客户编号", "客户名称", "订货总额", "审核状态"};
        c.date_column = "订货日期";
        c.by_role_group = true;
        c.sort_column = "销售订货单编号";
        c.number_columns = {"订货总额"};
        return c;
    }
    // load_query_list gives back -1 when it refuses a form, so a non-negative result means the
    // list loaded. The numbers go into a set, so these checks ignore the row order.
    std::set<std::string> listed(const QueryListConstants& constants, const QueryCriteria& criteria) {
        platform::ui::ListModel list;
        EXPECT_GE(load_query_list(db, list, constants, criteria), 0);
        std::set<std::string> numbers;
        for (int row = 0; row < list.row_count(); ++row) numbers.insert(list.cell(row, "销售订货单编号"));
        return numbers;
    }
};

// Traced against the trade: March 1–31 holds SO1 (03-02) and 01SO2 (03-15). An end of April 1 adds
// SO3, so the last day counts whole. The clerk's group 01 leaves only 01SO2, so 华联 finds nothing
// for the clerk: that customer's orders carry group "".
TEST_F(QueryLists, TheListHoldsTheWholeRangeAndOnlyTheDocumentsOfTheUsersGroup) {
    // The clerk needs no rights rows here; its numbering group comes from the rows add_clerk
    // writes for 销售订货 and 销售送货.
    add_clerk({});
    struct Case {
        const char* login;
        common::DateTime from, to;
        const char* keyword;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {db::administrator_login, day(2026, 3, 1), day(2026, 3, 31), "", {"SO1", "01SO2"}},
        {db::administrator_login, day(2026, 3, 2), day(2026, 3, 2), "", {"SO1"}},
        {db::administrator_login, day(2026, 3, 1), day(2026, 4, 1), "", {"SO1", "01SO2", "SO3"}},
        {db::administrator_login, day(2026, 3, 1), day(2026, 4, 30), "城北", {"01SO2"}},
        {query_test::clerk_login, day(2026, 3, 1), day(2026, 4, 30), "", {"01SO2"}},
        {query_test::clerk_login, day(2026, 3, 1), day(2026, 4, 30), "华联", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.keyword);
        // Each case signs in again, since the signed-in user decides the group filter.
        sign_in_as(c.login);
        EXPECT_EQ(listed(orders(), {c.from, c.to, c.keyword}), c.expected);
    }
}

// The customer name 50%_off's holds both wildcards and a quote. The name has "50" but no literal
// "5_", so "5_" finding nothing shows that _ is matched as typed, not as any one character.
TEST_F(QueryLists, AKeywordIsMatchedAsTypedWithItsWildcardsAndQuotes) {
    // With no lines, the order total sums to 0.
    order("SO9", "2026-03-10", "K9", "50%_off's", {});
    struct Case {
        const char* keyword;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"%", {"SO9"}}, {"_", {"SO9"}}, {"0%_", {"SO9"}}, {"'s", {"SO9"}}, {"5_", {}}, {"x%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(listed(orders(), {day(2026, 3, 1), day(2026, 3, 31), c.keyword}), c.expected);
    }
}

// The lines hold [有效期至], a DATE column whose name says nothing of a date:
// the widened searches leave it out, or PostgreSQL refuses the statement.
TEST_F(QueryLists, AKeywordFoundOnlyInTheLinesFindsItsOrdersOnEveryEngine) {
    ASSERT_TRUE(db.execute("update [销售订货明细] set [有效期至]='2027-01-31'")) << db.last_error();
    struct Case {
        const char* keyword;
        std::set<std::string> expected;
    };
    // 69G2 is the barcode that line() builds as "69" plus the item. G2 lines sit in SO1 and SO3,
    // and G1 (苹果汁) lines sit in SO1 and 01SO2; the April 30 end takes in all three orders.
    const Case cases[] = {
        {"69G2", {"SO1", "SO3"}},           // exact, in 条形码
        {"橙", {"SO1", "SO3"}},             // a part of 商品名称
        {"苹果汁", {"SO1", "01SO2"}},
        {"2027-01", {}},                    // never compared with a date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(listed(orders(), {day(2026, 3, 1), day(2026, 4, 30), c.keyword}), c.expected);
        // An empty error shows that no statement failed, including the case that lists nothing.
        EXPECT_EQ(db.last_error(), "");
    }
}

// A suite of its own: a NUL that reached the driver used to crash it, which
// would take the other tests of the program down with it.
using KeywordWithANul = QueryLists;

// The keywords are std::string literals with a NUL inside. The expected sets show the NUL is
// dropped, so 城\0北 searches as 城北 and finds 城北商店's order.
TEST_F(KeywordWithANul, ThePastedKeywordSearchesWithoutTheNul) {
    using namespace std::string_literals;
    EXPECT_EQ(listed(orders(), {day(2026, 3, 1), day(2026, 4, 30), "城\0北"s}), (std::set<std::string>{"01SO2"}));
    EXPECT_EQ(listed(orders(), {day(2026, 3, 1), day(2026, 4, 30), "橙\0"s}), (std::set<std::string>{"SO1", "SO3"}));
    EXPECT_EQ(db.last_error(), "");
}

// The three orders sort as text: "01SO2" comes before "SO1", which comes before "SO3". SO1's total
// 100 + 20 shows as "120". Column 0 holds the row's number, so the third row reads "3", and each
// row carries a positive item.
TEST_F(QueryLists, TheListShowsPlainNumbersSortedByItsSortColumn) {
    platform::ui::ListModel list;
    ASSERT_EQ(load_query_list(db, list, orders(), {day(2026, 3, 1), day(2026, 4, 30), ""}), 3);
    ASSERT_EQ(list.row_count(), 3);
    EXPECT_EQ(list.cell(0, "销售订货单编号"), "01SO2");
    EXPECT_EQ(list.cell(1, "销售订货单编号"), "SO1");
    EXPECT_EQ(list.cell(2, "销售订货单编号"), "SO3");
    EXPECT_EQ(list.cell(1, "订货总额"), "120");
    EXPECT_EQ(list.cell(2, "订货总额"), "8");
    EXPECT_EQ(list.cell(2, 0), "3");
    EXPECT_GT(list.item(0), 0);
}

TEST_F(QueryLists, AWholeDayRangeHoldsEveryMomentOfItsLastDay) {
    // Five reminders straddle March 31. Only T2 (that midnight) and T3 (18:30) fall on the day; T1
    // is the second before it and T4 the next midnight.
    for (const auto& [number, moment] : {std::pair{"T1", "2026-03-30 23:59:59"}, std::pair{"T2", "2026-03-31 00:00:00"},
                                         std::pair{"T3", "2026-03-31 18:30:00"}, std::pair{"T4", "2026-04-01 00:00:00"},
                                         std::pair{"T5", "2026-03-01 00:00:00"}})
        insert("list_tx", {{"提醒编号", number}, {"提醒时间", moment}});
    std::set<std::string> found;
    for (const testsupport::Row& row :
         rows("select [提醒编号] from list_tx where " +
              whole_days_condition(db, "提醒时间", day(2026, 3, 31), day(2026, 3, 31), "list_tx")))
        found.insert(row.at("提醒编号"));
    EXPECT_EQ(found, (std::set<std::string>{"T2", "T3"}));
    // A column name holding "]" gives an empty condition.
    EXPECT_EQ(whole_days_condition(db, "a]b", day(2026, 3, 1), day(2026, 3, 2)), "");
}

// Each case points the 销售订货 form's header table ([库]) and lines table ([表]) at another name. A
// missing lines table is only refused when lines are asked for, and a name with a statement
// appended counts as a missing table.
TEST_F(QueryLists, AFormWhoseTableIsMissingIsRefusedBeforeAnyStatementNamesIt) {
    struct Case {
        const char* header;
        const char* lines;
        bool with_lines;
        bool accepted;
    };
    const Case cases[] = {
        {"销售订货", "销售订货明细", true, true},
        {"销售订货", "no_such_lines", true, false},
        {"销售订货", "no_such_lines", false, true},
        {"no_such_table", "销售订货明细", false, false},
        {"销售订货;drop table 客户", "销售订货明细", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + std::string("/") + c.lines);
        // The names go in through db.literal, so the semicolon in the last case stays inside the
        // string.
        run("update setup_biaodan set [库]=" + db.literal(c.header) + ",[表]=" + db.literal(c.lines) +
            " where [表单名称]='销售订货'");
        std::string problem;
        const std::optional<FormTables> tables = checked_form_tables(db, "销售订货", c.with_lines, &problem);
        EXPECT_EQ(tables.has_value(), c.accepted) << problem;
        if (!c.accepted) {
            EXPECT_NE(problem.find("不存在"), std::string::npos) << problem;
        }
    }
    // The form is still set to the last case's header, so the list load is refused with -1 and an
    // empty list. The message names the table, and 客户 still counts 3 rows.
    platform::ui::ListModel list;
    EXPECT_EQ(load_query_list(db, list, orders(), {day(2026, 3, 1), day(2026, 3, 31), ""}), -1);
    EXPECT_EQ(list.row_count(), 0);
    ASSERT_FALSE(shown_messages().empty());
    EXPECT_NE(shown_messages().back().find("销售订货;drop table 客户"), std::string::npos);
    EXPECT_EQ(count("客户"), 3);
}

// Each posting wraps its writes in one transaction. A writes function that returns false, a failed
// statement and a thrown exception each leave SO1 at 未审核. The exception still reaches the caller.
TEST_F(QueryLists, OneTransactionKeepsAllItsWritesOrNone) {
    const auto approve = [&](const char* number) {
        return db.execute("update 销售订货 set [审核状态]='已审核' where [销售订货单编号]=" + db.literal(number));
    };
    const auto posting = [](std::function<bool()> writes) {
        common::Posting p;
        p.what = "审核";
        p.writes = std::move(writes);
        return p;
    };
    // A step that refuses, and a statement that fails, leave nothing written.
    EXPECT_FALSE(common::run_posting(db, posting([&] { return approve("SO1") && false; })));
    EXPECT_FALSE(common::run_posting(
        db, posting([&] { return approve("SO1") && db.execute("update no_such_table set [x]=1"); })));
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "SO1"), "未审核");
    EXPECT_THROW(common::run_posting(db, posting([&]() -> bool {
                                         approve("SO1");
                                         throw std::runtime_error("stop");
                                     })),
                 std::runtime_error);
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "SO1"), "未审核");
    // When every step succeeds, both approvals are kept.
    EXPECT_TRUE(common::run_posting(db, posting([&] { return approve("SO1") && approve("01SO2"); })));
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "01SO2"), "已审核");
}

// A window described in a few lines, used as a clerk uses one.
class QueryWindowTest : public QueryLists {};

// The description is driven like a clerk would use it. Dates March 1–31 list two orders, and a
// header click sorts by number descending first, so SO1 comes to the top. Clicking it fills 客户 and
// the lines grid, G1 then G2 by [ID]. 总重量 is listed as hidden, so it is neither shown nor given a
// cell.
TEST_F(QueryWindowTest, TheSearchBarFillsTheListAndTheChosenRowFillsItsPage) {
    QueryDescription d;
    d.caption = "订单查询";
    d.search_controls = {{.name = "日期框1", .kind = ControlKind::date, .label = "起"},
                         {.name = "日期框2", .kind = ControlKind::date, .label = "至"},
                         {.name = "关键字", .label = "关键字"}};
    d.search_buttons = {{"超级按钮2", "查询"}};
    d.list = orders();
    d.pages = {{"订单明细",
                {{.name = "客户名称", .label = "客户", .read_only = true}},
                {{"明细框", {"商品编号", "商品名称", "数量", "总重量"}, {"总重量"}}}}};
    // Runs on each change of the current row and reads the order number and customer from that
    // row.
    d.on_current_row = [](QueryWindow& w) {
        const std::string number = w.current("销售订货单编号");
        w.set_text("客户名称", w.current("客户名称"));
        w.load_grid("明细框", "select * from 销售订货明细 where " +
                                  common::sql_eq(w.database(), "销售订货单编号", number) + " order by [ID]");
    };
    QueryWindow window(db, d);
    window.show();
    window.date("日期框1")->setDate(QDate(2026, 3, 1));
    window.date("日期框2")->setDate(QDate(2026, 3, 31));
    QTest::mouseClick(window.button("超级按钮2"), Qt::LeftButton);

    platform::ui::ListView* list = window.main_view();
    ASSERT_EQ(testsupport::shown_rows(list), 2);
    EXPECT_EQ(testsupport::shown_cell(list, 0, "销售订货单编号"), "01SO2");
    EXPECT_EQ(testsupport::shown_cell(list, 0, "客户名称"), "城北商店");
    EXPECT_EQ(testsupport::shown_cell(list, 1, "订货总额"), "120");

    // A click on a header sorts by that column, descending first.
    const int name_column = list->list().column_index("销售订货单编号");
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(name_column) + 5, 5));
    EXPECT_EQ(testsupport::shown_cell(list, 0, "销售订货单编号"), "SO1");

    // Choosing a row fills the page; the hidden column stays hidden.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
    platform::ui::ListView* lines = window.grid_view("明细框");
    EXPECT_EQ(window.text("客户名称"), "华联超市");
    ASSERT_EQ(testsupport::shown_rows(lines), 2);
    EXPECT_EQ(testsupport::shown_cell(lines, 1, "商品名称"), "橙汁");
    EXPECT_EQ(testsupport::shown_cell(lines, 0, "总重量"), "");
    const std::vector<std::string> columns = testsupport::shown_columns(lines);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "总重量"), 0);

    // Enter in the keyword box searches again.
    QTest::keyClicks(window.box("关键字"), "01SO2");
    QTest::keyClick(window.box("关键字"), Qt::Key_Return);
    ASSERT_EQ(testsupport::shown_rows(list), 1);
    EXPECT_EQ(testsupport::shown_cell(list, 0, "客户编号"), "K2");
    window.grab().save("/tmp/query_window.png");
}

// Counts the paints the busy sign has had.
class BusySignPaints : public QObject {
public:
    // Filtering at the application level sees the events of every object, including the popup,
    // which is made later. The destructor removes the filter, so it doesn't outlive this object.
    BusySignPaints() { qApp->installEventFilter(this); }
    ~BusySignPaints() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets each paint go on to the popup; the filter only counts it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<platform::ui::BusyPopup*>(watched)) ++paints;
        return false;
    }
};

// A long read holds the event loop until it ends: the busy sign must be on
// the screen and painted before it starts, for the search as for the print
// that reads every row.
TEST_F(QueryWindowTest, TheBusySignIsInSightWhileALongReadRuns) {
    QueryDescription d;
    d.caption = "订单查询";
    d.search_controls = {{.name = "关键字", .label = "关键字"}};
    d.search_buttons = {{"超级按钮2", "查询"}, {"按钮6", "打印"}};
    // Empty box names give a window with no date range; the search only loads the first page.
    d.from_box = "";
    d.to_box = "";
    d.list = orders();
    d.on_search = [](QueryWindow& w) { w.load_first_page(); };
    d.prints = {{"按钮6", "订单"}};
    QueryWindow window(db, d);
    window.show();
    BusySignPaints sign;
    std::vector<std::string> reads;  // what the busy sign was like during each read
    PagedList paged;
    paged.key_column = "销售订货单编号";
    // One row a page makes the search read exactly one row, while the print asks for every row.
    paged.page_rows = 1;
    // Records whether the popup, its label and its text are exposed on screen during the read, and
    // whether it has been painted. It then serves SO1 to SO3 from the request's offset, and a
    // negative limit means all. For example, offset 0 with limit 1 gives only SO1.
    paged.read = [&](platform::ui::ListModel& page, const PageRequest& request) {
        platform::ui::BusyPopup* popup = platform::ui::busy_popup();
        const QLabel* label = popup ? popup->findChild<QLabel*>(QStringLiteral("透明标签1")) : nullptr;
        const bool in_sight = popup && popup->isVisible() && popup->windowHandle() &&
                              popup->windowHandle()->isExposed() && label && label->isVisible() &&
                              label->text() == QStringLiteral("正在处理数据,请稍候 ...");
        reads.push_back(std::string(in_sight ? "shown" : "not shown") + (sign.paints > 0 ? ", painted" : ""));
        page.add_column({});
        platform::ui::ListColumn number;
        number.title = "销售订货单编号";
        page.add_column(number);
        for (long long row = request.offset; row < 3 && (request.limit < 0 || row < request.offset + request.limit);
             ++row)
            page.set_cell(page.add_row(), 1, "SO" + std::to_string(row + 1));
        return true;
    };
    window.set_paged_list(std::move(paged));

    QTest::mouseClick(window.button("超级按钮2"), Qt::LeftButton);
    // One search makes one read, with the sign shown and painted before it.
    EXPECT_EQ(reads, std::vector<std::string>{"shown, painted"});
    EXPECT_EQ(testsupport::shown_rows(window.main_view()), 1);
    // Gone once the list is in, and the search button takes clicks again.
    EXPECT_EQ(platform::ui::busy_popup(), nullptr);
    EXPECT_TRUE(window.button("超级按钮2")->isEnabled());

    reads.clear();
    sign.paints = 0;
    // Rejects the print window when it opens modally, so the click below returns.
    testsupport::when_modal<common::PrintQueryWindow>([](common::PrintQueryWindow& print) { print.reject(); });
    QTest::mouseClick(window.button("按钮6"), Qt::LeftButton);
    EXPECT_EQ(reads, std::vector<std::string>{"shown, painted"});
    // The print's read filled the list with all three rows, and the sign is gone again.
    EXPECT_EQ(testsupport::shown_rows(window.main_view()), 3);
    EXPECT_EQ(platform::ui::busy_popup(), nullptr);
}

} // namespace
