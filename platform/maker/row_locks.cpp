/*
 * Forwards each save's locked read to platform::db::RowLock::read, unchanged.
 */
#include "platform/maker/row_locks.h"

#include "platform/db/row_lock.h"

namespace platform::maker {

platform::db::RecordSet lock_for_save(platform::db::Database& db, std::string_view statement) {
    return platform::db::RowLock::read(db, statement);
}

} // namespace platform::maker
