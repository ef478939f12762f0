// A pseudo-terminal standing in for a device's serial port: the device
// writes to the slave side, the test reads what arrived from the master
// side. The slave is held open in raw mode so that no byte is translated.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slave_path() const { return slave_path_; }

    // Reads until `count` bytes have arrived (or the device stays silent
    // for five seconds).
    std::string read_bytes(std::size_t count);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

} // namespace testsupport
