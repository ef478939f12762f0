/*
 * Tests the message helpers, the start-up sequence, the error log and the SQL-error dialog.
 * MessagesTest fixes the module message title and replaces the busy-popup hooks, so every close is
 * recorded together with the number of boxes the prompter had shown at that moment. That count
 * shows whether the popup closed before a box appeared. The start-up and log tests rely on the
 * data files that ProgramFolderTest's helpers write into lib. A missing system-info or
 * current-user file there ends the call through expect_fatal.
 */
#include "services_fixture.h"

#include "common/datetime.h"
#include "platform/files/error_log_file.h"

namespace services_test {
namespace {

using platform::ui::MessageIcon;

// Fixture for the message helpers. Its title is the caption that untyped messages get, and its
// busy-popup hooks record every close.
class MessagesTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        common::set_module_message_title("零售管理系统");
        platform::ui::BusyWindowHooks hooks;
        // Record how many boxes had been shown when the popup was closed, so
        // a test can tell that it closed before the box appeared.
        hooks.close = [this] { busy_closed_at_.push_back(prompter_.shown().size()); };
        // The popup always reports itself open, so every helper that closes it does call close.
        hooks.is_open = [] { return true; };
        hooks.set_topmost = [](bool) {};
        platform::ui::set_busy_window_hooks(hooks);
    }
    std::vector<std::size_t> busy_closed_at_;
};

// One row of the icon table: whether the call is typed, the type passed, and the icon and caption
// expected.
struct IconCase {
    bool typed;
    int type;
    MessageIcon icon;
    const char* caption; // nullptr: the program title
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << (c.typed ? "typed" : "untyped") << " type " << c.type; }

class MessageIconTest : public MessagesTest, public ::testing::WithParamInterface<IconCase> {};

// Untyped calls always get the information icon and the program title, whatever the type. Typed
// calls get warning for 1 and error for 2, and information with its own caption for any other
// value, including 5 and -1.
TEST_P(MessageIconTest, IconAndCaptionFollowTheTypeOnlyWhenTyped) {
    const IconCase& c = GetParam();
    common::show_message("库存不足", c.type, c.typed);
    const auto& shown = only_message();
    EXPECT_EQ(shown.text, "库存不足");
    EXPECT_EQ(shown.icon, c.icon);
    EXPECT_EQ(shown.caption, c.caption ? c.caption : "零售管理系统");
    EXPECT_TRUE(shown.topmost);
    // {0} means exactly one close, and it happened while no box had yet been shown.
    EXPECT_EQ(busy_closed_at_, std::vector<std::size_t>{0}) << "the busy popup closes before the box shows";
}

INSTANTIATE_TEST_SUITE_P(Table, MessageIconTest,
                         ::testing::Values(IconCase{false, 0, MessageIcon::Information, nullptr},
                                           IconCase{false, 1, MessageIcon::Information, nullptr},
                                           IconCase{false, 2, MessageIcon::Information, nullptr},
                                           IconCase{true, 0, MessageIcon::Information, "提示"},
                                           IconCase{true, 1, MessageIcon::Warning, "警告"},
                                           IconCase{true, 2, MessageIcon::Error, "错误"},
                                           IconCase{true, 5, MessageIcon::Information, "提示"},
                                           IconCase{true, -1, MessageIcon::Information, "提示"}));

TEST_F(MessagesTest, TheModuleMessageIsTheTypedBoxButNotOnTop) {
    // Of the two calls, the empty text shows no box but still closes the popup, giving two closes
    // and one message.
    common::show_module_message("导出失败！", common::message_error, true);
    common::show_module_message("", common::message_error, true);
    const auto& shown = only_message();
    EXPECT_EQ(shown.caption, "错误");
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_FALSE(shown.topmost);
    EXPECT_EQ(busy_closed_at_.size(), 2u);
}

TEST_F(MessagesTest, TheSavedNoticeSaysWhatWasDone) {
    // Of the four types only two produce a box, a save notice followed by a delete notice.
    for (int type : {0, 1, 2, 3}) common::show_saved_notice(type);
    ASSERT_EQ(prompter_.shown().size(), 2u);
    EXPECT_EQ(prompter_.shown()[0].text, "数据记录保存成功！");
    EXPECT_EQ(prompter_.shown()[1].text, "数据记录删除成功！");
    for (const auto& shown : prompter_.shown()) {
        EXPECT_EQ(shown.caption, "提示");
        EXPECT_EQ(shown.icon, MessageIcon::Information);
    }
}

TEST_F(MessagesTest, EmptyTextShowsNothingButClosesTheBusyPopup) {
    common::show_message("", common::message_error, true);
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_EQ(busy_closed_at_.size(), 1u);
}

TEST_F(MessagesTest, ConfirmAsksWithTheProgramTitleAndRemembersTheComponent) {
    platform::db::Database component;
    // Answers are queued in order: the first confirm gets OK and returns true, the second gets
    // Cancel and returns false.
    prompter_.answer_ok().answer_cancel();
    EXPECT_TRUE(common::confirm_ok_cancel(&component, "删除这一行吗？"));
    EXPECT_FALSE(common::confirm_ok_cancel(&component, "删除这一行吗？"));
    ASSERT_EQ(prompter_.shown().size(), 2u);
    const auto& asked = prompter_.shown()[0];
    EXPECT_EQ(asked.kind, platform::ui::PromptKind::OkCancel);
    EXPECT_EQ(asked.text, "删除这一行吗？");
    EXPECT_EQ(asked.caption, "零售管理系统");
    EXPECT_EQ(common::remembered_database(), &component);
}

TEST_F(MessagesTest, FatalMessageEndsWithExitCodeOne) {
    expect_fatal([] { common::fatal_message("出错了"); }, "出错了");
}

// ---- start-up -------------------------------------------------------------

class StartupTest : public ProgramFolderTest {};

TEST_F(StartupTest, InitialisersKeepFieldOneAsTheTitleOfUntypedMessages) {
    write_system("零售管理系统");
    // Reads the system-info file and keeps its field 1 as the module message title.
    common::run_till_initialisers();
    EXPECT_EQ(common::module_message_title(), "零售管理系统");
    common::show_message("欢迎", common::message_error, false);
    EXPECT_EQ(only_message().caption, "零售管理系统");
}

TEST_F(StartupTest, MissingSystemInfoEndsBeforeTheLoginIsOffered) {
    bool login_called = false;
    common::set_login_command([&](int&) {
        login_called = true;
        return 1;
    });
    // With no system-info file written, start-up ends with SYSTEMO before
    // login_and_open_main_window runs, so the login command never runs.
    expect_fatal(
        [] {
            common::run_till_initialisers();
            common::login_and_open_main_window([] {});
        },
        "系统关键文件错误，请与技术人员联系！错误代码：SYSTEMO");
    EXPECT_FALSE(login_called);
}

TEST_F(StartupTest, LoginResultDecidesWhetherTheMainWindowOpens) {
    for (int login_result : {0, 1, 7}) {
        bool opened = false;
        int seen_address = -1;
        // Reset on each pass so the value the login sees is 42 and not the 99 written on the
        // previous pass.
        common::main_connection_address() = 42;
        common::set_login_command([&](int& address) {
            seen_address = address;
            address = 99; // whatever the login writes there is never used
            return login_result;
        });
        const int result = common::login_and_open_main_window([&] { opened = true; });
        EXPECT_EQ(seen_address, 42) << "the login gets the program's integer by reference";
        // Login returning 0 gives 0 and no window. Any other value, here 1 or 7, gives 1 and opens
        // the main window.
        EXPECT_EQ(result, login_result == 0 ? 0 : 1) << login_result;
        EXPECT_EQ(opened, login_result != 0) << login_result;
    }
    EXPECT_TRUE(prompter_.shown().empty()) << "a refused login shows nothing";
}

TEST_F(StartupTest, WithoutALoginNobodySignsIn) {
    bool opened = false;
    // No login command is installed in this test: the result is 0 and the window stays closed.
    EXPECT_EQ(common::login_and_open_main_window([&] { opened = true; }), 0);
    EXPECT_FALSE(opened);
}

// ---- error log and SQL-error dialog -----------------------------------------

class ErrorLogTest : public ProgramFolderTest {};

// Each call appends one record: the login name from the current-user file, the local time and the
// message. The time must lie between the two readings of now_local.
TEST_F(ErrorLogTest, AppendsLoginNameLocalTimeAndMessage) {
    ASSERT_TRUE(platform::files::create_error_log(lib("errorlog.dat")));
    write_user("zhang");
    const common::DateTime before = common::now_local();
    common::log_error("对数据表商品改记录时操作错误！改数据记录");
    common::log_error("第二条");
    const common::DateTime after = common::now_local();

    std::vector<platform::files::ErrorLogRecord> records;
    ASSERT_TRUE(platform::files::read_error_log(lib("errorlog.dat"), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].login_name, "zhang");
    EXPECT_EQ(records[0].message, "对数据表商品改记录时操作错误！改数据记录");
    EXPECT_EQ(records[1].message, "第二条");
    const auto written = common::parse_datetime(records[0].date_time);
    ASSERT_TRUE(written.has_value()) << records[0].date_time;
    EXPECT_GE(common::seconds_between(before, *written), 0);
    EXPECT_GE(common::seconds_between(*written, after), 0);
    EXPECT_TRUE(prompter_.shown().empty());
}

// Without a log file the call returns quietly and never creates it. No current-user file is
// written here, and none is read.
TEST_F(ErrorLogTest, MissingLogIsSilentAndNeverCreated) {
    // Not even the current-user file is needed when there is no log.
    common::log_error("对数据表商品保存数据记录时操作错误！保存数据");
    EXPECT_FALSE(std::filesystem::exists(lib("errorlog.dat")));
    EXPECT_TRUE(prompter_.shown().empty());
}

// Once a log exists the login name is required, so a missing current-user file ends the program
// with USERO.
TEST_F(ErrorLogTest, LogWithoutCurrentUserEndsWithUsero) {
    ASSERT_TRUE(platform::files::create_error_log(lib("errorlog.dat")));
    expect_fatal([] { common::log_error("x"); }, "系统关键文件错误，请与技术人员联系！错误代码：USERO");
}

TEST_F(ErrorLogTest, DialogGetsMessageAndStatementAndRemembersTheComponent) {
    std::vector<std::pair<std::string, std::string>> opened;
    common::set_error_dialog_window([&](const std::string& m, const std::string& s) { opened.emplace_back(m, s); });
    platform::db::Database component;

    // An empty message returns before anything else, so the component is not remembered either.
    common::show_error_dialog("", "update x", &component);
    EXPECT_TRUE(opened.empty()) << "an empty message opens nothing";
    EXPECT_EQ(common::remembered_database(), nullptr);

    common::show_error_dialog("系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。",
                              "update [商品] set [名称]='a' where [ID]=1;", &component);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。");
    EXPECT_EQ(opened[0].second, "update [商品] set [名称]='a' where [ID]=1;");
    EXPECT_EQ(common::remembered_database(), &component);

    // Without a component the remembered one stays.
    common::show_error_dialog("再一次", "", nullptr);
    EXPECT_EQ(common::remembered_database(), &component);
    EXPECT_TRUE(prompter_.shown().empty());
}

TEST_F(ErrorLogTest, WithoutADialogWindowTheMessageIsShownAsAnError) {
    // With no dialog window installed, only the message is shown, in a typed error box; the
    // statement is not shown.
    common::show_error_dialog("系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。", "delete ...");
    const auto& shown = only_message();
    EXPECT_EQ(shown.text, "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。");
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_EQ(shown.caption, "错误");
}

} // namespace
} // namespace services_test
