// Makes the n-th row written to a set of tables fail, through triggers that
// count the rows written: what the failure tests of the postings use to
// show that a write failing anywhere leaves nothing behind.
#pragma once

#include "platform/db/database.h"

#include <string>
#include <vector>

namespace testsupport {

// Creates the counter table and a trigger before every insert, update and
// delete on each table. False (with the driver's message in the component)
// when a statement fails.
bool install_write_faults(platform::db::Database& db, const std::vector<std::string>& tables);
// The next rows written count from 1 again; the n-th fails (0: none fails).
bool fail_write_at(platform::db::Database& db, int n);

} // namespace testsupport
