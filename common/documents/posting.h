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
//
// The runner also settles every posting's outcome. A commit answered with a
// lost link leaves it open (the server may have committed, only its answer
// lost): the runner then looks the posting up, outside the transaction, by
// the look-up its numbers step declares (NumbersStep, for a posting that
// reserves numbers; Posting::stored_already for one that reserves none).
// Stored: the posting is done and says so (stored_despite_lost_link_message).
// Not stored: the failure is told as a lost link and the screen keeps what
// was typed. Unknown, when the look-up cannot reach the database either: the
// same, and the numbers stay in the screen's KeptNumbers; the next attempt
// looks them up before anything is asked, is done when they are stored and
// posts under them only when they are not, so that a document is never
// stored twice. A posting that reserves numbers cannot be declared without
// its look-up and the place that keeps them (NumbersStep has no other
// constructor, and the runner refuses a step declared in part).
#pragma once

#include "common/lock_ranks.h"

#include <any>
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
// `decide_again`, asked after a failed try outside a caller's transaction,
// answers whether the try ended only because what it decided before its
// locks no longer held under them: that try is dropped as a victim's is and
// tried once more, beside the victims' tries.
bool retry_deadlock_victim(Database& db, const TransactionAttempt& attempt, const std::function<void()>& put_back = {},
                           const std::function<bool()>& decide_again = {});

// ---- the runner ----------------------------------------------------------------------

// What a posting whose commit was answered with a lost link finds when it
// looks itself up afterwards (NumbersStep, Posting::stored_already).
enum class CommitLookup {
    stored,   // the server committed; only its answer was lost
    absent,   // the server never committed: nothing of the posting is stored
    unknown,  // the look-up could not be made either (the server is still out of reach)
};

// Said once a posting whose commit was answered with a lost link is found
// stored: it is done, and nothing of it is to be stored again.
inline constexpr const char* stored_despite_lost_link_message = "提交时与数据库的连接中断，经核对当前单据已保存成功！";

// What a screen keeps of a posting whose outcome is unknown: its commit was
// answered with a lost link and the look-up could not reach the database
// either. The numbers it reserved stay here, so that the next attempt looks
// them up first and posts under them only when they are not stored: never
// the same document again under new numbers. In memory only: a till that
// restarts meanwhile loses the screen, and so never stores it twice.
class KeptNumbers {
public:
    bool held() const { return numbers_.has_value(); }
    // The posting that left them (Posting::what) and what it was about (a
    // sale number; empty for the screen's own document).
    const std::string& posting() const { return posting_; }
    const std::string& about() const { return about_; }
    template <class Numbers> const Numbers* numbers() const { return std::any_cast<Numbers>(&numbers_); }
    // Whether the attempt that left them only saved the document (保存), so
    // that what is stored under them is a draft.
    bool draft() const { return draft_; }
    template <class Numbers>
    void keep(std::string posting, std::string about, const Numbers& numbers, bool draft = false) {
        posting_ = std::move(posting);
        about_ = std::move(about);
        numbers_ = numbers;
        draft_ = draft;
    }
    void forget() {
        numbers_.reset();
        posting_.clear();
        about_.clear();
        draft_ = false;
    }

private:
    std::any numbers_;
    std::string posting_, about_;
    bool draft_ = false;
};

// Whether numbers kept for an unknown outcome hold anything to look up: a
// posting that reserved nothing (a document saved again under its own
// number) has nothing to tell its commit apart by, and keeps nothing.
template <class Numbers> bool holds_numbers(const Numbers&) { return true; }
inline bool holds_numbers(const std::string& number) { return !number.empty(); }
struct ReservedNumbers;
bool holds_numbers(const ReservedNumbers& numbers);

// The numbers step of a posting, with the look-up that goes with it and the
// place that keeps its numbers while its outcome is unknown: a posting that
// reserves numbers is declared with all three or not at all (there is no
// way to make the step of a reservation alone, nor one without a place to
// keep it), so that a commit answered with a lost link is settled for every
// such posting, and a second attempt never stores it again under new
// numbers.
class NumbersStep {
public:
    NumbersStep() = default;
    // `kept` is where the screen keeps the numbers of an unknown outcome
    // (a posting without a screen of its own hands in one that lives as long
    // as the posting: nothing is kept past it), `about` what the screen's
    // document is, and `numbers` the variable the steps read the numbers
    // from. `reserve` reserves the new documents' numbers apart
    // (reserve_numbers_apart) into `numbers`; it is told whether the numbers
    // kept from an earlier attempt are in place already (they were looked up
    // and found not stored), and reserves only when they are not (or do not
    // fit what it now needs); it does the rest of its preparation either way.
    // `look_up` reads, outside any transaction, whether what only this
    // posting could have stored under them is there (stored_where).
    template <class Numbers>
    NumbersStep(KeptNumbers& kept, std::string about, Numbers& numbers, std::function<bool(bool kept)> reserve,
                std::function<CommitLookup()> look_up)
        : reserve_(std::move(reserve)), look_up_(std::move(look_up)) {
        take_kept_ = [&kept, &numbers] {
            const Numbers* held = kept.held() ? kept.numbers<Numbers>() : nullptr;
            if (held == nullptr) return false;
            numbers = *held;
            return true;
        };
        keep_ = [&kept, &numbers, about = std::move(about)](const std::string& posting, bool keep, bool draft) {
            if (keep && holds_numbers(numbers)) kept.keep(posting, about, numbers, draft);
            else kept.forget();
        };
        kept_draft_ = [&kept] { return kept.held() && kept.draft(); };
    }

    explicit operator bool() const { return static_cast<bool>(reserve_); }
    bool declared_whole() const { return reserve_ && look_up_ && keep_; }
    bool reserve(bool kept) const { return reserve_(kept); }
    CommitLookup look_up() const { return look_up_(); }
    // Puts the numbers an earlier attempt left unsettled in place; false
    // when none are kept.
    bool take_kept() const { return take_kept_ && take_kept_(); }
    // Whether the numbers kept are those of a save that stores a draft.
    bool kept_draft() const { return kept_draft_ && kept_draft_(); }
    // Keeps the numbers in place as those of an unknown outcome (of a draft
    // save when `draft`), or forgets what was kept.
    void keep(const std::string& posting, bool keep, bool draft = false) const {
        if (keep_) keep_(posting, keep, draft);
    }

private:
    std::function<bool(bool)> reserve_;
    std::function<CommitLookup()> look_up_;
    std::function<bool()> take_kept_;
    std::function<bool()> kept_draft_;
    std::function<void(const std::string&, bool, bool)> keep_;
};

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
    // after the plan and before the posting's transaction, and looks them up
    // after a commit answered with a lost link (NumbersStep).
    NumbersStep numbers;
    // Takes the posting's row locks in rank order. A lock routine that finds
    // its row gone or locked refuses here.
    std::function<bool()> locks;
    // Compares what the plan saw with what the locks read, and refuses
    // (refuse_posting) when it no longer holds.
    std::function<bool()> recheck;
    // Writes the posting. A write may take a lock of a later rank where it
    // holds the row briefly on purpose.
    std::function<bool()> writes;
    // A commit that failed with a lost link leaves the posting unable to
    // tell a commit the server made from one it never saw, and a posting
    // stored twice is worse than one refused: the runner then looks the
    // posting up, outside the transaction (the component links again), by
    // its numbers step's look-up, or by this one for a posting that reserves
    // no number but can tell what only it stores (optional there). Stored:
    // the posting is done, as if the commit had answered, and the runner
    // says so (stored_despite_lost_link_message); absent: the failed commit
    // is reported as a lost link; unknown: the same, and a screen that keeps
    // numbers (NumbersStep) keeps them for the next attempt.
    std::function<CommitLookup()> stored_already;
    // Runs when the numbers an earlier attempt left unsettled are found
    // stored before anything is written: the posting is done without its
    // writes, and this puts in memory what the caller reads of a stored
    // posting (its numbers).
    std::function<void()> stored_earlier;
    // A save that stores the document as a draft (保存), not processing it.
    bool draft = false;
    // Runs after stored_earlier when what the earlier attempt left stored
    // is the draft of a save, and this attempt processes the document: it
    // is saved, not processed, and the caller says so (the clerk processes
    // the saved document). A posting that processes what a
    // draft save of its window stored must have it: without, the runner
    // refuses and keeps the numbers rather than report a draft processed.
    std::function<void()> draft_stored_earlier;
    // Undoes what a failed try changed in memory, before a deadlock victim's
    // transaction is tried again (locks, recheck and writes; the plan and the
    // numbers are not run again).
    std::function<void()> put_back;
    // Asked after a try whose steps failed: true when it failed only because
    // a decision its writes made before their row locks (from rows read
    // without a lock) no longer held once the rows were locked. The try is
    // rolled back, its messages dropped, put_back run, and the transaction is
    // tried once more, in which the steps decide under the locks. Never
    // asked inside a caller's transaction, which only its owner can begin
    // again: there the steps decide under the locks from the start.
    std::function<bool()> decide_again;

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

// For a posting's look-up: stored when a row of `table` meets
// `where_clause` (built with quoting), absent when none does, unknown when
// the read failed.
CommitLookup stored_where(Database& db, const std::string& table, const std::string& where_clause);

// For a posting's look-up: stored when the header of `form` holds a row
// whose `key_column` is `number`; absent for an empty number (none was
// reserved, nothing can be stored under it).
CommitLookup stored_document(Database& db, const std::string& form, const std::string& key_column,
                             const std::string& number);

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

// The column the header of `form` keys its documents by: the form's name
// followed by 单编号, but for the stock-out and stock-in notes and the gift
// issues.
std::string document_key_column(const std::string& form);

// For the look-up of a posting: stored when a document of `form`, which the
// posting always writes when it reserved its number, is under the number
// `reserved` holds for it (the posting's documents are stored together or
// not at all). Unknown when none was reserved for it (a document saved again
// under its own number, whose commit cannot be told apart) or the read
// failed.
CommitLookup stored_reserved(Database& db, const ReservedNumbers& reserved, const std::string& form);

// The same for a posting that writes a document of each of `forms` whose
// number it reserved (a document saved again under its own number reserves
// none): stored when the first of them reserved is stored, unknown when none
// was reserved or the read failed.
CommitLookup stored_reserved(Database& db, const ReservedNumbers& reserved, const std::vector<std::string>& forms);

// The numbers of `forms` and `groups` for a posting whose numbers step is
// told that an earlier attempt's numbers are in place (`kept`: looked up and
// found not stored): those, when they were reserved for the same forms and
// groups (the posting goes on under them); reserved now
// (reserve_numbers_apart) otherwise, when the answers now call for other
// documents.
ReservedNumbers reserve_numbers_again(Database& db, bool kept, const ReservedNumbers& held,
                                      const std::vector<std::string>& forms,
                                      const std::vector<std::pair<std::string, std::string>>& groups);

// The number `reserved` holds for `form`, or `otherwise` (the number of a
// document saved again, which reserves none).
inline std::string reserved_or(const ReservedNumbers& reserved, const std::string& form, const std::string& otherwise) {
    const auto number = reserved.numbers.find(form);
    return number == reserved.numbers.end() ? otherwise : number->second;
}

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
