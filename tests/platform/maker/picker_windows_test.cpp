// The pickers as the programs call them, prompter().pick(name, arguments),
// with their windows driven offscreen.
#include "demo_shop_fixture.h"
#include "platform/maker/about_box.h"
#include "platform/maker/maker_pickers.h"
#include "platform/maker/picker_dialog.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_prompter.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace maker_test {
namespace {

using platform::maker::PickerDialog;
using platform::ui::PictureButton;

// TearDown goes through this list and registers each name again with an empty handler, so a picker
// left out of this list would keep its handler after the test ends.
const char* const all_pickers[] = {"智能输入", "分仓详细商品选择", "智能对象输入", "选择对象",
                                   "选择分仓", "选择操作员",       "AboutUs"};

class PickerWindows : public DemoShop {
protected:
    void SetUp() override {
        // The application object must exist before any widget is created.
        testsupport::qt_app();
        platform::maker::register_maker_pickers();
    }
    void TearDown() override {
        for (const char* name : all_pickers) platform::ui::register_picker(name, {});
    }

    std::string pick(const std::string& name, std::vector<std::string> arguments) { return qt_.pick(name, arguments); }

    // sendEvent delivers the key press at once, so any search or choice the key starts has already
    // happened when press returns.
    static void press(QWidget* widget, Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    platform::ui::QtPrompter qt_;
    platform::ui::ScriptedPrompter messages_;
    // Members are built in the order they are declared, so messages_ exists before scope_ takes
    // it. While the scope lives, the messages that pick shows are collected in messages_ and no
    // window opens for them.
    platform::ui::PrompterScope scope_{messages_};
};

TEST_F(PickerWindows, EveryPickerIsRegisteredUnderItsName) {
    for (const char* name : all_pickers) EXPECT_TRUE(platform::ui::picker_registered(name)) << name;
}

TEST_F(PickerWindows, AnUnknownConnectionHandleIsRefusedWithAMessageAndNoWindow) {
    // Four kinds of bad handle: an unknown number, an empty string, non-numeric text, and no
    // arguments at all.
    const std::vector<std::vector<std::string>> handles = {
        {"999999999", "客户", "KH0001", ""}, {"", "客户", "", ""}, {"abc", "", "", ""}, {}};
    for (const char* name : all_pickers) {
        for (const auto& arguments : handles) {
            SCOPED_TRACE(name);
            // Cleared for each call, so the count of one below covers only this pick's message.
            messages_.clear();
            // The guard reports whether any modal window opened while it was alive.
            testsupport::ModalGuard guard;
            EXPECT_EQ(pick(name, arguments), "");
            EXPECT_FALSE(guard.opened());
            ASSERT_EQ(messages_.messages().size(), 1u);
            EXPECT_EQ(messages_.messages()[0].text, platform::maker::unknown_connection_message);
            EXPECT_EQ(messages_.messages()[0].icon, platform::ui::MessageIcon::Error);
        }
    }
}

TEST_F(PickerWindows, SmartInputsAnswerWithoutAWindowWhenWhatWasTypedLeavesNoChoice) {
    const Row member = first("select * from [会员] where [会员编号]='88000002'");
    const Row can = first("select * from [商品] where [商品名称]='惠民可乐' order by [ID]");
    testsupport::ModalGuard guard;
    // The exact member number leaves only one row, so the reply comes back without a window.
    EXPECT_EQ(pick("智能对象输入", {handle(), "会员", "88000002"}),
              reply(member.at("ID"), "88000002", member.at("会员名称"), ""));
    EXPECT_EQ(pick("智能对象输入", {handle(), "客户", "没有这个客户"}), "");
    EXPECT_EQ(pick("智能输入", {handle(), can.at("条形码"), ""}),
              reply(can.at("ID"), can.at("商品编号"), "惠民可乐", can.at("单位")));
    // A code nobody knows: nothing chosen, so the till uses the code as typed.
    EXPECT_EQ(pick("智能输入", {handle(), "6999999999999", ""}), "");
    EXPECT_FALSE(guard.opened());
    // No message was shown either, not even for the inputs that found nothing.
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(PickerWindows, TheObjectPickerListsTheObjectAndAnswersTheChosenRow) {
    const std::vector<Row> customers = rows("select * from [客户] order by [客户编号],[ID]");
    int shown = 0;
    QString title;
    // The callback drives the dialog that the next pick opens, and pick returns only after the
    // dialog closes.
    testsupport::when_modal<PickerDialog>([&](PickerDialog& dialog) {
        title = dialog.titleLabel()->text();
        dialog.activateWindow();
        // Lets pending events run, so the rows are counted after the window has been shown and
        // activated.
        QApplication::processEvents();
        shown = testsupport::shown_rows(dialog.list());
        EXPECT_EQ(testsupport::shown_cell(dialog.list(), 2, "客户编号"), customers[2].at("客户编号"));
        EXPECT_GE(testsupport::caption_contrast(dialog.findChild<PictureButton*>(QStringLiteral("确定按钮"))),
                  testsupport::readable_contrast);
        // Row 2 is the third customer in number order, the same row as customers[2].
        dialog.list()->list().set_current_row(2);
        dialog.findChild<PictureButton*>(QStringLiteral("确定按钮"))->click();
    });
    EXPECT_EQ(pick("选择对象", {handle(), "客户", "", ""}),
              reply(customers[2].at("ID"), customers[2].at("客户编号"), customers[2].at("客户名称"), ""));
    EXPECT_EQ(title, QStringLiteral("选择客户"));
    EXPECT_EQ(shown, static_cast<int>(customers.size()));
}

TEST_F(PickerWindows, TypingIntoTheSearchBoxAndEnterSearchesAgainEnterInTheListChooses) {
    const Row kindergarten = first("select * from [客户] where [客户编号]='KH0001'");
    int before = 0, after = 0;
    testsupport::when_modal<PickerDialog>([&](PickerDialog& dialog) {
        before = dialog.list()->list().row_count();
        dialog.searchBox()->setText(QStringLiteral("幼儿园"));
        // Enter in the search box searches again; only KH0001's name contains 幼儿园, so the list
        // drops to one row, and Enter in the list then chooses that row.
        press(dialog.searchBox(), Qt::Key_Return);
        after = dialog.list()->list().row_count();
        press(dialog.list(), Qt::Key_Return);
    });
    EXPECT_EQ(pick("选择对象", {handle(), "客户", "", ""}), reply(kindergarten.at("ID"), "KH0001", "阳光幼儿园", ""));
    EXPECT_GT(before, 1);
    EXPECT_EQ(after, 1);
}

// Enter in the search box chooses at once when the search leaves one row
// (the customer picker here, every picker shares the window); with more
// rows or none the window stays open for the choice.
TEST_F(PickerWindows, EnterOnASingleMatchChoosesIt) {
    const Row kindergarten = first("select * from [客户] where [客户编号]='KH0001'");
    const struct {
        const char* typed;
        int rows;
        std::string reply;
    } cases[] = {
        {"幼儿园", 1, reply(kindergarten.at("ID"), "KH0001", "阳光幼儿园", "")},
        {"百分之50", 3, ""},
        {"没有这个客户", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int rows = -1;
        bool open_after_enter = false;
        testsupport::when_modal<PickerDialog>([&](PickerDialog& dialog) {
            dialog.searchBox()->clear();
            // The text is sent one key event per character, so the box receives it the way typing
            // would, not through setText.
            for (const QChar ch : QString::fromUtf8(c.typed)) {
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(dialog.searchBox(), &typed);
            }
            press(dialog.searchBox(), Qt::Key_Return);
            // The row count is read after Enter; in the single-row case the dialog has already
            // chosen and closed.
            rows = dialog.list()->list().row_count();
            open_after_enter = dialog.isVisible();
            // Closes the dialog left open, so pick returns the empty string expected for those
            // cases.
            if (open_after_enter) dialog.cancel();
        });
        EXPECT_EQ(pick("选择对象", {handle(), "客户", "", ""}), c.reply);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(open_after_enter, c.rows != 1);
    }
}

TEST_F(PickerWindows, CancelEscAndTheCloseButtonChooseNothing) {
    using Close = std::function<void(PickerDialog&)>;
    // Each entry closes the window without choosing anything, and each run must leave pick
    // returning "".
    const Close ways[] = {
        [](PickerDialog& d) { d.findChild<PictureButton*>(QStringLiteral("取消按钮"))->click(); },
        [](PickerDialog& d) { press(d.list(), Qt::Key_Escape); },
        [](PickerDialog& d) { d.closeButton()->click(); },
        // OK without a row: nothing, the window stays; then cancelled.
        [](PickerDialog& d) {
            d.list()->list().set_current_row(-1);
            d.findChild<PictureButton*>(QStringLiteral("确定按钮"))->click();
            EXPECT_TRUE(d.isVisible());
            d.cancel();
        },
    };
    for (const Close& close : ways) {
        testsupport::when_modal<PickerDialog>(close);
        EXPECT_EQ(pick("选择分仓", {handle(), "商品", ""}), "");
    }
}

TEST_F(PickerWindows, AnAmbiguousSmartInputOpensTheListWithWhatWasTyped) {
    QString search;
    std::vector<std::string> numbers;
    testsupport::when_modal<PickerDialog>([&](PickerDialog& dialog) {
        // The search box starts with the text that was typed. The list is in number order, KH%_'9,
        // KH9990, KH9X9X, so row 2 is KH9X9X.
        search = dialog.searchBox()->text();
        const auto& list = dialog.list()->list();
        for (int row = 0; row < list.row_count(); ++row) numbers.push_back(list.cell(row, "客户编号"));
        dialog.list()->list().set_current_row(2);
        dialog.choose();
    });
    const Row chosen = first("select * from [客户] where [客户编号]='KH9X9X'");
    EXPECT_EQ(pick("智能对象输入", {handle(), "客户", "百分之50"}),
              reply(chosen.at("ID"), "KH9X9X", "百分之50X折扣店", ""));
    EXPECT_EQ(search, QStringLiteral("百分之50"));
    EXPECT_EQ(numbers, (std::vector<std::string>{"KH%_'9", "KH9990", "KH9X9X"}));
}

TEST_F(PickerWindows, TheStockLinePickerAsksWhichBatchAndTheWarehousePickerWhichWarehouse) {
    const Row goods =
        first("select [商品编号] from shop_num_hp where [分仓]='主仓库' and [商品编号] in (select [商品编号] from "
              "shop_num_hp where [分仓]='门店仓') group by [商品编号] having count(*)=2 order by [商品编号]");
    const std::vector<Row> stock = rows("select * from shop_num_hp where [分仓]='主仓库' and [商品编号]='" +
                                        goods.at("商品编号") + "' order by [ID]");
    ASSERT_EQ(stock.size(), 2u);
    testsupport::when_modal<PickerDialog>([](PickerDialog& dialog) {
        // Every cell whole, and the stock's quantity and warehouse inside the window.
        const platform::ui::ListView* view = dialog.list();
        const platform::ui::ListModel& list = view->list();
        // Columns are checked from index 1; each one must be at least as wide as its content.
        for (int column = 1; column < list.column_count(); ++column)
            EXPECT_GE(list.column_width(column), list.content_width(column)) << list.column_title(column);
        for (const char* title : {"数量", "分仓"}) {
            const int column = list.column_index(title);
            ASSERT_GE(column, 0) << title;
            // The right edge of the column must not go past the visible width of the list.
            EXPECT_LE(view->columnViewportPosition(column) + view->columnWidth(column), view->viewport()->width())
                << title;
        }
        // Row 1 is the second stock row in ID order, which matches stock[1].
        dialog.list()->list().set_current_row(1);
        dialog.choose();
    });
    EXPECT_EQ(pick("分仓详细商品选择", {handle(), "主仓库", goods.at("商品编号"), goods.at("商品编号")}),
              reply(stock[1].at("ID"), stock[1].at("条形码"), stock[1].at("规格"), "主仓库"));

    const Row store = first("select * from setup_sz where [类型]='商品分仓' and [项目]='门店仓'");
    testsupport::when_modal<PickerDialog>([](PickerDialog& dialog) {
        // Row 1 is 门店仓, the second warehouse in ID order.
        dialog.list()->list().set_current_row(1);
        dialog.choose();
    });
    EXPECT_EQ(pick("选择分仓", {handle(), "商品", ""}), reply(store.at("ID"), "门店仓", "", ""));
}

// Stock lines wider than the designed window: it grows so that every
// column, the warehouse last, is whole and in sight.
TEST_F(PickerWindows, AStockLineWiderThanTheWindowKeepsItsWarehouseInSight) {
    platform::maker::PickerList rows;
    rows.columns = {"条形码", "规格", "产品批号", "生产日期", "有效期至", "数量", "分仓"};
    // A single row with a long spec and warehouse name: the cells first, then the reply string for
    // that row.
    rows.rows.push_back({{"6920000000258001", "550ml*24瓶装礼盒", "P20261103-A", "2026-11-03", "2027-11-03", "130",
                          "城东第二配送中心仓库"},
                         "1|6920000000258001|550ml*24瓶装礼盒|城东第二配送中心仓库"});
    PickerDialog dialog(QStringLiteral("分仓详细商品选择"), rows, {});
    dialog.show();
    QApplication::processEvents();
    const platform::ui::ListView* view = dialog.list();
    const platform::ui::ListModel& list = view->list();
    // The window has grown past its designed width so that the wide row fits.
    EXPECT_GT(dialog.width(), PickerDialog::design_width);
    for (int column = 1; column < list.column_count(); ++column) {
        EXPECT_GE(list.column_width(column), list.content_width(column)) << list.column_title(column);
        EXPECT_LE(view->columnViewportPosition(column) + view->columnWidth(column), view->viewport()->width())
            << list.column_title(column);
    }
    // The buttons stay inside the window.
    const auto* cancel = dialog.findChild<PictureButton*>(QStringLiteral("取消按钮"));
    // The cancel button's right edge, mapped into the dialog's coordinates, must lie within the
    // dialog's width.
    EXPECT_LE(cancel->mapTo(&dialog, QPoint(cancel->width(), 0)).x(), dialog.width());
    EXPECT_EQ(testsupport::shown_cell(dialog.list(), 0, "分仓"), "城东第二配送中心仓库");
}

TEST_F(PickerWindows, TheOperatorPickerAnswersTheLoginName) {
    const Row admin = first("select * from system_password where [登陆名]='管理员'");
    testsupport::when_modal<PickerDialog>([](PickerDialog& dialog) {
        dialog.searchBox()->setText(QStringLiteral("管理"));
        // search() is called directly here; in the earlier tests Enter triggered it.
        dialog.search();
        dialog.choose();
    });
    // For the administrator, the login name and the role are both 管理员.
    EXPECT_EQ(pick("选择操作员", {handle()}), reply(admin.at("ID"), "管理员", "管理员", admin.at("编号")));
}

TEST_F(PickerWindows, TheAboutBoxShowsTheStoreAndReturnsNothing) {
    QString company;
    testsupport::when_modal<platform::maker::AboutBox>([&](platform::maker::AboutBox& box) {
        company = box.findChild<QLabel*>(QStringLiteral("企业名称标签"))->text();
        box.findChild<PictureButton*>(QStringLiteral("确定按钮"))->click();
    });
    // The about box answers with an empty string once it is closed.
    EXPECT_EQ(pick("AboutUs", {handle(), "", ""}), "");
    EXPECT_EQ(company, QStringLiteral("企业名称：惠民便利超市"));
}

} // namespace
} // namespace maker_test
