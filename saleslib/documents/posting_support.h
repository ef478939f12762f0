// The steps the return and the quotation postings share: numbers reserved
// in a short transaction of their own, rows read under a row lock, and the
// one posting transaction (heartbeat held off, messages held until it
// ended, everything rolled back unless it committed).
#pragma once

#include "common/documents/writing.h"
#include "common/held_messages.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace saleslib::posting_support {

using platform::db::Database;

// Rows read under a row lock, first by [ID].
struct LockedRows {
    bool ok = false;
    std::vector<std::map<std::string, std::string>> rows;
    bool found() const { return !rows.empty(); }
    std::string first(const std::string& field) const;
};
LockedRows lock_rows(Database& db, const std::string& table, const std::vector<std::string>& fields,
                     const std::string& where_clause);

// The numbers of new documents (form -> number) and the group serials of
// new sales documents (form -> [分组流水号]), reserved and committed before
// the posting's transaction: a posting that fails later leaves a gap, never
// a duplicate, and nobody waits on the serial rows for a whole posting.
struct ReservedNumbers {
    bool ok = false;
    std::map<std::string, std::string> numbers;
    std::map<std::string, std::string> group_serials;
};
ReservedNumbers reserve_numbers_apart(Database& db, const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups);

// A refusal inside the posting: the message shows after the rollback.
bool refuse(const std::string& message);

// Runs `work` as one posting transaction; true when it succeeded and
// committed.
template <class Work> bool run_posting(Database& db, const std::string& what, Work&& work) {
    const common::PostingGuard guard;
    const common::HeldMessages held;
    platform::db::Transaction transaction(db);
    if (!transaction.active()) {
        common::writing::report_posting_failure(db, what + "无法开始事务");
        return false;
    }
    if (!work()) return false;
    if (!transaction.commit()) {
        common::writing::report_posting_failure(db, what + "无法提交事务");
        return false;
    }
    return true;
}

} // namespace saleslib::posting_support
