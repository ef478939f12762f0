// The one transaction pattern of the returns and the gift redemption, as the
// pay command runs it: begin unless the caller already runs a transaction,
// commit when the work succeeded, roll back otherwise. A transaction that
// cannot begin or commit is reported.
#pragma once

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace till {

bool run_in_transaction(platform::db::Database& db, const std::string& what, const std::function<bool()>& work);

} // namespace till
