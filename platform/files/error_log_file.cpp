/*
 * Creates, appends to and reads a tab-separated error log kept in GBK. Each record is escaped and
 * written as one line with a single write under an exclusive flock. A read accepts the file only
 * when the header and every line parse, so it returns all records or none.
 */
#include "platform/files/error_log_file.h"

#include "platform/files/whole_file.h"
#include "platform/text/text.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace platform::files {

// On disk (GBK): a header line, then one line per record with its three
// fields separated by tabs. Backslash, tab, CR and LF inside a field are
// escaped (\\ \t \r \n) at the byte level, so any message survives and a
// record cut short (no final LF) shows as damage.
namespace {

constexpr std::string_view kHeader = "RETAIL-ERRORLOG 1 login\tdatetime\tmessage\n";

// Escaping runs on the GBK bytes after conversion, so a GBK trail byte equal to a backslash is
// escaped too and survives unescape.
std::string escape(std::string_view utf8) {
    std::string out;
    for (char c : text::utf8_to_gbk(utf8)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A lone trailing backslash, or a backslash before any letter other than t, r or n, marks
        // the field as damaged.
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: return std::nullopt;
        }
    }
    return text::gbk_to_utf8(out);
}

// Uses a single write call: a short write counts as failure, so another appender can never
// interleave with a record.
bool write_all(int fd, std::string_view bytes) {
    ssize_t n;
    do n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes.size());
}

} // namespace

bool create_error_log(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write_all(fd, kHeader);
    return ::close(fd) == 0 && ok;
}

bool append_error_log(const std::string& path, const ErrorLogRecord& record) {
    // Without O_CREAT, a missing log makes the append fail.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    std::string line =
        escape(record.login_name) + '\t' + escape(record.date_time) + '\t' + escape(record.message) + '\n';
    bool ok = ::flock(fd, LOCK_EX) == 0 && write_all(fd, line);
    ::close(fd); // releases the lock
    return ok;
}

bool read_error_log(const std::string& path, std::vector<ErrorLogRecord>& records) {
    records.clear();
    std::optional<std::string> file = read_whole_file(path);
    if (!file || file->compare(0, kHeader.size(), kHeader) != 0) return false;
    std::string_view rest = std::string_view(*file).substr(kHeader.size());
    std::vector<ErrorLogRecord> read;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        // A last line without LF is a cut-short record, and it fails the whole read.
        if (end == std::string_view::npos) return false;
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        std::size_t t1 = line.find('\t');
        std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        // For the line li, tab, tab, x: t1 is 2 and t2 is 3, which gives login "li", an empty
        // date-time and message "x".
        if (t2 == std::string_view::npos || line.find('\t', t2 + 1) != std::string_view::npos) return false;
        auto login = unescape(line.substr(0, t1));
        auto when = unescape(line.substr(t1 + 1, t2 - t1 - 1));
        auto message = unescape(line.substr(t2 + 1));
        if (!login || !when || !message) return false;
        read.push_back({std::move(*login), std::move(*when), std::move(*message)});
    }
    // records is filled only here, so any failure leaves it empty.
    records = std::move(read);
    return true;
}

} // namespace platform::files
