// The one way a posting of the till or the sales library runs. A posting
// declares its steps as one Posting record and run_posting runs them:
//
//   plan: every question asked before anything opens, once per click; its
//      answers are the posting's typed plan (PlanStep), or handed in
//      answered beforehand, when nothing is asked
//   -> numbers: the new documents' numbers, reserved apart in a short
//      transaction of their own (reserve_numbers_apart)
//   -> one transaction { locks: lock_rows in rank order;
//                        recheck: the plan compared with what the locks read;
//                        writes }
//
// run_posting opens the transaction (or joins the caller's), keeps the
// heartbeat waiting and the messages held until it has ended, commits or
// rolls back, reports a failure once and runs again a transaction the server
// ended as a deadlock victim. Every row lock a posting takes inside it goes
// through a lock routine that takes its rank first (lock_rows, lock_query,
// lock_own_header, the stock rows' lock routines): ranks are taken in rising
// order only, so two postings never each hold a row the other waits for. The
// raw read under a lock is out of reach elsewhere (platform/db/row_lock.h,
// which scripts/check-folder-rules keeps to the lock routines). Outside the
// ranks are only the serial rows, which the numbering's own routine locks
// (reserve_numbers_apart takes them before the posting's transaction), and a
// posting run inside another's transaction, which keeps an order of its own.
#pragma once

#include "common/lock_ranks.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class Database;
class RecordSet;
} // namespace platform::db

namespace common {

using platform::db::Database;

// ---- deadlock victims ----------------------------------------------------------------

// A transaction that the server ended as a deadlock victim is tried this
// many times in all before the failure is shown.
inline constexpr int deadlock_attempts = 3;

// One try at a whole transaction: it begins, works, and commits, or rolls
// back when it fails, leaving in `failure` the diagnostic of the statement
// that failed, read before the rollback.
using TransactionAttempt = std::function<bool(std::string& failure)>;

// Runs `attempt`, and again while it failed as the victim the server chose
// to break a deadlock, up to deadlock_attempts tries in all: the victim did
// nothing wrong, the other connection's work went through and the same work
// now can too. The messages a failed try raised are dropped (they are held
// until the tries are over), and `put_back` undoes what the try changed in
// memory, so each try starts from the same state. When the caller already
// runs a transaction it is tried once: a victim's whole transaction is gone,
// and only its owner can begin it again. True when a try succeeded.
bool retry_deadlock_victim(Database& db, const TransactionAttempt& attempt, const std::function<void()>& put_back = {});

// ---- the runner ----------------------------------------------------------------------

// What a posting whose commit was answered with a lost link finds when it
// looks itself up afterwards (Posting::stored_already).
enum class CommitLookup {
    stored,   // the server committed; only its answer was lost
    absent,   // the server never committed: nothing of the posting is stored
    unknown,  // the look-up could not be made either (the server is still out of reach)
};

// Said once a posting whose commit was answered with a lost link is found
// stored: it is done, and nothing of it is to be stored again.
inline constexpr const char* stored_despite_lost_link_message = "提交时与数据库的连接中断，经核对当前单据已保存成功！";

// One posting, as its steps. A step left empty has nothing to do; a step
// that returns false ends the posting with nothing written (it has shown or
// reported why).
struct Posting {
    // Names the posting in a report of a transaction that cannot begin or
    // commit.
    std::string what;
    // Every question, asked before anything opens (PlanStep::ask_in sets it
    // and keeps the answers). A posting with a plan is refused inside a
    // transaction the caller holds, before anything is asked: nobody is
    // waited for while rows are locked.
    std::function<bool()> plan;
    // Reserves the new documents' numbers apart (reserve_numbers_apart),
    // after the plan and before the posting's transaction.
    std::function<bool()> numbers;
    // Takes the posting's row locks in rank order. A lock routine that finds
    // its row gone or locked refuses here.
    std::function<bool()> locks;
    // Compares what the plan saw with what the locks read, and refuses
    // (refuse_posting) when it no longer holds.
    std::function<bool()> recheck;
    // Writes the posting. A write may take a lock of a later rank where it
    // holds the row briefly on purpose.
    std::function<bool()> writes;
    // Looks up, after a commit that failed with a lost link, whether the
    // posting is stored after all: a link that drops once COMMIT was sent
    // leaves the posting unable to tell a commit the server made from one
    // it never saw, and a posting stored twice is worse than one refused.
    // It reads outside the transaction (the component links again) what only
    // this posting could have stored, such as the row of a number reserved in
    // its numbers step. Stored: the posting is done, as if the commit had
    // answered, and the runner says so (stored_despite_lost_link_message);
    // absent or unknown: the failed commit is reported as any is. A posting
    // without it reports every failed commit.
    std::function<CommitLookup()> stored_already;
    // Undoes what a failed try changed in memory, before a deadlock victim's
    // transaction is tried again (locks, recheck and writes; the plan and the
    // numbers are not run again).
    std::function<void()> put_back;

    // Declares a value the steps change in memory that every try must find
    // as the first try found it: above all the input of a posting run inside
    // this one's transaction, which marks it stored (its number, "stored",
    // its status) once its writes are done, though nothing is stored until
    // this posting commits. It is copied as the first try begins, after the
    // numbers, and copied back before each further try, ahead of put_back.
    // `value` must outlive run_posting.
    template <class T> void keep_for_retry(T& value) {
        kept.push_back([&value]() -> std::function<void()> { return [&value, start = value] { value = start; }; });
    }
    // What keep_for_retry declared: each copies its value now and hands back
    // what puts that copy back.
    std::vector<std::function<std::function<void()>()>> kept;
};

// The answers a posting needs before it writes (the questions' answers, the
// chosen warehouse, what they were asked about), of type `Plan`. Asked by
// the posting's plan step when it runs, once per click and before anything
// opens; or handed in answered already, by a test that answers beforehand
// or a posting run inside another's transaction whose questions the outer
// one asked: then nothing is asked and the plan step stays empty.
template <class Plan> class PlanStep {
public:
    PlanStep() = default;
    PlanStep(Plan answered) : answers_(std::move(answered)), handed_in_(true) {}

    // Makes `ask` the plan step of `posting`, unless the answers were handed
    // in. `ask` puts the questions and gives the answers, or nullopt when the
    // posting ends there (it has shown why). This PlanStep must outlive
    // run_posting.
    void ask_in(Posting& posting, std::function<std::optional<Plan>()> ask) {
        if (handed_in_) return;
        posting.plan = [this, ask = std::move(ask)] {
            std::optional<Plan> answered = ask();
            if (!answered) return false;
            answers_ = std::move(*answered);
            return true;
        };
    }
    // The answers: as handed in, or once the plan step has run.
    const Plan& operator*() const { return answers_; }
    const Plan* operator->() const { return &answers_; }

private:
    Plan answers_{};
    bool handed_in_ = false;
};

// Runs `posting`: the plan, the numbers, then its locks, recheck and writes
// in one transaction. The heartbeat waits until the transaction is over, the
// messages raised inside it show once it has ended, and anything but a
// committed success leaves nothing of the transaction written. A transaction
// that cannot begin or commit is reported, naming `what`; a failed write has
// been reported where it failed. Inside a transaction the caller already
// holds, the steps join it once and the caller commits or rolls back.
bool run_posting(Database& db, const Posting& posting);

// For a posting's stored_already: stored when a row of `table` meets
// `where_clause` (built with quoting), absent when none does, unknown when
// the read failed.
CommitLookup stored_where(Database& db, const std::string& table, const std::string& where_clause);

// A refusal inside the posting: the message shows after the rollback.
// Always false, so that `return refuse(...)` ends the work.
bool refuse_posting(const std::string& message);

// ---- numbers -------------------------------------------------------------------------

// The numbers a posting stores its new documents under, with the group
// serials of the new sales documents. They are reserved in a short
// transaction of their own before the posting's, so that no till waits on
// the serial rows for the length of a posting; a posting that fails later
// leaves a gap, never a duplicate.
struct ReservedNumbers {
    bool ok = false;
    std::map<std::string, std::string> numbers;        // form -> number (the first, for a form asked again)
    std::map<std::string, std::string> group_serials;  // form -> [分组流水号]
    std::vector<std::string> in_order;                 // one number per form asked, in the order asked
};

// `forms` get a number each, `groups` (form, group code) a group serial each.
// A form asked several times (a posting that writes several documents of
// it) gets that many numbers, one after the other.
ReservedNumbers reserve_numbers_apart(Database& db, const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups);

// ---- row locks -----------------------------------------------------------------------

// The ranks and their order: common/lock_ranks.h.

// The rows a posting is about to change, read under a row lock, first by [ID].
struct LockedRows {
    bool ok = false;
    std::vector<std::map<std::string, std::string>> rows;
    bool found() const { return !rows.empty(); }
    std::string first(const std::string& field) const;
};

// Reads `fields` of the rows of `table` matching `where_clause` (built with
// quoting) under a row lock, ordered by [ID]. A failure, or a rank below one
// this posting already took, is reported and gives ok false.
LockedRows lock_rows(Database& db, LockRank rank, const std::string& table, const std::vector<std::string>& fields,
                     const std::string& where_clause);

// `statement`, a select built with quoting, read under a row lock once
// `rank` is taken: for a posting that reads its locked rows as a record set
// (every column, or an order of its own). Not open when the rank is refused
// (reported) or the read failed (left to the caller to report).
platform::db::RecordSet lock_query(Database& db, LockRank rank, const std::string& statement);

// Locks the stored header of the document a posting saves again (`rank` is
// the document's place in the lock order) and checks it is still there and
// not locked (refused otherwise). `status` gets its stored [状态]; with
// `more`, the `more_fields` of the row too.
bool lock_own_header(Database& db, LockRank rank, const std::string& form, const std::string& key_column,
                     const std::string& number, std::string& status, const std::vector<std::string>& more_fields = {},
                     std::map<std::string, std::string>* more = nullptr);

} // namespace common
