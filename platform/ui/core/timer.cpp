/*
 * Keeps one process-wide timer factory in a function-local static. make_timer calls the factory
 * when one is set and otherwise returns a ManualTimer. set_timer_factory swaps in a new factory
 * and hands back the old one.
 */
#include "platform/ui/core/timer.h"

namespace platform::ui {

namespace {

TimerFactory& installed_factory() {
    static TimerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<Timer> make_timer() {
    if (installed_factory()) return installed_factory()();
    return std::make_unique<ManualTimer>();
}

TimerFactory set_timer_factory(TimerFactory factory) {
    TimerFactory previous = std::move(installed_factory());
    installed_factory() = std::move(factory);
    return previous;
}

} // namespace platform::ui
