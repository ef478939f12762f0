// Tills or clerks at once: each on a thread of its own with a connection of
// its own to the same database, released together, so that a rule two of
// them can break meets real concurrent transactions rather than nested
// calls on one connection.
#pragma once

#include "platform/db/database.h"

#include <atomic>
#include <barrier>
#include <cstddef>
#include <functional>
#include <string>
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

// Runs each party on a thread of its own and waits for them all. A party
// whose connection does not open runs nothing and drops out of the wait,
// so the others go on without it. Returns how many connections opened.
inline int run_at_once(const std::string& connection_text, const std::vector<AtOnce>& parties) {
    std::barrier together(static_cast<std::ptrdiff_t>(parties.size()));
    std::atomic<int> opened{0};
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
    for (std::thread& thread : threads) thread.join();
    return opened.load();
}

// `count` parties alike, party_of(n) the n-th (from 0).
inline int run_at_once(const std::string& connection_text, int count, const std::function<AtOnce(int)>& party_of) {
    std::vector<AtOnce> parties;
    for (int n = 0; n < count; ++n) parties.push_back(party_of(n));
    return run_at_once(connection_text, parties);
}

} // namespace testsupport
