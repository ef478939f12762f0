#include "common/documents/posting.h"

#include "common/data_access.h"
#include "common/documents/writing.h"
#include "common/error_log.h"
#include "common/held_messages.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/session.h"
#include "platform/db/database.h"
#include "platform/db/held_file_wait.h"
#include "platform/db/row_lock.h"
#include "platform/db/transaction.h"

#include <algorithm>

namespace common {

using common::report_posting_failure;

namespace {

// The look-up of a posting whose commit failed with a lost link; none for
// a posting that reserves no number and declares none.
std::function<CommitLookup()> look_up_of(const Posting& posting) {
    if (posting.numbers) return [&posting] { return posting.numbers.look_up(); };
    return posting.stored_already;
}

// Said of a posting whose outcome is still open after its look-up: the
// server was out of reach, what is on screen is kept.
void say_outcome_open(const Posting& posting, const std::string& failure) {
    log_error(posting.what + "无法提交事务：" + failure);
    show_connection_lost();
}

// A commit of a posting failed with a lost link: stored after all, the
// posting is done (said and logged); otherwise the failure is reported as a
// lost link, and numbers whose outcome is unknown stay with the screen.
bool settle_lost_commit(const Posting& posting, const std::function<CommitLookup()>& look_up,
                        const std::string& failure) {
    const CommitLookup found = look_up();
    posting.numbers.keep(posting.what, found == CommitLookup::unknown, posting.draft);
    if (found == CommitLookup::stored) {
        log_error(posting.what + "提交时连接中断，已保存：" + failure);
        show_message(stored_despite_lost_link_message, message_info, true);
        return true;
    }
    // The look-up may have linked again: the cashier still hears that the
    // server was out of reach, and that what is on screen is kept.
    say_outcome_open(posting, failure);
    return false;
}

bool run_once(Database& db, const Posting& posting, std::string& failure) {
    const LockOrderScope order; // each try takes its ranks afresh
    platform::db::Transaction transaction(db);
    if (!transaction.active()) {
        failure = db.last_error();
        report_posting_failure(db, posting.what + "无法开始事务");
        return false;
    }
    for (const std::function<bool()>* step : {&posting.locks, &posting.recheck, &posting.writes}) {
        if (*step && !(*step)()) {
            failure = db.last_error();
            return false;
        }
    }
    if (!transaction.commit()) {
        failure = db.last_error();
        // Only a lost link leaves the outcome open: a server that answered
        // has said that nothing was kept.
        const std::function<CommitLookup()> look_up = look_up_of(posting);
        if (look_up && db.link_lost()) {
            if (!settle_lost_commit(posting, look_up, failure)) return false;
            failure.clear();
            return true;
        }
        report_posting_failure(db, posting.what + "无法提交事务");
        return false;
    }
    return true;
}

} // namespace

bool retry_deadlock_victim(Database& db, const TransactionAttempt& attempt, const std::function<void()>& put_back,
                           const std::function<bool()>& decide_again) {
    const bool joined = db.in_transaction();
    const int tries = joined ? 1 : deadlock_attempts;
    HeldMessages held; // a failed try's messages are dropped, the last try's shown
    bool decided_again = false;
    for (int tried = 1;; ++tried) {
        std::string failure;
        if (attempt(failure)) return true;
        if (!joined && !decided_again && decide_again && decide_again()) {
            decided_again = true;
            --tried;   // not a victim's try
        } else if (tried >= tries || !platform::db::is_deadlock_victim(failure)) {
            return false;
        }
        held.discard();
        if (put_back) put_back();
    }
}

bool run_posting(Database& db, const Posting& posting) {
    // A held SQLite file is waited for once for the whole posting.
    const platform::db::HeldFileWait one_wait(db);
    bool kept = false;
    if (posting.numbers) {
        if (!posting.numbers.declared_whole()) {
            // A reservation without its look-up would store a document twice
            // after a lost answer: a fault of the posting.
            report_posting_failure(db, posting.what + "的单据编号没有核对步骤");
            return false;
        }
        kept = posting.numbers.take_kept();
        if (kept) {
            // An earlier attempt's outcome is open: its numbers are looked
            // up before anything is asked, and the posting goes on under
            // them only when nothing is stored under them.
            const CommitLookup found = posting.numbers.look_up();
            if (found == CommitLookup::unknown) {
                say_outcome_open(posting, db.last_error());
                return false;
            }
            // Stored by a save and now processed: what is stored is a draft.
            const bool only_draft = posting.numbers.kept_draft() && !posting.draft;
            if (found == CommitLookup::stored && only_draft && !posting.draft_stored_earlier) {
                report_posting_failure(db, posting.what + "的草稿已保存，无法确认处理");
                return false;
            }
            posting.numbers.keep(posting.what, false);
            if (found == CommitLookup::stored) {
                log_error(posting.what + "提交时连接中断，经核对已保存");
                if (posting.stored_earlier) posting.stored_earlier();
                if (only_draft) posting.draft_stored_earlier();
                show_message(stored_despite_lost_link_message, message_info, true);
                return true;
            }
        }
    }
    if (posting.plan) {
        if (db.in_transaction()) {
            // A question now would keep the caller's locks while a person
            // thinks: a fault of the caller, stopped before anything is asked.
            report_posting_failure(db, posting.what + "不能在事务中询问");
            return false;
        }
        if (!posting.plan()) return false;
    }
    if (posting.numbers && !posting.numbers.reserve(kept)) return false;
    // The kept values as the first try finds them.
    std::vector<std::function<void()>> restore;
    restore.reserve(posting.kept.size());
    for (const auto& keep : posting.kept) restore.push_back(keep());
    const auto put_back = [&] {
        for (const auto& back : restore) back();
        if (posting.put_back) posting.put_back();
    };
    const PostingGuard guard;
    const HeldMessages held; // shown once the last try has ended
    return retry_deadlock_victim(
        db, [&](std::string& failure) { return run_once(db, posting, failure); }, put_back, posting.decide_again);
}

CommitLookup stored_where(Database& db, const std::string& table, const std::string& where_clause) {
    platform::db::RecordSet found = db.query("select count(*) from " + sql_table(table) + " where " + where_clause);
    if (!found.is_open() || !found.first()) return CommitLookup::unknown;
    return found.number(1) > 0 ? CommitLookup::stored : CommitLookup::absent;
}

CommitLookup stored_document(Database& db, const std::string& form, const std::string& key_column,
                             const std::string& number) {
    if (number.empty()) return CommitLookup::absent;
    return stored_where(db, header_table_of_form(db, form), sql_eq(db, key_column, number));
}

std::string document_key_column(const std::string& form) {
    if (form == "商品出库") return "出库单编号";
    if (form == "商品入库") return "入库单编号";
    if (form == "会员赠品" || form == "商品赠品") return form + "领取单编号";
    return form + "单编号";
}

CommitLookup stored_reserved(Database& db, const ReservedNumbers& reserved, const std::string& form) {
    const auto number = reserved.numbers.find(form);
    if (number == reserved.numbers.end() || number->second.empty()) return CommitLookup::unknown;
    return stored_document(db, form, document_key_column(form), number->second);
}

CommitLookup stored_reserved(Database& db, const ReservedNumbers& reserved, const std::vector<std::string>& forms) {
    for (const std::string& form : forms)
        if (reserved.numbers.contains(form)) return stored_reserved(db, reserved, form);
    return CommitLookup::unknown;
}

bool holds_numbers(const ReservedNumbers& numbers) {
    return !numbers.in_order.empty() || !numbers.group_serials.empty();
}

bool refuse_posting(const std::string& message) {
    show_message(message);
    return false;
}

// ---- numbers -------------------------------------------------------------------

ReservedNumbers reserve_numbers_apart(Database& db, const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups) {
    ReservedNumbers reserved;
    if (forms.empty() && groups.empty()) {
        reserved.ok = true;
        return reserved;
    }
    const bool groups_in_use = group_serials_in_use(db, forms, groups);
    platform::db::Transaction transaction(db);
    if (!transaction.active()) {
        report_posting_failure(db, "单据编号无法开始事务");
        return {};
    }
    // Every form in the one statement that advances them together, a form
    // asked again by as many numbers as it was asked for.
    const std::vector<NumberReservation> taken = reserve_document_numbers_once(db, forms);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (!taken[i].number || taken[i].number->empty()) {
            // A serial whose update failed has been reported where it failed.
            if (!taken[i].reported) report_posting_failure(db, "无法取得" + forms[i] + "单据编号");
            return {};
        }
        reserved.in_order.push_back(*taken[i].number);
        reserved.numbers.emplace(forms[i], *taken[i].number);   // a form's first number
    }
    // Pairs without their row stay empty, as advance_group_serials leaves them.
    const GroupSerials serials = groups_in_use ? advance_group_serials(db, groups)
                                               : GroupSerials{std::vector<std::string>(groups.size()), false};
    if (!serials.serials) {
        if (!serials.reported) report_posting_failure(db, "无法取得分组流水号");
        return {};
    }
    for (std::size_t i = 0; i < groups.size(); ++i) reserved.group_serials[groups[i].first] = (*serials.serials)[i];
    if (!transaction.commit()) {
        report_posting_failure(db, "单据编号无法提交事务");
        return {};
    }
    reserved.ok = true;
    return reserved;
}

ReservedNumbers reserve_numbers_again(Database& db, bool kept, const ReservedNumbers& held,
                                      const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups) {
    bool fits = kept && held.ok && held.in_order.size() == forms.size() && held.group_serials.size() <= groups.size();
    for (const std::string& form : forms) fits = fits && held.numbers.contains(form);
    for (const auto& group : groups) fits = fits && held.group_serials.contains(group.first);
    return fits ? held : reserve_numbers_apart(db, forms, groups);
}

// ---- row locks -------------------------------------------------------------------

std::string LockedRows::first(const std::string& field) const {
    if (rows.empty()) return {};
    const auto value = rows.front().find(field);
    return value == rows.front().end() ? std::string() : value->second;
}

LockedRows lock_rows(Database& db, LockRank rank, const std::string& table, const std::vector<std::string>& fields,
                     const std::string& where_clause) {
    LockedRows locked;
    if (!take_lock_rank(db, rank)) return locked;
    std::string list;
    for (const std::string& field : fields) list += (list.empty() ? "" : ",") + platform::db::quote_identifier(field);
    platform::db::RecordSet records = platform::db::RowLock::read(db, "select " + list + " from " + sql_table(table) +
                                                                          " where " + where_clause + " order by [ID]");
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

platform::db::RecordSet lock_query(Database& db, LockRank rank, const std::string& statement) {
    if (!take_lock_rank(db, rank)) return {};
    return platform::db::RowLock::read(db, statement);
}

bool lock_own_header(Database& db, LockRank rank, const std::string& form, const std::string& key_column,
                     const std::string& number, std::string& status, const std::vector<std::string>& more_fields,
                     std::map<std::string, std::string>* more) {
    std::vector<std::string> fields{"状态"};
    fields.insert(fields.end(), more_fields.begin(), more_fields.end());
    const LockedRows own = lock_rows(db, rank, header_table_of_form(db, form), fields, sql_eq(db, key_column, number));
    if (!own.ok) return false;
    if (!own.found()) return refuse_posting(writing::document_gone_message);
    status = own.first("状态");
    if (more) *more = own.rows.front();
    if (status == "已锁定") return refuse_posting("该表单已被锁定！");
    return true;
}

} // namespace common
