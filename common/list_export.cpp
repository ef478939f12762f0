/*
 * Turns a list model into one workbook sheet and writes it. list_to_sheet picks the columns
 * through columns_to_take_away, adds a title row, then one row per list row, and passes each
 * cell's text to export_cell. export_cell tries, in order, a plain number and then a percentage
 * (numeric columns only), then a date, else text; the unnamed helpers do the recognising.
 * write_list_workbook hands the finished sheet to the xlsx writer.
 */
#include "common/list_export.h"

#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>

namespace common {

namespace {

using platform::files::XlsxCell;

// True only for a non-empty range [from, to) of ASCII digits; an empty range is false, so "-"
// alone, ".5" or "12." fail the number check.
bool all_digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "-12.50": an optional minus, digits without a leading zero (unless the
// whole part is "0"), an optional decimal part. Returns the decimals
// written, -1 when the text is not such a number.
int plain_number_decimals(const std::string& text) {
    std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    const std::size_t point = text.find('.');
    const std::size_t whole_end = point == std::string::npos ? text.size() : point;
    if (!all_digits(text, start, whole_end)) return -1;
    // A whole part of two or more digits that starts with 0 is refused, so codes such as "0012"
    // stay text while "0.5" passes.
    if (whole_end - start > 1 && text[start] == '0') return -1;
    if (whole_end - start > 15) return -1;   // beyond what a double holds exactly
    if (point == std::string::npos) return 0;
    if (!all_digits(text, point + 1, text.size())) return -1;
    // The decimals are the characters after the point: "1.50" gives 2, so the cell shows 1.50 and
    // not 1.5.
    return static_cast<int>(text.size() - point - 1);
}

// Accepts Y-M-D with exactly four year digits and one or two digits each for month and day:
// "2009-3-7" gives 2009, 3, 7. Anything after the second dash must be digits, so text with a time
// part stays text.
bool parse_date(const std::string& text, int& year, int& month, int& day) {
    const std::size_t first = text.find('-');
    const std::size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    if (second == std::string::npos || first != 4) return false;
    if (!all_digits(text, 0, first) || !all_digits(text, first + 1, second) ||
        !all_digits(text, second + 1, text.size()))
        return false;
    // Month and day longer than two digits ("2009-003-07") are refused before stoi reads them.
    if (second - first - 1 > 2 || text.size() - second - 1 > 2) return false;
    year = std::stoi(text.substr(0, first));
    month = std::stoi(text.substr(first + 1, second - first - 1));
    day = std::stoi(text.substr(second + 1));
    // February is allowed 29 here; the leap check below refuses 29 February in other years, e.g.
    // 1900 (divisible by 100 but not by 400).
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

} // namespace

// Empty text is a blank cell in any column. Numbers and rates are tried only in numeric columns,
// so "12" in a text column ends as text; the date check runs for every column.
XlsxCell export_cell(const std::string& text, bool numeric_column) {
    if (text.empty()) return XlsxCell::blank();
    if (numeric_column) {
        const int decimals = plain_number_decimals(text);
        if (decimals >= 0) return XlsxCell::of_number(platform::text::to_number(text), decimals);
        // A rate such as "33.33%": the fraction, shown as the same percentage.
        if (text.size() > 1 && text.back() == '%') {
            // "33.33%" gives rate "33.33" with 2 places, the fraction 0.3333 rounded to 4 places,
            // shown as a percentage with 2 decimals.
            const std::string rate = text.substr(0, text.size() - 1);
            const int places = plain_number_decimals(rate);
            // Rounded to the places it was written with, without the float's noise (0.7407, not 0.7406999999999999).
            if (places >= 0)
                return XlsxCell::of_percent(
                    platform::text::round_half_away(platform::text::to_number(rate) / 100, places + 2), places);
        }
    }
    int year = 0, month = 0, day = 0;
    if (parse_date(text, year, month, day)) return XlsxCell::of_date(year, month, day);
    return XlsxCell::of_text(text);
}

// Starts at first (a negative first counts as 0) and keeps every column the list does not blank;
// list_to_sheet passes 1 to leave out the mark column.
std::vector<int> columns_to_take_away(const platform::ui::ListModel& list, int first) {
    std::vector<int> columns;
    for (int c = std::max(first, 0); c < list.column_count(); ++c)
        if (!list.column_blanked(c)) columns.push_back(c);
    return columns;
}

platform::files::XlsxSheet list_to_sheet(const platform::ui::ListModel& list) {
    platform::files::XlsxSheet sheet;
    std::vector<XlsxCell> titles;
    const std::vector<int> columns = columns_to_take_away(list, 1);
    for (int c : columns) {
        titles.push_back(XlsxCell::of_text(list.column_title(c)));
        // Pixels to characters of the default font, never narrower than 8.
        sheet.column_widths.push_back(std::max(8.0, list.column_width(c) / 7.0));
    }
    sheet.rows.push_back(std::move(titles));
    for (int r = 0; r < list.row_count(); ++r) {
        std::vector<XlsxCell> row;
        for (int c : columns) {
            // A column counts as numeric when the list marks it numeric or when it is
            // right-aligned.
            const bool numeric = list.column_numeric(c) || list.column_alignment(c) == platform::ui::Alignment::Right;
            row.push_back(export_cell(list.cell(r, c), numeric));
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

// The whole sheet is built in memory before the writer is called.
bool write_list_workbook(const platform::ui::ListModel& list, const std::string& path, std::string& error) {
    return platform::files::write_xlsx(path, list_to_sheet(list), error);
}

} // namespace common
