// The document-number retry popup, offscreen, with its timers fired by hand
// (the tests install no Qt timer factory, so make_timer hands out
// ManualTimers).
#include "common/ui/number_retry_popup.h"

#include "modal_driver.h"
#include "platform/db/database.h"
#include "platform/ui/core/timer.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using common::NumberAttempt;
using common::NumberAttemptStatus;
using common::NumberRetry;
using common::NumberRetryPopup;
using platform::ui::ManualTimer;

ManualTimer& manual(platform::ui::Timer& timer) { return dynamic_cast<ManualTimer&>(timer); }

// Attempts answered from a list, in order.
NumberRetry::Attempt scripted(std::deque<NumberAttempt>& answers, int& calls) {
    return [&answers, &calls]() -> NumberAttempt {
        ++calls;
        if (answers.empty()) return {};
        NumberAttempt next = answers.front();
        answers.pop_front();
        return next;
    };
}

TEST(NumberRetryPopup, CountsDownRetriesAfterARefusalAndClosesWithTheNumber) {
    testsupport::qt_app();
    std::deque<NumberAttempt> answers = {
        {NumberAttemptStatus::locked, {}},
        {NumberAttemptStatus::obtained, "TX090307000042"},
    };
    int calls = 0;
    NumberRetryPopup popup(NumberRetry(scripted(answers, calls), 1000));
    popup.show();
    ManualTimer& countdown = manual(popup.countdownTimer());
    ManualTimer& pause = manual(popup.pauseTimer());

    EXPECT_EQ(popup.size(), QSize(394, 72));
    EXPECT_EQ(popup.messageLabel()->objectName(), QStringLiteral("标签1"));
    EXPECT_EQ(popup.countdownLabel()->objectName(), QStringLiteral("标签2"));
    EXPECT_EQ(popup.messageLabel()->text().toStdString(), NumberRetry::waiting_text);
    EXPECT_EQ(popup.countdownLabel()->text(), QStringLiteral("5"));
    EXPECT_TRUE(countdown.active());
    EXPECT_EQ(countdown.interval(), 1000);
    // The countdown stands in the blank gap of the message.
    EXPECT_GT(popup.countdownLabel()->x(), popup.messageLabel()->x());
    EXPECT_LT(popup.countdownLabel()->geometry().right(), popup.messageLabel()->geometry().right());

    for (const char* shown : {"4", "3", "2", "1"}) {
        countdown.fire();
        EXPECT_EQ(popup.countdownLabel()->text(), QString::fromUtf8(shown));
    }
    EXPECT_EQ(calls, 0);
    // The operator cannot close it while it waits.
    EXPECT_FALSE(popup.close());
    popup.reject();
    EXPECT_TRUE(popup.isVisible());

    // At 0 it tries; the lock is still held: the refusal, a blank countdown
    // and a one-second pause without ticks.
    countdown.fire();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(popup.messageLabel()->text().toStdString(), NumberRetry::refused_text);
    EXPECT_TRUE(popup.messageLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(popup.countdownLabel()->text().isEmpty());
    EXPECT_FALSE(countdown.active());
    EXPECT_TRUE(pause.active());
    EXPECT_EQ(pause.interval(), 1000);

    pause.fire();
    EXPECT_FALSE(pause.active());
    EXPECT_TRUE(countdown.active());
    EXPECT_EQ(countdown.interval(), 1000);
    EXPECT_EQ(popup.messageLabel()->text().toStdString(), NumberRetry::retrying_text);
    EXPECT_TRUE(popup.messageLabel()->alignment() & Qt::AlignLeft);
    EXPECT_EQ(popup.countdownLabel()->text(), QStringLiteral("5"));

    for (int i = 0; i < 5; ++i) countdown.fire();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(popup.number(), "TX090307000042");
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.result(), QDialog::Accepted);
    EXPECT_FALSE(countdown.active());
}

TEST(NumberRetryPopup, TheInstalledWindowGivesUpWhenTheDatabaseCannotBeRead) {
    testsupport::qt_app();
    // Without a database every attempt fails; the wait ends with no number
    // instead of holding the operator.
    int ticks = 0;
    testsupport::when_modal<NumberRetryPopup>([&ticks](NumberRetryPopup& popup) {
        EXPECT_EQ(popup.retry().form_name(), "提醒");
        const int interval = popup.retry().interval_ms();
        EXPECT_GE(interval, NumberRetry::min_interval_ms);
        EXPECT_LE(interval, NumberRetry::max_interval_ms);
        while (popup.isVisible() && ticks < 100) {
            ++ticks;
            if (!manual(popup.pauseTimer()).fire()) manual(popup.countdownTimer()).fire();
        }
    });
    platform::db::Database closed;
    EXPECT_EQ(common::run_number_retry_popup(closed, "提醒"), "");
    // Three attempts of five ticks, with a pause after each of the first two.
    EXPECT_EQ(ticks, 3 * 5 + 2);
}

} // namespace
