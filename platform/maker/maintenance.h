// Our stand-ins for the maker's database maintenance: backup and restore
// of the connected database, and the data initialisation. They work on a
// component attached to the caller's connection; the engine decides how:
//   SQLite      the database file through SQLite's online backup, both ways;
//   MariaDB     mariadb-dump into the file, the mariadb client from it;
//   PostgreSQL  pg_dump (with --clean) into the file, psql from it.
// A server's password reaches the tools through a private option file or
// the child's environment, never its command line. A dump starts with a
// first line of ours naming the engine, so a restore takes only a backup
// this system made of the same kind of database.
#pragma once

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

MaintenanceOutcome backup_database(platform::db::Database& db, const std::string& file);
// Is `file` a backup of this system for the engine of `db`? The reason in
// `why` when not.
bool is_backup_for(platform::db::Database& db, const std::string& file, std::string* why = nullptr);
// Replaces the database's contents with the backup's. Refuses a file that
// is not a backup for this engine and changes nothing then.
MaintenanceOutcome restore_database(platform::db::Database& db, const std::string& file);

inline constexpr const char* restore_question = "恢复将以备份文件中的数据替换当前数据库的全部数据，确定要恢复吗？";
inline constexpr const char* not_a_backup_text = "所选文件不是本系统的数据库备份，未作任何恢复！";
inline constexpr const char* initialise_question =
    "系统数据初始化将清除全部业务数据（单据、库存、帐目、提醒和日志），保留系统设置、帐号、资料和表单定义。确定要初始化吗？";

// Empties the business tables in one transaction: the header and line
// tables of every form of setup_biaodan with the customer checkout's money
// tables, stock and gift stock with their ledgers, the customer ledger,
// reminders, price history and the operation log. Set-up, accounts, rights,
// master data and the forms (with their numbering) stay.
MaintenanceOutcome initialise_business_data(platform::db::Database& db);

} // namespace platform::maker
