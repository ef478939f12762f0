// The small controls every window builds: a named button, label, text box,
// drop-down list, date box, check box, multi-line box, option button and
// group frame, each placed on its parent at its design geometry (an empty
// geometry leaves it to a layout).
// A control's objectName is the name the window's code and tests find it by.
#pragma once

#include "platform/ui/qt_text.h"

#include <QRect>
#include <QString>

#include <string_view>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace platform::ui {

// A button that never becomes the dialog's default, so Enter in a box
// stays with the box's own handler.
QPushButton* make_button(QWidget* parent, std::string_view name, const QString& caption, const QRect& place = {});
QLabel* make_label(QWidget* parent, const QString& text, const QRect& place = {}, std::string_view name = {},
                   bool wrap = false);
QLineEdit* make_box(QWidget* parent, std::string_view name, const QRect& place = {});
// Editable lists accept a typed text besides their items.
QComboBox* make_combo(QWidget* parent, std::string_view name, const QRect& place = {}, bool editable = true);
// Today's date, shown year-month-day, with a calendar popup.
QDateEdit* make_date_box(QWidget* parent, std::string_view name, const QRect& place = {});
QCheckBox* make_check(QWidget* parent, std::string_view name, const QString& caption, const QRect& place = {});
QPlainTextEdit* make_text_area(QWidget* parent, std::string_view name, const QRect& place = {});
QRadioButton* make_radio(QWidget* parent, std::string_view name, const QString& caption, const QRect& place = {});
QGroupBox* make_group(QWidget* parent, std::string_view name, const QString& title, const QRect& place = {});

} // namespace platform::ui
