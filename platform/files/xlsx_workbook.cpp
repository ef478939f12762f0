/*
 * Builds a single-sheet workbook through libxlsxwriter. Size limits and the path are checked
 * before any file is created. It then sets column widths and writes each row's cells, choosing
 * each cell's format from its kind. Number formats are made once for each decimals and percent
 * pair and shared. workbook_close always runs to write out and free the workbook; any failure
 * removes the output file.
 */
#include "platform/files/xlsx_workbook.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <utility>

namespace platform::files {

bool write_xlsx(const std::string& path, const XlsxSheet& sheet, std::string& error) {
    error.clear();
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    // Rejecting too many rows here, before workbook_new, means no partial file is ever made for an
    // oversized sheet.
    if (sheet.rows.size() > LXW_ROW_MAX) {
        error = "too many rows for a worksheet";
        return false;
    }
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) {
        error = "cannot create " + path;
        return false;
    }
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-m-d");
    std::map<std::pair<int, bool>, lxw_format*> decimals;
    // Caches formats by (places, percent): for example 2 and true give "0.00%", and 0 and false
    // give "0". A negative places value returns nullptr, which leaves the cell in the general
    // format.
    const auto number_format = [&](int places, bool percent) -> lxw_format* {
        if (places < 0) return nullptr;
        auto found = decimals.find({places, percent});
        if (found != decimals.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook);
        const std::string shown =
            (places == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(places), '0')) + (percent ? "%" : "");
        format_set_num_format(format, shown.c_str());
        decimals.emplace(std::make_pair(places, percent), format);
        return format;
    };

    lxw_error failed = LXW_NO_ERROR;
    for (std::size_t c = 0; c < sheet.column_widths.size() && c < LXW_COL_MAX && !failed; ++c) {
        const lxw_col_t col = static_cast<lxw_col_t>(c);
        failed = worksheet_set_column(worksheet, col, col, sheet.column_widths[c], nullptr);
    }
    for (std::size_t r = 0; r < sheet.rows.size() && !failed; ++r) {
        const auto& row = sheet.rows[r];
        if (row.size() > LXW_COL_MAX) {
            error = "too many columns for a worksheet";
            // Any library error code will do here, since it only makes the loops stop and sends
            // the cleanup path into action; the message has already been set, so lxw_strerror does
            // not replace it.
            failed = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        const lxw_row_t at = static_cast<lxw_row_t>(r);
        for (std::size_t c = 0; c < row.size() && !failed; ++c) {
            const XlsxCell& cell = row[c];
            const lxw_col_t col = static_cast<lxw_col_t>(c);
            lxw_format* header = (r == 0 && sheet.bold_first_row) ? bold : nullptr;
            switch (cell.kind) {
            case XlsxCell::Kind::Blank: break;
            case XlsxCell::Kind::Text:
                if (!cell.text.empty()) failed = worksheet_write_string(worksheet, at, col, cell.text.c_str(), header);
                break;
            case XlsxCell::Kind::Number:
                failed = worksheet_write_number(worksheet, at, col, cell.number,
                                                header ? header : number_format(cell.decimals, cell.percent));
                break;
            case XlsxCell::Kind::Date: {
                lxw_datetime value = {cell.year, cell.month, cell.day, 0, 0, 0};
                failed = worksheet_write_datetime(worksheet, at, col, &value, date);
                break;
            }
            }
        }
    }
    // Called even after a failure, so the workbook's memory is freed. The write error is reported
    // in preference to the close error.
    const lxw_error closed = workbook_close(workbook);
    if (failed || closed) {
        if (error.empty()) error = lxw_strerror(failed ? failed : closed);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace platform::files
