/*
 * Small builders the administration windows share. Each one makes a Qt control as a child of
 * parent, so the parent owns and deletes it, gives it an object name and a fixed geometry, and
 * returns it for the window to keep. dress then gives a skinned dialog its skin, title, size and
 * colour.
 */
#include "till/admin/ui/admin_parts.h"

#include "common/ui/document_chooser.h"
#include "platform/ui/core/skin_layout.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"

namespace till::admin_ui {

QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const char* name) {
    auto* made = new QLabel(text, parent);
    // A label gets an object name only when one is passed; the captions beside boxes stay unnamed.
    if (name) made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(geometry);
    return made;
}

QLineEdit* box(QWidget* parent, const char* name, const QRect& geometry) {
    return platform::ui::make_box(parent, name, geometry);
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* made = new QCheckBox(caption, parent);
    made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(geometry);
    return made;
}

QComboBox* combo(QWidget* parent, const char* name, const QRect& geometry) {
    auto* made = new QComboBox(parent);
    made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(geometry);
    return made;
}

platform::ui::PictureButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* made = new platform::ui::PictureButton(caption, parent);
    made->setObjectName(QString::fromUtf8(name));
    // Clicking a button leaves focus where it was, so the box being edited keeps both its
    // selection and its event filter.
    made->setFocusPolicy(Qt::NoFocus);
    made->setGeometry(geometry);
    return made;
}

void dress(platform::ui::SkinnedDialog& dialog, const QString& title, int width, int height) {
    dialog.setSkinDesign(platform::ui::layout_skin(width, height, platform::ui::standard_skin_design()));
    dialog.setTitle(title);
    dialog.resize(width, height);
    dialog.setWindowColour(common::chooser_window_colour());
}

} // namespace till::admin_ui
