// The program's steady clock and its pause, as the runtime's tick count and
// Sleep gave them. Code that waits a moment by itself (not on a timer, see
// timer.h) asks program_clock() instead of sleeping the thread, so that tests can
// install a ManualClock that stands still until it is moved and turns every
// pause into a step of its own time, taken at once.
#pragma once

#include <atomic>
#include <chrono>

namespace platform::ui {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // Comes back once `pause` has passed on this clock.
    virtual void sleep_for(std::chrono::milliseconds pause) = 0;
};

// The machine's steady clock; a pause blocks the calling thread.
class SteadyClock : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds pause) override;
};

// Stands still until advanced; a pause advances it and comes back at once.
// Safe to share between threads (two tills in one test).
class ManualClock : public Clock {
public:
    time_point now() const override { return time_point(std::chrono::steady_clock::duration(elapsed_.load())); }
    void sleep_for(std::chrono::milliseconds pause) override { advance(pause); }
    void advance(std::chrono::milliseconds step) { elapsed_ += std::chrono::steady_clock::duration(step).count(); }

private:
    std::atomic<std::chrono::steady_clock::rep> elapsed_{0};
};

// The installed clock (the steady clock when none is).
Clock& program_clock();
// Installs `clock` without taking ownership and hands back the one it
// replaces; nullptr puts the steady clock back.
Clock* set_program_clock(Clock* clock);

// Installs a clock for a scope and puts the previous one back.
class ClockScope {
public:
    explicit ClockScope(Clock& clock) : previous_(set_program_clock(&clock)) {}
    ~ClockScope() { set_program_clock(previous_); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    Clock* previous_;
};

} // namespace platform::ui
