// A list as a workbook: every column but the first (the list's mark
// column) and those hidden from the user, in the list's order; row 1 the column titles, then one row per
// list row. Each cell keeps its type: in a numeric column (numeric kind or
// right-aligned) a plain number ("12.5", "-3", "1.50") is written as a
// number showing the decimals it was written with, a rate ("33.33%") as
// the fraction shown as that percentage; a date as people see it
// ("2009-3-7" or "2009-03-07") is written as a date; everything else,
// codes such as "0012" included, as text.
#pragma once

#include "platform/files/xlsx_workbook.h"

#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace common {

// The columns of `list` from `first` on that the user may take away on
// paper or in a file: all but those hidden from the user (blank on screen).
// Print and export leave the others out.
std::vector<int> columns_to_take_away(const platform::ui::ListModel& list, int first);

platform::files::XlsxSheet list_to_sheet(const platform::ui::ListModel& list);
// One cell of a column (numeric or not) by the rule above.
platform::files::XlsxCell export_cell(const std::string& text, bool numeric_column);
// Writes the workbook; false with the reason when the file cannot be written.
bool write_list_workbook(const platform::ui::ListModel& list, const std::string& path, std::string& error);

} // namespace common
