// What the failure tests of the postings compare before and after a write
// that failed: the rows of the tables a posting may touch, and the serials
// of the forms and groups apart from them, since a posting reserves its
// numbers before its transaction and a later failure leaves them reserved.
#pragma once

#include "db/schema.h"
#include "tests/support/program_folder.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Every table of the schema, by name.
inline std::vector<std::string> schema_table_names() {
    std::vector<std::string> names;
    for (const db::TableDef& table : db::schema_tables()) names.push_back(table.name);
    return names;
}

// Every row of the tables as one text; two snapshots are equal when nothing
// changed. `but_serials` leaves out the serials' values (serials()). Written
// field by field from the record sets: a failure test takes a snapshot of
// the whole schema after each of a hundred failed writes, and a map per row
// made that the most of its time.
template <class Tables> std::string table_snapshot(platform::db::Database& db, const Tables& tables, bool but_serials) {
    std::string text;
    for (const auto& table : tables) {
        const std::string name = table;
        const bool serial_table = but_serials && (name == "setup_biaodan" || name == "setup_biaodan_z");
        text += "# " + name + "\n";
        const std::string statement = "select * from [" + name + "] order by [ID]";
        platform::db::RecordSet records = db.query(statement);
        EXPECT_TRUE(records.is_open()) << statement << ": " << db.last_error();
        // The columns by name, so that a table made again with its columns
        // in another order reads the same.
        std::vector<int> fields;
        for (int field = 1; field <= records.field_count(); ++field) fields.push_back(field);
        std::sort(fields.begin(), fields.end(),
                  [&](int a, int b) { return records.field_name(a) < records.field_name(b); });
        for (bool more = records.first(); more; more = records.next()) {
            for (const int field : fields) {
                const std::string& column = records.field_name(field);
                if (serial_table && column == "流水") continue;
                text += column;
                text += '=';
                text += records.field(field).text;
                text += ';';
            }
            text += "\n";
        }
    }
    return text;
}

// Every table the database holds, the schema's or not, by name.
inline std::vector<std::string> live_table_names(platform::db::Database& db) {
    using platform::db::Engine;
    const char* statement =
        db.engine() == Engine::SQLite ? "select name from sqlite_master where type='table' and name not like 'sqlite_%'"
        : db.engine() == Engine::MySQL ? "select table_name as name from information_schema.tables "
                                         "where table_schema=database() and table_type='BASE TABLE'"
                                       : "select tablename as name from pg_tables where schemaname=current_schema()";
    std::vector<std::string> names;
    for (const Row& row : rows_of(db, statement)) names.push_back(row.begin()->second);
    std::sort(names.begin(), names.end());
    return names;
}

// Every row of every table the database holds: equal when the database
// holds the same tables with the same rows.
inline std::string whole_database_snapshot(platform::db::Database& db) {
    const std::vector<std::string> names = live_table_names(db);
    return table_snapshot(db, names, false);
}

// Every serial: a form's own by its name, a group's by form|group.
inline std::map<std::string, long long> serials(platform::db::Database& db) {
    std::map<std::string, long long> serial;
    for (const Row& row : rows_of(db, "select [表单名称],[流水] from setup_biaodan"))
        serial[row.at("表单名称")] = static_cast<long long>(num(row.at("流水")));
    for (const Row& row : rows_of(db, "select [业务名称],[分组号],[流水] from setup_biaodan_z"))
        serial[row.at("业务名称") + "|" + row.at("分组号")] = static_cast<long long>(num(row.at("流水")));
    return serial;
}

// The serials after one posting's numbers were reserved: each of `forms`
// one further, and the group serials of `grouped_forms` (when their rows
// exist).
inline std::map<std::string, long long> serials_further(std::map<std::string, long long> serial,
                                                        std::initializer_list<const char*> forms,
                                                        std::initializer_list<const char*> grouped_forms) {
    for (const char* form : forms) ++serial[form];
    for (auto& [key, value] : serial)
        for (const char* form : grouped_forms)
            if (key.rfind(std::string(form) + "|", 0) == 0) ++value;
    return serial;
}

} // namespace testsupport
