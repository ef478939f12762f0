/*
 * Keeps the report print settings in sysset.ini and converts them to and from the settings
 * dialog's texts. It also maps PaperType numbers to paper sizes, checks the print and export
 * rights against the database, and builds the report table. read_print_settings turns stored
 * millimetres into tenths. stored_print_settings_texts turns them back for the boxes, and
 * save_print_settings_texts checks the boxes and writes every key again. A template goes from
 * load_print_template through parse_print_template into a ReportTable. fill_print_template then
 * puts the list's titles into the table's header row and adds the list's rows after it. The paper
 * tables are built once, as function statics.
 */
#include "common/report_print.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/list_export.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace common {

namespace {

using platform::files::ini_read;
using platform::files::ini_write;
using platform::text::number_text;
using platform::text::to_number;
using platform::text::trim;

// A number cut toward zero; the tiny nudge keeps 2.3 x 10 at 23, not 22.
int whole(double value) {
    // Example: 2.3 * 10 may come out as 22.999999999999996; after the nudge, trunc gives 23.
    // Negative values are nudged the other way, so -23 stays -23. The clamps keep the cast within
    // int, since casting an out-of-range double is undefined.
    const double nudged = value + (value >= 0 ? 1e-9 : -1e-9);
    const double cut = std::trunc(nudged);
    if (cut > 2147483647.0) return 2147483647;
    if (cut < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(cut);
}

// The default text stands in when the key is missing, and then goes through the same number
// conversion.
int read_number(const std::string& key, const std::string& default_text) {
    return whole(to_number(ini_read(print_settings_file(), print_settings_section, key, default_text)));
}

// Only exactly 1 counts as set; 2 or -1 read as 0.
int read_flag(const std::string& key) { return read_number(key, "0") == 1 ? 1 : 0; }

// What a number box may hold.
bool is_number_text(const std::string& raw) { return platform::text::typed_number(raw).has_value(); }

// The index of each entry is its PaperType number. Entry 0 (the printer's own paper) and entry 17
// (custom) carry no size; paper_size_for never reads them.
const std::vector<std::pair<std::string, PaperSize>>& paper_list() {
    static const std::vector<std::pair<std::string, PaperSize>> list = {
        {"默认纸", {0, 0}},
        {"A3纸(297x420毫米)", {297, 420}},
        {"A4纸(210x297毫米)", {210, 297}},
        {"A5纸(148x210毫米)", {148, 210}},
        {"B4纸(250x354毫米)", {250, 354}},
        {"B5纸(182x257毫米)", {182, 257}},
        {"四开(215x275毫米)", {215, 275}},
        {"十六开(146x215毫米)", {146, 215}},
        {"三十二开(97x151毫米)", {97, 151}},
        {"信纸(216x279毫米)", {216, 279}},
        {"法律用纸(216x355毫米)", {216, 355}},
        {"行政用纸(184x266毫米)", {184, 266}},
        {"声明(140x216毫米)", {140, 216}},
        {"小报(279x432毫米)", {279, 432}},
        {"笔记(216x279毫米)", {216, 279}},
        {"帐本(432x279毫米)", {432, 279}},
        {"对开纸(216x330毫米)", {216, 330}},
        {"自定义", {0, 0}},
    };
    return list;
}

} // namespace

// ---- print settings ----------------------------------------------------------

std::string print_settings_file() { return platform::files::program_path("sysset.ini"); }
std::string form_offsets_file() { return platform::files::program_path("tableprintset.ini"); }

bool read_print_settings(ReportPrintSettings& record, const std::string& offsets_form) {
    double top_offset = 0, left_offset = 0;
    // The per-form offsets apply only when a form name is given; otherwise both stay 0.
    if (!offsets_form.empty()) {
        top_offset = to_number(ini_read(form_offsets_file(), offsets_form, "Topem", "0.00"));
        left_offset = to_number(ini_read(form_offsets_file(), offsets_form, "Leftm", "0.00"));
    }
    const auto margin = [&](const char* key, double offset) {
        // The offset is added in millimetres before the scaling to tenths. Example: TopMargin 23
        // plus Topem 1.5 gives 24.5 * 10 = 245. A missing margin key reads 23 mm, which is 230.
        return whole((to_number(ini_read(print_settings_file(), print_settings_section, key, "23")) + offset) * 10);
    };
    record.top_margin = margin("TopMargin", top_offset);
    record.bottom_margin = margin("BottomMargin", 0);
    record.left_margin = margin("LeftMargin", left_offset);
    record.right_margin = margin("RightMargin", 0);
    record.paper_type = read_number("PaperType", "0");
    // Going through stored_orientation turns any value other than 1 into 0.
    record.orientation = stored_orientation();
    record.page_number = read_number("PageNum", "0");
    record.copies = read_number("PrintCopies", "1");
    record.auto_fill = read_flag("AutoFill");
    record.file_name = ini_read(print_settings_file(), print_settings_section, "PrintFileName", "");
    record.page_mode = read_number("PageMode", "0");
    record.scale = read_number("PrintScale", "0");
    record.first_page_number = read_number("FirstPageNum", "1");
    record.range_mode = read_number("RangeMode", "0");
    record.range_begin = read_number("Begin", "1");
    record.range_end = read_number("End", "0");
    record.lines_per_page = read_number("LinesPrePage", "0");
    record.print_to_file = read_flag("IsPrintIntoFile");
    record.auto_add_line = read_flag("AutoAddLine");
    // ShowDefaltBox is returned rather than stored in the record.
    return read_number("ShowDefaltBox", "0") == 1;
}

bool print_preview_requested() {
    // Because of fabs, a negative value also means preview.
    return !platform::text::is_zero(
        std::fabs(to_number(ini_read(print_settings_file(), print_settings_section, "PrintBefView", "0"))));
}

int stored_orientation() {
    const int orientation = read_number("PaperOrient", "0");
    return orientation == 1 ? 1 : 0;
}

PrintSettingsTexts stored_print_settings_texts() {
    ReportPrintSettings record;
    PrintSettingsTexts texts;
    texts.show_print_dialog = read_print_settings(record);
    // Tenths back to millimetres: 245 shows as 24.5.
    texts.top_margin = number_text(record.top_margin / 10.0);
    texts.bottom_margin = number_text(record.bottom_margin / 10.0);
    texts.left_margin = number_text(record.left_margin / 10.0);
    texts.right_margin = number_text(record.right_margin / 10.0);
    texts.paper_type = record.paper_type;
    texts.orientation = record.orientation;
    texts.page_number = record.page_number;
    texts.page_mode = record.page_mode;
    texts.copies = std::to_string(record.copies);
    texts.first_page_number = std::to_string(record.first_page_number);
    texts.range_begin = std::to_string(record.range_begin);
    texts.range_end = std::to_string(record.range_end);
    texts.lines_per_page = std::to_string(record.lines_per_page);
    texts.auto_fill = record.auto_fill == 1;
    texts.auto_add_line = record.auto_add_line == 1;
    texts.file_name = record.file_name;
    texts.print_to_file = record.print_to_file == 1;
    texts.range_mode = record.range_mode;
    // This is the reverse of the saved scale: -1 becomes choice 0 and -2 becomes choice 1. Any
    // other value, including 0 and other negatives, becomes choice 2 (custom).
    if (record.scale == -1) texts.scale_choice = 0;
    else if (record.scale == -2) texts.scale_choice = 1;
    else texts.scale_choice = 2;
    // A percent shows only when it is positive. 0, the stored form of 100 %, and any negative
    // value show "100".
    texts.scale_percent = record.scale > 0 ? std::to_string(record.scale) : "100";
    texts.preview = print_preview_requested();
    return texts;
}

std::optional<std::string> save_print_settings_texts(const PrintSettingsTexts& texts) {
    // A missing file name is refused before any number box is checked.
    if (texts.print_to_file && texts.file_name.empty()) return std::string("请请选择欲打印到文件名！");
    const std::pair<const std::string*, const char*> numbers[] = {
        {&texts.top_margin, "上边距"},   {&texts.bottom_margin, "下边距"}, {&texts.left_margin, "左边距"},
        {&texts.right_margin, "右边距"}, {&texts.copies, "打印份数"},      {&texts.first_page_number, "首页打印页号"},
        {&texts.range_begin, "起始号"},  {&texts.range_end, "结束号"},     {&texts.lines_per_page, "每页打印行数"},
    };
    for (const auto& [text, label] : numbers) {
        // The entries point into texts, so the end and lines boxes are recognised by address. Only
        // those two may be blank after trimming. The first box that fails, in table order, names
        // the refusal.
        const bool may_be_empty = text == &texts.range_end || text == &texts.lines_per_page;
        if (may_be_empty && trim(*text).empty()) continue;
        if (!is_number_text(*text)) return std::string(label) + "必须是数字！";
    }

    // Each box's text is saved in normalised form through to_number and number_text.
    const auto number = [](const std::string& text) { return number_text(to_number(text)); };
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    std::string scale;
    // This is the reverse of the loading: a custom "100" is stored as 0, and any other percent
    // text is stored as typed.
    if (texts.scale_choice == 0) scale = "-1";
    else if (texts.scale_choice == 1) scale = "-2";
    else scale = texts.scale_percent == "100" ? "0" : texts.scale_percent;

    const std::pair<const char*, std::string> keys[] = {
        {"TopMargin", number(texts.top_margin)},
        {"BottomMargin", number(texts.bottom_margin)},
        {"LeftMargin", number(texts.left_margin)},
        {"RightMargin", number(texts.right_margin)},
        {"PaperType", std::to_string(texts.paper_type)},
        {"PaperOrient", std::to_string(texts.orientation)},
        {"PageNum", std::to_string(texts.page_number)},
        {"PrintCopies", number(texts.copies)},
        {"AutoFill", flag(texts.auto_fill)},
        {"PrintFileName", texts.file_name},
        {"PageMode", std::to_string(texts.page_mode)},
        {"PrintScale", scale},
        {"FirstPageNum", number(texts.first_page_number)},
        {"RangeMode", std::to_string(texts.range_mode)},
        {"Begin", number(texts.range_begin)},
        {"End", number(texts.range_end)},
        {"LinesPrePage", number(texts.lines_per_page)},
        {"IsPrintIntoFile", flag(texts.print_to_file)},
        {"AutoAddLine", flag(texts.auto_add_line)},
        {"ShowDefaltBox", flag(texts.show_print_dialog)},
        {"PrintBefView", flag(texts.preview)},
    };
    // Keys are written in table order, and the first failed write stops the loop. Keys written
    // before it stay written.
    for (const auto& [key, value] : keys) {
        if (!ini_write(print_settings_file(), print_settings_section, key, value))
            return std::string("打印设置保存失败！");
    }
    return std::nullopt;
}

// ---- paper ----------------------------------------------------------------------------

const std::vector<std::string>& paper_type_entries() {
    // Built from paper_list's names, so each entry's position equals its PaperType number.
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> out;
        for (const auto& entry : paper_list()) out.push_back(entry.first);
        return out;
    }();
    return entries;
}

// The custom paper codes run from 1001 to 1117 without 1009, 1047 and 1048;
// each names a paper of the sizes below (width x height in millimetres,
// a rotated paper listed with its width and height swapped).
const std::vector<CustomPaper>& custom_papers() {
    // Entry i of this table is code 1001 + i. The code advances for every entry, so the sizeless
    // entries at 1009, 1047 and 1048 are dropped without shifting the codes after them. The
    // table's 117 entries end at code 1117.
    static const std::vector<CustomPaper> papers = [] {
        const PaperSize sizes[] = {
            {216, 279}, {279, 432}, {432, 279}, {216, 355}, {140, 216}, {184, 267}, {297, 420},  {210, 297}, {0, 0},
            {148, 210}, {250, 354}, {182, 257}, {216, 330}, {215, 275}, {254, 356}, {279, 432},  {216, 279}, {98, 225},
            {105, 241}, {114, 264}, {121, 279}, {127, 292}, {432, 559}, {559, 864}, {864, 1118}, {110, 220}, {162, 229},
            {324, 458}, {229, 324}, {114, 162}, {114, 229}, {250, 353}, {176, 250}, {176, 125},  {110, 230}, {98, 191},
            {92, 165},  {378, 279}, {216, 305}, {216, 330}, {250, 353}, {100, 148}, {229, 279},  {254, 279}, {381, 279},
            {220, 220}, {0, 0},     {0, 0},     {241, 305}, {241, 381}, {297, 457}, {236, 322},  {216, 279}, {210, 297},
            {241, 305}, {227, 356}, {305, 487}, {216, 322}, {210, 330}, {148, 210}, {182, 257},  {322, 445}, {174, 235},
            {201, 276}, {420, 594}, {297, 420}, {322, 445}, {200, 148}, {105, 148}, {240, 332},  {216, 277}, {120, 235},
            {90, 205},  {279, 216}, {420, 297}, {297, 210}, {210, 148}, {364, 257}, {257, 182},  {148, 100}, {148, 200},
            {148, 105}, {332, 240}, {277, 216}, {235, 120}, {205, 90},  {128, 182}, {182, 128},  {305, 279}, {105, 235},
            {235, 105}, {146, 215}, {97, 151},  {97, 151},  {102, 165}, {102, 176}, {125, 176},  {110, 208}, {110, 220},
            {120, 230}, {160, 230}, {120, 309}, {229, 324}, {324, 458}, {215, 146}, {151, 97},   {151, 97},  {165, 102},
            {176, 102}, {176, 125}, {208, 110}, {220, 110}, {230, 120}, {230, 160}, {309, 120},  {324, 229}, {458, 324},
        };
        std::vector<CustomPaper> out;
        int code = 1001;
        for (const PaperSize& size : sizes) {
            // The three skipped codes are exactly the entries without a size.
            if (code != 1009 && code != 1047 && code != 1048) out.push_back({code, size});
            ++code;
        }
        return out;
    }();
    return papers;
}

std::string custom_paper_text(const CustomPaper& paper) {
    return std::to_string(paper.code) + ": " + number_text(paper.size.width_mm) + "x" +
           number_text(paper.size.height_mm);
}

// Numbers 1 to 16 index paper_list directly. 0, 17, negative numbers and the skipped codes match
// no custom code, because those start at 1001, so they give nullopt.
std::optional<PaperSize> paper_size_for(int paper_type) {
    if (paper_type >= 1 && paper_type < custom_paper_entry)
        return paper_list()[static_cast<std::size_t>(paper_type)].second;
    for (const CustomPaper& paper : custom_papers())
        if (paper.code == paper_type) return paper.size;
    return std::nullopt;
}

// ---- rights -------------------------------------------------------------------------------

bool user_has_right(platform::db::Database& db, const std::string& right, PrintVariant variant) {
    // Any right other than these two is refused without reading the database.
    if (right != "打印" && right != "导出") return false;
    const std::string login = read_current_user();
    // For both variants, a "是" in the login's own column for that right is enough.
    if (db_read_field_eq(db, "system_password", right, "登陆名", login) == "是") return true;
    if (variant == PrintVariant::backoffice) return current_user_role(db, true) == administrator_role;
    // The sales library looks the role up in the account row only.
    const std::string role = db_read_field_eq(db, "system_password", "角色策略", "登陆名", login);
    if (role == administrator_role) return true;
    // An empty role is refused before the guize table is read.
    return !role.empty() && db_read_field_eq(db, "guize", right, "角色策略", role) == "是";
}

// ---- the report table -------------------------------------------------------------------

int ReportTable::data_row_count() const {
    // Example: 10 rows with the header at index 2 give 10 - 2 - 1 = 7.
    if (header_row < 0) return 0;
    return static_cast<int>(rows.size()) - header_row - 1;
}

const std::string& default_print_template() {
    // The parser turns this into three rows: the title, the subtitle and a header with one empty
    // cell.
    static const std::string text = "report-template 1\n"
                                    "# The print-query window's report: the title, the subtitle, then the\n"
                                    "# list's column titles (the last row) followed by its rows.\n"
                                    "font 宋体 10\n"
                                    "title | tabletitle\n"
                                    "text | tabletime\n"
                                    "header |\n";
    return text;
}

std::optional<ReportTable> parse_print_template(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool magic = false;
    ReportTable table;
    std::vector<int> widths;
    std::size_t columns = 0;
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF files, so that a line still matches the magic text and
        // the directives.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = trim(line);
        // Only blank lines may come before the magic line; a comment or anything else there
        // rejects the text.
        if (!magic) {
            if (trimmed.empty()) continue;
            if (trimmed != "report-template 1") return std::nullopt;
            magic = true;
            continue;
        }
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const std::size_t bar = trimmed.find('|');
        const std::string head = trim(trimmed.substr(0, bar));
        // Lines without a bar are directives. A font needs a one-word family and a positive size.
        // Widths reads whole numbers until a non-number, turns negative ones into 0, and adds to
        // earlier widths lines. Any other word rejects the whole template.
        if (bar == std::string::npos) {
            std::istringstream words(trimmed);
            std::string word;
            words >> word;
            if (word == "font") {
                std::string family;
                double size = 0;
                if (!(words >> family >> size) || size <= 0) return std::nullopt;
                table.font_family = family;
                table.font_size = size;
            } else if (word == "widths") {
                int width = 0;
                while (words >> width) widths.push_back(std::max(0, width));
            } else {
                return std::nullopt;
            }
            continue;
        }
        ReportRow row;
        // Data rows cannot be declared in a template; only these four styles parse.
        if (head == "title") row.style = ReportRowStyle::title;
        else if (head == "text") row.style = ReportRowStyle::text;
        else if (head == "plain") row.style = ReportRowStyle::plain;
        else if (head == "header") row.style = ReportRowStyle::header;
        else return std::nullopt;
        // Every bar after the first starts a new cell. "header |" gives one empty cell, and "plain
        // | a | b |" gives three cells, the last empty.
        std::string rest = trimmed.substr(bar + 1);
        std::size_t start = 0;
        while (true) {
            const std::size_t next = rest.find('|', start);
            row.cells.push_back(trim(rest.substr(start, next == std::string::npos ? std::string::npos : next - start)));
            if (next == std::string::npos) break;
            start = next + 1;
        }
        columns = std::max(columns, row.cells.size());
        table.rows.push_back(std::move(row));
    }
    if (!magic || table.rows.empty()) return std::nullopt;
    // The last row receives the list's column titles, whatever its style.
    table.rows.back().style = ReportRowStyle::header;
    table.header_row = static_cast<int>(table.rows.size()) - 1;
    // The column count is the widest row or the widths list, whichever is longer. Columns without
    // a width get 250. Example: rows at most one cell wide with "widths 300 250" give two columns,
    // 300 and 250.
    columns = std::max(columns, widths.size());
    table.column_widths.assign(columns, 250);
    for (std::size_t c = 0; c < widths.size(); ++c) table.column_widths[c] = widths[c];
    // Every row is padded to the column count, so later code can index any cell.
    for (ReportRow& row : table.rows) row.cells.resize(columns);
    return table;
}

std::optional<std::string> load_print_template(ReportTable& table, const std::string& path) {
    std::string relative = path;
    // Backslashes become slashes and leading slashes go. So print_template_path becomes
    // "cll/form_templet/Repfor/wisemodel" under the program folder. The extension test ignores
    // case, so ".GRD" is kept as it is.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    std::string tail = relative.size() >= 4 ? relative.substr(relative.size() - 4) : relative;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail != ".grd") relative += ".grd";
    const std::string file = platform::files::program_path(relative);
    const std::optional<std::string> text = platform::files::read_whole_file(file);
    // Both messages carry the full path that was tried.
    if (!text) return "打印模板文件不存在或无法读取：" + file;
    std::optional<ReportTable> parsed = parse_print_template(*text);
    if (!parsed) return "打印模板文件格式错误：" + file;
    // The caller's table is replaced only on success; on either failure it stays as it was.
    table = std::move(*parsed);
    return std::nullopt;
}

void fill_print_template(const platform::ui::ListModel& list, ReportTable& table, const std::string& title,
                         const std::string& subtitle) {
    // Only the template's own rows exist at this point, so list cells are never treated as
    // placeholders.
    for (ReportRow& row : table.rows) {
        for (std::string& cell : row.cells) {
            if (cell == "tabletitle") cell = title;
            else if (cell == "tabletime") cell = subtitle;
        }
    }
    // The columns this returns become report columns 0, 1 and so on, in the order given.
    const std::vector<int> printed = columns_to_take_away(list, 0);
    // Template columns beyond the printed ones are kept; new ones get the 250 default width.
    const int columns = std::max(table.column_count(), static_cast<int>(printed.size()));
    table.column_widths.resize(static_cast<std::size_t>(columns), 250);
    for (ReportRow& row : table.rows) row.cells.resize(static_cast<std::size_t>(columns));
    // With no header row, only the placeholders are filled.
    if (table.header_row < 0) return;
    ReportRow& header = table.rows[static_cast<std::size_t>(table.header_row)];
    for (std::size_t k = 0; k < printed.size(); ++k) {
        header.cells[k] = list.column_title(printed[k]);
        // Example: a list column of width 60 gets a report width of 240.
        table.column_widths[k] = list.column_width(printed[k]) * 4;
    }
    table.rows.reserve(table.rows.size() + static_cast<std::size_t>(list.row_count()));
    for (int r = 0; r < list.row_count(); ++r) {
        ReportRow row;
        row.style = ReportRowStyle::data;
        row.cells.resize(static_cast<std::size_t>(columns));
        // Cells past the printed columns stay empty.
        for (std::size_t k = 0; k < printed.size(); ++k) row.cells[k] = list.cell(r, printed[k]);
        table.rows.push_back(std::move(row));
    }
}

} // namespace common

namespace common {

void show_print_message(PrintVariant variant, const std::string& text, int type, bool typed) {
    // The sales library goes entirely through show_message, which also receives type and typed.
    if (variant == PrintVariant::saleslib) {
        show_message(text, type, typed);
        return;
    }
    // The please-wait window is closed before the empty-text check, so "" still closes it.
    platform::ui::close_busy_window();
    if (text.empty()) return;
    platform::ui::MessageIcon icon = platform::ui::MessageIcon::Information;
    std::string caption = module_message_title();
    // Untyped messages keep the module title and the information icon. Typed ones take their
    // caption and icon from type, and any type other than error or warning counts as 提示.
    if (typed) {
        caption = type == message_error ? "错误" : type == message_warning ? "警告" : "提示";
        icon = type == message_error     ? platform::ui::MessageIcon::Error
               : type == message_warning ? platform::ui::MessageIcon::Warning
                                         : platform::ui::MessageIcon::Information;
    }
    platform::ui::prompter().message(text, caption, icon, false);
}

} // namespace common
