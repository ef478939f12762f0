// Small helpers shared by the component's database tests.
#pragma once

#include "platform/db/database.h"
#include "tests/support/test_db.h"

#include <string>

namespace dbtest {

// The auto-number [ID] column as each engine declares it.
inline std::string id_column(const platform::db::Database& db) {
    return testsupport::id_column_declaration(db.engine());
}

// A date-time column's type: PostgreSQL calls it timestamp.
inline std::string datetime_type(const platform::db::Database& db) {
    return db.engine() == platform::db::Engine::PostgreSQL ? "timestamp" : "datetime";
}

// The stored bytes of a text column in upper-case hexadecimal.
inline std::string stored_hex(const platform::db::Database& db, const std::string& column) {
    return db.engine() == platform::db::Engine::PostgreSQL ? "upper(encode(convert_to(" + column + ", 'UTF8'), 'hex'))"
                                                           : "hex(" + column + ")";
}

inline long long count_rows(platform::db::Database& db, const std::string& table) {
    return static_cast<long long>(db.query("select count(*) from " + table).number(1));
}

} // namespace dbtest
