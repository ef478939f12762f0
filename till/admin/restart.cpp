/*
 * Starts a fresh, unwaited copy of the running executable, using a replaceable starter or
 * posix_spawn by default.
 */
#include "till/admin/restart.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <vector>

extern char** environ;

namespace till {

namespace {

bool spawn_detached(const std::string& path) {
    if (path.empty()) return false;
    // posix_spawn takes non-const argv strings, so the path is copied into a writable,
    // NUL-terminated buffer that serves as both program and argv[0].
    std::vector<char> program(path.begin(), path.end());
    program.push_back('\0');
    char* const arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    return posix_spawn(&child, program.data(), nullptr, nullptr, arguments, environ) == 0;
}

ProgramStarter& starter() {
    static ProgramStarter installed;
    return installed;
}

} // namespace

std::string running_executable_path() {
    char buffer[PATH_MAX];
    // readlink does not NUL-terminate, so the returned length bounds the string; a failure or zero
    // length gives "".
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

void set_program_starter(ProgramStarter replacement) { starter() = std::move(replacement); }

bool start_own_program_again() {
    const std::string path = running_executable_path();
    // An installed non-empty starter wins; otherwise spawn_detached, which refuses an empty path.
    return starter() ? starter()(path) : spawn_detached(path);
}

} // namespace till
