// The pick-list settings command 调用设置: the items of one type added,
// renamed and deleted with their names kept unique, and its window driven
// offscreen as the sales windows open it.
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/maker/setup_items.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_prompter.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/support/prepared_content.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"
#include "tests/support/view_probe.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace platform::maker;
using platform::ui::PictureButton;

// Each test gets a fresh test database filled from the schema content, a Qt application and the
// 调用设置 command registered anew. Messages and inputs go to the scripted prompter that `scope_`
// installs.
class SetupItems : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qt_app();
        // fill_test_database returns an error text that is empty on success, so a failed fill
        // stops SetUp and prints why.
        const std::string filled = testsupport::fill_test_database(tdb_, testsupport::Content::Schema);
        ASSERT_TRUE(filled.empty()) << filled;
        register_setup_items_command();
    }
    // Replaces the handler that SetUp registered with an empty one, so the command does not carry
    // over into another test.
    void TearDown() override { platform::ui::register_picker("调用设置", {}); }

    platform::db::Database& db() { return tdb_.db(); }
    // Gives the names in the order setup_items returns them, which is the order the tests expect
    // items to be listed in.
    std::vector<std::string> names(const std::string& type) {
        std::vector<std::string> out;
        for (const SetupItem& item : setup_items(db(), type)) out.push_back(item.name);
        return out;
    }
    // Collects only the texts of messages, in the order they were shown. Text inputs and questions
    // are read through prompts_.shown() instead.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : prompts_.messages()) out.push_back(m.text);
        return out;
    }

    testsupport::TestDatabase tdb_;
    platform::ui::QtPrompter qt_;
    // Answers every prompt from the queue that the test fills with answer_text and answer_ok.
    platform::ui::ScriptedPrompter prompts_;
    // Declared after prompts_ because it refers to it, so it is built after prompts_ and destroyed
    // before it.
    platform::ui::PrompterScope scope_{prompts_};
};

TEST_F(SetupItems, NamesStayUniqueWithinTheirTypeAndQuotesStayText) {
    EXPECT_TRUE(add_setup_item(db(), "付款方式", "现金"));
    // The surrounding spaces are trimmed, so the stored name is 支票'户, and the quote is kept as
    // part of the name.
    EXPECT_TRUE(add_setup_item(db(), "付款方式", " 支票'户 "));
    EXPECT_TRUE(add_setup_item(db(), "销售组", "现金"));   // another type may have it
    EXPECT_FALSE(add_setup_item(db(), "付款方式", "现金"));
    // A name that is only spaces is refused, and the message check at the end shows it adds no
    // exists message.
    EXPECT_FALSE(add_setup_item(db(), "付款方式", "  "));
    EXPECT_EQ(names("付款方式"), (std::vector<std::string>{"现金", "支票'户"}));

    const std::vector<SetupItem> items = setup_items(db(), "付款方式");
    EXPECT_FALSE(rename_setup_item(db(), "付款方式", items[1].id, "现金"));
    EXPECT_TRUE(rename_setup_item(db(), "付款方式", items[1].id, "支票"));
    // Renaming an item to the name it already has is not taken as a clash with itself.
    EXPECT_TRUE(rename_setup_item(db(), "付款方式", items[1].id, "支票")); // its own name
    // An id of another type is not renamed through this type.
    const std::int64_t other = setup_items(db(), "销售组")[0].id;
    // Only the other type's row is checked, so the result of this call is left unchecked.
    rename_setup_item(db(), "付款方式", other, "改了");
    EXPECT_EQ(names("销售组"), (std::vector<std::string>{"现金"}));
    EXPECT_TRUE(delete_setup_item(db(), items[0].id));
    EXPECT_EQ(names("付款方式"), (std::vector<std::string>{"支票"}));
    // The duplicate add and the clashing rename each show the exists text once; the blank add
    // shows none.
    EXPECT_EQ(messages(), (std::vector<std::string>{setup_item_exists_text, setup_item_exists_text}));
}

TEST_F(SetupItems, TheWindowShowsTheItemsAndAddsRenamesAndDeletes) {
    ASSERT_TRUE(add_setup_item(db(), "销售组", "一组"));
    ASSERT_TRUE(add_setup_item(db(), "销售组", "二组"));
    ASSERT_TRUE(add_setup_item(db(), "付款方式", "现金"));
    // The handle is the text the command takes as its first argument to find this connection. It
    // is withdrawn once the window has closed.
    const std::string handle = platform::db::publish_connection(db());

    std::vector<std::string> seen;
    QString title;
    double contrast = 0;
    // Answers are used in order: the first add gets 三组, the second add gets 一组 (refused as a
    // duplicate), the rename gets 第二组, and the delete question gets OK.
    prompts_.answer_text("三组").answer_text("一组").answer_text("第二组").answer_ok();
    // The handler is set up before qt_.pick opens the window and runs while the window is modal;
    // pick returns only after 关闭按钮 closes it.
    testsupport::when_modal<SetupItemsWindow>([&](SetupItemsWindow& window) {
        // Lets queued events run so the list is filled before its rows are read.
        QApplication::processEvents();
        title = window.titleLabel()->text();
        platform::ui::ListView* list = window.list();
        auto shown = [&] {
            std::vector<std::string> cells;
            for (int row = 0; row < testsupport::shown_rows(list); ++row)
                cells.push_back(testsupport::shown_cell(list, row, "项目"));
            return cells;
        };
        seen = shown();
        // Measured before any click, on the add button's caption.
        contrast = testsupport::caption_contrast(window.findChild<PictureButton*>(QStringLiteral("新增按钮")));
        auto click = [&](const char* name) { window.findChild<PictureButton*>(QString::fromUtf8(name))->click(); };
        click("新增按钮"); // 三组
        EXPECT_EQ(shown(), (std::vector<std::string>{"一组", "二组", "三组"}));
        click("新增按钮"); // 一组 again: refused
        EXPECT_EQ(shown(), (std::vector<std::string>{"一组", "二组", "三组"}));
        // Row 1 is 二组 in the shown order, so this rename turns 二组 into 第二组.
        list->list().set_current_row(1);
        click("修改按钮"); // 二组 -> 第二组
        // Row 0 is 一组, which the OK answer then deletes.
        list->list().set_current_row(0);
        click("删除按钮"); // asked, OK
        EXPECT_EQ(shown(), (std::vector<std::string>{"第二组", "三组"}));
        click("关闭按钮");
    });
    EXPECT_EQ(qt_.pick("调用设置", {handle, "销售组", ""}), "");
    platform::db::withdraw_connection(handle);

    EXPECT_EQ(title, QStringLiteral("销售组设置"));
    EXPECT_EQ(seen, (std::vector<std::string>{"一组", "二组"}));
    EXPECT_GE(contrast, testsupport::readable_contrast);
    EXPECT_EQ(names("销售组"), (std::vector<std::string>{"第二组", "三组"}));
    EXPECT_EQ(names("付款方式"), (std::vector<std::string>{"现金"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{setup_item_exists_text}));
    // The order is: input 三组, input 一组, the refusal, the rename input, the delete question. Index
    // 3 is therefore the rename input, which opens holding the current name.
    ASSERT_GE(prompts_.shown().size(), 5u); // three inputs, the refusal, the question
    EXPECT_EQ(prompts_.shown()[3].initial, "二组");
    EXPECT_EQ(prompts_.pending(), 0u);
}

TEST_F(SetupItems, AHandleThatNamesNoConnectionOpensNoWindow) {
    testsupport::ModalGuard guard;
    // 987654 was never published, so it names no connection. The command shows one error and
    // returns empty without opening a window.
    EXPECT_EQ(qt_.pick("调用设置", {"987654", "销售组", ""}), "");
    EXPECT_FALSE(guard.opened());
    ASSERT_EQ(prompts_.messages().size(), 1u);
    EXPECT_EQ(prompts_.messages()[0].icon, platform::ui::MessageIcon::Error);
}

} // namespace
