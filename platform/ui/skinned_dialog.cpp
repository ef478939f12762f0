/*
 * Builds a frameless dialog whose title bar, close button and background panel are ordinary child
 * widgets inside a frame panel. The constructor creates the four controls, sizes the window and
 * calls setSkinDesign, which stores the design and runs layoutSkin. Every resize runs layoutSkin
 * again, placing the controls by layout_skin and then calling the skinLaidOut hook. The title
 * label's mouse events pass through eventFilter to drag the window, and keyPressEvent swallows a
 * bare Esc.
 */
#include "platform/ui/skinned_dialog.h"

#include "platform/ui/picture_button.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace platform::ui {

namespace {

// E.g. a width of -5 from the layout becomes 0, so QRect never gets an inverted rectangle.
QRect to_qrect(const Rect& r) {
    // A size the rule makes negative shows as empty.
    return QRect(r.left, r.top, std::max(0, r.width), std::max(0, r.height));
}

} // namespace

SkinnedDialog::SkinnedDialog(QWidget* parent, const SkinGeometry& design)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), design_(design) {
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("界面外形父窗"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setAutoFillBackground(true);

    title_ = new QLabel(frame_);
    title_->setObjectName(QStringLiteral("界面外形标题"));
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->installEventFilter(this);

    close_ = new PictureButton(frame_);
    close_->setObjectName(QStringLiteral("界面外形关闭"));
    // NoFocus keeps keyboard focus on the dialog's own controls when the close button is clicked.
    close_->setFocusPolicy(Qt::NoFocus);
    // Each face picture is at least 1 by 1, even when the design gives the close button no width
    // or height.
    const auto faces = close_button_pictures(QSize(std::max(1, design.close.width), std::max(1, design.close.height)));
    close_->setPictures(faces[0], faces[1], faces[2], QPixmap());
    // The hook runs first, so a subclass can act while the dialog is still open.
    connect(close_, &PictureButton::clicked, this, [this] {
        beforeSkinClose();
        close();
    });

    background_ = new QFrame(frame_);
    background_->setObjectName(QStringLiteral("界面外形背景"));
    background_->setAutoFillBackground(true);

    // The window is sized before setSkinDesign because layoutSkin lays out for width() and
    // height(). E.g. a frame at left 2 with width 400 gives a window 404 wide.
    resize(design.frame.width + 2 * design.frame.left, design.frame.height + 2 * design.frame.top);
    setSkinDesign(design);
}

void SkinnedDialog::setTitle(const QString& title) {
    title_->setText(title);
    setWindowTitle(title);
}

void SkinnedDialog::setWindowColour(const QColor& colour) {
    for (QWidget* panel :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(frame_), static_cast<QWidget*>(background_)}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, colour);
        panel->setPalette(colours);
    }
    // The frame and background panels already fill their backgrounds from the constructor; the
    // dialog itself needs it set here.
    setAutoFillBackground(true);
}

QColor SkinnedDialog::windowColour() const { return background_->palette().color(QPalette::Window); }

void SkinnedDialog::setSkinDesign(const SkinGeometry& design) {
    design_ = design;
    // The design's own rectangles are applied first, then replaced by layoutSkin's result for the
    // current size.
    frame_->setGeometry(to_qrect(design.frame));
    title_->setGeometry(to_qrect(design.title));
    close_->setGeometry(to_qrect(design.close));
    background_->setGeometry(to_qrect(design.background));
    layoutSkin();
}

void SkinnedDialog::layoutSkin() {
    const SkinGeometry g = layout_skin(width(), height(), design_);
    frame_->setGeometry(to_qrect(g.frame));
    background_->setGeometry(to_qrect(g.background));
    close_->setGeometry(to_qrect(g.close));
    title_->setGeometry(to_qrect(g.title));
    skinLaidOut(g);
}

void SkinnedDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutSkin();
}

// QDialog's own handler would reject the dialog on Esc; Esc with any modifier still goes there.
void SkinnedDialog::keyPressEvent(QKeyEvent* event) {
    // Esc closes a dialog only where the dialog says so; either way the
    // key ends here and reaches no other window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SkinnedDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != title_) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) break;
        // Let the window manager move the window; where it cannot, follow
        // the mouse ourselves.
        if (windowHandle() && windowHandle()->startSystemMove()) return true;
        dragging_ = true;
        // The offset keeps the grab point under the mouse. E.g. with the window at (100,50) and a
        // press at (130,60), the offset is (30,10), so a move to (200,90) places the window at
        // (170,80).
        drag_offset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    // Moves and the release keep arriving at the title label after the press, because Qt grabs the
    // mouse for the pressed widget.
    case QEvent::MouseMove:
        if (dragging_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - drag_offset_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace platform::ui
