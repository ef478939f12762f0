/*
 * Checks the picture button and two window helpers inside a running Qt application. A button draws
 * the picture for its visual state, which comes from its under-mouse, down and enabled flags. When
 * a state has no picture, the normal one is drawn. An installed painter replaces the pictures and
 * is told the state it paints. The helpers run a modal dialog until it returns its result, and
 * show a non-modal window that is deleted once closed.
 */
#include "platform/ui/picture_button.h"

#include "platform/ui/qt_platform.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using platform::ui::PictureButton;

namespace {

// A solid 40×20 picture, so a grab's centre pixel tells which state's picture was drawn.
QPixmap face(QColor colour) {
    QPixmap picture(40, 20);
    picture.fill(colour);
    return picture;
}

// Renders the button off-screen and reads the pixel at its centre.
QColor centre_of(PictureButton& button) {
    const QImage shot = button.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

} // namespace

TEST(PictureButton, DrawsThePictureOfItsState) {
    testsupport::qt_app();
    PictureButton button;
    button.resize(40, 20);
    button.setPictures(face(Qt::white), face(QColor(0xE7, 0x9F, 0x13)), face(Qt::gray), QPixmap());
    EXPECT_EQ(button.sizeHint(), QSize(40, 20));

    EXPECT_EQ(button.visualState(), PictureButton::Normal);
    EXPECT_EQ(centre_of(button), QColor(Qt::white));

    // Hover is read from the under-mouse attribute, so no pointer movement is needed.
    button.setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(button.visualState(), PictureButton::Hover);
    EXPECT_EQ(centre_of(button), QColor(0xE7, 0x9F, 0x13));

    // Pressed takes precedence over hover while both flags are set.
    button.setDown(true);
    EXPECT_EQ(button.visualState(), PictureButton::Pressed);
    EXPECT_EQ(centre_of(button), QColor(Qt::gray));

    // No disabled picture: the normal one stands in.
    button.setEnabled(false);
    // Disabled takes precedence even though the button is still down.
    EXPECT_EQ(button.visualState(), PictureButton::Disabled);
    EXPECT_EQ(centre_of(button), QColor(Qt::white));
    EXPECT_TRUE(button.picture(PictureButton::Disabled).isNull());
}

TEST(PictureButton, APainterDrawsTheWholeButtonInstead) {
    testsupport::qt_app();
    PictureButton button(QStringLiteral("[F5|+小键盘]:付款"));
    button.resize(125, 22);
    button.setPicture(PictureButton::Normal, face(Qt::white));
    std::vector<PictureButton::State> painted;
    button.setPainter([&](QPainter& painter, const PictureButton& b, PictureButton::State state) {
        painted.push_back(state);
        painter.fillRect(b.rect(), QColor(96, 96, 96));
    });
    EXPECT_EQ(centre_of(button), QColor(96, 96, 96));
    button.setEnabled(false);
    centre_of(button);
    EXPECT_EQ(painted, (std::vector<PictureButton::State>{PictureButton::Normal, PictureButton::Disabled}));

    // Without pictures or painter the button still shows a face.
    PictureButton plain(QStringLiteral("确定"));
    EXPECT_GT(plain.sizeHint().width(), 16);
    EXPECT_FALSE(plain.grab().isNull());
}

TEST(WindowHelpers, ModalRunsUntilClosedAndNonModalEndsWithItsWindow) {
    testsupport::qt_app();
    QDialog modal;
    // done(7) is queued, so it runs inside the dialog's own loop and show_modal returns 7.
    QTimer::singleShot(0, &modal, [&] { modal.done(7); });
    EXPECT_EQ(platform::ui::show_modal(modal), 7);

    QPointer<QWidget> window = new QWidget;
    platform::ui::show_non_modal(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    window->close();
    // Closing queues the window's deletion. Flushing deferred deletes lets the QPointer see it
    // gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
