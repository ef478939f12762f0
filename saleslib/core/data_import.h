// Filling a document window's goods grid from a workbook: the sheet columns
// the user binds to grid columns, the bindings each caller keeps in
// sysset.ini [Datacovert], and the rows appended to the grid. The window
// (数据转换导入) only reads its boxes and calls these.
#pragma once

#include "platform/workbook/workbook_reader.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace saleslib {

inline constexpr const char* import_caption = "数据转换导入";
inline constexpr const char* import_hint_text = "*请选择数据文件及需要转换导入的数据字段";
inline constexpr const char* import_nothing_checked_text = "请选择需要转换的数据字段，谢谢！";
inline constexpr const char* import_done_text = "数据转换导入完毕！";
inline constexpr const char* import_binding_title = "绑定字段列";
inline constexpr const char* import_settings_section = "Datacovert";

// The caller's file path as given when that file exists, else under the
// program folder.
std::string import_file_path(const std::string& path);
// The settings file that keeps the bindings (the program folder's sysset.ini).
std::string import_settings_file();

// The rule text of the dialog: the title line, then "|" + title + "(" +
// number + ")" for every visible grid column (numbers from 0, the "*"
// column being 0).
std::string import_rule_text(const platform::ui::ListModel& grid);

// A sheet column bound to a column of the field grid.
struct ImportBinding {
    int item = -1;        // position of the sheet column in the column list, from 0
    int column = -1;      // field grid column number (1 .. columns - 1)
    std::string title;    // the sheet column's title when it was bound
};

// Stored form: item + "|" + column + "|" + title, joined with ";". Older
// values have no title ("0|3;2|5"); they still read.
std::string format_import_bindings(const std::vector<ImportBinding>& bindings);

// The stored bindings of a caller matched to the sheet's columns as they
// are now: a binding that names its title is found by that title wherever
// the column moved; one without a title by its position. nullopt, with the
// reason in `problem`, when any binding does not fit (a title the sheet no
// longer has, a position outside the list, a column number outside the
// field grid, an unreadable or doubled entry): then nothing is bound.
std::optional<std::vector<ImportBinding>> match_stored_bindings(const std::string& stored,
                                                                const std::vector<std::string>& sheet_titles,
                                                                int field_columns, std::string& problem);

// The message when a stored binding does not fit.
std::string stored_binding_problem_text(const std::string& problem);

// Asks for the field grid column of a sheet column: the integer input box
// "绑定字段列" starting at "1". A number outside 1 .. field columns - 1, or
// one that `taken` already holds, is refused with a message and asked
// again. nullopt when the question was cancelled. `field_titles` are the
// field grid's column titles, column 0 first.
std::optional<int> ask_import_binding(const std::string& item_text, const std::vector<std::string>& field_titles,
                                      const std::vector<int>& taken);

// The rows of the named sheet of the workbook at `path` (resolved by
// import_file_path); nullopt, with a message for the user in `error`, when
// the file or the sheet cannot be read.
std::optional<platform::workbook::SheetRows> read_import_sheet(const std::string& path, const std::string& sheet,
                                                               std::string& error);

// The message for a sheet that has a title row but no data rows, or no rows.
std::string empty_sheet_text(const std::string& sheet);

// The message when a bound sheet column is no longer in the sheet read for
// the import (the file changed after the columns were bound); empty when
// every bound title is there.
std::string missing_bound_column_text(const platform::workbook::SheetRows& rows,
                                      const std::vector<ImportBinding>& bindings);

// The message when a value of a bound sheet column holds a character no
// box holds (common::unholdable_characters, naming the grid column the
// value would fill): "工作表[<sheet>]第<n>行的“<column>”含有不能保存的控制
// 字符，请修改！", n counting the title row as 1; empty when every bound
// value can be taken. Nothing is imported then.
std::string unholdable_import_text(const std::string& sheet, const platform::workbook::SheetRows& rows,
                                   const std::vector<std::string>& field_titles,
                                   const std::vector<ImportBinding>& bindings);

// Appends one row to `target` for every data row of `rows` (the first row
// holds the titles): the value of each bound sheet column, found by its
// title in this sheet, goes into the target column titled as field grid
// column <column>; a title the target grid lacks is written nowhere. A row
// is titled with the target's new row count. `progress` hears (rows done,
// data rows) after each row. The number of rows appended.
int append_import_rows(platform::ui::ListModel& target, const std::vector<std::string>& field_titles,
                       const platform::workbook::SheetRows& rows, const std::vector<ImportBinding>& bindings,
                       const std::function<void(int done, int total)>& progress = {});

} // namespace saleslib
