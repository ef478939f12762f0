// The report print settings in sysset.ini, the paper table and the report
// template: no display and no database needed.
#include "common/report_print.h"
#include "common/ui/report_printer.h"
#include "platform/files/ini_file.h"
#include "platform/files/whole_file.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"

#include <QPageSize>
#include <QSizeF>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using common::PrintSettingsTexts;
using common::ReportPrintSettings;
using platform::files::ini_read;
using platform::files::ini_write;

// Each test gets a fresh temporary folder, and SetUp hands it to home_ for RETAIL_HOME, so
// sysset.ini, tableprintset.ini and the template files used below all live under that folder.
// TearDown deletes the whole tree before the base class tears down, so no file carries over to the
// next test.
class PrintHome : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        folder_ = testsupport::make_temp_folder();
        home_.set(folder_);
    }
    void TearDown() override {
        testsupport::remove_tree(folder_);
        ProgramTest::TearDown();
    }

    // Every settings read and write in these tests goes to sysset.ini in the temporary folder, in
    // its ReportPrintSet section.
    std::string ini() const { return folder_ + "/sysset.ini"; }
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(ini_write(ini(), "ReportPrintSet", key, value));
    }
    std::string get(const std::string& key) const { return ini_read(ini(), "ReportPrintSet", key, "<none>"); }
    // Parent folders are created first, so a nested path such as
    // cll/form_templet/Repfor/wisemodel.grd can be written in one call.
    void write_file(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(folder_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::string folder_;
    testsupport::EnvSetting home_{"RETAIL_HOME"};
};

// No sysset.ini exists yet, so every field comes back at its default. The false result follows
// ShowDefaltBox, which later tests show turning it true.
TEST_F(PrintHome, MissingKeysReadAsTheDefaults) {
    ReportPrintSettings record;
    // Copies starts at 9, not its default, so the check below proves the read overwrites each
    // field rather than keeping what the record held.
    record.copies = 9;
    EXPECT_FALSE(common::read_print_settings(record));
    const ReportPrintSettings defaults;
    EXPECT_EQ(record.paper_type, 0);
    EXPECT_EQ(record.orientation, 0);
    // A margin of 230 is the stored text "23" times ten, the same "23" that the save test writes
    // back for unchanged settings.
    EXPECT_EQ(record.left_margin, 230);
    EXPECT_EQ(record.top_margin, 230);
    EXPECT_EQ(record.right_margin, 230);
    EXPECT_EQ(record.bottom_margin, 230);
    EXPECT_EQ(record.copies, 1);
    EXPECT_EQ(record.first_page_number, 1);
    EXPECT_EQ(record.range_begin, 1);
    EXPECT_EQ(record.range_end, 0);
    EXPECT_EQ(record.scale, 0);
    EXPECT_EQ(record.file_name, "");
    EXPECT_FALSE(common::print_preview_requested());
}

TEST_F(PrintHome, StoredTextsConvertAsTheRecordWantsThem) {
    struct Case {
        const char* key;
        const char* stored;
        int ReportPrintSettings::* field;
        int expected;
    };
    // Margins are stored as text and read as ten times the number, truncated: "23.45" gives 234,
    // "2.3" gives 23, "-1.5" gives -15, and non-numeric text gives 0. PaperOrient and AutoFill
    // accept only 0 or 1, so 5, -1 and 2 read as 0. PrintScale keeps negatives such as -2, and
    // "3.9" copies truncates to 3.
    const Case cases[] = {
        {"TopMargin", "23.45", &ReportPrintSettings::top_margin, 234},
        {"LeftMargin", "2.3", &ReportPrintSettings::left_margin, 23},
        {"RightMargin", "abc", &ReportPrintSettings::right_margin, 0},
        {"BottomMargin", "-1.5", &ReportPrintSettings::bottom_margin, -15},
        {"PaperType", "1008", &ReportPrintSettings::paper_type, 1008},
        {"PaperOrient", "1", &ReportPrintSettings::orientation, 1},
        {"PaperOrient", "5", &ReportPrintSettings::orientation, 0},
        {"PaperOrient", "-1", &ReportPrintSettings::orientation, 0},
        {"PrintCopies", "3.9", &ReportPrintSettings::copies, 3},
        {"AutoFill", "1", &ReportPrintSettings::auto_fill, 1},
        {"AutoFill", "2", &ReportPrintSettings::auto_fill, 0},
        {"AutoAddLine", "1.0", &ReportPrintSettings::auto_add_line, 1},
        {"IsPrintIntoFile", "yes", &ReportPrintSettings::print_to_file, 0},
        {"PrintScale", "-2", &ReportPrintSettings::scale, -2},
        {"PrintScale", "abc", &ReportPrintSettings::scale, 0},
        {"End", "12", &ReportPrintSettings::range_end, 12},
        {"LinesPrePage", "40", &ReportPrintSettings::lines_per_page, 40},
    };
    // Keys pile up in the same file as the cases run, but each case reads into a fresh record and
    // checks only the field it has just set.
    for (const Case& c : cases) {
        set(c.key, c.stored);
        ReportPrintSettings record;
        common::read_print_settings(record);
        EXPECT_EQ(record.*c.field, c.expected) << c.key << "=" << c.stored;
    }
    set("ShowDefaltBox", "1");
    ReportPrintSettings record;
    EXPECT_TRUE(common::read_print_settings(record));
    set("PrintBefView", "-1");
    EXPECT_TRUE(common::print_preview_requested());
}

// Offsets for the library named in the second argument come from tableprintset.ini and are added
// in the same ten-times units. Top is 230 + 1.5×10 = 245, left is 230 + 2×10 = 250, and right has
// no offset, so it stays 230.
TEST_F(PrintHome, TheSalesLibraryAddsTheFormOffsetsToTopAndLeft) {
    ASSERT_TRUE(ini_write(folder_ + "/tableprintset.ini", "销售订货", "Topem", "1.5"));
    ASSERT_TRUE(ini_write(folder_ + "/tableprintset.ini", "销售订货", "Leftm", "2"));
    ReportPrintSettings record;
    common::read_print_settings(record, "销售订货");
    EXPECT_EQ(record.top_margin, 245);
    EXPECT_EQ(record.left_margin, 250);
    EXPECT_EQ(record.right_margin, 230);
    // Reading the same record again with an empty name puts top back at 230, so offsets never pile
    // up across reads.
    common::read_print_settings(record, "");
    EXPECT_EQ(record.top_margin, 230);
}

// A successful save returns an empty optional; a refused save returns the message text, as
// BadInputIsRefusedAndNothingIsWritten shows.
TEST_F(PrintHome, SavingWritesAllTwentyOneKeysAndReadsBack) {
    // Unchanged settings go back as they were: margins "23" stay "23".
    ASSERT_FALSE(common::save_print_settings_texts(common::stored_print_settings_texts()));
    // ini_keys lists keys in file order, so this one comparison fixes both the set of twenty-one
    // keys and the order they are written in.
    const std::vector<std::string> keys = platform::files::ini_keys(ini(), "ReportPrintSet");
    const std::vector<std::string> order = {
        "TopMargin",    "BottomMargin",  "LeftMargin",  "RightMargin",   "PaperType",    "PaperOrient",
        "PageNum",      "PrintCopies",   "AutoFill",    "PrintFileName", "PageMode",     "PrintScale",
        "FirstPageNum", "RangeMode",     "Begin",       "End",           "LinesPrePage", "IsPrintIntoFile",
        "AutoAddLine",  "ShowDefaltBox", "PrintBefView"};
    EXPECT_EQ(keys, order);
    EXPECT_EQ(get("TopMargin"), "23");
    EXPECT_EQ(get("PrintCopies"), "1");
    EXPECT_EQ(get("Begin"), "1");
    EXPECT_EQ(get("PrintScale"), "0");
    EXPECT_EQ(get("PrintFileName"), "");

    PrintSettingsTexts texts;
    // On save, "23.50" is stored as "23.5", an empty range_end as "0", and scale_choice 2 stores
    // the typed percent "80".
    texts.top_margin = "23.50";
    texts.bottom_margin = "10";
    texts.left_margin = "5";
    texts.right_margin = "0";
    texts.paper_type = 1117;
    texts.orientation = 1;
    texts.page_number = 5;
    texts.copies = "2";
    texts.auto_fill = true;
    texts.file_name = "out/报表.prn";
    texts.page_mode = 2;
    texts.scale_choice = 2;
    texts.scale_percent = "80";
    texts.first_page_number = "3";
    texts.range_mode = 2;
    texts.range_begin = "4";
    texts.range_end = "";
    texts.lines_per_page = "30";
    texts.print_to_file = true;
    texts.auto_add_line = true;
    texts.show_print_dialog = true;
    texts.preview = true;
    ASSERT_FALSE(common::save_print_settings_texts(texts));
    EXPECT_EQ(get("TopMargin"), "23.5");
    EXPECT_EQ(get("End"), "0");
    EXPECT_EQ(get("PrintScale"), "80");

    // The read-back converts the margins saved above: "23.5" becomes 235, "10" becomes 100 and "5"
    // becomes 50.
    ReportPrintSettings record;
    EXPECT_TRUE(common::read_print_settings(record));
    EXPECT_EQ(record.top_margin, 235);
    EXPECT_EQ(record.bottom_margin, 100);
    EXPECT_EQ(record.left_margin, 50);
    EXPECT_EQ(record.right_margin, 0);
    EXPECT_EQ(record.paper_type, 1117);
    EXPECT_EQ(record.orientation, 1);
    EXPECT_EQ(record.page_number, 5);
    EXPECT_EQ(record.copies, 2);
    EXPECT_EQ(record.auto_fill, 1);
    EXPECT_EQ(record.file_name, "out/报表.prn");
    EXPECT_EQ(record.page_mode, 2);
    EXPECT_EQ(record.scale, 80);
    EXPECT_EQ(record.first_page_number, 3);
    EXPECT_EQ(record.range_mode, 2);
    EXPECT_EQ(record.range_begin, 4);
    EXPECT_EQ(record.range_end, 0);
    EXPECT_EQ(record.lines_per_page, 30);
    EXPECT_EQ(record.print_to_file, 1);
    EXPECT_EQ(record.auto_add_line, 1);
    EXPECT_TRUE(common::print_preview_requested());

    // stored_print_settings_texts rebuilds the dialog texts from the file, giving margins back in
    // their stored form, not as ten-times integers.
    const PrintSettingsTexts shown = common::stored_print_settings_texts();
    EXPECT_EQ(shown.top_margin, "23.5");
    EXPECT_EQ(shown.paper_type, 1117);
    EXPECT_EQ(shown.scale_percent, "80");
}

// With scale_choice 2 the percent box is stored as typed, except "100", which is stored as "0".
// Non-numeric text such as "abc" is stored unchanged, not refused.
TEST_F(PrintHome, TheScaleBoxIsStoredAsTyped) {
    const std::pair<std::string, std::string> cases[] = {{"100", "0"}, {"80", "80"}, {"abc", "abc"}};
    for (const auto& [typed, stored] : cases) {
        PrintSettingsTexts texts = common::stored_print_settings_texts();
        texts.scale_choice = 2;
        texts.scale_percent = typed;
        ASSERT_FALSE(common::save_print_settings_texts(texts));
        EXPECT_EQ(get("PrintScale"), stored) << typed;
    }
    PrintSettingsTexts texts = common::stored_print_settings_texts();
    EXPECT_EQ(texts.scale_percent, "100");   // "abc" reads 0, that is 100 %
    // The two fixed scale choices are written as -1 (choice 0) and -2 (choice 1), whatever the
    // percent box holds.
    texts.scale_choice = 0;
    ASSERT_FALSE(common::save_print_settings_texts(texts));
    EXPECT_EQ(get("PrintScale"), "-1");
    texts.scale_choice = 1;
    ASSERT_FALSE(common::save_print_settings_texts(texts));
    EXPECT_EQ(get("PrintScale"), "-2");
}

// A refused save returns the message for the bad box and writes nothing. The test starts with no
// sysset.ini and no save here succeeds, so the file must still be absent at the end.
TEST_F(PrintHome, BadInputIsRefusedAndNothingIsWritten) {
    struct Case {
        std::string PrintSettingsTexts::* box;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {&PrintSettingsTexts::top_margin, "abc", "上边距必须是数字！"},
        {&PrintSettingsTexts::right_margin, "", "右边距必须是数字！"},
        {&PrintSettingsTexts::copies, "2x", "打印份数必须是数字！"},
        {&PrintSettingsTexts::range_begin, "-", "起始号必须是数字！"},
    };
    // Each case starts from the stored texts, which are the defaults because no file exists, and
    // spoils one box. An empty text, "2x" and a lone "-" all count as not a number.
    for (const Case& c : cases) {
        PrintSettingsTexts texts = common::stored_print_settings_texts();
        texts.*c.box = c.typed;
        EXPECT_EQ(common::save_print_settings_texts(texts).value_or(""), c.message) << c.typed;
    }
    PrintSettingsTexts texts = common::stored_print_settings_texts();
    // Printing to a file with an empty file name is refused as well.
    texts.print_to_file = true;
    texts.file_name.clear();
    EXPECT_EQ(common::save_print_settings_texts(texts).value_or(""), "请请选择欲打印到文件名！");
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

// Codes up to 15 come from the fixed paper list and codes from 1001 to 1117 from the custom list.
// The Qt page id is compared only for papers with a standard id. For custom sizes only the
// millimetre size is checked, within 1 mm.
TEST(PaperTable, PaperNumbersMapToSizesAndQtPages) {
    // The shared test Qt application is created before any QPageSize is built.
    testsupport::qt_app();
    struct Case {
        int paper_type;
        double width, height;
        QPageSize::PageSizeId qt_id;
    };
    const Case cases[] = {
        {1, 297, 420, QPageSize::A3},      {2, 210, 297, QPageSize::A4},        {3, 148, 210, QPageSize::A5},
        {5, 182, 257, QPageSize::JisB5},   {6, 215, 275, QPageSize::Custom},    {7, 146, 215, QPageSize::Custom},
        {9, 216, 279, QPageSize::Letter},  {10, 216, 355, QPageSize::Legal},    {13, 279, 432, QPageSize::Tabloid},
        {15, 432, 279, QPageSize::Ledger}, {1001, 216, 279, QPageSize::Letter}, {1008, 210, 297, QPageSize::A4},
        {1010, 148, 210, QPageSize::A5},   {1117, 458, 324, QPageSize::Custom},
    };
    for (const Case& c : cases) {
        const std::optional<common::PaperSize> size = common::paper_size_for(c.paper_type);
        ASSERT_TRUE(size) << c.paper_type;
        EXPECT_EQ(size->width_mm, c.width) << c.paper_type;
        EXPECT_EQ(size->height_mm, c.height) << c.paper_type;
        const QPageSize page = common::page_size_for(c.paper_type);
        ASSERT_TRUE(page.isValid()) << c.paper_type;
        if (c.qt_id != QPageSize::Custom) {
            EXPECT_EQ(page.id(), c.qt_id) << c.paper_type;
        }
        const QSizeF mm = page.size(QPageSize::Millimeter);
        EXPECT_NEAR(mm.width(), c.width, 1.0) << c.paper_type;
        EXPECT_NEAR(mm.height(), c.height, 1.0) << c.paper_type;
    }
    // Codes outside both tables give no size and an invalid page. These include 0, negatives, 17
    // and 18, and gaps in the custom range such as 1009, 1047 and 1048.
    for (int none : {0, 17, 18, 1009, 1047, 1048, 1118, -1}) {
        EXPECT_FALSE(common::paper_size_for(none)) << none;
        EXPECT_FALSE(common::page_size_for(none).isValid()) << none;
    }
}

// The custom list holds 114 entries in strictly rising code order, with gaps: index 6 is 1007,
// index 7 is 1008 and index 8 is 1010, so 1009 is skipped. Each entry prints as "code: WxH". The
// paper type list has 18 entries, with the custom choice last.
TEST(PaperTable, TheCustomListHoldsItsCodesInOrder) {
    const auto& papers = common::custom_papers();
    ASSERT_EQ(papers.size(), 114u);
    const std::vector<std::string> first = {"1001: 216x279", "1002: 279x432", "1003: 432x279", "1004: 216x355",
                                            "1005: 140x216"};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(common::custom_paper_text(papers[i]), first[i]);
    EXPECT_EQ(common::custom_paper_text(papers[6]), "1007: 297x420");
    EXPECT_EQ(common::custom_paper_text(papers[7]), "1008: 210x297");
    EXPECT_EQ(common::custom_paper_text(papers[8]), "1010: 148x210");
    EXPECT_EQ(common::custom_paper_text(papers.back()), "1117: 458x324");
    for (std::size_t i = 1; i < papers.size(); ++i) EXPECT_LT(papers[i - 1].code, papers[i].code);
    EXPECT_EQ(common::paper_type_entries().size(), 18u);
    EXPECT_EQ(common::paper_type_entries().back(), "自定义");
}

// Column 0 is titled "*" and the others "列1", "列2" and so on, with widths 20 + c. Column 0 of each
// row holds its 1-based number, and every other cell holds "r<row>c<column>".
platform::ui::ListModel sample_list(int columns, int rows) {
    platform::ui::ListModel list;
    for (int c = 0; c < columns; ++c) list.add_column({c == 0 ? "*" : "列" + std::to_string(c), {}, 20 + c, 0});
    for (int r = 0; r < rows; ++r) {
        const int row = list.add_row(std::to_string(r + 1));
        for (int c = 1; c < columns; ++c) list.set_cell(row, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    return list;
}

// Filling the default template gives six rows: title, subtitle, the header at index 2, then the
// three list rows.
TEST_F(PrintHome, TheTemplateIsFilledWithTitlesColumnsAndRows) {
    std::optional<common::ReportTable> table = common::parse_print_template(common::default_print_template());
    ASSERT_TRUE(table);
    const platform::ui::ListModel list = sample_list(4, 3);
    common::fill_print_template(list, *table, "进货明细表", "进货日期：2026-1-1-2026-1-31-进货总量：12.00");
    ASSERT_EQ(table->rows.size(), 6u);
    EXPECT_EQ(table->rows[0].cells[0], "进货明细表");
    EXPECT_EQ(table->rows[0].style, common::ReportRowStyle::title);
    EXPECT_EQ(table->rows[1].cells[0], "进货日期：2026-1-1-2026-1-31-进货总量：12.00");
    EXPECT_EQ(table->header_row, 2);
    EXPECT_EQ(table->rows[2].cells, (std::vector<std::string>{"*", "列1", "列2", "列3"}));
    // Column widths come out at four times the list's widths: 20, 21, 22 and 23 give 80, 84, 88
    // and 92.
    EXPECT_EQ(table->column_widths, (std::vector<int>{80, 84, 88, 92}));
    EXPECT_EQ(table->rows[3].cells, (std::vector<std::string>{"1", "r0c1", "r0c2", "r0c3"}));
    EXPECT_EQ(table->rows[5].cells[3], "r2c3");
    EXPECT_EQ(table->data_row_count(), 3);

    // Without placeholders and with more template columns than the list has.
    std::optional<common::ReportTable> plain = common::parse_print_template(
        "report-template 1\nwidths 100 100 100 100 100 100\nplain | 打印人 | | | | | 签字\nheader | | | | | |\n");
    // This template has no title placeholders, so its plain row keeps "打印人". Its six columns stay:
    // the header takes the list's four titles, columns past the list stay empty, and column 5
    // keeps its width of 100.
    ASSERT_TRUE(plain);
    common::fill_print_template(list, *plain, "标题", "副标题");
    EXPECT_EQ(plain->rows[0].cells[0], "打印人");
    EXPECT_EQ(plain->column_count(), 6);
    EXPECT_EQ(plain->column_widths[5], 100);
    EXPECT_EQ(plain->rows[1].cells[3], "列3");
    EXPECT_EQ(plain->rows[1].cells[5], "");
    EXPECT_EQ(plain->data_row_count(), 3);
}

// load_print_template returns a message on failure and nothing on success. Here a missing file and
// a file that does not parse each give their own message.
TEST_F(PrintHome, AMissingOrBrokenTemplateGivesAMessage) {
    common::ReportTable table;
    std::optional<std::string> failure = common::load_print_template(table, common::print_template_path);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("打印模板文件不存在"), std::string::npos);
    write_file("cll/form_templet/Repfor/wisemodel.grd", "not a template\n");
    failure = common::load_print_template(table, common::print_template_path);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("格式错误"), std::string::npos);
    write_file("cll/form_templet/Repfor/wisemodel.grd", common::default_print_template());
    // The backslash path without an extension and the forward-slash path with .grd both find the
    // same file under the home folder.
    EXPECT_FALSE(common::load_print_template(table, "\\cll\\form_templet\\Repfor\\wisemodel"));
    EXPECT_FALSE(common::load_print_template(table, "cll/form_templet/Repfor/wisemodel.grd"));
    EXPECT_EQ(table.header_row, 2);
    // A template with only its first line, an unknown row kind, or a font line like this one is
    // refused.
    for (const char* bad : {"report-template 1\n", "report-template 1\nbogus | x\n", "report-template 1\nfont 宋体\n"})
        EXPECT_FALSE(common::parse_print_template(bad)) << bad;
}

} // namespace
