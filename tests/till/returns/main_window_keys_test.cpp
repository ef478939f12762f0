// The main till window of an installed demo shop with the return windows
// installed as the program installs them: F3 opens the sales-return window
// without an owner, Shift+F7 the gift-redemption window over the main
// window followed by a new sale; the focus goes back to 商品编码.
#include "common/login.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/returns/ui/gift_redemption_window.h"
#include "till/returns/ui/return_windows.h"
#include "till/returns/ui/sales_return_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class ReturnKeysTest : public tilltest::TillFolder {
protected:
    till::MainTillWindow* window = nullptr;

    // The return windows are installed before login and before the main window opens, so the keys
    // reach the installed windows; a failed login (anything but 1) or a null window stops the test
    // in set-up.
    void SetUp() override {
        TillFolder::SetUp();
        install(/*demo=*/true);
        till::install_return_windows();
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
    }
    // The window is only scheduled for deletion, then pending events are processed; both
    // return-window slots are reset with an empty value so the next test starts without them.
    void TearDown() override {
        if (window) window->deleteLater();
        QApplication::processEvents();
        till::set_till_window(till::TillWindow::sales_return, {});
        till::set_till_window(till::TillWindow::gift_redemption, {});
        TillFolder::TearDown();
    }
    // sendEvent delivers the key at once, so any modal window it opens has been shown, handled and
    // closed before press returns.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QLineEdit* goods = window->findChild<QLineEdit*>(QStringLiteral("商品编码"));
        ASSERT_NE(goods, nullptr);
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(goods, &event);
    }
};

TEST_F(ReturnKeysTest, F3AndShiftF7OpenTheInstalledWindows) {
    bool returns_opened = false;
    // The handler is registered before the key is pressed because the modal window runs inside the
    // key's handling; Escape on its 销售单编号 field must close it, or press would not return.
    testsupport::when_modal<till::SalesReturnWindow>([&](till::SalesReturnWindow& shown) {
        returns_opened = true;
        EXPECT_EQ(shown.parentWidget(), nullptr);
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("销售退货"));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(shown.findChild<QLineEdit*>(QStringLiteral("销售单编号")), &esc);
    });
    press(Qt::Key_F3);
    EXPECT_TRUE(returns_opened);

    // Text is typed first so that the empty 商品编码 afterwards proves a new sale followed the
    // redemption window.
    window->findChild<QLineEdit*>(QStringLiteral("商品编码"))->setText(QStringLiteral("typed"));
    bool gifts_opened = false;
    testsupport::when_modal<till::GiftRedemptionWindow>([&](till::GiftRedemptionWindow& shown) {
        gifts_opened = true;
        EXPECT_EQ(shown.parentWidget(), window);
        shown.reject();
    });
    press(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_TRUE(gifts_opened);
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("商品编码"))->text(), QString());
}

} // namespace
