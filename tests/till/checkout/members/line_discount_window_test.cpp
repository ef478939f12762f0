// The line discount window "修改折扣" offscreen, opened by the line edit as
// the till opens it, driven by keys.
#include "till/checkout/ui/line_discount_window.h"

#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"
#include "tests/till/checkout/members/members_fixture.h"
#include "till/checkout/line_edits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace till_members_test {
namespace {

using till::DiscountBox;
using till::LineDiscountWindow;

// Sends only a key press, with no text and no release, straight to the given widget, so Up, Down,
// Return and Escape reach that widget even when it lacks the focus.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Types into the widget that has the focus, as the keyboard would.
void type(const QString& text) {
    // The focus is read again for each character, so characters follow the focus wherever it
    // moves; each event carries the character as its text, which is what makes a line edit insert
    // it.
    for (const QChar ch : text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent event(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focused, &event);
    }
}

// Row 0 is 2 at 10.00 (amount 20.00) and row 1 is 1.234 at 5.00 (amount 6.17), and row 0 is
// current, so the window opens on row 0 unless a test moves the selection.
class LineDiscountWindowTest : public MembersFixture {
protected:
    SaleScreen screen;

    void SetUp() override {
        MembersFixture::SetUp();
        testsupport::qt_app();
        // The supervisor is signed in: the line edit asks for nothing.
        sign_in(db::administrator_login);
        add_line(screen, water, "2", "10.00", "0.00");
        add_line(screen, water, "1.234", "5.00", "0.00");
        screen.销售商品列表框1.set_current_row(0);
    }
};

TEST_F(LineDiscountWindowTest, ShowsTheLineInItsNamedControls) {
    // Built directly, the window fills its boxes from the current row: price 10.00, rate 1.00
    // because the line has no discount, discount 0.00, and quantity 2 both in the fourth box and
    // in 修改折扣标签8.
    LineDiscountWindow window(screen.销售商品列表框1, screen.inface);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("修改折扣"));
    EXPECT_EQ(window.titleLabel()->text(), QStringLiteral("修改折扣"));
    EXPECT_EQ(window.size(), QSize(232, 257));

    const std::pair<const char*, const char*> captions[] = {
        {"修改折扣标签1", "修改商品信息"}, {"修改折扣标签2", "商品名称:"}, {"修改折扣标签3", "矿泉水"},
        {"修改折扣标签4", "商品单价:"},    {"修改折扣标签5", "折扣率:"},   {"修改折扣标签6", "折扣(+/-):"},
        {"修改折扣标签7", "原数量:"},      {"修改折扣标签8", "2"},         {"修改折扣标签9", "新数量:"},
    };
    for (const auto& [name, text] : captions) {
        const auto* label = window.findChild<QLabel*>(QString::fromUtf8(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    const std::pair<const char*, const char*> boxes[] = {{"修改折扣编辑框1", "10.00"},
                                                         {"修改折扣编辑框2", "1.00"},
                                                         {"修改折扣编辑框3", "0.00"},
                                                         {"修改折扣编辑框4", "2"}};
    for (const auto& [name, text] : boxes) {
        const auto* box = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text(), QString::fromUtf8(text)) << name;
    }
    EXPECT_EQ(window.applyButton()->objectName(), QStringLiteral("修改折扣按钮1"));
    EXPECT_EQ(window.applyButton()->text(), QStringLiteral("确定[Enter]"));
    EXPECT_EQ(window.cancelButton()->objectName(), QStringLiteral("修改折扣按钮2"));
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("取消[Esc]"));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("临时绘制画板")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("修改折扣外形框1")), nullptr);
    EXPECT_EQ(window.form().discount_window_loading, 0);
}

// On the till's default dark grey, the captions of the labels and of the
// two buttons can be read.
TEST_F(LineDiscountWindowTest, CaptionsCanBeRead) {
    screen.inface = till::default_inface_colour;
    bool driven = false;
    // when_modal runs this callback on the window once edit_sale_line shows it; the callback
    // closes it with the cancel button so edit_sale_line can return.
    testsupport::when_modal<LineDiscountWindow>([&](LineDiscountWindow& window) {
        driven = true;
        window.activateWindow();
        QApplication::processEvents();
        for (QWidget* shown : std::initializer_list<QWidget*>{window.nameLabel(), window.openingQuantityLabel()})
            EXPECT_GE(testsupport::caption_contrast(shown, 1), testsupport::readable_contrast)
                << shown->objectName().toStdString();
        for (QWidget* button : std::initializer_list<QWidget*>{window.applyButton(), window.cancelButton()})
            EXPECT_GE(testsupport::caption_contrast(button), testsupport::readable_contrast)
                << button->objectName().toStdString();
        window.cancelButton()->click();
    });
    // A null opener makes edit_sale_line open the real LineDiscountWindow for when_modal to catch;
    // the supervisor is signed in, so no password is asked first.
    till::edit_sale_line(screen, db, nullptr);
    // driven proves the callback ran; without it a window that never opened would pass every
    // expectation inside the callback.
    ASSERT_TRUE(driven);
}

TEST_F(LineDiscountWindowTest, KeysEditTheLineAndEnterApplies) {
    bool driven = false;
    testsupport::when_modal<LineDiscountWindow>([&](LineDiscountWindow& window) {
        driven = true;
        window.activateWindow();
        QApplication::processEvents();
        // The rate box takes the focus with its whole text selected, so typing replaces 1.00
        // instead of appending to it.
        ASSERT_EQ(QApplication::focusWidget(), window.box(DiscountBox::Rate));
        EXPECT_EQ(window.box(DiscountBox::Rate)->selectedText(), QStringLiteral("1.00"));
        // Rate 0.8 on price 10.00 rewrites the per-unit discount at once: 10.00 × 0.8 − 10.00 =
        // −2.00.
        type("0.8");
        EXPECT_EQ(window.box(DiscountBox::Discount)->text(), QStringLiteral("-2.00"));

        press(window.box(DiscountBox::Rate), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), window.box(DiscountBox::Discount));
        EXPECT_EQ(window.box(DiscountBox::Rate)->text(), QStringLiteral("0.80"));
        EXPECT_EQ(window.box(DiscountBox::Discount)->selectedText(), QStringLiteral("-2.00"));
        // The other way round: discount −1.5 gives rate (10.00 − 1.50) / 10.00 = 0.85, and leaving
        // the rate box had already written its text as 0.80.
        type("-1.5");
        EXPECT_EQ(window.box(DiscountBox::Rate)->text(), QStringLiteral("0.85"));

        press(window.box(DiscountBox::Discount), Qt::Key_Up);
        press(window.box(DiscountBox::Rate), Qt::Key_Up);
        press(window.box(DiscountBox::UnitPrice), Qt::Key_Up);  // already at the top
        EXPECT_EQ(QApplication::focusWidget(), window.box(DiscountBox::UnitPrice));
        EXPECT_EQ(window.box(DiscountBox::Discount)->text(), QStringLiteral("-1.50"));
        // A new price keeps the discount and recomputes the rate: (20 − 1.50) / 20 = 0.925, shown
        // as 0.93.
        type("20");
        EXPECT_EQ(window.box(DiscountBox::Rate)->text(), QStringLiteral("0.93"));

        // Three Down presses take the focus from the price box to the quantity box; the fourth
        // shows Down on the last box does not wrap.
        for (int i = 0; i < 4; ++i) press(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), window.box(DiscountBox::Quantity));
        type("3");
        EXPECT_EQ(window.openingQuantityLabel()->text(), QStringLiteral("2"));
        press(window.box(DiscountBox::Quantity), Qt::Key_Return);
    });
    // The main screen's quantity box holds 4 before the edit, so the results show the quantity
    // typed in the window wins and the box is reset afterwards.
    screen.商品数量 = "4";
    till::edit_sale_line(screen, db, nullptr);
    ASSERT_TRUE(driven);

    EXPECT_TRUE(prompts.shown().empty());
    // Row 0 becomes 20.00 × 3 − 1.50 × 3 = 55.50; adding row 1's 6.17 gives 61.67, quantities 3 +
    // 1.234 = 4.234 show as 4.23, and the discount label is 1.50 × 3 = 4.50.
    EXPECT_EQ(cell(screen, 0, "单价"), "20.00");
    EXPECT_EQ(cell(screen, 0, "折扣"), "-1.50");
    EXPECT_EQ(cell(screen, 0, "数量"), "3.00");
    EXPECT_EQ(cell(screen, 0, "金额"), "55.50");
    EXPECT_EQ(screen.商品金额, "55.50");
    EXPECT_EQ(screen.合计金额, "61.67");
    EXPECT_EQ(screen.合计数量, "4.23");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：4.50");
    EXPECT_EQ(screen.商品数量, "1");
    EXPECT_EQ(screen.focus, "商品编码");
}

TEST_F(LineDiscountWindowTest, ApplyLeavesAnUntouchedQuantityAsItWas) {
    // Row 1's quantity 1.234 has three decimals, so any rewrite of the quantity would show.
    screen.销售商品列表框1.set_current_row(1);
    testsupport::when_modal<LineDiscountWindow>([](LineDiscountWindow& window) {
        window.activateWindow();
        QApplication::processEvents();
        type("0.5");
        press(window.box(DiscountBox::Rate), Qt::Key_Down);
        press(window.box(DiscountBox::Discount), Qt::Key_Down);  // through the quantity box
        window.applyButton()->click();
    });
    till::edit_sale_line(screen, db, nullptr);
    // Rate 0.5 on 5.00 gives −2.50 per unit; the amount is 2.50 × 1.234 = 3.085, shown as 3.09,
    // while the quantity text stays 1.234.
    EXPECT_EQ(cell(screen, 1, "折扣"), "-2.50");
    EXPECT_EQ(cell(screen, 1, "数量"), "1.234");
    EXPECT_EQ(cell(screen, 1, "金额"), "3.09");
}

TEST_F(LineDiscountWindowTest, EscAndTheCancelButtonLeaveTheLine) {
    // Way 0 closes with Escape, way 1 with the cancel button; both passes use the same fixture
    // rows, since neither may change them.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        testsupport::when_modal<LineDiscountWindow>([way](LineDiscountWindow& window) {
            window.activateWindow();
            QApplication::processEvents();
            type("0.1");
            if (way == 0) press(window.box(DiscountBox::Rate), Qt::Key_Escape);
            else window.cancelButton()->click();
        });
        till::edit_sale_line(screen, db, nullptr);
        EXPECT_EQ(cell(screen, 0, "单价"), "10.00");
        EXPECT_EQ(cell(screen, 0, "折扣"), "0.00");
        // The quantity is still the text 2 and not 2.00, so nothing from the window was written
        // back to the row.
        EXPECT_EQ(cell(screen, 0, "数量"), "2");
        EXPECT_EQ(cell(screen, 0, "金额"), "20.00");
    }
}

// The window reads nothing from the database, so a database that cannot be
// reached neither stops it nor ends the till.
TEST_F(LineDiscountWindowTest, OpensWithoutADatabase) {
    // The connection file now names a driver that cannot exist, so any database access while the
    // window is built would fail and raise a message.
    std::filesystem::remove(home + "/lib/Connect.dat");
    common::ConnectionSettings broken;
    broken.database = "DRIVER={No Such Driver};Database=/nowhere;";
    broken.kind = "4";
    ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", broken));
    LineDiscountWindow window(screen.销售商品列表框1, screen.inface);
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace till_members_test
