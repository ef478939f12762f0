/*
 * Exercises SkinnedDialog, a frameless QDialog whose frame, background, title label and close
 * button are placed by the skin layout on creation and on every resize. A subclass uses the
 * skinLaidOut hook to size a control of its own, and uses beforeSkinClose and closeEvent to log
 * the order in which closing happens. Further cases send synthetic key and mouse events: Esc
 * leaves the dialog open, the close button ends it as Rejected, and pressing the left or right
 * button on the title drags the window. The window colour fills the frame and background palettes,
 * which child widgets inherit.
 */
#include "platform/ui/skinned_dialog.h"

#include "platform/ui/picture_button.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::ui::PictureButton;
using platform::ui::SkinGeometry;
using platform::ui::SkinnedDialog;

namespace {

// A dialog that sizes one control of its own with the skin, as the SQL-error
// dialog sizes its statement box: height = background height - its top - its left.
class StatementDialog : public SkinnedDialog {
public:
    StatementDialog() {
        // The box is a child of background(), so it sits inside the skinned panel. layoutSkin runs
        // again once statement exists; the null check in skinLaidOut covers any layout done before
        // it is set.
        statement = new QTextEdit(background());
        statement->setObjectName(QStringLiteral("编辑框2"));
        statement->setGeometry(17, 169, 384, 102);
        layoutSkin();
    }
    QTextEdit* statement = nullptr;
    std::vector<std::string> events;

protected:
    void skinLaidOut(const SkinGeometry& g) override {
        // The height is the background height minus the box's top and left, floored at 0. A
        // 290-high background with y 169 and x 17 gives 104; a 165-high one gives -21, which
        // becomes 0.
        if (statement) statement->setFixedHeight(std::max(0, g.background.height - statement->y() - statement->x()));
    }
    // Recording visibility shows that the hook runs while the dialog is still shown, before it
    // closes.
    void beforeSkinClose() override { events.push_back(isVisible() ? "before close, shown" : "before close"); }
    void closeEvent(QCloseEvent* event) override {
        events.push_back("closed");
        SkinnedDialog::closeEvent(event);
    }
};

// The skin's parts carry fixed object names. A missing child gives an empty QRect, so the
// comparison fails instead of crashing.
QRect geometry_of(const QWidget& dialog, const char* name) {
    const auto* child = dialog.findChild<QWidget*>(QString::fromUtf8(name));
    return child ? child->geometry() : QRect();
}

void press(QWidget* target, Qt::MouseButton button, QPoint local) {
    // The global position comes from the target, so the drag can be measured in screen
    // coordinates.
    QMouseEvent event(QEvent::MouseButtonPress, local, target->mapToGlobal(local), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void drag_to(QWidget* target, Qt::MouseButton button, QPoint global) {
    // The move holds the button in its buttons state but has NoButton as its own button, as a real
    // drag does; the release then clears the held state.
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

TEST(SkinnedDialog, LaysOutItsSkinOnCreationAndOnEveryResize) {
    testsupport::qt_app();
    StatementDialog dialog;
    dialog.setTitle(QStringLiteral("信息"));
    EXPECT_EQ(dialog.size(), QSize(423, 186));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("界面外形标题"))->text(), QStringLiteral("信息"));
    EXPECT_NE(dialog.findChild<PictureButton*>(QStringLiteral("界面外形关闭")), nullptr);
    // Title, close button and background lie inside the frame.
    EXPECT_EQ(dialog.titleLabel()->parentWidget(), dialog.frame());
    EXPECT_EQ(dialog.background()->parentWidget(), dialog.frame());

    struct Case {
        int width, height;
        QRect frame, background, close, title;
        int statement_height;
    };
    // Each close button's left edge is the width minus 20: 403 at 423 and 480 at 500. Widening the
    // dialog leaves the statement at 290 - 169 - 17 = 104.
    const std::vector<Case> cases = {
        {423, 186, {2, 2, 419, 182}, {1, 16, 417, 165}, {403, 1, 15, 15}, {1, 1, 402, 15}, 0},
        {423, 311, {2, 2, 419, 307}, {1, 16, 417, 290}, {403, 1, 15, 15}, {1, 1, 402, 15}, 290 - 169 - 17},
        {500, 311, {2, 2, 496, 307}, {1, 16, 494, 290}, {480, 1, 15, 15}, {1, 1, 479, 15}, 104},
    };
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        dialog.resize(c.width, c.height);
        // processEvents delivers the resize before the geometries are read.
        QApplication::processEvents();
        EXPECT_EQ(geometry_of(dialog, "界面外形父窗"), c.frame);
        EXPECT_EQ(geometry_of(dialog, "界面外形背景"), c.background);
        EXPECT_EQ(geometry_of(dialog, "界面外形关闭"), c.close);
        EXPECT_EQ(geometry_of(dialog, "界面外形标题"), c.title);
        EXPECT_EQ(geometry_of(dialog, "编辑框2").height(), c.statement_height);
    }
}

TEST(SkinnedDialog, TheCloseButtonRunsTheHookThenClosesTheDialog) {
    testsupport::qt_app();
    StatementDialog dialog;
    int finished = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int result) { finished = result; });
    dialog.show();

    // Esc alone does not close a skinned dialog.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible());
    // The Esc is accepted, so it goes no further than the dialog, yet the dialog stays open and
    // finished is not emitted.
    EXPECT_TRUE(escape.isAccepted()) << "the Esc ends in the dialog";
    EXPECT_EQ(finished, -1);

    // The click runs beforeSkinClose while the dialog is still shown, then closes it, and finished
    // reports Rejected.
    dialog.closeButton()->click();
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"before close, shown", "closed"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished, QDialog::Rejected);
}

TEST(SkinnedDialog, PressingOnTheTitleDragsTheWindow) {
    testsupport::qt_app();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
        SkinnedDialog dialog;
        dialog.move(100, 100);
        dialog.show();
        // The events are processed so that the shown position is settled before start is read.
        QApplication::processEvents();
        const QPoint start = dialog.pos();
        QLabel* title = dialog.titleLabel();
        press(title, button, QPoint(10, 5));
        // A drag of (30, 20) in screen coordinates moves the dialog by the same offset.
        drag_to(title, button, title->mapToGlobal(QPoint(10, 5)) + QPoint(30, 20));
        EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));

        // After the release the mouse no longer drags it.
        QMouseEvent move(QEvent::MouseMove, QPoint(0, 0), title->mapToGlobal(QPoint(0, 0)) + QPoint(50, 50),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // This move comes after the release with no button held, so the dialog must stay where the
        // drag left it.
        QApplication::sendEvent(title, &move);
        EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    }

    // The middle button does not drag.
    SkinnedDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    const QPoint start = dialog.pos();
    // A middle-button press and drag must leave the position unchanged.
    press(dialog.titleLabel(), Qt::MiddleButton, QPoint(10, 5));
    drag_to(dialog.titleLabel(), Qt::MiddleButton, dialog.titleLabel()->mapToGlobal(QPoint(40, 25)));
    EXPECT_EQ(dialog.pos(), start);
}

TEST(SkinnedDialog, TheWindowColourPaintsThePanels) {
    testsupport::qt_app();
    SkinnedDialog dialog;
    const QColor inface(96, 96, 96);   // 6316128, the till's default
    dialog.setWindowColour(inface);
    EXPECT_EQ(dialog.windowColour(), inface);
    EXPECT_EQ(dialog.frame()->palette().color(QPalette::Window), inface);
    EXPECT_EQ(dialog.background()->palette().color(QPalette::Window), inface);
    // autoFillBackground must be on for the palette's Window colour to be painted.
    EXPECT_TRUE(dialog.background()->autoFillBackground());
    auto* label = new QLabel(QStringLiteral("金额"), dialog.background());
    // A child created after setWindowColour takes the colour from its parent's palette.
    EXPECT_EQ(label->palette().color(QPalette::Window), inface);
}
