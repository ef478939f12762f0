/*
 * Carries out the row locking and the number reservation the postings run on: lock_rows reads the
 * chosen fields of matching rows under an update lock into LockedRows, reserve_numbers_apart takes
 * document numbers and group serials in a transaction of its own, and refuse shows a message and
 * gives false.
 */
#include "saleslib/documents/posting_support.h"

#include "common/data_access.h"
#include "common/numbering.h"

namespace saleslib::posting_support {

using common::writing::report_posting_failure;

std::string LockedRows::first(const std::string& field) const {
    if (rows.empty()) return {};
    const auto value = rows.front().find(field);
    return value == rows.front().end() ? std::string() : value->second;
}

LockedRows lock_rows(Database& db, const std::string& table, const std::vector<std::string>& fields,
                     const std::string& where_clause) {
    std::string list;
    for (const std::string& field : fields) list += (list.empty() ? "[" : ",[") + field + "]";
    LockedRows locked;
    // Rows come in [ID] order, so every caller locks them in one stable order; where_clause is
    // pasted in as given, so the caller quotes its own values.
    platform::db::RecordSet records = db.query_for_update("select " + list + " from " + common::sql_table(table) +
                                                          " where " + where_clause + " order by [ID]");
    // A failed query is reported and gives back locked with ok unset; an empty result still sets
    // ok, so finding nothing differs from failing.
    if (!records.is_open()) {
        report_posting_failure(db, "无法锁定" + table);
        return locked;
    }
    for (bool more = records.first(); more; more = records.next()) {
        std::map<std::string, std::string>& row = locked.rows.emplace_back();
        for (const std::string& field : fields) row[field] = records.text(field);
    }
    locked.ok = true;
    return locked;
}

ReservedNumbers reserve_numbers_apart(Database& db, const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups) {
    ReservedNumbers reserved;
    if (forms.empty() && groups.empty()) {
        reserved.ok = true;
        return reserved;
    }
    // This transaction is committed before the posting's own one opens, so the numbers stay taken
    // even when that posting later rolls back.
    platform::db::Transaction transaction(db);
    if (!transaction.active()) {
        report_posting_failure(db, "单据编号无法开始事务");
        return {};
    }
    const std::vector<common::NumberReservation> taken = common::reserve_document_numbers_once(db, forms);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // A missing or empty number abandons the whole reservation; a failure the numbering
        // already reported is not reported a second time.
        if (!taken[i].number || taken[i].number->empty()) {
            if (!taken[i].reported) report_posting_failure(db, "无法取得" + forms[i] + "单据编号");
            return {};
        }
        reserved.numbers[forms[i]] = *taken[i].number;
    }
    for (const auto& [form, group] : groups) {
        const std::optional<std::string> serial = common::writing::advance_group_serial(db, form, group);
        if (!serial) return {};
        reserved.group_serials[form] = *serial;
    }
    if (!transaction.commit()) {
        report_posting_failure(db, "单据编号无法提交事务");
        return {};
    }
    reserved.ok = true;
    return reserved;
}

bool refuse(const std::string& message) {
    common::show_message(message);
    return false;
}

} // namespace saleslib::posting_support
