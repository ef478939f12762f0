/*
 * Turns a ControlSpec into a widget and places it in a label and control grid. make_control picks
 * the widget by kind, tags its binding, and wraps it with a button in a row widget when one is
 * named; PairGrid advances a slot counter across the rows.
 */
#include "saleslib/core/ui/control_kit.h"

#include "platform/ui/widget_parts.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace saleslib {

QWidget* make_control(const ControlSpec& spec, QWidget* parent) {
    QWidget* control = nullptr;
    switch (spec.kind) {
    case ControlKind::text: {
        QLineEdit* edit = platform::ui::make_box(parent, spec.name);
        edit->setReadOnly(spec.read_only);
        control = edit;
        break;
    }
    case ControlKind::multi_line: {
        QPlainTextEdit* area = platform::ui::make_text_area(parent, spec.name);
        area->setReadOnly(spec.read_only);
        control = area;
        break;
    }
    case ControlKind::list: {
        QComboBox* combo = platform::ui::make_combo(parent, spec.name, {}, !spec.read_only);
        for (const char* item : spec.items) combo->addItem(QString::fromUtf8(item));
        control = combo;
        break;
    }
    case ControlKind::date:
    case ControlKind::blank_date: {
        QDateEdit* day = platform::ui::make_date_box(parent, spec.name);
        day->setReadOnly(spec.read_only);
        // A blank date sets its minimum to no_date and shows a space at that value, so the box
        // starts out blank.
        if (spec.kind == ControlKind::blank_date) {
            day->setMinimumDate(SalesWindowFrame::no_date);
            day->setSpecialValueText(QStringLiteral(" "));
            day->setDate(SalesWindowFrame::no_date);
        }
        control = day;
        break;
    }
    case ControlKind::check:
        control = platform::ui::make_check(parent, spec.name, QString::fromUtf8(spec.label));
        break;
    }
    // The binding is tagged on the control itself, before any wrapping, so it stays findable by
    // name inside the row.
    if (spec.binding) SalesWindowFrame::bind(control, spec.binding, spec.column);
    if (!spec.button || !*spec.button) return control;
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // Reparented into the row, so the row holds both the control and its button.
    control->setParent(row);
    line->addWidget(control, 1);
    line->addWidget(platform::ui::make_button(row, spec.button, QString::fromUtf8(spec.button_caption)));
    return row;
}

void PairGrid::add(const char* label, QWidget* control, int span) {
    // at counts pair slots across rows, and each pair takes two grid columns: with per_row 3, slot
    // 4 lands in row 1, label in column 2, control in column 3.
    const int row = at / per_row;
    const int column = (at % per_row) * 2;
    if (label && *label) grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
    // The control spans span*2-1 columns, covering the label columns of the further pairs it
    // takes.
    grid->addWidget(control, row, column + 1, 1, span * 2 - 1);
    at += span;
}

QWidget* PairGrid::add(const ControlSpec& spec, QWidget* parent) {
    QWidget* control = make_control(spec, parent);
    // A hidden control is made and bound but takes no grid slot.
    if (spec.area == hidden_area) {
        control->hide();
        return control;
    }
    // A check box carries its own caption.
    add(spec.kind == ControlKind::check ? "" : spec.label, control, std::min(spec.span, per_row));
    return control;
}

} // namespace saleslib
