// Small helpers shared by the component's database tests.
#pragma once

#include "platform/db/database.h"
#include "tests/support/test_db.h"

#include <string>

namespace dbtest {

// The auto-number [ID] column as each engine declares it.
inline std::string id_column(const platform::db::Database& db) {
    return db.engine() == platform::db::Engine::MySQL ? "[ID] integer primary key auto_increment"
                                                       : "[ID] integer primary key autoincrement";
}

inline long long count_rows(platform::db::Database& db, const std::string& table) {
    return static_cast<long long>(db.query("select count(*) from " + table).number(1));
}

} // namespace dbtest
