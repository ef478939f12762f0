// Item types and descriptive items: what each action writes, what it says,
// and the refusals that keep names unique and stored items safe.
#include "common/data_access.h"
#include "common/error_log.h"
#include "db/schema.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/descriptive_items.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"
#include "tests/support/write_faults.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace saleslib;

// Each test gets its own database holding the schema only, and a scripted prompter that records
// every message and answers every question the library asks, so messages can be compared as lists
// of text.
class ItemTypes : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    // A reference into test_db, so it must stay declared after test_db: members are built in
    // declaration order, and test_db has to exist first.
    platform::db::Database& db = test_db.db();
    platform::ui::ScriptedPrompter prompts;
    // Declared after prompts for the same reason. While this scope lives, the library's messages
    // go to prompts, which is why the notices of create_item_type and the others show up in
    // shown().
    platform::ui::PrompterScope scope{prompts};
    const std::string type = "客户描述项目";

    void SetUp() override {
        // fill_test_database returns an error text that is empty on success; an ASSERT in SetUp
        // ends the test before its body runs.
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Schema);
        ASSERT_TRUE(filled.empty()) << filled;
    }
    // Only the texts are kept, so tests compare against the library's message constants whatever
    // the caption or kind.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const auto& m : prompts.shown()) texts.push_back(m.text);
        return texts;
    }
    std::string count(const std::string& table, const std::string& where) { return common::db_count(db, table, where); }
    // The setup_sz row ID of the fixture type's item of this name; rename_type_item takes it
    // together with the old name.
    std::string item_id(const std::string& name) {
        return common::db_read_field_where(
            db, "setup_sz", "ID", common::sql_eq(db, "类型", type) + " and " + common::sql_eq(db, "项目", name));
    }
    // Creates a record's item in xm under index C01. When the save fails, the ASSERT leaves only
    // this helper and the calling test goes on.
    void add_record_item(const std::string& name) {
        ASSERT_TRUE(save_descriptive_item(db, DescriptiveItemMode::create, type, "C01", "", name, "内容"));
    }
};

// item_number writes the date 20090307, then minute 05 and second 03 (the hour 9 does not appear),
// then the count 3 padded to five digits. The true flag puts the letters KHPT in front.
TEST_F(ItemTypes, SpellingCodesAndItemNumbers) {
    EXPECT_EQ(spelling_code("重要程度"), "ZYCD");
    EXPECT_EQ(spelling_code("abc父母住址"), "ABCFMZZ");
    EXPECT_EQ(item_type_name("重要程度"), "重要程度描述项目");
    EXPECT_EQ(item_type_name(type), type);
    const common::DateTime now{2009, 3, 7, 9, 5, 3};
    EXPECT_EQ(item_number("客户描述项目", "普通", 3, true, now), "KHPT20090307050300003");
    EXPECT_EQ(item_number("客户描述项目", "普通", 3, false, now), "20090307050300003");
}

TEST_F(ItemTypes, ANewTypeGetsItsDefaultItemOnceAndNewItemsKeepNamesUnique) {
    // create_item_type appends 描述项目 to the name and gives the new type one 默认项目 row.
    EXPECT_TRUE(create_item_type(db, "重要程度"));
    EXPECT_EQ(count("setup_sz",
                    common::sql_eq(db, "类型", "重要程度描述项目") + " and " + common::sql_eq(db, "项目", "默认项目")),
              "1");
    // The name already ends in 描述项目, so item_type_name leaves it as it is and it names the type
    // just made: refused with type_exists_text.
    EXPECT_FALSE(create_item_type(db, "重要程度描述项目"));
    EXPECT_EQ(shown(), (std::vector<std::string>{saved_text, type_exists_text}));

    prompts.clear();
    // Names must be unique within a type whatever the number: 普通 with number 2 is refused. An
    // empty type is refused with choose_type_text.
    EXPECT_TRUE(add_type_item(db, type, "普通", 1));
    EXPECT_FALSE(add_type_item(db, type, "普通", 2));
    EXPECT_FALSE(add_type_item(db, "", "重要", 2));
    EXPECT_EQ(shown(), (std::vector<std::string>{duplicate_item_text, choose_type_text}));
    // The stored spelling code is the initials of the name, as spelling_code gives them.
    EXPECT_EQ(common::db_read_field_where(db, "setup_sz", "拼音", common::sql_eq(db, "项目", "普通")), "PT");
}

TEST_F(ItemTypes, ARenameCarriesTheStoredItemsAndMayNotTakeAnExistingName) {
    ASSERT_TRUE(add_type_item(db, type, "父母住址", 1));
    ASSERT_TRUE(add_type_item(db, type, "喜爱的明星", 2));
    add_record_item("父母住址");
    prompts.clear();

    // Renaming onto another item's name fails with duplicate_rename_text, and the record in xm
    // keeps the old name.
    EXPECT_FALSE(rename_type_item(db, type, item_id("父母住址"), "父母住址", "喜爱的明星", 3));
    EXPECT_EQ(shown(), (std::vector<std::string>{duplicate_rename_text}));
    EXPECT_EQ(count("xm", common::sql_eq(db, "项目", "父母住址")), "1");

    // A rename moves each xm row of the old name to the new one and leaves no setup_sz row under
    // the old name.
    EXPECT_TRUE(rename_type_item(db, type, item_id("父母住址"), "父母住址", "老家住址", 3));
    EXPECT_EQ(count("xm", common::sql_eq(db, "项目", "老家住址")), "1");
    EXPECT_EQ(count("setup_sz", common::sql_eq(db, "项目", "父母住址")), "0");
}

TEST_F(ItemTypes, DeletingAnItemInUseAsksFirst) {
    ASSERT_TRUE(add_type_item(db, type, "退伍日期", 1));
    add_record_item("退伍日期");
    prompts.clear();
    // Cancel to delete_used_question: nothing is deleted and false comes back. OK deletes the item
    // from both tables.
    prompts.answer_cancel();
    EXPECT_FALSE(delete_type_item(db, type, "退伍日期"));
    EXPECT_EQ(shown(), (std::vector<std::string>{delete_used_question}));
    EXPECT_EQ(count("xm", common::sql_eq(db, "项目", "退伍日期")), "1");

    prompts.answer_ok();
    EXPECT_TRUE(delete_type_item(db, type, "退伍日期"));
    EXPECT_EQ(count("xm", common::sql_eq(db, "项目", "退伍日期")), "0");
    EXPECT_EQ(count("setup_sz", common::sql_eq(db, "项目", "退伍日期")), "0");
}

// A write that fails half-way rolls back, and its SQL-error dialog waits for
// the person only after the rollback, never while the rows stay locked.
TEST_F(ItemTypes, AFailedRenameOrDeleteShowsItsErrorAfterTheRollback) {
    ASSERT_TRUE(add_type_item(db, type, "父母住址", 1));
    add_record_item("父母住址");
    prompts.clear();
    std::vector<bool> open_while_shown;
    // Notes, for each SQL-error dialog shown, whether the database was still inside a transaction
    // at that moment.
    common::set_error_dialog_window(
        [&](const std::string&, const std::string&) { open_while_shown.push_back(db.in_transaction()); });
    // Each action writes one row of each table; the second row fails.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"setup_sz", "xm"})) << db.last_error();
    struct Case {
        const char* what;
        bool asks; // whether to delete an item in use
        std::function<bool()> act;
        // For each SQL-error dialog: whether the transaction was still open
        // (a failed delete is written to the error log only).
        std::vector<bool> dialogs;
    };
    const Case cases[] = {
        {"rename",
         false,
         [&] { return rename_type_item(db, type, item_id("父母住址"), "父母住址", "老家住址", 3); },
         {false}},
        {"delete", true, [&] { return delete_type_item(db, type, "父母住址"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second write of the action fails. After the action the counter is set back to 0,
        // before the tables are counted and before the next case arms it again.
        ASSERT_TRUE(testsupport::fail_write_at(db, 2)) << db.last_error();
        open_while_shown.clear();
        // The delete asks first because a record uses the item; OK lets it go on to the failing
        // write.
        if (c.asks) prompts.answer_ok();
        EXPECT_FALSE(c.act());
        EXPECT_EQ(open_while_shown, c.dialogs);
        // Neither action leaves a transaction open after its failure.
        EXPECT_FALSE(db.in_transaction());
        ASSERT_TRUE(testsupport::fail_write_at(db, 0)) << db.last_error();
        // Nothing of the action stays.
        EXPECT_EQ(count("xm", common::sql_eq(db, "项目", "父母住址")), "1");
        EXPECT_EQ(count("setup_sz", common::sql_eq(db, "项目", "父母住址")), "1");
    }
}

TEST_F(ItemTypes, TheSavedNoticeFollowsOnlyAWriteThatSucceeded) {
    // An empty item name is refused with bad_input_text, which is not a saved notice.
    EXPECT_FALSE(save_descriptive_item(db, DescriptiveItemMode::create, type, "C01", "", "", "x"));
    add_record_item("父母住址");
    add_record_item("父母住址"); // created twice: two rows
    EXPECT_EQ(count("xm", common::sql_eq(db, "索引编号", "C01")), "2");
    const std::string id = common::db_read_field_where(db, "xm", "ID", common::sql_eq(db, "索引编号", "C01"));
    // Edit mode updates the row by its ID, so the count stays at two. The three writes that
    // succeeded give three item_saved_text.
    EXPECT_TRUE(save_descriptive_item(db, DescriptiveItemMode::edit, type, "C01", id, "父母住址", "新内容"));
    EXPECT_EQ(shown(), (std::vector<std::string>{bad_input_text, item_saved_text, item_saved_text, item_saved_text}));

    prompts.clear();
    // Dropping xm makes the next save fail, and no item_saved_text may follow a failed write.
    ASSERT_TRUE(db.execute("drop table xm"));
    EXPECT_FALSE(save_descriptive_item(db, DescriptiveItemMode::create, type, "C01", "", "父母住址", "x"));
    for (const std::string& text : shown()) EXPECT_NE(text, item_saved_text);
}

} // namespace
