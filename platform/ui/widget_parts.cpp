/*
 * Creates the common Qt controls as children of a parent, each through placed, which gives it an
 * object name and a geometry when they are given. The parent owns every control, so callers keep
 * plain pointers. Some makers add a setting of their own, such as a button that is never
 * auto-default or a date box starting at today.
 */
#include "platform/ui/widget_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace platform::ui {

namespace {

// An empty name leaves objectName unset, and a null QRect such as the default {} leaves the
// geometry to a layout. The name is read as UTF-8 through qt_text.
template <class Control> Control* placed(Control* control, std::string_view name, const QRect& place) {
    if (!name.empty()) control->setObjectName(qt_text(name));
    if (!place.isNull()) control->setGeometry(place);
    return control;
}

} // namespace

QPushButton* make_button(QWidget* parent, std::string_view name, const QString& caption, const QRect& place) {
    auto* button = placed(new QPushButton(caption, parent), name, place);
    button->setAutoDefault(false);
    return button;
}

QLabel* make_label(QWidget* parent, const QString& text, const QRect& place, std::string_view name, bool wrap) {
    auto* label = placed(new QLabel(text, parent), name, place);
    label->setWordWrap(wrap);
    return label;
}

QLineEdit* make_box(QWidget* parent, std::string_view name, const QRect& place) {
    return placed(new QLineEdit(parent), name, place);
}

QComboBox* make_combo(QWidget* parent, std::string_view name, const QRect& place, bool editable) {
    auto* combo = placed(new QComboBox(parent), name, place);
    combo->setEditable(editable);
    return combo;
}

QDateEdit* make_date_box(QWidget* parent, std::string_view name, const QRect& place) {
    // The date is taken when the box is made, not when it is shown.
    auto* date = placed(new QDateEdit(QDate::currentDate(), parent), name, place);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    return date;
}

QCheckBox* make_check(QWidget* parent, std::string_view name, const QString& caption, const QRect& place) {
    return placed(new QCheckBox(caption, parent), name, place);
}

QPlainTextEdit* make_text_area(QWidget* parent, std::string_view name, const QRect& place) {
    return placed(new QPlainTextEdit(parent), name, place);
}

QRadioButton* make_radio(QWidget* parent, std::string_view name, const QString& caption, const QRect& place) {
    return placed(new QRadioButton(caption, parent), name, place);
}

QGroupBox* make_group(QWidget* parent, std::string_view name, const QString& title, const QRect& place) {
    return placed(new QGroupBox(title, parent), name, place);
}

} // namespace platform::ui
