// The drawing board (画板) and the status bar of the main till window.
//
// A drawing board keeps what was drawn on it in a picture of its own size
// and shows that picture; clear() fills it with the background colour. The
// till paints the sale grid's header, the status bar's texts and the faces
// of its picture buttons on boards.
//
// The status bar (状态条) holds its parts, each a text and a width; the
// till shows it through the board laid over it.
#pragma once

#include "till/checkout/header_slots.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

namespace till {

class DrawingBoard : public QWidget {
    Q_OBJECT
public:
    explicit DrawingBoard(QWidget* parent = nullptr);

    // The background that clear() fills with, and the brush for fills.
    void setBackground(const QColor& colour);
    QColor background() const { return background_; }
    void setBrushColour(const QColor& colour) { brush_ = colour; }
    QColor brushColour() const { return brush_; }
    void setTextColour(const QColor& colour) { text_ = colour; }
    QColor textColour() const { return text_; }

    // Empties the board in the background colour at the board's own size.
    void clear();
    // Gives the board another size and empties it.
    void setBoardSize(const QSize& size);
    QSize boardSize() const;

    // What has been drawn; draw on it with a QPainter and call update().
    QPixmap& canvas() { return canvas_; }
    const QPixmap& canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor background_{Qt::white};
    QColor brush_{Qt::white};
    QColor text_{Qt::black};
    QPixmap canvas_;
};

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    int partCount() const { return static_cast<int>(parts_.size()); }
    void setPartCount(int count);
    // Part i, from 0; texts and widths outside the parts read empty and 0.
    std::string partText(int part) const;
    void setPartText(int part, const std::string& text);
    int partWidth(int part) const;
    void setPartWidth(int part, int width);
    const std::vector<StatusPart>& parts() const { return parts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<StatusPart> parts_;
};

} // namespace till
