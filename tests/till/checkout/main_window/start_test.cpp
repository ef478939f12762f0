// The start of the till through its start routine: the initialisers, the
// login and the main window's creation, with each way the start can end.
#include "common/connection.h"
#include "common/schema.h"
#include "tests/support/other_schema_version.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/start/ui/till_program.h"
#include "till_folder.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using platform::ui::ProgramEnded;

class TillStart : public tilltest::TillFolder {
protected:
    int loop_runs = 0;
    till::MainTillWindow* window_in_loop = nullptr;

    // The event loop: it sees the window the start opened and ends at once.
    int run_loop() {
        ++loop_runs;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<till::MainTillWindow*>(widget)) window_in_loop = window;
        return 0;
    }

    // Runs the start routine; the exit code it ended with (end-program or
    // its own answer).
    int start() {
        try {
            return till::start_till([this] { return run_loop(); });
        } catch (const ProgramEnded& ended) {
            return 1000 + ended.code;
        }
    }

    static int main_windows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<till::MainTillWindow*>(widget)) ++count;
        return count;
    }
};

TEST_F(TillStart, WithoutTheSystemInfoFileTheTillEndsBeforeTheLogin) {
    // An empty program folder: no lib/systeminfo.dat.
    EXPECT_EQ(start(), 1000 + platform::ui::exit_fatal);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"系统关键文件错误，请与技术人员联系！错误代码：SYSTEMO"}));
    EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
    EXPECT_EQ(login_calls, 0);
    EXPECT_EQ(loop_runs, 0);
    EXPECT_EQ(main_windows(), 0);
}

TEST_F(TillStart, NobodySigningInEndsWithZeroAndNoWindow) {
    install();
    login_result = 0;
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(login_calls, 1);
    EXPECT_EQ(loop_runs, 0);
    EXPECT_EQ(main_windows(), 0);
    EXPECT_TRUE(prompts.shown().empty());
    // The initialisers kept the program title for the untyped boxes.
    EXPECT_EQ(common::module_message_title(), "零售通");
}

TEST_F(TillStart, ARefusedConnectionEndsTheTillWithItsMessage) {
    install();
    // The settings name a database that cannot be reached.
    common::ConnectionFieldUpdate broken;
    if (testsupport::is_server()) broken.password = test_db.password + "-wrong";
    else broken.database = "DRIVER={SQLite3};Database=" + folder + "/no-such-folder/shop.db";
    common::update_connection_file(broken);

    EXPECT_EQ(start(), 1000 + platform::ui::exit_fatal);
    EXPECT_EQ(login_calls, 1);
    ASSERT_EQ(shown_messages(), (std::vector<std::string>{"连接数据库服务器失败，请与管理员联系！main"}));
    EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
    EXPECT_EQ(loop_runs, 0);
    EXPECT_EQ(main_windows(), 0);
}

TEST_F(TillStart, ASignedInCashierGetsTheMainWindowAndTheEventLoop) {
    install();
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(login_calls, 1);
    EXPECT_EQ(loop_runs, 1);
    ASSERT_NE(window_in_loop, nullptr);
    EXPECT_TRUE(window_in_loop->isVisible());
    EXPECT_TRUE(window_in_loop->isMaximized());
    // What the login wrote into the integer is overwritten by the handle.
    EXPECT_NE(common::main_connection_address(), login_scribble);
    EXPECT_EQ(std::to_string(common::main_connection_address()), window_in_loop->connectionHandle());
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(TillStart, ALockedAccountIsStoppedAfterTheFirstSaleWasPrepared) {
    install();
    ASSERT_TRUE(
        db.execute("update system_password set [帐号状态]='锁定' where [登陆名]=" + db.literal(db::cashier_login)));
    EXPECT_EQ(start(), 1000 + platform::ui::exit_fatal);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"对不起，您的帐号已被锁定，谢谢！"}));
    EXPECT_EQ(loop_runs, 0);
    EXPECT_EQ(main_windows(), 0);
}

// A database whose tables are of another version than the till's: the
// till says what to do and stops before the main window, so nothing is
// posted into tables it does not know.
TEST_F(TillStart, TablesOfAnotherVersionStopTheTillWithWhatToDo) {
    install();
    for (const testsupport::OtherSchemaVersion& c : testsupport::other_schema_versions()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::store_schema_version(db, c)) << db.last_error();
        prompts.clear();
        EXPECT_EQ(start(), 1000 + platform::ui::exit_fatal);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.said});
        EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
        EXPECT_EQ(loop_runs, 0);
        EXPECT_EQ(main_windows(), 0);
    }
}

} // namespace
