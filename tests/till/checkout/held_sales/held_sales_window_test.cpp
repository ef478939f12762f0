// The held-sale window 销售解挂 offscreen, driven by keys, clicks and its
// buttons as the cashier drives it, and opened from the main window's
// command.
#include "till/checkout/ui/held_sales_window.h"

#include "held_sales_fixture.h"
#include "platform/text/text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace held_sales_test {
namespace {

using platform::ui::ListView;
using testsupport::caption_contrast;
using testsupport::shown_cell;
using testsupport::shown_columns;
using testsupport::shown_rows;
using till::HeldSalesWindow;

// Sends only a KeyPress, with no release, straight to the target through sendEvent, so it is
// handled at once and does not depend on which widget has focus.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A left click in the middle of a row of a list.
void click_row(ListView* list, int row) {
    // The point is the centre of the cell in column 1 of the row, in viewport coordinates as
    // visualRect gives them; in the checkout list column 0 is the "*" numbering column and column
    // 1 is 客户结帐单编号.
    const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
    // The press carries LeftButton in its button state, and the release carries NoButton because
    // no button is held after it; both go to the viewport, which is where the view handles mouse
    // input.
    QMouseEvent down(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &up);
}

// The fixture's own SetUp runs first, then qt_app(), before any test body builds a window.
class HeldSalesWindowTest : public HeldSalesFixture {
protected:
    void SetUp() override {
        HeldSalesFixture::SetUp();
        testsupport::qt_app();
    }
};

TEST_F(HeldSalesWindowTest, OpensWithTheCashiersHeldSalesInItsNamedControls) {
    // Two held sales: the first has one line of water and the second has two lines, so the line
    // list shows 1 row or 2 rows depending on which sale is current.
    const PostingResult first = park({water_line(2)});
    const PostingResult second = park({biscuits_line(1), crisps_line("B1", 1)}, true);

    // The window is never shown before the checks that follow, so both lists are already filled
    // when it is constructed.
    HeldSalesWindow window(till::default_inface_colour);
    EXPECT_FALSE(window.isClosing());
    EXPECT_EQ(window.objectName(), QStringLiteral("销售解挂"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("销售解挂"));
    EXPECT_EQ(window.titleLabel()->text(), QStringLiteral("销售解挂"));
    EXPECT_EQ(window.size(), QSize(386, 409));

    const std::pair<const char*, const char*> buttons[] = {
        {"销售解挂按钮1", "删除[Delete]"}, {"销售解挂按钮2", "确定[Enter]"}, {"销售解挂按钮3", "取消[Esc]"}};
    for (const auto& [name, caption] : buttons) {
        const auto* button = window.findChild<platform::ui::PictureButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    }
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("临时绘制画板")), nullptr);
    EXPECT_NE(window.findChild<QGroupBox*>(), nullptr);

    ListView* checkouts = window.findChild<ListView*>(QStringLiteral("结帐框"));
    ListView* lines = window.findChild<ListView*>(QStringLiteral("产品框"));
    ASSERT_EQ(checkouts, window.checkoutList());
    ASSERT_EQ(lines, window.lineList());
    EXPECT_EQ(checkouts->list().row_count(), 2);
    EXPECT_EQ(checkouts->list().cell(0, "客户结帐单编号"), first.checkout_number);
    // The 状态 column of the checkout list and the 数量 column of the line list are each 100 wide.
    EXPECT_EQ(checkouts->list().column_width(checkouts->list().column_index("状态")), 100);
    EXPECT_EQ(lines->list().column_width(lines->list().column_index("数量")), 100);
    // Before any click, the line list holds the single line of the first held sale.
    EXPECT_EQ(lines->list().row_count(), 1);

    // A click on the second held sale shows its lines.
    window.show();
    // The window is shown and events are processed first so the views have real geometry; before
    // that, visualRect could not place the click on row 1.
    QApplication::processEvents();
    click_row(checkouts, 1);
    // Clicking row 1 makes the second sale current and loads its two lines, with 饼干 first.
    EXPECT_EQ(checkouts->list().current_row(), 1);
    ASSERT_EQ(lines->list().row_count(), 2);
    EXPECT_EQ(lines->list().cell(0, "商品名称"), "饼干");

    // Enter in the list chooses it.
    press(checkouts, Qt::Key_Return);
    EXPECT_EQ(window.chosenNumber(), second.checkout_number);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.shown().empty());
}

// What the cashier sees: both lists shown with their rows and columns, the
// held sale's lines beside it, and captions that can be read on the
// window's colour (the default colour is a dark grey).
TEST_F(HeldSalesWindowTest, TheCashierSeesTheHeldSalesTheirLinesAndReadableCaptions) {
    const PostingResult first = park({water_line(2)});
    const PostingResult second = park({biscuits_line(1), crisps_line("B1", 1)}, true);

    HeldSalesWindow window(till::default_inface_colour);
    window.show();
    QApplication::processEvents();
    ListView* checkouts = window.checkoutList();
    ListView* lines = window.lineList();

    // shown_rows, shown_columns and shown_cell read what the views display, not only the model.
    ASSERT_EQ(shown_rows(checkouts), 2);
    EXPECT_EQ(shown_columns(checkouts), (std::vector<std::string>{"*", "客户结帐单编号", "状态"}));
    // The "*" column numbers the rows from 1.
    EXPECT_EQ(shown_cell(checkouts, 0, "*"), "1");
    EXPECT_EQ(shown_cell(checkouts, 0, "客户结帐单编号"), first.checkout_number);
    EXPECT_EQ(shown_cell(checkouts, 1, "客户结帐单编号"), second.checkout_number);
    ASSERT_EQ(shown_rows(lines), 1);
    EXPECT_EQ(shown_columns(lines), (std::vector<std::string>{"*", "商品名称", "数量"}));
    EXPECT_EQ(shown_cell(lines, 0, "商品名称"), "矿泉水");

    // A click on the second sale: its two lines show.
    click_row(checkouts, 1);
    ASSERT_EQ(shown_rows(lines), 2);
    EXPECT_EQ(shown_cell(lines, 0, "商品名称"), "饼干");
    // The quantity is compared as a number, so the check does not depend on how the cell formats
    // 1.
    EXPECT_DOUBLE_EQ(platform::text::to_number(shown_cell(lines, 1, "数量")), 1.0);

    // Each button's caption and the title must reach readable_contrast against the window's
    // colour.
    for (auto* button : {window.deleteButton(), window.okButton(), window.cancelButton()})
        EXPECT_GE(caption_contrast(button), testsupport::readable_contrast) << button->text().toStdString();
    EXPECT_GE(caption_contrast(window.titleLabel()), testsupport::readable_contrast);

    // Enter, the default key of the list, chooses the selected sale.
    QTest::keyClick(checkouts, Qt::Key_Return);
    EXPECT_EQ(window.chosenNumber(), second.checkout_number);
}

TEST_F(HeldSalesWindowTest, DeleteInTheListDeletesAndTheLastOneClosesTheWindow) {
    // Delete in the checkout list removes the first sale. Every table that chain_counts lists for
    // it must be left with 0 rows, one sale stays in the list, and its line 饼干 now shows.
    const PostingResult first = park({water_line(2)}, true);
    const PostingResult second = park({biscuits_line(1)});

    HeldSalesWindow window(till::default_inface_colour);
    window.show();
    QApplication::processEvents();
    press(window.checkoutList(), Qt::Key_Delete);
    for (const auto& [table, rows] : chain_counts(first)) EXPECT_EQ(rows, 0) << table;
    EXPECT_EQ(window.checkoutList()->list().row_count(), 1);
    EXPECT_EQ(window.lineList()->list().cell(0, "商品名称"), "饼干");
    EXPECT_TRUE(window.isVisible());

    // Deleting the last sale through the button leaves nothing to choose. The window closes as
    // Rejected with an empty chosen number, and each of the two deletions shows the same success
    // message.
    window.deleteButton()->click();
    EXPECT_EQ(keyed("客户结帐", "客户结帐单编号", second.checkout_number), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.chosenNumber(), "");
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& shown : messages) EXPECT_EQ(shown.text, "已成功删除当前销售单！");
}

TEST_F(HeldSalesWindowTest, TheCommandLoadsTheChosenSaleOntoTheScreen) {
    park({water_line(1)});
    // The wanted sale is parked second, so it is row 1. Its price of 2.5 and discount of -0.5 come
    // back on the screen as "2.50" and "-0.50".
    const PostingResult wanted = park({water_line(3, 2.5, -0.5)}, true);

    SaleScreen screen = till_screen();
    // The handler is registered before the command runs, so it is in place when the window opens
    // modally. It picks row 1 and presses OK.
    testsupport::when_modal<HeldSalesWindow>([&](HeldSalesWindow& window) {
        window.checkoutList()->list().set_current_row(1);
        window.okButton()->click();
    });
    till::open_held_sales_window(screen, db, nullptr);

    EXPECT_EQ(screen.单据编号, wanted.checkout_number);
    // Loading the chosen sale marks the screen as editing an existing sale and sets
    // member_selected to 1.
    EXPECT_EQ(screen.editing_existing_sale, 1);
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 1);
    EXPECT_EQ(screen.销售商品列表框1.cell(0, "折扣"), "-0.50");
    EXPECT_EQ(screen.销售商品列表框1.cell(0, "单价"), "2.50");
    EXPECT_EQ(screen.member_selected, 1);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeldSalesWindowTest, LeavingWithoutAChoiceChangesNothing) {
    const PostingResult held = park({water_line(1)});
    SaleScreen screen = till_screen();
    // A held sale is resumed first, so each way of leaving can be checked against a screen that
    // already holds a sale.
    till::resume_held_sale(screen, db, choose(held.checkout_number));
    ASSERT_EQ(screen.editing_existing_sale, 1);

    // Cancel, Esc and the close box each leave the resumed sale as it was.
    const std::function<void(HeldSalesWindow&)> leaves[] = {
        [](HeldSalesWindow& window) { window.cancelButton()->click(); },
        [](HeldSalesWindow& window) { press(window.checkoutList(), Qt::Key_Escape); },
        [](HeldSalesWindow& window) { window.closeButton()->click(); },
    };
    for (const auto& leave : leaves) {
        // Each pass registers its own leaving action for the next modal window, then runs the
        // command again.
        testsupport::when_modal<HeldSalesWindow>(leave);
        till::open_held_sales_window(screen, db, nullptr);
        EXPECT_EQ(screen.editing_existing_sale, 1);
        EXPECT_EQ(screen.单据编号, held.checkout_number);
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
    }
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(HeldSalesWindowTest, WithoutHeldSalesOnlyTheWarningShows) {
    // Another cashier's sale, parked at her login with another clerk.
    const PostingResult others = park({water_line(1)}, false, "刘洋");
    run("update [客户结帐] set [操作员]='李娜' where " + common::sql_eq(db, "客户结帐单编号", others.checkout_number));
    SaleScreen screen = till_screen();
    // The screen's current number is kept so the test can show that the command leaves it
    // untouched.
    const std::string preview = screen.单据编号;

    // The guard records whether any modal window opened; only the warning message may appear.
    testsupport::ModalGuard guard;
    till::open_held_sales_window(screen, db, nullptr);
    EXPECT_FALSE(guard.opened());
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "系统中没有当前收银员的销售挂单！");
    EXPECT_EQ(screen.单据编号, preview);
    EXPECT_EQ(screen.editing_existing_sale, 0);
}

} // namespace
} // namespace held_sales_test
