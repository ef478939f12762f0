// The administration windows offscreen, driven by their keys as the cashier
// drives them, checked through what they show.
#include "admin_fixture.h"

#include "common/datetime.h"

#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/ui/list_view.h"
#include "tests/common/ui/modal_driver.h"
#include "till/admin/till_admin_settings.h"
#include "till/admin/ui/cashier_details_window.h"
#include "till/admin/ui/settings_windows.h"
#include "till/checkout/receipt.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using admin_test::AdminHome;
using admin_test::RecordingPrinter;

// The key goes to the widget synchronously with no modifier, so the window's handling has run
// before the next line checks it; it does not move focus.
void press(QWidget* target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// processEvents lets the focus change settle, so the checks of QApplication::focusWidget after Up
// or Down start from this widget.
void focus(QWidget* widget) {
    widget->setFocus();
    QApplication::processEvents();
}

// What the view shows in a cell, by column title.
QString shown(const platform::ui::ListView* view, int row, const std::string& title) {
    const int column = view->list().column_index(title);
    // Empty for an unknown title or for a hidden or zero-width column, so a check against a column
    // the cashier cannot see fails instead of reading its data.
    if (column < 0 || view->isColumnHidden(column) || view->columnWidth(column) <= 0) return {};
    return view->model()->data(view->model()->index(row, column), Qt::DisplayRole).toString();
}

// A caption a person can read: its text colour differs from its background.
bool readable(const QWidget* widget) {
    const QPalette p = widget->palette();
    return p.color(widget->foregroundRole()) != p.color(widget->backgroundRole());
}

class AdminWindows : public AdminHome {
protected:
    std::string ini(const char* section, const char* key) {
        return platform::files::ini_read(platform::files::program_path("sysset.ini"), section, key, "<none>");
    }
};

TEST_F(AdminWindows, TheCashierDetailsShowTheLinesAndTheGoodsTotals) {
    // Two of the cashier's sales a day apart: quantity 2 for 3 on the first day and quantity 1 for
    // 1.5 on the second, both of goods 010101.
    checkout("JZ1", "销售商品", "C1", "2026-12-01", "08:00:00");
    insert(
        "客户结帐明细",
        {{"客户结帐单编号", "JZ1"}, {"商品编号", "010101"}, {"商品名称", "惠民矿泉水"}, {"数量", "2"}, {"金额", "3"}});
    checkout("JZ2", "销售商品", "C1", "2026-12-02", "12:00:00");
    insert("客户结帐明细", {{"客户结帐单编号", "JZ2"},
                            {"商品编号", "010101"},
                            {"商品名称", "惠民矿泉水"},
                            {"数量", "1"},
                            {"金额", "1.5"}});
    till::load_receipt_settings(db());
    till::SaleScreen screen;
    // The operator number is what the printout's document name and first line carry.
    screen.operator_number = "0001";
    RecordingPrinter printer;
    till::CashierDetailsWindow window(screen, db(), printer);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("打印当前收银员[收银员]的销售明细"));
    EXPECT_TRUE(readable(window.收银明细标签7));

    // The range is 2026-12-01 00:00:00 to 2026-12-02 23:59:59, as the printed range line confirms;
    // 时间6 holds the end hour.
    window.日期1->setDate(QDate(2026, 12, 1));
    window.日期2->setDate(QDate(2026, 12, 2));
    window.时间1->setText("00");
    window.时间2->setText("00");
    window.时间3->setText("00");
    window.时间6->setText("23");
    window.时间5->setText("59");
    window.时间4->setText("59");
    // Up in an hour box steps it, wrapping.
    focus(window.时间6);
    // 23 stepped up wraps to 00, and stepped down wraps back to 23, leaving the end hour as it was
    // before F2 queries.
    press(window.时间6, Qt::Key_Up);
    EXPECT_EQ(window.时间6->text(), QStringLiteral("00"));
    press(window.时间6, Qt::Key_Down);
    EXPECT_EQ(window.时间6->text(), QStringLiteral("23"));

    focus(window.日期1);
    // F2 lists details: one row per sale line. 收银明细标签5 shows the quantity total, 2 + 1 = 3.00, and
    // 收银明细标签3 the amount total, 3 + 1.5 = 4.50.
    press(window.日期1, Qt::Key_F2);
    ASSERT_EQ(window.框->model()->rowCount(), 2);
    EXPECT_EQ(shown(window.框, 0, "商品名称"), QStringLiteral("惠民矿泉水"));
    EXPECT_EQ(shown(window.框, 1, "金额"), QStringLiteral("1.50"));
    EXPECT_EQ(window.收银明细标签5->text(), QStringLiteral("3.00"));
    EXPECT_EQ(window.收银明细标签3->text(), QStringLiteral("4.50"));

    // F3 switches to the summary, which merges the two 010101 lines into one row: quantity 2 + 1 =
    // 3 and amount 3 + 1.5 = 4.50, with the amount total unchanged.
    press(window.日期1, Qt::Key_F3);
    EXPECT_TRUE(window.summaryMode());
    ASSERT_EQ(window.框->model()->rowCount(), 1);
    EXPECT_EQ(shown(window.框, 0, "数量"), QStringLiteral("3"));
    EXPECT_EQ(shown(window.框, 0, "金额"), QStringLiteral("4.50")) << "money with its two decimals";
    EXPECT_EQ(window.收银明细标签3->text(), QStringLiteral("4.50"));

    // F4 prints one receipt. Its first line names the summary mode, and its range line writes
    // month and day without a leading zero.
    press(window.日期1, Qt::Key_F4);
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].document_name, "打印-0001");
    EXPECT_EQ(printer.printed[0].lines[0], "0001 - 汇总明细");
    EXPECT_EQ(printer.printed[0].lines[1], "2026-12-1 00:00:00 - 2026-12-2 23:59:59");

    // Escape closes the window.
    press(window.日期1, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// The window opens on the day so far, from 00:00:00 to now: F2 at once
// lists the sales since midnight and none of the day before.
TEST_F(AdminWindows, TheCashierDetailsOpenOnTheDaySoFar) {
    const common::DateTime now = common::now_local();
    // The two sales sit one second either side of midnight, so the opening start of 00:00:00 today
    // alone decides which is listed.
    checkout("JZ-TODAY", "销售商品", "C1", common::sql_date_text(now), "00:00:00");
    checkout("JZ-YESTERDAY", "销售商品", "C1", common::sql_date_text(common::add_days(now, -1)), "23:59:59");
    for (const char* number : {"JZ-TODAY", "JZ-YESTERDAY"})
        insert("客户结帐明细",
               {{"客户结帐单编号", number}, {"商品编号", number}, {"商品名称", number}, {"数量", "1"}, {"金额", "1"}});
    till::load_receipt_settings(db());
    till::SaleScreen screen;
    RecordingPrinter printer;
    till::CashierDetailsWindow window(screen, db(), printer);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.日期1->date(), QDate::currentDate());
    EXPECT_EQ(window.日期2->date(), QDate::currentDate());
    for (const QLineEdit* start : {window.时间1, window.时间2, window.时间3})
        EXPECT_EQ(start->text(), QStringLiteral("00"));

    focus(window.日期1);
    // F2 runs on the opening range, with no box changed.
    press(window.日期1, Qt::Key_F2);
    ASSERT_EQ(window.框->model()->rowCount(), 1);
    EXPECT_EQ(shown(window.框, 0, "商品名称"), QStringLiteral("JZ-TODAY"));
}

TEST_F(AdminWindows, ThePosSettingsBoxesSayWhichBoxTheyClearAndSaveOnF2) {
    till::PosSettingsWindow window(db(), "");
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("POS设置"));
    // The receipt width opens at 32.
    EXPECT_EQ(window.编辑框_横打长度->text(), QStringLiteral("32"));
    // The box on clearyinye clears the clerk box 营业员, the one on
    // cleardaogou the guide box 业务员.
    EXPECT_EQ(window.打印设置选择框4->text(), QStringLiteral("结帐清空营业员[F11]"));
    EXPECT_EQ(window.选择框3->text(), QStringLiteral("结账清空导购员[F12]"));
    EXPECT_TRUE(readable(window.打印设置选择框4));

    focus(window.选择框1);
    // Up from 选择框1 wraps to 选择框4 and Down comes back; Down again leaves the check boxes for the
    // till number box.
    press(window.选择框1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), window.选择框4);
    press(window.选择框4, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), window.选择框1);
    press(window.选择框1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), window.编辑框_收银机台号);

    // The margin's spin button steps by 0.01.
    auto* spin = window.findChild<QSpinBox*>(QStringLiteral("编辑框_左边距调节器"));
    ASSERT_NE(spin, nullptr);
    // Two steps up and one down are one net step of 0.01 from an opening margin of 0.
    spin->stepUp();
    spin->stepUp();
    spin->stepDown();
    EXPECT_EQ(window.编辑框_左边距->text(), QStringLiteral("0.01"));

    window.编辑框_收银机台号->setText("5");
    // F11 ticks only the clearyinye box; F2 later stores 1 for it and 0 for cleardaogou.
    press(window.编辑框_收银机台号, Qt::Key_F11);
    EXPECT_TRUE(window.打印设置选择框4->isChecked());
    EXPECT_FALSE(window.选择框3->isChecked());
    window.编辑框_其他->setText("谢谢惠顾");
    // F6 puts an entry in 组合框1, and the typed text is what F2 stores in system_info under 小票其他信.
    press(window.编辑框_其他, Qt::Key_F6);
    EXPECT_EQ(window.组合框1->count(), 1);

    // Super-user: the second part of the picker's reply.
    prompter_.answer_pick("3|张经理|x|y");
    press(window.编辑框_收银机台号, Qt::Key_Insert);
    EXPECT_EQ(window.标签1->text(), QStringLiteral("张经理"));

    // F2 accepts the window and writes the settings. The till number typed earlier is stored under
    // the key comuputer.
    press(window.编辑框_收银机台号, Qt::Key_F2);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(ini("possale", "clearyinye"), "1");
    EXPECT_EQ(ini("possale", "cleardaogou"), "0");
    EXPECT_EQ(ini("possale", "comuputer"), "5");
    EXPECT_EQ(ini("possale", "adminuser"), "张经理");
    EXPECT_EQ(common::db_read_field_eq(db(), "system_info", "项目值", "项目", "小票其他信"), "谢谢惠顾");
}

TEST_F(AdminWindows, TheDeviceSettingsRefuseABadCodeAndSwitchTheDisplayGroup) {
    till::DeviceSettingsWindow window;
    window.show();
    QApplication::processEvents();
    // The window opens with no display port chosen and the display group disabled until F2 ticks
    // 钱箱客显选择框1.
    EXPECT_EQ(window.字符参数1->text(), QStringLiteral("27"));
    EXPECT_EQ(window.组合框1->currentIndex(), -1);
    EXPECT_FALSE(window.钱箱客显分组框2->isEnabled());
    focus(window.字符参数1);
    press(window.字符参数1, Qt::Key_F2);
    EXPECT_TRUE(window.钱箱客显选择框1->isChecked());
    EXPECT_TRUE(window.钱箱客显分组框2->isEnabled());
    // Up from the first code box moves to the port box.
    press(window.字符参数1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), window.组合框1);

    // 300 is outside 0 to 255. F3 refuses with one message, keeps the window open and writes no
    // uscossowe key.
    window.字符参数7->setText("300");
    press(window.组合框1, Qt::Key_F3);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, "客显字符参数二必须是0到255之间的整数！");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ini("possale", "uscossowe"), "<none>");

    window.字符参数7->setText("82");
    // Port index 1 is stored as COM2, where index 0 gives COM1 in the next test; the accepted code
    // is stored as vascossctrb.
    window.组合框2->setCurrentIndex(1);
    press(window.组合框1, Qt::Key_F3);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(ini("possale", "uscossowe"), "1");
    EXPECT_EQ(ini("vascossigin", "vascossport"), "COM2");
    EXPECT_EQ(ini("vascossigin", "vascossctrb"), "82");
}

// Details and summary show a quantity alike ("2", "1.5", never the
// "2.00000" an engine reads back), and the buttons sit inside the window.
TEST_F(AdminWindows, TheCashierDetailsShowQuantitiesAlikeWithTheirButtonsInside) {
    const std::string today = common::sql_date_text(common::now_local());
    // Both checkouts are today just after midnight, so the opening range lists them without
    // setting any box.
    checkout("JZ1", "销售商品", "C1", today, "00:00:01");
    checkout("JZ2", "销售商品", "C1", today, "00:00:02");
    // Quantities 2, 1.5 and 3 over two goods codes. The summary merges 010101 into 3.5 and keeps
    // 010102 at 3, and the quantity total is 6.50 in both modes.
    for (const auto& [number, code, quantity] :
         {std::tuple{"JZ1", "010101", "2"}, std::tuple{"JZ2", "010101", "1.5"}, std::tuple{"JZ2", "010102", "3"}})
        insert("客户结帐明细",
               {{"客户结帐单编号", number}, {"商品编号", code}, {"商品名称", code}, {"数量", quantity}, {"金额", "1"}});
    till::load_receipt_settings(db());
    till::SaleScreen screen;
    RecordingPrinter printer;
    till::CashierDetailsWindow window(screen, db(), printer);
    window.show();
    QApplication::processEvents();

    // Each button, found by its object name, and the list must lie wholly inside the background's
    // rectangle.
    const QRect inside = window.background()->rect();
    for (const char* name : {"明细按钮", "汇总按钮", "打印按钮", "退出按钮"}) {
        const QWidget* button = window.findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(inside.contains(button->geometry())) << name;
    }
    EXPECT_TRUE(inside.contains(window.框->geometry()));

    struct Case {
        int key;
        std::vector<QString> quantities;
    };
    const Case cases[] = {{Qt::Key_F2, {"2", "1.5", "3"}}, {Qt::Key_F3, {"3.5", "3"}}};
    for (const Case& c : cases) {
        focus(window.日期1);
        press(window.日期1, c.key);
        ASSERT_EQ(window.框->model()->rowCount(), static_cast<int>(c.quantities.size()));
        std::vector<QString> shown_quantities;
        for (int row = 0; row < window.框->model()->rowCount(); ++row)
            shown_quantities.push_back(shown(window.框, row, "数量"));
        // Both lists are sorted, so only the set of shown quantities is checked, not the row
        // order.
        std::sort(shown_quantities.begin(), shown_quantities.end());
        std::vector<QString> expected = c.quantities;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown_quantities, expected) << c.key;
        EXPECT_EQ(window.收银明细标签5->text(), QStringLiteral("6.50"));
    }
}

// The display is switched on only with its port: without one the window
// says so and writes nothing.
TEST_F(AdminWindows, TheDeviceSettingsSwitchTheDisplayOnOnlyWithAPort) {
    till::DeviceSettingsWindow window;
    window.show();
    QApplication::processEvents();
    focus(window.字符参数1);
    // F2 turns the display on while no port is chosen, which F3 must then refuse.
    press(window.字符参数1, Qt::Key_F2);
    ASSERT_TRUE(window.钱箱客显选择框1->isChecked());
    ASSERT_EQ(window.组合框2->currentIndex(), -1);
    // Without a port, F3 shows the missing-port message, keeps the window open and writes nothing.
    press(window.字符参数1, Qt::Key_F3);
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, till::display_port_missing_message);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ini("possale", "uscossowe"), "<none>");

    // With port index 0, F3 accepts and stores COM1.
    window.组合框2->setCurrentIndex(0);
    press(window.字符参数1, Qt::Key_F3);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(ini("possale", "uscossowe"), "1");
    EXPECT_EQ(ini("vascossigin", "vascossport"), "COM1");
}

// The receipt font dialog speaks Chinese, and OK without a change keeps the
// stored font (宋体, which this machine need not have) and its size.
TEST_F(AdminWindows, TheFontDialogSpeaksChineseAndOkWithoutAChangeKeepsTheFont) {
    till::PosSettingsWindow window(db(), "");
    window.show();
    QApplication::processEvents();
    std::vector<QString> words;
    // The handler is registered before F1 because the font dialog opens modally. It gathers every
    // label, button and group title, then accepts without changing anything.
    testsupport::when_modal<QFontDialog>([&](QFontDialog& dialog) {
        for (const QLabel* text : dialog.findChildren<QLabel*>()) words.push_back(text->text());
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) words.push_back(button->text());
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) words.push_back(group->title());
        dialog.accept();
    });
    press(window.编辑框_收银机台号, Qt::Key_F1);
    // Each Chinese caption must appear, and none of the English ones may.
    for (const char* expected : {"确定", "取消", "字体(&F)", "大小(&S)", "效果", "下划线(&U)"})
        EXPECT_NE(std::find(words.begin(), words.end(), QString::fromUtf8(expected)), words.end()) << expected;
    for (const char* english : {"OK", "Cancel", "&Font", "&Size", "Effects"})
        EXPECT_EQ(std::find(words.begin(), words.end(), QString::fromUtf8(english)), words.end()) << english;

    // F2 after the unchanged dialog stores the font name 宋体 and size 11 as they were stored
    // before.
    press(window.编辑框_收银机台号, Qt::Key_F2);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(common::db_read_field_eq(db(), "system_info", "项目值", "项目", "小票字体名称"), "宋体");
    EXPECT_EQ(common::db_read_field_eq(db(), "system_info", "项目值", "项目", "小票字体大小"), "11");
}

TEST_F(AdminWindows, ThePasswordWindowChangesTheOwnPasswordOnEnter) {
    till::PasswordWindow window(db());
    window.show();
    QApplication::processEvents();
    // The current-password box hides what is typed.
    EXPECT_EQ(window.密码修改编辑框1->echoMode(), QLineEdit::Password);
    window.密码修改编辑框1->setText("wrong");
    focus(window.密码修改编辑框1);
    // A wrong current password keeps the window open and leaves its text in place.
    press(window.密码修改编辑框1, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.密码修改编辑框1->text(), QStringLiteral("wrong"));
    press(window.密码修改编辑框1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), window.密码修改编辑框2);
    press(window.密码修改编辑框2, Qt::Key_Up);
    // Down moves from box 1 to box 2, and Up from box 1 wraps to box 3.
    press(window.密码修改编辑框1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), window.密码修改编辑框3);

    // The right current password and a matching new one, n1, in boxes 2 and 3: Return closes the
    // window with the success message.
    window.密码修改编辑框1->setText(QString::fromStdString(db::cashier_initial_password()));
    window.密码修改编辑框2->setText("n1");
    window.密码修改编辑框3->setText("n1");
    press(window.密码修改编辑框3, Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompter_.messages().back().text, "密码修改成功！");
    EXPECT_EQ(
        common::rc4_decrypt_hex(common::db_read_field_eq(db(), "system_password", "密码", "登陆名", db::cashier_login),
                                common::text_cipher_key()),
        "n1");
}

} // namespace
