// The form printer on real databases: the page of a stored customer
// checkout (its header fields and its lines), forms without lines, what it
// refuses, and the print through a ConnectionHandle.
#include "platform/print/form_print.h"

#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/env_setting.h"
#include "tests/support/prepared_content.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::print::form_page;
using platform::print::FormField;
using platform::print::FormPage;
using Values = std::vector<std::pair<std::string, std::string>>;

// Each test runs on its own database filled with the installed content; SetUp stops the test if
// filling returns an error text. db is declared after test_db, so the reference binds to a
// database that already exists.
class FormPrintTest : public testing::Test {
protected:
    testsupport::TestDatabase test_db;
    platform::db::Database& db = test_db.db();

    void SetUp() override {
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
    }

    // Builds one insert statement from column/value pairs: each column goes in brackets as given
    // and each value through db.literal, so {{"状态", "已结帐"}} on 客户结帐 yields insert into [客户结帐]
    // ([状态]) values (<literal of 已结帐>). A failed statement is reported with its text and the
    // database's error.
    void insert(const std::string& table, const Values& values) {
        std::string columns, literals;
        for (const auto& [column, value] : values) {
            columns += (columns.empty() ? "" : ",") + ("[" + column + "]");
            literals += (literals.empty() ? "" : ",") + db.literal(value);
        }
        const std::string statement = "insert into [" + table + "] (" + columns + ") values (" + literals + ")";
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }

    // A settled checkout of two lines, and a line of another checkout.
    void store_checkout() {
        // Amounts are stored as bare numbers such as "0" and "0.50"; the page is expected to show
        // them with two decimals.
        insert("客户结帐", {{"客户结帐单编号", "JZ240307000001"},
                            {"状态", "已结帐"},
                            {"客户编号", "LL000000"},
                            {"客户名称", "零售普通客户"},
                            {"结帐日期", "2024-03-07"},
                            {"应收帐款", "16.71"},
                            {"实收帐款", "16.00"},
                            {"应付帐款", "0"},
                            {"实付帐款", "0.50"},
                            {"结帐方式", "联合结帐"},
                            {"操作员", "收银员"}});
        insert("客户结帐明细", {{"客户结帐单编号", "JZ240307000001"},
                                {"商品编号", "A"},
                                {"商品名称", "矿泉水"},
                                {"数量", "1.5"},
                                {"单位", "瓶"},
                                {"其他", "0"},
                                {"单价", "2.5"},
                                {"金额", "3.75"}});
        // This line belongs to JZ240307000002; its goods Z and 别的单子 must not appear on the page of
        // JZ240307000001.
        insert("客户结帐明细", {{"客户结帐单编号", "JZ240307000002"},
                                {"商品编号", "Z"},
                                {"商品名称", "别的单子"},
                                {"数量", "1"},
                                {"单价", "1"},
                                {"金额", "1"}});
        // Only this line fills 条形码, so that column stays on the page; its code "0012" must keep
        // its zeros and its negative 其他 reads as -1.00.
        insert("客户结帐明细", {{"客户结帐单编号", "JZ240307000001"},
                                {"商品编号", "0012"},
                                {"商品名称", "进口特级精选黑森林巧克力蛋糕礼盒装"},
                                {"数量", "2"},
                                {"单位", "盒"},
                                {"其他", "-1"},
                                {"单价", "5"},
                                {"金额", "9"},
                                {"条形码", "6900000000035"}});
    }

    // Returns the value of the first field with that label, or "<missing>", so a field left off
    // the page is told apart from one printed empty (发票号码 reads "").
    static std::string field(const FormPage& page, const std::string& label) {
        for (const FormField& f : page.fields)
            if (f.label == label) return f.value;
        return "<missing>";
    }
};

TEST_F(FormPrintTest, TheCheckoutPageHoldsItsHeaderAndItsLines) {
    store_checkout();
    const std::optional<FormPage> page = form_page(db, "客户结帐", "JZ240307000001");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "客户结帐");
    // The document name is the title and the document number joined by "-".
    EXPECT_EQ(page->document_name, "客户结帐-JZ240307000001");

    // Every header column but [ID] and the office's own, in the table's order.
    std::vector<std::string> expected_labels;
    // The expected labels come from the schema's column list, so the test follows the table; 操作员
    // and 组码 are taken out.
    for (const db::ColumnDef& column : db::schema_table("客户结帐")->columns)
        if (column.name != "操作员" && column.name != "组码") expected_labels.push_back(column.name);
    std::vector<std::string> labels;
    for (const FormField& f : page->fields) labels.push_back(f.label);
    EXPECT_EQ(labels, expected_labels);

    EXPECT_EQ(field(*page, "客户结帐单编号"), "JZ240307000001");
    EXPECT_EQ(field(*page, "状态"), "已结帐");
    EXPECT_EQ(field(*page, "客户名称"), "零售普通客户");
    EXPECT_EQ(field(*page, "结帐日期"), "2024-03-07");
    EXPECT_EQ(field(*page, "结帐方式"), "联合结帐");
    // Amounts read as money, the same on every engine.
    EXPECT_EQ(field(*page, "应收帐款"), "16.71");
    EXPECT_EQ(field(*page, "实收帐款"), "16.00");
    EXPECT_EQ(field(*page, "应付帐款"), "0.00");
    EXPECT_EQ(field(*page, "实付帐款"), "0.50");
    EXPECT_EQ(field(*page, "发票号码"), "");

    // The lines in the order they were stored, without [ID], the key and the
    // columns no line fills; a code keeps its leading zeros.
    EXPECT_EQ(page->columns,
              (std::vector<std::string>{"商品编号", "商品名称", "数量", "单位", "其他", "单价", "金额", "条形码"}));
    // The numeric flags line up with the columns: 数量, 其他, 单价 and 金额 are numbers. 数量 keeps its
    // stored 1.5, while 其他 and 单价 read as money, so "0" becomes "0.00" and "2.5" becomes "2.50".
    // The first line's empty 条形码 prints as "".
    EXPECT_EQ(page->numeric, (std::vector<bool>{false, false, true, false, true, true, true, false}));
    EXPECT_EQ(page->rows,
              (std::vector<std::vector<std::string>>{
                  {"A", "矿泉水", "1.5", "瓶", "0.00", "2.50", "3.75", ""},
                  {"0012", "进口特级精选黑森林巧克力蛋糕礼盒装", "2", "盒", "-1.00", "5.00", "9.00", "6900000000035"},
              }));
}

TEST_F(FormPrintTest, ColumnsHiddenFromTheOperatorAreLeftOffThePage) {
    store_checkout();
    // The rule is process-wide, so it is reset right after form_page and before any ASSERT can
    // leave the test; otherwise later tests would lose the two columns.
    platform::print::set_hidden_column_rule(
        [](platform::db::Database&, const std::string& column) { return column == "应收帐款" || column == "单价"; });
    const std::optional<FormPage> page = form_page(db, "客户结帐", "JZ240307000001");
    platform::print::set_hidden_column_rule({});
    ASSERT_TRUE(page);
    // A hidden header column is left off entirely, not printed empty; a hidden line column is
    // taken out of both the titles and every row.
    EXPECT_EQ(field(*page, "应收帐款"), "<missing>");
    EXPECT_EQ(field(*page, "实收帐款"), "16.00");
    EXPECT_EQ(page->columns,
              (std::vector<std::string>{"商品编号", "商品名称", "数量", "单位", "其他", "金额", "条形码"}));
    EXPECT_EQ(page->rows.front(), (std::vector<std::string>{"A", "矿泉水", "1.5", "瓶", "0.00", "3.75", ""}));
}

// As a window's grid shows the lines: its shown columns in its order and at
// its widths (a hidden one, a blanked one, the row-title column and a title
// the table lacks left out), the empty ones too, amounts and prices as
// money and quantities as quantities (1.5, not 1.50).
TEST_F(FormPrintTest, TheLinesAsAGridShowsThem) {
    store_checkout();
    platform::ui::ListModel grid;
    const std::pair<const char*, int> columns[] = {{"*", 20},    {"商品名称", 150}, {"单价", 60},
                                                   {"数量", 50}, {"规格编号", 0},   {"备注", 80},
                                                   {"合计", 40}, {"金额", 70},      {"条形码", 90}};
    // Nine titles go in; "*" is the row-title column, 规格编号 has width 0 and 条形码 is blanked next, so
    // shown_columns keeps six.
    for (const auto& [title, width] : columns) grid.add_column({.title = title, .width = width});
    grid.set_column_blanked(grid.column_index("条形码"), true);
    const std::vector<platform::print::FormColumn> shown = platform::print::shown_columns(grid);
    ASSERT_EQ(shown.size(), 6u);

    // Of the six shown columns, 合计 is not in the lines table and is dropped, leaving five; 备注
    // stays although no line fills it.
    const std::optional<FormPage> page = form_page(db, "客户结帐", "JZ240307000001", shown);
    ASSERT_TRUE(page);
    EXPECT_EQ(field(*page, "客户名称"), "零售普通客户");
    EXPECT_EQ(page->columns, (std::vector<std::string>{"商品名称", "单价", "数量", "备注", "金额"}));
    EXPECT_EQ(page->numeric, (std::vector<bool>{false, true, true, false, true}));
    ASSERT_EQ(page->widths.size(), 5u);
    // Widths are converted from screen pixels: 150 px becomes 150 × units_per_screen_pixel.
    EXPECT_NEAR(page->widths[0], 150 * platform::print::units_per_screen_pixel, 1e-9);
    EXPECT_NEAR(page->widths[4], 70 * platform::print::units_per_screen_pixel, 1e-9);
    EXPECT_EQ(page->rows, (std::vector<std::vector<std::string>>{
                              {"矿泉水", "2.50", "1.5", "", "3.75"},
                              {"进口特级精选黑森林巧克力蛋糕礼盒装", "5.00", "2", "", "9.00"},
                          }));

    // A quantity with more decimals keeps them.
    ASSERT_TRUE(db.execute("update [客户结帐明细] set [数量]=0.125 where [商品编号]='A'"));
    // Quantity 0.125 keeps its three decimals; quantities are never cut to two the way money is.
    EXPECT_EQ(form_page(db, "客户结帐", "JZ240307000001", shown)->rows.front()[2], "0.125");
}

// What a customer keeps: each form's page carries what the customer reads,
// totals as money (53.00, -8.00), and none of the office's own fields (the
// audits, the numbering group, who typed it), whether printed as stored or
// as the window shows its lines.
TEST_F(FormPrintTest, ACustomersFormShowsMoneyAsMoneyAndNoneOfTheOfficesOwnFields) {
    // Each form's row mixes what the customer reads with the office's own columns, so one page can
    // show both rules at once.
    insert("销售送货", {{"销售送货单编号", "XS1"},
                        {"状态", "已处理"},
                        {"客户名称", "城南五金"},
                        {"送货总额", "53"},
                        {"审核状态", "已审核"},
                        {"预算毛利", "12.5"},
                        {"毛利率", "0.23585"},
                        {"总纯利", "10"},
                        {"总纯利率", "0.18868"},
                        {"组码", "G1"},
                        {"分组流水号", "7"},
                        {"操作员", "开单员"}});
    insert("样品送货", {{"样品送货单编号", "YP1"},
                        {"客户名称", "城南五金"},
                        {"组码", "G1"},
                        {"分组流水号", "3"},
                        {"操作员", "开单员"}});
    insert("销售退货", {{"销售退货单编号", "TH1"},
                        {"客户名称", "城南五金"},
                        {"退货总额", "-8"},
                        {"组码", "G1"},
                        {"分组流水号", "4"},
                        {"操作员", "开单员"}});
    insert("销售订货", {{"销售订货单编号", "DH1"},
                        {"客户名称", "城南五金"},
                        {"订货总额", "65"},
                        {"送货总额", "53"},
                        {"利润审核", "未审核"},
                        {"审核状态", "已审核"},
                        {"组码", "G1"},
                        {"分组流水号", "9"},
                        {"操作员", "开单员"},
                        {"送货状态", "已送货"},
                        {"出库状态", "已出库"},
                        {"出库单编号", "CK1"},
                        {"客户结帐单编号", "JZ1"},
                        {"结帐状态", "已结帐"}});
    // The office's own fields, and an order's workflow (as an exchange prints the sale's order).
    const char* const internal[] = {"审核状态", "预算毛利",   "毛利率",         "总纯利",  "总纯利率",
                                    "利润审核", "组码",       "分组流水号",     "操作员",  "送货状态",
                                    "出库状态", "出库单编号", "客户结帐单编号", "结帐状态"};
    const struct {
        const char* form;
        const char* number;
        Values shown;   // label -> value the customer reads
    } cases[] = {
        {"销售送货", "XS1", {{"客户名称", "城南五金"}, {"送货总额", "53.00"}}},
        {"样品送货", "YP1", {{"客户名称", "城南五金"}}},
        {"销售退货", "TH1", {{"客户名称", "城南五金"}, {"退货总额", "-8.00"}}},
        {"销售订货", "DH1", {{"客户名称", "城南五金"}, {"订货总额", "65.00"}, {"送货总额", "53.00"}}},
    };
    // The same cases are printed again through a two-column grid, so the header rules hold on both
    // paths to form_page.
    const std::vector<platform::print::FormColumn> grid = {{"商品名称", 120}, {"金额", 60}};
    for (const auto& c : cases) {
        for (const bool as_window : {false, true}) {
            SCOPED_TRACE(std::string(c.form) + (as_window ? " as the window shows it" : " as stored"));
            const std::optional<FormPage> page =
                as_window ? form_page(db, c.form, c.number, grid) : form_page(db, c.form, c.number);
            ASSERT_TRUE(page);
            for (const auto& [label, value] : c.shown) EXPECT_EQ(field(*page, label), value) << label;
            // Every internal label must be absent from each form's page, also where that form's
            // table has no such column.
            for (const char* label : internal) EXPECT_EQ(field(*page, label), "<missing>") << label;
        }
    }
}

TEST_F(FormPrintTest, AFormWithoutLinesPrintsItsFieldsOnly) {
    // A form whose page gets no line table still prints its header fields, with empty columns and
    // rows.
    insert("客户跟踪回执", {{"客服跟踪号", "KF1"}, {"客户名称", "王芳"}, {"投诉事由", "包装破损"}});
    const std::optional<FormPage> page = form_page(db, "客户跟踪回执", "KF1");
    ASSERT_TRUE(page);
    EXPECT_EQ(field(*page, "客服跟踪号"), "KF1");
    EXPECT_EQ(field(*page, "投诉事由"), "包装破损");
    EXPECT_TRUE(page->columns.empty());
    EXPECT_TRUE(page->rows.empty());
}

TEST_F(FormPrintTest, NothingToPrintWithoutAFormOrADocument) {
    store_checkout();
    // 坏表单 is registered with the checkout's number column as its 索引, and a stored checkout has
    // that number, so only its 库 value makes it fail.
    insert("setup_biaodan",
           {{"表单名称", "坏表单"}, {"库", "客户结帐] where 1=1 --"}, {"表", ""}, {"索引", "客户结帐单编号"}});
    const struct {
        std::string form, number;
    } cases[] = {
        {"没有的表单", "JZ240307000001"},
        {"客户结帐", "JZ999"},
        {"客户结帐", ""},
        {"客户结帐", "JZ240307000001' or '1'='1"},   // a value, never part of the statement
        {"坏表单", "JZ240307000001"},                // a table name that cannot be quoted
    };
    // Cases: an unknown form, an unknown number, an empty number, a number with quotes, and a
    // registered form with an unusable table name; none yields a page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form + " " + c.number);
        EXPECT_FALSE(form_page(db, c.form, c.number));
    }
}

TEST_F(FormPrintTest, TheFormPrinterPrintsThroughTheConnectionHandle) {
    // Makes sure a Qt application exists before anything is printed.
    testsupport::qt_app();
    store_checkout();
    const std::string pdf = test_db.folder() + "/form.pdf";
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    // A "PDF:" setting sends the print to that file, and the outcome reports its path.
    printer.set("PDF:" + pdf);

    // The handle is the string 打印表单 uses to find db; it is withdrawn at the end, and only EXPECTs
    // come before that, so the withdrawal always runs.
    const std::string handle = platform::db::publish_connection(db);
    platform::print::PrintOutcome outcome = platform::print::打印表单(handle, "客户结帐", "JZ240307000001");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.file_path, pdf);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    // The file must begin with the PDF header bytes.
    EXPECT_EQ(head, "%PDF-");
    // The file is removed so the check below shows that a refused print writes no file.
    std::filesystem::remove(pdf);

    // An unknown handle or document prints nothing.
    outcome = platform::print::打印表单("999999", "客户结帐", "JZ240307000001");
    EXPECT_FALSE(outcome.ok);
    outcome = platform::print::打印表单(handle, "客户结帐", "JZ999");
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    platform::db::withdraw_connection(handle);
}

} // namespace
