// The ConnectionHandle registry: ids handed out as decimal text stand for
// open connections; a receiver can only reach a connection that is still
// published and still open.
#include "platform/db/database.h"

#include <charconv>
#include <map>
#include <mutex>

namespace platform::db {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<unsigned long long, std::weak_ptr<Connection>> entries;
    // Starts far from 0 and 1 so that a stray small number is never a handle.
    unsigned long long next_id = 730001;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Only the text an id was handed out as names it: no sign, blank, leading
// zero or trailing text.
bool parse_id(const std::string& handle, unsigned long long& id) {
    auto [end, ec] = std::from_chars(handle.data(), handle.data() + handle.size(), id);
    return ec == std::errc() && end == handle.data() + handle.size() && std::to_string(id) == handle;
}

} // namespace

std::string publish_connection(const Database& database) {
    std::shared_ptr<Connection> connection = database.shared_connection();
    if (!database.is_open() || !connection) return {};
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        std::shared_ptr<Connection> held = it->second.lock();
        if (!held) {
            it = r.entries.erase(it);
            continue;
        }
        if (held == connection) return std::to_string(it->first);
        ++it;
    }
    unsigned long long id = r.next_id++;
    r.entries.emplace(id, connection);
    return std::to_string(id);
}

bool attach_connection(const std::string& handle, Database& into) {
    unsigned long long id = 0;
    if (!parse_id(handle, id)) return false;
    std::shared_ptr<Connection> connection;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(id);
        if (it == r.entries.end()) return false;
        connection = it->second.lock();
        if (!connection) {
            r.entries.erase(it);
            return false;
        }
    }
    into.attach_connection(std::move(connection));
    return true;
}

void withdraw_connection(const std::string& handle) {
    unsigned long long id = 0;
    if (!parse_id(handle, id)) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.erase(id);
}

} // namespace platform::db
