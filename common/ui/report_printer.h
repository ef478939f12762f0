// Printing and previewing a report table through Qt with the report print
// settings (common/report_print.h).
//
// Paper: PaperType 0 (默认纸) keeps the printer's own paper (A4 for a PDF);
// 1..16 and the custom codes 1001.. get the size paper_size_for gives, as a
// Qt standard size where one matches within a millimetre, else a custom size
// in millimetres; anything else is the default paper.
//
// Layout: the table is drawn in 0.1 mm at the settings' scale inside the
// margins, in the orientation chosen. Every page starts with the template
// rows above the header (the title and subtitle) and the header row. Every
// column is at least as wide as the widest number it prints (row numbers
// included); any other text too long for its column is cut and ends in
// "…", on the page and in the PDF's text layer alike. A list wider than the
// paper at its scale first narrows each column to its widest text (never
// below that). Only fitting to the paper width (PrintScale -1) and
// shrinking when wider (-2) change the size: they never make the text
// smaller than 6 pt, and turn portrait paper to landscape first when that
// would. PrintScale 0 is 100 % (what the settings dialog stores for 100),
// as is any other value that is no percentage. Columns that do not fit go
// on across pages, whole columns to a page, a band of rows printed across
// all its pages before the next band; the row-number column comes again on
// each page across when it takes at most a quarter of the page's width.
// Page and line ranges, odd/even pages,
// lines per page, page numbers (first page numbered FirstPageNum), the fill
// of the last page, table lines and copies follow the settings. Printing to
// a file (IsPrintIntoFile) writes a PDF to PrintFileName (under the program
// folder when relative); otherwise the print goes to the configured printer
// (platform/print/printer.h).
#pragma once

#include "common/report_print.h"

#include <QPageSize>

#include <functional>
#include <string>

class QPrinter;
class QWidget;

namespace common {

// The Qt page size of a PaperType number; an invalid QPageSize for the
// printer's own paper.
QPageSize page_size_for(int paper_type);

struct ReportPrintOutcome {
    bool printed = false;     // sent to the printer or the file
    bool previewed = false;   // only shown in the preview
    bool cancelled = false;   // the system print dialog was cancelled
    std::string error;        // why the print failed
    std::string file_path;    // the PDF written, when it went to a file
    int pages = 0;            // pages printed
};

// Pages of the table under these settings (after ranges and odd/even).
int report_page_count(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer);
// Prints the table on an already set-up printer with the settings.
bool paint_report(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer,
                  int* pages = nullptr);
// Called as each page of a report is painted, before it is drawn (tests
// look at what the screen shows meanwhile); none by default.
using ReportPageWatcher = std::function<void()>;
void set_report_page_watcher(ReportPageWatcher watcher);
// Prints, or previews when PrintBefView asks so. The stored settings are
// read afresh (with the per-form offsets of `offsets_form`), `orientation`
// overrides the stored one for this print only.
ReportPrintOutcome print_with_settings(const ReportTable& table, int orientation, const std::string& document_name,
                                       const std::string& offsets_form = {}, QWidget* parent = nullptr);

} // namespace common
