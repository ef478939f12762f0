// The text prompt and the administrator-only pick lists.
#include "tests/common/ui/program_home.h"

#include "common/documents/reminders.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/prompts.h"
#include "saleslib/core/ui/pick_lists.h"

#include "platform/maker/setup_items.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_prompter.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/view_probe.h"

#include <QComboBox>

namespace {

using namespace saleslib;

// Fixture for these tests, built on the program home's database and scripted prompter; add_item
// stores a setup_sz row of type 付款方式 and fails the test at once if the insert is refused.
class SalesPrompts : public common_windows_test::ProgramHome {
protected:
    void add_item(const std::string& name) {
        ASSERT_TRUE(common::db_insert(db(), "setup_sz",
                                      common::sql_values(db(), "setup_sz", {{"类型", "付款方式"}, {"项目", name}})));
    }
};

TEST_F(SalesPrompts, CancelGivesBackTheInitialText) {
    // The scripted answers are used in order, one per call: first a typed text, then two cancels.
    prompter_.answer_text("新值").cancel_input().cancel_input();
    EXPECT_EQ(ask_input_text("请输入名称", "旧值"), "新值");
    // A cancel returns the initial text, and with no initial text (the third call) it returns "".
    EXPECT_EQ(ask_input_text("请输入名称", "旧值"), "旧值");
    EXPECT_EQ(ask_input_text("请输入名称"), "");
    // The caption is 请输入 whatever question text is passed.
    EXPECT_EQ(prompter_.shown().front().caption, "请输入");
}

TEST_F(SalesPrompts, OnlyAnAdministratorEditsAPickListWhichIsThenRefilled) {
    add_item("现金");
    add_item("转帐");
    // Two accounts that differ only in role, 会计 against 管理员.
    add_account("王会计", "x", "会计");
    add_account("赵主管", "x", "管理员");
    PickListCombo combo;
    combo.items = {{"现金", 1}, {"转帐", 2}};
    combo.selected = 1;
    combo.text = "转帐";
    // The callback counts its calls and renames 转帐 in the table. The refill afterwards must read
    // the new name from setup_sz.
    int edits = 0;
    auto edit = [&](const std::string& type) {
        ++edits;
        EXPECT_EQ(type, "付款方式");
        ASSERT_TRUE(db().execute("update setup_sz set [项目]='银行转帐' where [项目]='转帐'"));
    };

    // Signed in as the 会计, the call returns false, edit never runs, the combo is untouched and
    // admin_only_text is shown exactly once.
    write_user("王会计");
    EXPECT_FALSE(edit_setup_items_as_admin(db(), combo, "付款方式", edit));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(combo.text, "转帐");
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, admin_only_text);

    write_user("赵主管");
    // As 管理员, edit runs once and the combo is refilled. It still has two items, the selection
    // stays at index 1, and that item now reads 银行转帐.
    EXPECT_TRUE(edit_setup_items_as_admin(db(), combo, "付款方式", edit));
    EXPECT_EQ(edits, 1);
    ASSERT_EQ(combo.items.size(), 2u);
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(combo.text, "银行转帐");
}

// The window's drop-down list: the settings command runs on the window's
// own connection for the list's type, and the list shows the items again.
TEST_F(SalesPrompts, ThePickListOfAWindowGoesThroughTheSettingsCommand) {
    add_item("现金");
    add_item("转帐");
    add_account("王会计", "x", "会计");
    add_account("赵主管", "x", "管理员");
    QComboBox combo;
    combo.addItem(QStringLiteral("现金"), 1);
    combo.addItem(QStringLiteral("转帐"), 2);
    combo.setCurrentIndex(1);

    write_user("王会计");
    EXPECT_FALSE(edit_pick_list_as_admin(db(), &combo, "付款方式"));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("转帐"));

    write_user("赵主管");
    // What the command changes: the second item renamed, a third added.
    ASSERT_TRUE(db().execute("update setup_sz set [项目]='银行转帐' where [项目]='转帐'"));
    add_item("支票");
    prompter_.clear();
    prompter_.answer_pick("");
    EXPECT_TRUE(edit_pick_list_as_admin(db(), &combo, "付款方式"));
    ASSERT_EQ(prompter_.shown().size(), 1u);
    const platform::ui::Shown& call = prompter_.shown()[0];
    EXPECT_EQ(call.caption, "调用设置");
    ASSERT_EQ(call.arguments.size(), 3u);
    // The settings command gets the window's connection in publishable form as its first argument
    // and the list's type as its second.
    EXPECT_EQ(call.arguments[0], platform::db::publish_connection(db()));
    EXPECT_EQ(call.arguments[1], "付款方式");
    // Refilled to three items, with the current index 1 kept and its text updated.
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("银行转帐"));
}

// A reminder to the other accounts: the saved notice only when every row
// was stored.
TEST_F(SalesPrompts, AReminderSaysItWasSavedOnlyWhenItWas) {
    // The form row for 提醒, giving create_reminder its table list_tx and its key column 提醒编号.
    ASSERT_TRUE(common::db_insert(db(), "setup_biaodan",
                                  common::sql_values(db(), "setup_biaodan",
                                                     {{"表单名称", "提醒"},
                                                      {"库", "list_tx"},
                                                      {"索引", "提醒编号"},
                                                      {"码头", "TX"},
                                                      {"流水", "1"},
                                                      {"流水位数", "4"}})));
    add_account("甲", "x", "会计");
    add_account("乙", "x", "会计");
    write_user("甲");
    common::ReminderRecord reminder;
    reminder.title = "销售订货：DH001";
    reminder.initiator = "甲";
    platform::ui::ListModel receivers;
    receivers.add_column({"*"});
    receivers.add_column({"登陆名"});
    // Column 1 holds each receiver's login name. The initiator 甲 is one of them.
    for (const char* user : {"甲", "乙"}) receivers.set_cell(receivers.add_row(), 1, user);

    EXPECT_TRUE(common::create_reminder(db(), reminder, &receivers, 1));
    EXPECT_EQ(common::db_count(db(), "list_tx_js"), "1"); // not the initiator
    ASSERT_EQ(prompter_.messages().size(), 1u);
    // When every row is stored, the saved notice is the only message.
    EXPECT_EQ(prompter_.messages()[0].text, "数据记录保存成功！");

    prompter_.clear();
    // With list_tx_js gone the receiver rows cannot be stored. create_reminder then returns false,
    // and no message may claim a save.
    ASSERT_TRUE(db().execute("drop table list_tx_js"));
    EXPECT_FALSE(common::create_reminder(db(), reminder, &receivers, 1));
    for (const auto& shown : prompter_.messages()) EXPECT_NE(shown.text, "数据记录保存成功！");
}

// Messages and inputs scripted, the maker's commands through their windows.
class PickingPrompter : public platform::ui::ScriptedPrompter {
public:
    // Only pick is passed to a real QtPrompter, so the maker's commands open their actual windows.
    // Messages and text inputs still come from the script.
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
        return qt_.pick(picker, arguments);
    }

private:
    platform::ui::QtPrompter qt_;
};

// The whole road an administrator takes: the settings window opens on the
// list's type, an item added there is in the window's list afterwards.
TEST_F(SalesPrompts, TheSettingsWindowOpensOnTheListsTypeAndItsChangesAreOffered) {
    add_item("现金");
    add_account("赵主管", "x", "管理员");
    write_user("赵主管");
    // Registered before the pick so that 调用设置 reaches a real SetupItemsWindow.
    platform::maker::register_setup_items_command();
    PickingPrompter prompts;
    platform::ui::PrompterScope scope(prompts);
    QComboBox combo;
    combo.addItem(QStringLiteral("现金"), 1);
    combo.setCurrentIndex(0);

    std::vector<std::string> shown;
    // This is the text the 新增按钮 asks for, so the added item is 支票.
    prompts.answer_text("支票");
    // Runs when the window turns modal. It adds the item, records the 项目 column as shown, then
    // accepts so that the pick returns.
    testsupport::when_modal<platform::maker::SetupItemsWindow>([&](platform::maker::SetupItemsWindow& window) {
        window.findChild<platform::ui::PictureButton*>(QStringLiteral("新增按钮"))->click();
        QApplication::processEvents();
        for (int row = 0; row < testsupport::shown_rows(window.list()); ++row)
            shown.push_back(testsupport::shown_cell(window.list(), row, "项目"));
        window.accept();
    });
    EXPECT_TRUE(edit_pick_list_as_admin(db(), &combo, "付款方式"));
    // Sets 调用设置 back to an empty handler, so the real window does not open for later tests.
    platform::ui::register_picker("调用设置", {});

    EXPECT_EQ(shown, (std::vector<std::string>{"现金", "支票"}));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("支票"));
    // The selection stays on 现金 even though the list gained 支票.
    EXPECT_EQ(combo.currentText(), QStringLiteral("现金"));
    EXPECT_EQ(prompts.pending(), 0u);
}

} // namespace
