// The sales-return and gift-redemption windows offscreen, driven by keys as
// the cashier drives them: what the lists show, the posting with F5, and the
// openers the main window runs for F3 and Shift+F7.
#include "common/datetime.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/till/returns/returns_fixture.h"
#include "till/returns/ui/gift_redemption_window.h"
#include "till/returns/ui/sales_return_window.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <optional>

namespace returns_test {
namespace {

using platform::ui::ListView;

// Sends only a key press, no release, straight to the widget, then drains the event queue so that
// whatever the key starts (a load, a post, a dialog closing) has finished before the caller checks
// the window.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

// Focus first so the Return lands where a cashier's would. The windows load a sale on Return, not
// on a text change, so setText alone leaves the lists as they were.
void type_into(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->setText(text);
    press(box, Qt::Key_Return);
}

// What a person sees in a list: the shown rows and a cell's text.
QString shown_cell(ListView* view, int row, const char* title) {
    // Finds the column by its title, so the tests follow a column wherever the list places it.
    // DisplayRole gives the formatted text a person sees, such as "5.00" rather than the stored
    // number.
    const int column = view->list().column_index(title);
    return view->model()->data(view->model()->index(row, column), Qt::DisplayRole).toString();
}

// A label counts as readable when its text and background colours differ. This compares the two
// palette colours only and does not measure contrast.
bool readable(const QLabel* label) {
    const QPalette palette = label->palette();
    return palette.color(label->foregroundRole()) != palette.color(label->backgroundRole());
}

// Adds nothing to the returns fixture; it only groups the window tests under one name.
class ReturnWindowsTest : public ReturnsFixture {};

TEST_F(ReturnWindowsTest, TheReturnWindowLoadsASaleAndPostsItWithF5) {
    const std::string sale = sold({{biscuits, 3}, {water, 2}});
    // Emptied here so that message_texts() after F5 holds only the posting's own message.
    prompts.clear();
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("销售退货"));
    auto* number_box = window.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
    auto* lines = window.findChild<ListView*>(QStringLiteral("框"));
    auto* gifts = window.findChild<ListView*>(QStringLiteral("赠品框"));
    ASSERT_NE(number_box, nullptr);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(gifts, nullptr);
    const auto* caption = window.findChild<QLabel*>(QStringLiteral("销售退货标签3"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("销售单号[F6]："));
    EXPECT_TRUE(readable(caption));
    const auto* post_button = window.findChild<platform::ui::PictureButton*>(QStringLiteral("销售退货按钮5"));
    ASSERT_NE(post_button, nullptr);
    EXPECT_EQ(post_button->text(), QStringLiteral("退货处理[F5]"));
    // The return number is filled in as the window opens, before any sale is loaded.
    EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("销售退货单编号"))->text().isEmpty());
    EXPECT_TRUE(window.background()->rect().contains(lines->geometry()));
    EXPECT_TRUE(window.background()->rect().contains(post_button->geometry()));

    // Return in the number box loads the sale: one list row per sold line, in the order they were
    // sold, with focus then moved to the lines.
    type_into(number_box, QString::fromStdString(sale));
    ASSERT_EQ(lines->model()->rowCount(), 2);
    EXPECT_EQ(shown_cell(lines, 0, "商品名称"), QStringLiteral("饼干"));
    EXPECT_EQ(shown_cell(lines, 1, "数量"), QStringLiteral("2"));
    // With no gift to take back, the gift list stays hidden and the line list keeps its full
    // height of 399.
    EXPECT_EQ(lines->height(), 399);
    EXPECT_FALSE(gifts->isVisible());
    EXPECT_TRUE(lines->hasFocus());

    // F3 on the first line: the quantity box; F4 on the second: deleted.
    prompts.answer_text("1");
    press(lines, Qt::Key_F3);
    EXPECT_EQ(shown_cell(lines, 0, "数量"), QStringLiteral("1"));
    // One biscuit at 5.00: the amount is recomputed from the new quantity.
    EXPECT_EQ(shown_cell(lines, 0, "金额"), QStringLiteral("5.00"));
    // Down moves to the water line, so F4 deletes that line and leaves only the single biscuit.
    press(lines, Qt::Key_Down);
    press(lines, Qt::Key_F4);
    ASSERT_EQ(lines->model()->rowCount(), 1);

    prompts.clear();
    press(lines, Qt::Key_F5);
    // A successful post accepts the dialog and hides it.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"客户退货操作处理完毕！\r\n实际应付退货帐款：5.00元"});
    EXPECT_EQ(count("销售退货"), 1);
    // Three biscuits sold and one taken back leaves the stock two below where it stood before the
    // sale.
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 98);
}

// The umbrella handed out with the water comes back with the first return:
// the window loading the sale again lists no gift to take back.
TEST_F(ReturnWindowsTest, TheGiftListShowsOnlyGiftsStillToTakeBack) {
    umbrella_with_water();
    const std::string sale = sold({{water, 2}, {biscuits, 1}});
    // Shows the window, lets it settle, then loads the sale through the number box, the same way
    // each time it runs.
    const auto loaded_window = [&](till::SalesReturnWindow& window) {
        window.show();
        QApplication::processEvents();
        type_into(window.findChild<QLineEdit*>(QStringLiteral("销售单编号")), QString::fromStdString(sale));
    };
    {
        till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
        loaded_window(window);
        auto* gifts = window.findChild<ListView*>(QStringLiteral("赠品框"));
        ASSERT_EQ(gifts->model()->rowCount(), 1);
        EXPECT_EQ(shown_cell(gifts, 0, "赠品名称"), QStringLiteral("雨伞"));
        EXPECT_TRUE(gifts->isVisible());
        // The window is destroyed at the end of this block, so it closes before the return below
        // is posted on the shared connection.
        press(gifts, Qt::Key_Escape);
    }

    // The water and its umbrella come back; the biscuits stay sold.
    till::ReturnScreen first = loaded_return(sale);
    // Walks backwards so that deleting a row never shifts a row that has not yet been visited.
    for (int row = first.框.row_count() - 1; row >= 0; --row)
        if (first.框.cell(row, "商品编号") == biscuits.item) {
            first.框.set_current_row(row);
            till::delete_return_line(first);
        }
    prompts.clear();
    // One OK is queued. The pending() check below proves the post used it.
    prompts.answer_ok();
    ASSERT_TRUE(till::post_sales_return(first, db).ok) << testing::PrintToString(message_texts());
    ASSERT_EQ(prompts.pending(), 0u);

    // A fresh window reads the sale again after the first return: only the biscuits are left, and
    // no gift remains to take back.
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    loaded_window(window);
    auto* lines = window.findChild<ListView*>(QStringLiteral("框"));
    auto* gifts = window.findChild<ListView*>(QStringLiteral("赠品框"));
    ASSERT_EQ(lines->model()->rowCount(), 1);
    EXPECT_EQ(shown_cell(lines, 0, "商品名称"), QStringLiteral("饼干"));
    EXPECT_EQ(gifts->model()->rowCount(), 0);
    EXPECT_FALSE(gifts->isVisible());
    EXPECT_EQ(lines->height(), 399);
}

TEST_F(ReturnWindowsTest, ARefusedReturnKeepsTheWindowOpenWithItsLines) {
    const std::string sale = sold({{biscuits, 3}});
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    window.show();
    QApplication::processEvents();
    auto* number_box = window.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
    auto* lines = window.findChild<ListView*>(QStringLiteral("框"));
    type_into(number_box, QString::fromStdString(sale));
    ASSERT_EQ(lines->model()->rowCount(), 1);
    // Another number typed without Enter, then F5.
    number_box->setText(QStringLiteral("OTHER"));
    prompts.clear();
    press(number_box, Qt::Key_F5);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(lines->model()->rowCount(), 1);
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(count("销售退货"), 0);
    // Escape closes the window as rejected.
    press(number_box, Qt::Key_Escape);
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

// A sale number refused for return leaves nothing of the sale shown before
// it: no lines, no member, no gifts to take back, no cash-back.
TEST_F(ReturnWindowsTest, ARefusedSaleLeavesNothingOfTheSaleBeforeItOnScreen) {
    umbrella_for_members();
    const std::string member_sale = sold({{biscuits, 20}}, true);
    // A member's sale returned whole, its umbrella kept by the customer.
    const std::string returned = sold({{water, 2}}, true);
    {
        till::ReturnScreen whole = loaded_return(returned);
        ASSERT_EQ(whole.赠品框.row_count(), 1);
        prompts.clear();
        // 0 answers how many umbrellas come back, so the customer keeps it. The following prompt
        // is cancelled.
        prompts.answer_number(0).answer_cancel();
        ASSERT_TRUE(till::post_sales_return(whole, db).ok);
    }
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    window.show();
    QApplication::processEvents();
    auto* number_box = window.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
    auto* lines = window.findChild<ListView*>(QStringLiteral("框"));
    auto* gifts = window.findChild<ListView*>(QStringLiteral("赠品框"));
    auto* member = window.findChild<QLabel*>(QStringLiteral("销售退货标签6"));
    auto* cashback = window.findChild<QLabel*>(QStringLiteral("返现"));
    ASSERT_TRUE(number_box && lines && gifts && member && cashback);

    // Each case first fills the screen from the member's sale, so a refused number has something
    // it must clear.
    struct Case {
        const char* name;
        std::string number;
        std::string message;
    };
    const Case cases[] = {
        {"no such sale", "NOSUCH", "此销售单不存在，请重新选择！"},
        {"returned whole", returned, "此销售单已经退货，不能重复退货！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded each time, because the previous case left the screen empty.
        type_into(number_box, QString::fromStdString(member_sale));
        ASSERT_EQ(lines->model()->rowCount(), 1);
        ASSERT_EQ(member->text(), QString::fromStdString(member_number));
        ASSERT_EQ(gifts->model()->rowCount(), 1);
        ASSERT_TRUE(gifts->isVisible());
        // The member's sale of 20 biscuits shows its cashback here, and its umbrella in the gift
        // list.
        ASSERT_EQ(cashback->text(), QStringLiteral("已返现：1.50"));

        prompts.clear();
        type_into(number_box, QString::fromStdString(c.number));
        EXPECT_EQ(message_texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(lines->model()->rowCount(), 0);
        EXPECT_EQ(lines->height(), 399);
        EXPECT_EQ(gifts->model()->rowCount(), 0);
        EXPECT_FALSE(gifts->isVisible());
        EXPECT_EQ(member->text(), QString());
        EXPECT_EQ(cashback->text(), QString());
        // F5 posts nothing.
        prompts.clear();
        // With nothing loaded, F5 posts nothing and the window stays open.
        press(number_box, Qt::Key_F5);
        EXPECT_TRUE(window.isVisible());
    }
    // Only the whole return made in setup is stored; neither refused number added one.
    EXPECT_EQ(count("销售退货"), 1);
}

TEST_F(ReturnWindowsTest, TheGiftWindowShowsTheGiftsAndRedeemsThemWithF5) {
    umbrella_with_water();
    run("update [shop_gift] set [销售前台兑换]='N'");
    const std::string sale = sold({{water, 2}});
    prompts.clear();
    till::GiftRedemptionWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("赠品兑换"));
    auto* number_box = window.findChild<QLineEdit*>(QStringLiteral("销售单编号"));
    auto* bought = window.findChild<ListView*>(QStringLiteral("所购商品框1"));
    auto* gifts = window.findChild<ListView*>(QStringLiteral("赠品框"));
    ASSERT_NE(number_box, nullptr);
    ASSERT_NE(bought, nullptr);
    ASSERT_NE(gifts, nullptr);
    // The member box starts disabled until F1 ticks 会员.
    EXPECT_FALSE(window.findChild<QLineEdit*>(QStringLiteral("会员编号"))->isEnabled());
    EXPECT_TRUE(window.background()->rect().contains(gifts->geometry()));
    EXPECT_TRUE(
        window.background()->rect().contains(window.findChild<QWidget*>(QStringLiteral("赠品兑换按钮7"))->geometry()));

    type_into(number_box, QString::fromStdString(sale));
    ASSERT_EQ(bought->model()->rowCount(), 1);
    EXPECT_EQ(shown_cell(bought, 0, "商品名称"), QStringLiteral("矿泉水"));
    ASSERT_EQ(gifts->model()->rowCount(), 1);
    EXPECT_EQ(shown_cell(gifts, 0, "商品名称"), QStringLiteral("雨伞"));
    // The gift row is marked in 备注 as a gift, apart from the bought goods listed above it.
    EXPECT_EQ(shown_cell(gifts, 0, "备注"), QStringLiteral("赠品1"));

    // F1 ticks 会员 and enables the member box.
    press(number_box, Qt::Key_F1);
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("会员编号"))->isEnabled());

    // F5 redeems the gift as one 商品赠品 row, then clears the number box and the bought list. The
    // window stays open for the next sale.
    press(number_box, Qt::Key_F5);
    EXPECT_EQ(count("商品赠品"), 1);
    EXPECT_EQ(bought->model()->rowCount(), 0);
    EXPECT_TRUE(number_box->text().isEmpty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ReturnWindowsTest, TheOpenersShowTheWindowsModally) {
    const std::string sale = sold({{water, 1}});
    bool opened = false;
    // Registers a handler that runs once a modal window of this type is open. Rejecting it lets
    // the opener's modal loop return, so the test goes on.
    testsupport::when_modal<till::SalesReturnWindow>([&](till::SalesReturnWindow& window) {
        opened = true;
        // An opened return window starts with no field named as its focus.
        EXPECT_EQ(window.screen().focus, "");
        window.reject();
    });
    till::open_sales_return_window(db, till::default_inface_colour);
    EXPECT_TRUE(opened);
    opened = false;
    // Same check for the gift window, opened below with a null third argument.
    testsupport::when_modal<till::GiftRedemptionWindow>([&](till::GiftRedemptionWindow& window) {
        opened = true;
        window.reject();
    });
    till::open_gift_redemption_window(db, till::default_inface_colour, nullptr);
    EXPECT_TRUE(opened);
}

// The windows work on the main window's connection: with no connection
// file to open one of their own they still open and load the sale (before,
// the failed connect ended the till with the sale on screen); a handle that
// names no connection is refused with a message, and the till goes on.
TEST_F(ReturnWindowsTest, TheWindowsShareTheMainConnectionAndNeverEndTheTill) {
    const std::string sale = sold({{biscuits, 3}});
    // Without the connection file, a window that tried to connect on its own would fail. Attached
    // here means it took the published handle of the fixture's connection instead.
    std::filesystem::remove(home + "/lib/Connect.dat");
    prompts.clear();
    till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
    ASSERT_TRUE(window.attached());
    window.show();
    type_into(window.findChild<QLineEdit*>(QStringLiteral("销售单编号")), QString::fromStdString(sale));
    auto* lines = window.findChild<ListView*>(QStringLiteral("框"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->model()->rowCount(), 1);
    // The sale still loads through the shared connection, showing the biscuits' item number.
    EXPECT_EQ(shown_cell(lines, 0, "商品编号"), QString::fromUtf8(biscuits.item));

    // A handle that names no published connection leaves the window unattached.
    till::GiftRedemptionWindow gifts(till::default_inface_colour, "no such connection");
    EXPECT_FALSE(gifts.attached());
    EXPECT_TRUE(message_texts().empty());
}

} // namespace
} // namespace returns_test

namespace returns_test {
namespace {

// The day a stored date text names ("" when it names none).
std::string day_of(const std::string& stored) {
    // A stored text that does not parse gives "". Otherwise only the date part is kept, so the
    // time of day stored with it does not matter.
    const std::optional<common::DateTime> value = common::parse_datetime(stored);
    return value ? common::date_text(*value) : std::string();
}

// The return is stored under the day its date box shows: a day the cashier
// set there, or the day it is posted. The return, its stock-in, its
// checkout and the stock ledger all carry that day.
TEST_F(ReturnWindowsTest, TheReturnIsStoredUnderTheDayItsBoxShows) {
    const common::DateTime today = common::now_local();
    // Three days back: a day that differs from today in every run, whenever the test is run.
    const common::DateTime earlier = common::add_days(today, -3);
    struct Case {
        const char* what;
        std::optional<common::DateTime> typed;
        common::DateTime stored;
    };
    // One case sets the box to the earlier day; the other leaves it at today, the day of posting.
    const Case cases[] = {{"a day set in the box", earlier, earlier}, {"the box left alone", std::nullopt, today}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sells and returns its own sale, so the rows found below belong to that case
        // alone.
        const std::string sale = sold({{biscuits, 1}});
        prompts.clear();
        till::SalesReturnWindow window(till::default_inface_colour, platform::db::publish_connection(db));
        window.show();
        QApplication::processEvents();
        auto* date = window.findChild<QDateEdit*>(QStringLiteral("日期"));
        ASSERT_NE(date, nullptr);
        // The date box opens on today whatever the case.
        EXPECT_EQ(date->date(), QDate(today.year, today.month, today.day));
        // Only the first case changes the box, and it does so before the sale is loaded.
        if (c.typed) date->setDate(QDate(c.typed->year, c.typed->month, c.typed->day));
        type_into(window.findChild<QLineEdit*>(QStringLiteral("销售单编号")), QString::fromStdString(sale));
        // F5 on the lines posts the return with the box's day.
        press(window.findChild<ListView*>(QStringLiteral("框")), Qt::Key_F5);
        ASSERT_EQ(window.result(), QDialog::Accepted);

        const std::string day = common::date_text(c.stored);
        // The return is found through the sale's delivery note. Its number then leads to the
        // stock-in and the checkout, and the stock-in's own number is the ledger's 流水号.
        const Row returned =
            one("select * from [销售退货] where " + common::sql_eq(db, "销售送货单编号", delivery_of(sale)));
        const std::string number = returned.at("销售退货单编号");
        // All four rows must carry the same day: the earlier day in the first case, today in the
        // second.
        EXPECT_EQ(day_of(returned.at("退货日期")), day);
        const Row stock_in = one("select * from [商品入库] where " + common::sql_eq(db, "凭证单号", number));
        EXPECT_EQ(day_of(stock_in.at("入库日期")), day);
        const Row checkout = one("select * from [客户结帐] where " + common::sql_eq(db, "货单编号", number));
        EXPECT_EQ(day_of(checkout.at("结帐日期")), day);
        const Row ledger =
            one("select * from [jcb_shop_hp] where " + common::sql_eq(db, "流水号", stock_in.at("入库单编号")));
        EXPECT_EQ(day_of(ledger.at("流水日期")), day);
    }
}

} // namespace
} // namespace returns_test
