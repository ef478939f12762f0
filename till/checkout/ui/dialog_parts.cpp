/*
 * Builds the standard widgets of the small till dialogs. Each maker creates its widget with
 * `parent` as the Qt parent, which then owns and deletes it, sets the object name from UTF-8 and
 * places the widget at the given geometry. make_scratch_board has to come before make_wide_button,
 * because each wide button paints its faces on that board through paint_wide_button_skin.
 */
#include "till/checkout/ui/dialog_parts.h"

#include "platform/ui/list_view.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

namespace till {

// Scales standard_skin_design to the dialog's own design width and height through layout_skin.
platform::ui::SkinGeometry dialog_skin(int design_width, int design_height) {
    return platform::ui::layout_skin(design_width, design_height, platform::ui::standard_skin_design());
}

// Both keys are accepted, so the main keyboard's Return and the keypad's Enter act alike.
bool is_enter(int qt_key) { return qt_key == Qt::Key_Return || qt_key == Qt::Key_Enter; }

QLabel* make_label(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(geometry);
    return label;
}

platform::ui::ListView* make_grid(QWidget* parent, const char* name, platform::ui::ListModel& model,
                                  const QRect& geometry) {
    auto* view = new platform::ui::ListView(parent, platform::ui::ListView::Look::Grid);
    view->setObjectName(QString::fromUtf8(name));
    view->setGeometry(geometry);
    view->setListModel(&model);
    return view;
}

QFrame* make_coloured_frame(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromUtf8(name));
    frame->setFrameShape(QFrame::StyledPanel);
    // Without auto-fill, Qt would not paint the palette's Window colour behind the frame.
    frame->setAutoFillBackground(true);
    frame->setGeometry(geometry);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, colour);
    frame->setPalette(colours);
    return frame;
}

DrawingBoard* make_scratch_board(QWidget* parent, const QColor& colour) {
    auto* board = new DrawingBoard(parent);
    board->setObjectName(QStringLiteral("临时绘制画板"));
    // Placed at the origin and then hidden: it serves only as a canvas and never shows as a
    // control.
    board->setGeometry(0, 0, 106, 22);
    board->setBackground(colour);
    board->hide();
    return board;
}

platform::ui::PictureButton* make_wide_button(QWidget* parent, DrawingBoard& board, const char* name,
                                              const QString& caption, const QRect& geometry) {
    auto* button = new platform::ui::PictureButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(geometry);
    // Painted once at creation, so changing the caption later does not repaint the faces.
    paint_wide_button_skin(*button, board, caption);
    return button;
}

} // namespace till
