// The start of the till: the module initialisers, the login, then the main
// till window and the event loop.
#pragma once

#include <functional>

namespace till {

// Installs the maker's pickers and the goods pick list (the Qt platform
// must be installed first), then runs the initialisers (a damaged
// lib/systeminfo.dat ends the program there, before the login), then the
// login: nobody signed in answers 0 at once, without a window; otherwise the main till window opens and the
// answer is what `run_event_loop` returns when the program's windows are
// gone. A failed connection or a refused session ends the program inside
// the window's creation.
int start_till(const std::function<int()>& run_event_loop);

} // namespace till
