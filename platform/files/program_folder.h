// The program folder: the executable's folder unless RETAIL_HOME names another.
#pragma once

#include <string>

namespace platform::files {

std::string program_folder();
// A path under the program folder, given with "/" separators ("lib/Connect.dat").
std::string program_path(const std::string& relative);
// The executable's file name without folder (and without extension when asked).
std::string executable_name(bool without_extension = false);

} // namespace platform::files
