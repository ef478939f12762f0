// Tills or clerks at once: each on a thread of its own with a connection of
// its own to the same database, released together, so that a rule two of
// them can break meets real concurrent transactions rather than nested
// calls on one connection.
//
// Released together is not yet at once: the first may commit before the
// second has begun, and a test of the rule then passes as well as it would
// with the clerks one after the other. run_overlapping shows the overlap:
// it holds a row every party locks, lets the parties go, and lets the row
// go only once every one of them is seen waiting for it inside its
// transaction. Whoever then gets the row first holds it while the others
// wait on it, so each party meets the others' open transactions.
#pragma once

#include "platform/db/database.h"
#include "platform/db/row_lock.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// One till or clerk: `prepare` runs on its connection before the others are
// waited for (what it loads or asks before it posts; may be empty),
// `contend` once every one has prepared.
struct AtOnce {
    std::function<void(platform::db::Database&)> prepare;
    std::function<void(platform::db::Database&)> contend;
};

// Starts each party on a thread of its own with a connection of its own: it
// prepares, waits at `together` and then contends. A party whose connection
// does not open runs nothing and drops out of the wait.
inline std::vector<std::thread> start_parties(const std::string& connection_text, const std::vector<AtOnce>& parties,
                                              std::barrier<>& together, std::atomic<int>& opened) {
    std::vector<std::thread> threads;
    threads.reserve(parties.size());
    for (const AtOnce& party : parties) {
        threads.emplace_back([&together, &opened, &connection_text, &party] {
            platform::db::Database connection;
            if (!connection.open(connection_text)) {
                together.arrive_and_drop();
                return;
            }
            ++opened;
            if (party.prepare) party.prepare(connection);
            together.arrive_and_wait();
            if (party.contend) party.contend(connection);
        });
    }
    return threads;
}

// Runs each party on a thread of its own and waits for them all. A party
// whose connection does not open runs nothing and drops out of the wait,
// so the others go on without it. Returns how many connections opened.
inline int run_at_once(const std::string& connection_text, const std::vector<AtOnce>& parties) {
    std::barrier together(static_cast<std::ptrdiff_t>(parties.size()));
    std::atomic<int> opened{0};
    std::vector<std::thread> threads = start_parties(connection_text, parties, together, opened);
    for (std::thread& thread : threads) thread.join();
    return opened.load();
}

// `count` parties alike, party_of(n) the n-th (from 0).
inline int run_at_once(const std::string& connection_text, int count, const std::function<AtOnce(int)>& party_of) {
    std::vector<AtOnce> parties;
    for (int n = 0; n < count; ++n) parties.push_back(party_of(n));
    return run_at_once(connection_text, parties);
}

// How many connections to the database `db` is connected to wait for a
// row lock now; other tests may share the server. MariaDB's INNODB_TRX
// table can leave out a transaction that waits for a row lock, so there the
// engine's own status report is read: it names the table of the lock each
// waiting transaction waits for. PostgreSQL lists every lock not granted
// in pg_locks. SQLite's file lock cannot be seen waited for: 0.
inline int lock_waits(platform::db::Database& db) {
    using platform::db::Engine;
    if (db.engine() == Engine::MySQL) {
        const std::string waiting_here = "of table `" + db.query("select database()").text(1) + "`.";
        // Only the transactions now running: the report also keeps the last
        // deadlock, whose waits are over.
        const std::string status = db.query("show engine innodb status").text(3);
        const std::size_t running = status.find("LIST OF TRANSACTIONS FOR EACH SESSION:");
        const std::size_t over = status.find("\nFILE I/O", running);
        int waits = 0;
        for (std::size_t start = running; start < std::min(over, status.size());) {
            std::size_t end = status.find('\n', start);
            if (end == std::string::npos) end = status.size();
            const std::string_view line(status.data() + start, end - start);
            if (line.find(waiting_here) != std::string_view::npos && line.find(" waiting") != std::string_view::npos)
                ++waits;
            start = end + 1;
        }
        return waits;
    }
    if (db.engine() == Engine::PostgreSQL) {
        db.query("select pg_stat_clear_snapshot()");
        return static_cast<int>(db.query("select count(distinct l.pid) from pg_locks l join pg_stat_activity a "
                                         "on a.pid = l.pid where not l.granted and a.datname = current_database()")
                                    .number(1));
    }
    return 0;
}

// Parties that run_overlapping saw at once, or why not.
struct Overlap {
    int opened = 0;      // connections that opened
    std::string failure; // empty when every party was seen waiting
};

// Runs the parties as run_at_once does while the harness holds, on a
// connection of its own, the rows `held` reads (a select of rows every
// party locks or writes in its transaction: the contested row). Once every
// party that connected is seen waiting for a row lock, the harness lets the
// rows go; a party never seen waiting within a minute makes the failure say
// so (the rows are let go then too, so the parties end). On SQLite, whose
// one write lock is taken at begin and whose waits cannot be seen, the
// parties are only released together: there they meet as one writer after
// the other, which is what two tills on one file meet.
inline Overlap run_overlapping(const std::string& connection_text, const std::string& held,
                               const std::vector<AtOnce>& parties) {
    Overlap overlap;
    platform::db::Database harness;
    if (!harness.open(connection_text)) {
        overlap.failure = "the harness cannot connect: " + harness.last_error();
        return overlap;
    }
    if (harness.engine() == platform::db::Engine::SQLite) {
        overlap.opened = run_at_once(connection_text, parties);
        return overlap;
    }
    if (!harness.begin() || !platform::db::RowLock::read(harness, held).is_open()) {
        overlap.failure = "the harness cannot hold the contested rows: " + harness.last_error();
        if (harness.in_transaction()) harness.rollback();
        return overlap;
    }
    std::barrier together(static_cast<std::ptrdiff_t>(parties.size() + 1));
    std::atomic<int> opened{0};
    std::vector<std::thread> threads = start_parties(connection_text, parties, together, opened);
    together.arrive_and_wait();
    overlap.opened = opened.load();
    int waiting = 0;
    for (int look = 0; look < 6000; ++look) {
        waiting = lock_waits(harness);
        if (waiting >= overlap.opened) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waiting < overlap.opened)
        overlap.failure = overlap.opened == 2
                              ? std::string("the second clerk never waited for the first's lock")
                              : std::to_string(overlap.opened - waiting) + " of " + std::to_string(overlap.opened) +
                                    " clerks never waited for the others' lock";
    harness.rollback();
    for (std::thread& thread : threads) thread.join();
    return overlap;
}

// `count` parties alike, party_of(n) the n-th (from 0).
inline Overlap run_overlapping(const std::string& connection_text, const std::string& held, int count,
                               const std::function<AtOnce(int)>& party_of) {
    std::vector<AtOnce> parties;
    for (int n = 0; n < count; ++n) parties.push_back(party_of(n));
    return run_overlapping(connection_text, held, parties);
}

} // namespace testsupport
