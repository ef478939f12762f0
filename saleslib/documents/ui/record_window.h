// The base of the sales windows that keep a record and a grid of their own
// lines without the sales line panel (product maintenance, material
// requirements): controls found by name, their texts read and set, label
// and control pairs laid out in rows, and date boxes that can show nothing.
#pragma once

#include "common/datetime.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace saleslib {

class RecordWindow : public SalesWindowFrame {
    Q_OBJECT
public:
    RecordWindow(platform::db::Database& db, const QString& caption, QWidget* parent = nullptr);

    QLineEdit* box(const char* name) const;
    QComboBox* list(const char* name) const;
    QDateEdit* date(const char* name) const;
    QCheckBox* check(const char* name) const;
    QPushButton* button(const char* name) const;

    // What a box, list, multi-line box shows; a date box as year-month-day
    // ("" when it shows nothing).
    std::string text(const char* name) const;
    void set_text(const char* name, const std::string& value);

    // The date a date box stands at.
    common::DateTime date_value(const char* name) const;
    void set_date(const char* name, const common::DateTime& value);

protected:
    // Label and control pairs, `per_row` pairs to a row; a control spans
    // `span` pairs.
    struct PairGrid {
        QGridLayout* grid;
        int per_row = 3;
        int at = 0;
        void add(const char* label, QWidget* control, int span = 1);
    };
    // A date box that can show nothing (the date boxes of a batch).
    static QDateEdit* blankable_date(QWidget* parent, const char* name);
    void clear_date(const char* name);
};

} // namespace saleslib
