/*
 * Forwards each request to the hook held in one function-local static; an empty hook makes its
 * call do nothing.
 */
#include "platform/ui/core/busy_window.h"

namespace platform::ui {

namespace {

BusyWindowHooks& hooks() {
    static BusyWindowHooks installed;
    return installed;
}

} // namespace

void set_busy_window_hooks(BusyWindowHooks installed) { hooks() = std::move(installed); }

void close_busy_window() {
    if (hooks().close) hooks().close();
}

// An empty is_open hook reads as closed.
bool busy_window_open() { return hooks().is_open && hooks().is_open(); }

void set_busy_window_topmost(bool topmost) {
    if (hooks().set_topmost) hooks().set_topmost(topmost);
}

} // namespace platform::ui
