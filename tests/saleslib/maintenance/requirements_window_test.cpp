// The material requirements window driven offscreen: an item found through
// its name with its units, the two quantity boxes converting as the clerk
// types, the duplicate question, and a submit that keeps the list, asking
// before the same lines are sent again.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/material_requirements.h"
#include "saleslib/documents/ui/material_requirements_window.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace saleslib;
using testsupport::shown_cell;
using testsupport::shown_rows;

class RequirementsWindow : public testsupport::SalesWindowFixture {
protected:
    void SetUp() override {
        SalesWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        insert("商品",
               {{"商品编号", "G1"}, {"商品名称", "苹果汁"}, {"单位", "箱"}, {"小单位", "瓶"}, {"小单位数量", "12"}});
    }

    static void click(QWidget* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void type(SalesWindowFrame& window, const char* box, const char* text) {
        QLineEdit* edit = window.box(box);
        ASSERT_NE(edit, nullptr) << box;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        const QString typed = QString::fromUtf8(text);
        if (typed.toLatin1() == typed.toUtf8()) QTest::keyClicks(edit, typed);
        else edit->insert(typed);
    }
    static void enter(SalesWindowFrame& window, const char* box) { QTest::keyClick(window.box(box), Qt::Key_Return); }
    void enter_apple_juice(MaterialRequirementsWindow& window) {
        prompts.answer_pick("1|G1|苹果汁|箱").answer_pick("");
        type(window, "名称", "苹果");
        enter(window, "名称");
    }
};

TEST_F(RequirementsWindow, TheQuantityBoxesConvertOnlyWhatTheClerkChanged) {
    MaterialRequirementsWindow window(db);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    enter_apple_juice(window);
    EXPECT_EQ(window.text("编号"), "G1");
    EXPECT_EQ(window.text("名称"), "苹果汁");
    EXPECT_EQ(window.text("编辑框2"), "瓶");
    EXPECT_TRUE(window.box("数量")->hasFocus());

    type(window, "数量", "2");
    enter(window, "数量");  // on to the small units
    EXPECT_EQ(window.text("编辑框1"), "24");
    type(window, "编辑框1", "30");
    enter(window, "编辑框1");
    EXPECT_EQ(window.text("数量"), "2.5");
    EXPECT_TRUE(window.box("备注")->hasFocus());

    // Passing through a box without typing leaves the other as it is.
    window.box("编辑框1")->clear();
    window.box("编辑框1")->setFocus();
    window.box("备注")->setFocus();
    EXPECT_EQ(window.text("数量"), "2.5");
}

TEST_F(RequirementsWindow, ADuplicateIsAskedAndASubmitKeepsTheList) {
    MaterialRequirementsWindow window(db);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    click(&window, "超级按钮2");
    EXPECT_EQ(shown_messages().back(), "商品数据不全，请重新核对！");

    // A quantity that is no number above 0 is refused where it was typed.
    enter_apple_juice(window);
    for (const char* typed : {"abc", "0", "-1"}) {
        SCOPED_TRACE(typed);
        type(window, "数量", typed);
        click(&window, "超级按钮2");
        EXPECT_EQ(shown_messages().back(), requirements_quantity_message);
        EXPECT_EQ(shown_rows(window.grid_view()), 0);
        EXPECT_EQ(window.text("数量"), typed);
    }
    type(window, "数量", "2");
    type(window, "备注", "急");
    click(&window, "超级按钮2");
    ASSERT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "商品名称"), "苹果汁");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "需求数量"), "2");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "备注"), "急");
    EXPECT_EQ(window.text("编号"), "");

    // The same item again: Cancel adds nothing and shows the line there is.
    enter_apple_juice(window);
    type(window, "数量", "1");
    prompts.answer_cancel();
    click(&window, "超级按钮2");
    EXPECT_EQ(prompts.shown().back().text, requirements_duplicate_question);
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.grid().current_row(), 0);
    prompts.answer_ok();
    click(&window, "超级按钮2");
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    window.grab().save(QStringLiteral("/tmp/material_requirements_window.png"));

    click(&window, "超级按钮3");
    EXPECT_EQ(shown_messages().back(), requirements_done_message);
    EXPECT_EQ(common::db_count(db, "hpxq"), "2");
    // The list stays for printing or correcting.
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "商品名称"), "苹果汁");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "需求数量"), "1");

    // The same lines again are asked first: Cancel writes nothing, OK writes them again.
    const std::size_t asked = prompts.shown().size();
    prompts.answer_cancel();
    click(&window, "超级按钮3");
    ASSERT_EQ(prompts.shown().size(), asked + 1);
    EXPECT_EQ(prompts.shown().back().text, requirements_resubmit_question);
    EXPECT_EQ(common::db_count(db, "hpxq"), "2");
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    prompts.answer_ok();
    click(&window, "超级按钮3");
    EXPECT_EQ(shown_messages().back(), requirements_done_message);
    EXPECT_EQ(common::db_count(db, "hpxq"), "4");

    // Once corrected (a line deleted, the other changed), nothing is asked.
    window.grid().set_current_row(0);
    click(&window, "超级按钮4");
    window.grid().set_cell(0, "需求数量", "3");
    const std::size_t before = prompts.shown().size();
    click(&window, "超级按钮3");
    EXPECT_EQ(prompts.shown().size(), before + 1);  // the outcome only
    EXPECT_EQ(shown_messages().back(), requirements_done_message);
    EXPECT_EQ(common::db_count(db, "hpxq"), "5");
    EXPECT_EQ(prompts.pending(), 0u);
}

} // namespace
