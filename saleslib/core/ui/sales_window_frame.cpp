/*
 * Holds what every sales window needs beyond its layout. It finds controls by objectName and kind
 * through typed findChild lookups and reads or sets their text, dates and checks. It maps bound
 * controls to record columns through the "标记" tag, which is a number followed by a column name.
 * That mapping feeds both directions: an [ID] record into the controls, and the controls into a
 * new grid row. It also places the main list over the background and makes header clicks sort.
 */
#include "saleslib/core/ui/sales_window_frame.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>

namespace saleslib {

namespace {

std::string control_tag(const QWidget* control) { return control->property(binding_property).toString().toStdString(); }

// Reads any text-bearing control for a grid cell. A date comes as year-month-day without leading
// zeros, and unlike text() a box standing at no_date still gives that date.
std::string control_text(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText().toStdString();
    if (auto* date = qobject_cast<const QDateEdit*>(control))
        return date->date().toString(QStringLiteral("yyyy-M-d")).toStdString();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText().toStdString();
    if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->toPlainText().toStdString();
    return {};
}

// Date boxes and check boxes are left as they are.
void empty_control(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentText(QString());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->clear();
    else if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->clear();
}

// Field positions start at 1, and names compare without regard to case.
bool has_field(const platform::db::RecordSet& record, const std::string& column) {
    for (int position = 1; position <= record.field_count(); ++position)
        if (platform::text::iequals(record.field_name(position), column)) return true;
    return false;
}

} // namespace

SalesWindowFrame::SalesWindowFrame(platform::db::Database& db, const QString& caption, QWidget* parent)
    : SkinnedDialog(parent), db_(db) {
    setTitle(caption);
    setModal(true);
}

// Only a bare Esc closes the window; Esc with a modifier goes on to the skinned dialog.
void SalesWindowFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

namespace {

// The window's control of this kind under the name; an empty name finds
// nothing (it would match the first unnamed one, e.g. a list's own box).
template <class Control> Control* named(const QObject* window, ControlName name) {
    if (name.text.empty()) return nullptr;
    // findChild searches every descendant and gives the first of that type with that objectName.
    return window->findChild<Control*>(QString::fromUtf8(name.text.data(), static_cast<qsizetype>(name.text.size())));
}

} // namespace

QLineEdit* SalesWindowFrame::box(ControlName name) const { return named<QLineEdit>(this, name); }
QComboBox* SalesWindowFrame::list(ControlName name) const { return named<QComboBox>(this, name); }
QDateEdit* SalesWindowFrame::date(ControlName name) const { return named<QDateEdit>(this, name); }
QCheckBox* SalesWindowFrame::check(ControlName name) const { return named<QCheckBox>(this, name); }
QPlainTextEdit* SalesWindowFrame::text_area(ControlName name) const { return named<QPlainTextEdit>(this, name); }
QPushButton* SalesWindowFrame::button(ControlName name) const { return named<QPushButton>(this, name); }

// A name is tried as a line edit, then a list, then a multi-line box, then a date box. If two
// kinds share a name, the earlier kind wins.
std::string SalesWindowFrame::text(ControlName name) const {
    if (const QLineEdit* edit = box(name)) return edit->text().toStdString();
    if (const QComboBox* combo = list(name)) return combo->currentText().toStdString();
    if (const QPlainTextEdit* area = text_area(name)) return area->toPlainText().toStdString();
    if (const QDateEdit* day = date(name)) {
        // A box standing at no_date reads as empty.
        if (day->date() == no_date || !day->date().isValid()) return {};
        return common::date_text(date_value(name));
    }
    return {};
}

void SalesWindowFrame::set_text(ControlName name, const std::string& value) {
    const QString shown = QString::fromStdString(value);
    if (QLineEdit* edit = box(name)) {
        edit->setText(shown);
        // A figure the window shows (a box not typed in) from its first digit: a box too
        // narrow for it would otherwise show its tail (".0263560.00").
        if (edit->isReadOnly()) edit->setCursorPosition(0);
    } else if (QComboBox* combo = list(name)) {
        // An editable list takes the text as typed. A fixed list selects the matching item. An
        // empty value selects nothing. An unknown word is appended as the last item, so setting
        // the same word again finds it rather than adding a second copy.
        if (combo->isEditable()) {
            combo->setEditText(shown);
        } else if (const int index = combo->findText(shown); index >= 0) {
            combo->setCurrentIndex(index);
        } else if (value.empty()) {
            combo->setCurrentIndex(-1);
        } else {
            // A stored word outside the fixed items still shows as it is.
            combo->addItem(shown);
            combo->setCurrentIndex(combo->count() - 1);
        }
    } else if (QPlainTextEdit* area = text_area(name)) {
        area->setPlainText(shown);
    } else if (const QDateEdit* day = date(name)) {
        // Only a date box that can show nothing is emptied.
        if (value.empty()) {
            // Boxes whose minimum is not no_date keep their date on an empty value. A value that
            // does not parse leaves any date box unchanged.
            if (day->minimumDate() == no_date) clear_date(name);
        } else if (const std::optional<common::DateTime> parsed = common::parse_datetime(value))
            set_date(name, *parsed);
    }
}

double SalesWindowFrame::number(ControlName name) const { return platform::text::to_number(text(name)); }

bool SalesWindowFrame::checked(ControlName name) const {
    const QCheckBox* box = check(name);
    return box && box->isChecked();
}

void SalesWindowFrame::set_checked(ControlName name, bool on) {
    if (QCheckBox* box = check(name)) box->setChecked(on);
}

// A date box at no_date gives that date here, while text() gives "".
common::DateTime SalesWindowFrame::date_value(ControlName name) const {
    common::DateTime value;
    if (const QDateEdit* day = date(name)) {
        value.year = day->date().year();
        value.month = day->date().month();
        value.day = day->date().day();
    }
    return value;
}

void SalesWindowFrame::set_date(ControlName name, const common::DateTime& value) {
    if (QDateEdit* day = date(name)) day->setDate(QDate(value.year, value.month, value.day));
}

void SalesWindowFrame::clear_date(ControlName name) {
    if (QDateEdit* day = date(name)) day->setDate(no_date);
}

void SalesWindowFrame::bind(QWidget* control, int number, const std::string& column) {
    control->setProperty(binding_property, QString::fromStdString(std::to_string(number) + column));
}

// Controls without a tag have an empty tag, shorter than any number, so they never match. If two
// controls carry the same number, the first one findChildren yields is returned.
QWidget* SalesWindowFrame::bound_control(int number) const {
    const std::string prefix = std::to_string(number);
    for (QWidget* control : findChildren<QWidget*>()) {
        const std::string tag = control_tag(control);
        // Six digits then the column: 401001 must not match 4010012's tag.
        if (tag.size() >= prefix.size() && tag.compare(0, prefix.size(), prefix) == 0 &&
            (tag.size() == prefix.size() || !(tag[prefix.size()] >= '0' && tag[prefix.size()] <= '9')))
            return control;
    }
    return nullptr;
}

// The first occurrence of the number's digits is cut from the tag: "401002客户编号" with 401002 gives
// "客户编号". If the digits are not found, the whole tag comes back.
std::string SalesWindowFrame::bound_column(const QWidget* control, int number) {
    std::string tag = control_tag(control);
    const std::string text = std::to_string(number);
    const std::size_t at = tag.find(text);
    if (at != std::string::npos) tag.erase(at, text.size());
    return tag;
}

void SalesWindowFrame::read_record(Target target, const std::string& table, const std::string& id, int first, int last,
                                   int offset) {
    // A record id is a whole number; anything else names no row.
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return;
    platform::db::RecordSet record =
        db_.query("select * from " + common::sql_table(table) + " where " + common::sql_eq(db_, "ID", id));
    record.first();
    // When no row has this ID, every control keeps its value.
    if (record.at_end()) return;
    for (int number = first; number <= last; ++number) {
        QWidget* control = bound_control(number);
        if (!control) continue;
        // The column comes from the tag with the text of number + offset removed. With offset 0,
        // that is the control's own number.
        const std::string column = bound_column(control, number + offset);
        // A column the record lacks leaves that control's value untouched.
        if (!has_field(record, column)) continue;
        const QString value = QString::fromStdString(record.text(column));
        // Only controls of the target's kind are filled, so a range that mixes kinds needs one
        // call per kind.
        switch (target) {
        case Target::text:
            if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(value);
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(value);
            else if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setPlainText(value);
            break;
        case Target::list:
            if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentText(value);
            break;
        case Target::date:
            if (auto* date = qobject_cast<QDateEdit*>(control)) {
                const std::optional<common::DateTime> read = common::parse_datetime(value.toStdString());
                // A date text that does not parse leaves the box's date unchanged.
                if (read) date->setDate(QDate(read->year, read->month, read->day));
            }
            break;
        }
    }
}

void SalesWindowFrame::read_record_by_id_a(const std::string& table, const std::string& id, int first, int last,
                                           int offset) {
    read_record(Target::text, table, id, first, last, offset);
}
void SalesWindowFrame::read_record_by_id_b(const std::string& table, const std::string& id, int first, int last,
                                           int offset) {
    read_record(Target::list, table, id, first, last, offset);
}
void SalesWindowFrame::read_record_by_id_c(const std::string& table, const std::string& id, int first, int last,
                                           int offset) {
    read_record(Target::date, table, id, first, last, offset);
}

void SalesWindowFrame::check_document_locked(const std::string& form_name, const std::string& document_number,
                                             QWidget* control1, QWidget* control2, QWidget* control3) {
    const bool locked = document_status(db_, form_name, document_number) == locked_status;
    for (QWidget* control : {control2, control3})
        if (control) control->setEnabled(!locked);
    if (locked) {
        if (control1) control1->setEnabled(false);
        common::show_message(locked_notice, common::message_info);
    }
}

void SalesWindowFrame::append_row_from_controls(platform::ui::ListModel& grid, int first, int last, bool keep) {
    const int row = grid.add_row();
    // The title is the count after the append, so the rows are numbered from 1.
    grid.set_row_title(row, std::to_string(grid.row_count()));
    for (int number = first; number <= last; ++number) {
        QWidget* control = bound_control(number);
        if (!control) continue;
        const int column = grid.column_index(bound_column(control, number));
        if (column < 0) continue;
        grid.set_cell(row, column, control_text(control));
        const int width = grid.column_width(column);
        // A column 80 wide whose contents need 50 is fitted, then set back to 80. If they need
        // 120, it stays 120. Width 0 is skipped, so hidden columns stay hidden.
        if (width > 0) {
            grid.fit_column_to_contents(column);
            if (grid.column_width(column) < width) grid.set_column_width(column, width);
        }
        // Each control is emptied right after its cell is written, so the next line starts blank.
        if (!keep) empty_control(control);
    }
    grid.set_current_row(row);
}

void SalesWindowFrame::setMainList(platform::ui::ListView* view, bool sort_on_header_click) {
    main_list_ = view;
    view->setParent(background());
    if (sort_on_header_click) sortOnHeaderClick(view);
    // Lays the window out at once, so the list takes its place over the background without waiting
    // for the next layout.
    layoutSkin();
}

void SalesWindowFrame::sortOnHeaderClick(platform::ui::ListView* view) {
    view->horizontalHeader()->setSectionsClickable(true);
    // The view is the connection's context, so the connection goes away when the view is
    // destroyed.
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [view](int column) { sort_by_clicked_column(view->list(), column); });
}

void SalesWindowFrame::skinLaidOut(const platform::ui::SkinGeometry&) {
    // The list fills the background with a 4-pixel margin. A window without a main list places
    // nothing here.
    if (main_list_) main_list_->setGeometry(background()->rect().adjusted(4, 4, -4, -4));
}

} // namespace saleslib
