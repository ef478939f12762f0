// A list written as a workbook and read back from the file: cell types,
// the header row, wide lists, and a file that cannot be written.
#include "common/list_export.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"
#include "xlsx_read.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::files::XlsxCell;
using printing_test::read_sheet;

// Each case runs export_cell on one text, with or without the numeric-column flag, and checks the
// kind it gets. Number, decimals and percent are compared only when the expected kind is Number,
// and the text only when it is Text, so the zeros in the other rows are never read. The rows show
// that outside a numeric column even plain digits stay text, and that in one a leading zero
// ("0012"), an exponent, an over-long digit string or a malformed rate stays text too.
TEST(ExportCell, EachTextKeepsItsType) {
    struct Case {
        const char* text;
        bool numeric_column;
        XlsxCell::Kind kind;
        double number;
        int decimals;
        // Defaults to false, so only the rate rows need a sixth value.
        bool percent = false;
    };
    // Decimals counts the digits written after the point, so "1.50" is the number 1.5 kept with 2
    // decimals. A rate drops its sign and is divided by 100: "-12.5%" becomes -0.125 with 1
    // decimal. A date needs a four-digit year and a real calendar day, so "2009-2-30" and "09-3-7"
    // stay text while the leap day "2008-2-29" is a date.
    const Case cases[] = {
        {"0012", false, XlsxCell::Kind::Text, 0, 0},
        {"0012", true, XlsxCell::Kind::Text, 0, 0},
        {"12", false, XlsxCell::Kind::Text, 0, 0},
        {"0.5", false, XlsxCell::Kind::Text, 0, 0},
        {"1.50", false, XlsxCell::Kind::Text, 0, 0},
        {"1.50", true, XlsxCell::Kind::Number, 1.5, 2},
        {"12.5", true, XlsxCell::Kind::Number, 12.5, 1},
        {"-3", true, XlsxCell::Kind::Number, -3, 0},
        {"0.5", true, XlsxCell::Kind::Number, 0.5, 1},
        {"1e5", true, XlsxCell::Kind::Text, 0, 0},
        {"12345678901234567890", true, XlsxCell::Kind::Text, 0, 0},
        {"abc", true, XlsxCell::Kind::Text, 0, 0},
        {"苹果", false, XlsxCell::Kind::Text, 0, 0},
        {"", true, XlsxCell::Kind::Blank, 0, 0},
        {"2009-3-7", false, XlsxCell::Kind::Date, 0, 0},
        {"2009-03-07", false, XlsxCell::Kind::Date, 0, 0},
        {"2009-2-30", false, XlsxCell::Kind::Text, 0, 0},
        {"2008-2-29", false, XlsxCell::Kind::Date, 0, 0},
        {"09-3-7", false, XlsxCell::Kind::Text, 0, 0},
        // A rate is the fraction, shown as the percentage it was written as.
        {"33.33%", true, XlsxCell::Kind::Number, 0.3333, 2, true},
        {"100%", true, XlsxCell::Kind::Number, 1, 0, true},
        {"-12.5%", true, XlsxCell::Kind::Number, -0.125, 1, true},
        {"74.07%", true, XlsxCell::Kind::Number, 0.7407, 2, true},  // not 0.7406999999999999
        {"33.33%", false, XlsxCell::Kind::Text, 0, 0},
        {"%", true, XlsxCell::Kind::Text, 0, 0},
        {"1.2.3%", true, XlsxCell::Kind::Text, 0, 0},
    };
    for (const Case& c : cases) {
        const XlsxCell cell = common::export_cell(c.text, c.numeric_column);
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        if (c.kind == XlsxCell::Kind::Number) {
            // EXPECT_EQ on doubles is exact, so a rate must come out as the very double of its
            // written fraction, with no rounding error from the division.
            EXPECT_EQ(cell.number, c.number) << c.text;
            EXPECT_EQ(cell.decimals, c.decimals) << c.text;
            EXPECT_EQ(cell.percent, c.percent) << c.text;
        }
        if (c.kind == XlsxCell::Kind::Text) {
            // No label is streamed here: the compared value is the text itself, so a failure
            // already shows which case it was.
            EXPECT_EQ(cell.text, c.text);
        }
    }
}

// Gives every test a fresh temporary folder; the folder is removed before ProgramTest's own
// TearDown runs.
class ExportFile : public testsupport::ProgramTest {
protected:
    void SetUp() override { folder_ = testsupport::make_temp_folder(); }
    void TearDown() override {
        testsupport::remove_tree(folder_);
        ProgramTest::TearDown();
    }
    std::string folder_;
};

TEST_F(ExportFile, TheWorkbookHoldsTitlesAndTypedCells) {
    platform::ui::ListModel list;
    // Column 0, "*", is the mark column and is dropped, so list column n lands in sheet column
    // n-1: 商品编号 (1) is A and the second 规格 (7) is G. The right-aligned 单价 and 数量 give numbers in C
    // and D, while the same "1.50" under 规格 in F stays a string.
    list.add_column({"*", {}, 20, 0});
    list.add_column({"商品编号", {}, 80, 0});
    list.add_column({"商品名称", {}, 120, 0});
    list.add_column({"单价", platform::ui::Alignment::Right, 60, platform::ui::numeric_kind});
    list.add_column({"数量", platform::ui::Alignment::Right, 60, 0});
    list.add_column({"订货日期", {}, 80, 0});
    list.add_column({"规格", {}, 60, 0});   // a second title may repeat another
    list.add_column({"规格", {}, 60, 0});
    const int row = list.add_row("1");
    const char* cells[] = {"0012", "苹果", "1.50", "12.5", "2009-3-7", "1.50", ""};
    // Columns start at c + 1 because column 0 holds the row mark "1" given to add_row.
    for (int c = 0; c < 7; ++c) list.set_cell(row, c + 1, cells[c]);

    const std::string path = folder_ + "/导出.xlsx";
    std::string error;
    // On failure write_list_workbook returns false and fills error, which is streamed so the
    // failure says why.
    ASSERT_TRUE(common::write_list_workbook(list, path, error)) << error;
    const auto sheet = read_sheet(path);
    // Types are the letters read_sheet gives back: s for string, n for number, d for date. The
    // date in E2 is compared as the number 39879, not as the text it was written as.
    const std::pair<const char*, printing_test::SheetCell> expected[] = {
        {"A1", {"s", "商品编号"}}, {"B1", {"s", "商品名称"}}, {"F1", {"s", "规格"}}, {"G1", {"s", "规格"}},
        {"A2", {"s", "0012"}},     {"B2", {"s", "苹果"}},     {"C2", {"n", "1.5"}},  {"D2", {"n", "12.5"}},
        {"E2", {"d", "39879"}},    {"F2", {"s", "1.50"}},
    };
    for (const auto& [ref, cell] : expected) {
        ASSERT_TRUE(sheet.count(ref)) << ref;
        EXPECT_EQ(sheet.at(ref).type, cell.type) << ref;
        EXPECT_EQ(sheet.at(ref).value, cell.value) << ref;
    }
    EXPECT_FALSE(sheet.count("G2"));   // an empty text stays an empty cell
    EXPECT_FALSE(sheet.count("H1"));   // the mark column is not exported
}

// 703 data columns after the mark column: list column n becomes sheet column n, so 27 is AA, 702
// is ZZ (26 one-letter names plus 26 × 26 two-letter ones) and 703 is AAA, the first three-letter
// name. Row 1 holds the titles, row 2 the cells.
TEST_F(ExportFile, WideListsGoPastColumnZZ) {
    platform::ui::ListModel list;
    list.add_column({"*", {}, 20, 0});
    for (int c = 1; c <= 703; ++c) list.add_column({"列" + std::to_string(c), {}, 40, 0});
    const int row = list.add_row("1");
    list.set_cell(row, 27, "第27列");
    list.set_cell(row, 703, "第703列");
    const std::string path = folder_ + "/wide.xlsx";
    std::string error;
    ASSERT_TRUE(common::write_list_workbook(list, path, error)) << error;
    const auto sheet = read_sheet(path);
    EXPECT_EQ(sheet.at("AA1").value, "列27");
    EXPECT_EQ(sheet.at("AA2").value, "第27列");
    EXPECT_EQ(sheet.at("ZZ1").value, "列702");
    EXPECT_EQ(sheet.at("AAA2").value, "第703列");
}

// The first write goes into folders that do not exist: it must fail, set a message and create none
// of the missing folders. The same list, which has no rows, is then written to the temporary
// folder itself.
TEST_F(ExportFile, AnUnwritablePathFailsAndLeavesNothing) {
    platform::ui::ListModel list;
    list.add_column({"*", {}, 20, 0});
    list.add_column({"名称", {}, 60, 0});
    std::string error;
    EXPECT_FALSE(common::write_list_workbook(list, folder_ + "/no/such/folder/x.xlsx", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/no"));
    // An empty list still gives the title row.
    ASSERT_TRUE(common::write_list_workbook(list, folder_ + "/empty.xlsx", error)) << error;
    const auto sheet = read_sheet(folder_ + "/empty.xlsx");
    // One cell in all: the title A1, with no data row and nothing for the mark column.
    EXPECT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet.at("A1").value, "名称");
}

} // namespace
