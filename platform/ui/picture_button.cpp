/*
 * Draws a QAbstractButton from up to four pixmaps indexed by its State, worked out each time it is
 * painted. paintEvent gives way to the painter hook when one is set. Otherwise it draws the
 * state's pixmap or the normal one, and with neither it draws a plain face from the palette.
 * close_button_pictures builds three pixmaps that can be given to such a button.
 */
#include "platform/ui/picture_button.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    // Without WA_Hover the widget gets no repaint on mouse enter and leave, so the Hover face
    // would not appear.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

PictureButton::PictureButton(const QString& text, QWidget* parent) : PictureButton(parent) { setText(text); }

void PictureButton::setPicture(State state, const QPixmap& picture) {
    pictures_[state] = picture;
    update();
}

QPixmap PictureButton::picture(State state) const { return pictures_[state]; }

QPixmap PictureButton::pictureFor(State state) const {
    // A missing hover picture shows the normal one; if that is null too, the result is null and
    // paintEvent draws the plain face.
    return pictures_[state].isNull() ? pictures_[Normal] : pictures_[state];
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                                const QPixmap& disabled) {
    pictures_ = {normal, hover, pressed, disabled};
    update();
}

void PictureButton::clearPictures() {
    pictures_ = {};
    update();
}

void PictureButton::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

PictureButton::State PictureButton::visualState() const {
    // Disabled comes before pressed, and pressed before hover: a disabled button under the mouse
    // is drawn Disabled.
    if (!isEnabled()) return Disabled;
    if (isDown()) return Pressed;
    if (underMouse()) return Hover;
    return Normal;
}

QSize PictureButton::sizeHint() const {
    // Measured in device-independent pixels: a 64 x 64 pixmap with a ratio of 2 asks for 32 x 32.
    if (!pictures_[Normal].isNull()) return pictures_[Normal].size() / pictures_[Normal].devicePixelRatio();
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // Padding of 8 on each side and 4 above and below: text 30 x 14 gives 46 x 22.
    return {text.width() + 16, text.height() + 8};
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const State state = visualState();
    if (painter_) {
        painter_(painter, *this, state);
        return;
    }
    const QPixmap face = pictureFor(state);
    if (!face.isNull()) {
        // The picture is stretched to the button's whole rectangle, whatever its size.
        painter.drawPixmap(rect(), face);
        return;
    }
    // No pictures: a plain face in the palette's colours.
    const QPalette& colours = palette();
    QColor fill = colours.color(QPalette::Button);
    if (state == Hover) fill = fill.lighter(110);
    else if (state == Pressed) fill = fill.darker(115);
    painter.fillRect(rect(), fill);
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(colours.color(state == Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

std::array<QPixmap, 3> close_button_pictures(QSize size) {
    std::array<QPixmap, 3> faces;
    // Index 0, 1 and 2 are the normal, hover and pressed faces, and each has its own fill and
    // cross colour.
    const QColor fills[3] = {QColor(0xE8, 0xE8, 0xE8), QColor(0xE8, 0x6A, 0x5A), QColor(0xB0, 0x3A, 0x2E)};
    const QColor crosses[3] = {QColor(0x40, 0x40, 0x40), Qt::white, Qt::white};
    for (int i = 0; i < 3; ++i) {
        QPixmap face(size);
        face.fill(fills[i]);
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        painter.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
        painter.setPen(QPen(crosses[i], 1.5));
        // The cross is inset by a quarter of the width but never less than 3: 16 pixels gives 4, 8
        // pixels gives 3.
        const qreal m = std::max(3.0, size.width() / 4.0);
        painter.drawLine(QPointF(m, m), QPointF(size.width() - m, size.height() - m));
        painter.drawLine(QPointF(size.width() - m, m), QPointF(m, size.height() - m));
        faces[i] = face;
    }
    return faces;
}

} // namespace platform::ui
