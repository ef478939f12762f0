// The frame of the sales library's windows on a program folder over a test
// database: a stored row into bound boxes, lists and date boxes, the form
// lock, the preview number, a grid row from a panel, and a result grid that
// a click on a header sorts, as a person sees it.
#include "tests/common/ui/program_home.h"

#include "common/configuration.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/grids.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using namespace saleslib;

// Fixture over the program folder's test database: each test starts with a numbering rule for 销售订货
// (prefix DH, year and month on, no day, serial 7 padded to 4 digits) and one stored order,
// DH0901, whose state is 已锁定.
class SalesFrame : public common_windows_test::ProgramHome {
protected:
    void SetUp() override {
        ProgramHome::SetUp();
        ASSERT_TRUE(common::db_insert(db(), "setup_biaodan",
                                      common::sql_values(db(), "setup_biaodan",
                                                         {{"表单名称", "销售订货"},
                                                          {"库", "销售订货"},
                                                          {"索引", "销售订货单编号"},
                                                          {"码头", "DH"},
                                                          {"年", "Y"},
                                                          {"月", "Y"},
                                                          {"日", ""},
                                                          {"流水", "7"},
                                                          {"流水位数", "4"}})))
            << db().last_error();
        ASSERT_TRUE(common::db_insert(db(), "销售订货",
                                      common::sql_values(db(), "销售订货",
                                                         {{"销售订货单编号", "DH0901"},
                                                          {"状态", "已锁定"},
                                                          {"客户编号", "C01"},
                                                          {"客户名称", "城南五金"},
                                                          {"订货日期", "2009-03-05"},
                                                          {"营业员", "张三"},
                                                          {"业务员", "李四"},
                                                          {"电话", "8801"},
                                                          {"联系人", "王五"},
                                                          {"送货地址", "南街1号"},
                                                          {"传真", "8802"}})))
            << db().last_error();
        // The database assigns ID on insert, so it is read back by document number; the
        // read_record_by_id_* calls look rows up by this ID, not by DH0901.
        order_id =
            common::db_read_field_where(db(), "销售订货", "ID", common::sql_eq(db(), "销售订货单编号", "DH0901"));
    }
    std::string order_id;
};

// Nine line edits start as "旧" and take ids 401001 to 401009 in column order; a tenth, 401010, is
// bound to a column the table lacks.
TEST_F(SalesFrame, AStoredRowFillsExactlyTheBoundRangeOfEachKindOfControl) {
    SalesWindowFrame window(db(), QStringLiteral("销售订货"));
    const char* columns[] = {"销售订货单编号", "客户编号", "客户名称", "营业员", "业务员",
                             "电话",           "联系人",   "送货地址", "传真"};
    std::vector<QLineEdit*> boxes;
    for (int i = 0; i < 9; ++i) {
        auto* box = new QLineEdit(QStringLiteral("旧"), window.background());
        SalesWindowFrame::bind(box, 401001 + i, columns[i]);
        boxes.push_back(box);
    }
    auto* state = new QComboBox(window.background());
    state->setEditable(true);
    SalesWindowFrame::bind(state, 501001, "状态");
    auto* date = new QDateEdit(window.background());
    SalesWindowFrame::bind(date, 601001, "订货日期");
    auto* elsewhere = new QLineEdit(window.background());
    SalesWindowFrame::bind(elsewhere, 401010, "没有这一列");

    // The range starts at 401002, so the first box is outside it and keeps "旧"; it ends at 401010,
    // so the unknown column's box is inside it and is left without text.
    window.read_record_by_id_a("销售订货", order_id, 401002, 401010);
    // The combo box and the date box are each read by their own variant, over a range of exactly
    // their one id.
    window.read_record_by_id_b("销售订货", order_id, 501001, 501001);
    window.read_record_by_id_c("销售订货", order_id, 601001, 601001);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("旧"));
    const char* expected[] = {"C01", "城南五金", "张三", "李四", "8801", "王五", "南街1号", "8802"};
    // Starts at 1 because box 0 lay outside the range; expected is therefore offset by one: box 1
    // (客户编号) must show "C01".
    for (int i = 1; i < 9; ++i) EXPECT_EQ(boxes[i]->text().toStdString(), expected[i - 1]) << columns[i];
    EXPECT_EQ(elsewhere->text(), QString());
    EXPECT_EQ(state->currentText(), QStringLiteral("已锁定"));
    EXPECT_EQ(date->date(), QDate(2009, 3, 5));
    // An id that is no number finds nothing and changes nothing.
    window.read_record_by_id_a("销售订货", "0 or 1=1", 401001, 401001);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("旧"));
}

TEST_F(SalesFrame, ALockedDocumentDisablesItsButtonsWithTheNotice) {
    SalesWindowFrame window(db(), QStringLiteral("销售订货"));
    auto* save = new QPushButton(window.background());
    auto* post = new QPushButton(window.background());
    // A form with no row in the table gives an empty state rather than an error.
    EXPECT_EQ(document_status(db(), "销售订货", "DH0901"), "已锁定");
    EXPECT_EQ(document_status(db(), "没有的表单", "DH0901"), "");

    // Locked: the one button passed is disabled and exactly one notice, locked_notice, is shown.
    window.check_document_locked("销售订货", "DH0901", save);
    EXPECT_FALSE(save->isEnabled());
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, locked_notice);

    // Unlocked: control 1 keeps its state, 2 is enabled again.
    ASSERT_TRUE(db().execute("update 销售订货 set [状态]='已解锁'"));
    post->setEnabled(false);
    window.check_document_locked("销售订货", "DH0901", save, post);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(post->isEnabled());
    // Still one message: the notice is shown only when the document is locked.
    EXPECT_EQ(prompter_.messages().size(), 1u);
}

TEST_F(SalesFrame, ThePreviewNumberIsTheNextNumberWithoutTakingIt) {
    write_user("管理员");
    const common::DateTime today = common::now_local();
    // Eight bytes hold the four digits plus the terminator; year 9 and month 3 print as "0903", so
    // the expected number is DH, then 0903, then the serial 7 padded to 0007.
    char year_month[8];
    std::snprintf(year_month, sizeof year_month, "%02d%02d", today.year % 100, today.month);
    EXPECT_EQ(preview_document_number(db(), "销售订货"), std::string("DH") + year_month + "0007");
    // Previewing leaves the stored serial at 7, so the same number is offered again until a
    // document takes it.
    EXPECT_EQ(common::db_read_field_where(db(), "setup_biaodan", "流水", common::sql_eq(db(), "表单名称", "销售订货")),
              "7");
    // A serial as long as its width is used as it is.
    ASSERT_TRUE(db().execute("update setup_biaodan set [流水]='12345',[年]='',[月]=''"));
    // The number rule is kept for the session: a change is seen after a sign-in.
    common::refresh_configuration();
    // With year and month switched off, only the prefix and the five-digit serial remain, since
    // the serial is already wider than the four-digit width.
    EXPECT_EQ(preview_document_number(db(), "销售订货"), "DH12345");
}

// The grid's columns are matched by name to the panel's bound controls: 成本 is a column of width 0,
// and the panel's fourth box has no column at all.
TEST_F(SalesFrame, APanelBecomesAGridRowAndClicksOnAHeaderSortIt) {
    SalesWindowFrame window(db(), QStringLiteral("销售订货"));
    auto* view = new platform::ui::ListView(nullptr, platform::ui::ListView::Look::Grid);
    window.setMainList(view);
    platform::ui::ListModel& grid = view->list();
    grid.add_column({"*", platform::ui::Alignment::Left, 20});
    grid.add_column({"商品名称", platform::ui::Alignment::Left, 30});
    platform::ui::ListColumn amount{"数量", platform::ui::Alignment::Right, 80, platform::ui::numeric_kind};
    grid.add_column(amount);
    grid.add_column({"成本", platform::ui::Alignment::Right, 0});

    auto* name = new QLineEdit(window.background());
    SalesWindowFrame::bind(name, 402001, "商品名称");
    auto* quantity = new QLineEdit(window.background());
    SalesWindowFrame::bind(quantity, 402002, "数量");
    auto* cost = new QLineEdit(window.background());
    SalesWindowFrame::bind(cost, 402003, "成本");
    // This box lies inside the id range 402001 to 402004 but names no grid column; 617 checks that
    // its "留" survives every append.
    auto* stray = new QLineEdit(QStringLiteral("留"), window.background());
    SalesWindowFrame::bind(stray, 402004, "不在表里");

    const struct {
        const char* name;
        const char* quantity;
    } lines[] = {{"一个很长很长的商品名称", "9"}, {"螺丝", "100"}, {"垫片", "20"}};
    for (const auto& line : lines) {
        name->setText(QString::fromUtf8(line.name));
        quantity->setText(QString::fromUtf8(line.quantity));
        cost->setText(QStringLiteral("3.5"));
        // Only the first append passes true, and it leaves the panel's text in place; each later
        // append clears the boxes, which is why name ends empty.
        window.append_row_from_controls(grid, 402001, 402004, &line == &lines[0]);
        if (&line == &lines[0]) {
            EXPECT_EQ(name->text().toStdString(), line.name); // kept
        }
    }
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(stray->text(), QStringLiteral("留"));
    EXPECT_EQ(grid.row_count(), 3);
    // Each append makes the new row current, so after three lines row 2 is current.
    EXPECT_EQ(grid.current_row(), 2);
    // The "*" column numbers the rows from 1, so the third row shows "3".
    EXPECT_EQ(grid.cell(2, 0), "3");
    // The long first name widens its column past its set 30, while the zero-width 成本 column stays
    // hidden yet still holds 3.5.
    EXPECT_GT(grid.column_width(1), 30);
    EXPECT_EQ(grid.column_width(3), 0);
    EXPECT_EQ(grid.cell(0, "成本"), "3.5");

    // Shown and processed first so the header has real geometry for sectionViewportPosition.
    window.resize(700, 480);
    window.show();
    QApplication::processEvents();
    QHeaderView* header = view->horizontalHeader();
    // Five pixels into the quantity section at half the header's height, so the click lands on 数量
    // and not on a border.
    const QPoint on_quantity(header->sectionViewportPosition(2) + 5, header->height() / 2);
    auto shown = [&] {
        std::vector<std::string> cells;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            cells.push_back(view->model()->index(row, 2).data().toString().toStdString());
        return cells;
    };
    // Press and release are sent to the header's viewport, where QHeaderView takes mouse input; a
    // press alone would not sort.
    auto click = [&] {
        QWidget* target = header->viewport();
        const QPointF global = target->mapToGlobal(QPointF(on_quantity));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(on_quantity), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(on_quantity), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"100", "20", "9"}));
    // A second click on the same header reverses the order the first click gave.
    click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"9", "20", "100"}));
    // The view has grown with the window, which was resized to 700 wide.
    EXPECT_GT(view->width(), 600);
}

} // namespace
