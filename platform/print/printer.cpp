/*
 * Turns a printer setting into a target (an installed printer or a PDF file under the program
 * folder) and prints through Qt with every position and size in units of 0.1 mm. Printer wraps one
 * QPrinter and QPainter and converts units to printer pixels at the printer's resolution.
 * print_text_document and print_form_page each build a Printer, measure text with it before
 * begin() so that a file's paper can be sized, then begin, draw and end. set_document_name and
 * set_file_paper_mm only take effect when called before begin(), which resolves the file name and
 * page layout. end() passes everything drawn, gathered in Impl::printed, to the PDF text-layer
 * mend.
 */
#include "platform/print/printer.h"

#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/print/pdf_text_layer.h"
#include "platform/ui/qt_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::print {

namespace {

// A setting starting with this prefix names an output file by the rest of the setting; a bare
// "PDF:" falls through to the default file under print/.
constexpr const char* pdf_prefix = "PDF:";
// Units of 0.1 mm in an inch.
constexpr double units_per_inch = 254.0;
// PDF pages cannot be longer than 200 inches; a longer receipt goes on
// more pages.
constexpr double longest_pdf_page_mm = 5000.0;

using platform::ui::qt_text;

// A file name for a print job: the name without the characters a path
// cannot hold.
std::string file_name_for(const std::string& document_name) {
    std::string name;
    for (char c : document_name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so only slashes and control
        // bytes are replaced: "a/b" becomes "a_b.pdf".
        name += (c == '/' || c == '\\' || byte < 0x20) ? '_' : c;
    }
    // An empty name gives "print.pdf", which is also the name the constructor resolves before a
    // document name is set.
    if (name.empty() || name == "." || name == "..") name = "print";
    return name + ".pdf";
}

// An absolute path is kept as given; any other path is taken relative to the program folder.
std::string under_program_folder(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return platform::files::program_path(path);
}

// An empty name is never a printer; otherwise the name must be one Qt's printer list knows.
bool installed_printer(const std::string& name) {
    if (name.empty()) return false;
    return !QPrinterInfo::printerInfo(qt_text(name)).isNull();
}

} // namespace

std::string configured_printer() {
    // A non-empty RETAIL_PRINTER environment variable overrides the ini file; an empty result from
    // both leads to PDF output.
    if (const char* value = std::getenv("RETAIL_PRINTER"); value && *value) return value;
    return platform::files::ini_read(platform::files::program_path("sysset.ini"), "print", "printer", "");
}

PrintTarget resolve_print_target(const std::string& setting, const std::string& document_name) {
    PrintTarget target;
    if (setting.rfind(pdf_prefix, 0) == 0 && setting.size() > std::string(pdf_prefix).size()) {
        target.file_path = under_program_folder(setting.substr(std::string(pdf_prefix).size()));
        return target;
    }
    if (setting.rfind(pdf_prefix, 0) != 0 && installed_printer(setting)) {
        target.to_file = false;
        target.printer_name = setting;
        return target;
    }
    // A job printed again (a reprinted receipt) never overwrites the file of
    // an earlier one: it gets the next free " (n)" name.
    const std::string file_name = file_name_for(document_name);
    target.file_path = platform::files::program_path("print/" + file_name);
    // Drops the ".pdf" that file_name_for always appends.
    const std::string stem = file_name.substr(0, file_name.size() - 4);
    std::error_code ignored;
    // With "slip.pdf" and "slip (2).pdf" present this stops at "slip (3).pdf"; an error from
    // exists counts as no file and ends the search.
    for (int n = 2; std::filesystem::exists(target.file_path, ignored); ++n)
        target.file_path = platform::files::program_path("print/" + stem + " (" + std::to_string(n) + ").pdf");
    return target;
}

// ---- Printer --------------------------------------------------------------------

struct Printer::Impl {
    std::string setting;
    std::string document_name;
    PrintTarget target;
    // High resolution makes the painter's pixels fine enough that positions in 0.1 mm units stay
    // accurate.
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    QFont font;
    // A4 portrait until set_file_paper_mm changes it; used only for file output.
    QSizeF file_paper_mm{210, 297};
    // Set by begin() when the job cannot start; cleared at each begin().
    std::string error;
    // Everything drawn, for mending the PDF's text layer.
    std::string printed;

    // Falls back to 1200 dpi when the printer reports no resolution, so the conversions never
    // divide by zero.
    double dpi() const { return printer.resolution() > 0 ? printer.resolution() : 1200; }
    // At 1200 dpi, 1200 pixels are one inch: 254 units, or 25.4 mm.
    double to_units(double pixels) const { return pixels * units_per_inch / dpi(); }
    double to_pixels(double units) const { return units * dpi() / units_per_inch; }
    // Measured against the printer device, so widths come out in printer pixels, not screen
    // pixels.
    QFontMetricsF metrics() const { return QFontMetricsF(font, &printer); }
};

namespace {

QFont qfont(const PrintFont& font, const QFont& base) {
    QFont result = base;
    if (!font.name.empty()) {
        // Latin letters and digits from DejaVu Sans, then the named family;
        // characters they lack still find a CJK face. The proportional CJK
        // faces shape digits after a letter into glyphs a PDF reader cannot
        // map back (an order number would read back as its letters only).
        // The printer's own fixed-pitch faces keep their order.
        QStringList families{qt_text(font.name)};
        // For "SimSun" the list becomes DejaVu Sans, SimSun, then the fixed-pitch defaults; a
        // family already among the defaults keeps its place and gets no DejaVu Sans in front.
        if (!base.families().contains(qt_text(font.name))) families.prepend(QStringLiteral("DejaVu Sans"));
        for (const QString& family : base.families())
            if (!families.contains(family)) families << family;
        result.setFamilies(families);
    }
    // Size 0 keeps the base font's size, 9 pt for the printer's default.
    if (font.size > 0) result.setPointSizeF(font.size);
    // Set in every case, so a PrintFont with bold false clears any bold.
    result.setBold(font.bold);
    return result;
}

QFont printer_default_font() {
    QFont font;
    // Fixed pitch with double-width CJK, so that columns measured in GBK
    // bytes line up on paper.
    font.setFamilies(
        {"Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono", "Noto Sans Mono", "DejaVu Sans Mono", "monospace"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9);
    return font;
}

} // namespace

// The target is resolved here with no document name only to choose between printer and file;
// begin() resolves the file path again once the name is known.
Printer::Printer(const std::string& setting) : impl_(std::make_unique<Impl>()) {
    impl_->setting = setting;
    impl_->target = resolve_print_target(setting, "");
    if (impl_->target.to_file) {
        impl_->printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        impl_->printer.setOutputFormat(QPrinter::NativeFormat);
        impl_->printer.setPrinterName(qt_text(impl_->target.printer_name));
    }
    impl_->font = printer_default_font();
}

Printer::~Printer() {
    // Closes a job left open; only end() mends the PDF's text layer, so a file closed here keeps
    // Qt's own text layer.
    if (impl_->painter.isActive()) impl_->painter.end();
}

void Printer::set_document_name(const std::string& name) { impl_->document_name = name; }
const std::string& Printer::document_name() const { return impl_->document_name; }
void Printer::set_file_paper_mm(double width, double height) {
    // Width at least 10 mm, height kept between 10 mm and the longest PDF page; a longer print
    // breaks into pages in print_line.
    impl_->file_paper_mm = QSizeF(std::max(width, 10.0), std::clamp(height, 10.0, longest_pdf_page_mm));
}
bool Printer::active() const { return impl_->painter.isActive(); }
const std::string& Printer::error() const { return impl_->error; }
const PrintTarget& Printer::target() const { return impl_->target; }

bool Printer::begin() {
    Impl& d = *impl_;
    d.error.clear();
    // One job at a time per Printer.
    if (d.painter.isActive()) {
        d.error = "print job already running";
        return false;
    }
    if (d.target.to_file) {
        // Resolved per job, so each begin() picks the next free file name for the current document
        // name.
        d.target = resolve_print_target(d.setting, d.document_name);
        std::error_code ignored;
        // A failure to create the folder is not reported here; it shows as painter.begin() failing
        // below.
        std::filesystem::create_directories(std::filesystem::path(d.target.file_path).parent_path(), ignored);
        d.printer.setOutputFileName(qt_text(d.target.file_path));
        // Zero margins make the paint rectangle the whole paper, so page_width() equals the paper
        // width.
        d.printer.setPageLayout(QPageLayout(QPageSize(d.file_paper_mm, QPageSize::Millimeter), QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    }
    d.printer.setDocName(qt_text(d.document_name));
    if (!d.painter.begin(&d.printer)) {
        d.error = d.target.to_file ? "cannot write " + d.target.file_path : "cannot print on " + d.target.printer_name;
        return false;
    }
    d.painter.setFont(d.font);
    // Each job starts at the page's top-left corner with no top margin for new pages.
    x_ = y_ = top_of_page_ = 0;
    d.printed.clear();
    return true;
}

bool Printer::end() {
    if (!impl_->painter.isActive()) return false;
    if (!impl_->painter.end()) return false;
    // The mend's result is ignored: a file it cannot mend is left as Qt wrote it and the job still
    // counts as finished.
    if (impl_->target.to_file) mend_pdf_text_layer(impl_->target.file_path, impl_->printed);
    return true;
}

PrintFont Printer::font() const {
    PrintFont font;
    // Names only the first family, so set_font on the result rebuilds the font from that family
    // alone.
    font.name = impl_->font.families().isEmpty() ? impl_->font.family().toStdString()
                                                 : impl_->font.families().front().toStdString();
    font.size = impl_->font.pointSizeF();
    font.bold = impl_->font.bold();
    return font;
}

PrintFont Printer::default_font() {
    const QFont font = printer_default_font();
    return {font.families().front().toStdString(), font.pointSizeF(), false};
}

// Built on the default font, not on the current one, so a size of 0 always gives 9 pt; before
// begin() the font only affects measurements.
void Printer::set_font(const PrintFont& font) {
    impl_->font = qfont(font, printer_default_font());
    if (impl_->painter.isActive()) impl_->painter.setFont(impl_->font);
}

double Printer::text_width(const std::string& text) const {
    return impl_->to_units(impl_->metrics().horizontalAdvance(qt_text(text)));
}

double Printer::line_height() const { return impl_->to_units(impl_->metrics().lineSpacing()); }

double Printer::page_width() const {
    // The paint rectangle is asked for in pixels at the same resolution used to convert back, so
    // the result is in units.
    return impl_->to_units(impl_->printer.pageLayout().paintRectPixels(static_cast<int>(impl_->dpi())).width());
}

double Printer::page_height() const {
    return impl_->to_units(impl_->printer.pageLayout().paintRectPixels(static_cast<int>(impl_->dpi())).height());
}

void Printer::move_to(double x, double y) {
    x_ = x;
    y_ = y;
}

void Printer::print_line(const std::string& text) {
    Impl& d = *impl_;
    if (!d.painter.isActive()) return;
    const double height = line_height();
    // A break only when the line would pass the page's bottom and something is already on the
    // page, so a line taller than a page still prints instead of breaking pages forever.
    if (y_ + height > page_height() && y_ > top_of_page_) {
        new_page();
        y_ = top_of_page_;
    }
    // y is the line's top; adding the ascent gives the baseline drawText needs.
    d.painter.drawText(QPointF(d.to_pixels(x_), d.to_pixels(y_) + d.metrics().ascent()), qt_text(text));
    d.printed += text + "\n";
    y_ += height;
}

void Printer::draw_text(double x, double y, double width, const std::string& text, Align align) {
    Impl& d = *impl_;
    if (!d.painter.isActive()) return;
    const QFontMetricsF metrics = d.metrics();
    const double box = d.to_pixels(width);
    // Text wider than the box is cut with an ellipsis before it is aligned.
    const QString shown = metrics.elidedText(qt_text(text), Qt::ElideRight, box);
    const double advance = metrics.horizontalAdvance(shown);
    double left = d.to_pixels(x);
    // With a 1000-pixel box and 400 pixels of text, right alignment moves the text 600 pixels in,
    // centring 300.
    if (align == Align::Right) left += box - advance;
    else if (align == Align::Centre) left += (box - advance) / 2;
    d.painter.drawText(QPointF(left, d.to_pixels(y) + metrics.ascent()), shown);
    // Records the elided text, which is what the PDF holds, so the mend matches the drawn
    // characters.
    d.printed += shown.toStdString() + "\n";
}

// Greedy wrapping, paragraph by paragraph at each newline, so the result has at least one line per
// paragraph, an empty one for an empty paragraph.
std::vector<std::string> Printer::wrap_text(const std::string& text, double width) const {
    const QFontMetricsF metrics = impl_->metrics();
    const double box = impl_->to_pixels(width);
    std::vector<std::string> lines;
    for (const QString& paragraph : qt_text(text).split(QLatin1Char('\n'))) {
        QString line;
        int last_space = -1;
        for (const QChar c : paragraph) {
            if (c == QLatin1Char('\r')) continue;
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > box) {
                // A space at index 0 is not used as a break point, since it would leave an empty
                // line; a space that overflows is dropped rather than starting the next line.
                if (c != QLatin1Char(' ') && last_space > 0) {
                    // Break at the last space, so that a word stays whole.
                    lines.push_back(line.left(last_space).toStdString());
                    // For "ab cd" with room for "ab c" only, at 'd' the line "ab" is pushed and
                    // "c" carries over, becoming "cd".
                    line = line.mid(last_space + 1);
                } else {
                    lines.push_back(line.toStdString());
                    line.clear();
                }
                last_space = -1;
                if (c == QLatin1Char(' ')) continue;
            }
            if (c == QLatin1Char(' ')) last_space = static_cast<int>(line.size());
            else if (c.unicode() >= 0x2e80) last_space = -1; // an ideograph breaks anywhere
            line += c;
        }
        lines.push_back(line.toStdString());
    }
    return lines;
}

void Printer::draw_line(double x1, double y1, double x2, double y2) {
    Impl& d = *impl_;
    if (!d.painter.isActive()) return;
    QPen pen(Qt::black);
    // The pen stays set on the painter after this call.
    pen.setWidthF(d.to_pixels(2));   // 0.2 mm
    d.painter.setPen(pen);
    d.painter.drawLine(QPointF(d.to_pixels(x1), d.to_pixels(y1)), QPointF(d.to_pixels(x2), d.to_pixels(y2)));
}

bool Printer::new_page() {
    if (!impl_->painter.isActive()) return false;
    // Qt starts the new page on the same paper; the caller resets y.
    return impl_->printer.newPage();
}

// ---- the receipt and slip print ---------------------------------------------------

PrintOutcome print_text_document(const TextDocument& document, const std::string& setting) {
    PrintOutcome outcome;
    Printer printer(setting);
    printer.set_document_name(document.document_name);

    // The printer's default font, kept to switch back to after measuring or printing in the title
    // font.
    const PrintFont own_font = printer.font();
    const double line_width =
        printer.text_width(std::string(static_cast<std::size_t>(std::max(document.width, 0)), ' '));
    const double body_line = printer.line_height();
    // The paper must take the widest of the lines and the column width.
    double widest = line_width;
    for (const std::string& line : document.lines) widest = std::max(widest, printer.text_width(line));

    // Before begin() this only changes measurements: the title's width and line height in its own
    // font.
    printer.set_font(document.title_font);
    const double title_width = printer.text_width(document.title);
    const double space_width = printer.text_width(" ");
    const double title_line = printer.line_height();
    printer.set_font(own_font);

    // Positions as the runtime took them: millimetres x 10, cut to whole units.
    const double left = std::trunc(document.left_margin_mm * 10);
    const double top = std::trunc(document.top_margin_mm * 10);
    const double content_height =
        (document.title.empty() ? 0 : title_line) + body_line * static_cast<double>(document.lines.size());
    // Paper width in mm is the margin and widest content plus 5 mm; height is the margin and all
    // lines plus 10 mm, clamped by set_file_paper_mm.
    printer.set_file_paper_mm((left + std::max(widest, title_width)) / 10 + 5, (top + content_height) / 10 + 10);

    if (!printer.begin()) {
        outcome.error = printer.error();
        return outcome;
    }
    // A receipt longer than the clamped paper continues on new pages at the top margin.
    printer.set_top_of_page(top);
    printer.set_font(document.title_font);
    printer.move_to(left, top);
    if (!document.title.empty()) {
        long long spaces = 0;
        // Half the room left in the title font's spaces: a 320-unit line, a 120-unit title and
        // 10-unit spaces give 10 spaces; a title wider than the line gives none.
        if (space_width > 0) spaces = static_cast<long long>((line_width - title_width) / space_width / 2);
        printer.print_line(std::string(static_cast<std::size_t>(std::max(spaces, 0LL)), ' ') + document.title);
    }
    printer.set_font(own_font);
    // Keeps the y reached after the title, so the body starts under it or at the top margin when
    // there is no title.
    printer.move_to(left, printer.y());
    for (const std::string& line : document.lines) printer.print_line(line);

    outcome.ok = printer.end();
    if (printer.target().to_file) outcome.file_path = printer.target().file_path;
    if (!outcome.ok) outcome.error = "print job did not finish";
    return outcome;
}

PrintOutcome print_text_document(const TextDocument& document) {
    return print_text_document(document, configured_printer());
}

// ---- the form page -------------------------------------------------------------------

namespace {

// Used on every side, and as the y where each continued page starts.
constexpr double form_margin = 150;        // 15 mm around the page
constexpr double cell_padding = 15;        // 1.5 mm each side of a cell text

} // namespace

namespace {

// Below this size a table is not shrunk further to fit the paper: what is
// still too wide goes on across pages.
constexpr double smallest_table_points = 6;

// The columns one page across holds: as many whole columns as the width
// takes, a column wider than the page on a page of its own.
std::vector<std::vector<std::size_t>> columns_across(const std::vector<double>& widths, double room) {
    // Widths {800, 900, 700} in a room of 1500 give slices {0}, {1}, {2}; a fresh slice always
    // takes its first column, so no slice is empty and a column wider than the room stands alone.
    std::vector<std::vector<std::size_t>> slices;
    double used = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // The small tolerance keeps columns that exactly fill the room from spilling over through
        // rounding.
        if (slices.empty() || (!slices.back().empty() && used + widths[c] > room + 1e-6)) {
            slices.emplace_back();
            used = 0;
        }
        slices.back().push_back(c);
        used += widths[c];
    }
    return slices;
}

double sum_of(const std::vector<double>& widths) {
    double sum = 0;
    for (double width : widths) sum += width;
    return sum;
}

} // namespace

PrintOutcome print_form_page(const FormPage& page, const std::string& setting) {
    PrintOutcome outcome;
    Printer printer(setting);
    printer.set_document_name(page.document_name);
    const std::size_t columns = page.columns.size();
    const PrintFont own_font = printer.font();
    // At 9 pt the table shrinks to 6/9 of its size at most; at 6 pt or less it is never shrunk.
    const double smallest_scale = own_font.size > 0 ? std::min(1.0, smallest_table_points / own_font.size) : 1.0;

    // A table at the screen's widths that does not fit a portrait A4 even
    // at the smallest size turns the paper to landscape.
    std::vector<double> widths = page.widths;
    // Widths missing for a column count as 0; extra widths are dropped.
    widths.resize(columns, 0);
    const bool given_widths = !page.widths.empty();
    // A portrait A4 leaves 1800 units inside the margins: widths summing to 3000 give 2000 even at
    // 6/9 and turn the paper to 297 by 210 mm. A printer keeps its own paper.
    if (given_widths && printer.target().to_file && sum_of(widths) * smallest_scale > 2100 - 2 * form_margin)
        printer.set_file_paper_mm(297, 210);
    if (!printer.begin()) {
        outcome.error = printer.error();
        return outcome;
    }
    PrintFont bold_font = own_font;
    bold_font.bold = true;

    const double left = form_margin;
    // At least 10 mm of width and height stay usable even on very small paper.
    const double right = std::max(printer.page_width() - form_margin, left + 100);
    const double bottom = std::max(printer.page_height() - form_margin, form_margin + 100);
    const double usable = right - left;

    // The table's scale and font: the given widths shrunk to the paper down
    // to the smallest size; without them the columns share the paper by
    // their contents.
    double scale = 1;
    PrintFont cell_font = own_font;
    if (given_widths) {
        const double total = sum_of(widths);
        // Widths summing to 3000 on 2670 units of landscape give 0.89; 5000 on 1800 would give
        // 0.36, held at 6/9, and the table then continues across pages.
        if (total > usable && total > 0) scale = std::max(usable / total, smallest_scale);
        for (double& width : widths) width *= scale;
        if (own_font.size > 0) cell_font.size = own_font.size * scale;
        // A cell longer than its column on screen (a remark) widens its
        // column on paper, so that it prints whole, not cut off.
        printer.set_font(cell_font);
        const double cell_padding_scaled = cell_padding * scale;
        // Measured in the scaled cell font, widened at most to the usable width, with one unit of
        // slack so the text is not elided.
        for (const auto& row : page.rows)
            for (std::size_t c = 0; c < columns && c < row.size(); ++c)
                if (!row[c].empty())
                    widths[c] =
                        std::max(widths[c], std::min(printer.text_width(row[c]) + 2 * cell_padding_scaled + 1, usable));
        printer.set_font(own_font);
    } else if (columns > 0) {
        printer.set_font(bold_font);
        // Column titles are measured bold, as the header row prints them.
        for (std::size_t c = 0; c < columns; ++c) widths[c] = printer.text_width(page.columns[c]);
        printer.set_font(own_font);
        for (const auto& row : page.rows)
            for (std::size_t c = 0; c < columns && c < row.size(); ++c)
                widths[c] = std::max(widths[c], printer.text_width(row[c]));
        double natural = 0;
        for (double& width : widths) natural += (width += 2 * cell_padding);
        // Scales the natural widths so they sum to exactly the usable width: natural 1200 on 1800
        // usable multiplies each by 1.5; text still too wide is elided.
        for (double& width : widths) width = width * usable / natural;
    }
    PrintFont cell_bold = cell_font;
    cell_bold.bold = true;
    // Columns shared out by their contents always fit one page across.
    const std::vector<std::vector<std::size_t>> slices =
        given_widths ? columns_across(widths, usable) : columns_across(widths, usable * 2);
    // Without given widths the scale stays 1, so the padding is the full 1.5 mm.
    const double padding = cell_padding * scale;

    // The title and the header fields, two to a row, from the top of a
    // page; a field too long for half a row takes whole rows of its own,
    // wrapped, so that nothing of it is cut.
    const auto head = [&](double y) {
        PrintFont title_font = bold_font;
        // The title is always 16 pt bold, whatever the printer's size.
        title_font.size = 16;
        printer.set_font(title_font);
        printer.draw_text(left, y, usable, page.title, Printer::Align::Centre);
        y += printer.line_height() * 1.5;
        printer.set_font(own_font);
        const double field_height = printer.line_height() * 1.3;
        const double half = usable / 2;
        // Changes the y of this call of head, so later fields continue on the new page.
        const auto room_for = [&](double height) {
            if (y + height > bottom) {
                printer.new_page();
                y = form_margin;
            }
        };
        int column = 0; // the next place in the current row; 2 when it is full
        for (const FormField& field : page.fields) {
            const std::string text = field.label + "：" + field.value;
            // Wide means too long for half a row less padding, or holding a line break.
            const bool wide = printer.text_width(text) > half - cell_padding || text.find('\n') != std::string::npos;
            // A wide field never shares a row: a half-filled row is closed first.
            if (column == 2 || (wide && column == 1)) {
                y += field_height;
                column = 0;
            }
            if (!wide) {
                room_for(field_height);
                printer.draw_text(left + (column == 0 ? 0 : half), y, half - cell_padding, text);
                ++column;
                continue;
            }
            bool first = true;
            // Each wrapped line after the first advances one line; each is checked against the
            // bottom and may start a new page.
            for (const std::string& line : printer.wrap_text(text, usable - cell_padding)) {
                if (!first) y += printer.line_height();
                first = false;
                room_for(field_height);
                printer.draw_text(left, y, usable - cell_padding, line);
            }
            // Marks the row full, so the next field starts a new row.
            column = 2;
        }
        // Half a field row's extra gap between the fields and the table; none without fields.
        if (!page.fields.empty()) y += field_height * 1.5;
        return y;
    };

    if (columns == 0) {
        // Without columns only the title and fields print, with no table.
        head(form_margin);
    } else {
        printer.set_font(cell_font);
        const double row_height = printer.line_height() * 1.5;
        // A 40-unit line in a 60-unit row is drawn 10 units down, centred.
        const double text_offset = (row_height - printer.line_height()) / 2;
        // A band of rows is printed on each page across before the next
        // band; the first band starts under the title and the fields.
        std::size_t next = 0;
        bool first_band = true;
        bool first_page = true;
        // first_band makes one pass even with no rows, so the title, fields and header row print
        // at least once.
        while (first_band || next < page.rows.size()) {
            std::size_t band_end = next;
            for (const std::vector<std::size_t>& slice : slices) {
                // Each slice of a band gets a page of its own, the first page of the job excepted.
                if (!first_page) printer.new_page();
                first_page = false;
                // The title and fields repeat on every page across of the first band; later bands
                // start at the top margin.
                double y = first_band ? head(form_margin) : form_margin;
                // When the header row and one data row no longer fit below the fields, the table
                // starts on a fresh page.
                if (y + 2 * row_height > bottom) {
                    printer.new_page();
                    y = form_margin;
                }
                double slice_width = 0;
                for (std::size_t c : slice) slice_width += widths[c];
                const double slice_right = left + slice_width;
                const double table_top = y;
                printer.draw_line(left, y, slice_right, y);
                printer.set_font(cell_bold);
                double x = left;
                for (std::size_t c : slice) {
                    printer.draw_text(x + padding, y + text_offset, widths[c] - 2 * padding, page.columns[c],
                                      Printer::Align::Centre);
                    x += widths[c];
                }
                printer.set_font(cell_font);
                y += row_height;
                printer.draw_line(left, y, slice_right, y);
                std::size_t r = next;
                // At least one row a page, so a page too short still ends.
                for (; r < page.rows.size() && (r == next || y + row_height <= bottom); ++r) {
                    const std::vector<std::string>& row = page.rows[r];
                    x = left;
                    for (std::size_t c : slice) {
                        // A row shorter than the columns prints empty cells.
                        const std::string cell = c < row.size() ? row[c] : std::string();
                        const bool figures = c < page.numeric.size() && page.numeric[c];
                        printer.draw_text(x + padding, y + text_offset, widths[c] - 2 * padding, cell,
                                          figures ? Printer::Align::Right : Printer::Align::Left);
                        x += widths[c];
                    }
                    y += row_height;
                    printer.draw_line(left, y, slice_right, y);
                }
                // The next band starts after the rows the last slice of this band reached.
                band_end = r;
                x = left;
                // Vertical rules at the left edge and each column's right edge, from the header's
                // top to the last row printed on this page.
                printer.draw_line(x, table_top, x, y);
                for (std::size_t c : slice) {
                    x += widths[c];
                    printer.draw_line(x, table_top, x, y);
                }
            }
            next = band_end;
            first_band = false;
        }
    }

    // False when the job never started drawing or Qt could not finish it.
    outcome.ok = printer.end();
    if (printer.target().to_file) outcome.file_path = printer.target().file_path;
    if (!outcome.ok) outcome.error = "print job did not finish";
    return outcome;
}

PrintOutcome print_form_page(const FormPage& page) { return print_form_page(page, configured_printer()); }

} // namespace platform::print
