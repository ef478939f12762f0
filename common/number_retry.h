// The wait for a document number while another account holds the form's
// soft lock: the display-free half of the retry popup. The popup owns a
// NumberRetry, calls tick() on every timer tick and resume() one second
// after a refused attempt, and closes once finished() is true, handing back
// number(). Each attempt is numbering's attempt_locked_number, which only
// reports what it found; the waiting and asking again happen here and in
// the window, never in numbering.
#pragma once

#include "common/numbering.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common {

class NumberRetry {
public:
    static constexpr const char* waiting_text = "切勿退出或执行其它操作！  系统将在   秒后再次尝试。";
    static constexpr const char* refused_text = "获取无效，再次尝试！";
    static constexpr const char* retrying_text = "切勿退出或执行其它操作！  系统将在   秒后将再次尝试。";
    static constexpr int countdown_start = 5;
    static constexpr int min_interval_ms = 800;
    static constexpr int max_interval_ms = 1200;
    // The pause between a refused attempt and the next countdown.
    static constexpr int pause_ms = 1000;
    // The wait gives up with no number after this many attempts that found
    // the lock taken, or this many that could not read the database: a lock
    // that never lapses or a database that is gone must not hold the
    // operator in a popup that cannot be closed.
    static constexpr int max_locked_attempts = 10;
    static constexpr int max_failed_attempts = 3;

    using Attempt = std::function<NumberAttempt()>;

    // The popup's own attempts: attempt_locked_number on the given
    // connection for the form; the connection outlives the wait.
    NumberRetry(platform::db::Database& db, std::string form_name);
    // Any attempt (tests script them); the interval is drawn from
    // 800..1200 ms unless one is given.
    explicit NumberRetry(Attempt attempt, std::optional<int> interval_ms = std::nullopt);

    const std::string& form_name() const { return form_name_; }
    // The timer's interval, drawn once for the life of the popup.
    int interval_ms() const { return interval_ms_; }
    // The message label and whether it is centred (left-aligned otherwise).
    const std::string& message() const { return message_; }
    bool message_centred() const { return centred_; }
    // The countdown label: "5" down to "0", blank during the pause.
    const std::string& countdown() const { return countdown_; }
    bool timer_running() const { return timer_running_; }
    // True between a refused attempt and resume().
    bool paused() const { return paused_; }
    // True when an attempt obtained a number or the wait gave up.
    bool finished() const { return finished_; }
    // The obtained number; empty while waiting and when the wait gave up.
    const DocumentNumber& number() const { return number_; }
    int attempts() const { return locked_attempts_ + failed_attempts_; }

    // A tick of the timer: lowers the countdown and at "0" makes an attempt.
    // Ignored while the timer is stopped.
    void tick();
    // The pause after a refused attempt is over: the countdown starts again
    // with the same interval.
    void resume();

private:
    void attempt();

    std::string form_name_;
    Attempt attempt_;
    int interval_ms_ = min_interval_ms;
    std::string message_ = waiting_text;
    bool centred_ = false;
    int count_ = countdown_start;
    std::string countdown_ = "5";
    bool timer_running_ = true;
    bool paused_ = false;
    bool finished_ = false;
    DocumentNumber number_;
    int locked_attempts_ = 0;
    int failed_attempts_ = 0;
};

// Runs the wait without a window: `sleep` is called with the interval
// before every tick and with the pause after a refused attempt. Returns the
// obtained number, empty when the wait gave up.
DocumentNumber run_number_retry(NumberRetry& retry, const std::function<void(int milliseconds)>& sleep);

// The window that asks the person to wait while another account holds the
// form's soft lock (the retry popup): it drives a NumberRetry over the
// connection for the form and returns the number obtained, empty when the
// wait gave up. Programs install it with the other common windows
// (install_common_windows); plain routines and tests run without one.
using NumberWaitWindow = std::function<DocumentNumber(platform::db::Database& db, const std::string& form_name)>;
void set_number_wait_window(NumberWaitWindow window);

// A number requested with the soft lock by a routine that may wait for it:
// one attempt_locked_number, and when another account holds the lock, the
// installed wait window. No number when the attempt failed, when no window
// is installed, when the wait gave up, or for a request made while the
// window already waits (from its own events) rather than a second window.
DocumentNumber wait_for_locked_number(platform::db::Database& db, const std::string& form_name);

} // namespace common
