// The work panels on real databases: paging through the server, the
// criteria of the last query, keywords with quotes and wildcards, totals
// over the whole query; and the panel widget as a person sees it.
#include "backoffice/panels/work_panel.h"
#include "backoffice/panels/work_panel_widget.h"
#include "common/configuration.h"
#include "common/grid_loader.h"
#include "common/report_print.h"
#include "common/ui/list_export_window.h"
#include "common/ui/print_query_window.h"
#include "common/ui/report_printer.h"
#include "db/installation_data.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/save_dialog.h"
#include "tests/common/printing/xlsx_read.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/common/ui/program_home.h"
#include "tests/support/env_setting.h"
#include "tests/support/pdf_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace common_windows_test {
namespace {

using backoffice::PanelCriteria;
using backoffice::PanelState;

common::DateTime day(int y, int m, int d) {
    common::DateTime value;
    value.year = y;
    value.month = m;
    value.day = d;
    return value;
}

class PanelTest : public ProgramHome {
protected:
    testsupport::Content content() const override { return testsupport::Content::Installed; }
    void SetUp() override {
        ProgramHome::SetUp();
        if (HasFatalFailure()) return;
        write_user("varentis");
    }

    // `count` purchase lines on 2026-3-5 (ten to an order), quantity 1 and
    // amount 2.5 each, plus three lines of an order outside March.
    void add_purchase_lines(int count, const std::string& order_prefix = "CG", const std::string& date = "2026-03-05",
                            const std::string& name = "商品") {
        ASSERT_TRUE(db().begin());
        for (int i = 0; i < count; ++i) {
            const std::string order = order_prefix + std::to_string(i / 10);
            if (i % 10 == 0) insert_header("采购订货", "采购订货单编号", order, date, "供应商名称", "东风供应");
            insert_line("采购订货明细", "采购订货单编号", order, name + std::to_string(i), "1", "2.5");
        }
        ASSERT_TRUE(db().commit());
    }

    void insert_header(const std::string& table, const std::string& key, const std::string& order,
                       const std::string& date, const std::string& name_column, const std::string& name) {
        ASSERT_TRUE(common::db_insert(
            db(), table, common::sql_values(db(), table, {{key, order}, {"订货日期", date}, {name_column, name}})))
            << db().last_error();
    }
    void insert_line(const std::string& table, const std::string& key, const std::string& order,
                     const std::string& goods, const std::string& quantity, const std::string& amount) {
        ASSERT_TRUE(common::db_insert(
            db(), table,
            common::sql_values(
                db(), table,
                {{key, order}, {"商品编号", "0012"}, {"商品名称", goods}, {"数量", quantity}, {"金额", amount}})))
            << db().last_error();
    }

    PanelCriteria march(const std::string& keyword = {}) { return {day(2026, 3, 1), day(2026, 3, 31), keyword}; }

    platform::ui::ListModel list_;
    PanelState state_;
};

TEST_F(PanelTest, PagesComeFromTheServerAHundredRowsAtATime) {
    const int sizes[] = {0, 99, 100, 101, 200, 201};
    for (int size : sizes) {
        SCOPED_TRACE("rows: " + std::to_string(size));
        ASSERT_TRUE(common::db_delete(db(), "采购订货"));
        ASSERT_TRUE(common::db_delete(db(), "采购订货明细"));
        add_purchase_lines(size);
        add_purchase_lines(3, "OLD", "2026-02-27");

        backoffice::panel_query(db(), backoffice::purchase_panel(), state_, list_, march());
        EXPECT_EQ(list_.row_count(), std::min(size, 100));
        EXPECT_FALSE(state_.previous_enabled);
        EXPECT_EQ(state_.next_enabled, size > 100);
        EXPECT_EQ(state_.total_quantity, std::to_string(size));
        EXPECT_EQ(platform::text::to_number(state_.total_amount), size * 2.5);
        // The page is cut by the database, not by reading past rows.
        EXPECT_NE(common::last_grid_statement().find(" LIMIT 101 OFFSET 0"), std::string::npos);

        std::set<std::int64_t> seen;
        int pages = 1;
        for (int r = 0; r < list_.row_count(); ++r) seen.insert(list_.item(r));
        while (state_.next_enabled) {
            backoffice::panel_next_page(db(), backoffice::purchase_panel(), state_, list_);
            ++pages;
            EXPECT_TRUE(state_.previous_enabled);
            EXPECT_GT(list_.row_count(), 0) << "no empty last page";
            for (int r = 0; r < list_.row_count(); ++r) seen.insert(list_.item(r));
            if (list_.row_count() > 0) {
                EXPECT_EQ(list_.row_title(0), std::to_string((pages - 1) * 100 + 1));
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), size);
        EXPECT_EQ(pages, size <= 100 ? 1 : (size + 99) / 100);
        EXPECT_EQ(state_.rows_through_page, size);
        if (pages > 1) {
            backoffice::panel_previous_page(db(), backoffice::purchase_panel(), state_, list_);
            EXPECT_EQ(list_.row_count(), 100);
            EXPECT_TRUE(state_.next_enabled);
            EXPECT_EQ(state_.previous_enabled, pages > 2);
        }
    }
}

TEST_F(PanelTest, PagesAcrossManyDatesFollowTheWholeQuerysOrder) {
    // Orders of one to sixty lines on a dozen dates, some dates shared.
    const int sizes[] = {37, 1, 60, 12, 45, 3, 28, 50, 9, 14, 33, 7};
    for (int i = 0; i < 12; ++i)
        add_purchase_lines(sizes[i], "D" + std::to_string(i) + "-", "2026-03-" + std::to_string(10 + i % 8), "件");
    for (const std::string& keyword : {std::string(), std::string("件")}) {
        SCOPED_TRACE("keyword: " + keyword);
        // The whole query in one statement, as the reference order.
        const backoffice::PanelStatements all =
            backoffice::panel_statements(db(), backoffice::purchase_panel(), march(keyword), 0, 100000);
        std::vector<std::string> expected;
        platform::db::RecordSet records = db().query(all.list);
        for (records.first(); !records.at_end(); records.next()) expected.push_back(records.text("ID"));
        ASSERT_EQ(expected.size(), 299u);

        std::vector<std::string> paged;
        backoffice::panel_query(db(), backoffice::purchase_panel(), state_, list_, march(keyword));
        while (true) {
            for (int r = 0; r < list_.row_count(); ++r) paged.push_back(std::to_string(list_.item(r)));
            if (!state_.next_enabled) break;
            backoffice::panel_next_page(db(), backoffice::purchase_panel(), state_, list_);
        }
        EXPECT_EQ(paged, expected);
        backoffice::panel_previous_page(db(), backoffice::purchase_panel(), state_, list_);
        EXPECT_EQ(std::to_string(list_.item(0)), expected[100]);
        EXPECT_EQ(state_.total_quantity, "299");
    }
}

TEST_F(PanelTest, StatementsQuoteTheKeywordAndTotalsHaveNoOrder) {
    add_purchase_lines(2);
    add_purchase_lines(1, "Q", "2026-03-06", "百分之50%_折'扣");
    add_purchase_lines(1, "X", "2026-03-06", "百分之50XX折扣");
    backoffice::panel_query(db(), backoffice::purchase_panel(), state_, list_, march("50%_折'"));
    ASSERT_EQ(list_.row_count(), 1);
    EXPECT_EQ(list_.cell(0, "商品名称"), "百分之50%_折'扣0");
    EXPECT_EQ(list_.cell(0, "进货日期"), "2026-3-6");
    EXPECT_EQ(list_.cell(0, "供应商名称"), "东风供应");
    EXPECT_EQ(list_.cell(0, "商品编号"), "0012");
    EXPECT_EQ(state_.total_quantity, "1");

    const backoffice::PanelStatements statements =
        backoffice::panel_statements(db(), backoffice::purchase_panel(), march("a'b"), 100);
    EXPECT_EQ(statements.totals.find("order by"), std::string::npos) << statements.totals;
    EXPECT_NE(statements.list.find(" LIMIT 101 OFFSET 100"), std::string::npos);
    EXPECT_NE(statements.list.find("'%a''b%'"), std::string::npos) << statements.list;

    // A keyword on a header column; no match empties the list and the totals.
    backoffice::panel_query(db(), backoffice::purchase_panel(), state_, list_, march("东风"));
    EXPECT_EQ(list_.row_count(), 4);
    backoffice::panel_query(db(), backoffice::purchase_panel(), state_, list_, march("无此"));
    EXPECT_EQ(list_.row_count(), 0);
    EXPECT_EQ(state_.total_quantity, "0");
    EXPECT_EQ(state_.total_amount, "0");
}

TEST_F(PanelTest, TheSalesPanelOrdersNewestFirstAndItsSubtitleSumsAmounts) {
    ASSERT_TRUE(db().begin());
    insert_header("销售订货", "销售订货单编号", "DH1", "2026-03-02", "客户名称", "老王");
    insert_header("销售订货", "销售订货单编号", "DH2", "2026-03-09", "客户名称", "小李");
    insert_line("销售订货明细", "销售订货单编号", "DH1", "苹果", "2", "7.5");
    insert_line("销售订货明细", "销售订货单编号", "DH2", "葡萄", "1", "3");
    ASSERT_TRUE(db().commit());
    backoffice::panel_query(db(), backoffice::sales_panel(), state_, list_, march());
    ASSERT_EQ(list_.row_count(), 2);
    EXPECT_EQ(list_.cell(0, "客户名称"), "小李");
    EXPECT_EQ(list_.cell(1, "销售日期"), "2026-3-2");
    EXPECT_EQ(list_.cell(0, "金额"), "3.00");
    EXPECT_EQ(backoffice::panel_print_subtitle(backoffice::sales_panel(), state_),
              "销售日期：2026-03-01-2026-03-31-销售总额：10.50");
    // With a keyword the oldest order comes first.
    backoffice::panel_query(db(), backoffice::sales_panel(), state_, list_, march("DH"));
    EXPECT_EQ(list_.cell(0, "客户名称"), "老王");
}

template <typename W> W* child(QWidget& parent, const std::string& name) {
    W* widget = parent.findChild<W*>(QString::fromStdString(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST_F(PanelTest, ThePanelShowsItsPageAndPagesWithTheLastQuery) {
    add_purchase_lines(150);
    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.resize(900, 400);
    panel.show();
    child<QDateEdit>(panel, "进货_日期框1")->setDate(QDate(2026, 3, 1));
    child<QDateEdit>(panel, "进货_日期框2")->setDate(QDate(2026, 3, 31));
    // The date boxes read zero-padded, as every other date box does.
    EXPECT_EQ(child<QDateEdit>(panel, "进货_日期框1")->text().toStdString(), "2026-03-01");
    QLineEdit* keyword = child<QLineEdit>(panel, "进货_关键字");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(keyword, &enter);

    platform::ui::ListView* view = child<platform::ui::ListView>(panel, "进货_框");
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->model()->rowCount(), 100);
    // Row numbers from 10 on show whole, not "…": their column fits "100".
    EXPECT_EQ(view->model()->index(99, 0).data().toString().toStdString(), "100");
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 4);
    const int name_column = panel.list().column_index("商品名称");
    ASSERT_GT(name_column, 0);
    EXPECT_FALSE(view->isColumnHidden(name_column));
    EXPECT_EQ(view->model()->index(0, name_column).data().toString().toStdString(), "商品149");
    EXPECT_EQ(child<QLabel>(panel, "进数量标签1")->text().toStdString(), "150");
    EXPECT_EQ(child<QLabel>(panel, "进金额标签1")->text().toStdString(), "375");
    QPushButton* next = child<QPushButton>(panel, "进货_下一页");
    QPushButton* previous = child<QPushButton>(panel, "进货_上一页");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());

    // New dates typed but not queried: paging stays with the last query.
    child<QDateEdit>(panel, "进货_日期框1")->setDate(QDate(2027, 1, 1));
    next->click();
    EXPECT_EQ(view->model()->rowCount(), 50);
    EXPECT_EQ(view->model()->index(0, name_column).data().toString().toStdString(), "商品49");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    previous->click();
    EXPECT_EQ(view->model()->rowCount(), 100);
    EXPECT_FALSE(previous->isEnabled());

    // 打印 opens the print-query window with the panel's title.
    std::string title;
    testsupport::when_modal<common::PrintQueryWindow>([&](common::PrintQueryWindow& window) {
        title = window.findChild<QLabel*>(QStringLiteral("标签1"))->text().toStdString();
        window.accept();
    });
    child<QPushButton>(panel, "进货_超级按钮3")->click();
    EXPECT_EQ(title, "进货明细表");
    // The total of the whole query, not of the 100 rows on screen.
    EXPECT_EQ(common::print_query_request().subtitle, "进货日期：2026-03-01-2026-03-31-进货总量：150.00");

    // 查询 takes the new dates: nothing in 2027.
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>(panel, "进数量标签1")->text().toStdString(), "0");
}

// 打印 prints every row of the query through the real print path: the
// print-query window's table holds all 150 rows (numbered on from page
// one), the PDF has the first and the last, hidden columns stay out, and
// the subtitle's total is the query's.
TEST_F(PanelTest, ThePrintedReportHoldsTheWholeQueryAndItsTotal) {
    add_purchase_lines(150);
    add_purchase_lines(3, "FEB", "2026-02-10", "二月");
    ASSERT_TRUE(common::db_insert(
        db(), "system_col_limit",
        common::sql_values(db(), "system_col_limit", {{"用户名", "varentis"}, {"屏蔽字段名称", "金额"}})));
    common::refresh_configuration();
    const std::filesystem::path templ = std::filesystem::path(home_) / "cll/form_templet/Repfor/wisemodel.grd";
    std::filesystem::create_directories(templ.parent_path());
    std::ofstream(templ) << common::default_print_template();
    const std::string pdf = home_ + "/out/panel.pdf";
    testsupport::EnvSetting printer("RETAIL_PRINTER");
    printer.set("PDF:" + pdf);

    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.show();
    child<QDateEdit>(panel, "进货_日期框1")->setDate(QDate(2026, 3, 1));
    child<QDateEdit>(panel, "进货_日期框2")->setDate(QDate(2026, 3, 31));
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    ASSERT_EQ(panel.list().row_count(), 100);

    int data_rows = -1;
    std::string last_number, last_name;
    bool amount_printed = true;
    testsupport::when_modal<common::PrintQueryWindow>([&](common::PrintQueryWindow& window) {
        const common::ReportTable& table = window.table();
        data_rows = table.data_row_count();
        const common::ReportRow& last = table.rows.back();
        last_number = last.cells[0];
        const auto& titles = table.rows[static_cast<std::size_t>(table.header_row)].cells;
        amount_printed = std::find(titles.begin(), titles.end(), "金额") != titles.end();
        for (std::size_t c = 0; c < last.cells.size(); ++c)
            if (table.rows[static_cast<std::size_t>(table.header_row)].cells[c] == "商品名称")
                last_name = last.cells[c];
        window.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
        window.accept();
    });
    child<QPushButton>(panel, "进货_超级按钮3")->click();
    EXPECT_EQ(data_rows, 150);
    EXPECT_EQ(last_number, "150");
    EXPECT_EQ(last_name, "商品0");
    EXPECT_FALSE(amount_printed);
    EXPECT_EQ(common::print_query_request().subtitle, "进货日期：2026-03-01-2026-03-31-进货总量：150.00");

    const std::string text = testsupport::pdftotext(pdf);
    for (const char* expected : {"进货明细表", "进货总量：150.00", "商品149", "商品100", "商品99", "商品0"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    for (const char* absent : {"二月", "2.50"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The screen still shows its own page.
    EXPECT_EQ(panel.list().row_count(), 100);
}

// A word of a PDF as pdftotext -bbox gives it (points), with its page.
struct PdfWord {
    int page = 0;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string text;
};
std::vector<PdfWord> pdf_words(const std::string& pdf, double* page_width = nullptr, double* page_height = nullptr) {
    const std::string boxes = testsupport::pdftotext(pdf, "-bbox");
    static const std::regex item(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            ++page;
            if (page_width) *page_width = std::stod(m[1]);
            if (page_height) *page_height = std::stod(m[2]);
            continue;
        }
        words.push_back({page, std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]), m[7]});
    }
    return words;
}

class PanelPrintTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        if (HasFatalFailure()) return;
        const std::filesystem::path templ = std::filesystem::path(home_) / "cll/form_templet/Repfor/wisemodel.grd";
        std::filesystem::create_directories(templ.parent_path());
        std::ofstream(templ) << common::default_print_template();
        pdf_ = home_ + "/out/panel.pdf";
        printer_.set("PDF:" + pdf_);
    }
    void hide_column(const std::string& column) {
        ASSERT_TRUE(common::db_insert(
            db(), "system_col_limit",
            common::sql_values(db(), "system_col_limit", {{"用户名", "varentis"}, {"屏蔽字段名称", column}})));
        common::refresh_configuration();
    }
    void queried(backoffice::WorkPanel& panel) {
        for (QDateEdit* date : panel.findChildren<QDateEdit*>())
            date->setDate(date->objectName().endsWith(QStringLiteral("1")) ? QDate(2026, 3, 1) : QDate(2026, 3, 31));
    }
    // 打印 of the panel, printed at once; the print-query window's orientation.
    std::string print(backoffice::WorkPanel& panel, const std::string& prefix) {
        std::string orientation;
        testsupport::when_modal<common::PrintQueryWindow>([&](common::PrintQueryWindow& window) {
            orientation = window.findChild<QComboBox*>(QStringLiteral("纸张方向"))->currentText().toStdString();
            window.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
            window.accept();
        });
        child<QPushButton>(panel, prefix + "超级按钮3")->click();
        return orientation;
    }
    std::map<std::string, printing_test::SheetCell> exported(backoffice::WorkPanel& panel, const std::string& prefix) {
        const std::string workbook = home_ + "/panel.xlsx";
        std::filesystem::remove(workbook);
        common::set_export_file_chooser(
            [&](QWidget*, const std::string&) -> std::optional<std::string> { return workbook; });
        child<QPushButton>(panel, prefix + "超级按钮2")->click();
        common::set_export_file_chooser({});
        return printing_test::read_sheet(workbook);
    }

    std::string pdf_;
    testsupport::EnvSetting printer_{"RETAIL_PRINTER"};
};

// A column hidden from the user shows through nothing the panel gives:
// not its total label, not the printed subtitle, not the print, not the
// workbook; the other column's total stays.
TEST_F(PanelPrintTest, NoFigureOfAHiddenColumnIsShownPrintedOrExported) {
    ASSERT_TRUE(db().begin());
    insert_header("销售订货", "销售订货单编号", "DH1", "2026-03-02", "客户名称", "老王");
    insert_line("销售订货明细", "销售订货单编号", "DH1", "苹果", "2", "7.25");
    insert_line("销售订货明细", "销售订货单编号", "DH1", "葡萄", "3", "3.5");
    ASSERT_TRUE(db().commit());
    add_purchase_lines(4);
    struct Case {
        bool sales;
        const char* hidden;        // "" none
        const char* quantity;      // the labels
        const char* amount;
        const char* subtitle;
        const char* printed_total; // "" none
        std::vector<const char*> absent; // from the PDF and the workbook
    };
    const Case cases[] = {
        {true, "", "5", "10.75", "销售日期：2026-03-01-2026-03-31-销售总额：10.75", "销售总额：10.75", {}},
        {true, "金额", "5", "", "销售日期：2026-03-01-2026-03-31", "", {"10.75", "7.25", "销售总额"}},
        {false, "数量", "", "10", "进货日期：2026-03-01-2026-03-31", "", {"进货总量", "4.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sales ? "sales" : "purchase") + " hidden " + c.hidden);
        ASSERT_TRUE(common::db_delete(db(), "system_col_limit"));
        common::refresh_configuration();
        if (*c.hidden) hide_column(c.hidden);
        const backoffice::PanelConstants& constants =
            c.sales ? backoffice::sales_panel() : backoffice::purchase_panel();
        backoffice::WorkPanel panel(constants, db());
        panel.show();
        queried(panel);
        child<QPushButton>(panel, constants.prefix + "超级按钮1")->click();
        EXPECT_EQ(child<QLabel>(panel, constants.totals_prefix + "数量标签1")->text().toStdString(), c.quantity);
        EXPECT_EQ(child<QLabel>(panel, constants.totals_prefix + "金额标签1")->text().toStdString(), c.amount);

        std::filesystem::remove(pdf_);
        print(panel, constants.prefix);
        EXPECT_EQ(common::print_query_request().subtitle, c.subtitle);
        const std::string text = testsupport::pdftotext(pdf_);
        EXPECT_NE(text.find("2026-03-01-2026-03-31"), std::string::npos) << text;
        if (*c.printed_total) {
            EXPECT_NE(text.find(c.printed_total), std::string::npos) << text;
        }
        const auto sheet = exported(panel, constants.prefix);
        ASSERT_FALSE(sheet.empty());
        for (const char* absent : c.absent) {
            EXPECT_EQ(text.find(absent), std::string::npos) << absent;
            for (const auto& [where, cell] : sheet) {
                EXPECT_NE(cell.value, absent) << where;
                if (*c.hidden) {
                    EXPECT_NE(cell.value, c.hidden) << where;
                }
            }
        }
    }
}

// 导出 writes every row of the query into the workbook, not the page on
// screen, in the list's order.
TEST_F(PanelPrintTest, TheExportHoldsTheWholeQuery) {
    add_purchase_lines(150);
    add_purchase_lines(3, "FEB", "2026-02-10", "二月");
    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.show();
    queried(panel);
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    ASSERT_EQ(panel.list().row_count(), 100);
    const auto sheet = exported(panel, "进货_");
    // The workbook's column of 商品名称 ("C", "AB") and its last row.
    std::string name_column;
    int rows = 0;
    for (const auto& [where, cell] : sheet) {
        const std::size_t digits = where.find_first_of("0123456789");
        const int row = std::stoi(where.substr(digits));
        if (cell.value == "商品名称" && row == 1) name_column = where.substr(0, digits);
        rows = std::max(rows, row);
    }
    ASSERT_FALSE(name_column.empty());
    EXPECT_EQ(rows, 151);   // the titles and 150 rows
    EXPECT_EQ(sheet.at(name_column + "2").value, "商品149");
    EXPECT_EQ(sheet.at(name_column + "151").value, "商品0");
    for (const auto& [where, cell] : sheet) EXPECT_EQ(cell.value.find("二月"), std::string::npos) << where;
}

// A long print holds the program while its pages are laid out and painted:
// the busy sign is on the screen while each page is painted, printed or
// previewed, and gone once the print is over.
TEST_F(PanelPrintTest, TheBusySignIsOnScreenWhileEveryPageIsPainted) {
    add_purchase_lines(150);
    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.show();
    queried(panel);
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "print");
        ASSERT_TRUE(platform::files::ini_write(common::print_settings_file(), common::print_settings_section,
                                               "PrintBefView", preview ? "1" : "0"));
        int pages = 0, signed_pages = 0;
        common::set_report_page_watcher([&] {
            ++pages;
            const platform::ui::BusyPopup* sign = platform::ui::busy_popup();
            if (sign && sign->isVisible()) ++signed_pages;
        });
        testsupport::when_modal<common::PrintQueryWindow>([&](common::PrintQueryWindow& window) {
            // The preview lays its pages out as it opens, and again when asked.
            if (preview)
                testsupport::when_modal<QPrintPreviewDialog>([](QPrintPreviewDialog& dialog) {
                    dialog.findChild<QPrintPreviewWidget*>()->updatePreview();
                    dialog.reject();
                });
            window.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
            window.accept();
        });
        child<QPushButton>(panel, "进货_超级按钮3")->click();
        common::set_report_page_watcher({});
        EXPECT_GT(pages, 0) << "the pages were painted";
        EXPECT_EQ(signed_pages, pages) << "the busy sign was on screen for every page";
        EXPECT_FALSE(platform::ui::busy_popup_open()) << "the sign is gone once the print is over";
    }
}

// 导出 offers a workbook named after the panel's report, with the time, in
// the program folder's export/, as the backup offers its file.
TEST_F(PanelPrintTest, TheExportOffersANamedWorkbookInTheExportFolder) {
    add_purchase_lines(3);
    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.show();
    queried(panel);
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    std::string offered = "<not asked>";
    common::set_export_file_chooser([&](QWidget*, const std::string& name) -> std::optional<std::string> {
        offered = name;
        return std::nullopt;
    });
    child<QPushButton>(panel, "进货_超级按钮2")->click();
    common::set_export_file_chooser({});
    const std::filesystem::path file(offered);
    EXPECT_EQ(file.parent_path(), std::filesystem::path(platform::ui::export_folder())) << offered;
    const std::string title = backoffice::purchase_panel().print_title;
    ASSERT_FALSE(title.empty());
    const std::string name = file.filename().string();
    ASSERT_EQ(name.rfind(title + "-", 0), 0u) << offered;
    EXPECT_TRUE(std::regex_match(name.substr(title.size()), std::regex(R"(-[0-9]{8}-[0-9]{6}\.xlsx)"))) << offered;
}

// The first print with no settings at all: 100 % in the orientation the
// window shows (纵向), a list wider than the paper going on across pages,
// the row numbers from 1000 on whole on the page, and a long 备注 cut with
// a mark, the same on the page as in the text layer.
TEST_F(PanelPrintTest, AFirstPrintIsAtFullSizePortraitWithWholeNumbersAndMarkedCuts) {
    add_purchase_lines(1005);
    const std::string remark = "备注" + [] {
        std::string s;
        for (int i = 0; i < 19; ++i) s += "ABCDEFGHIJ";
        return s;
    }() + "END";
    ASSERT_EQ(remark.size(), 6u + 190 + 3);
    ASSERT_TRUE(common::db_update(db(), "采购订货明细", common::sql_assign(db(), "采购订货明细", {{"备注", remark}}),
                                  common::sql_eq(db(), "商品名称", "商品0")));
    std::filesystem::remove(home_ + "/sysset.ini");

    backoffice::WorkPanel panel(backoffice::purchase_panel(), db());
    panel.show();
    queried(panel);
    child<QPushButton>(panel, "进货_超级按钮1")->click();
    EXPECT_EQ(print(panel, "进货_"), "纵向");

    double width = 0, height = 0;
    const std::vector<PdfWord> words = pdf_words(pdf_, &width, &height);
    ASSERT_FALSE(words.empty());
    EXPECT_LT(width, height) << "portrait";
    // 10 pt text: word boxes of about 11 pt, nothing shrunk.
    double smallest = 1e9;
    for (const PdfWord& word : words) smallest = std::min(smallest, word.y_max - word.y_min);
    EXPECT_GT(smallest, 9.5);
    const std::vector<std::string> pages = testsupport::pdf_pages(pdf_);
    // Wider than the paper: pages across, every page a band of the rows.
    EXPECT_GT(pages.size(), 1005u / 40);

    // The words of each line, left to right: no word runs into the next.
    std::map<std::pair<int, long>, std::vector<PdfWord>> lines;
    for (const PdfWord& word : words) lines[{word.page, std::lround(word.y_min)}].push_back(word);
    const double margin = 23 / 25.4 * 72;
    std::set<std::string> numbers;
    bool cut = false;
    for (auto& [where, line] : lines) {
        std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.x_min < b.x_min; });
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            EXPECT_LE(line[i].x_max, line[i + 1].x_min + 0.1) << line[i].text << " runs into " << line[i + 1].text;
        // A row's number starts its line, inside the left margin (23 mm).
        if (std::regex_match(line.front().text, std::regex("[0-9]+"))) {
            numbers.insert(line.front().text);
            EXPECT_GE(line.front().x_min, margin - 0.5) << line.front().text;
        }
        // The 193 characters of 备注 are cut and show it, on the page as in
        // the text layer: the start and the mark.
        for (const PdfWord& word : line)
            if (word.text.rfind("备注ABCDEFGHIJ", 0) == 0)
                cut = word.text.size() > 3 && word.text.substr(word.text.size() - 3) == "…";
    }
    for (const char* number : {"1", "999", "1000", "1004", "1005"}) EXPECT_EQ(numbers.count(number), 1u) << number;
    EXPECT_EQ(testsupport::pdftotext(pdf_).find("END"), std::string::npos);
    EXPECT_TRUE(cut);
}

} // namespace
} // namespace common_windows_test
