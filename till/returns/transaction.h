// The one transaction pattern of the returns and the gift redemption, as the
// pay command runs it: begin unless the caller already runs a transaction,
// commit when the work succeeded, roll back otherwise. A transaction that
// cannot begin or commit is reported. One the server ended as a deadlock
// victim is run again (retry_deadlock_victim), after `put_back` has undone
// what the failed try changed in memory.
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace till {

bool run_in_transaction(platform::db::Database& db, const std::string& what, const std::function<bool()>& work,
                        const std::function<void()>& put_back = {});

} // namespace till
