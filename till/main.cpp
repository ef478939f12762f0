// tillora: the point-of-sale program.
#include "common/ui/program_main.h"
#include "till/returns/ui/return_windows.h"
#include "till/start/ui/till_program.h"

// Installs the return windows before start_till runs the login and opens the main till window.
int main(int argc, char** argv) {
    return common::run_qt_program(argc, argv, "tillora", [](const common::EventLoop& run_event_loop) {
        till::install_return_windows();
        return till::start_till(run_event_loop);
    });
}
