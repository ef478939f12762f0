#include "common/number_retry.h"

#include "common/messages.h"
#include "platform/db/database.h"

#include <chrono>
#include <random>
#include <utility>

namespace common {

namespace {

using platform::db::Database;

int draw_interval() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::random_device device;
    std::mt19937 generator(static_cast<std::mt19937::result_type>(ticks) ^ device());
    return std::uniform_int_distribution<int>(NumberRetry::min_interval_ms, NumberRetry::max_interval_ms)(generator);
}

} // namespace

NumberRetry::NumberRetry(std::string form_name) : form_name_(std::move(form_name)), interval_ms_(draw_interval()) {
    attempt_ = [form = form_name_]() -> NumberAttempt {
        Database* db = remembered_database();
        if (!db) return {};
        return attempt_locked_number(*db, form);
    };
}

NumberRetry::NumberRetry(Attempt attempt, std::optional<int> interval_ms)
    : attempt_(std::move(attempt)), interval_ms_(interval_ms ? *interval_ms : draw_interval()) {}

void NumberRetry::tick() {
    if (finished_ || !timer_running_) return;
    --count_;
    countdown_ = std::to_string(count_);
    if (count_ > 0) return;
    attempt();
}

void NumberRetry::attempt() {
    const NumberAttempt result = attempt_ ? attempt_() : NumberAttempt{};
    if (result.status == NumberAttemptStatus::obtained && !result.number.empty()) {
        number_ = result.number;
        finished_ = true;
        timer_running_ = false;
        return;
    }
    if (result.status == NumberAttemptStatus::locked) ++locked_attempts_;
    else ++failed_attempts_;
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

} // namespace common
