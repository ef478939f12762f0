// The text prompt and the administrator-only pick lists.
#include "tests/common/ui/program_home.h"

#include "saleslib/core/prompts.h"

namespace {

using namespace saleslib;

class SalesPrompts : public common_windows_test::ProgramHome {
protected:
    void add_item(const std::string& name) {
        ASSERT_TRUE(common::db_insert(db(), "setup_sz",
                                      common::sql_values(db(), "setup_sz", {{"类型", "付款方式"}, {"项目", name}})));
    }
};

TEST_F(SalesPrompts, CancelGivesBackTheInitialText) {
    prompter_.answer_text("新值").cancel_input().cancel_input();
    EXPECT_EQ(ask_input_text("请输入名称", "旧值"), "新值");
    EXPECT_EQ(ask_input_text("请输入名称", "旧值"), "旧值");
    EXPECT_EQ(ask_input_text("请输入名称"), "");
    EXPECT_EQ(prompter_.shown().front().caption, "请输入");
}

TEST_F(SalesPrompts, OnlyAnAdministratorEditsAPickListWhichIsThenRefilled) {
    add_item("现金");
    add_item("转帐");
    add_account("王会计", "x", "会计");
    add_account("赵主管", "x", "管理员");
    PickListCombo combo;
    combo.items = {{"现金", 1}, {"转帐", 2}};
    combo.selected = 1;
    combo.text = "转帐";
    int edits = 0;
    auto edit = [&](const std::string& type) {
        ++edits;
        EXPECT_EQ(type, "付款方式");
        ASSERT_TRUE(db().execute("update setup_sz set [项目]='银行转帐' where [项目]='转帐'"));
    };

    write_user("王会计");
    EXPECT_FALSE(edit_setup_items_as_admin(db(), combo, "付款方式", edit));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(combo.text, "转帐");
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, admin_only_text);

    write_user("赵主管");
    EXPECT_TRUE(edit_setup_items_as_admin(db(), combo, "付款方式", edit));
    EXPECT_EQ(edits, 1);
    ASSERT_EQ(combo.items.size(), 2u);
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(combo.text, "银行转帐");
}

} // namespace
