// The document chooser and the goods pick list, driven offscreen.
#include "chooser_fixture.h"
#include "common/ui/document_chooser.h"
#include "common/ui/goods_pick_list.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace chooser_test {
namespace {

using common::DocumentChooser;
using common::GoodsPickList;

// Delivers the key press synchronously, with no modifiers, so the handler has run when this
// returns.
void press(QWidget* widget, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class ChooserWindows : public ChooserHome {
protected:
    void SetUp() override {
        ChooserHome::SetUp();
        // The busy popup closes through the hooks the programs install.
        platform::ui::set_busy_window_hooks({[] { platform::ui::close_busy_popup(); },
                                             [] { return platform::ui::busy_popup_open(); },
                                             [](bool topmost) { platform::ui::set_busy_popup_topmost(topmost); }});
    }
    void TearDown() override {
        // Closes any busy popup left open, so it cannot reach the next test.
        platform::ui::close_busy_popup();
        ChooserHome::TearDown();
    }
    // Publishes the fixture's connection and returns its handle text, which choose_sales_document
    // takes.
    std::string handle() { return platform::db::publish_connection(db()); }
};

// Only today's settled sales of goods are listed. JZ002 is a return, JZ003 is pending, JZ004 is
// older and JZ007 is voided, leaving JZ001, JZ005 and JZ006.
TEST_F(ChooserWindows, TheChooserListsTodaysSettledSalesAndAnswersTheChosenOne) {
    QString title, header;
    std::vector<std::string> listed;
    bool warehouse_shown = true;
    // The lambda runs once a DocumentChooser goes modal, which the choose_sales_document call
    // below brings about.
    testsupport::when_modal<DocumentChooser>([&](DocumentChooser& window) {
        title = window.titleLabel()->text();
        header = window.表头标签->text();
        listed = numbers(window.超级列表框1->list());
        warehouse_shown = window.分仓->isVisible();
        // What the cashier sees: the list shown with its rows, and the
        // captions readable.
        window.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(testsupport::shown_rows(window.超级列表框1), 3);
        EXPECT_EQ(testsupport::shown_cell(window.超级列表框1, 1, "客户结帐单编号"), "JZ005");
        for (QWidget* caption : std::initializer_list<QWidget*>{window.titleLabel(), window.销售业务按钮1,
                                                                window.销售业务按钮2, window.标签3})
            EXPECT_GE(testsupport::caption_contrast(caption, 1), testsupport::readable_contrast)
                << caption->objectName().toStdString();
        EXPECT_EQ(window.超级列表框1->list().current_row(), 0);
        window.超级列表框1->list().set_current_row(1);
        // Return on row 1 chooses JZ005. The answer is its ID, its number and two "*" fields,
        // joined by "|".
        press(window.超级列表框1, Qt::Key_Return);
    });
    EXPECT_EQ(common::choose_sales_document(handle(), "客户结帐"), id_of("JZ005") + "|JZ005|*|*");
    // The shared result keeps the same answer after the chooser returns.
    EXPECT_EQ(common::chooser_result(), id_of("JZ005") + "|JZ005|*|*");
    EXPECT_EQ(title, QStringLiteral("选择客户结帐"));
    EXPECT_EQ(header, QStringLiteral("选择客户结帐"));
    EXPECT_EQ(listed, (std::vector<std::string>{"JZ001", "JZ005", "JZ006"}));
    // The warehouse box stays hidden while the form is not split by warehouse.
    EXPECT_FALSE(warehouse_shown);
}

TEST_F(ChooserWindows, TheKeywordAndTheDatesSearchAgainOnEnterAndF2) {
    std::vector<std::string> by_keyword, by_dates;
    testsupport::when_modal<DocumentChooser>([&](DocumentChooser& window) {
        // "50%_" matches JZ005's customer only. Taken as wildcards it would also match JZ006's
        // "50X".
        window.编辑框1->setText(QStringLiteral("50%_"));
        press(window.编辑框1, Qt::Key_Return);
        by_keyword = numbers(window.超级列表框1->list());
        window.编辑框1->clear();
        window.日期框1->setDate(window.日期框1->date().addDays(-10));
        // F2 on the second date searches again over the widened range, which now takes in JZ004.
        press(window.日期框2, Qt::Key_F2);
        by_dates = numbers(window.超级列表框1->list());
        // Closing without a choice makes the chooser answer "".
        window.closeButton()->click();
    });
    EXPECT_EQ(common::choose_sales_document(handle(), "客户结帐"), "");
    EXPECT_EQ(by_keyword, std::vector<std::string>{"JZ005"});
    EXPECT_EQ(by_dates, (std::vector<std::string>{"JZ001", "JZ004", "JZ005", "JZ006"}));
}

TEST_F(ChooserWindows, AVoidedDocumentIsRefusedAndTheWindowStays) {
    bool still_open = false;
    testsupport::when_modal<DocumentChooser>([&](DocumentChooser& window) {
        // Marks the first row voided in the list itself. Choosing it is refused with a message and
        // the window stays open.
        window.超级列表框1->list().set_cell(0, "状态", "已作废");
        window.超级列表框1->list().set_current_row(0);
        window.销售业务按钮2->click();
        still_open = window.isVisible();
        // With no row current, the button asks for a record instead.
        window.超级列表框1->list().set_current_row(-1);
        window.销售业务按钮2->click();
        window.closeButton()->click();
    });
    EXPECT_EQ(common::choose_sales_document(handle(), "客户结帐"), "");
    EXPECT_TRUE(still_open);
    EXPECT_EQ(message_texts(), (std::vector<std::string>{"此业务已作废！", "请选择一条记录！"}));
}

TEST_F(ChooserWindows, ARoleWithoutTheRightGetsNoWindowAndNoReply) {
    write_user("仓管");
    // A stale result is planted to show the refused call answers "" instead of returning it.
    common::chooser_result() = "left over";
    testsupport::ModalGuard guard;
    EXPECT_EQ(common::choose_sales_document(handle(), "客户结帐"), "");
    EXPECT_FALSE(guard.opened());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"无操作权限！"});
}

TEST_F(ChooserWindows, AnUnknownConnectionHandleIsRefused) {
    testsupport::ModalGuard guard;
    // "12" is no published handle, so no window opens.
    EXPECT_EQ(common::choose_sales_document("12", "客户结帐"), "");
    EXPECT_FALSE(guard.opened());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"连接数据库服务器失败，请与管理员联系！"});
}

// The window's own connection failing closes the window and says so; the
// program that opened it goes on.
TEST_F(ChooserWindows, AFailedConnectionClosesTheWindowNotTheProgram) {
    write_connection_settings(true);
    common::chooser_request() = "客户结帐";
    // The main window runs, but its connection is gone from the registry.
    const int kept = common::main_connection_address();
    common::main_connection_address() = 987654;
    DocumentChooser window;
    common::main_connection_address() = kept;
    EXPECT_TRUE(window.refused());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"连接数据库服务器失败，请与管理员联系！main"});
}

TEST_F(ChooserWindows, AFormSplitByWarehouseOffersTheWarehousesAndFiltersByTheOneChosen) {
    // The warehouses are offered in the order they were inserted.
    insert("setup_sz", {{"类型", "结帐分仓"}, {"项目", "门店仓"}});
    insert("setup_sz", {{"类型", "结帐分仓"}, {"项目", "主仓库"}});
    ASSERT_TRUE(db().execute("update setup_biaodan set [是否分仓]='Y',[分仓设置名]='结帐分仓' "
                             "where [表单名称]='客户结帐'"));
    QRect place;
    QStringList items;
    QString initial;
    std::vector<std::string> empty_combo, store;
    testsupport::when_modal<DocumentChooser>([&](DocumentChooser& window) {
        place = window.超级列表框1->geometry();
        for (int i = 0; i < window.分仓->count(); ++i) items << window.分仓->itemText(i);
        initial = window.分仓->currentText();
        EXPECT_TRUE(window.分仓->isVisible());
        EXPECT_TRUE(window.标签2->isVisible());
        empty_combo = numbers(window.超级列表框1->list());
        // Index 0 is 门店仓. Searching with it keeps JZ005 and JZ006, whose warehouse it is.
        window.分仓->setCurrentIndex(0);
        window.销售业务按钮1->click();
        store = numbers(window.超级列表框1->list());
        window.closeButton()->click();
    });
    common::choose_sales_document(handle(), "客户结帐");
    // With the warehouse row shown, the list sits at top 88 with height 225.
    EXPECT_EQ(place.top(), 88);
    EXPECT_EQ(place.height(), 225);
    EXPECT_EQ(items, (QStringList{QStringLiteral("门店仓"), QStringLiteral("主仓库")}));
    EXPECT_EQ(initial, QString());
    EXPECT_EQ(empty_combo, (std::vector<std::string>{"JZ001", "JZ005", "JZ006"}));
    EXPECT_EQ(store, (std::vector<std::string>{"JZ005", "JZ006"}));
}

TEST_F(ChooserWindows, TheGoodsPickListClosesAtOnceWhenNothingMatches) {
    testsupport::ModalGuard guard;
    // No goods code contains this barcode, so no window opens and no busy popup is left open.
    EXPECT_EQ(common::pick_goods_from_list("6999999999999"), "");
    EXPECT_FALSE(guard.opened());
    EXPECT_EQ(common::chooser_result(), "");
    EXPECT_FALSE(platform::ui::busy_popup_open());
}

TEST_F(ChooserWindows, TheGoodsPickListOffersWhatContainsTheCodeAndAnswersTheChosenNumber) {
    std::vector<std::string> listed;
    bool busy_open = true, button_enabled = false;
    testsupport::when_modal<GoodsPickList>([&](GoodsPickList& window) {
        const platform::ui::ListModel& list = window.超级列表框1->list();
        for (int row = 0; row < list.row_count(); ++row) listed.push_back(list.cell(row, "商品编号"));
        busy_open = platform::ui::busy_popup_open();
        button_enabled = window.按钮1->isEnabled();
        window.超级列表框1->list().set_current_row(1);
        press(window.超级列表框1, Qt::Key_Return);
    });
    // "0101" is contained in 010101 and 010102. The busy popup is closed by the time the list
    // shows, and choosing row 1 answers 010102.
    EXPECT_EQ(common::pick_goods_from_list("0101"), "010102");
    EXPECT_EQ(listed, (std::vector<std::string>{"010101", "010102"}));
    EXPECT_FALSE(busy_open);
    EXPECT_TRUE(button_enabled);

    // Wildcards typed are text; closing without a choice answers nothing.
    testsupport::when_modal<GoodsPickList>([&](GoodsPickList& window) {
        EXPECT_EQ(window.超级列表框1->list().row_count(), 1);
        window.closeButton()->click();
    });
    // "%_" matches 990001 only, because the characters are taken as text.
    EXPECT_EQ(common::pick_goods_from_list("%_"), "");
}

TEST_F(ChooserWindows, TheGoodsPickListClosesOnEscWithNothingChosen) {
    bool closed = false;
    testsupport::when_modal<GoodsPickList>([&](GoodsPickList& window) {
        window.超级列表框1->list().set_current_row(1);
        // Esc closes the window even with a row current, and the answer is "".
        press(window.超级列表框1, Qt::Key_Escape);
        closed = !window.isVisible();
    });
    EXPECT_EQ(common::pick_goods_from_list("0101"), "");
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace chooser_test
