// The end-program command. It never returns to its caller: the installed
// handler ends the process (the default one flushes the standard streams
// and exits; the Qt half installs one that also leaves the event loop).
// Tests install a handler that throws ProgramEnded, so a fatal path can be
// followed to its end. (An exception must not cross a running Qt event
// loop: window tests call the handler that ends the program directly.)
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace platform::ui {

// Exit codes: a stop the user asked for, and a fatal stop (damaged data
// file, failed connection, refused session).
inline constexpr int exit_user_stop = 0;
inline constexpr int exit_fatal = 1;

struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(int code);
    int code;
};

// Must not return; if it does, end_program exits the process itself.
using EndProgramHandler = std::function<void(int exit_code)>;

[[noreturn]] void end_program(int exit_code);

// Installs a handler and hands back the one it replaces; an empty handler
// puts the default back.
EndProgramHandler set_end_program_handler(EndProgramHandler handler);

// For tests: while it lives, end_program throws ProgramEnded{code}.
class EndProgramThrows {
public:
    EndProgramThrows();
    ~EndProgramThrows();
    EndProgramThrows(const EndProgramThrows&) = delete;
    EndProgramThrows& operator=(const EndProgramThrows&) = delete;
private:
    EndProgramHandler previous_;
};

} // namespace platform::ui
