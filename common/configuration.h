// The configuration a till reads on every sale (form rows of setup_biaodan,
// system_dx, the account's role and role groups, its hidden columns) read
// once per connection and kept for the session, so that a sale sends only
// the statements that write it. A sign-in again, or the version stamp the
// back office bumps when it changes configuration (read by the session
// heartbeat), drops what was kept.
#pragma once

#include "platform/db/database.h"

#include <string>

namespace common {

// The rows of a read of a configuration table: run once per connection and
// kept; later calls with the same statement get the kept rows (the cursor
// before the first row). A read that failed is not kept.
platform::db::RecordSet configuration_query(platform::db::Database& db, const std::string& statement);

// One field of the first row of a kept read (empty when there is none).
std::string configuration_field(platform::db::Database& db, const std::string& statement, const std::string& field);

// Drops every kept read, on every connection (a sign-in, a changed stamp).
void refresh_configuration();

// The stamp's system_info item, and its reading and bump: the back office
// bumps it after it saves configuration; the heartbeat compares it with the
// one it saw and refreshes the kept reads when it changed.
inline constexpr const char* configuration_version_item = "配置版本";
std::string read_configuration_version(platform::db::Database& db);
bool bump_configuration_version(platform::db::Database& db);
// Reads the stamp and refreshes the kept reads when it differs from the one
// seen before on this program; true when it refreshed.
bool refresh_configuration_if_changed(platform::db::Database& db);

} // namespace common
