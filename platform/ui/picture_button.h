// A button drawn from pictures, one per state (normal, hover, pressed,
// disabled), as the till's picture buttons and the skin's close button.
// A state without a picture shows the normal one; with no normal picture
// either, a plain face with the button's text is drawn. A paint hook, when
// set, draws the whole button instead.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <array>
#include <functional>

namespace platform::ui {

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    using Painter = std::function<void(QPainter& painter, const PictureButton& button, State state)>;

    explicit PictureButton(QWidget* parent = nullptr);
    explicit PictureButton(const QString& text, QWidget* parent = nullptr);

    void setPicture(State state, const QPixmap& picture);
    QPixmap picture(State state) const;
    // The picture drawn in this state (the normal one stands in for a
    // missing one; null when there is none at all).
    QPixmap pictureFor(State state) const;
    void setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed, const QPixmap& disabled);
    void clearPictures();

    void setPainter(Painter painter);

    // The state the button is drawn in now.
    State visualState() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QPixmap, 4> pictures_;
    Painter painter_;
};

// The close button's pictures: a cross on a small face, for the normal,
// hover and pressed states, in the given size.
std::array<QPixmap, 3> close_button_pictures(QSize size);

} // namespace platform::ui
