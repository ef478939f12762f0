/*
 * Sends raw control bytes and GBK text to a till device on a named serial or parallel port. The
 * port name is resolved to a device node and every code is checked to fit in one byte.
 * write_to_port then opens the node without blocking, writes until every byte is out, polls while
 * the device buffer is full, and closes the node. Each failure comes back as error text.
 */
#include "platform/devices/devices.h"

#include "platform/text/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace platform::devices {

namespace {

struct PortDefault {
    const char* name;
    const char* device;
};

// Only these ten names are accepted; port_device_path matches them without regard to letter case.
constexpr PortDefault port_defaults[] = {
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"COM3", "/dev/ttyS2"}, {"COM4", "/dev/ttyS3"},
    {"COM5", "/dev/ttyS4"}, {"COM6", "/dev/ttyS5"}, {"LPT1", "/dev/lp0"},   {"LPT2", "/dev/lp1"},
    {"LPT3", "/dev/lp2"},   {"LPT4", "/dev/lp3"},
};

// A full device buffer is waited for this long before the write gives up,
// so an unplugged printer-port drawer cannot hang the till.
constexpr int write_wait_ms = 2000;

std::optional<std::string> check_codes(const std::vector<long long>& codes) {
    // The first code outside 0-255 is named in the error, and then nothing is written.
    for (long long code : codes)
        if (code < 0 || code > 255) return "设备控制码[" + std::to_string(code) + "]超出0-255的范围！";
    return std::nullopt;
}

std::string system_error(int error) { return std::strerror(error); }

std::optional<std::string> write_to_port(const std::string& port, const std::string& bytes) {
    const std::optional<std::string> path = port_device_path(port);
    if (!path) return "设备端口[" + port + "]无效，只能是COM1-COM6或LPT1-LPT4！";

    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging on a device that never becomes ready. The loop
        // retries only after a signal interrupts the call.
        fd = ::open(path->c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return "无法打开设备端口[" + port + "]（" + *path + "）：" + system_error(errno);

    std::optional<std::string> error;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A timeout or a failed poll ends the write with the no-response error; the bytes written
        // before it stay sent.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, write_wait_ms);
            if (ready > 0 && (waiting.revents & POLLOUT)) continue;
            if (ready < 0 && errno == EINTR) continue;
            error = "设备端口[" + port + "]没有响应！";
            break;
        }
        // A write that returns 0 sets no errno, so that case is reported as EIO.
        error = "写入设备端口[" + port + "]失败：" + system_error(n < 0 ? errno : EIO);
        break;
    }
    // A close failure is reported only when the writes succeeded, and an interrupted close is not
    // treated as a failure.
    if (::close(fd) != 0 && !error && errno != EINTR) error = "写入设备端口[" + port + "]失败：" + system_error(errno);
    return error;
}

} // namespace

std::optional<std::string> port_device_path(const std::string& port) {
    for (const PortDefault& entry : port_defaults) {
        if (!platform::text::iequals(port, entry.name)) continue;
        const std::string setting = std::string("RETAIL_PORT_") + entry.name;
        // A non-empty RETAIL_PORT_ setting overrides the default node. For example, "com2" with
        // that setting unset or empty gives /dev/ttyS1.
        if (const char* value = std::getenv(setting.c_str()); value && *value) return std::string(value);
        return std::string(entry.device);
    }
    return std::nullopt;
}

std::optional<std::string> open_cash_drawer_port(const std::string& port, long long a, long long b, long long c,
                                                 long long d) {
    if (auto error = check_codes({a, b, c, d})) return error;
    const std::string bytes{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
    return write_to_port(port, bytes);
}

std::optional<std::string> send_to_customer_display_port(const std::string& text, const std::string& port,
                                                         long long clear, long long a, long long b, long long c,
                                                         long long d) {
    if (auto error = check_codes({clear, a, b, c, d})) return error;
    std::string bytes{static_cast<char>(clear), static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
    bytes += platform::text::utf8_to_gbk(text);
    bytes += static_cast<char>(d);
    return write_to_port(port, bytes);
}

} // namespace platform::devices
