// Printing a list as a report, without a display: the report print settings
// of sysset.ini [ReportPrintSet], the paper table behind its PaperType
// numbers, the print and export rights, and the report table that a print
// template is loaded into and filled from a list. common/ui prints and
// previews the table through Qt (report_printer.h) and holds the windows.
//
// Two programs show the print-query window, the back office and the sales
// library; where they differ the routines take a PrintVariant.
//
// Report template format (UTF-8 text, by default
// cll/form_templet/Repfor/wisemodel.grd under the program folder):
//
//   report-template 1                 first line, always
//   # a comment                       comment lines and blank lines are skipped
//   font 宋体 10                       optional: family and size in points
//   widths 300 250                    optional: widths of the template's
//                                     columns in 0.1 mm (default 250 each)
//   title    | tabletitle             one line per template row: the row's
//   text     | tabletime              style, then its cells, all separated by
//   header   |                        "|" (blanks around a cell are trimmed)
//
// Row styles: "title" (the first cell spans the table, centred, bold, large),
// "text" (the first cell spans the table, left), "plain" (cell by cell) and
// "header" (bold, ruled). A cell holding exactly "tabletitle" receives the
// report's title, one holding "tabletime" its subtitle. The template's last
// row becomes the header row that receives the list's column titles; the
// list's rows follow it. A template needs at least that one row.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

enum class PrintVariant { backoffice, saleslib };

// ---- print settings --------------------------------------------------------

// The report print settings, in the order the report printer takes them.
// Margins are in 0.1 mm.
struct ReportPrintSettings {
    int paper_type = 0;          // PaperType: 0..16 the list's paper, 17 none, 1001.. a custom paper code
    int orientation = 0;         // PaperOrient: 0 纵向, 1 横向
    int left_margin = 230;       // LeftMargin
    int top_margin = 230;        // TopMargin
    int right_margin = 230;      // RightMargin
    int bottom_margin = 230;     // BottomMargin
    int page_number = 0;         // PageNum: 0 无, 1 上边左, 2 上边中, 3 上边右, 4 下边左, 5 下边中, 6 下边右
    int copies = 1;              // PrintCopies
    int first_page_number = 1;   // FirstPageNum
    int print_to_file = 0;       // IsPrintIntoFile
    std::string file_name;       // PrintFileName
    int auto_fill = 0;           // AutoFill: repeat the last row to fill the last page
    int auto_add_line = 0;       // AutoAddLine: rule the table
    int page_mode = 0;           // PageMode: 0 all, 1 odd pages only, 2 even pages only
    int range_mode = 0;          // RangeMode: 0 all pages, 1 page range, 2 line range
    int range_begin = 1;         // Begin
    int range_end = 0;           // End: 0 = to the end
    int lines_per_page = 0;      // LinesPrePage: 0 = as many as fit
    int scale = 0; // PrintScale: -1 fit to paper width, -2 shrink only when wider, 0 = 100 %, else percent
};

// sysset.ini under the program folder, the section and the per-form offsets file.
std::string print_settings_file();
inline constexpr const char* print_settings_section = "ReportPrintSet";
std::string form_offsets_file(); // tableprintset.ini

// Fills the record from [ReportPrintSet] (a missing key keeps the default;
// numbers are cut toward zero, margins are millimetres x 10, a flag is 1
// only when it reads 1; an orientation other than 0 or 1 reads 0). With a
// non-empty form name (the sales library), tableprintset.ini [form] Topem
// and Leftm (millimetres) are added to the top and left margins first.
// Returns true when ShowDefaltBox is 1.
bool read_print_settings(ReportPrintSettings& record, const std::string& offsets_form = {});
// [ReportPrintSet] PrintBefView is not zero: print means preview.
bool print_preview_requested();
// [ReportPrintSet] PaperOrient as the print-query window's list shows it (0 or 1).
int stored_orientation();

// What the print settings dialog holds, as the boxes show it.
struct PrintSettingsTexts {
    std::string top_margin, bottom_margin, left_margin, right_margin; // millimetres
    int paper_type = 0; // the chosen paper entry's number
    int orientation = 0;
    int page_number = 0;
    std::string copies;
    bool auto_fill = false;
    std::string file_name;
    int page_mode = 0;
    int scale_choice = 2; // 0 缩放到纸宽, 1 如超宽则压缩到纸宽, 2 自定义
    std::string scale_percent; // with 自定义
    std::string first_page_number;
    int range_mode = 0;
    std::string range_begin, range_end, lines_per_page;
    bool print_to_file = false;
    bool auto_add_line = false;
    bool show_print_dialog = false;
    bool preview = false;
};

// The dialog's view of the stored settings.
PrintSettingsTexts stored_print_settings_texts();

// Writes the 21 keys in their order. Returns the refusal message, without
// writing anything, when printing to a file has no file name, or a margin or
// number box does not hold a number ("" and the scale box excepted: an empty
// end or lines box is 0, the scale box is stored as typed).
std::optional<std::string> save_print_settings_texts(const PrintSettingsTexts& texts);

// ---- paper -------------------------------------------------------------------

struct PaperSize {
    double width_mm = 0;
    double height_mm = 0;
};

// The paper list of the settings dialog: 18 entries, the last 自定义.
const std::vector<std::string>& paper_type_entries();
inline constexpr int custom_paper_entry = 17;
// The custom paper list: (code, size) in ascending code order.
struct CustomPaper {
    int code = 0;
    PaperSize size;
};
const std::vector<CustomPaper>& custom_papers();
// "1001: 216x279".
std::string custom_paper_text(const CustomPaper& paper);
// The paper a PaperType number stands for: 1..16 the list's papers,
// 1001.. the custom codes; nullopt for 0 (the printer's own paper), 17 and
// anything unknown.
std::optional<PaperSize> paper_size_for(int paper_type);

// ---- rights ----------------------------------------------------------------------

// The signed-in operator may print ("打印") or export ("导出"). Back office:
// the login's system_password column of that name is "是", or the role is
// 管理员 (the built-in account included). Sales library: the same, or the
// guize row of the login's role has "是" in that column.
bool user_has_right(platform::db::Database& db, const std::string& right,
                    PrintVariant variant = PrintVariant::backoffice);

// ---- the report table -------------------------------------------------------------

enum class ReportRowStyle { plain, title, text, header, data };

struct ReportRow {
    ReportRowStyle style = ReportRowStyle::plain;
    std::vector<std::string> cells;
};

struct ReportTable {
    std::vector<ReportRow> rows;
    std::vector<int> column_widths; // 0.1 mm
    int header_row = -1; // index of the header row
    std::string font_family = "宋体";
    double font_size = 10;

    int column_count() const { return static_cast<int>(column_widths.size()); }
    // The rows after the header.
    int data_row_count() const;
};

inline constexpr const char* print_template_path = "\\cll\\form_templet\\Repfor\\wisemodel";

// Loads a template (".grd" is added when the path does not end in it; the
// path is taken under the program folder, "\" read as "/"). Returns the
// message to show when the file is missing or not a template.
std::optional<std::string> load_print_template(ReportTable& table, const std::string& path);
// Parses template text; nullopt when it is not a template.
std::optional<ReportTable> parse_print_template(const std::string& text);
// The default template that ships with the program.
const std::string& default_print_template();

// Title and subtitle into their placeholder cells, the list's column titles
// into the last template row (widths = list width x 4), then one row per list
// row, every column included but those hidden from the user
// (columns_to_take_away).
void fill_print_template(const platform::ui::ListModel& list, ReportTable& table, const std::string& title,
                         const std::string& subtitle);

} // namespace common

namespace common {

// The print-query window's messages: the back office shows them as module
// messages (not on top of other windows), the sales library with
// show_message. Both close a please-wait window first; "" only does that.
void show_print_message(PrintVariant variant, const std::string& text, int type = 0, bool typed = false);

} // namespace common
