/*
 * Checks how a document number is put together from a group, a prefix, chosen date parts and a
 * zero-padded serial. It also checks how NumberRetry, the countdown state of the retry popup,
 * decides when to call its attempt function. The retry tests drive that state by hand with tick
 * and resume, answering attempts from a scripted queue and counting the calls. run_number_retry is
 * given a sleep function that only records its argument, so the whole wait sequence is checked as
 * a list without real time passing.
 */
#include "common/number_retry.h"
#include "common/numbering.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using common::DateTime;
using common::NumberAttempt;
using common::NumberAttemptStatus;
using common::NumberRetry;

// ---- composition ---------------------------------------------------------------

struct CompositionCase {
    // year, month and day choose which two-digit date parts follow the prefix, and digits is the
    // width the serial is zero-padded to; a longer serial is kept whole.
    const char* what;
    std::string group, prefix;
    bool year, month, day;
    std::string serial;
    int digits;
    DateTime date;
    std::string expected;
};

TEST(ComposeDocumentNumber, FollowsTheFormRule) {
    const DateTime march7{2009, 3, 7, 9, 5, 3};
    const DateTime november23{2009, 11, 23, 0, 0, 0};
    // Worked case: XS, then 09, 03 and 07 from march7, then 42 padded to six digits gives
    // XS090307000042. A group gets one . appended unless it already ends in one, and . alone
    // counts as no group.
    const std::vector<CompositionCase> cases = {
        {"all date parts", "", "XS", true, true, true, "42", 6, march7, "XS090307000042"},
        {"month left out", "", "XS", true, false, true, "42", 6, march7, "XS0907000042"},
        {"group without point", "A1", "XS", true, true, true, "42", 6, march7, "A1.XS090307000042"},
        {"group with point", "A1.", "XS", true, true, true, "42", 6, march7, "A1.XS090307000042"},
        {"point alone is no group", ".", "XS", true, true, true, "42", 6, march7, "XS090307000042"},
        {"longer serial kept whole", "", "XS", false, false, false, "123", 2, march7, "XS123"},
        {"empty serial padded", "", "", false, false, false, "", 6, march7, "000000"},
        {"no width", "", "XS", false, false, false, "7", 0, march7, "XS7"},
        {"two-digit month and day", "", "DH", true, true, true, "5", 3, november23, "DH091123005"},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            common::compose_document_number(c.group, c.prefix, c.year, c.month, c.day, c.serial, c.digits, c.date),
            c.expected);
    }
}

// ---- the retry popup's state machine ---------------------------------------------

// Attempts answered from a script; counts the calls.
struct ScriptedAttempts {
    std::deque<NumberAttempt> answers;
    int calls = 0;
    // Once the script runs out, each further call answers locked. The lambda keeps `this`, so the
    // script must outlive the NumberRetry holding it.
    NumberRetry::Attempt attempt() {
        return [this] {
            ++calls;
            if (answers.empty()) return NumberAttempt{NumberAttemptStatus::locked, {}};
            NumberAttempt next = answers.front();
            answers.pop_front();
            return next;
        };
    }
};

const NumberAttempt locked{NumberAttemptStatus::locked, {}};
const NumberAttempt failed{NumberAttemptStatus::failed, {}};
NumberAttempt obtained(const std::string& number) { return {NumberAttemptStatus::obtained, number}; }

// With a 1000 ms interval the countdown shows 5 and drops by one per tick, and the attempt is
// called only on the fifth tick, the one that shows 0.
TEST(NumberRetry, CountsDownFromFiveAndAttemptsAtZero) {
    ScriptedAttempts script{{obtained("TX000001")}};
    NumberRetry retry(script.attempt(), 1000);

    EXPECT_EQ(retry.message(), "切勿退出或执行其它操作！  系统将在   秒后再次尝试。");
    EXPECT_FALSE(retry.message_centred());
    EXPECT_EQ(retry.countdown(), "5");
    EXPECT_TRUE(retry.timer_running());
    EXPECT_TRUE(retry.number().empty());

    for (const char* shown : {"4", "3", "2", "1"}) {
        retry.tick();
        EXPECT_EQ(retry.countdown(), shown);
        EXPECT_EQ(script.calls, 0);
    }
    retry.tick();
    EXPECT_EQ(retry.countdown(), "0");
    EXPECT_EQ(script.calls, 1);
    EXPECT_TRUE(retry.finished());
    EXPECT_FALSE(retry.timer_running());
    EXPECT_EQ(retry.number(), "TX000001");

    // A finished popup makes no more attempts.
    for (int i = 0; i < 10; ++i) retry.tick();
    EXPECT_EQ(script.calls, 1);
}

// After a locked answer the retry pauses, with its timer stopped, a blank countdown and a centred
// message. resume restarts at 5 with the same drawn interval and a waiting text whose wording
// differs from the first one.
TEST(NumberRetry, RefusedAttemptPausesThenCountsDownAgainWithTheSameInterval) {
    ScriptedAttempts script{{locked, obtained("TX000002")}};
    NumberRetry retry(script.attempt());
    const int interval = retry.interval_ms();
    EXPECT_GE(interval, 800);
    EXPECT_LE(interval, 1200);

    for (int i = 0; i < 5; ++i) retry.tick();
    EXPECT_EQ(script.calls, 1);
    EXPECT_FALSE(retry.finished());
    EXPECT_TRUE(retry.paused());
    EXPECT_FALSE(retry.timer_running());
    EXPECT_EQ(retry.message(), "获取无效，再次尝试！");
    EXPECT_TRUE(retry.message_centred());
    EXPECT_EQ(retry.countdown(), "");

    // Ticks of a stopped timer change nothing.
    retry.tick();
    EXPECT_EQ(retry.countdown(), "");
    EXPECT_EQ(script.calls, 1);

    retry.resume();
    EXPECT_FALSE(retry.paused());
    EXPECT_TRUE(retry.timer_running());
    EXPECT_EQ(retry.message(), "切勿退出或执行其它操作！  系统将在   秒后将再次尝试。");
    EXPECT_FALSE(retry.message_centred());
    EXPECT_EQ(retry.countdown(), "5");
    EXPECT_EQ(retry.interval_ms(), interval);

    for (int i = 0; i < 4; ++i) retry.tick();
    EXPECT_EQ(script.calls, 1);
    retry.tick();
    EXPECT_TRUE(retry.finished());
    EXPECT_EQ(retry.number(), "TX000002");
}

// The constructor without an interval draws one in 800 to 1200 ms; two hundred draws check the
// range, each with an attempt that is never called.
TEST(NumberRetry, IntervalIsDrawnWithinItsRange) {
    for (int i = 0; i < 200; ++i) {
        NumberRetry retry(NumberRetry::Attempt([] { return NumberAttempt{}; }));
        ASSERT_GE(retry.interval_ms(), 800);
        ASSERT_LE(retry.interval_ms(), 1200);
    }
}

// The sleeps of a run without a window, in order.
struct RecordedSleeps {
    std::vector<int> sleeps;
    std::function<void(int)> sleep() {
        return [this](int ms) { sleeps.push_back(ms); };
    }
};

// There are five sleeps of the interval per attempt, with one pause_ms sleep between attempts:
// interval 900 and 3 attempts give 5×900, pause, 5×900, pause, 5×900, which is 17 entries.
std::vector<int> expected_sleeps(int interval, int attempts) {
    std::vector<int> out;
    for (int a = 0; a < attempts; ++a) {
        if (a > 0) out.push_back(NumberRetry::pause_ms);
        for (int t = 0; t < 5; ++t) out.push_back(interval);
    }
    return out;
}

// Locked and failed answers are both retried, and the third call obtains TX000003, which
// run_number_retry returns.
TEST(RunNumberRetry, WaitsBetweenAttemptsUntilOneObtainsTheNumber) {
    ScriptedAttempts script{{locked, failed, obtained("TX000003")}};
    NumberRetry retry(script.attempt(), 900);
    RecordedSleeps recorded;
    EXPECT_EQ(common::run_number_retry(retry, recorded.sleep()), "TX000003");
    EXPECT_EQ(script.calls, 3);
    EXPECT_EQ(recorded.sleeps, expected_sleeps(900, 3));
}

TEST(RunNumberRetry, GivesUpWithNoNumberAfterBoundedAttempts) {
    struct Case {
        const char* what;
        NumberAttempt answer;
        int attempts;
    };
    // Locked answers give up after max_locked_attempts and failed ones after max_failed_attempts,
    // while obtained with an empty number is counted like failed; each script holds 100 copies of
    // its answer.
    const std::vector<Case> cases = {
        {"lock never lapses", locked, NumberRetry::max_locked_attempts},
        {"database gone", failed, NumberRetry::max_failed_attempts},
        {"obtained without a number", obtained(""), NumberRetry::max_failed_attempts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAttempts script{std::deque<NumberAttempt>(100, c.answer)};
        NumberRetry retry(script.attempt(), 1000);
        RecordedSleeps recorded;
        EXPECT_EQ(common::run_number_retry(retry, recorded.sleep()), "");
        EXPECT_TRUE(retry.finished());
        EXPECT_EQ(script.calls, c.attempts);
        EXPECT_EQ(recorded.sleeps, expected_sleeps(1000, c.attempts));
    }
}

} // namespace
