// The steps every posting of the sales library takes, shared by the
// postings of postings.cpp and those in files of their own (the product
// sale): numbers reserved apart, rows locked inside the transaction, and
// the transaction itself with its held messages.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }

namespace saleslib::posting_steps {

using platform::db::Database;

// The rows a posting is about to change, read under a row lock (in the
// posting's transaction), first by [ID].
struct LockedRows {
    bool ok = false;
    std::vector<std::map<std::string, std::string>> rows;
    bool found() const { return !rows.empty(); }
    std::string first(const std::string& field) const {
        if (rows.empty()) return {};
        const auto value = rows.front().find(field);
        return value == rows.front().end() ? std::string() : value->second;
    }
};

// Reads `fields` of the rows of `table` that meet `where_clause` under a row
// lock, ordered by [ID]; not ok (and reported) when they cannot be read.
LockedRows lock_rows(Database& db, const std::string& table, const std::vector<std::string>& fields,
                     const std::string& where_clause);

// The numbers a posting stores its new documents under, with the group
// serials of the new sales documents. They are reserved in a short
// transaction of their own before the posting's, so that no till waits on
// the serial rows for the length of a posting; a posting that fails later
// leaves a gap, never a duplicate. (Inside a transaction the caller already
// holds, they join it.)
struct ReservedNumbers {
    bool ok = false;
    std::map<std::string, std::string> numbers;        // form -> number
    std::map<std::string, std::string> group_serials;  // form -> [分组流水号]
};

// Reserves one number per form and advances the (form, group) serials;
// not ok (and reported) after the first failure.
ReservedNumbers reserve_numbers_apart(Database& db, const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups);

// Runs `work` as one posting: the heartbeat waits until it is over, the
// messages it raises show once its transaction has ended, and anything but
// a committed success leaves nothing written. Inside a transaction the
// caller already holds, `work` joins it and the caller commits or rolls back.
bool run_posting(Database& db, const std::string& what, const std::function<bool()>& work);

} // namespace saleslib::posting_steps
