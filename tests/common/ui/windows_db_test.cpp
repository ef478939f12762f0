// The windows that routines without a display open: the SQL-error dialog
// after a failed insert, and the retry popup while a form's number lock is
// held by another account.
#include "common/documents/reminders.h"
#include "common/ui/common_windows.h"
#include "common/ui/error_dialog.h"
#include "common/ui/number_retry_popup.h"

#include "modal_driver.h"
#include "platform/ui/core/timer.h"
#include "program_home.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace common_windows_test {
namespace {

using common::NumberRetry;
using common::NumberRetryPopup;

TEST_F(ProgramHome, AFailedInsertOpensTheErrorDialogWithItsStatement) {
    common::install_common_windows();
    std::string message, statement;
    bool tall_shows_statement = false;
    testsupport::when_modal<common::ErrorDialog>([&](common::ErrorDialog& dialog) {
        message = dialog.messageBox()->toPlainText().toStdString();
        statement = dialog.statementBox()->toPlainText().toStdString();
        dialog.detailsButton()->click();
        tall_shows_statement = dialog.statementBox()->height() > 0;
        dialog.okButton()->click();
    });
    const bool stored =
        common::db_insert(db(), "no_such_table", common::sql_values(db(), "no_such_table", {{"名称", "o'neil"}}));
    EXPECT_FALSE(stored);
    EXPECT_EQ(message, "系统在执行存储中遇到了一个问题导致无法继续，请联系相关技术人员。");
    EXPECT_EQ(statement, common::last_statement());
    EXPECT_NE(statement.find("insert into [no_such_table]"), std::string::npos) << statement;
    EXPECT_TRUE(tall_shows_statement);
    EXPECT_EQ(common::remembered_database(), &db());
}

class NumberLockTest : public ProgramHome {
protected:
    void SetUp() override {
        ProgramHome::SetUp();
        if (HasFatalFailure()) return;
        // The built-in account: no numbering group.
        write_user("varentis");
        ASSERT_TRUE(common::db_insert(
            db(), "setup_biaodan",
            common::sql_values(
                db(), "setup_biaodan",
                {{"表单名称", "提醒"}, {"码头", "TX"}, {"流水位数", "4"}, {"流水", "7"}, {"当前获取帐号", "li"}})));
        stamp_lock_now();
    }

    // Another account took a number just now.
    void stamp_lock_now() {
        const std::string now = db().server_time();
        ASSERT_FALSE(now.empty());
        stamp_lock(now);
    }
    void stamp_lock(const std::string& when) {
        ASSERT_TRUE(common::db_update(db(), "setup_biaodan",
                                      common::sql_assign(db(), "setup_biaodan", {{"获取时间", when}}),
                                      common::sql_eq(db(), "表单名称", "提醒")));
    }
};

platform::ui::ManualTimer& manual(platform::ui::Timer& timer) {
    return dynamic_cast<platform::ui::ManualTimer&>(timer);
}

TEST_F(NumberLockTest, ThePopupWaitsForTheLockAndClosesWithTheNumber) {
    common::install_common_windows();
    std::vector<std::string> seen;
    testsupport::when_modal<NumberRetryPopup>([&](NumberRetryPopup& popup) {
        platform::ui::ManualTimer& countdown = manual(popup.countdownTimer());
        seen.push_back(popup.countdownLabel()->text().toStdString());
        for (int i = 0; i < 4; ++i) countdown.fire();
        seen.push_back(popup.countdownLabel()->text().toStdString());
        // Still held when the countdown reaches 0: refused, and a pause.
        stamp_lock_now();
        countdown.fire();
        seen.push_back(popup.messageLabel()->text().toStdString());
        EXPECT_TRUE(popup.isVisible());
        // The lock lapses; the next round takes it.
        stamp_lock("2009-03-07 09:05:03");
        manual(popup.pauseTimer()).fire();
        seen.push_back(popup.messageLabel()->text().toStdString());
        for (int i = 0; i < 5 && popup.isVisible(); ++i) countdown.fire();
        EXPECT_FALSE(popup.isVisible());
    });

    EXPECT_EQ(common::wait_for_locked_number(db(), "提醒"), "TX0007");
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "1", NumberRetry::refused_text, NumberRetry::retrying_text}));
    // The attempt that obtained the number took the lock for this account.
    EXPECT_EQ(common::db_read_field_eq(db(), "setup_biaodan", "当前获取帐号", "表单名称", "提醒"), "varentis");
    EXPECT_NE(common::db_read_field_eq(db(), "setup_biaodan", "获取时间", "表单名称", "提醒"), "2009-03-07 09:05:03");
}

// The program's own caller of a locked number: a reminder raised while
// another account holds the lock waits in the same popup and is stored
// under the number once the lock lapses.
TEST_F(NumberLockTest, AReminderWaitsInThePopupAndIsStoredUnderItsNumber) {
    common::install_common_windows();
    int popups = 0;
    testsupport::when_modal<NumberRetryPopup>([&](NumberRetryPopup& popup) {
        ++popups;
        stamp_lock("2009-03-07 09:05:03");
        for (int i = 0; i < 5 && popup.isVisible(); ++i) manual(popup.countdownTimer()).fire();
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(popup.number(), "TX0007");
    });
    common::ReminderRecord reminder;
    reminder.title = "库存警戒：A001";
    reminder.initiator = "varentis";
    EXPECT_TRUE(common::create_reminder(db(), reminder));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(common::db_read_field_eq(db(), "list_tx", "提醒标题", "提醒编号", "TX0007"), "库存警戒：A001");
}

} // namespace
} // namespace common_windows_test
