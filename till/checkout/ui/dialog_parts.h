// The pieces every small till dialog builds the same way: the standard
// skin scaled to the dialog's design size, named labels, the coloured
// outline frame, the hidden scratch board the button faces are painted on,
// and the wide picture buttons that leave the focus in the boxes.
#pragma once

#include "platform/ui/core/skin_layout.h"
#include "platform/ui/picture_button.h"

#include <QColor>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace till {

class DrawingBoard;

platform::ui::SkinGeometry dialog_skin(int design_width, int design_height);

// The Qt key is Return or the keypad's Enter.
bool is_enter(int qt_key);

QLabel* make_label(QWidget* parent, const char* name, const QString& text, const QRect& geometry);

// A grid (one line per row, lines between the cells) showing `model`.
platform::ui::ListView* make_grid(QWidget* parent, const char* name, platform::ui::ListModel& model,
                                  const QRect& geometry);

// A styled-panel frame filled with the window colour.
QFrame* make_coloured_frame(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour);

// The 临时绘制画板 of a dialog: hidden, the size of a wide button, with the
// window colour behind the faces' cut corners.
DrawingBoard* make_scratch_board(QWidget* parent, const QColor& colour);

// A wide picture button that takes no focus, its faces painted on `board`.
platform::ui::PictureButton* make_wide_button(QWidget* parent, DrawingBoard& board, const char* name,
                                              const QString& caption, const QRect& geometry);

} // namespace till
