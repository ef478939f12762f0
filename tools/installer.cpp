/*
 * Implements the retail-install command, which either installs a fresh program folder or upgrades
 * an installed shop's database. A fresh install checks the options, connects through
 * connection_texts, and creates a missing MariaDB or PostgreSQL database when the account may. It
 * then creates the tables and loads the data before writing the lib/ data files, ini defaults,
 * sales library and report template. MadeHere records each folder, file and database the install
 * created and removes them unless the whole install succeeds. An upgrade takes any connection
 * field not given from the folder's Connect.dat, backs the database up when its schema age allows,
 * upgrades the tables and replaces the sales library.
 */
#include "tools/installer.h"

#include "common/connection.h"
#include "common/data_files.h"
#include "common/report_print.h"
#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "platform/maker/maintenance.h"
#include "platform/text/text.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tools {

namespace fs = std::filesystem;

namespace {

// The kind as the programs read it (a number, matched by same_number); only
// the kinds whose drivers exist here can be installed.
std::string canonical_kind(const std::string& kind) {
    const std::string t = platform::text::trim(kind);
    // Anything other than digits and dots is refused before conversion, so text like "7a" or "-4"
    // gives an empty kind.
    if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return {};
    double k = platform::text::to_number(t);
    for (const char* known : {"0", "4", "7"})
        if (platform::text::same_number(k, std::atof(known))) return known;
    return {};
}

bool all_digits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

InstallResult bad(std::string why) { return {InstallStatus::BadArguments, std::move(why)}; }
InstallResult failed(std::string why) { return {InstallStatus::Failed, std::move(why)}; }

InstallResult check(const InstallOptions& o) {
    // Kind 4 needs only the database field, which holds the whole connection text; the other kinds
    // need server and database. User and password are never required here.
    if (o.program_folder.empty()) return bad("no program folder given");
    std::string kind = canonical_kind(o.kind);
    if (kind.empty())
        return bad(
            "the database kind must be 0 (MySQL or MariaDB), 4 (an ODBC connection text) or 7 (PostgreSQL), not \"" +
            o.kind + "\"");
    if (kind == "4") {
        if (o.database.empty()) return bad("kind 4 needs the whole ODBC connection text as the database field");
    } else {
        if (o.server.empty()) return bad("no database server given");
        if (o.database.empty()) return bad("no database name given");
    }
    if (!all_digits(o.port)) return bad("the port must be a number, not \"" + o.port + "\"");
    // A default InstallResult is success; callers test it with ok().
    return {};
}

// The settings the till reads, each with the value the till falls back to
// when the key is missing, so a fresh folder behaves as an empty one would.
// [possale] posstorer is left out: empty means the first warehouse.
const std::vector<std::pair<std::string, std::vector<std::pair<const char*, const char*>>>> sysset_defaults = {
    {"possale",
     {{"inface", "6316128"},
      {"comuputer", "1"},
      {"cleardaogou", "0"},
      {"clearyinye", "0"},
      {"neinavsale", "0"},
      {"uscossowe", "0"},
      {"adminuser", "管理员"},
      {"printchuku", "0"},
      {"printtamode", "0"}}},
    {"vascasboin",
     {{"casboport", ""}, {"casboctra", "27"}, {"casboctrb", "0"}, {"casboctrc", "60"}, {"casboctrd", "255"}}},
    {"vascossigin",
     {{"vascossport", ""},
      {"vascretctrt", "12"},
      {"vascossctra", "27"},
      {"vascossctrb", "81"},
      {"vascossctrc", "65"},
      {"vascossctrd", "13"}}},
};

// Defaults for systeminfo.ini, written the same way as sysset_defaults.
const std::vector<std::pair<std::string, std::vector<std::pair<const char*, const char*>>>> systeminfo_defaults = {
    {"possaleinfo", {{"memselinfo", "0"}}},
    {"erpsale", {{"send_bzt", "0"}}},
};

// Writes each default whose key is missing, so a folder installed again
// keeps the settings made since.
bool write_missing(
    const std::string& path,
    const std::vector<std::pair<std::string, std::vector<std::pair<const char*, const char*>>>>& sections) {
    for (const auto& [section, keys] : sections) {
        std::vector<std::string> present = platform::files::ini_keys(path, section);
        for (const auto& [key, value] : keys) {
            bool found = false;
            // Keys are matched case-insensitively, so an existing key in different letter case
            // keeps its value.
            for (const auto& p : present) found = found || platform::text::iequals(p, key);
            // The first failed write ends the whole call with false; keys already written stay
            // written.
            if (!found && !platform::files::ini_write(path, section, key, value)) return false;
        }
    }
    return true;
}

std::string path_in(const std::string& folder, const char* relative) { return (fs::path(folder) / relative).string(); }

// The sales library into modules/, replacing the copy there: written
// beside it and renamed over it, so a program that has the old one loaded
// keeps its pages and the next start loads the new one.
InstallResult copy_sales_library(const InstallOptions& o) {
    const fs::path modules = fs::path(o.program_folder) / "modules";
    const fs::path library = modules / db::sales_library_file;
    // The part file sits in the same folder as the library, so the rename replaces the old library
    // in one step on the same file system.
    const fs::path part = modules / (std::string(".") + db::sales_library_file + ".part");
    std::error_code error;
    fs::create_directories(modules, error);
    if (error || !fs::copy_file(o.sales_library, part, fs::copy_options::overwrite_existing, error) ||
        ::chmod(part.c_str(), 0755) != 0 || (fs::rename(part, library, error), error)) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return failed("cannot copy the sales library " + o.sales_library + " to " + library.string() +
                      (error ? ": " + error.message() : std::string()));
    }
    return {};
}

InstallResult write_folder(const InstallOptions& o, const std::string& kind) {
    const std::string lib = path_in(o.program_folder, "lib");

    common::SystemInfoRecord info;
    info.field1 = o.title;
    info.field2 = o.caption;
    const std::string systeminfo = path_in(lib, "systeminfo.dat");
    // Title and caption go into systeminfo.dat as its first two fields.
    if (!common::write_system_info(systeminfo, info)) return failed("cannot write " + systeminfo);

    // Field 1 (the text that last connected) is written by the programs.
    common::ConnectionSettings settings{"", o.server, o.database, o.user, o.password, o.port, kind};
    const std::string connect = path_in(lib, "Connect.dat");
    // Kind is the canonical text from canonical_kind, not the option as typed.
    if (!common::write_connection_file(connect, settings)) return failed("cannot write " + connect);

    // An error log from an earlier installation is history; keep it.
    const std::string errorlog = path_in(lib, "errorlog.dat");
    if (!fs::exists(errorlog) && !platform::files::create_error_log(errorlog))
        return failed("cannot create " + errorlog);

    // Connect.dat carries the password, so all three lib files are made readable and writable by
    // their owner only.
    for (const auto& file : {systeminfo, connect, errorlog})
        if (::chmod(file.c_str(), 0600) != 0) return failed("cannot restrict the permissions of " + file);

    const std::string sysset = path_in(o.program_folder, "sysset.ini");
    if (!write_missing(sysset, sysset_defaults)) return failed("cannot write " + sysset);
    const std::string systeminfo_ini = path_in(o.program_folder, "systeminfo.ini");
    if (!write_missing(systeminfo_ini, systeminfo_defaults)) return failed("cannot write " + systeminfo_ini);
    // Per-form print offsets; every key defaults to 0.00 when missing.
    const std::string tableprintset = path_in(o.program_folder, "tableprintset.ini");
    // Opening in append mode creates an empty file without touching an existing one.
    if (!fs::exists(tableprintset) && !std::ofstream(tableprintset, std::ios::app))
        return failed("cannot write " + tableprintset);
    // Only a library found beside the installer is copied; without one, the install still
    // succeeds.
    if (!o.sales_library.empty())
        if (InstallResult r = copy_sales_library(o); !r.ok()) return r;
    // The print-query window's report template; a shop's own one stays.
    const fs::path report_template = fs::path(o.program_folder) / "cll/form_templet/Repfor/wisemodel.grd";
    if (!fs::exists(report_template)) {
        std::error_code error;
        fs::create_directories(report_template.parent_path(), error);
        std::ofstream out(report_template);
        // A failed write of the default template fails the install; a missing parent folder shows
        // up here as a failed stream.
        if (!(out << common::default_print_template())) return failed("cannot write " + report_template.string());
    }
    return {};
}

const char* usage_text =
    "usage: retail-install --folder DIR --kind 0|4|7 [--server HOST] [--database NAME] [--user USER]\n"
    "                      [--port PORT] [--password-env VAR | --password TEXT] [--demo]\n"
    "                      [--title TEXT] [--caption TEXT]\n"
    "       retail-install --upgrade --folder DIR [--kind 0|4|7] [connection fields as above]\n"
    "  kind 0: MySQL or MariaDB; kind 4: any ODBC source, --database holds the whole\n"
    "  connection text; kind 7: PostgreSQL. The database password is read from the\n"
    "  variable named by --password-env, else from RETAIL_DB_PASSWORD; --password\n"
    "  puts it on the command line, where other users can see it. --upgrade brings the\n"
    "  database of an installed shop up to this version's tables, says what it changed,\n"
    "  and replaces the folder's modules/libsalvane.so with this version's; it connects\n"
    "  as the folder's lib/Connect.dat says, but for the fields given, and first backs\n"
    "  the shop up into a file beside the folder.\n";

// What the upgrade did, a line each: the tables, columns and indexes added, and
// how many stored rows a column added since got its value, how many not
// and why.
void print_upgrade_report(const common::UpgradeReport& report, std::ostream& out) {
    // Each item is printed as its own line, prefixed with the command name like every other
    // message.
    for (const std::string& table : report.tables_added) out << "retail-install: added the table " << table << "\n";
    for (const std::string& column : report.columns_added) out << "retail-install: added the column " << column << "\n";
    for (const std::string& index : report.indexes_added) out << "retail-install: added the index on " << index << "\n";
    for (const common::ColumnFill& fill : report.fills) {
        out << "retail-install: " << fill.column << ": filled in for " << fill.filled << " stored row"
            << (fill.filled == 1 ? "" : "s") << "\n";
        for (const auto& [count, why] : fill.left)
            out << "retail-install: " << fill.column << ": left empty for " << count << " row"
                << (count == 1 ? "" : "s") << ": " << why << "\n";
    }
    // Without this line, an upgrade that changed nothing would print nothing before the up-to-date
    // line.
    if (report.tables_added.empty() && report.columns_added.empty() && report.indexes_added.empty() &&
        report.fills.empty())
        out << "retail-install: no table needed a change.\n";
}

} // namespace

std::string sales_library_beside(const std::string& executable) {
    const fs::path folder = fs::path(executable).parent_path();
    // The library is looked for beside the executable first, then in a saleslib folder next to the
    // executable's folder.
    for (const fs::path& candidate :
         {folder / db::sales_library_file, folder.parent_path() / "saleslib" / db::sales_library_file}) {
        std::error_code error;
        // The error_code form turns an unreadable candidate into a miss instead of an exception;
        // if neither candidate is found, the result is empty.
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
    return {};
}

std::vector<std::string> connection_texts(const InstallOptions& o) {
    std::string kind = canonical_kind(o.kind);
    // Kind 4 connects with the database field verbatim.
    if (kind == "4") return {o.database};
    if (kind == "0")
        return {"DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + o.server + ";DATABASE=" + o.database + ";UID=" + o.user +
                ";PWD=" + o.password + ";PORT=" + o.port + ";"};
    if (kind == "7") {
        std::string rest = ";DATABASE=" + o.database + ";SERVER=" + o.server + ";PORT=" + o.port + ";UID=" + o.user +
                           ";PWD=" + o.password + ";";
        // PostgreSQL is tried with the ANSI driver first, then the Unicode one. An unknown kind
        // yields no texts, so no connection is attempted.
        return {"DRIVER={PostgreSQL ANSI}" + rest, "DRIVER={PostgreSQL Unicode}" + rest};
    }
    return {};
}

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What the install made that was not there before, taken away again in the
// reverse order when the install fails: a failed install leaves no
// half-made folder, file or database behind.
class MadeHere {
public:
    MadeHere() = default;
    MadeHere(const MadeHere&) = delete;
    MadeHere& operator=(const MadeHere&) = delete;
    // Runs on every return from install_program_folder unless keep() was called. It drops the
    // recorded database over a fresh server connection, then removes the recorded paths newest
    // first.
    ~MadeHere() {
        if (kept_) return;
        if (!database_.empty()) {
            platform::db::Database server;
            if (server.open(server_text_)) server.execute("DROP DATABASE " + database_);
        }
        std::error_code ec;
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it) fs::remove_all(*it, ec);
    }
    // Each missing folder of `folder`, outermost first.
    bool folders(const fs::path& folder, std::error_code& ec) {
        std::vector<fs::path> missing;
        // Walks up from the absolute path to the first ancestor that exists. For /srv/shop/lib
        // with only /srv present, missing becomes /srv/shop/lib, then /srv/shop.
        for (fs::path p = fs::absolute(folder, ec); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            // At the root, parent_path returns the path itself, so the loop stops there.
            if (p == p.parent_path()) break;
        }
        fs::create_directories(folder, ec);
        // Folders are recorded outermost first; the destructor's reverse order removes later files
        // before them.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) paths_.push_back(*it);
        // ec may also come from absolute or exists in the loop, not only from create_directories.
        return !ec;
    }
    void file(const std::string& path) { paths_.push_back(path); }
    void database(std::string quoted_name, std::string server_text) {
        // The name is stored already quoted, because the destructor pastes it straight into DROP
        // DATABASE.
        database_ = std::move(quoted_name);
        server_text_ = std::move(server_text);
    }
    void keep() { kept_ = true; }

private:
    std::vector<fs::path> paths_;
    std::string database_, server_text_;
    bool kept_ = false;
};

// The file of a SQLite connection text ("Database=..."); empty for other texts.
std::string sqlite_file(const std::string& text) {
    const std::string l = lower(text);
    // The search runs on a lowered copy, but the file name is cut from the original text, so its
    // letter case is kept. For "Driver=SQLite3;Database=/srv/shop.db;" the result is
    // "/srv/shop.db".
    if (l.find("sqlite") == std::string::npos) return {};
    const std::size_t key = l.find("database=");
    if (key == std::string::npos) return {};
    const std::size_t start = key + 9;
    // Without a following semicolon, find gives npos and substr takes the rest of the text.
    return platform::text::trim(text.substr(start, text.find(';', start) - start));
}

// Creates a missing SQLite file readable by its owner only, before the
// driver creates it with the umask's mode; SQLite takes an empty file as an
// empty database and gives its journal the database file's mode.
InstallResult prepare_sqlite_file(const std::string& file, MadeHere& made) {
    std::error_code ec;
    // An empty name or an existing file needs nothing; the driver opens an existing file as it is.
    if (file.empty() || fs::exists(file, ec)) return {};
    // O_EXCL creates the file only if it is still missing, so a file that appeared meanwhile is
    // not taken over and not recorded for removal.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot create the database file " + file);
    ::close(fd);
    made.file(file);
    return {};
}

// The server refused the named database: it does not exist, or (as
// MariaDB says to an account without rights on it, whether it exists or
// not) the account may not use it.
bool database_missing(const std::string& kind, const std::string& error) {
    const std::string e = lower(error);
    if (kind == "0")
        return e.find("unknown database") != std::string::npos ||
               (e.find("access denied for user") != std::string::npos && e.find("to database") != std::string::npos);
    return e.find("database \"") != std::string::npos &&
           (e.find("does not exist") != std::string::npos || e.find("permission denied") != std::string::npos);
}

// The statements that make the database, for the account itself or for
// the server's administrator to run.
struct CreateStatements {
    std::string create, grant;
};

CreateStatements create_statements(const std::string& kind, const std::string& quoted_name, const std::string& user,
                                   const std::string& account) {
    // MariaDB gets utf8mb4 with a binary collation, plus a GRANT for the administrator's text.
    if (kind == "0")
        return {"CREATE DATABASE " + quoted_name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
                "GRANT ALL PRIVILEGES ON " + quoted_name + ".* TO " + account};
    // PostgreSQL makes the user the owner, so no grant is needed and grant stays empty; template0
    // allows the UTF8 encoding to be chosen.
    return {
        "CREATE DATABASE " + quoted_name + " OWNER " +
            platform::db::render_identifiers(platform::db::Engine::PostgreSQL, platform::db::quote_identifier(user)) +
            " ENCODING 'UTF8' TEMPLATE template0",
        ""};
}

// The database named by the options does not exist on a MariaDB or
// PostgreSQL server: made by the installing account when it may; else the
// failure says what the server's administrator is to run.
InstallResult create_missing_database(const InstallOptions& o, const std::string& kind, MadeHere& made) {
    using platform::db::Engine;
    const Engine engine = kind == "0" ? Engine::MySQL : Engine::PostgreSQL;
    const std::string bracketed = platform::db::quote_identifier(o.database);
    const std::string user_bracketed = platform::db::quote_identifier(o.user);
    // Names containing a backtick or a double quote are refused, as are names quote_identifier
    // cannot quote, before anything is sent to the server.
    if (bracketed.empty() || user_bracketed.empty() || o.database.find('`') != std::string::npos ||
        o.database.find('"') != std::string::npos || o.user.find('"') != std::string::npos)
        return failed("the database " + o.database +
                      " does not exist, and its name or the user's cannot be quoted safely");
    const std::string quoted = platform::db::render_identifiers(engine, bracketed);

    // The server without the database: MariaDB takes an empty name,
    // PostgreSQL its maintenance database.
    InstallOptions server_options = o;
    // Connects with the same account to the server without the wanted database.
    server_options.database = kind == "0" ? "" : "postgres";
    platform::db::Database server;
    std::string server_text;
    for (const auto& text : connection_texts(server_options)) {
        if (server.open(text)) {
            // The text that worked is kept so MadeHere can reconnect with it to drop the database
            // if the install fails later.
            server_text = text;
            break;
        }
    }
    // Without a server answer, the account falls back to the user at any host, '%'.
    std::string account = platform::db::sql_literal(engine, o.user) + "@'%'";
    if (server.is_open() && kind == "0") {
        // The account as the server knows it: user@host.
        const std::string current = server.query("select current_user()").text(1);
        // rfind splits at the last @, so current_user "shop@localhost" becomes 'shop'@'localhost'
        // in the GRANT.
        const std::size_t at = current.rfind('@');
        if (at != std::string::npos)
            account = platform::db::sql_literal(engine, current.substr(0, at)) + "@" +
                      platform::db::sql_literal(engine, current.substr(at + 1));
    }
    const CreateStatements statements = create_statements(kind, quoted, o.user, account);
    if (server.is_open() && server.execute(statements.create)) {
        // Only a database this call created is recorded for removal on failure.
        made.database(quoted, server_text);
        return {};
    }
    // When no server connection opened, there is no server error to quote and why stays empty.
    std::string why = server.is_open() ? server.last_error() : "";
    std::string text =
        "the database " + o.database + " does not exist (or the account " + o.user +
        " may not use it) and the account may not create it" + (why.empty() ? "" : " (" + why + ")") +
        ". Have the server's administrator run" +
        (kind == "0" ? " (for example in mariadb -u root):\n" : " (for example in psql -U postgres):\n") + "  " +
        statements.create + ";\n" + (statements.grant.empty() ? "" : "  " + statements.grant + ";\n") +
        (statements.grant.empty() ? "" : "(the first statement only when the database does not exist yet), ") +
        "then run retail-install again.";
    return failed(text);
}

} // namespace

InstallResult install_program_folder(const InstallOptions& options) {
    // check runs first, so kind below is always one of "0", "4" or "7".
    if (InstallResult r = check(options); !r.ok()) return r;
    const std::string kind = canonical_kind(options.kind);

    MadeHere made;
    std::error_code ec;
    // Only lib is made here; everything above it that was missing is recorded for removal.
    if (!made.folders(fs::path(options.program_folder) / "lib", ec))
        return failed("cannot create the folder " + path_in(options.program_folder, "lib") + ": " + ec.message());
    if (kind == "4")
        if (InstallResult r = prepare_sqlite_file(sqlite_file(options.database), made); !r.ok()) return r;

    platform::db::Database database;
    std::string connect_error;
    const auto connect = [&] {
        for (const auto& text : connection_texts(options)) {
            if (database.open(text)) return true;
            // connect_error keeps the last failure, which is the one reported.
            connect_error = database.last_error();
        }
        return false;
    };
    if (!connect()) {
        // Kind 4 never creates a database, and neither does a failure that does not look like a
        // missing database.
        if (kind == "4" || !database_missing(kind, connect_error))
            return failed("cannot connect to the database: " + connect_error);
        if (InstallResult r = create_missing_database(options, kind, made); !r.ok()) return r;
        // A single retry after creating; the same connect lambda refills connect_error.
        if (!connect()) return failed("cannot connect to the database: " + connect_error);
    }

    // An engine without a rendered schema is refused before any table is made.
    if (db::render_schema(database.engine()).empty())
        return failed(std::string("the database engine ") + platform::db::engine_name(database.engine()) +
                      " is not supported; use SQLite, MariaDB/MySQL or PostgreSQL");
    if (db::Result r = db::create_schema(database); !r) return failed("cannot create the tables: " + r.error);
    if (db::Result r = db::load_installation_data(database); !r)
        return failed("cannot load the installation data: " + r.error);
    if (options.demo)
        if (db::Result r = db::load_demo_shop(database); !r) return failed("cannot load the demo shop: " + r.error);
    // The connection is closed before the folder files are written.
    database.close();

    const std::vector<std::string> files = {
        path_in(path_in(options.program_folder, "lib"), "systeminfo.dat"),
        path_in(path_in(options.program_folder, "lib"), "Connect.dat"),
        path_in(path_in(options.program_folder, "lib"), "errorlog.dat"),
        path_in(options.program_folder, "sysset.ini"),
        path_in(options.program_folder, "systeminfo.ini"),
        path_in(options.program_folder, "tableprintset.ini"),
        path_in(options.program_folder, "modules"),
    };
    // Only files that do not exist yet are recorded, so a failed reinstall leaves the earlier
    // installation's files in place.
    for (const std::string& file : files)
        if (!fs::exists(file, ec)) made.file(file);
    InstallResult written = write_folder(options, kind);
    // Everything recorded stays only when the folder was written; otherwise made's destructor
    // removes the new files and folders and drops a database it created.
    if (written.ok()) made.keep();
    return written;
}

namespace {

// A new file name beside the program folder for the backup an upgrade makes
// first: "<folder>-before-upgrade-<date>-<time>.bak", numbered on when taken.
std::string upgrade_backup_path(const std::string& program_folder) {
    std::error_code ec;
    fs::path folder = fs::absolute(program_folder, ec).lexically_normal();
    // A path ending in a separator normalises to an empty file name, so its parent gives the
    // folder's own name.
    if (folder.filename().empty()) folder = folder.parent_path();
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The stamp is local time as year, month, day, then hour, minute, second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder.string() + "-before-upgrade-" + stamp;
    std::string path = base + ".bak";
    // Counting skips a name whose backup or part file exists: with base.bak taken, the next name
    // is base-1.bak, then base-2.bak.
    for (int n = 1; fs::exists(path, ec) || fs::exists(path + ".part", ec); ++n)
        path = base + "-" + std::to_string(n) + ".bak";
    return path;
}

} // namespace

InstallResult connection_from_folder(InstallOptions& options, const common::ConnectionOverrides& given) {
    const std::pair<const std::optional<std::string>*, std::string*> fields[] = {
        {&given.server, &options.server},     {&given.database, &options.database}, {&given.user, &options.user},
        {&given.password, &options.password}, {&given.port, &options.port},         {&given.kind, &options.kind},
    };
    // Kind 4 connects with its database field alone.
    const bool text_only = given.kind && canonical_kind(*given.kind) == "4";
    bool all_given = true;
    for (const auto& [value, target] : fields) {
        // Given fields are written into options whether or not Connect.dat is read afterwards.
        if (*value) *target = **value;
        else if (!text_only || value == &given.database) all_given = false;
    }
    if (all_given) return {};
    // The folder is needed only when some field must come from Connect.dat.
    if (options.program_folder.empty()) return bad("no program folder given");
    const std::string connect = path_in(path_in(options.program_folder, "lib"), "Connect.dat");
    std::string error;
    const std::optional<common::ConnectionSettings> stored = common::read_connection_file(connect, &error);
    if (!stored)
        return failed("cannot read the connection of the program folder from " + connect + " (" + error +
                      "); give every connection field");
    const std::string* const stored_fields[] = {&stored->server,   &stored->database, &stored->user,
                                                &stored->password, &stored->port,     &stored->kind};
    // fields and stored_fields list the same six fields in the same order, so index i pairs them;
    // only the fields not given take the stored value.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        if (!*fields[i].first) *fields[i].second = *stored_fields[i];
    return {};
}

InstallResult upgrade_database(const InstallOptions& options, common::UpgradeReport* report, std::string* backup_file) {
    // The options passed here already carry the fields filled in from the folder.
    if (InstallResult r = check(options); !r.ok()) return r;
    platform::db::Database database;
    std::string connect_error;
    bool connected = false;
    for (const auto& text : connection_texts(options)) {
        if ((connected = database.open(text))) break;
        connect_error = database.last_error();
    }
    if (!connected) return failed("cannot connect to the database: " + connect_error);
    // The shop as it was, before the upgrade touches it; a database that
    // cannot be read or that a later version upgraded is refused below,
    // unchanged, and needs none.
    const common::SchemaAge age = common::schema_standing(database).age;
    // Only older or current schemas are backed up; any other age goes straight to upgrade_schema
    // unchanged.
    if (age == common::SchemaAge::older || age == common::SchemaAge::current) {
        const std::string file = upgrade_backup_path(options.program_folder);
        const platform::maker::MaintenanceOutcome backup = platform::maker::backup_database(database, file);
        if (!backup.ok) return failed("cannot back the database up before the upgrade: " + backup.message);
        // backup_file is set only after a successful backup, so the caller can report it even if
        // the upgrade then fails.
        if (backup_file) *backup_file = file;
    }
    if (db::Result r = db::upgrade_schema(database, report); !r) return failed("cannot upgrade the tables: " + r.error);
    database.close();
    // The programs of this version load the sales library of this version.
    if (!options.sales_library.empty()) return copy_sales_library(options);
    return {};
}

InstallResult write_program_folder(const InstallOptions& options) {
    if (InstallResult r = check(options); !r.ok()) return r;
    std::error_code ec;
    const fs::path lib = fs::path(options.program_folder) / "lib";
    // create_directories returns false when the folder already exists, so only a set error code
    // fails.
    if (!fs::create_directories(lib, ec) && ec)
        return failed("cannot create the folder " + lib.string() + ": " + ec.message());
    // Writes the folder files without connecting to or creating a database.
    return write_folder(options, canonical_kind(options.kind));
}

int run_install_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    InstallOptions o;
    std::string password_env;
    bool password_given = false;
    bool upgrade = false;
    // Flags that take a value; --password is handled apart so its use can be noted.
    const std::vector<std::pair<const char*, std::string*>> valued = {
        {"--folder", &o.program_folder},   {"--kind", &o.kind},   {"--server", &o.server},
        {"--database", &o.database},       {"--user", &o.user},   {"--port", &o.port},
        {"--password-env", &password_env}, {"--title", &o.title}, {"--caption", &o.caption},
    };
    std::vector<std::string> given_names;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // --help prints the usage and exits 0 at once, even after other arguments.
        if (arg == "--help" || arg == "-h") {
            out << usage_text;
            return 0;
        }
        if (arg == "--demo") {
            o.demo = true;
            continue;
        }
        if (arg == "--upgrade") {
            upgrade = true;
            continue;
        }
        std::string* target = nullptr;
        // --password is not in valued, so the loop below leaves target as set here.
        if (arg == "--password") {
            target = &o.password;
            password_given = true;
        }
        for (const auto& [name, field] : valued)
            if (arg == name) target = field;
        if (!target) {
            err << "retail-install: unknown argument " << arg << "\n" << usage_text;
            return 2;
        }
        // A value flag as the last argument exits 2, as an unknown argument does.
        if (i + 1 >= argc) {
            err << "retail-install: " << arg << " needs a value\n" << usage_text;
            return 2;
        }
        *target = argv[++i];
        // The flags seen are kept so an upgrade can tell a field given on the command line from
        // one left empty.
        given_names.push_back(arg);
    }
    // The password comes from --password-env, else --password, else RETAIL_DB_PASSWORD; naming a
    // variable that is not set exits 2.
    if (!password_env.empty()) {
        if (password_given) {
            err << "retail-install: give --password-env or --password, not both\n";
            return 2;
        }
        const char* value = std::getenv(password_env.c_str());
        if (!value) {
            err << "retail-install: the variable " << password_env << " named by --password-env is not set\n";
            return 2;
        }
        o.password = value;
    } else if (!password_given) {
        if (const char* value = std::getenv("RETAIL_DB_PASSWORD")) {
            o.password = value;
            // A password taken from RETAIL_DB_PASSWORD counts as given, so an upgrade lets it
            // override the folder's stored password.
            password_given = true;
        }
    }

    // A refused argument shows the usage and exits 2, any other failure 1;
    // 0 when the step went through.
    const auto failure_code = [&](const InstallResult& r) {
        if (r.status == InstallStatus::BadArguments) {
            err << "retail-install: " << r.error << "\n" << usage_text;
            return 2;
        }
        if (!r.ok()) {
            err << "retail-install: " << r.error << "\n";
            return 1;
        }
        return 0;
    };

    std::error_code self_error;
    // The running executable is found through /proc/self/exe, and the library is searched for
    // beside it.
    o.sales_library = sales_library_beside(fs::read_symlink("/proc/self/exe", self_error).string());
    if (upgrade) {
        // What is not given is the folder's own connection.
        const auto given = [&](const char* name, const std::string& value) {
            for (const std::string& n : given_names)
                if (n == name) return std::optional<std::string>(value);
            return std::optional<std::string>();
        };
        common::ConnectionOverrides fields;
        fields.server = given("--server", o.server);
        fields.database = given("--database", o.database);
        fields.user = given("--user", o.user);
        fields.port = given("--port", o.port);
        fields.kind = given("--kind", o.kind);
        if (password_given || !password_env.empty()) fields.password = o.password;
        // failure_code returns 0 on success, so the upgrade goes on only when the connection
        // fields were resolved.
        if (const int code = failure_code(connection_from_folder(o, fields))) return code;
        common::UpgradeReport report;
        std::string backup_file;
        const InstallResult upgraded = upgrade_database(o, &report, &backup_file);
        // The backup is reported before any failure code, so a backup made before a failed upgrade
        // is still named.
        if (!backup_file.empty())
            out << "retail-install: the database was backed up to " << backup_file << " before the upgrade.\n";
        if (const int code = failure_code(upgraded)) return code;
        print_upgrade_report(report, out);
        out << "retail-install: the database of " << o.program_folder << " is up to date.\n";
        const std::string library = path_in(path_in(o.program_folder, "modules"), db::sales_library_file);
        // A missing library only warns on err; the upgrade still exits 0.
        if (o.sales_library.empty())
            err << "retail-install: the sales library " << db::sales_library_file
                << " was not found beside retail-install, so " << library
                << " was left as it was; copy this version's library there before the back office starts.\n";
        else out << "retail-install: " << library << " was replaced with this version's sales library.\n";
        return 0;
    }
    // A fresh install; its failure exits 2 for refused options and 1 otherwise.
    if (const int code = failure_code(install_program_folder(o))) return code;
    out << "retail-install: program folder " << o.program_folder << " is ready" << (o.demo ? " with the demo shop" : "")
        << ".\n"
        << "The accounts " << db::administrator_login << " (administrator) and " << db::cashier_login
        << " (cashier) were created with their first passwords (RETAIL_ADMIN_PASSWORD and\n"
        << "RETAIL_CASHIER_PASSWORD when set, else the built-in ones): change both passwords before the shop opens.\n"
        << "Start the till on this folder with: RETAIL_HOME=" << o.program_folder << " tillora\n";
    // As in the upgrade, a missing library warns but does not fail the install.
    if (o.sales_library.empty())
        err << "retail-install: the sales library " << db::sales_library_file
            << " was not found beside retail-install; copy it into " << path_in(o.program_folder, "modules")
            << " for the back office's sales windows.\n";
    return 0;
}

} // namespace tools
