/*
 * Tests the "please wait" popup: it shows without blocking, it has a fixed size and label, it
 * disables up to two objects while open, and it enables the object of its busy mode again when
 * destroyed. Further tests check the hooks and handlers install_qt_platform sets, so code that
 * does no display can query, close and lower the popup, prompt, make timers and end the program.
 * For each test the fixture builds a shown window holding a button and a list. TearDown closes any
 * popup and clears every global hook, so one test's installs never reach the next.
 */
#include "platform/ui/busy_popup.h"

#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_prompter.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

class BusyPopupTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::qt_app();
        window = std::make_unique<QWidget>();
        button = new QPushButton(QStringLiteral("保存"), window.get());
        list = new QWidget(window.get());
        window->show();
    }
    void TearDown() override {
        close_busy_popup();
        set_busy_window_hooks({});
        set_prompter(nullptr);
        set_timer_factory({});
        set_end_program_handler({});
    }

    // The button and the list are children of the window, so resetting this pointer deletes all
    // three after each test.
    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    QWidget* list = nullptr;
};

TEST_F(BusyPopupTest, ShowsThePleaseWaitWindowWithoutBlocking) {
    EXPECT_FALSE(busy_popup_open());
    show_busy_window(button);
    ASSERT_TRUE(busy_popup_open());
    BusyPopup* popup = busy_popup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->isModal());
    EXPECT_EQ(popup->size(), QSize(309, 48));
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup->findChild<QFrame*>(QStringLiteral("外形框1"))->geometry(), QRect(0, 0, 309, 48));
    const auto* label = popup->findChild<QLabel*>(QStringLiteral("透明标签1"));
    EXPECT_EQ(label->geometry(), QRect(74, 14, 160, 20));
    EXPECT_EQ(label->text().toStdString(), "正在处理数据,请稍候 ...");

    // Opened again while open: the same popup.
    show_busy_window(button);
    // Showing it while it is open reuses the popup instead of making a second one.
    EXPECT_EQ(busy_popup(), popup);
}

TEST_F(BusyPopupTest, DestroyingThePopupEnablesTheObjectOfTheBusyMode) {
    struct Case {
        const char* what;
        bool first, second;
        int mode;
        bool button_enabled_after, list_enabled_after;
    };
    // The mode is 1 when only the first object is passed and 2 when a second is passed. Closing in
    // mode 2 enables only the second object, which is why the first stays disabled in "both".
    const std::vector<Case> cases = {
        {"first only", true, false, 1, true, true},
        {"second only (the pick list passes itself second)", false, true, 2, true, true},
        // Mode 2 enables only the second object; the first stays disabled.
        {"both", true, true, 2, false, true},
        {"none", false, false, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->setEnabled(true);
        list->setEnabled(true);
        show_busy_window(c.first ? button : nullptr, c.second ? list : nullptr);
        EXPECT_EQ(busy_mode(), c.mode);
        EXPECT_EQ(button->isEnabled(), !c.first);
        EXPECT_EQ(list->isEnabled(), !c.second);
        close_busy_popup();
        EXPECT_FALSE(busy_popup_open());
        EXPECT_EQ(button->isEnabled(), c.button_enabled_after);
        EXPECT_EQ(list->isEnabled(), c.list_enabled_after);
    }

    // Closed by its own window (it is destroyed on close) works the same.
    show_busy_window(button);
    // The popup deletes itself on close, so busy_popup_open turns false without close_busy_popup,
    // and the button is enabled again.
    busy_popup()->close();
    EXPECT_FALSE(busy_popup_open());
    EXPECT_TRUE(button->isEnabled());

    // An object that ended while the popup was open is simply not there.
    auto* gone = new QPushButton(window.get());
    // Deleting the disabled object before closing must not make close_busy_popup fail.
    show_busy_window(gone);
    delete gone;
    close_busy_popup();
    EXPECT_FALSE(busy_popup_open());
    close_busy_popup();   // nothing open: nothing happens
}

TEST_F(BusyPopupTest, TheInstalledHooksLetDisplayFreeCodeCloseItAndMoveItDown) {
    install_qt_platform(testsupport::qt_app());
    show_busy_window(button);
    EXPECT_TRUE(busy_window_open());

    // Qt hides a widget when its window flags change, so the popup must still be visible after
    // lowering it.
    set_busy_window_topmost(false);
    ASSERT_TRUE(busy_popup_open());
    EXPECT_FALSE(busy_popup()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(busy_popup()->isVisible());
    set_busy_window_topmost(true);
    EXPECT_TRUE(busy_popup()->windowFlags() & Qt::WindowStaysOnTopHint);

    // Closing through the display-free hook enables the button again, the same as closing the
    // popup directly.
    close_busy_window();
    EXPECT_FALSE(busy_window_open());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(BusyPopupTest, InstallingTheQtPlatformSetsPrompterAndTimers) {
    install_qt_platform(testsupport::qt_app());
    EXPECT_NE(dynamic_cast<QtPrompter*>(&prompter()), nullptr);
    std::unique_ptr<Timer> timer = make_timer();
    EXPECT_NE(dynamic_cast<QtTimer*>(timer.get()), nullptr);
    timer->start(1000);
    EXPECT_TRUE(timer->active());
    EXPECT_EQ(timer->interval(), 1000);
    timer->stop();
    EXPECT_FALSE(timer->active());
}

TEST(QtPlatformDeathTest, TheInstalledEndProgramEndsTheProcessWithTheCode) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary, away
    // from the threads and QApplication already running. Here exit_fatal must end the process with
    // code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_qt_platform(testsupport::qt_app());
            end_program(exit_fatal);
        },
        testing::ExitedWithCode(1), "");
}

} // namespace
