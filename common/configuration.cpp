/*
 * Keeps the rows of configuration reads per database connection, keyed by the connection's address
 * and the statement text, in one process-wide store guarded by a single mutex. configuration_query
 * answers from the store or runs the query and keeps an open result; configuration_field takes one
 * field of the first row from it. refresh_configuration empties the store for every connection.
 * The version functions read and bump a counter row in system_info, and
 * refresh_configuration_if_changed empties the store when the counter differs from the one its
 * previous call saw; the first call only records it.
 */
#include "common/configuration.h"

#include "platform/text/text.h"

#include <map>
#include <memory>
#include <mutex>

namespace common {

namespace {

using platform::db::Database;
using platform::db::RecordSet;

// The reads kept for one connection. The weak pointer proves the keyed address still belongs to
// the same connection object.
struct Kept {
    std::weak_ptr<platform::db::Connection> connection; // a new connection at the same address starts empty
    std::map<std::string, RecordSet> reads;
};

// One mutex guards both the connection map and the version fields.
struct Store {
    std::mutex mutex;
    std::map<const platform::db::Connection*, Kept> connections;
    // version_known stays false until the first stamp check, so that first reading never counts as
    // a change.
    std::string version_seen;
    bool version_known = false;
};

// A function-local static, built on first use with thread-safe initialisation.
Store& store() {
    static Store kept;
    return kept;
}

} // namespace

RecordSet configuration_query(Database& db, const std::string& statement) {
    const std::shared_ptr<platform::db::Connection> connection = db.shared_connection();
    // Without a shared connection there is no key to keep rows under, so every call queries
    // directly.
    if (!connection) return db.query(statement);
    Store& s = store();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        auto found = s.connections.find(connection.get());
        if (found != s.connections.end()) {
            // A freed connection locks to null, and a new one at a reused address locks to another
            // object; either way the stale entry is dropped and the statement is read afresh.
            if (found->second.connection.lock() != connection) {
                s.connections.erase(found);
            } else if (auto read = found->second.reads.find(statement); read != found->second.reads.end()) {
                RecordSet rows = read->second;
                rows.before_first();
                return rows;
            }
        }
    }
    // The query runs outside the lock. Two threads may both run the same statement, and the later
    // result replaces the earlier one.
    RecordSet rows = db.query(statement);
    // A failed read is not kept, so the next call tries the database again.
    if (!rows.is_open()) return rows;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        // operator[] creates the entry when it is absent or was erased above.
        Kept& kept = s.connections[connection.get()];
        kept.connection = connection;
        kept.reads[statement] = rows;
    }
    rows.before_first();
    return rows;
}

std::string configuration_field(Database& db, const std::string& statement, const std::string& field) {
    RecordSet rows = configuration_query(db, statement);
    rows.first();
    return rows.text(field);
}

void refresh_configuration() {
    Store& s = store();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // Only the reads are dropped; the remembered version stays.
    s.connections.clear();
}

// The stamp's row is written with the dialect's own quoting: this file sits
// below data_access, which reads its kept configuration through it.
namespace {
std::string version_condition(Database& db) { return "[项目]=" + db.literal(configuration_version_item); }
} // namespace

std::string read_configuration_version(Database& db) {
    platform::db::RecordSet rows = db.query("select [项目值] from system_info where " + version_condition(db));
    // The result is empty when the query fails or no row holds the item.
    if (!rows.is_open() || !rows.first()) return "";
    return rows.text(1);
}

bool bump_configuration_version(Database& db) {
    platform::db::RecordSet rows = db.query("select [项目值] from system_info where " + version_condition(db));
    if (!rows.is_open()) return false;
    // With no row yet, the stamp is created with the value '1'.
    if (!rows.first())
        return db.execute("insert into system_info ([项目],[项目值]) values (" +
                          db.literal(configuration_version_item) + ",'1')");
    // For example, a stored "7" gives 8, written back as the literal for "8".
    const long long next = platform::text::to_integer(rows.text(1)) + 1;
    rows.close();
    return db.execute("update system_info set [项目值]=" + db.literal(std::to_string(next)) + " where " +
                      version_condition(db));
}

bool refresh_configuration_if_changed(Database& db) {
    platform::db::RecordSet rows = db.query("select [项目值] from system_info where " + version_condition(db));
    if (!rows.is_open()) return false;
    rows.first();
    const std::string version = rows.text(1);
    Store& s = store();
    bool changed = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        // The result is true only when an earlier stamp is known and the text differs: seen "3",
        // now "4" gives true.
        changed = s.version_known && version != s.version_seen;
        s.version_seen = version;
        s.version_known = true;
    }
    // This is called after the lock is released, because refresh_configuration locks the same
    // non-recursive mutex itself.
    if (changed) refresh_configuration();
    return changed;
}

} // namespace common
