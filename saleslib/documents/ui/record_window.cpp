/*
 * Finds controls by their object names and converts their contents to and from std::string. Date
 * boxes use 1900-01-01 as a sentinel that is shown blank and read back as an empty text. PairGrid
 * lays label and control pairs out on a QGridLayout, with each pair taking two columns.
 */
#include "saleslib/documents/ui/record_window.h"

#include "platform/ui/widget_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace saleslib {

namespace {

// A date box that shows nothing stands at this date.
const QDate no_date(1900, 1, 1);

} // namespace

RecordWindow::RecordWindow(platform::db::Database& db, const QString& caption, QWidget* parent)
    : SalesWindowFrame(db, caption, parent) {}

QLineEdit* RecordWindow::box(const char* name) const { return findChild<QLineEdit*>(QString::fromUtf8(name)); }
QComboBox* RecordWindow::list(const char* name) const { return findChild<QComboBox*>(QString::fromUtf8(name)); }
QDateEdit* RecordWindow::date(const char* name) const { return findChild<QDateEdit*>(QString::fromUtf8(name)); }
QCheckBox* RecordWindow::check(const char* name) const { return findChild<QCheckBox*>(QString::fromUtf8(name)); }
QPushButton* RecordWindow::button(const char* name) const { return findChild<QPushButton*>(QString::fromUtf8(name)); }

// Tries a line edit, a combo box, a plain text area, then a date box under the name; the first
// match wins. A name that matches none of them gives an empty text.
std::string RecordWindow::text(const char* name) const {
    const QString object = QString::fromUtf8(name);
    if (auto* edit = findChild<QLineEdit*>(object)) return edit->text().toStdString();
    if (auto* combo = findChild<QComboBox*>(object)) return combo->currentText().toStdString();
    if (auto* area = findChild<QPlainTextEdit*>(object)) return area->toPlainText().toStdString();
    if (auto* day = findChild<QDateEdit*>(object)) {
        // The sentinel date and an invalid date both read as empty. Any other date is formatted
        // from date_value.
        if (day->date() == no_date || !day->date().isValid()) return {};
        return common::date_text(date_value(name));
    }
    return {};
}

// Date boxes and check boxes are not handled here, and a name matching none of the three kinds
// changes nothing.
void RecordWindow::set_text(const char* name, const std::string& value) {
    const QString object = QString::fromUtf8(name);
    const QString shown = platform::ui::qt_text(value);
    if (auto* edit = findChild<QLineEdit*>(object)) edit->setText(shown);
    else if (auto* combo = findChild<QComboBox*>(object)) combo->setCurrentText(shown);
    else if (auto* area = findChild<QPlainTextEdit*>(object)) area->setPlainText(shown);
}

// When no date box has that name, a default-constructed DateTime comes back.
common::DateTime RecordWindow::date_value(const char* name) const {
    common::DateTime value;
    if (const QDateEdit* day = date(name)) {
        value.year = day->date().year();
        value.month = day->date().month();
        value.day = day->date().day();
    }
    return value;
}

void RecordWindow::set_date(const char* name, const common::DateTime& value) {
    if (QDateEdit* day = date(name)) day->setDate(QDate(value.year, value.month, value.day));
}

// For example, with per_row 3 and at 4 the pair goes to row 1, column 2. The label sits at column
// 2 and the control at column 3. A span of 2 gives the control 3 columns (3 to 5), covering the
// next pair's label cell, and at becomes 6. A null or empty label leaves its cell empty but still
// uses up the slot.
void RecordWindow::PairGrid::add(const char* label, QWidget* control, int span) {
    const int row = at / per_row;
    const int column = (at % per_row) * 2;
    if (label && *label) grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
    grid->addWidget(control, row, column + 1, 1, span * 2 - 1);
    at += span;
}

// Setting the minimum at the sentinel stops the sentinel from being clamped. QDateEdit shows the
// special value text, a single space, whenever the date equals the minimum.
QDateEdit* RecordWindow::blankable_date(QWidget* parent, const char* name) {
    QDateEdit* day = platform::ui::make_date_box(parent, name);
    day->setMinimumDate(no_date);
    day->setSpecialValueText(QStringLiteral(" "));
    day->setDate(no_date);
    return day;
}

// Returns the box to the sentinel, so text() reads it as empty again.
void RecordWindow::clear_date(const char* name) {
    if (QDateEdit* day = date(name)) day->setDate(no_date);
}

} // namespace saleslib
