// The cash drawer and the customer display. Both are plain byte sinks on a
// serial or parallel port: the drawer opens on its four control codes, a
// pole display shows a line framed by its control codes. The port names the
// till's settings use (COM1-COM6, LPT1-LPT4, any letter case) map to device
// nodes through the settings RETAIL_PORT_COM1 ... RETAIL_PORT_LPT4 (defaults
// /dev/ttyS0-/dev/ttyS5 and /dev/lp0-/dev/lp3); any other name is refused.
//
// Every call opens the port, writes all of its bytes and closes it again, so
// a device that is switched off or unplugged costs one error and nothing
// more. An error comes back as its text for the caller to show; nothing here
// shows a message.
#pragma once

#include <optional>
#include <string>

namespace platform::devices {

// The device node a port name stands for; nullopt for a name that is not one
// of the ten ports.
std::optional<std::string> port_device_path(const std::string& port);

// Writes the bytes a, b, c, d to the port. nullopt on success, else the error.
std::optional<std::string> open_cash_drawer_port(const std::string& port, long long a, long long b, long long c,
                                                 long long d);

// Writes clear, then a, b, c, the text as GBK bytes, and d. With the usual
// codes (12, 27, 81, 65, 13) that is: clear the display, ESC 'Q' 'A' (show on
// the upper line), the text, CR. nullopt on success, else the error.
std::optional<std::string> send_to_customer_display_port(const std::string& text, const std::string& port,
                                                         long long clear, long long a, long long b, long long c,
                                                         long long d);

} // namespace platform::devices
