// Starting a fresh copy of the running program, as the shift hand-over does
// before it ends the till. The copy is the running executable by its
// absolute path (never a name looked up in PATH or the current folder),
// without arguments, and is not waited for.
#pragma once

#include <functional>
#include <string>

namespace till {

// The absolute path of the running executable; "" when it cannot be read.
std::string running_executable_path();

// Starts the program at `path`; false when it could not be started.
using ProgramStarter = std::function<bool(const std::string& path)>;
// Installs the starter (tests install one that records the path); an empty
// one puts the default back.
void set_program_starter(ProgramStarter starter);
// Starts the running executable again through the installed starter.
bool start_own_program_again();

} // namespace till
