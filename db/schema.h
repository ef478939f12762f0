// The database schema: every table and column the programs read or write,
// kept in one dialect-neutral description (db/schema.txt) and rendered as
// CREATE TABLE / CREATE INDEX statements for the engine at hand.
#pragma once

#include "platform/db/database.h"

#include <string>
#include <vector>

namespace db {

enum class ColumnType { Varchar, Decimal, Integer, Date, DateTime, Time, Text };

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Varchar;
    int length = 0;    // VARCHAR length
    int precision = 0; // DECIMAL(precision, scale)
    int scale = 0;

    bool is_text() const { return type == ColumnType::Varchar || type == ColumnType::Text; }
};

struct IndexDef {
    std::vector<std::string> columns;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns; // without the auto-number [ID]
    std::vector<IndexDef> indexes;

    const ColumnDef* column(const std::string& name) const;
};

// The parsed description, in file order. A malformed description is a
// build fault: it aborts with the offending line on the first call.
const std::vector<TableDef>& schema_tables();
const TableDef* schema_table(const std::string& name);

// Every statement that creates the schema on `engine`: each table followed
// by its indexes. Identifiers come out in the engine's quoting. SQLite,
// MySQL/MariaDB and PostgreSQL are supported; any other engine gives an
// empty list.
std::vector<std::string> render_schema(platform::db::Engine engine);

// Outcome of creating or loading: the first failure, in words.
struct Result {
    bool ok = true;
    std::string error; // what failed and the driver's message
    explicit operator bool() const { return ok; }
};

// Runs render_schema for the component's engine, stopping at the first
// statement that fails; the failure names that statement. On SQLite and
// PostgreSQL the whole schema is one transaction (joined when the caller
// runs one), so a failure leaves no table of it behind; on MariaDB, whose
// DDL commits by itself, the tables made before the failure are dropped.
Result create_schema(platform::db::Database& database);

// Brings the tables of a database made by an earlier version up to the
// description: every column the description has that an existing table
// lacks is added (a text column NOT NULL DEFAULT '', so its rows read ''),
// the data such a column is to hold for the rows already stored is filled
// in where it can be told from them, every index the description has that
// the table lacks is made, and the system_info item 数据库版本 is
// set to the current version. A table the database lacks is left to the
// installer, except the tables this version adds (the member records),
// which are made with their indexes. Run again it changes nothing. `added`
// (when given) receives "table.column" of each column added and the name of
// each table made. The first failure, in words.
Result upgrade_schema(platform::db::Database& database, std::vector<std::string>* added = nullptr);

} // namespace db
