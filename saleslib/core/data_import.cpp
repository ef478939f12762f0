/*
 * Reads a sheet of a spreadsheet file and copies chosen sheet columns into the columns of a list
 * grid, so that each data row becomes a new grid row. Each pairing of a sheet column with a field
 * column is an ImportBinding, stored as text of "item|column|title" entries separated by ';'. When
 * the text is read back, each binding is matched to the current sheet by its title. The checking
 * functions return an empty string when nothing is wrong and a message otherwise.
 * append_import_rows skips, without a message, any binding whose sheet title or field column no
 * longer exists.
 */
#include "saleslib/core/data_import.h"

#include "common/column_limits.h"
#include "common/messages.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"

#include <algorithm>
#include <filesystem>

namespace saleslib {

namespace {

// Always returns at least one part, and keeps empty parts: "a;;b" gives "a", "", "b", and "" gives
// one empty part, so callers must skip blank entries themselves.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// A whole number without sign or other characters; nullopt otherwise.
std::optional<int> whole_number(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    // Allowing at most six digits keeps the value at or below 999999, so the cast to int cannot
    // overflow; surrounding blanks are allowed because the text is trimmed first.
    if (trimmed.empty() || trimmed.size() > 6) return std::nullopt;
    for (char ch : trimmed)
        if (ch < '0' || ch > '9') return std::nullopt;
    return static_cast<int>(platform::text::to_integer(trimmed));
}

} // namespace

// A path naming an existing regular file is used as it is; anything else, including a filesystem
// error (ignored here), is resolved through program_path against the program folder.
std::string import_file_path(const std::string& path) {
    std::error_code ignored;
    if (!path.empty() && std::filesystem::is_regular_file(path, ignored)) return path;
    return platform::files::program_path(path);
}

std::string import_settings_file() { return platform::files::program_path("sysset.ini"); }

// Lists only columns of width 1 or more, so zero-width columns are left out, each as
// "|title(position)" with the position counted from 0.
std::string import_rule_text(const platform::ui::ListModel& grid) {
    std::string text = "系统数据字段与字段列对应规则：\r\n";
    for (int column = 0; column < grid.column_count(); ++column)
        if (grid.column_width(column) >= 1)
            text += "|" + grid.column_title(column) + "(" + std::to_string(column) + ")";
    return text;
}

// Example: item 2, column 5, title "Price" gives "2|5|Price"; a second binding is added after ';'.
// A title holding '|' or ';' is dropped, giving "2|5", so the binding is matched by its position
// when read back.
std::string format_import_bindings(const std::vector<ImportBinding>& bindings) {
    std::string text;
    for (const auto& binding : bindings) {
        if (!text.empty()) text += ";";
        text += std::to_string(binding.item) + "|" + std::to_string(binding.column);
        // A title holding the separators cannot be kept; such a binding
        // falls back to its position.
        if (binding.title.find_first_of("|;") == std::string::npos) text += "|" + binding.title;
    }
    return text;
}

// Empty or blank stored text yields an empty list, not a problem. Any bad entry rejects the whole
// text with nullopt and a reason in `problem`, so no partial set of bindings is returned.
std::optional<std::vector<ImportBinding>> match_stored_bindings(const std::string& stored,
                                                                const std::vector<std::string>& sheet_titles,
                                                                int field_columns, std::string& problem) {
    std::vector<ImportBinding> matched;
    if (platform::text::trim(stored).empty()) return matched;
    for (const std::string& entry : split(stored, ';')) {
        if (platform::text::trim(entry).empty()) continue;
        const std::vector<std::string> parts = split(entry, '|');
        // Both numbers must parse even when a title follows, although a stored item is then
        // replaced by the title's current position.
        const std::optional<int> item = parts.size() >= 2 ? whole_number(parts[0]) : std::nullopt;
        const std::optional<int> column = parts.size() >= 2 ? whole_number(parts[1]) : std::nullopt;
        if (!item || !column) {
            problem = "无法识别的绑定[" + entry + "]";
            return std::nullopt;
        }
        ImportBinding binding;
        binding.column = *column;
        if (parts.size() >= 3 && !parts[2].empty()) {
            binding.title = parts[2];
            const auto found = std::find(sheet_titles.begin(), sheet_titles.end(), binding.title);
            if (found == sheet_titles.end()) {
                problem = "数据文件中已没有列[" + binding.title + "]";
                return std::nullopt;
            }
            // Example: "0|3|Price" with sheet titles {"Name", "Price"} gets item 1, because the
            // column moved in the sheet.
            binding.item = static_cast<int>(found - sheet_titles.begin());
        } else {
            if (*item >= static_cast<int>(sheet_titles.size())) {
                problem = "绑定的第" + std::to_string(*item + 1) + "列超出数据文件的列数";
                return std::nullopt;
            }
            binding.item = *item;
            binding.title = sheet_titles[static_cast<std::size_t>(*item)];
        }
        // Field column 0 is never bindable; the accepted range is 1 to field_columns - 1.
        if (binding.column < 1 || binding.column >= field_columns) {
            problem =
                "字段列" + std::to_string(binding.column) + "超出范围（1-" + std::to_string(field_columns - 1) + "）";
            return std::nullopt;
        }
        // A binding that repeats an earlier sheet position or an earlier field column rejects the
        // whole stored text.
        for (const auto& other : matched) {
            if (other.item == binding.item || other.column == binding.column) {
                problem = "绑定重复[" + entry + "]";
                return std::nullopt;
            }
        }
        matched.push_back(binding);
    }
    return matched;
}

std::string stored_binding_problem_text(const std::string& problem) {
    return "保存的字段绑定与当前数据文件不符（" + problem + "），未绑定任何字段，请重新选择需要转换的数据字段。";
}

// Asks again until it gets an acceptable answer; returns nullopt only when the prompt is
// cancelled. Field column 0 is not offered, so the range is 1 to size - 1.
std::optional<int> ask_import_binding(const std::string& item_text, const std::vector<std::string>& field_titles,
                                      const std::vector<int>& taken) {
    const int last = static_cast<int>(field_titles.size()) - 1;
    const std::string prompt = "请输入与[" + item_text + "]绑定的字段列数字（从1-" + std::to_string(last) + "）。";
    while (true) {
        const std::optional<double> answer =
            platform::ui::prompter().input_number(prompt, import_binding_title, "1", true);
        if (!answer) return std::nullopt;
        const double number = *answer;
        // The cast round-trip rejects fractions such as 2.5, and the negated comparison also
        // rejects NaN.
        if (!(number >= 1 && number <= last) || number != static_cast<double>(static_cast<int>(number))) {
            common::show_message("字段列数字" + platform::text::number_text(number) + "超出范围，请输入1-" +
                                     std::to_string(last) + "之间的数字，谢谢。",
                                 common::message_info, true);
            continue;
        }
        const int column = static_cast<int>(number);
        if (std::find(taken.begin(), taken.end(), column) != taken.end()) {
            common::show_message("当前列" + field_titles[static_cast<std::size_t>(column)] +
                                     "已经被绑定，请重新选择输入，谢谢。",
                                 common::message_info, true);
            continue;
        }
        return column;
    }
}

// Error messages show the path as given rather than the resolved one; the sheet is looked up by
// exact name, and the first sheet with that name is used.
std::optional<platform::workbook::SheetRows> read_import_sheet(const std::string& path, const std::string& sheet,
                                                               std::string& error) {
    const std::string file = import_file_path(path);
    std::string reason;
    const auto reader = platform::workbook::open_workbook(file, reason);
    if (!reader) {
        error = "无法读取数据文件[" + path + "]：" + reason + "。";
        return std::nullopt;
    }
    const std::vector<std::string> names = reader->sheet_names();
    const auto found = std::find(names.begin(), names.end(), sheet);
    if (found == names.end()) {
        error = "数据文件[" + path + "]中没有工作表[" + sheet + "]。";
        return std::nullopt;
    }
    auto rows = reader->sheet_rows(static_cast<int>(found - names.begin()), reason);
    if (!rows) {
        error = "无法读取工作表[" + sheet + "]：" + reason + "。";
        return std::nullopt;
    }
    return rows;
}

std::string empty_sheet_text(const std::string& sheet) { return "工作表[" + sheet + "]没有数据行，没有导入任何数据。"; }

// Reports only the first binding whose title is no longer among the sheet's column titles.
std::string missing_bound_column_text(const platform::workbook::SheetRows& rows,
                                      const std::vector<ImportBinding>& bindings) {
    const std::vector<std::string> titles = platform::workbook::sheet_column_titles(rows);
    for (const auto& binding : bindings)
        if (std::find(titles.begin(), titles.end(), binding.title) == titles.end())
            return "数据文件中已没有列[" + binding.title + "]，没有导入任何数据，请重新选择需要转换的数据字段。";
    return {};
}

std::string unholdable_import_text(const std::string& sheet, const platform::workbook::SheetRows& rows,
                                   const std::vector<std::string>& field_titles,
                                   const std::vector<ImportBinding>& bindings) {
    const std::vector<std::string> titles = platform::workbook::sheet_column_titles(rows);
    // Row 0 holds titles, so data starts at index 1; the reported row number r + 1 counts the
    // title row as 1, so r = 1 reads as "第2行".
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (const auto& binding : bindings) {
            const auto found = std::find(titles.begin(), titles.end(), binding.title);
            if (found == titles.end()) continue;
            // Bindings the copy step would skip are not checked, and neither are cells past the
            // end of a short row.
            if (binding.column < 0 || binding.column >= static_cast<int>(field_titles.size())) continue;
            const std::size_t from = static_cast<std::size_t>(found - titles.begin());
            if (from >= rows[r].size()) continue;
            const std::string why =
                common::unholdable_characters(field_titles[static_cast<std::size_t>(binding.column)], rows[r][from]);
            if (!why.empty()) return "工作表[" + sheet + "]第" + std::to_string(r + 1) + "行的" + why;
        }
    }
    return {};
}

// Returns the number of data rows appended, which is 0 when the sheet has only a title row or no
// rows.
int append_import_rows(platform::ui::ListModel& target, const std::vector<std::string>& field_titles,
                       const platform::workbook::SheetRows& rows, const std::vector<ImportBinding>& bindings,
                       const std::function<void(int done, int total)>& progress) {
    if (rows.size() < 2) return 0;
    const std::vector<std::string> titles = platform::workbook::sheet_column_titles(rows);
    // Each binding's sheet position (by title) and target column (by the
    // field grid column's title), found once.
    struct Copy {
        std::size_t from;
        int to;
    };
    std::vector<Copy> copies;
    for (const auto& binding : bindings) {
        const auto found = std::find(titles.begin(), titles.end(), binding.title);
        if (found == titles.end()) continue;
        if (binding.column < 0 || binding.column >= static_cast<int>(field_titles.size())) continue;
        const int to = target.column_index(field_titles[static_cast<std::size_t>(binding.column)]);
        // Target column indexes below 1 are skipped, matching the rule that field column 0 is
        // never bound.
        if (to < 1) continue;
        copies.push_back({static_cast<std::size_t>(found - titles.begin()), to});
    }
    const int total = static_cast<int>(rows.size()) - 1;
    for (int done = 1; done <= total; ++done) {
        const auto& row = rows[static_cast<std::size_t>(done)];
        const int index = target.add_row();
        // The row title is the target's row count read after add_row, so numbering continues after
        // any rows the grid already had.
        target.set_row_title(index, std::to_string(target.row_count()));
        for (const auto& copy : copies)
            target.set_cell(index, copy.to, copy.from < row.size() ? row[copy.from] : std::string());
        // Called after each row with done running from 1 to total.
        if (progress) progress(done, total);
    }
    return total;
}

} // namespace saleslib
