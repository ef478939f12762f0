/*
 * Implements the drawing board and the status bar. The board keeps its drawings in an off-screen
 * pixmap, which paintEvent copies onto the widget over a background fill. The status bar stores
 * its parts and paints their texts in the slots that status_slots computes. The pixmap never gets
 * a zero side, so a board of no size still has a one-pixel canvas. Callers draw on canvas() and
 * then call update(); clear() and setBoardSize() discard everything drawn.
 */
#include "till/checkout/ui/drawing_board.h"

#include "till/checkout/header_slots.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace till {

DrawingBoard::DrawingBoard(QWidget* parent) : QWidget(parent) {
    // The board paints every pixel itself, so Qt need not erase behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_ = QPixmap(std::max(width(), 1), std::max(height(), 1));
    canvas_.fill(background_);
}

// Only later clears and fills use the new colour; pixels already on the canvas keep the old one.
void DrawingBoard::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

void DrawingBoard::clear() {
    canvas_ = QPixmap(std::max(width(), 1), std::max(height(), 1));
    canvas_.fill(background_);
    update();
}

void DrawingBoard::setBoardSize(const QSize& size) {
    resize(size);
    clear();
}

QSize DrawingBoard::boardSize() const { return size(); }

void DrawingBoard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.drawPixmap(0, 0, canvas_);
}

void DrawingBoard::resizeEvent(QResizeEvent* event) {
    // The picture keeps what was drawn until the next clear; the new room
    // shows the background.
    if (event->size() != canvas_.size() / canvas_.devicePixelRatio()) {
        // The old picture is copied to the top-left of the new one, so a shrink crops it at the
        // right and bottom and a grow adds background there.
        QPixmap grown(std::max(event->size().width(), 1), std::max(event->size().height(), 1));
        grown.fill(background_);
        QPainter painter(&grown);
        painter.drawPixmap(0, 0, canvas_);
        painter.end();
        canvas_ = grown;
    }
    QWidget::resizeEvent(event);
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {}

void StatusBar::setPartCount(int count) {
    // A negative count gives zero parts; shrinking drops the parts at the end.
    parts_.resize(static_cast<std::size_t>(std::max(count, 0)));
    update();
}

std::string StatusBar::partText(int part) const {
    return part >= 0 && part < partCount() ? parts_[static_cast<std::size_t>(part)].text : std::string();
}

void StatusBar::setPartText(int part, const std::string& text) {
    if (part < 0 || part >= partCount()) return;
    parts_[static_cast<std::size_t>(part)].text = text;
    update();
}

int StatusBar::partWidth(int part) const {
    return part >= 0 && part < partCount() ? parts_[static_cast<std::size_t>(part)].width : 0;
}

void StatusBar::setPartWidth(int part, int width) {
    if (part < 0 || part >= partCount()) return;
    parts_[static_cast<std::size_t>(part)].width = std::max(width, 0);
    update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    // Seen only where no board covers it: the parts' texts, plainly.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    for (const HeaderSlot& slot : status_slots(parts_))
        painter.drawText(QRect(slot.x + 2, 0, slot.width - 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(slot.title));
}

} // namespace till
