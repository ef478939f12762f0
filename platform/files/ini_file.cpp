#include "platform/files/ini_file.h"

#include "platform/files/whole_file.h"
#include "platform/text/text.h"

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

using text::iequals;
using text::trim;
using Lines = std::vector<std::string>;

// The file's lines in UTF-8 (CR LF or LF endings); nullopt when it cannot be read.
std::optional<Lines> load(const std::string& path) {
    std::optional<std::string> bytes = read_whole_file(path);
    if (!bytes) return std::nullopt;
    std::string utf8 = text::gbk_to_utf8(*bytes);
    Lines lines;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = utf8.find('\n', at);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// "[name]" gives name; nullopt for any other line.
std::optional<std::string> section_of(const std::string& line) {
    std::string t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    return trim(t.substr(1, t.find(']') == std::string::npos ? std::string::npos : t.find(']') - 1));
}

// "key = value" gives key and value, blanks trimmed; nullopt for sections,
// comments and lines without '='.
std::optional<std::pair<std::string, std::string>> entry_of(const std::string& line) {
    std::string t = trim(line);
    std::size_t eq = t.find('=');
    if (t.empty() || t.front() == ';' || t.front() == '[' || eq == std::string::npos) return std::nullopt;
    return std::pair{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// [begin, end) of the first section called `section`: the header line and
// the lines up to the next header. begin == lines.size() when there is none.
std::pair<std::size_t, std::size_t> find_section(const Lines& lines, const std::string& section) {
    std::size_t begin = 0;
    while (begin < lines.size()) {
        std::optional<std::string> name = section_of(lines[begin]);
        if (name && iequals(*name, trim(section))) break;
        ++begin;
    }
    std::size_t end = begin < lines.size() ? begin + 1 : begin;
    while (end < lines.size() && !section_of(lines[end])) ++end;
    return {begin, end};
}

std::optional<std::size_t> find_key(const Lines& lines, std::pair<std::size_t, std::size_t> range,
                                    const std::string& key) {
    for (std::size_t i = range.first + 1; i < range.second; ++i) {
        auto entry = entry_of(lines[i]);
        if (entry && iequals(entry->first, trim(key))) return i;
    }
    return std::nullopt;
}

// Holds an exclusive lock on "<path>.lock" for one read-change-write.
class WriteLock {
public:
    explicit WriteLock(const std::string& path)
        : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Under the lock: loads the file (empty when missing), lets `change` edit the
// lines, and writes them back in GBK with CR LF when `change` says so.
template <typename Change> bool rewrite(const std::string& path, Change change) {
    WriteLock lock(path);
    if (!lock.held()) return false;
    struct stat st{};
    bool exists = ::stat(path.c_str(), &st) == 0;
    Lines lines;
    if (exists) {
        std::optional<Lines> loaded = load(path);
        if (!loaded) return false;
        lines = std::move(*loaded);
    }
    if (!change(lines)) return true;
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return replace_file(path, text::utf8_to_gbk(out), exists ? (st.st_mode & 07777) : 0644);
}

} // namespace

std::string ini_read(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& default_value) {
    std::optional<Lines> lines = load(path);
    if (!lines) return default_value;
    auto range = find_section(*lines, section);
    std::optional<std::size_t> at = find_key(*lines, range, key);
    return at ? entry_of((*lines)[*at])->second : default_value;
}

bool ini_write(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
    return rewrite(path, [&](Lines& lines) {
        std::string line = trim(key) + "=" + value;
        auto range = find_section(lines, section);
        if (range.first == lines.size()) {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + trim(section) + "]");
            lines.push_back(line);
        } else if (std::optional<std::size_t> at = find_key(lines, range, key)) {
            lines[*at] = entry_of(lines[*at])->first + "=" + value; // keeps the key as written
        } else {
            std::size_t end = range.second;
            while (end > range.first + 1 && trim(lines[end - 1]).empty()) --end;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), line);
        }
        return true;
    });
}

bool ini_delete_key(const std::string& path, const std::string& section, const std::string& key) {
    return rewrite(path, [&](Lines& lines) {
        std::optional<std::size_t> at = find_key(lines, find_section(lines, section), key);
        if (at) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
        return at.has_value();
    });
}

bool ini_delete_section(const std::string& path, const std::string& section) {
    return rewrite(path, [&](Lines& lines) {
        auto range = find_section(lines, section);
        if (range.first == lines.size()) return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range.first),
                    lines.begin() + static_cast<std::ptrdiff_t>(range.second));
        return true;
    });
}

std::vector<std::string> ini_sections(const std::string& path) {
    std::vector<std::string> sections;
    if (std::optional<Lines> lines = load(path))
        for (const std::string& line : *lines)
            if (auto name = section_of(line)) sections.push_back(*name);
    return sections;
}

std::vector<std::string> ini_keys(const std::string& path, const std::string& section) {
    std::vector<std::string> keys;
    std::optional<Lines> lines = load(path);
    if (!lines) return keys;
    auto range = find_section(*lines, section);
    for (std::size_t i = range.first + 1; i < range.second; ++i)
        if (auto entry = entry_of((*lines)[i])) keys.push_back(entry->first);
    return keys;
}

} // namespace platform::files
