#include "common/program.h"

#include "common/data_files.h"

#include <utility>

namespace common {

namespace {

LoginCommand& login_slot() {
    static LoginCommand command;
    return command;
}

} // namespace

// Kind R: the module keeps field 1 of the system-info record as its title.
void init_module_titles() { set_module_message_title(read_system_info()); }

// Kind R as well; this module's messages also take the constant quote
// character, which is the same for every module.
void init_module_titles_quote() {
    std::string quote;
    SystemInfoOutputs outputs;
    outputs.quote = &quote;
    set_module_message_title(read_system_info(outputs));
}

// Kind N: the module keeps nothing.
void init_module_stub() {}
void init_module_stub_hooked() {}

void run_till_initialisers() {
    // R R N N R R R N N R R R N R R R R N. Every R reads the same file, so
    // the first one that meets a damaged file ends the program there.
    using Initialiser = void (*)();
    static constexpr Initialiser order[] = {
        init_module_titles,       init_module_titles_quote, init_module_stub,         init_module_stub_hooked,
        init_module_titles,       init_module_titles,       init_module_titles_quote, init_module_stub,
        init_module_stub,         init_module_titles,       init_module_titles,       init_module_titles_quote,
        init_module_stub_hooked,  init_module_titles,       init_module_titles,       init_module_titles,
        init_module_titles_quote, init_module_stub,
    };
    for (Initialiser initialise : order) initialise();
}

void set_login_command(LoginCommand command) { login_slot() = std::move(command); }

int call_login(int& main_connection_address) {
    const LoginCommand& command = login_slot();
    // Without a login nobody can sign in.
    if (!command) return 0;
    return command(main_connection_address);
}

int& main_connection_address() {
    static int address = 0;
    return address;
}

int login_and_open_main_window(const std::function<void()>& open_main_window) {
    if (call_login(main_connection_address()) == 0) return 0;
    if (open_main_window) open_main_window();
    return 1;
}

int start_program(const ProgramStart& start, const std::function<int()>& run_event_loop) {
    if (start.run_initialisers) start.run_initialisers();
    if (start.before_login) start.before_login();
    if (login_and_open_main_window(start.open_main_window) == 0) return 0;
    return run_event_loop ? run_event_loop() : 0;
}

} // namespace common
