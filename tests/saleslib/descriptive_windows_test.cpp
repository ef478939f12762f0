// The descriptive-item dialogs driven offscreen as a person uses them: the
// item-type dialog keeps each type's item names, 新建描述项目 stores a
// record's items and, when it closes, the caller's list shows them.
#include "tests/common/ui/program_home.h"

#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "saleslib/core/descriptive_items.h"
#include "saleslib/core/ui/descriptive_item_windows.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace saleslib;

// Each test adds two items of the customer's descriptive type straight into setup_sz, plus one
// item of 付款方式. That type does not end in 描述项目, so the dialogs' filtering can be checked.
class DescriptiveWindows : public common_windows_test::ProgramHome {
protected:
    void SetUp() override {
        ProgramHome::SetUp();
        write_user("管理员"); // the signed-in operator the grids read their hidden columns for
        add_item("客户描述项目", "父母住址");
        add_item("客户描述项目", "喜爱的明星");
        add_item("付款方式", "现金"); // a pick list of its own, not a descriptive type
    }
    // Inserts the row directly, without add_type_item, so no message is shown and no spelling code
    // or item number is stored.
    void add_item(const std::string& type, const std::string& name) {
        ASSERT_TRUE(common::db_insert(db(), "setup_sz",
                                      common::sql_values(db(), "setup_sz", {{"类型", type}, {"项目", name}})));
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : prompter_.messages()) texts.push_back(m.text);
        return texts;
    }
    // Reads the 项目 cell of each row the view shows by column title, so the result does not depend
    // on column order.
    static std::vector<std::string> shown_items(const QTableView* view) {
        std::vector<std::string> cells;
        for (int row = 0; row < testsupport::shown_rows(view); ++row)
            cells.push_back(testsupport::shown_cell(view, row, "项目"));
        return cells;
    }
    static std::vector<std::string> combo_items(const QComboBox* combo) {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    // Finds the button by its object name. When there is none, the ASSERT ends only this helper
    // and the failure names the button.
    static void click(QWidget* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::string count(const std::string& where) { return common::db_count(db(), "xm", where); }
};

TEST_F(DescriptiveWindows, TheItemTypeDialogKeepsTheNamesOfEachType) {
    ItemTypeDialog dialog(db());
    dialog.show();
    QApplication::processEvents();
    // Only descriptive types are offered; the first is shown.
    EXPECT_EQ(combo_items(dialog.typeBox()), std::vector<std::string>{"客户描述项目"});
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("客户描述项目"));
    EXPECT_EQ(testsupport::shown_columns(dialog.grid()), (std::vector<std::string>{"*", "项目", "项目编号"}));
    EXPECT_EQ(shown_items(dialog.grid()), (std::vector<std::string>{"父母住址", "喜爱的明星"}));
    // The caption of 超级按钮4 must stand out from its background by at least readable_contrast.
    EXPECT_GE(testsupport::caption_contrast(dialog.findChild<QPushButton*>(QStringLiteral("超级按钮4"))),
              testsupport::readable_contrast);

    // A new type typed into the combo: the type with its default item.
    dialog.typeBox()->lineEdit()->clear();
    // insert goes through the line edit the way typed text does, so the combo's text changes
    // without any selection.
    dialog.typeBox()->lineEdit()->insert(QStringLiteral("重要程度")); // typed through the input method
    // 超级按钮1 makes the typed name a type: the title shows it with 描述项目 appended, and the grid shows
    // its one default item.
    click(&dialog, "超级按钮1");
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("重要程度描述项目"));
    EXPECT_EQ(shown_items(dialog.grid()), std::vector<std::string>{"默认项目"});
    click(&dialog, "超级按钮1"); // again: it exists

    // The answers are used in order. 超级按钮4 takes 重要 as a new item. The first 超级按钮6 takes 默认项目 as
    // the new name and is refused. The second is cancelled. A pending() of 0 shows every answer
    // was used.
    prompter_.answer_text("重要").answer_text("默认项目").cancel_input();
    click(&dialog, "超级按钮4");
    EXPECT_EQ(shown_items(dialog.grid()), (std::vector<std::string>{"默认项目", "重要"}));
    // Row 1 is 重要, the item both renames act on.
    dialog.grid()->list().set_current_row(1);
    click(&dialog, "超级按钮6"); // 重要 -> 默认项目: taken
    click(&dialog, "超级按钮6"); // cancelled: the name stays
    EXPECT_EQ(shown_items(dialog.grid()), (std::vector<std::string>{"默认项目", "重要"}));
    // saved_text comes from the new type, type_exists_text from the second 超级按钮1, and
    // duplicate_rename_text from the refused rename; the cancelled rename says nothing.
    EXPECT_EQ(messages(), (std::vector<std::string>{saved_text, type_exists_text, duplicate_rename_text}));
    EXPECT_EQ(prompter_.pending(), 0u);

    // Back to the customer's type; deleting an item that records use asks.
    ASSERT_TRUE(
        save_descriptive_item(db(), DescriptiveItemMode::create, "客户描述项目", "C01", "", "父母住址", "南街1号"));
    dialog.typeBox()->setCurrentIndex(dialog.typeBox()->findText(QStringLiteral("客户描述项目")));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The signal
    // is emitted by hand so the dialog switches its grid as it would on a click.
    emit dialog.typeBox()->activated(dialog.typeBox()->currentIndex());
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("客户描述项目"));
    dialog.grid()->list().set_current_row(0);
    prompter_.clear();
    // Cancel: the grid and the record both keep the item.
    prompter_.answer_cancel();
    click(&dialog, "超级按钮7");
    EXPECT_EQ(shown_items(dialog.grid()), (std::vector<std::string>{"父母住址", "喜爱的明星"}));
    EXPECT_EQ(count(common::sql_eq(db(), "项目", "父母住址")), "1");
    // OK: the item leaves the grid and the record's row goes with it, while the 付款方式 row is left
    // untouched.
    prompter_.answer_ok();
    click(&dialog, "超级按钮7");
    EXPECT_EQ(shown_items(dialog.grid()), std::vector<std::string>{"喜爱的明星"});
    EXPECT_EQ(count(common::sql_eq(db(), "项目", "父母住址")), "0");
    EXPECT_EQ(common::db_count(db(), "setup_sz", common::sql_eq(db(), "类型", "付款方式")), "1");
}

TEST_F(DescriptiveWindows, ANewItemIsStoredOnEachSaveAndTheCallersListShowsThemOnClose) {
    // A report-look list with the columns the caller's window designs; the dialog writes the
    // record's items into it when it closes.
    platform::ui::ListView caller(nullptr, platform::ui::ListView::Look::Report);
    // The caller's report of the record's items, with its designed columns.
    for (const char* title : {"*", "项目", "项目内容"})
        caller.list().add_column({title, platform::ui::Alignment::Left, 100});
    caller.resize(400, 200);
    caller.show();
    std::string caption, index;
    std::vector<std::string> offered;
    // when_modal runs this body once the dialog opens modally inside open_descriptive_item_dialog,
    // which returns only after the dialog closes. The values are captured for the checks that
    // follow.
    testsupport::when_modal<DescriptiveItemDialog>([&](DescriptiveItemDialog& dialog) {
        caption = dialog.titleLabel()->text().toStdString();
        index = dialog.findChild<QLineEdit*>(QStringLiteral("索引"))->text().toStdString();
        offered = combo_items(dialog.itemBox());
        dialog.contentBox()->insert(QStringLiteral("南街1号"));
        // Each 按钮2 in create mode stores a new row, so two clicks store the same item twice.
        click(&dialog, "按钮2");
        click(&dialog, "按钮2"); // a second row
        dialog.itemBox()->setCurrentIndex(1);
        // 按钮3 empties the content box for the next item.
        click(&dialog, "按钮3");
        EXPECT_EQ(dialog.contentBox()->text(), QString());
        dialog.contentBox()->insert(QStringLiteral("张学友"));
        click(&dialog, "按钮2");
        // With no item name, 按钮2 is refused with bad_input_text and nothing is stored.
        dialog.itemBox()->setCurrentText(QString());
        click(&dialog, "按钮2"); // no item name: refused
        dialog.closeButton()->click();
    });
    open_descriptive_item_dialog(db(), "客户", "C01", "", {&caller.list(), false}, DescriptiveItemMode::create);

    EXPECT_EQ(caption, "新建描述项目");
    // The record kind 客户 becomes its descriptive type in the index, followed by the record number.
    EXPECT_EQ(index, "客户描述项目:C01");
    EXPECT_EQ(offered, (std::vector<std::string>{"父母住址", "喜爱的明星"}));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{item_saved_text, item_saved_text, item_saved_text, bad_input_text}));
    // Three rows: two of 父母住址 and one of 喜爱的明星. The refused save added none.
    EXPECT_EQ(count(common::sql_eq(db(), "索引编号", "C01")), "3");
    // The caller's report list now shows the record's three items.
    EXPECT_EQ(testsupport::shown_rows(&caller), 3);
    // Row 2 is the last item saved, with the content typed for it.
    EXPECT_EQ(testsupport::shown_cell(&caller, 2, "项目"), "喜爱的明星");
    EXPECT_EQ(testsupport::shown_cell(&caller, 2, "项目内容"), "张学友");
}

TEST_F(DescriptiveWindows, EditingAnItemUpdatesItsRowAndTheItemTypesCanBeChangedOnTheWay) {
    ASSERT_TRUE(
        save_descriptive_item(db(), DescriptiveItemMode::create, "客户描述项目", "C01", "", "父母住址", "南街1号"));
    // The ID of the only xm row, which edit mode loads and writes back to.
    const std::string id = common::db_read_field_where(db(), "xm", "ID", common::sql_eq(db(), "索引编号", "C01"));
    prompter_.clear();
    platform::ui::ListModel icons;
    std::string caption, item, content;
    std::vector<std::string> offered_after;
    // In edit mode the dialog opens filled from the stored row; the caption, item and content are
    // read before anything changes.
    testsupport::when_modal<DescriptiveItemDialog>([&](DescriptiveItemDialog& dialog) {
        caption = dialog.titleLabel()->text().toStdString();
        item = dialog.itemBox()->currentText().toStdString();
        content = dialog.contentBox()->text().toStdString();
        // 按钮1: the item-type dialog; a new item name added there is
        // offered once it closes.
        prompter_.answer_text("老家住址");
        testsupport::when_modal<ItemTypeDialog>([&](ItemTypeDialog& types) {
            click(&types, "超级按钮4");
            types.closeButton()->click();
        });
        click(&dialog, "按钮1");
        // The combo is read again after the item-type dialog closes, and it now ends with the new
        // item.
        offered_after = combo_items(dialog.itemBox());
        dialog.itemBox()->setCurrentText(QStringLiteral("老家住址"));
        dialog.contentBox()->setText(QStringLiteral("北街2号"));
        // In edit mode the save rewrites the loaded row, so xm still holds a single row, now with
        // the new item and content.
        click(&dialog, "按钮2");
        dialog.reject();
    });
    // Here the list is a bare ListModel passed with true. After the dialog it holds the record's
    // one item with picture 0.
    open_descriptive_item_dialog(db(), "客户", "C01", id, {&icons, true}, DescriptiveItemMode::edit);

    EXPECT_EQ(caption, "编辑描述项目");
    EXPECT_EQ(item, "父母住址");
    EXPECT_EQ(content, "南街1号");
    EXPECT_EQ(offered_after, (std::vector<std::string>{"父母住址", "喜爱的明星", "老家住址"}));
    // "1=1" counts every row of xm.
    EXPECT_EQ(count("1=1"), "1");
    EXPECT_EQ(common::db_read_field_where(db(), "xm", "项目内容", common::sql_eq(db(), "ID", id)), "北街2号");
    ASSERT_EQ(icons.row_count(), 1);
    EXPECT_EQ(icons.cell(0, 0), "老家住址");
    EXPECT_EQ(icons.picture(0), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{item_saved_text});
}

} // namespace
