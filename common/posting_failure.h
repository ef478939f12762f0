// How a posting reports a failure that no data-access helper reported
// itself: in the error log and in the SQL-error dialog. It sits on the
// lowest floor of common/ so that every part of a posting, the lock order
// included, reports the same way without reaching up to the writers.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

// Logs and shows a failure that no data-access helper reported itself (a
// serial that could not be reserved, stock rows that could not be locked, a
// transaction that could not begin or commit, a lock taken out of order).
void report_posting_failure(platform::db::Database& db, const std::string& what);
// Only shows the SQL-error dialog for the last statement (for a failure that
// has been logged but not shown, such as a failed delete).
void show_storage_failure(platform::db::Database& db);

} // namespace common
