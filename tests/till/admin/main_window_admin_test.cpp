// The administration windows behind the main till window's keys, once the
// program has installed them.
#include "common/data_access.h"
#include "platform/ui/list_view.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/admin/ui/admin_windows.h"
#include "till/admin/ui/cashier_details_window.h"
#include "till/admin/ui/settings_windows.h"
#include "till/checkout/till_settings.h"
#include "till/main_window/ui/main_till_window.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using till::TillWindow;

class MainWindowAdmin : public tilltest::TillFolder {
protected:
    till::MainTillWindow* window = nullptr;

    // SetUp must install the admin windows before it opens the main till window, because the
    // window's keys reach the windows installed at that point. A failed login or a null window
    // stops SetUp with a fatal failure, so no test runs against a half-built till.
    void SetUp() override {
        TillFolder::SetUp();
        install(/*demo=*/true);
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        till::install_admin_windows();
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
    }

    // Each admin window is reset to an empty entry, so a later test does not open windows
    // installed by this one.
    void TearDown() override {
        for (TillWindow which : {TillWindow::shift_hand_over, TillWindow::cashier_details, TillWindow::pos_settings,
                                 TillWindow::device_settings, TillWindow::change_password})
            till::set_till_window(which, {});
        TillFolder::TearDown();
    }

    // The goods box is found by its object name, and every key press goes to it as if the cashier
    // had typed there.
    QLineEdit* goods_box() const { return window->findChild<QLineEdit*>(QStringLiteral("商品编码")); }

    // QApplication::sendEvent delivers the key press directly rather than queuing it, so its
    // handler runs, along with any modal window it opens, before press returns.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(MainWindowAdmin, ShiftF3OpensTheDeviceSettingsAndTheTillTakesWhatWasSaved) {
    bool opened = false;
    // when_modal runs the lambda once the settings window is showing. Typing 28 and pressing F3 in
    // that box saves the setting and closes the window, and the check below confirms the running
    // till took the saved code.
    testsupport::when_modal<till::DeviceSettingsWindow>([&](till::DeviceSettingsWindow& settings) {
        opened = true;
        settings.字符参数1->setText("28");
        press(settings.字符参数1, Qt::Key_F3);
    });
    press(goods_box(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(opened);
    EXPECT_EQ(till::device_settings().cash_drawer.casboctra, 28);
}

TEST_F(MainWindowAdmin, ShiftF1OpensTheCashierDetailsAndShiftF5ThePasswordWindow) {
    bool details = false;
    testsupport::when_modal<till::CashierDetailsWindow>([&](till::CashierDetailsWindow& shown) {
        details = true;
        // The cashier details window must be parented to the main till window.
        EXPECT_EQ(shown.parentWidget(), window);
        press(shown.日期1, Qt::Key_Escape);
    });
    press(goods_box(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(details);

    bool password = false;
    testsupport::when_modal<till::PasswordWindow>([&](till::PasswordWindow& shown) {
        password = true;
        shown.reject();
    });
    press(goods_box(), Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(password);
}

// Cancel declines the hand-over after the slip text has been shown. Nothing reaches jcb_sk, and
// focus goes back to the goods box.
TEST_F(MainWindowAdmin, HomeShowsTheShiftTotalsAndCancelKeepsTheTillAsItWas) {
    prompts.answer_cancel();
    press(goods_box(), Qt::Key_Home);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().caption, "交班小票");
    EXPECT_EQ(prompts.shown().back().text.rfind("操作员(收银员)：收银员\r\n", 0), 0u);
    EXPECT_EQ(common::db_count(db, "jcb_sk"), "0");
    EXPECT_EQ(window->focusWidget(), goods_box());
}

} // namespace
