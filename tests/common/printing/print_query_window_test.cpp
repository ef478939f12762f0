// The print-query window and the print settings dialogs, offscreen, over a
// program folder on a real database: what the window shows, the rights, a
// print to PDF read back as text, the preview, and the settings dialog's
// round trip through sysset.ini.
#include "common/report_print.h"
#include "common/ui/list_export_window.h"
#include "common/ui/print_query_window.h"
#include "common/ui/print_settings_dialog.h"
#include "platform/files/ini_file.h"
#include "platform/ui/core/list_model.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/common/ui/program_home.h"
#include "tests/support/env_setting.h"
#include "tests/support/pdf_text.h"
#include "xlsx_read.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace common_windows_test {
namespace {

using common::PrintVariant;

// Runs pdftotext in layout mode and returns what it writes to standard output. If popen fails the
// result is empty, so every later find fails the test instead of throwing. Standard error is
// discarded, so an unreadable PDF also just gives empty or partial text. The path goes inside
// single quotes and must not contain one.
std::string pdf_text(const std::string& pdf) {
    std::string text;
    if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return text;
}

// Sets up a program folder with the default print template in cll/form_templet/Repfor, sends
// printing to a PDF under out/ through RETAIL_PRINTER, and makes 打印员, holding both rights, the
// current user. Every test then starts from the same two-row list_.
class PrintQueryTest : public ProgramHome {
protected:
    void SetUp() override {
        ProgramHome::SetUp();
        // If the base setup failed fatally, home_ may not be usable, so nothing more is written
        // into it.
        if (HasFatalFailure()) return;
        const std::filesystem::path templ = std::filesystem::path(home_) / "cll/form_templet/Repfor/wisemodel.grd";
        // std::ofstream does not create folders, so the template's folders are made first.
        std::filesystem::create_directories(templ.parent_path());
        std::ofstream(templ) << common::default_print_template();
        pdf_ = home_ + "/out/list.pdf";
        // The "PDF:" form of the setting makes a print write this file; the success message later
        // names the same path.
        printer_.set("PDF:" + pdf_);
        add_account("打印员", "1", "收银", "正常");
        set_rights("打印员", "是", "是");
        // The rights checks read the login written here, as the rights test shows by writing each
        // login before asking user_has_right.
        write_user("打印员");

        // The mark column and three data columns; only 数量 is numeric. The rows get marks 1 and 2
        // from row_count() + 1 at the time each is added.
        list_.add_column({"*", {}, 20, 0});
        list_.add_column({"商品编号", {}, 80, 0});
        list_.add_column({"商品名称", {}, 120, 0});
        list_.add_column({"数量", platform::ui::Alignment::Right, 60, platform::ui::numeric_kind});
        // Names without characters that PDF text extraction turns into
        // radicals (香, 日, 子 come back as their Kangxi forms).
        const char* rows[][3] = {{"0012", "苹果", "12.5"}, {"0013", "葡萄", "3"}};
        for (const auto& r : rows) {
            const int row = list_.add_row(std::to_string(list_.row_count() + 1));
            for (int c = 0; c < 3; ++c) list_.set_cell(row, c + 1, r[c]);
        }
    }

    // Sets the 打印 and 导出 fields of the login's system_password row. An ASSERT inside a void helper
    // only ends the helper, so the calling test goes on after a failure.
    void set_rights(const std::string& login, const std::string& print, const std::string& export_right) {
        ASSERT_TRUE(
            common::db_update(db(), "system_password",
                              common::sql_assign(db(), "system_password", {{"打印", print}, {"导出", export_right}}),
                              common::sql_eq(db(), "登陆名", login)));
    }
    void set_print_key(const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write(home_ + "/sysset.ini", "ReportPrintSet", key, value));
    }
    std::string print_key(const std::string& key) {
        return platform::files::ini_read(home_ + "/sysset.ini", "ReportPrintSet", key, "<none>");
    }
    // The texts of the messages prompter_ recorded, in the order they were shown.
    std::vector<std::string> message_texts() {
        std::vector<std::string> out;
        for (const auto& shown : prompter_.messages()) out.push_back(shown.text);
        return out;
    }

    // The subtitle is one string; the window shows it whole in its own row of the preview table.
    common::PrintQueryRequest request() {
        common::PrintQueryRequest r;
        r.title = "进货明细表";
        r.subtitle = "进货日期：2026-1-1-2026-1-31-进货总量：15.50";
        r.list = &list_;
        return r;
    }

    // Finds a widget by object name among all descendants; a missing one is reported by its name
    // and null is returned.
    template <typename W> static W* child(QWidget& parent, const char* name) {
        W* widget = parent.findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // An empty string for a cell the table holds no item in.
    static std::string cell(QTableWidget* table, int row, int column) {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }

    platform::ui::ListModel list_;
    std::string pdf_;
    testsupport::EnvSetting printer_{"RETAIL_PRINTER"};
};

// PaperOrient 1 shows as 横向. The preview table's 5 rows are the title, the subtitle, the column
// titles and the two list rows, and its columns follow the list's: row 2 column 2 is 商品名称, row 3
// column 1 is 0012. The window is built with a template present, so it shows no message.
TEST_F(PrintQueryTest, TheWindowShowsTheFilledTemplate) {
    set_print_key("PaperOrient", "1");
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    window.show();
    EXPECT_EQ(child<QLabel>(window, "标签1")->text().toStdString(), "进货明细表");
    EXPECT_EQ(child<QComboBox>(window, "纸张方向")->currentText().toStdString(), "横向");
    QTableWidget* table = child<QTableWidget>(window, "模拟表格");
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(cell(table, 0, 0), "进货明细表");
    EXPECT_EQ(cell(table, 1, 0), "进货日期：2026-1-1-2026-1-31-进货总量：15.50");
    EXPECT_EQ(cell(table, 2, 2), "商品名称");
    EXPECT_EQ(cell(table, 3, 1), "0012");
    EXPECT_EQ(cell(table, 4, 2), "葡萄");
    EXPECT_GT(table->columnWidth(2), 0);
    EXPECT_TRUE(message_texts().empty());
    // Esc closes it, as it closes the other windows.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);

    // An orientation outside 0 and 1 shows 纵向.
    set_print_key("PaperOrient", "7");
    // A new window reads sysset.ini again, so the changed key applies to it.
    common::PrintQueryWindow second(request(), PrintVariant::backoffice);
    EXPECT_EQ(child<QComboBox>(second, "纸张方向")->currentIndex(), 0);
}

// With AutoAddLine on and PageNum set to 5, pressing 按钮3 still prints the whole list to the PDF
// and reports it. The text must hold the title, the subtitle's total, the column titles and every
// cell.
TEST_F(PrintQueryTest, PrintingWritesTheListToThePrinterAndSaysSo) {
    set_print_key("AutoAddLine", "1");
    set_print_key("PageNum", "5");
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    window.show();
    child<QPushButton>(window, "按钮3")->click();
    // The message's two lines are joined with CR LF.
    EXPECT_EQ(message_texts(), std::vector<std::string>{"表单打印成功！\r\nPDF 文件：" + pdf_});
    ASSERT_TRUE(std::filesystem::exists(pdf_));
    const std::string text = pdf_text(pdf_);
    for (const char* expected :
         {"进货明细表", "进货总量：15.50", "商品编号", "商品名称", "0012", "苹果", "12.5", "葡萄"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // The rows come in the list's order.
    EXPECT_LT(text.find("苹果"), text.find("葡萄"));
}

// The height in points of the lowest word box of a PDF and whether its
// pages are wider than high.
struct PdfShape {
    // Starts far above any real box so the first word always lowers it; with no word boxes it
    // stays 1e9.
    double smallest_word = 1e9;
    bool landscape = false;
};
// Reads pdftotext's -bbox output: only the first page's size is used, landscape when its width is
// greater than its height. Each word's height is yMax minus yMin, and the smallest is kept. The
// regexes are static, so they are built once for all calls.
PdfShape pdf_shape(const std::string& pdf) {
    PdfShape shape;
    const std::string boxes = testsupport::pdftotext(pdf, "-bbox");
    static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    static const std::regex word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">)re");
    std::smatch m;
    if (std::regex_search(boxes, m, page)) shape.landscape = std::stod(m[1]) > std::stod(m[2]);
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        shape.smallest_word = std::min(shape.smallest_word, std::stod((*it)[2]) - std::stod((*it)[1]));
    return shape;
}

// A list of 23 columns, each 32 mm wide on paper and filled, is printed
// whole under each scale setting: every column title is on a page, each
// page carries the title, the subtitle and the titles of its own columns
// with their cells; the row numbers come again on each page across; fitting
// to the paper turns it to landscape and keeps the text readable, while
// 100 % prints at full size in the orientation chosen, on any paper.
TEST_F(PrintQueryTest, EveryColumnOfAWideListIsPrintedWithTheTitleOnEveryPage) {
    // 23 columns each 80 wide, cells like "R1-C01-ABCDEFGHIJ" of 17 characters. Numbers are padded
    // to two digits so that "COL1" is never found inside "COL10" to "COL19".
    platform::ui::ListModel wide;
    wide.add_column({"*", {}, 20, 0});
    for (int c = 1; c <= 23; ++c)
        wide.add_column({"COL" + std::string(c < 10 ? "0" : "") + std::to_string(c), {}, 80, 0});
    for (int r = 1; r <= 3; ++r) {
        const int row = wide.add_row(std::to_string(r));
        for (int c = 1; c <= 23; ++c)
            wide.set_cell(row, c,
                          "R" + std::to_string(r) + "-C" + (c < 10 ? "0" : "") + std::to_string(c) + "-ABCDEFGHIJ");
    }
    common::PrintQueryRequest wide_request;
    wide_request.title = "销售明细表";
    wide_request.subtitle = "合计：1234.50";
    wide_request.list = &wide;

    // scale and paper are the strings stored as PrintScale and PaperType; orientation is the index
    // set in the window's 纸张方向 box, 1 being 横向. landscape is the expected page shape, across
    // whether more than one page is expected.
    struct Case {
        const char* scale;
        int orientation;
        bool landscape;
        bool across;
        const char* paper = "0";
    };
    const Case cases[] = {
        {"0", 0, false, true},   // 100 %, as the settings dialog stores it: full size, portrait as chosen
        {"0", 0, false, true, "1010"}, // the same on a custom A5 paper
        {"-1", 0, true, true},   // fit: landscape at the readable minimum, still across
        {"-2", 0, true, true},   // shrink when wider: as fit
        {"0", 1, true, true},    // landscape chosen in the window
        {"20", 0, false, false}, // a percentage the user set is kept: all on one page across
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale + " orientation " + std::to_string(c.orientation) + " paper " +
                     c.paper);
        // Each case starts with no PDF and no messages, so what is checked is only this case's
        // print.
        std::filesystem::remove(pdf_);
        prompter_.clear();
        set_print_key("PrintScale", c.scale);
        set_print_key("PaperType", c.paper);
        common::PrintQueryWindow window(wide_request, PrintVariant::backoffice);
        // The orientation is set in the window after it is built, and the print follows the
        // window's choice.
        child<QComboBox>(window, "纸张方向")->setCurrentIndex(c.orientation);
        child<QPushButton>(window, "按钮3")->click();
        ASSERT_EQ(message_texts(), std::vector<std::string>{"表单打印成功！\r\nPDF 文件：" + pdf_});

        // One text per page of the PDF.
        const std::vector<std::string> pages = testsupport::pdf_pages(pdf_);
        ASSERT_FALSE(pages.empty());
        // More than one page means the columns were split across pages; only the 20 % case must
        // keep them all on one.
        EXPECT_EQ(pages.size() > 1, c.across) << pages.size();
        std::set<std::string> printed;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const std::string& page = pages[p];
            EXPECT_NE(page.find("销售明细表"), std::string::npos) << "page " << p + 1 << "\n" << page;
            EXPECT_NE(page.find("合计：1234.50"), std::string::npos) << "page " << p + 1;
            int on_page = 0;
            for (int col = 1; col <= 23; ++col) {
                const std::string number = std::string(col < 10 ? "0" : "") + std::to_string(col);
                // Columns not titled on this page are skipped; printed gathers columns over all
                // pages, so 23 at the end means every title was printed somewhere.
                if (page.find("COL" + number) == std::string::npos) continue;
                ++on_page;
                printed.insert(number);
                // A column's cells are on the page of its title.
                EXPECT_NE(page.find("R3-C" + number), std::string::npos) << "page " << p + 1 << " column " << number;
            }
            EXPECT_GT(on_page, 0) << "page " << p + 1;
            // The row numbers and their column title start every page.
            EXPECT_NE(page.find('*'), std::string::npos) << "page " << p + 1;
        }
        EXPECT_EQ(printed.size(), 23u);

        const PdfShape shape = pdf_shape(pdf_);
        EXPECT_EQ(shape.landscape, c.landscape);
        // Word boxes hold ascent and descent: 6 pt text makes boxes of about
        // 7, the template's 10 pt at full size about 11.
        if (std::string(c.scale) == "0") {
            EXPECT_GT(shape.smallest_word, 9.5);
        } else if (std::string(c.scale) != "20") {
            EXPECT_GE(shape.smallest_word, 6.0);
        }
    }
}

// Over a list wider than the window, the title rows read centred over the
// columns in view when it opens, not over all of them far to the right.
TEST_F(PrintQueryTest, TheTitleRowsOfAWideListAreInViewWhenTheWindowOpens) {
    // 23 columns of 80 plus the mark column make the list wider than the window; the ASSERT first
    // makes sure of that, or the checks below would prove nothing.
    platform::ui::ListModel wide;
    wide.add_column({"*", {}, 20, 0});
    for (int c = 1; c <= 23; ++c) wide.add_column({"COL" + std::to_string(c), {}, 80, 0});
    wide.set_cell(wide.add_row("1"), 1, "x");
    common::PrintQueryRequest wide_request;
    wide_request.title = "销售明细表";
    wide_request.subtitle = "合计：1234.50";
    wide_request.list = &wide;
    common::PrintQueryWindow window(wide_request, PrintVariant::backoffice);
    window.show();
    QTableWidget* table = child<QTableWidget>(window, "模拟表格");
    ASSERT_GT(table->horizontalHeader()->length(), table->viewport()->width());
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(table, row, 0), row == 0 ? "销售明细表" : "合计：1234.50");
        // The title and subtitle sit in column 0. A width above column 0's shows the cell spreads
        // over further columns; a right edge inside the viewport shows it was not centred over the
        // list's full width.
        const QRect shown = table->visualRect(table->model()->index(row, 0));
        EXPECT_GT(shown.width(), table->columnWidth(0));
        EXPECT_LE(shown.right(), table->viewport()->width());
    }
}

// A document's lines as its window lists them, 22 columns at the screen's
// widths for 5 rows: shrunk when wider (如超宽则压缩到纸宽) the list fits
// the width of one page (landscape, each column as wide as what it holds),
// its text readable; printed with the settings untouched (100 %) it comes
// at full size on the portrait paper the window shows, across pages. Every
// column and cell is printed either way.
TEST_F(PrintQueryTest, ADocumentsListOfTwentyTwoColumnsFitsOnePageWidthOnlyWhenAsked) {
    // The mark column and 22 data columns with different widths, as a document's line list has
    // them on screen.
    const std::pair<const char*, int> columns[] = {
        {"*", 20},        {"商品编号", 80}, {"商品名称", 150}, {"条形码", 110},  {"数量", 70}, {"单位", 60},
        {"包装规格", 80}, {"产品批号", 80}, {"生产日期", 90},  {"有效期至", 90}, {"单价", 70}, {"其他", 60},
        {"金额", 80},     {"备注", 120},    {"分仓", 80},      {"颜色", 70},     {"尺码", 70}, {"折扣", 60},
        {"原价", 70},     {"产地", 80},     {"品牌", 80},      {"型号", 80},     {"等级", 60}};
    platform::ui::ListModel lines;
    for (const auto& [title, width] : columns) lines.add_column({title, {}, width, 0});
    for (int r = 1; r <= 5; ++r) {
        const int row = lines.add_row(std::to_string(r));
        // Each cell reads V, the row, then the column in two digits, e.g. "V403" for the fourth
        // row's third column, so every cell is unique in the text.
        for (int c = 1; c < lines.column_count(); ++c)
            lines.set_cell(row, c, "V" + std::to_string(r) + (c < 10 ? "0" : "") + std::to_string(c));
    }
    ASSERT_EQ(lines.column_count(), 23);   // 22 and the row numbers
    common::PrintQueryRequest document;
    document.title = "销售送货-SH1";
    document.subtitle = "送货日期：2026-1-1-送货总额：53.00";
    document.list = &lines;

    // "-2" is shrink when wider. The empty string removes sysset.ini altogether, so the print runs
    // with no settings at all and must come out at 100 %.
    for (const char* scale : {"-2", ""}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        if (*scale) set_print_key("PrintScale", scale);
        else std::filesystem::remove(home_ + "/sysset.ini");
        std::filesystem::remove(pdf_);
        prompter_.clear();
        // The saleslib variant, which a document's window uses.
        common::PrintQueryWindow window(document, PrintVariant::saleslib);
        child<QPushButton>(window, "按钮3")->click();
        ASSERT_EQ(message_texts(), std::vector<std::string>{"表单打印成功！\r\nPDF 文件：" + pdf_});
        const std::vector<std::string> pages = testsupport::pdf_pages(pdf_);
        std::string all;
        for (const std::string& page : pages) all += page;
        // Exactly one page when shrinking, more than one without settings.
        EXPECT_EQ(pages.size() == 1, *scale != 0) << pages.size();
        for (int c = 1; c < lines.column_count(); ++c) {
            // Titles and cells are read back from the model, so the expected strings are the ones
            // set; row index 4 is the last of the five rows.
            EXPECT_NE(all.find(lines.column_title(c)), std::string::npos) << lines.column_title(c);
            EXPECT_NE(all.find(lines.cell(4, c)), std::string::npos) << lines.cell(4, c);
        }
        const PdfShape shape = pdf_shape(pdf_);
        EXPECT_EQ(shape.landscape, *scale != 0);
        // 6.0 is the readable minimum for the shrunk list, 9.5 the full-size bound used in the
        // wide-list test.
        EXPECT_GE(shape.smallest_word, *scale ? 6.0 : 9.5);
    }
}

// A column hidden from the user (blank on screen) goes neither to paper
// nor into the workbook; the columns after it keep their places in order.
TEST_F(PrintQueryTest, AColumnHiddenFromTheUserIsNeitherPrintedNorExported) {
    // Two more columns at list indexes 4 and 5, filled for both fixture rows (indexes 0 and 1);
    // only 4 is then hidden.
    list_.add_column({"进价", platform::ui::Alignment::Right, 60, platform::ui::numeric_kind});
    list_.add_column({"单位", {}, 40, 0});
    for (int row = 0; row < list_.row_count(); ++row) {
        list_.set_cell(row, 4, row == 0 ? "7.77" : "8.88");
        list_.set_cell(row, 5, row == 0 ? "箱" : "盒");
    }
    list_.set_column_blanked(4, true);

    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    window.show();
    QTableWidget* table = child<QTableWidget>(window, "模拟表格");
    // In the preview the hidden column is gone and 单位 moves into its place in column 4.
    EXPECT_EQ(cell(table, 2, 4), "单位");
    EXPECT_EQ(cell(table, 3, 4), "箱");
    child<QPushButton>(window, "按钮3")->click();
    const std::string text = pdf_text(pdf_);
    EXPECT_NE(text.find("箱"), std::string::npos) << text;
    for (const char* hidden : {"进价", "7.77", "8.88"}) EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;

    const std::string workbook = home_ + "/hidden.xlsx";
    // The chooser answers with the workbook's path without asking. Setting it empty afterwards
    // brings the file dialog back, which the next test relies on.
    common::set_export_file_chooser(
        [&](QWidget*, const std::string&) -> std::optional<std::string> { return workbook; });
    child<QPushButton>(window, "按钮2")->click();
    common::set_export_file_chooser({});
    const auto sheet = printing_test::read_sheet(workbook);
    // The mark column is dropped and the hidden one skipped, so 单位 (list column 5) is D, right
    // after 数量 in C, and no E exists.
    EXPECT_EQ(sheet.at("D1").value, "单位");
    EXPECT_EQ(sheet.at("D2").value, "箱");
    EXPECT_EQ(sheet.count("E1"), 0u);
    // The whole sheet is searched, so the hidden title cannot have landed in some other cell.
    for (const auto& [where, found] : sheet) EXPECT_NE(found.value, "进价") << where;
}

// The save dialogs (the export's, the print-to-file's) speak Chinese and
// open in the program folder's export/, not the process's working folder.
TEST_F(PrintQueryTest, TheSaveDialogsSpeakChineseAndStartInTheExportFolder) {
    // An empty chooser makes the export open a real QFileDialog, which when_modal catches below.
    common::set_export_file_chooser({});
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    window.show();
    common::PrintSettingsDialog settings(PrintVariant::backoffice, {});
    settings.show();
    // 选择框2 is the print-to-file choice, as the refused-margin test shows; 按钮1 then asks for the
    // file's name.
    child<QCheckBox>(settings, "选择框2")->click();
    const struct {
        QPushButton* button;
        const char* title;
    } cases[] = {
        {child<QPushButton>(window, "按钮2"), "导出"},
        {child<QPushButton>(settings, "按钮1"), "请选择欲打印到文件名："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::map<std::string, std::string> seen;
        // when_modal runs the lambda on the next modal QFileDialog; it records the dialog's texts
        // and folder and rejects it, so click() returns. The file list header is read only if a
        // child named treeView exists; otherwise seen["column"] stays empty and that check fails.
        testsupport::when_modal<QFileDialog>([&](QFileDialog& dialog) {
            seen["title"] = dialog.windowTitle().toStdString();
            seen["folder"] = dialog.directory().canonicalPath().toStdString();
            seen["accept"] = dialog.labelText(QFileDialog::Accept).toStdString();
            seen["reject"] = dialog.labelText(QFileDialog::Reject).toStdString();
            seen["name"] = dialog.labelText(QFileDialog::FileName).toStdString();
            if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
                seen["column"] = files->model()->headerData(0, Qt::Horizontal).toString().toStdString();
            dialog.reject();
        });
        c.button->click();
        EXPECT_EQ(seen["title"], c.title);
        // Both sides are made canonical, so links in the temporary path do not make the folders
        // differ.
        EXPECT_EQ(seen["folder"], std::filesystem::canonical(home_ + "/export").string());
        EXPECT_EQ(seen["accept"], "保存");
        EXPECT_EQ(seen["reject"], "取消");
        EXPECT_EQ(seen["name"], "文件名(&N)：");
        EXPECT_EQ(seen["column"], "名称");
    }
    // Rejecting either dialog shows no message.
    EXPECT_TRUE(message_texts().empty());
}

// The window's own connection failing says so and opens nothing; the
// program that asked for the print goes on.
TEST_F(PrintQueryTest, AFailedConnectionOpensNoWindowAndEndsNothing) {
    // The connection settings are written so that connecting fails. ModalGuard records whether any
    // modal window was opened meanwhile.
    write_connection_settings(true);
    testsupport::ModalGuard guard;
    for (PrintVariant variant : {PrintVariant::backoffice, PrintVariant::saleslib}) {
        prompter_.clear();
        // Both variants give the same message, with "main" at its end, and return normally.
        common::open_print_query("进货明细表", "", list_, variant);
        EXPECT_EQ(message_texts(), std::vector<std::string>{"连接数据库服务器失败，请与管理员联系！main"});
    }
    EXPECT_FALSE(guard.opened());
    EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(PrintQueryTest, PrintToFileAndLineRangeFollowTheSettings) {
    // IsPrintIntoFile with a relative PrintFileName writes under the program folder, to
    // home_/reports/range.prn, and not to pdf_. RangeMode 2 with Begin 2 and End 0 leaves only the
    // second row, 葡萄; End 0 is what the dialog stores when 选择框3 is ticked.
    set_print_key("IsPrintIntoFile", "1");
    set_print_key("PrintFileName", "reports/range.prn");
    set_print_key("RangeMode", "2");
    set_print_key("Begin", "2");
    set_print_key("End", "0");
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    child<QPushButton>(window, "按钮3")->click();
    // The success message still reads "PDF 文件：" before the path, even for the .prn file.
    EXPECT_EQ(message_texts(), std::vector<std::string>{"表单打印成功！\r\nPDF 文件：" + home_ + "/reports/range.prn"});
    EXPECT_FALSE(std::filesystem::exists(pdf_));
    const std::string text = pdf_text(home_ + "/reports/range.prn");
    EXPECT_NE(text.find("葡萄"), std::string::npos) << text;
    EXPECT_EQ(text.find("苹果"), std::string::npos) << text;
}

// With PrintBefView on, pressing print opens a preview; rejecting it must show no success message
// and write no file.
TEST_F(PrintQueryTest, APreviewIsNotReportedAsAPrint) {
    set_print_key("PrintBefView", "1");
    bool previewed = false;
    testsupport::when_modal<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
        previewed = true;
        dialog.reject();
    });
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    child<QPushButton>(window, "按钮3")->click();
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(message_texts().empty());
    EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(PrintQueryTest, AFailedPrintSaysWhy) {
    // blocker is a plain file, so a path that treats it as a folder cannot be written. rfind at 0
    // checks that the message starts with the fixed text, the reason following it.
    std::ofstream(home_ + "/blocker") << "a file, not a folder";
    printer_.set("PDF:" + home_ + "/blocker/list.pdf");
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    child<QPushButton>(window, "按钮3")->click();
    const std::vector<std::string> shown = message_texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("表单打印失败！错误：\r\n", 0), 0u) << shown[0];
}

// The missing template is reported while the window is built, before any show, yet the list's
// first row is still in the preview table at row 3.
TEST_F(PrintQueryTest, AMissingTemplateIsReportedAndTheListStillPrints) {
    std::filesystem::remove(home_ + "/cll/form_templet/Repfor/wisemodel.grd");
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    const std::vector<std::string> shown = message_texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("打印模板文件不存在"), std::string::npos);
    QTableWidget* table = child<QTableWidget>(window, "模拟表格");
    EXPECT_EQ(cell(table, 3, 2), "苹果");
}

// 店长 has the 管理员 role; 甲 has 打印 否 and an empty 导出; 乙's role 采购 gets 打印 是 and 导出 否 from a guize
// row. The cases show varentis in any case holding both rights in backoffice and none in saleslib,
// though no account is made for it; an unknown login has none; 乙 may print in saleslib but not in
// backoffice.
TEST_F(PrintQueryTest, RightsFollowTheAccountTheRoleAndTheVariant) {
    add_account("店长", "1", "管理员");
    add_account("甲", "1", "收银");
    add_account("乙", "1", "采购");
    set_rights("甲", "否", "");
    ASSERT_TRUE(common::db_insert(
        db(), "guize", common::sql_values(db(), "guize", {{"角色策略", "采购"}, {"打印", "是"}, {"导出", "否"}})));
    struct Case {
        const char* login;
        const char* right;
        bool backoffice;
        bool saleslib;
    };
    const Case cases[] = {
        {"打印员", "打印", true, true},    {"打印员", "导出", true, true},    {"店长", "打印", true, true},
        {"varentis", "导出", true, false}, {"VARENTIS", "打印", true, false}, {"甲", "打印", false, false},
        {"乙", "打印", false, true},       {"乙", "导出", false, false},      {"无此人", "打印", false, false},
    };
    for (const Case& c : cases) {
        write_user(c.login);
        EXPECT_EQ(common::user_has_right(db(), c.right, PrintVariant::backoffice), c.backoffice) << c.login << c.right;
        EXPECT_EQ(common::user_has_right(db(), c.right, PrintVariant::saleslib), c.saleslib) << c.login << c.right;
    }

    write_user("甲");
    // With both rights refused, each button shows its own refusal in the order pressed and nothing
    // is printed. A backoffice message is not shown on top.
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    child<QPushButton>(window, "按钮3")->click();
    child<QPushButton>(window, "按钮2")->click();
    EXPECT_EQ(message_texts(),
              (std::vector<std::string>{"无打印权限，请咨询网络管理员！", "无导出权限，请咨询网络管理员！"}));
    EXPECT_FALSE(std::filesystem::exists(pdf_));
    EXPECT_FALSE(prompter_.messages().front().topmost);
}

TEST_F(PrintQueryTest, TheSalesLibrarysWindowSaysItsMessagesOnTop) {
    set_print_key("PrintBefView", "1");
    testsupport::when_modal<QPrintPreviewDialog>([](QPrintPreviewDialog& dialog) { dialog.reject(); });
    common::PrintQueryWindow window(request(), PrintVariant::saleslib);
    // The please-wait window of the filling is gone and 关闭 works again.
    EXPECT_TRUE(child<QPushButton>(window, "按钮1")->isEnabled());
    // A preview that is rejected shows no message.
    child<QPushButton>(window, "按钮3")->click();
    EXPECT_TRUE(message_texts().empty());

    // The setting is read again on each press, so turning preview off on the open window makes the
    // next press print. In saleslib the success message is shown on top.
    set_print_key("PrintBefView", "0");
    child<QPushButton>(window, "按钮3")->click();
    ASSERT_EQ(message_texts(), std::vector<std::string>{"表单打印成功！\r\nPDF 文件：" + pdf_});
    EXPECT_TRUE(prompter_.messages().front().topmost);
}

// ---- export ---------------------------------------------------------------------------------

class ExportTest : public PrintQueryTest {
protected:
    // Every export in these tests asks this chooser, which counts the calls and returns answer_;
    // an empty answer_ acts as a cancel.
    void SetUp() override {
        PrintQueryTest::SetUp();
        common::set_export_file_chooser([this](QWidget*, const std::string&) -> std::optional<std::string> {
            ++asked_;
            return answer_;
        });
    }
    std::optional<std::string> answer_;
    int asked_ = 0;
};

TEST_F(ExportTest, ThePrintQueryWindowExportsTheListAsAWorkbook) {
    answer_ = home_ + "/export.xlsx";
    common::PrintQueryWindow window(request(), PrintVariant::backoffice);
    child<QPushButton>(window, "按钮2")->click();
    // The message names the file chosen.
    EXPECT_EQ(message_texts(), std::vector<std::string>{"导出完毕！\r\n文件：" + *answer_});
    const auto sheet = printing_test::read_sheet(*answer_);
    EXPECT_EQ(sheet.at("A1").value, "商品编号");
    EXPECT_EQ(sheet.at("A2").type, "s");
    EXPECT_EQ(sheet.at("A2").value, "0012");
    // C holds 数量, the numeric column, so 12.5 is a number while 0012 in A stays a string.
    EXPECT_EQ(sheet.at("C2").type, "n");
    EXPECT_EQ(sheet.at("C2").value, "12.5");
    EXPECT_EQ(sheet.at("B3").value, "葡萄");
}

TEST_F(ExportTest, PanelExportsCheckTheRightAndWriteTitlesForAnEmptyList) {
    answer_ = home_ + "/panel.xlsx";
    // The login is written before its account exists. The right is checked before any file is
    // asked for, so asked_ stays 0 and no file is made.
    write_user("甲");
    add_account("甲", "1", "收银");
    common::export_panel_to_excel(db(), list_);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"无导出权限，请咨询网络管理员！"});
    EXPECT_EQ(asked_, 0);
    EXPECT_FALSE(std::filesystem::exists(*answer_));

    prompter_.clear();
    write_user("打印员");
    list_.clear_rows();
    common::export_panel_to_excel(db(), list_);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"导出完毕！\r\n文件：" + *answer_});
    // Three cells: the titles A1 to C1, with the rows cleared.
    EXPECT_EQ(printing_test::read_sheet(*answer_).size(), 3u);
}

TEST_F(ExportTest, CancelNoColumnsAndAnUnwritableFile) {
    // answer_ is still empty here, so the chooser cancels and nothing is shown.
    common::export_panel_to_excel(db(), list_);   // cancelled: nothing
    EXPECT_TRUE(message_texts().empty());

    platform::ui::ListModel marks_only;
    marks_only.add_column({"*", {}, 20, 0});
    marks_only.add_row("1");
    answer_ = home_ + "/marks.xlsx";
    // A list holding only the mark column has nothing to export: no message and no file.
    common::export_panel_to_excel(db(), marks_only);
    EXPECT_TRUE(message_texts().empty());
    EXPECT_FALSE(std::filesystem::exists(*answer_));

    answer_ = home_ + "/no/such/folder/list.xlsx";
    // The folders do not exist; one message beginning 导出失败！ is shown.
    common::export_panel_to_excel(db(), list_);
    const std::vector<std::string> shown = message_texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("导出失败！", 0), 0u) << shown[0];
}

// ---- the print settings dialog --------------------------------------------------------

TEST_F(PrintQueryTest, ConfirmingWithoutChangesWritesEveryKeyAgain) {
    // Nothing is set yet, so the dialog shows its defaults: margin 23, 选择框3 ticked, 编辑框1 off.
    // Accepting writes all 21 keys, the unchanged defaults among them, and closes the dialog as
    // Accepted.
    common::PrintSettingsDialog dialog(PrintVariant::backoffice, {});
    dialog.show();
    EXPECT_EQ(child<QLineEdit>(dialog, "编辑框2")->text().toStdString(), "23");
    EXPECT_TRUE(child<QCheckBox>(dialog, "选择框3")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(dialog, "编辑框1")->isEnabled());
    child<QPushButton>(dialog, "按钮2")->click();
    EXPECT_EQ(message_texts(), std::vector<std::string>{"报表单据打印设置完成！谢谢！"});
    EXPECT_EQ(platform::files::ini_keys(home_ + "/sysset.ini", "ReportPrintSet").size(), 21u);
    EXPECT_EQ(print_key("TopMargin"), "23");
    EXPECT_EQ(print_key("RightMargin"), "23");
    EXPECT_EQ(print_key("End"), "0");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The stored custom paper is named on the 自定义 entry and chosen when the
// custom paper dialog opens; Esc closes either dialog as 取消 does.
TEST_F(PrintQueryTest, AStoredCustomPaperIsShownChosenAndKept) {
    // The chosen custom paper outlives a dialog, so it is cleared at the start and the end and no
    // test sees another's choice.
    common::set_chosen_custom_paper("");
    set_print_key("PaperType", "1008");
    common::PrintSettingsDialog dialog(PrintVariant::backoffice, {});
    dialog.show();
    // The stored code is named on the 自定义 entry with its size.
    EXPECT_EQ(child<QComboBox>(dialog, "组合框1")->currentText().toStdString(), "自定义（1008: 210x297）");
    std::string chosen;
    testsupport::when_modal<common::CustomPaperDialog>([&](common::CustomPaperDialog& custom) {
        chosen = child<QComboBox>(custom, "组合框1")->currentText().toStdString();
        QTest::keyClick(&custom, Qt::Key_Escape);
    });
    // Calling this on the custom entry opens CustomPaperDialog, which must have 1008 chosen; Esc
    // closes it and the code stays 1008.
    dialog.on_paper_type_changed(common::custom_paper_entry);
    EXPECT_EQ(chosen, "1008: 210x297");
    EXPECT_EQ(dialog.paper_entry_number(common::custom_paper_entry), 1008);
    // Index 1 of 组合框2 is stored as PaperOrient 1.
    child<QComboBox>(dialog, "组合框2")->setCurrentIndex(1);
    child<QPushButton>(dialog, "按钮2")->click();
    EXPECT_EQ(print_key("PaperType"), "1008");
    EXPECT_EQ(print_key("PaperOrient"), "1");

    // Esc closes the settings dialog and stores nothing.
    common::PrintSettingsDialog again(PrintVariant::backoffice, {});
    again.show();
    child<QComboBox>(again, "组合框2")->setCurrentIndex(0);
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(print_key("PaperOrient"), "1");
    common::set_chosen_custom_paper("");
}

// On the first opening, with no paper chosen, OK (按钮1) starts disabled and 按钮3 cancels, leaving
// code 0. Next, the entry whose item data is 1010 is chosen from the 114 and confirmed. A third,
// cancelled opening keeps 1010, which accepting then stores.
TEST_F(PrintQueryTest, ChoosingCustomPaperTakesTheDialogsCode) {
    common::set_chosen_custom_paper("");
    common::PrintSettingsDialog dialog(PrintVariant::backoffice, {});
    dialog.show();
    QComboBox* paper = child<QComboBox>(dialog, "组合框1");

    // Cancelled the first time: no code, 0.
    bool ok_was_off = false;
    testsupport::when_modal<common::CustomPaperDialog>([&](common::CustomPaperDialog& custom) {
        ok_was_off = !child<QPushButton>(custom, "按钮1")->isEnabled();
        child<QPushButton>(custom, "按钮3")->click();
    });
    paper->setCurrentIndex(common::custom_paper_entry);
    dialog.on_paper_type_changed(common::custom_paper_entry);
    EXPECT_TRUE(ok_was_off);
    EXPECT_EQ(dialog.paper_entry_number(common::custom_paper_entry), 0);

    // Chosen: 1010.
    testsupport::when_modal<common::CustomPaperDialog>([&](common::CustomPaperDialog& custom) {
        QComboBox* list = child<QComboBox>(custom, "组合框1");
        EXPECT_EQ(list->count(), 114);
        list->setCurrentIndex(list->findData(1010));
        child<QPushButton>(custom, "按钮1")->click();
    });
    dialog.on_paper_type_changed(common::custom_paper_entry);
    EXPECT_EQ(dialog.paper_entry_number(common::custom_paper_entry), 1010);

    // Cancelled again: the previous code stays.
    testsupport::when_modal<common::CustomPaperDialog>(
        [&](common::CustomPaperDialog& custom) { child<QPushButton>(custom, "按钮3")->click(); });
    dialog.on_paper_type_changed(common::custom_paper_entry);
    child<QPushButton>(dialog, "按钮2")->click();
    EXPECT_EQ(print_key("PaperType"), "1010");
    common::set_chosen_custom_paper("");
}

// With RangeMode 1 and End 7 the end box shows 7 and is on. Ticking 选择框3 empties and disables it;
// unticking brings 7 back, so the dialog keeps the value while it is hidden. 单选框6 labels the range
// in rows, 单选框4 in pages, and disables 编辑框7 and the end box.
TEST_F(PrintQueryTest, RangeAndEndControlsFollowTheChoices) {
    set_print_key("RangeMode", "1");
    set_print_key("End", "7");
    common::PrintSettingsDialog dialog(PrintVariant::backoffice, {});
    dialog.show();
    QLineEdit* end = child<QLineEdit>(dialog, "编辑框8");
    QCheckBox* to_end = child<QCheckBox>(dialog, "选择框3");
    EXPECT_EQ(end->text().toStdString(), "7");
    EXPECT_TRUE(end->isEnabled());
    to_end->click();
    EXPECT_TRUE(end->text().isEmpty());
    EXPECT_FALSE(end->isEnabled());
    to_end->click();
    EXPECT_EQ(end->text().toStdString(), "7");

    child<QRadioButton>(dialog, "单选框6")->click();
    EXPECT_EQ(child<QLabel>(dialog, "标签9")->text().toStdString(), "起始行号：");
    EXPECT_EQ(child<QLabel>(dialog, "标签10")->text().toStdString(), "结束行号：");
    child<QRadioButton>(dialog, "单选框4")->click();
    EXPECT_EQ(child<QLabel>(dialog, "标签9")->text().toStdString(), "起始页号：");
    EXPECT_FALSE(child<QLineEdit>(dialog, "编辑框7")->isEnabled());
    EXPECT_FALSE(end->isEnabled());

    // 单选框1 turns 编辑框6 off and 单选框3 turns it on again.
    child<QRadioButton>(dialog, "单选框1")->click();
    EXPECT_FALSE(child<QLineEdit>(dialog, "编辑框6")->isEnabled());
    child<QRadioButton>(dialog, "单选框3")->click();
    EXPECT_TRUE(child<QLineEdit>(dialog, "编辑框6")->isEnabled());
}

// A non-numeric left margin is refused with a message, nothing is written and the dialog stays
// open. With a valid margin, ticking print to file with no file name given is refused too, and
// LeftMargin is still absent: no key is written until every check passes.
TEST_F(PrintQueryTest, ABadMarginIsRefusedAndTheDialogStaysOpen) {
    common::PrintSettingsDialog dialog(PrintVariant::backoffice, {});
    dialog.show();
    child<QLineEdit>(dialog, "编辑框4")->setText("左");
    child<QPushButton>(dialog, "按钮2")->click();
    EXPECT_EQ(message_texts(), std::vector<std::string>{"左边距必须是数字！"});
    EXPECT_EQ(print_key("LeftMargin"), "<none>");
    EXPECT_TRUE(dialog.isVisible());

    prompter_.clear();
    child<QLineEdit>(dialog, "编辑框4")->setText("10");
    child<QCheckBox>(dialog, "选择框2")->click();
    child<QPushButton>(dialog, "按钮2")->click();
    EXPECT_EQ(message_texts(), std::vector<std::string>{"请请选择欲打印到文件名！"});
    EXPECT_EQ(print_key("LeftMargin"), "<none>");
}

} // namespace
} // namespace common_windows_test
