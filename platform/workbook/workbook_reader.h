// Reading a spreadsheet workbook as sheets of cell texts, without a
// spreadsheet driver: an Excel 97-2003 workbook (.xls) through libfreexl,
// an Office Open workbook (.xlsx) through libzip and Qt's XML reader. The
// kind is told from the file's first bytes, not from its name.
//
// A sheet reads as rows of cell texts, the first row holding the column
// titles as the sheet has them. Numbers read as plain number text (no
// exponent, shortest form), dates as yyyy-mm-dd (with hh:mm:ss when the
// cell has a time), texts as they are. Rows whose cells are all empty are
// left out; every row has as many cells as the widest row.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::workbook {

using SheetRows = std::vector<std::vector<std::string>>;

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // The sheets' names in the workbook's order.
    virtual std::vector<std::string> sheet_names() const = 0;
    // The rows of the sheet at this position; nullopt, with the reason in
    // `error`, when it cannot be read.
    virtual std::optional<SheetRows> sheet_rows(int sheet, std::string& error) = 0;
};

// What a workbook from outside may expand to when it is read: a small file
// can describe a huge sheet. Beyond any of these the reader refuses, with a
// message naming the file, rather than run out of memory.
struct WorkbookLimits {
    static constexpr long long archive_entries = 10000;         // parts of an .xlsx
    static constexpr long long part_bytes = 64LL * 1024 * 1024; // one part, unpacked
    static constexpr long long shared_strings = 1000000;
    static constexpr long long sheet_cells = 2000000; // rows x columns of a sheet as read
};

// Opens the workbook at `path`; nullptr, with the reason in `error`, when
// the file is missing, of another kind, damaged, protected or too large
// (WorkbookLimits).
std::unique_ptr<WorkbookReader> open_workbook(const std::string& path, std::string& error);

// The sheet column titles of the first row; an empty title reads as "F" +
// its position from 1, as the spreadsheet drivers named such columns. A
// title that an earlier column already has gets "(" + its position + ")"
// added, so every column has a title of its own.
std::vector<std::string> sheet_column_titles(const SheetRows& rows);

} // namespace platform::workbook
