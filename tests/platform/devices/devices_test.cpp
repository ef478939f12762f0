/*
 * Tests the device port helpers. port_device_path maps COM1-COM6 and LPT1-LPT4, in any letter
 * case, to device nodes unless a RETAIL_PORT_<name> environment setting names another path. The
 * cash drawer and customer display senders write their bytes to that node. Each write test maps a
 * port to a pseudo-terminal's slave side and reads back exactly what arrived. PortSettings clears
 * those settings for each test and restores them afterwards, so mappings already in the
 * environment cannot change the results.
 */
#include "platform/devices/devices.h"
#include "platform/text/text.h"
#include "tests/support/pty.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::devices::open_cash_drawer_port;
using platform::devices::port_device_path;
using platform::devices::send_to_customer_display_port;

// The ten port names whose RETAIL_PORT_ settings are cleared; they span the range port_device_path
// accepts.
const char* const port_names[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "LPT1", "LPT2", "LPT3", "LPT4"};

// Clears the port settings for the test and puts them back afterwards.
class PortSettings {
public:
    // Records for each setting whether it existed at all before unsetting it, so the destructor
    // can tell a missing setting from an empty one.
    PortSettings() {
        for (const char* name : port_names) {
            const std::string key = std::string("RETAIL_PORT_") + name;
            const char* value = std::getenv(key.c_str());
            saved_.push_back({key, value ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(key.c_str());
        }
    }
    // Puts back each saved value and removes settings that were absent before, including any a
    // test added with map.
    ~PortSettings() {
        for (const auto& [key, value] : saved_) {
            if (value) ::setenv(key.c_str(), value->c_str(), 1);
            else ::unsetenv(key.c_str());
        }
    }
    // Environment keys are case-sensitive, so callers pass upper-case names here, while
    // port_device_path itself ignores case when it looks a name up.
    void map(const std::string& port, const std::string& path) {
        ::setenv(("RETAIL_PORT_" + port).c_str(), path.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using testsupport::PseudoTerminal;

// Turns integers into raw bytes, including NULs, e.g. {27, 0} gives a two-byte string.
std::string bytes_of(std::initializer_list<int> codes) {
    std::string bytes;
    for (int code : codes) bytes += static_cast<char>(code);
    return bytes;
}

TEST(DevicePorts, NamesMapToDeviceNodesAndAnythingElseIsRefused) {
    PortSettings settings;
    const std::pair<const char*, const char*> mapped[] = {
        {"COM1", "/dev/ttyS0"}, {"com2", "/dev/ttyS1"}, {"Com6", "/dev/ttyS5"},
        {"LPT1", "/dev/lp0"},   {"lpt4", "/dev/lp3"},
    };
    // COM n maps to /dev/ttyS(n-1) and LPT n to /dev/lp(n-1), e.g. Com6 to /dev/ttyS5, whatever
    // the letter case.
    for (const auto& [port, path] : mapped) EXPECT_EQ(port_device_path(port), std::optional<std::string>(path)) << port;

    // Numbers outside 1-6 or 1-4, trailing spaces, raw paths and other prefixes all give no path.
    for (const char* port : {"", "COM0", "COM7", "LPT5", "COM1 ", "/dev/ttyS0", "USB1", "COM10"})
        EXPECT_EQ(port_device_path(port), std::nullopt) << "'" << port << "'";

    settings.map("COM3", "/dev/ttyUSB0");
    EXPECT_EQ(port_device_path("com3"), std::optional<std::string>("/dev/ttyUSB0"));
}

TEST(DevicePorts, CashDrawerGetsItsFourCodes) {
    PortSettings settings;
    PseudoTerminal pty;
    settings.map("COM1", pty.slave_path());

    // nullopt means the write succeeded; the four codes arrive in argument order and nothing else
    // is sent.
    EXPECT_EQ(open_cash_drawer_port("com1", 27, 0, 60, 255), std::nullopt);
    EXPECT_EQ(pty.read_bytes(4), bytes_of({27, 0, 60, 255}));
}

TEST(DevicePorts, CustomerDisplayGetsClearFramingAndGbkText) {
    PortSettings settings;
    PseudoTerminal pty;
    settings.map("COM2", pty.slave_path());
    const std::string text = "合计:12.50;实收:20.00";
    // The display is sent GBK bytes, not UTF-8, so the expected payload is converted the same way.
    const std::string gbk = platform::text::utf8_to_gbk(text);

    EXPECT_EQ(send_to_customer_display_port(text, "COM2", 12, 27, 81, 65, 13), std::nullopt);
    // Four codes go in front of the text and one after it, so 5 bytes plus the GBK length arrive.
    EXPECT_EQ(pty.read_bytes(5 + gbk.size()), bytes_of({12, 27, 81, 65}) + gbk + bytes_of({13}));
}

TEST(DevicePorts, RefusalsWriteNothingAndSayWhy) {
    PortSettings settings;
    PseudoTerminal pty;
    settings.map("COM1", pty.slave_path());
    settings.map("COM2", "/nonexistent/serial-port");

    struct Case {
        const char* name;
        std::optional<std::string> error;
        const char* mentions;
    };
    // Each error text must name the cause: the out-of-range code, the unknown port, the accepted
    // range for an empty name, or the device path that failed to open.
    const Case cases[] = {
        {"code above 255", open_cash_drawer_port("COM1", 27, 0, 60, 256), "256"},
        {"negative code", open_cash_drawer_port("COM1", -1, 0, 60, 255), "-1"},
        {"display clear code", send_to_customer_display_port("x", "COM1", 300, 27, 81, 65, 13), "300"},
        {"unknown port", open_cash_drawer_port("COM9", 27, 0, 60, 255), "COM9"},
        {"empty port", send_to_customer_display_port("x", "", 12, 27, 81, 65, 13), "COM1-COM6"},
        {"missing device", open_cash_drawer_port("COM2", 27, 0, 60, 255), "/nonexistent/serial-port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.error.has_value());
        EXPECT_NE(c.error->find(c.mentions), std::string::npos) << *c.error;
    }

    // The first bytes the device sees are those of the next good call.
    ASSERT_EQ(open_cash_drawer_port("COM1", 1, 2, 3, 4), std::nullopt);
    // None of the refused calls left bytes on COM1, so the pseudo-terminal yields exactly these
    // four.
    EXPECT_EQ(pty.read_bytes(4), bytes_of({1, 2, 3, 4}));
}

} // namespace
