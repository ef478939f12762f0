// The storage-error log lib/errorlog.dat: a table file of records
// (login name, date-time, message), appended to and never rewritten. Two
// processes may append at once: each record is written with one write()
// under an exclusive lock. GBK on disk, UTF-8 in memory.
#pragma once

#include <string>
#include <vector>

namespace platform::files {

struct ErrorLogRecord {
    std::string login_name;
    std::string date_time; // "YYYY-MM-DD HH:MM:SS"
    std::string message;
};

// Creates an empty log (the installation tool does this; the programs only append).
bool create_error_log(const std::string& path);
// Appends one record; false when the file does not exist (it is never
// created here) or cannot be written.
bool append_error_log(const std::string& path, const ErrorLogRecord& record);
// Reads every record in order; false when the file is missing or damaged.
bool read_error_log(const std::string& path, std::vector<ErrorLogRecord>& records);

} // namespace platform::files
