/*
 * Holds the installed end-program handler in a function-local static. When the handler is empty or
 * returns, end_program falls back to flushing the streams and exiting. EndProgramThrows installs a
 * throwing handler for its lifetime.
 */
#include "platform/ui/core/end_program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform::ui {

namespace {

[[noreturn]] void default_end(int exit_code) {
    std::cout.flush();
    std::cerr.flush();
    // fflush(nullptr) flushes every open C output stream, including output written with printf.
    std::fflush(nullptr);
    std::exit(exit_code);
}

EndProgramHandler& installed_handler() {
    static EndProgramHandler handler;
    return handler;
}

} // namespace

ProgramEnded::ProgramEnded(int exit_code)
    : std::runtime_error("the program ended with exit code " + std::to_string(exit_code)), code(exit_code) {}

void end_program(int exit_code) {
    // A copy: the handler may install another while it runs.
    const EndProgramHandler handler = installed_handler();
    if (handler) handler(exit_code);
    default_end(exit_code);
}

EndProgramHandler set_end_program_handler(EndProgramHandler handler) {
    EndProgramHandler previous = std::move(installed_handler());
    installed_handler() = std::move(handler);
    return previous;
}

// The replaced handler is kept so the destructor restores it, even when it was empty.
EndProgramThrows::EndProgramThrows() : previous_(set_end_program_handler([](int code) { throw ProgramEnded(code); })) {}

EndProgramThrows::~EndProgramThrows() { set_end_program_handler(std::move(previous_)); }

} // namespace platform::ui
