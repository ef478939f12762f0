// The workbook readers: sheets and rows of cell texts from an .xls
// (tests/fixtures/import_goods.xls, written by a spreadsheet library) and
// from .xlsx files written here, and a clear refusal of files that are no
// readable workbook.
#include "platform/workbook/workbook_reader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::workbook::open_workbook;
using platform::workbook::SheetRows;

std::string temp_path(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("workbook_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

SheetRows read_sheet(const std::string& path, int sheet) {
    std::string error;
    auto reader = open_workbook(path, error);
    EXPECT_NE(reader, nullptr) << error;
    if (!reader) return {};
    auto rows = reader->sheet_rows(sheet, error);
    EXPECT_TRUE(rows.has_value()) << error;
    return rows ? *rows : SheetRows{};
}

TEST(WorkbookReader, ReadsTheSheetsAndCellsOfAnXls) {
    const std::string path = std::string(RETAIL_FIXTURES) + "/import_goods.xls";
    std::string error;
    auto reader = open_workbook(path, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->sheet_names(), (std::vector<std::string>{"货品", "空表", "仅标题"}));

    const SheetRows goods = read_sheet(path, 0);
    const SheetRows expected = {
        {"商品编号", "商品名称", "数量", "单价", "生产日期"},
        {"0012", "苹果汁", "3", "12.5", "2009-03-07"},
        {"A-7", "Tea; green", "10", "0.1", "2024-12-31"},
    };
    EXPECT_EQ(goods, expected);
    EXPECT_TRUE(read_sheet(path, 1).empty());
    EXPECT_EQ(read_sheet(path, 2), (SheetRows{{"商品编号", "数量"}}));
    EXPECT_FALSE(reader->sheet_rows(3, error).has_value());
}

// Writes a workbook of two sheets: typed cells with a gap, an empty row and
// a date, and a second sheet whose columns come in another order.
std::string write_goods_xlsx(const std::string& name) {
    const std::string path = temp_path(name);
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* goods = workbook_add_worksheet(book, "货品");
    lxw_worksheet* moved = workbook_add_worksheet(book, "调整后");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* titles[] = {"商品编号", "商品名称", "数量", "单价"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(goods, 0, static_cast<lxw_col_t>(c), titles[c], nullptr);
    worksheet_write_string(goods, 0, 5, "生产日期", nullptr);
    worksheet_write_string(goods, 1, 0, "0012", nullptr);
    worksheet_write_string(goods, 1, 1, "苹果汁", nullptr);
    worksheet_write_number(goods, 1, 2, 3, nullptr);
    worksheet_write_number(goods, 1, 3, 12.5, nullptr);
    lxw_datetime day = {2009, 3, 7, 0, 0, 0};
    worksheet_write_datetime(goods, 1, 5, &day, date);
    // Row 3 stays empty; row 4 has a gap in column C.
    worksheet_write_string(goods, 3, 0, "A-7", nullptr);
    worksheet_write_string(goods, 3, 1, "Tea & <green>", nullptr);
    worksheet_write_number(goods, 3, 3, 0.1, nullptr);
    worksheet_write_string(moved, 0, 0, "数量", nullptr);
    worksheet_write_string(moved, 0, 1, "商品编号", nullptr);
    worksheet_write_number(moved, 1, 0, 7, nullptr);
    worksheet_write_string(moved, 1, 1, "B-1", nullptr);
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

TEST(WorkbookReader, ReadsTheSheetsAndCellsOfAnXlsx) {
    const std::string path = write_goods_xlsx("goods.xlsx");
    std::string error;
    auto reader = open_workbook(path, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->sheet_names(), (std::vector<std::string>{"货品", "调整后"}));
    const SheetRows expected = {
        {"商品编号", "商品名称", "数量", "单价", "", "生产日期"},
        {"0012", "苹果汁", "3", "12.5", "", "2009-03-07"},
        {"A-7", "Tea & <green>", "", "0.1", "", ""},
    };
    EXPECT_EQ(read_sheet(path, 0), expected);
    EXPECT_EQ(read_sheet(path, 1), (SheetRows{{"数量", "商品编号"}, {"7", "B-1"}}));
    EXPECT_EQ(platform::workbook::sheet_column_titles(expected),
              (std::vector<std::string>{"商品编号", "商品名称", "数量", "单价", "F5", "生产日期"}));
}

TEST(WorkbookReader, FilesThatAreNoReadableWorkbookAreRefusedWithAReason) {
    const std::string text = temp_path("notes.xls");
    std::ofstream(text) << "商品编号,数量\n0012,3\n";
    const std::string empty = temp_path("empty.xlsx");
    std::ofstream(empty).close();
    // The first kilobyte of a real workbook of each kind.
    const auto cut = [](const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::string bytes(1024, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(to, std::ios::binary).write(bytes.data(), in.gcount());
        return to;
    };
    const std::string cut_xls = cut(std::string(RETAIL_FIXTURES) + "/import_goods.xls", temp_path("cut.xls"));
    const std::string cut_xlsx = cut(write_goods_xlsx("whole.xlsx"), temp_path("cut.xlsx"));
    for (const std::string& path : {temp_path("missing.xls"), text, empty, cut_xls, cut_xlsx}) {
        std::string error;
        auto reader = open_workbook(path, error);
        if (reader) {
            // A damaged file may open; its sheet then cannot be read.
            std::optional<SheetRows> rows;
            for (int sheet = 0; sheet < static_cast<int>(reader->sheet_names().size()); ++sheet)
                if (!(rows = reader->sheet_rows(sheet, error))) break;
            EXPECT_FALSE(rows.has_value() && !reader->sheet_names().empty()) << path;
        }
        EXPECT_FALSE(error.empty()) << path;
    }
}

} // namespace

namespace {

// A few KB that describe a sheet far wider than its cells: each of many rows
// has a cell in the last column, so the padded sheet would hold millions of
// cells. The reader refuses it, naming the file, and reads a sheet within
// the limit as before.
TEST(WorkbookReader, AWorkbookThatWouldExpandBeyondTheLimitsIsRefused) {
    const auto write = [](const std::string& name, int rows, lxw_col_t last_column) {
        const std::string path = temp_path(name);
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "wide");
        for (int r = 0; r < rows; ++r) {
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, "x", nullptr);
            worksheet_write_number(sheet, static_cast<lxw_row_t>(r), last_column, r, nullptr);
        }
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    };
    const std::string wide = write("wide.xlsx", 300, 16383);
    EXPECT_LT(std::filesystem::file_size(wide), 200u * 1024);
    std::string error;
    auto reader = open_workbook(wide, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->sheet_rows(0, error));
    EXPECT_EQ(error, "工作簿" + wide + "太大，超出可读取的范围（每个工作表最多2000000个单元格），未读取");

    const std::string within = write("within.xlsx", 100, 99);
    reader = open_workbook(within, error);
    ASSERT_TRUE(reader) << error;
    const std::optional<SheetRows> rows = reader->sheet_rows(0, error);
    ASSERT_TRUE(rows) << error;
    EXPECT_EQ(rows->size(), 100u);
    EXPECT_EQ(rows->back().size(), 100u);
    EXPECT_EQ(rows->back().back(), "99");
}

} // namespace
