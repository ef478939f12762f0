// Writing a one-sheet .xlsx workbook (what the office suite's automation
// did for an export), over libxlsxwriter. Every cell is written with its
// own type: a text stays a text whatever it looks like ("0012" keeps its
// zeros), a number is a number shown with the decimals asked for, a date
// is a date. No column limit applies below the format's own (16384).
#pragma once

#include <string>
#include <vector>

namespace platform::files {

struct XlsxCell {
    enum class Kind { Blank, Text, Number, Date };
    Kind kind = Kind::Blank;
    std::string text;       // Text
    double number = 0;      // Number
    int decimals = -1;      // Number: decimals shown; -1 the general format
    bool percent = false;   // Number: shown as a percentage (0.25 as 25.00% with 2 decimals)
    int year = 0, month = 0, day = 0;   // Date

    static XlsxCell blank() { return {}; }
    static XlsxCell of_text(std::string value) {
        XlsxCell cell;
        cell.kind = Kind::Text;
        cell.text = std::move(value);
        return cell;
    }
    static XlsxCell of_number(double value, int decimals = -1) {
        XlsxCell cell;
        cell.kind = Kind::Number;
        cell.number = value;
        cell.decimals = decimals;
        return cell;
    }
    static XlsxCell of_percent(double fraction, int decimals) {
        XlsxCell cell = of_number(fraction, decimals);
        cell.percent = true;
        return cell;
    }
    static XlsxCell of_date(int year, int month, int day) {
        XlsxCell cell;
        cell.kind = Kind::Date;
        cell.year = year;
        cell.month = month;
        cell.day = day;
        return cell;
    }
};

struct XlsxSheet {
    std::vector<std::vector<XlsxCell>> rows;
    std::vector<double> column_widths;   // in characters; missing: the default
    bool bold_first_row = true;
};

// Writes the workbook to `path` (replacing a file that is there). False,
// with a reason in `error`, when it cannot be written; a file that could
// not be finished is removed.
bool write_xlsx(const std::string& path, const XlsxSheet& sheet, std::string& error);

} // namespace platform::files
