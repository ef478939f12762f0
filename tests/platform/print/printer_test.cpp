// The printer object: where a print goes for each printer setting, the
// fixed-pitch measure a receipt relies on, and real PDF files for a receipt
// and a form page.
#include "platform/print/printer.h"

#include "platform/files/ini_file.h"
#include "tests/support/env_setting.h"
#include "tests/support/pdf_text.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace platform::print;

using testsupport::EnvSetting;

using testsupport::whole_file;

// The width and height in points of each page of a PDF, in file order.
std::vector<std::pair<double, double>> page_sizes(const std::string& pdf) {
    std::vector<std::pair<double, double>> sizes;
    static const std::regex media(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), media); it != std::sregex_iterator(); ++it)
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sizes;
}

bool is_pdf(const std::string& path) {
    const std::string content = whole_file(path);
    return content.rfind("%PDF-", 0) == 0 && content.find("%%EOF") != std::string::npos;
}

class PrinterTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::qt_app();
        folder = testsupport::make_temp_folder();
        home.set(folder);
        printer_env.unset();
    }
    void TearDown() override { testsupport::remove_tree(folder); }

    std::string folder;
    EnvSetting home{"RETAIL_HOME"};
    EnvSetting printer_env{"RETAIL_PRINTER"};
};

TEST_F(PrinterTest, TheSettingNamesWhereAPrintGoes) {
    const struct {
        std::string setting, document, file;   // file relative to the program folder unless absolute
    } cases[] = {
        {"PDF:/tmp/receipt-target.pdf", "打印-JZ1", "/tmp/receipt-target.pdf"},
        {"PDF:out/r.pdf", "打印-JZ1", "out/r.pdf"},
        {"", "打印-JZ1", "print/打印-JZ1.pdf"},
        {"PDF:", "打印-JZ1", "print/打印-JZ1.pdf"},
        {"没有这台打印机", "打印-JZ1", "print/打印-JZ1.pdf"},
        {"", "a/b\\c", "print/a_b_c.pdf"},
        {"", "..", "print/print.pdf"},
        {"", "", "print/print.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting + " " + c.document);
        const PrintTarget target = resolve_print_target(c.setting, c.document);
        EXPECT_TRUE(target.to_file);
        EXPECT_EQ(target.file_path, c.file.front() == '/' ? c.file : folder + "/" + c.file);
    }
}

TEST_F(PrinterTest, TheEnvironmentWinsOverTheIniKey) {
    EXPECT_EQ(configured_printer(), "");
    ASSERT_TRUE(platform::files::ini_write(folder + "/sysset.ini", "print", "printer", "PDF:ini.pdf"));
    EXPECT_EQ(configured_printer(), "PDF:ini.pdf");
    printer_env.set("PDF:env.pdf");
    EXPECT_EQ(configured_printer(), "PDF:env.pdf");
    printer_env.set("");
    EXPECT_EQ(configured_printer(), "PDF:ini.pdf");
}

TEST_F(PrinterTest, TheOwnFontKeepsReceiptColumns) {
    // A receipt counts a Chinese character as two columns: on paper it must
    // be as wide as two ASCII characters, and W spaces as wide as W columns.
    Printer printer("PDF:" + folder + "/measure.pdf");
    const double one = printer.text_width("a");
    ASSERT_GT(one, 0);
    EXPECT_NEAR(printer.text_width("汉"), 2 * one, one * 0.02);
    EXPECT_NEAR(printer.text_width("收银机: 1"), 9 * one, one * 0.1);
    EXPECT_NEAR(printer.text_width(std::string(32, ' ')), 32 * one, one * 0.1);
    EXPECT_GT(printer.line_height(), 0);

    // A bigger title font measures wider; putting the own font back restores the measure.
    const PrintFont own = printer.font();
    printer.set_font({"宋体", 18, true});
    EXPECT_GT(printer.text_width("a"), one);
    printer.set_font(own);
    EXPECT_NEAR(printer.text_width("a"), one, one * 0.01);
}

TEST_F(PrinterTest, AReceiptBecomesANarrowPdf) {
    TextDocument receipt;
    receipt.document_name = "打印-JZ1";
    receipt.title = "城南便利店";
    receipt.title_font = {"宋体", 11, true};
    receipt.left_margin_mm = 2;
    receipt.top_margin_mm = 3;
    double previous_width = 0;
    for (int width : {24, 32, 40}) {
        SCOPED_TRACE(width);
        receipt.width = width;
        receipt.lines.assign(20, std::string(static_cast<std::size_t>(width), '-'));
        const std::string path = folder + "/receipt-" + std::to_string(width) + ".pdf";
        const PrintOutcome outcome = print_text_document(receipt, "PDF:" + path);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.file_path, path);
        ASSERT_TRUE(is_pdf(path));
        const auto pages = page_sizes(whole_file(path));
        ASSERT_EQ(pages.size(), 1u);
        // Roll paper: wider for a wider receipt, far narrower than A4 (595 pt),
        // and longer than wide for twenty lines.
        EXPECT_GT(pages[0].first, previous_width);
        EXPECT_LT(pages[0].first, 400);
        EXPECT_GT(pages[0].second, pages[0].first);
        previous_width = pages[0].first;
    }
}

TEST_F(PrinterTest, WithoutAPrinterTheReceiptLandsInThePrintFolder) {
    TextDocument receipt;
    receipt.document_name = "打印-JZ2";
    receipt.lines = {"收银机: 1", ""};
    const PrintOutcome outcome = print_text_document(receipt);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.file_path, folder + "/print/打印-JZ2.pdf");
    EXPECT_TRUE(is_pdf(outcome.file_path));

    // The same receipt printed again keeps the first one's file.
    const std::string first = whole_file(outcome.file_path);
    receipt.lines = {"收银机: 2", ""};
    const PrintOutcome again = print_text_document(receipt);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.file_path, folder + "/print/打印-JZ2 (2).pdf");
    EXPECT_EQ(whole_file(outcome.file_path), first);
    EXPECT_EQ(print_text_document(receipt).file_path, folder + "/print/打印-JZ2 (3).pdf");
}

TEST_F(PrinterTest, AFileThatCannotBeWrittenIsReported) {
    TextDocument receipt;
    receipt.lines = {"x"};
    const PrintOutcome outcome = print_text_document(receipt, "PDF:/proc/no-such-folder/r.pdf");
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_FALSE(std::filesystem::exists("/proc/no-such-folder/r.pdf"));
}

TEST_F(PrinterTest, AFormPageIsA4AndRunsOverPages) {
    FormPage page;
    page.document_name = "客户结帐-JZ1";
    page.title = "客户结帐";
    page.fields = {{"客户结帐单编号", "JZ1"}, {"状态", "已结帐"}, {"客户名称", "零售普通客户"}};
    page.columns = {"商品编号", "商品名称", "数量", "金额"};
    page.numeric = {false, false, true, true};
    page.rows.push_back({"A", "进口特级精选黑森林巧克力蛋糕礼盒装（很长的名字会被截断）", "1.5", "3.75"});
    const std::string one_page = folder + "/form-1.pdf";
    PrintOutcome outcome = print_form_page(page, "PDF:" + one_page);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_TRUE(is_pdf(one_page));
    auto pages = page_sizes(whole_file(one_page));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].first, 595, 1);
    EXPECT_NEAR(pages[0].second, 842, 1);

    for (int i = 0; i < 150; ++i) page.rows.push_back({"B" + std::to_string(i), "饼干", "2", "10"});
    const std::string long_form = folder + "/form-long.pdf";
    outcome = print_form_page(page, "PDF:" + long_form);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_GT(page_sizes(whole_file(long_form)).size(), 1u);
}

// Columns at given widths keep them while they fit; a table too wide for
// the paper even at the smallest size turns it to landscape and goes on
// across pages, whole columns to a page, each page with its column titles
// and every row.
TEST_F(PrinterTest, AFormTableAtGivenWidthsFitsOrGoesOnAcross) {
    FormPage page;
    page.document_name = "销售订货-DH1";
    page.title = "销售订货";
    page.fields = {{"客户名称", "城南五金"}};
    const auto add_columns = [&](int count, double width) {
        page.columns.clear();
        page.numeric.clear();
        page.widths.clear();
        for (int c = 0; c < count; ++c) {
            page.columns.push_back("列" + std::to_string(c + 10));
            page.numeric.push_back(c % 2 == 1);
            page.widths.push_back(width);
        }
        page.rows.clear();
        for (int r = 0; r < 3; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < count; ++c) row.push_back("R" + std::to_string(r) + "C" + std::to_string(c + 10));
            page.rows.push_back(row);
        }
    };

    // Four columns of 30 mm: one portrait page, nothing cut.
    add_columns(4, 300);
    const std::string narrow = folder + "/narrow.pdf";
    ASSERT_TRUE(print_form_page(page, "PDF:" + narrow).ok);
    auto sizes = page_sizes(whole_file(narrow));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].first, 595, 1);
    std::string text = testsupport::pdftotext(narrow);
    for (const char* cell : {"列13", "R0C10", "R2C13", "城南五金"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell << " in\n" << text;
    EXPECT_EQ(text.find("…"), std::string::npos) << text;

    // Twenty columns of 30 mm: landscape, and two pages across.
    add_columns(20, 300);
    const std::string wide = folder + "/wide.pdf";
    ASSERT_TRUE(print_form_page(page, "PDF:" + wide).ok);
    sizes = page_sizes(whole_file(wide));
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_NEAR(sizes[0].first, 842, 1);
    EXPECT_NEAR(sizes[0].second, 595, 1);
    const std::vector<std::string> pages = testsupport::pdf_pages(wide);
    ASSERT_EQ(pages.size(), 2u);
    for (int c = 10; c < 30; ++c) {
        const std::string title = "列" + std::to_string(c);
        const bool first = pages[0].find(title) != std::string::npos;
        const bool second = pages[1].find(title) != std::string::npos;
        EXPECT_NE(first, second) << title;   // on exactly one page
        const std::size_t on = first ? 0 : 1;
        for (int r = 0; r < 3; ++r) {
            const std::string cell = "R" + std::to_string(r) + "C" + std::to_string(c);
            EXPECT_NE(pages[on].find(cell), std::string::npos) << cell;
        }
    }
    EXPECT_NE(pages[0].find("列10"), std::string::npos);
    EXPECT_NE(pages[1].find("列29"), std::string::npos);
}

// A receipt (the fixed-pitch face, its title in a named one) and a form of
// several pages (bold titles, cut cells) read back from the PDF's text as
// printed: order numbers whole, and ideographs, not radicals of the same glyph.
TEST_F(PrinterTest, PrintedTextReadsBackAsPrinted) {
    TextDocument receipt;
    receipt.document_name = "打印-DH261213000013";
    receipt.title = "城南日用品7号店";
    receipt.title_font = {"宋体", 11, true};
    receipt.lines = {"单号：DH261213000013", "日期：2026-12-13", "车门 马民 子香 12.50", "合计：3.75"};
    const std::string receipt_pdf = folder + "/receipt.pdf";
    PrintOutcome outcome = print_text_document(receipt, "PDF:" + receipt_pdf);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    std::string text = testsupport::pdftotext(receipt_pdf);
    for (const char* expected : {"城南日用品7号店", "单号：DH261213000013", "日期：2026-12-13", "车门 马民 子香 12.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

    FormPage page;
    page.document_name = "销售出货-CH261213000013";
    page.title = "销售出货单";
    page.fields = {{"单据编号", "CH261213000013"}, {"日期", "2026-12-13"}, {"客户名称", "马民子"}};
    page.columns = {"商品编号", "商品名称", "数量", "金额"};
    page.numeric = {false, false, true, true};
    for (int i = 0; i < 80; ++i) page.rows.push_back({"SP" + std::to_string(1000 + i), "日用香皂", "2", "10.50"});
    const std::string form_pdf = folder + "/form.pdf";
    outcome = print_form_page(page, "PDF:" + form_pdf);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const std::vector<std::string> pages = testsupport::pdf_pages(form_pdf);
    ASSERT_GT(pages.size(), 1u);
    for (const std::string& one : pages) {
        EXPECT_NE(one.find("商品名称"), std::string::npos) << one;
        EXPECT_NE(one.find("日用香皂"), std::string::npos) << one;
    }
    text = testsupport::pdftotext(form_pdf);
    for (const char* expected : {"销售出货单", "CH261213000013", "2026-12-13", "马民子", "SP1000", "SP1079", "10.50"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

} // namespace
