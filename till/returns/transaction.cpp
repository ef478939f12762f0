/*
 * Runs a unit of work inside a database transaction. run_once begins a transaction only when none
 * is open, commits on success and rolls back on failure. run_in_transaction passes each try to
 * retry_deadlock_victim together with put_back.
 */
#include "till/returns/transaction.h"

#include "platform/db/database.h"
#include "till/posting/posting.h"
#include "till/returns/posting_calls.h"

namespace till {

namespace {

bool run_once(platform::db::Database& db, const std::string& what, const std::function<bool()>& work,
              std::string& failure) {
    // own is true only when this call began the transaction. A caller's outer transaction is
    // therefore never committed or rolled back here, but its error text still reaches failure.
    const bool own = !db.in_transaction();
    if (own && !db.begin()) {
        failure = db.last_error();
        returns_calls::report_failure(db, what + "无法开始事务");
        return false;
    }
    bool ok = work();
    if (!ok) failure = db.last_error();
    if (ok && own && !db.commit()) {
        failure = db.last_error();
        returns_calls::report_failure(db, what + "无法提交事务");
        ok = false;
    }
    // in_transaction guards the rollback, because a failed commit may already have ended the
    // transaction.
    if (!ok && own && db.in_transaction()) db.rollback();
    return ok;
}

} // namespace

bool run_in_transaction(platform::db::Database& db, const std::string& what, const std::function<bool()>& work,
                        const std::function<void()>& put_back) {
    return retry_deadlock_victim(db, [&](std::string& failure) { return run_once(db, what, work, failure); }, put_back);
}

} // namespace till
