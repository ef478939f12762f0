// The controls the administration windows build the same way.
#pragma once

#include "platform/ui/picture_button.h"
#include "platform/ui/skinned_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace till::admin_ui {

QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const char* name = nullptr);
QLineEdit* box(QWidget* parent, const char* name, const QRect& geometry);
QCheckBox* check(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
QComboBox* combo(QWidget* parent, const char* name, const QRect& geometry);
platform::ui::PictureButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
// The skin at the window's design size, its colour the till's.
void dress(platform::ui::SkinnedDialog& dialog, const QString& title, int width, int height);

} // namespace till::admin_ui
