// The one door to a read under a row lock. Only the lock routines include
// this header: lock_rows and lock_query beside the posting runner, the stock
// rows' lock, the serial rows' lock, and the maker's own lock for its saves
// (platform/maker/row_locks.h). Each of them takes its locks in a stated
// order; scripts/check-folder-rules fails on an include anywhere else, so
// that no row lock escapes that order.
#pragma once

#include "platform/db/database.h"

#include <string_view>

namespace platform::db {

class RowLock {
public:
    // `statement` read under a row lock that holds until the transaction
    // ends (Database::query_for_update): inside a transaction only.
    static RecordSet read(Database& db, std::string_view statement) { return db.query_for_update(statement); }
};

} // namespace platform::db
