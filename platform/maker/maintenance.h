// Our stand-ins for the maker's database maintenance: backup and restore
// of the connected database, and the data initialisation. They work on a
// component attached to the caller's connection; the engine decides how:
//   SQLite      the database file through SQLite's online backup, both ways;
//   MariaDB     mariadb-dump into the file, the mariadb client from it;
//   PostgreSQL  pg_dump (with --clean) into the file, psql from it.
// A server's password reaches the tools through a private option file or
// the child's environment, never its command line. A dump starts with a
// first line of ours naming the engine and the schema version, and ends
// with a line of ours holding the SHA-256 of everything before it, so a
// restore takes only a whole backup this system made of the same kind of
// database with the same tables, or, when the program has a step for it
// (set_restored_tables_step), with tables it can bring up to its own. A
// dump's second line carries the description of its tables, so that a
// backup a later version made is refused before anything is loaded.
// Backups are written with mode 0600.
//
// A restore checks the whole file before it touches the database, keeps a
// safety copy of the current database, replaces the whole database with
// the backup (every table of the live database goes, so a table the backup
// lacks is not left with rows the backup never held; PostgreSQL in one
// transaction; SQLite's page copy is one transaction by itself; MariaDB
// commits table by table), and on any failure puts the safety copy back
// the same way: the user is told that nothing changed, or, when even that
// failed, where the safety copy is.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace platform::maker {

struct MaintenanceOutcome {
    bool ok = false;
    std::string message; // what the user is told, success or failure
};

// A field of an ODBC connection text ("SERVER=x;DATABASE=y;..."), by key
// in any letter case; braces around the value are taken off.
std::string connection_field(const std::string& connection_text, const std::string& key);

// The system_info item that holds the schema version of the database's
// tables; a backup carries it and a restore wants the same.
inline constexpr const char* schema_version_item = "数据库版本";
// The system_info_text item that describes the tables (one line a fact);
// a backup carries it beside the version.
inline constexpr const char* schema_description_item = "数据库结构";

// What a backup says of its tables, read from the file before anything is
// loaded: its version ("" when none) and its description (none when the
// backup carries none: its database predates descriptions, or an earlier
// program made it).
struct BackupTables {
    std::string version;
    std::optional<std::string> description;
};

MaintenanceOutcome backup_database(platform::db::Database& db, const std::string& file);
// Why `file` cannot be restored into `db`, in the user's words: not a
// backup of this system for this engine, incomplete or damaged, of another
// schema version, or the live database itself. "" when it can.
std::string backup_refusal(platform::db::Database& db, const std::string& file);
// Replaces the database's contents with the backup's. Refuses what
// backup_refusal refuses and changes nothing then; a failure on the way
// puts the database back as it was.
MaintenanceOutcome restore_database(platform::db::Database& db, const std::string& file);

// What a restore does once it has loaded a backup whose schema version is
// not the live database's: ok when the restored tables are now the
// program's (an older backup's brought up; `message` is added to the
// restore's), else why not (a newer backup's), and the restore puts the
// safety copy back. The program installs it, since the tables are the
// common services' to bring up; without it such a backup is refused
// before anything is asked (backup_refusal). An empty step takes it away.
using RestoredTablesStep = std::function<MaintenanceOutcome(platform::db::Database&)>;
// What a restore asks of a backup of another schema version before it
// loads anything: "" when the step can bring its tables up, else why not
// (a newer backup's), and the restore is refused with nothing changed.
// Without it the step alone decides, once the backup is loaded.
using BackupTablesCheck = std::function<std::string(const BackupTables&)>;
void set_restored_tables_step(RestoredTablesStep step, BackupTablesCheck check = {});

// The last line of a dump whose bytes before it are `body`: a restore takes
// a dump only when its last line matches the rest.
std::string backup_end_line(const std::string& body);

inline constexpr const char* restore_question = "恢复将以备份文件中的数据替换当前数据库的全部数据，确定要恢复吗？";
inline constexpr const char* not_a_backup_text = "所选文件不是本系统的数据库备份，未作任何恢复！";
inline constexpr const char* damaged_backup_text = "备份文件不完整或已损坏，未作任何恢复！";
inline constexpr const char* live_database_text = "所选文件就是正在使用的数据库，不能用它备份或恢复！";
// Starts the refusal of a restore while the live database cannot be read
// (the server cannot be reached); the driver's words follow.
inline constexpr const char* server_unreachable_text = "无法连接数据库服务器，未作任何恢复！";
// Starts the message of a restore that failed and was undone.
inline constexpr const char* restore_undone_text = "数据库恢复失败，当前数据库未作任何改动。";
// Starts the message of a restore that failed and could not be undone; the
// safety copy's path follows.
inline constexpr const char* restore_not_undone_text = "数据库恢复失败，未能放回恢复前的数据库！恢复前的数据库保存在：";
inline constexpr const char* initialise_question =
    "系统数据初始化将清空：全部单据（订货、送货、出入库、退货、结帐、赠品、报价等）、库存流水帐、客户往来帐、"
    "会员记录、生产计划、提醒和操作日志。\n"
    "保留：系统设置、帐号与权限、商品客户会员等资料、价格表、表单定义，以及各库存的现有数量（作为期初数）。\n"
    "清空后不能撤销，确定要初始化吗？";
inline constexpr const char* initialise_backup_question = "初始化之前要先备份数据库吗？";

// Empties the business tables in one transaction: the header and line
// tables of every form of setup_biaodan with the customer checkout's money
// tables, the stock and gift stock ledgers, the customer ledger, the member
// records of the postings (会员记录 with its lines), production plans and
// requirements, parked members, discounts, reminders and the operation log. Set-up, accounts, rights, master data, the price lists
// (cost_shop, cost_sale), the forms (with their numbering) and the stock
// rows with their quantities, which become the opening balance, stay: the
// shop still sells what it has on hand.
MaintenanceOutcome initialise_business_data(platform::db::Database& db);

} // namespace platform::maker
