// The database schema: every table and column the programs read or write,
// kept in one dialect-neutral description (db/schema.txt) and rendered as
// CREATE TABLE / CREATE INDEX statements for the engine at hand.
#pragma once

#include "platform/db/database.h"
#include "platform/maker/maintenance.h"

#include <string>
#include <vector>

namespace common {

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

// The version of the schema's tables (a digest of their names, columns and
// types, and of the stored rows the upgrade fills in), stored as the
// system_info item that backups carry: a restore takes only a backup of the
// same version, so it changes whenever a table does, or a fill is added.
std::string schema_version();

// Outcome of creating or loading: the first failure, in words.
struct SchemaResult {
    bool ok = true;
    std::string error; // what failed and the driver's message
    explicit operator bool() const { return ok; }
};

// Runs render_schema for the component's engine, stopping at the first
// statement that fails; the failure names that statement. On SQLite and
// PostgreSQL the whole schema is one transaction (joined when the caller
// runs one), so a failure leaves no table of it behind; on MariaDB, whose
// DDL commits by itself, the tables made before the failure are dropped.
SchemaResult create_schema(platform::db::Database& database);

// The system_info_text item that describes the tables a database was
// installed or last upgraded with (schema_description), stored with the
// version so that a later program can tell an older database from a newer.
inline constexpr const char* schema_description_item = platform::maker::schema_description_item;

// This program's tables, one line each for every table ("table T"), column
// ("column T.c") and index ("index T (a, b)", "unique T (a, b)").
std::string schema_description();

// How a database's tables stand against this program's.
enum class SchemaAge {
    current,    // its version is this program's
    older,      // made or last upgraded by an earlier program, or an upgrade
                // stopped part way: upgrade_schema brings it up
    newer,      // a later program upgraded it: this program is older
    unreadable, // the version cannot be read (the driver's words in error)
};

struct SchemaStanding {
    SchemaAge age = SchemaAge::unreadable;
    std::string version; // as the database stores it ("" when none)
    std::string error;
};

// Reads the version; when it is not this program's, the database's stored
// description tells older from newer: a table, column or index there that
// this program does not know means a later program wrote it. A database
// without a description predates it, so it is older.
SchemaStanding schema_standing(platform::db::Database& database);

// What the upgrade did to the rows already stored in a column it brings
// in: how many it filled, and how many it left and why, per reason.
struct ColumnFill {
    std::string column; // "table.column", or the table whose rows were filled (with what they are for)
    long long filled = 0;
    std::vector<std::pair<long long, std::string>> left;
};

struct UpgradeReport {
    std::vector<std::string> tables_added;
    std::vector<std::string> columns_added; // "table.column"
    std::vector<std::string> indexes_added; // "table (a, b)"
    std::vector<ColumnFill> fills;
};

// Brings the tables of a database made by an earlier version up to the
// description: every table it lacks is made, every column the description
// has that an existing table lacks is added (a text column NOT NULL
// DEFAULT '', so its rows read ''),
// every index the description has that the table lacks is made, the data
// a column added since is to hold is filled in for every stored row still
// lacking it, where the stored rows tell it (so a run that stopped after
// an ALTER, which MariaDB commits by itself, is finished by the next), and
// last the description and the version 数据库版本 are stored. A newer
// database is refused,
// nothing changed. Run again on an upgraded database it changes nothing.
// `report` (when given) receives what was done. The first failure, in words.
SchemaResult upgrade_schema(platform::db::Database& database, UpgradeReport* report = nullptr);
// The same, handing back "table.column" of each column added.
SchemaResult upgrade_schema(platform::db::Database& database, std::vector<std::string>* added);

// What the programs say when the database's tables are not theirs: an
// older database is brought up with retail-install --upgrade; a newer one
// needs the later program.
inline constexpr const char* older_database_text =
    "数据库的版本比本程序旧，请先用 retail-install --upgrade 升级数据库，然后再使用本程序！";
inline constexpr const char* newer_database_text =
    "本程序的版本比数据库旧（数据库已由较新的程序升级），请使用较新的程序！";

// The step a restore takes once it has loaded a backup of another schema
// version (platform::maker::set_restored_tables_step): tables of an older
// version are brought up (upgrade_schema) and the restore says so; a newer
// backup, or an upgrade that fails, is refused and the restore undone.
platform::maker::MaintenanceOutcome bring_restored_tables_up(platform::db::Database& database);
// The check a restore makes before it loads a backup of another version
// (the second half of set_restored_tables_step), from what the backup says
// of its tables, judged as schema_standing judges a database: "" for an
// older backup, which bring_restored_tables_up brings up once loaded; the
// refusal for a newer one, before anything is changed.
std::string restored_backup_refusal(const platform::maker::BackupTables& backup);

// Writes the description and the version into the database (an install
// does it with the installation data, an upgrade last).
SchemaResult stamp_schema_version(platform::db::Database& database);

} // namespace common
