#include "common/ui/report_printer.h"

#include "platform/ui/busy_popup.h"

#include "platform/files/program_folder.h"
#include "platform/print/pdf_text_layer.h"
#include "platform/print/printer.h"
#include "platform/ui/widget_parts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace common {

namespace {

using platform::ui::qt_text;

// 0.1 mm per typographic point.
constexpr double units_per_point = 3.5278;
constexpr double row_spacing = 1.8;
constexpr double title_enlarge = 1.6;
// Fitting a wide list to the paper stops at this text size; what is still
// too wide goes on across pages.
constexpr double smallest_fitted_points = 6;

bool looks_numeric(const std::string& text) {
    if (text.empty()) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

struct Page {
    int number = 0;              // 1-based position in the whole report
    std::size_t slice = 0;       // which columns (Layout::slices)
    std::vector<int> rows;       // data rows (indices into table.rows)
    int fill = 0;                // blank rows that fill the last page
};

// The columns one page across holds, in table order, and their width.
struct Slice {
    std::vector<int> columns;
    double width = 0;
};

struct Layout {
    double scale = 1;            // drawing scale
    double paper_width = 0;      // 0.1 mm
    double paper_height = 0;
    double title_height = 0;     // of one title row, table units
    double row_height = 0;
    std::vector<Slice> slices;   // the columns of each page across
    std::vector<Page> pages;     // the selected pages
};

double table_width(const ReportTable& table) {
    double width = 0;
    for (int w : table.column_widths) width += std::max(w, 0);
    return width;
}

double printable_width(const ReportPrintSettings& settings, QPrinter& printer) {
    const double paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).width() * 10;
    return std::max(10.0, paper - settings.left_margin - settings.right_margin);
}

// The smallest scale fitting may take: text never below the readable size
// (a font already smaller than that is not shrunk at all).
double smallest_fitting_scale(const ReportTable& table) {
    return table.font_size > 0 ? std::min(1.0, smallest_fitted_points / table.font_size) : 1.0;
}

// Only fitting to the width and shrinking when wider change the size the
// list is drawn at (and may turn the paper); 0 is 100 %, as the settings
// dialog stores it: a list wider than the paper goes on across pages.
bool fits_to_width(const ReportPrintSettings& settings) { return settings.scale == -1 || settings.scale == -2; }

double scale_for(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer) {
    const double width = table_width(table);
    const double fit = width > 0 ? printable_width(settings, printer) / width : 1;
    if (settings.scale == -1) return std::max(fit, smallest_fitting_scale(table));
    if (settings.scale == -2) return std::min(1.0, std::max(fit, smallest_fitting_scale(table)));
    if (settings.scale > 0) return settings.scale / 100.0;
    return 1;
}

// The report's font at `points`: Latin letters and digits from DejaVu Sans,
// since the CJK faces shape a run of digits after a letter into glyphs a
// PDF reader cannot map back, so order numbers would read back cut short.
QFont report_font(const ReportTable& table, double points, bool bold) {
    QFont font;
    font.setFamilies({"DejaVu Sans", qt_text(table.font_family), "Noto Sans CJK SC", "WenQuanYi Zen Hei"});
    font.setPointSizeF(std::max(1.0, points));
    font.setBold(bold);
    return font;
}

// The room a cell's text takes beside it, on each side (table units).
constexpr double cell_padding = 8;

// A list wider than the paper at its scale gives up the room its columns do
// not use: each column is narrowed to its widest text (its title in bold,
// its cells) and the padding, never widened. The screen's widths are often
// far wider than what a column holds, and a list that needs no more room
// than that is not cut into pages across.
ReportTable narrowed_to_contents(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer) {
    const double scale = settings.scale > 0 ? settings.scale / 100.0 : 1.0;
    if (table_width(table) * scale <= printable_width(settings, printer) + 1e-6) return table;
    ReportTable narrowed = table;
    const double units_per_device = 254.0 / (printer.resolution() > 0 ? printer.resolution() : 1200);
    const QFontMetricsF plain(report_font(table, table.font_size, false), &printer);
    const QFontMetricsF bold(report_font(table, table.font_size, true), &printer);
    for (std::size_t c = 0; c < narrowed.column_widths.size(); ++c) {
        int& width = narrowed.column_widths[c];
        if (width <= 0) continue;
        double needed = 0;
        for (const ReportRow& row : table.rows) {
            if (row.style == ReportRowStyle::title || row.style == ReportRowStyle::text || c >= row.cells.size())
                continue;
            const QFontMetricsF& metrics = row.style == ReportRowStyle::header ? bold : plain;
            needed = std::max(needed, metrics.horizontalAdvance(qt_text(row.cells[c])) * units_per_device);
        }
        width = std::min(width, static_cast<int>(std::ceil(needed + 2 * cell_padding + 4)));
    }
    return narrowed;
}

// Every column is made as wide as the widest number it prints (the row
// numbers too: 1000 and on need more than the list's narrow first column),
// so that no figure loses a digit; other texts are cut with a mark.
ReportTable widened_for_numbers(const ReportTable& table, QPrinter& printer) {
    ReportTable widened = table;
    const double units_per_device = 254.0 / (printer.resolution() > 0 ? printer.resolution() : 1200);
    const QFontMetricsF plain(report_font(table, table.font_size, false), &printer);
    for (std::size_t c = 0; c < widened.column_widths.size(); ++c) {
        int& width = widened.column_widths[c];
        if (width <= 0) continue;
        double needed = 0;
        for (const ReportRow& row : table.rows) {
            if (row.style == ReportRowStyle::title || row.style == ReportRowStyle::text ||
                row.style == ReportRowStyle::header || c >= row.cells.size() || !looks_numeric(row.cells[c]))
                continue;
            needed = std::max(needed, plain.horizontalAdvance(qt_text(row.cells[c])) * units_per_device);
        }
        if (needed > 0) width = std::max(width, static_cast<int>(std::ceil(needed + 2 * cell_padding + 4)));
    }
    return widened;
}

// Columns into pages across: as many whole columns as the printable width
// holds; on the pages after the first the row-number column comes again
// when it takes at most a quarter of the page. A column wider than the page
// has a page of its own.
std::vector<Slice> slice_columns(const ReportTable& table, double room) {
    std::vector<int> shown;
    for (int c = 0; c < table.column_count(); ++c)
        if (table.column_widths[static_cast<std::size_t>(c)] > 0) shown.push_back(c);
    auto width_of = [&](int c) { return static_cast<double>(table.column_widths[static_cast<std::size_t>(c)]); };
    const bool repeat_first = !shown.empty() && shown.front() == 0 && width_of(0) <= room / 4;
    std::vector<Slice> slices;
    std::size_t next = 0;
    while (next < shown.size()) {
        Slice slice;
        if (!slices.empty() && repeat_first) {
            slice.columns.push_back(0);
            slice.width = width_of(0);
        }
        const std::size_t own = slice.columns.size();
        while (next < shown.size() &&
               (slice.columns.size() == own || slice.width + width_of(shown[next]) <= room + 1e-6)) {
            slice.width += width_of(shown[next]);
            slice.columns.push_back(shown[next++]);
        }
        slices.push_back(std::move(slice));
    }
    if (slices.empty()) slices.emplace_back();
    return slices;
}

Layout plan(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer) {
    Layout layout;
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    layout.paper_width = paper.width() * 10;
    layout.paper_height = paper.height() * 10;
    layout.scale = scale_for(table, settings, printer);
    layout.row_height = table.font_size * units_per_point * row_spacing;
    layout.title_height = layout.row_height * title_enlarge;
    layout.slices = slice_columns(table, printable_width(settings, printer) / layout.scale);

    const double available = std::max(
        layout.row_height, (layout.paper_height - settings.top_margin - settings.bottom_margin) / layout.scale);
    double titles = 0;
    for (int r = 0; r < table.header_row; ++r)
        titles += table.rows[static_cast<std::size_t>(r)].style == ReportRowStyle::title ? layout.title_height
                                                                                         : layout.row_height;

    // The data rows in the line range.
    std::vector<int> data;
    const int first_data = table.header_row + 1;
    const int data_count = table.data_row_count();
    int from = 1, to = data_count;
    if (settings.range_mode == 2) {
        from = std::max(1, settings.range_begin);
        if (settings.range_end > 0) to = std::min(data_count, settings.range_end);
    }
    for (int n = from; n <= to; ++n) data.push_back(first_data + n - 1);

    // Every page carries the titles and the column titles; a band of rows
    // is printed across all its pages before the next band starts.
    const double room = available - titles - layout.row_height;
    int capacity = settings.lines_per_page > 0 ? settings.lines_per_page
                                               : static_cast<int>(std::floor(room / layout.row_height + 1e-9));
    capacity = std::max(1, capacity);
    std::vector<Page> all;
    std::size_t next = 0;
    do {
        Page band;
        while (next < data.size() && static_cast<int>(band.rows.size()) < capacity) band.rows.push_back(data[next++]);
        if (next >= data.size() && settings.auto_fill == 1) band.fill = capacity - static_cast<int>(band.rows.size());
        for (std::size_t s = 0; s < layout.slices.size(); ++s) {
            Page page = band;
            page.slice = s;
            page.number = static_cast<int>(all.size()) + 1;
            all.push_back(std::move(page));
        }
    } while (next < data.size());

    for (const Page& page : all) {
        if (settings.range_mode == 1) {
            if (page.number < settings.range_begin) continue;
            if (settings.range_end > 0 && page.number > settings.range_end) continue;
        }
        if (settings.page_mode == 1 && page.number % 2 == 0) continue;
        if (settings.page_mode == 2 && page.number % 2 == 1) continue;
        layout.pages.push_back(page);
    }
    return layout;
}

class PagePainter {
public:
    PagePainter(QPainter& painter, QPrinter& printer, const ReportTable& table, const ReportPrintSettings& settings,
                const Layout& layout)
        : painter_(painter), table_(table), settings_(settings), layout_(layout) {
        const double dpi = printer.resolution() > 0 ? printer.resolution() : 1200;
        device_per_unit_ = dpi / 254.0;
    }

    void page(const Page& page) {
        y_ = 0;
        slice_ = &layout_.slices[page.slice];
        for (int r = 0; r < table_.header_row; ++r) spanned(table_.rows[static_cast<std::size_t>(r)]);
        if (table_.header_row >= 0) cells(table_.rows[static_cast<std::size_t>(table_.header_row)], true);
        for (int r : page.rows) cells(table_.rows[static_cast<std::size_t>(r)], false);
        const ReportRow blank{ReportRowStyle::data, {}};
        for (int k = 0; k < page.fill; ++k) cells(blank, false);
        page_number(page);
    }

private:
    // The text as it fits `room` (device units) in the painter's font: a
    // text too long for it is cut and ends in "…", so that the page and
    // the PDF's text layer both show that it is cut.
    QString fitted(const std::string& text, double room) const {
        const QString whole = qt_text(text);
        const QFontMetricsF metrics(painter_.font(), painter_.device());
        if (metrics.horizontalAdvance(whole) <= room) return whole;
        return metrics.elidedText(whole, Qt::ElideRight, room);
    }

    double x_device(double x) const { return (settings_.left_margin + x * layout_.scale) * device_per_unit_; }
    double y_device(double y) const { return (settings_.top_margin + y * layout_.scale) * device_per_unit_; }
    double length(double units) const { return units * layout_.scale * device_per_unit_; }

    QFont font(double enlarge, bool bold) const {
        return report_font(table_, table_.font_size * enlarge * layout_.scale, bold);
    }

    void spanned(const ReportRow& row) {
        const bool title = row.style == ReportRowStyle::title;
        const double height = title ? layout_.title_height : layout_.row_height;
        std::string text;
        for (const std::string& cell : row.cells)
            if (!cell.empty()) text += (text.empty() ? "" : " ") + cell;
        if (row.style == ReportRowStyle::plain) {
            cells(row, false);
            return;
        }
        painter_.setFont(font(title ? title_enlarge : 1.0, title));
        // A title wider than the page's columns may take the page's width.
        const double room = std::max(
            slice_->width, (layout_.paper_width - settings_.left_margin - settings_.right_margin) / layout_.scale);
        const double needed = QFontMetricsF(painter_.font(), painter_.device()).horizontalAdvance(qt_text(text)) /
                              device_per_unit_ / layout_.scale;
        const double width = std::min(room, std::max(slice_->width, needed + 1));
        const QRectF box(x_device(0), y_device(y_), length(width), length(height));
        painter_.drawText(box, (title ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                          fitted(text, box.width()));
        y_ += height;
    }

    void cells(const ReportRow& row, bool header) {
        painter_.setFont(font(1.0, header));
        double x = 0;
        for (const int column : slice_->columns) {
            const auto c = static_cast<std::size_t>(column);
            const double width = table_.column_widths[c];
            const QRectF box(x_device(x), y_device(y_), length(width), length(layout_.row_height));
            if (settings_.auto_add_line == 1) painter_.drawRect(box);
            const std::string text = c < row.cells.size() ? row.cells[c] : std::string();
            const double pad = length(cell_padding);
            const QRectF inner = box.adjusted(pad, 0, -pad, 0);
            Qt::Alignment align = Qt::AlignVCenter;
            align |= header ? Qt::AlignHCenter : (looks_numeric(text) ? Qt::AlignRight : Qt::AlignLeft);
            // A number's column is as wide as its widest number: it is never cut.
            if (!header && looks_numeric(text))
                painter_.drawText(inner, static_cast<int>(align) | Qt::TextSingleLine | Qt::TextDontClip,
                                  qt_text(text));
            else painter_.drawText(inner, static_cast<int>(align) | Qt::TextSingleLine, fitted(text, inner.width()));
            x += width;
        }
        y_ += layout_.row_height;
        if (header && settings_.auto_add_line != 1)
            painter_.drawLine(QPointF(x_device(0), y_device(y_)), QPointF(x_device(x), y_device(y_)));
    }

    void page_number(const Page& page) {
        const int position = settings_.page_number;
        if (position < 1 || position > 6) return;
        painter_.setFont(font(1.0, false));
        const QString text = QString::number(settings_.first_page_number + page.number - 1);
        const double left = settings_.left_margin * device_per_unit_;
        const double width = (layout_.paper_width - settings_.left_margin - settings_.right_margin) * device_per_unit_;
        const double band = std::max(30.0, table_.font_size * units_per_point * row_spacing) * device_per_unit_;
        const double top = position <= 3 ? std::max(0.0, settings_.top_margin * device_per_unit_ - band)
                                         : (layout_.paper_height - settings_.bottom_margin) * device_per_unit_;
        const int column = (position - 1) % 3;
        const Qt::Alignment align = column == 0 ? Qt::AlignLeft : column == 1 ? Qt::AlignHCenter : Qt::AlignRight;
        painter_.drawText(QRectF(left, top, width, band), static_cast<int>(align | Qt::AlignVCenter), text);
    }

    QPainter& painter_;
    const ReportTable& table_;
    const ReportPrintSettings& settings_;
    const Layout& layout_;
    double device_per_unit_ = 1;
    double y_ = 0;
    const Slice* slice_ = nullptr;
};

void set_paper(QPrinter& printer, const ReportPrintSettings& settings) {
    QPageSize size = page_size_for(settings.paper_type);
    if (!size.isValid())
        size =
            printer.outputFormat() == QPrinter::PdfFormat ? QPageSize(QPageSize::A4) : printer.pageLayout().pageSize();
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, settings.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// The settings a print runs with: fitting a list to the width that would
// need text below the readable size turns portrait paper to landscape.
ReportPrintSettings fitted_settings(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer) {
    ReportPrintSettings fitted = settings;
    set_paper(printer, fitted);
    const double width = table_width(table);
    if (fits_to_width(settings) && settings.orientation != 1 && width > 0 &&
        printable_width(settings, printer) / width < smallest_fitting_scale(table)) {
        fitted.orientation = 1;
        set_paper(printer, fitted);
    }
    return fitted;
}

std::string under_program_folder(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string relative = path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return platform::files::program_path(relative);
}

} // namespace

QPageSize page_size_for(int paper_type) {
    const std::optional<PaperSize> paper = paper_size_for(paper_type);
    if (!paper) return QPageSize();
    const QSizeF millimetres(paper->width_mm, paper->height_mm);
    // A standard size within a millimetre keeps its name (A4, Letter, ...),
    // which a real printer needs to pick its tray.
    const QPageSize::PageSizeId id = QPageSize::id(millimetres, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom) {
        const QSizeF standard = QPageSize::size(id, QPageSize::Millimeter);
        if (std::fabs(standard.width() - millimetres.width()) <= 1.0 &&
            std::fabs(standard.height() - millimetres.height()) <= 1.0)
            return QPageSize(id);
    }
    return QPageSize(millimetres, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

int report_page_count(const ReportTable& whole, const ReportPrintSettings& settings, QPrinter& printer) {
    set_paper(printer, settings);
    const ReportTable table = narrowed_to_contents(widened_for_numbers(whole, printer), settings, printer);
    const ReportPrintSettings fitted = fitted_settings(table, settings, printer);
    return static_cast<int>(plan(table, fitted, printer).pages.size());
}

namespace {

ReportPageWatcher& page_watcher() {
    static ReportPageWatcher watcher;
    return watcher;
}

// A long report (thousands of rows) holds the program while it is laid out
// and painted, printed or previewed: the busy sign says so meanwhile,
// whichever program prints.
bool paint_under_busy_sign(const ReportTable& table, const ReportPrintSettings& settings, QPrinter& printer,
                           int* pages = nullptr) {
    platform::ui::show_busy_window();
    const bool painted = paint_report(table, settings, printer, pages);
    platform::ui::close_busy_popup();
    return painted;
}

} // namespace

void set_report_page_watcher(ReportPageWatcher watcher) { page_watcher() = std::move(watcher); }

bool paint_report(const ReportTable& whole, const ReportPrintSettings& requested, QPrinter& printer, int* pages) {
    set_paper(printer, requested);
    const ReportTable table = narrowed_to_contents(widened_for_numbers(whole, printer), requested, printer);
    const ReportPrintSettings settings = fitted_settings(table, requested, printer);
    const Layout layout = plan(table, settings, printer);
    if (pages) *pages = static_cast<int>(layout.pages.size());
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.setPen(QPen(Qt::black, 0));
    PagePainter page_painter(painter, printer, table, settings, layout);
    // A PDF cannot hold copies; they are printed one after the other.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, settings.copies);
    if (printer.supportsMultipleCopies()) printer.setCopyCount(std::max(1, settings.copies));
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const Page& page : layout.pages) {
            if (!first && !printer.newPage()) {
                painter.end();
                return false;
            }
            first = false;
            if (page_watcher()) page_watcher()();
            page_painter.page(page);
        }
    }
    if (!painter.end()) return false;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        std::string printed;
        for (const ReportRow& row : table.rows)
            for (const std::string& cell : row.cells) printed += cell + "\n";
        platform::print::mend_pdf_text_layer(printer.outputFileName().toStdString(), printed);
    }
    return true;
}

ReportPrintOutcome print_with_settings(const ReportTable& table, int orientation, const std::string& document_name,
                                       const std::string& offsets_form, QWidget* parent) {
    ReportPrintOutcome outcome;
    ReportPrintSettings settings;
    const bool show_dialog = read_print_settings(settings, offsets_form);
    const bool preview = print_preview_requested();
    settings.orientation = orientation == 1 ? 1 : 0;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(qt_text(document_name));
    if (preview) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        set_paper(printer, settings);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("打印预览"));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* target) { paint_under_busy_sign(table, settings, *target); });
        dialog.exec();
        outcome.previewed = true;
        return outcome;
    }

    platform::print::PrintTarget target;
    if (settings.print_to_file == 1 && !settings.file_name.empty())
        target.file_path = under_program_folder(settings.file_name);
    else target = platform::print::resolve_print_target(platform::print::configured_printer(), document_name);
    if (target.to_file) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target.file_path).parent_path(), ignored);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qt_text(target.file_path));
        outcome.file_path = target.file_path;
    } else {
        printer.setPrinterName(qt_text(target.printer_name));
    }
    set_paper(printer, settings);
    if (show_dialog) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) {
            outcome.cancelled = true;
            return outcome;
        }
    }
    const bool painted = paint_under_busy_sign(table, settings, printer, &outcome.pages);
    if (!painted) {
        outcome.error =
            target.to_file ? "无法写入文件 " + target.file_path : "无法在打印机 " + target.printer_name + " 上打印";
        return outcome;
    }
    outcome.printed = true;
    return outcome;
}

} // namespace common
