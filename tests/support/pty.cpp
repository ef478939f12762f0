/*
 * Opens a pseudo-terminal pair in the constructor, holds both ends until destruction, and reads
 * the master end in chunks until enough bytes arrive.
 */
#include "tests/support/pty.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt succeed; on failure the master is
    // closed before throwing.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal");
    }
    slave_path_ = ::ptsname(master_);
    slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        ::close(master_);
        throw std::runtime_error("cannot open " + slave_path_);
    }
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
}

std::string PseudoTerminal::read_bytes(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
        pollfd waiting{master_, POLLIN, 0};
        // The five-second wait restarts for each chunk; a timeout or poll error returns fewer
        // bytes than asked.
        if (::poll(&waiting, 1, 5000) <= 0) break;
        char buffer[256];
        // A chunk may hold more than remains, so the result can exceed count.
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace testsupport
