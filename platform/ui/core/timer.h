// A repeating timer as windows use them (the till's clock, the session
// heartbeat, the number-retry countdown). Code makes its timers through
// make_timer(); a Qt program installs the Qt factory (install_qt_platform),
// tests install one that hands out ManualTimers and fire them by hand.
#pragma once

#include <functional>
#include <memory>

namespace platform::ui {

class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts with this interval in milliseconds.
    virtual void start(int interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual int interval() const = 0;

    // Runs on every tick.
    void set_handler(std::function<void()> handler) { handler_ = std::move(handler); }

protected:
    void tick() {
        // A copy: the handler may replace itself or stop the timer.
        auto handler = handler_;
        if (handler) handler();
    }

private:
    std::function<void()> handler_;
};

// Ticks only when fire() is called.
class ManualTimer : public Timer {
public:
    void start(int interval_ms) override {
        interval_ = interval_ms;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    int interval() const override { return interval_; }
    // One tick, when the timer is running; true when it ticked.
    bool fire() {
        if (!active_) return false;
        tick();
        return true;
    }

private:
    int interval_ = 0;
    bool active_ = false;
};

using TimerFactory = std::function<std::unique_ptr<Timer>()>;

// A new timer from the installed factory (ManualTimer when none is).
std::unique_ptr<Timer> make_timer();
// Hands back the factory it replaces; an empty factory puts the default back.
TimerFactory set_timer_factory(TimerFactory factory);

} // namespace platform::ui
