// The one control kit of the sales library's windows: a control described
// as data (its objectName, kind, caption, binding and column, where it
// sits), the widget made from it, and label and control pairs laid out in
// rows. The document, query and record windows all build their controls
// here; they read and set them through the accessors of SalesWindowFrame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QGridLayout;
class QWidget;

namespace saleslib {

enum class ControlKind {
    text,
    multi_line,
    list,
    date,
    blank_date,  // a date box that can show nothing (a batch's dates)
    check,
};

// Where a control sits in a window with pages: above the pages, on a page
// (0 the lines page), or not shown at all (a value the window keeps, e.g.
// the group code). Windows without pages know only shown and hidden.
inline constexpr int header_area = -1;
inline constexpr int hidden_area = -2;

struct ControlSpec {
    const char* name;                      // objectName
    ControlKind kind = ControlKind::text;
    const char* label = "";                // the caption beside it (a check box's own); "" none
    int binding = 0;                       // the binding number, 0 none
    const char* column = "";               // the bound column
    int area = header_area;
    std::vector<const char*> items = {};   // a list's fixed items
    bool read_only = false;                // a read-only list takes its items only
    int span = 1;                          // label and control pairs it takes in its row
    const char* button = "";               // a button beside the control ("" none) ...
    const char* button_caption = "";       // ... and its caption
};

// The widget of a control, with its object name, items and binding tag; a
// control with a button beside it gives the box and button in one row
// widget (the box found by its name all the same).
QWidget* make_control(const ControlSpec& spec, QWidget* parent);

// Label and control pairs, `per_row` pairs to a row; a control spans `span` pairs.
struct PairGrid {
    QGridLayout* grid;
    int per_row = 3;
    int at = 0;
    void add(const char* label, QWidget* control, int span = 1);
    // The control made and laid out with its label (hidden ones made and
    // hidden); the control is returned.
    QWidget* add(const ControlSpec& spec, QWidget* parent);
};

// A control's name as the accessors take it: a C string (nullptr as none),
// a std::string or a view.
struct ControlName {
    ControlName(const char* name) : text(name ? name : "") {}
    ControlName(const std::string& name) : text(name) {}
    ControlName(std::string_view name) : text(name) {}
    std::string_view text;
};

} // namespace saleslib
