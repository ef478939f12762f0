// A second till that deadlocks with the till under test, for real, on a
// connection of its own: it begins, makes its transaction the heavier of the
// two, locks the rows of `first` and, once the till under test waits for
// them, asks for the rows of `second`, which that till already holds. The
// server has to end one of the two transactions; the partner sees to it that
// it is the till's (MariaDB rolls back the lighter transaction; on
// PostgreSQL the partner waits longer than the till before looking for a
// deadlock, so the till finds it and is ended). The partner then rolls back,
// which lets the till's next try through.
//
// `first` may also be an insert: the partner then holds the new row, and a
// transaction inserting a row with the same unique key waits for it.
//
// SQLite has one writer at a time and cannot deadlock: the partner is not
// for it.
#pragma once

#include "platform/db/database.h"
#include "platform/db/row_lock.h"
#include "platform/files/error_log_file.h"
#include "tests/support/at_once.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Whether a connection to the database `db` is connected to waits for a row
// lock now (see lock_waits). Not for SQLite.
inline bool lock_waited_for(platform::db::Database& db) { return lock_waits(db) > 0; }

// Waits up to a minute for lock_waited_for.
inline bool wait_until_lock_waited_for(platform::db::Database& db) {
    for (int look = 0; look < 6000; ++look) {
        if (lock_waited_for(db)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class DeadlockPartner {
public:
    DeadlockPartner(std::string connection_text, std::string first, std::string second)
        : connection_text_(std::move(connection_text)), first_(std::move(first)), second_(std::move(second)) {
        std::future<bool> holds = holding_promise_.get_future();
        thread_ = std::thread([this] { run(); });
        holding_ = holds.get();
    }
    ~DeadlockPartner() { finish(); }
    DeadlockPartner(const DeadlockPartner&) = delete;
    DeadlockPartner& operator=(const DeadlockPartner&) = delete;

    // Whether the partner holds the rows of `first` (else error() says why).
    bool holding() const { return holding_; }
    // Waits for the partner to end; true when its lock on `second` went
    // through, that is, when the server ended the other transaction.
    bool finish() {
        if (thread_.joinable()) thread_.join();
        return got_second_;
    }
    const std::string& error() const { return error_; }

private:
    using Database = platform::db::Database;
    using Engine = platform::db::Engine;

    void run() {
        Database db;
        if (!db.open(connection_text_)) return fail(db, "open");
        const bool mariadb = db.engine() == Engine::MySQL;
        if (mariadb && !db.execute("create table if not exists [deadlock_ballast] ([n] integer)"))
            return fail(db, "ballast table");
        // Only the till under test looks for the deadlock (needs the right
        // to set it; without it, the default applies and the till, which
        // waited first, still looks first).
        if (db.engine() == Engine::PostgreSQL) db.execute("set deadlock_timeout = '60s'");
        if (!db.begin()) return fail(db, "begin");
        if (mariadb) {
            std::string rows;
            for (int n = 0; n < 500; ++n) rows += std::string(n == 0 ? "" : ",") + "(" + std::to_string(n) + ")";
            if (!db.execute("insert into [deadlock_ballast] ([n]) values " + rows)) return fail(db, "ballast");
        }
        if (first_.rfind("insert ", 0) == 0) {
            if (!db.execute(first_)) return fail(db, "first insert");
        } else {
            platform::db::RecordSet first = platform::db::RowLock::read(db, first_);
            if (!first.is_open()) return fail(db, "first lock");
            first.close();
        }
        holding_promise_.set_value(true);
        promised_ = true;

        // Until a connection to this database (the till under test) waits
        // for a lock.
        if (!wait_until_lock_waited_for(db)) error_ = "the till under test never waited for the partner's lock";
        platform::db::RecordSet second = platform::db::RowLock::read(db, second_);
        got_second_ = second.is_open();
        if (!got_second_) error_ = "second lock: " + db.last_error();
        second.close();
        db.rollback();
        if (mariadb) db.execute("drop table [deadlock_ballast]");
    }

    void fail(Database& db, const char* step) {
        error_ = std::string(step) + ": " + db.last_error();
        if (db.in_transaction()) db.rollback();
        if (!promised_) holding_promise_.set_value(false);
        promised_ = true;
    }

    std::string connection_text_, first_, second_;
    std::promise<bool> holding_promise_;
    bool promised_ = false;
    bool holding_ = false;
    bool got_second_ = false;
    std::string error_;
    std::thread thread_;
};

// Whether the storage-error log at `path` records a transaction the server
// ended as a deadlock victim: the proof that a deadlock did happen.
inline bool deadlock_logged(const std::string& path) {
    std::vector<platform::files::ErrorLogRecord> records;
    if (!platform::files::read_error_log(path, records)) return false;
    for (const platform::files::ErrorLogRecord& record : records)
        if (platform::db::is_deadlock_victim(record.message)) return true;
    return false;
}

} // namespace testsupport
