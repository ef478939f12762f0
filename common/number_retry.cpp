/*
 * Runs the wait for a form's soft-locked document number. tick() counts down and, at zero, calls
 * attempt(). attempt() either ends with the number, or counts a locked or failed attempt and
 * pauses until resume() restarts the countdown. run_number_retry drives this loop with sleeps and
 * no window. wait_for_locked_number makes one direct attempt, then hands over to the installed
 * window, which a static open flag keeps to one at a time.
 */
#include "common/number_retry.h"

#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/ui/core/busy_window.h"

#include <chrono>
#include <random>
#include <utility>

namespace common {

namespace {

using platform::db::Database;

// The installed wait window, and whether it is open now.
struct WaitWindow {
    NumberWaitWindow window;
    bool open = false;
};

// A function-local static, so the installed window and its open flag are shared by every caller
// for the whole program.
WaitWindow& wait_window() {
    static WaitWindow state;
    return state;
}

// Seeds from the clock's ticks XORed with random_device, and draws evenly from 800 to 1200 ms
// inclusive.
int draw_interval() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::random_device device;
    std::mt19937 generator(static_cast<std::mt19937::result_type>(ticks) ^ device());
    return std::uniform_int_distribution<int>(NumberRetry::min_interval_ms, NumberRetry::max_interval_ms)(generator);
}

} // namespace

NumberRetry::NumberRetry(Database& db, std::string form_name)
    : form_name_(std::move(form_name)), interval_ms_(draw_interval()) {
    // A connection that is not open cannot be read: the attempt fails.
    attempt_ = [&db, form = form_name_]() -> NumberAttempt {
        if (!db.is_open()) return {};
        return attempt_locked_number(db, form);
    };
}

NumberRetry::NumberRetry(Attempt attempt, std::optional<int> interval_ms)
    : attempt_(std::move(attempt)), interval_ms_(interval_ms ? *interval_ms : draw_interval()) {}

void NumberRetry::tick() {
    if (finished_ || !timer_running_) return;
    // From countdown_start 5, ticks show 4, 3, 2, 1, 0, so the fifth tick makes the attempt.
    --count_;
    countdown_ = std::to_string(count_);
    if (count_ > 0) return;
    attempt();
}

void NumberRetry::attempt() {
    const NumberAttempt result = attempt_ ? attempt_() : NumberAttempt{};
    // An "obtained" result with an empty number counts as a failed attempt.
    if (result.status == NumberAttemptStatus::obtained && !result.number.empty()) {
        number_ = result.number;
        finished_ = true;
        timer_running_ = false;
        return;
    }
    // The counters never reset on resume: the tenth locked or third failed attempt ends the wait
    // with no number.
    if (result.status == NumberAttemptStatus::locked) ++locked_attempts_;
    else ++failed_attempts_;
    // The timer is stopped first, so tick() does nothing during the pause or after giving up.
    timer_running_ = false;
    if (locked_attempts_ >= max_locked_attempts || failed_attempts_ >= max_failed_attempts) {
        finished_ = true;
        number_.clear();
        return;
    }
    message_ = refused_text;
    centred_ = true;
    countdown_.clear();
    paused_ = true;
}

void NumberRetry::resume() {
    if (!paused_ || finished_) return;
    paused_ = false;
    message_ = retrying_text;
    centred_ = false;
    count_ = countdown_start;
    countdown_ = std::to_string(count_);
    timer_running_ = true;
}

DocumentNumber run_number_retry(NumberRetry& retry, const std::function<void(int milliseconds)>& sleep) {
    // Ends: every fifth tick makes an attempt, and the attempts are bounded.
    while (!retry.finished()) {
        if (retry.paused()) {
            sleep(NumberRetry::pause_ms);
            retry.resume();
            continue;
        }
        sleep(retry.interval_ms());
        retry.tick();
    }
    return retry.number();
}

void set_number_wait_window(NumberWaitWindow window) { wait_window().window = std::move(window); }

DocumentNumber wait_for_locked_number(Database& db, const std::string& form_name) {
    set_remembered_database(&db);
    NumberAttempt first = attempt_locked_number(db, form_name);
    // Returns the number when it was obtained, and an empty one when the attempt failed.
    if (first.status != NumberAttemptStatus::locked) return first.number;

    WaitWindow& state = wait_window();
    if (state.open || !state.window) return {};
    state.open = true;
    // Clears the open flag on every way out of this function, exceptions included.
    struct Closed {
        WaitWindow& state;
        ~Closed() { state.open = false; }
    } closed{state};

    if (platform::ui::busy_window_open()) platform::ui::set_busy_window_topmost(false);
    // A copy: the window may install another while it runs.
    const NumberWaitWindow window = state.window;
    return window(db, form_name);
}

} // namespace common
