#include "till/returns/transaction.h"

#include "platform/db/database.h"
#include "till/returns/posting_calls.h"

namespace till {

bool run_in_transaction(platform::db::Database& db, const std::string& what, const std::function<bool()>& work) {
    const bool own = !db.in_transaction();
    if (own && !db.begin()) {
        returns_calls::report_failure(db, what + "无法开始事务");
        return false;
    }
    bool ok = work();
    if (ok && own && !db.commit()) {
        returns_calls::report_failure(db, what + "无法提交事务");
        ok = false;
    }
    if (!ok && own && db.in_transaction()) db.rollback();
    return ok;
}

} // namespace till
