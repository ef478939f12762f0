// Reminders (list_tx with one list_tx_js row per receiver) on real databases.
#include "tests/till/checkout/goods_entry/goods_entry_fixture.h"

#include "common/documents/reminders.h"

#include <algorithm>

namespace goods_entry_test {
namespace {

class ReminderTest : public GoodsEntryFixture {
protected:
    common::ReminderRecord reminder(const std::string& title) {
        common::ReminderRecord r;
        r.title = title;
        r.importance = "重要";
        r.initiator = login;
        // Start and reminder dates are given without zero padding, so
        // StoresTheReminderWithItsOwnNumber can check that create_reminder pads them when it
        // writes the date columns.
        r.start_date = "2009-3-7";
        r.reminder_date = "2009-3-8";
        r.reminder_time = "2009-03-08 09:05:03";
        r.way = "0";
        r.description = "说明";
        r.transaction_number = "XS001";
        r.source = "导入";
        r.month = "3";
        r.day = "8";
        r.week = "日";
        return r;
    }
    // Returns the [提醒用户] of every list_tx_js row of one reminder number in [ID] order, so tests
    // see duplicates and the order the receivers were written in. The number is quoted with
    // db().literal before it goes into the query.
    std::vector<std::string> receivers_of(const std::string& number) {
        std::vector<std::string> users;
        for (Row row : rows("select * from list_tx_js where [提醒编号]=" + db().literal(number) + " order by [ID]"))
            users.push_back(row["提醒用户"]);
        return users;
    }
};

TEST_F(ReminderTest, StoresTheReminderWithItsOwnNumber) {
    common::create_reminder(db(), reminder("销售订货：DH001"));
    const auto stored = reminders();
    ASSERT_EQ(stored.size(), 1u);
    Row r = stored[0];
    EXPECT_EQ(r["提醒标题"], "销售订货：DH001");
    EXPECT_EQ(r["重要级别"], "重要");
    EXPECT_EQ(r["发起人"], login);
    // Dates are written zero-padded into their date columns.
    EXPECT_EQ(r["发起日期"], "2009-03-07");
    EXPECT_EQ(r["提醒日期"], "2009-03-08");
    EXPECT_EQ(r["提醒时间"], "2009-03-08 09:05:03");
    EXPECT_EQ(r["来源"], "创建");   // whatever source is given
    EXPECT_EQ(r["提醒方式"], "0");
    EXPECT_EQ(r["事务编号"], "XS001");
    EXPECT_EQ(r["提醒说明"], "说明");
    EXPECT_EQ(r["月"], "3");
    EXPECT_EQ(r["日"], "8");
    EXPECT_EQ(r["周"], "日");
    // With no grid, every account except the initiator receives it. Here that leaves only the
    // administrator, because login is the fixture's other account.
    EXPECT_EQ(receivers_of(r["提醒编号"]), std::vector<std::string>{db::administrator_login});
    // create_reminder shows no notice when it is given no message kind, as
    // MessageKindOneShowsTheSavedNotice shows.
    EXPECT_TRUE(prompter_.messages().empty());

    // The number lock of the form was taken by this account.
    const auto form =
        rows("select [当前获取帐号],[获取时间] from setup_biaodan where [表单名称]=" + db().literal("提醒"));
    ASSERT_EQ(form.size(), 1u);
    EXPECT_EQ(form[0].at("当前获取帐号"), login);
    EXPECT_FALSE(form[0].at("获取时间").empty());
}

TEST_F(ReminderTest, ANumberLockedByAnotherTillIsNeverStoredTwice) {
    common::create_reminder(db(), reminder("甲"));   // takes the number lock

    // While this till waits for the lock, another one stores the number the
    // wait then hands back, and advances the serial.
    std::string taken;
    // The callback runs while create_reminder waits on a lock held by another till, and the number
    // it returns is offered to the waiting till. It is given the same database handle the create
    // was called with. Each call counts one retry popup.
    common::set_number_wait_window([&](platform::db::Database& waiting_db, const std::string& form) {
        ++retry_popups_;
        EXPECT_EQ(&waiting_db, &db());
        // Plays the other till: it takes the next number, reserves it, and stores a list_tx row
        // under it before handing it back.
        taken = common::next_document_number(db(), form);
        EXPECT_TRUE(common::reserve_document_number(db(), form));
        insert("list_tx", {{"提醒编号", taken}, {"提醒标题", "别的收银台"}});
        return taken;
    });
    common::create_reminder(db(), reminder("乙"));
    // The wait ran exactly once for the second create.
    EXPECT_EQ(retry_popups_, 1);
    retry_popups_ = 0;

    const auto stored = reminders();
    // Three rows: 甲, the other till's row and 乙.
    ASSERT_EQ(stored.size(), 3u);
    std::vector<std::string> numbers;
    for (Row r : stored) numbers.push_back(r["提醒编号"]);
    EXPECT_EQ(stored[2].at("提醒标题"), "乙");
    // The handed-back number is already stored, so 乙 must get a different one.
    EXPECT_NE(stored[2].at("提醒编号"), taken);
    std::sort(numbers.begin(), numbers.end());
    // After sorting, std::unique returns end only when no two numbers are equal, so all three
    // numbers are distinct.
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(receivers_of(stored[2].at("提醒编号")), std::vector<std::string>{db::administrator_login});
}

TEST_F(ReminderTest, ReceiverGridSkipsTheInitiatorAndKeepsDuplicates) {
    platform::ui::ListModel grid;
    grid.add_column({"*"});
    grid.add_column({"用户"});
    // Column 1 holds the user. Five rows, with login twice and 王五 twice.
    for (const char* user : {login, "王五", login, "赵六", "王五"}) grid.set_cell(grid.add_row(), 1, user);

    common::create_reminder(db(), reminder("甲"), &grid);
    const auto stored = reminders();
    ASSERT_EQ(stored.size(), 1u);
    // Both login rows are dropped. The other rows keep grid order, and the second 王五 stays.
    EXPECT_EQ(receivers_of(stored[0].at("提醒编号")), (std::vector<std::string>{"王五", "赵六", "王五"}));
}

TEST_F(ReminderTest, WithoutAGridEveryOtherAccountInLoginOrder) {
    // Three more accounts, one containing a quote so the receiver query must quote it.
    for (const char* user : {"b用户", "a用户", "c'用户"}) insert("system_password", {{"登陆名", user}});
    common::create_reminder(db(), reminder("甲"));
    const auto stored = reminders();
    ASSERT_EQ(stored.size(), 1u);
    std::vector<std::string> expected;
    // The expected order comes from the database's own ordering of [登陆名], so it follows the
    // database's collation rather than a sort done by the test.
    for (Row row : rows("select [登陆名] from system_password order by [登陆名]"))
        if (row["登陆名"] != login) expected.push_back(row["登陆名"]);
    // Four = the three inserted accounts plus the administrator, with login skipped.
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(receivers_of(stored[0].at("提醒编号")), expected);
}

TEST_F(ReminderTest, MessageKindOneShowsTheSavedNotice) {
    common::create_reminder(db(), reminder("甲"), nullptr, 1);
    // The first create still holds the form's number lock, so without releasing it the second
    // create would wait as in ANumberLockedByAnotherTillIsNeverStoredTwice.
    release_reminder_lock();
    common::create_reminder(db(), reminder("乙"), nullptr, 2);
    const auto shown = prompter_.messages();
    // Kind 1 adds the saved notice; kind 2 adds nothing during a create, so only one message is
    // shown.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "数据记录保存成功！");
    EXPECT_EQ(reminders().size(), 2u);
}

TEST_F(ReminderTest, RecordDoneMessages) {
    // Kind 1 is saved, kind 2 is deleted, and 0 and 3 show nothing.
    const std::pair<int, const char*> cases[] = {
        {1, "数据记录保存成功！"}, {2, "数据记录删除成功！"}, {0, nullptr}, {3, nullptr}};
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(kind);
        // Cleared so that each case sees only its own messages.
        prompter_.clear();
        common::show_record_done_message(kind);
        const auto shown = prompter_.messages();
        if (!text) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].icon, platform::ui::MessageIcon::Information);
    }
}

TEST_F(ReminderTest, QuotesInEveryTextAreStoredUnchanged) {
    // The title carries plain quotes and a backslash-quote.
    common::ReminderRecord r = reminder("O'Neil's \\' 提醒");
    // Text that reads like SQL must be stored as data and leave list_tx intact.
    r.description = "it's '; delete from list_tx; --";
    r.initiator = "张'三";
    common::create_reminder(db(), r);
    const auto stored = reminders();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("提醒标题"), r.title);
    EXPECT_EQ(stored[0].at("提醒说明"), r.description);
    EXPECT_EQ(stored[0].at("发起人"), r.initiator);
    // Both installed accounts differ from this initiator.
    EXPECT_EQ(reminder_receivers().size(), 2u);
}

} // namespace
} // namespace goods_entry_test
