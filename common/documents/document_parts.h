// What the document writers share: numbers reserved inside the caller's
// transaction, values as they are stored, failures reported once.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common::documents {

// Logs a failure no data-access helper reported itself and shows the
// SQL-error dialog for the last statement.
void report_failure(platform::db::Database& db, const std::string& what);
// The form's serial reserved inside the running transaction; empty (and
// reported) when it cannot be reserved.
std::string reserve_number(platform::db::Database& db, const std::string& form_name);
// The group serial of a form advanced, then read back; nullopt (reported)
// when the advance failed.
std::optional<std::string> advance_group_serial(platform::db::Database& db, const std::string& form_name,
                                                const std::string& group);
// A number rounded half away from zero to `decimals`, as plain text.
std::string stored_number(double value, int decimals);
// A date cell as written into a DATE column: empty when it is not a date.
std::string stored_date(const std::string& text);

} // namespace common::documents
