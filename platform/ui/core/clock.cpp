/*
 * Keeps the installed clock in an atomic pointer, so installing and reading need no lock; when
 * none is installed, one static SteadyClock answers.
 */
#include "platform/ui/core/clock.h"

#include <thread>

namespace platform::ui {

namespace {

SteadyClock& steady_clock() {
    static SteadyClock clock;
    return clock;
}

std::atomic<Clock*>& installed_clock() {
    static std::atomic<Clock*> clock{nullptr};
    return clock;
}

} // namespace

void SteadyClock::sleep_for(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

Clock& program_clock() {
    Clock* installed = installed_clock().load();
    return installed ? *installed : steady_clock();
}

// exchange stores the new pointer and returns the old one in a single atomic step.
Clock* set_program_clock(Clock* clock) { return installed_clock().exchange(clock); }

} // namespace platform::ui
