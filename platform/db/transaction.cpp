#include "platform/db/transaction.h"

#include "platform/db/database.h"

namespace platform::db {

Transaction::Transaction(Database& db) : db_(db) {
    if (db_.in_transaction()) {
        active_ = true;
        return;
    }
    owns_ = db_.begin();
    active_ = owns_;
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
    if (!active_ || done_) return false;
    if (!owns_) return true;
    // A failed commit stays open for the caller to report its diagnostic;
    // the destructor then rolls it back.
    if (!db_.commit()) return false;
    done_ = true;
    return true;
}

void Transaction::rollback() {
    if (!owns_ || done_) return;
    done_ = true;
    if (db_.in_transaction()) db_.rollback();
}

} // namespace platform::db
