// Program-wide state of the common services: the module initialisers every
// deliverable runs first (they keep the program title of the message boxes,
// common/message_title.h), and the start of the till.
#pragma once

#include "common/message_title.h"

#include <functional>
#include <string>

namespace common {

// The module initialisers. Kind R reads lib/systeminfo.dat and keeps its
// field 1 as the title (a damaged file ends the program with SYSTEMO /
// SYSTEMR); kind N does nothing.
void init_module_titles();
void init_module_titles_quote();
void init_module_stub();
void init_module_stub_hooked();
// The till's eighteen initialisers in their fixed order.
void run_till_initialisers();

// The login command of the login library: blocks until the login is over,
// writes lib/userinfo.dat for the operator who signed in, returns 0 when
// nobody signed in. The program installs its dialog; tests script it.
using LoginCommand = std::function<int(int& main_connection_address)>;
void set_login_command(LoginCommand command);
int call_login(int& main_connection_address);

// The integer handed to the login command before the main window exists;
// the main window's creation overwrites it with the ConnectionHandle.
int& main_connection_address();

// The start subroutine: the login, then the main window (through
// `open_main_window`, which the program supplies). Returns 0 when nobody
// signed in, 1 when the main window was opened.
int login_and_open_main_window(const std::function<void()>& open_main_window);

// The start road every program takes: its initialisers (a damaged
// lib/systeminfo.dat ends the program there), then what must hold before
// anybody is asked to sign in (the back office's single-instance check; it
// ends the program itself when it fails), then the login and the main
// window, then the event loop. Nobody signed in answers 0 at once, without
// a window; otherwise the answer is what `run_event_loop` returns.
struct ProgramStart {
    std::function<void()> run_initialisers;
    std::function<void()> before_login;
    std::function<void()> open_main_window;
};
int start_program(const ProgramStart& start, const std::function<int()>& run_event_loop);

} // namespace common
