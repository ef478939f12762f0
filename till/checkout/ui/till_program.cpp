/*
 * Starts the till: runs the shared initialisers, then the login that opens the main till window,
 * then the event loop.
 */
#include "till/checkout/ui/till_program.h"

#include "common/program.h"
#include "till/checkout/ui/main_till_window.h"

namespace till {

int start_till(const std::function<int()>& run_event_loop) {
    common::run_till_initialisers();
    // A login result of 0 ends the program with 0, and the event loop never runs.
    if (common::login_and_open_main_window([] { open_main_till_window(); }) == 0) return 0;
    return run_event_loop();
}

} // namespace till
