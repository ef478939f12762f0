#include "platform/files/ini_file.h"

#include "platform/files/whole_file.h"
#include "platform/text/text.h"

#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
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

// A file's lines as last read, kept while the file is the same file with the
// same size and times: a till reads its settings file at every sale, and a
// read is an open, a GBK conversion and a parse. A file written within the
// last seconds is never kept, since a change made within one tick of the
// file system's clock may leave its times as they were; every change made
// after that moves them. A rewrite is a new file (a rename), so it is seen
// at once.
struct KeptFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    std::shared_ptr<const Lines> lines;
};

constexpr std::time_t settle_seconds = 5;

std::mutex& kept_files_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, KeptFile>& kept_files() {
    static std::map<std::string, KeptFile> files;
    return files;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void forget_kept(const std::string& path) {
    const std::lock_guard<std::mutex> lock(kept_files_mutex());
    kept_files().erase(path);
}

// The file's lines, read again unless it is as it was when kept; null when
// it cannot be read.
std::shared_ptr<const Lines> read_lines(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        forget_kept(path);
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> lock(kept_files_mutex());
        const auto found = kept_files().find(path);
        if (found != kept_files().end()) {
            const KeptFile& k = found->second;
            if (k.device == st.st_dev && k.inode == st.st_ino && k.size == st.st_size &&
                same_time(k.modified, st.st_mtim) && same_time(k.changed, st.st_ctim))
                return k.lines;
            kept_files().erase(found);
        }
    }
    std::optional<Lines> loaded = load(path);
    if (!loaded) return nullptr;
    auto lines = std::make_shared<const Lines>(std::move(*loaded));
    const std::time_t now = std::time(nullptr);
    if (st.st_mtim.tv_sec + settle_seconds < now && st.st_ctim.tv_sec + settle_seconds < now) {
        const std::lock_guard<std::mutex> lock(kept_files_mutex());
        kept_files()[path] = KeptFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, lines};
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
    forget_kept(path);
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
    const std::shared_ptr<const Lines> lines = read_lines(path);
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
    if (const std::shared_ptr<const Lines> lines = read_lines(path))
        for (const std::string& line : *lines)
            if (auto name = section_of(line)) sections.push_back(*name);
    return sections;
}

std::vector<std::string> ini_keys(const std::string& path, const std::string& section) {
    std::vector<std::string> keys;
    const std::shared_ptr<const Lines> lines = read_lines(path);
    if (!lines) return keys;
    auto range = find_section(*lines, section);
    for (std::size_t i = range.first + 1; i < range.second; ++i)
        if (auto entry = entry_of((*lines)[i])) keys.push_back(entry->first);
    return keys;
}

} // namespace platform::files
