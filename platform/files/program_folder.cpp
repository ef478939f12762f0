/*
 * Resolves the program folder from RETAIL_HOME, or else from the folder of the executable that
 * /proc/self/exe links to, and builds paths and names from it.
 */
#include "platform/files/program_folder.h"

#include <cstdlib>
#include <filesystem>

namespace platform::files {

namespace {

std::filesystem::path executable_path() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

} // namespace

std::string program_folder() {
    const char* home = std::getenv("RETAIL_HOME");
    if (home && *home) return home;
    return executable_path().parent_path().string();
}

std::string program_path(const std::string& relative) {
    std::string folder = program_folder();
    // Leading slashes are dropped, so "/lib/Connect.dat" and "lib/Connect.dat" both give
    // <folder>/lib/Connect.dat; an empty or all-slash argument gives the folder itself.
    std::size_t start = relative.find_first_not_of('/');
    if (start == std::string::npos) return folder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + relative.substr(start);
}

std::string executable_name(bool without_extension) {
    std::filesystem::path exe = executable_path().filename();
    return (without_extension ? exe.stem() : exe).string();
}

} // namespace platform::files
