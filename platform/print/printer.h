// The printer object over Qt's printer. Which printer a print goes to is a
// setting: the environment variable RETAIL_PRINTER, else the key `printer`
// of section [print] in the program folder's sysset.ini. Its value is
//   - "PDF:<path>": a PDF file written to <path> (a relative path lies under
//     the program folder);
//   - the name of an installed printer: that printer;
//   - empty, or a name no installed printer has: a PDF file in the program
//     folder's print/ folder, named after the print job. So a machine without
//     a printer, and every test, still gets the print as a file.
//
// Positions and sizes are in printer units of 0.1 mm, measured from the top
// left corner of the printable area.
#pragma once

#include "platform/print/print_document.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::print {

// RETAIL_PRINTER when it is set and not empty, else sysset.ini [print] printer.
std::string configured_printer();

struct PrintTarget {
    bool to_file = true;
    std::string printer_name;   // an installed printer (to_file false)
    std::string file_path;      // the PDF (to_file true)
};

// Where a print job of this name goes for this printer setting. A file in
// the program folder's print/ never overwrites an earlier job's: the next
// free "name (n).pdf" is taken.
PrintTarget resolve_print_target(const std::string& setting, const std::string& document_name);

// What a print ended with. file_path is the PDF written (empty when it went
// to a printer).
struct PrintOutcome {
    bool ok = false;
    std::string file_path;
    std::string error;
};

class Printer {
public:
    // The printer that `setting` names (see above).
    explicit Printer(const std::string& setting);
    Printer() : Printer(configured_printer()) {}
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Before begin(): the job's name, and the paper of a PDF (a real
    // printer keeps its own paper). The default paper is A4 portrait.
    void set_document_name(const std::string& name);
    const std::string& document_name() const;
    void set_file_paper_mm(double width, double height);

    // Starts the job; false (with error()) when the file or the printer
    // cannot be opened.
    bool begin();
    // Ends the job; the file is complete afterwards.
    bool end();
    bool active() const;
    const std::string& error() const;
    const PrintTarget& target() const;

    // The current font; the printer's own is a fixed-pitch font of 9 points
    // in which a Chinese character is as wide as two ASCII characters.
    PrintFont font() const;
    void set_font(const PrintFont& font);
    static PrintFont default_font();

    // Measures in the current font (usable before begin()).
    double text_width(const std::string& text) const;
    double line_height() const;
    // The printable area of the page.
    double page_width() const;
    double page_height() const;

    // The print position.
    double x() const { return x_; }
    double y() const { return y_; }
    void move_to(double x, double y);
    // The vertical position a new page starts at.
    void set_top_of_page(double y) { top_of_page_ = y; }

    // Prints one line at the print position and moves down one line,
    // keeping x; a line that would not fit on the page starts a new one.
    void print_line(const std::string& text);
    // Prints a text in a box of the given width at (x, y): aligned left,
    // right or centred, cut with "…" when it is wider than the box. The
    // print position does not move.
    enum class Align { Left, Right, Centre };
    void draw_text(double x, double y, double width, const std::string& text, Align align = Align::Left);
    // The text broken into lines no wider than `width` in the current font,
    // at its line breaks and wherever a line is full (an ideograph or a
    // character at a time); a word that fits on a line of its own is not cut.
    std::vector<std::string> wrap_text(const std::string& text, double width) const;
    void draw_line(double x1, double y1, double x2, double y2);
    bool new_page();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    double x_ = 0;
    double y_ = 0;
    double top_of_page_ = 0;
};

// The receipt and slip print: the title centred in its font over the
// printed width of `width` spaces of the printer's own font, then the body
// lines in the printer's own font, each starting at the left margin. A PDF
// gets paper just wide and long enough for the text.
PrintOutcome print_text_document(const TextDocument& document, const std::string& setting);
PrintOutcome print_text_document(const TextDocument& document);

// A form page: the title, the header fields two to a row, then the lines as
// a ruled table whose header repeats on every page. A PDF is A4 portrait.
PrintOutcome print_form_page(const FormPage& page, const std::string& setting);
PrintOutcome print_form_page(const FormPage& page);

} // namespace platform::print
