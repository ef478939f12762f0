#include "common/configuration.h"

#include "common/data_access.h"
#include "platform/text/text.h"

#include <map>
#include <memory>
#include <mutex>

namespace common {

namespace {

using platform::db::Database;
using platform::db::RecordSet;

struct Kept {
    std::weak_ptr<platform::db::Connection> connection; // a new connection at the same address starts empty
    std::map<std::string, RecordSet> reads;
};

struct Store {
    std::mutex mutex;
    std::map<const platform::db::Connection*, Kept> connections;
    std::string version_seen;
    bool version_known = false;
};

Store& store() {
    static Store kept;
    return kept;
}

} // namespace

RecordSet configuration_query(Database& db, const std::string& statement) {
    const std::shared_ptr<platform::db::Connection> connection = db.shared_connection();
    if (!connection) return db.query(statement);
    Store& s = store();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        auto found = s.connections.find(connection.get());
        if (found != s.connections.end()) {
            if (found->second.connection.lock() != connection) {
                s.connections.erase(found);
            } else if (auto read = found->second.reads.find(statement); read != found->second.reads.end()) {
                RecordSet rows = read->second;
                rows.before_first();
                return rows;
            }
        }
    }
    RecordSet rows = db.query(statement);
    if (!rows.is_open()) return rows;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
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
    s.connections.clear();
}

std::string read_configuration_version(Database& db) {
    return db_read_field_eq(db, "system_info", "项目值", "项目", configuration_version_item);
}

bool bump_configuration_version(Database& db) {
    const std::string where = sql_eq(db, "项目", configuration_version_item);
    if (!db_exists(db, "system_info", where))
        return db_insert(db, "system_info",
                         sql_values(db, "system_info", {{"项目", configuration_version_item}, {"项目值", "1"}}));
    const long long next = platform::text::to_integer(read_configuration_version(db)) + 1;
    return db_update(db, "system_info", sql_assign(db, "system_info", {{"项目值", std::to_string(next)}}), where);
}

bool refresh_configuration_if_changed(Database& db) {
    platform::db::RecordSet rows =
        db.query("select [项目值] from system_info where " + sql_eq(db, "项目", configuration_version_item));
    if (!rows.is_open()) return false;
    rows.first();
    const std::string version = rows.text(1);
    Store& s = store();
    bool changed = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        changed = s.version_known && version != s.version_seen;
        s.version_seen = version;
        s.version_known = true;
    }
    if (changed) refresh_configuration();
    return changed;
}

} // namespace common
