// What goes to a printer, without the printer: a text document in fixed
// columns (a receipt or a slip) and a form page (a document's header fields
// and its lines). Plain data, so code that builds a print needs no display
// and no Qt; printer.h prints them.
#pragma once

#include <string>
#include <vector>

namespace platform::print {

// A font by family name and size in points; size 0 keeps the printer's own
// size. A family that is not installed falls back to a similar one.
struct PrintFont {
    std::string name;
    double size = 0;
    bool bold = false;
};

// Lines laid out in fixed character columns, printed in the printer's own
// fixed-pitch font (a Chinese character as wide as two ASCII ones), under a
// title line of its own font.
struct TextDocument {
    std::string document_name;     // the print job's name (also the PDF's file name)
    std::string title;             // empty: no title line, the body starts at the top margin
    PrintFont title_font;
    int width = 32;                // the title is centred over the printed width of this many spaces
    double left_margin_mm = 0;
    double top_margin_mm = 0;
    std::vector<std::string> lines;
};

struct FormField {
    std::string label;
    std::string value;
};

// 0.1 mm per pixel of a screen at 96 dots per inch: a column printed at
// the width the screen shows it.
inline constexpr double units_per_screen_pixel = 254.0 / 96.0;

// A line column as a window's grid shows it: the title (a column of the
// form's line table) and the width on screen in pixels.
struct FormColumn {
    std::string title;
    int width = 0;
};

// One stored document of a form: a title, the header row's fields, and a
// table of its line rows.
struct FormPage {
    std::string document_name;
    std::string title;
    std::vector<FormField> fields;
    std::vector<std::string> columns;
    std::vector<bool> numeric;                    // per column: figures, printed right-aligned
    // Per column, in 0.1 mm: the table keeps these widths, shrunk to the
    // paper down to a readable size and continued on pages across beyond
    // it. Empty: the columns share the paper's width by their contents.
    std::vector<double> widths;
    std::vector<std::vector<std::string>> rows;   // one cell per column
};

} // namespace platform::print
