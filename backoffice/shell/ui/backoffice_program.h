// The start of the back office: the maker's commands and the program's
// hooks, the initialisers, the single-instance check, the login, then the
// main window and the event loop.
#pragma once

#include "backoffice/shell/ui/main_window.h"

#include <functional>

namespace backoffice {

// The two work panels (open purchase and sales order lines) over the main
// window's component; the program installs this as the panel factory.
WorkPanels make_work_panels(QWidget* workbench, platform::db::Database& db);

// Installs the maker's pickers and commands (the Qt platform must be
// installed first), the help opener and the restarter, then takes the road
// of common::start_program: the initialisers; the single-instance check
// (another copy running: its message and exit code 0, before any login);
// the login (nobody signed in: 0 at once); the main window; the event loop,
// whose answer is returned.
int start_backoffice(const std::function<int()>& run_event_loop);

// Starts the running executable anew (by its absolute path), after letting
// the single-instance lock go; false when it could not be started.
bool restart_backoffice();

} // namespace backoffice
