// The installation tool: prepares a program folder and its database.
//
// It connects with the given connection fields, creates the schema, loads
// the installation data (and, when asked, the demo shop), and then writes
// lib/systeminfo.dat, lib/Connect.dat, an empty lib/errorlog.dat and the
// default ini files, and copies the sales library into modules/, where the
// back office's registry rows look for it. On MariaDB or PostgreSQL a database that does not
// exist is created when the account may (else the failure says what the
// server's administrator is to run); a new SQLite file is created readable
// by its owner only. A failed install takes away every folder, file and
// database it made, so nothing half-made is left behind.
#pragma once

#include "common/connection.h"
#include "common/schema.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tools {

struct InstallOptions {
    std::string program_folder;
    // Connection fields as lib/Connect.dat keeps them. kind "0": MySQL or
    // MariaDB; "4": any ODBC source, `database` holding the whole connection
    // text; "7": PostgreSQL.
    std::string kind;
    std::string server, database, user, password, port;
    bool demo = false;
    std::string title = "零售管理系统"; // system-info field 1
    std::string caption = "1.0";        // system-info field 2
    // The sales library file to copy into modules/ (replacing an older
    // copy); empty copies nothing.
    std::string sales_library;
};

// The sales library that comes with the tool: beside its executable, or in
// the build tree's saleslib/ next to the tool's tools/; empty when neither
// holds it.
std::string sales_library_beside(const std::string& executable);

enum class InstallStatus { Ok, BadArguments, Failed };

struct InstallResult {
    InstallStatus status = InstallStatus::Ok;
    std::string error; // in words; empty on success
    bool ok() const { return status == InstallStatus::Ok; }
};

InstallResult install_program_folder(const InstallOptions& options);

// Writes only the program folder's files, as install_program_folder does
// after the database, for a database that already holds its installation
// (the database is neither reached nor changed; `demo` plays no part).
InstallResult write_program_folder(const InstallOptions& options);

// Brings the database of an installed shop up to this version's tables
// (common::upgrade_schema: the columns and indexes added since it was
// installed, with what its stored rows tell of them, and the schema
// version; `report` receives what was done), then replaces modules/'s sales
// library with `sales_library` when one is given; the rest of the program
// folder and every other row are left as they are. A database a later
// version upgraded is refused. Before it changes anything it backs the
// shop up beside the program folder, as the back office's backup does
// (platform::maker::backup_database: mode 0600, with the schema version),
// into "<folder>-before-upgrade-<date>-<time>.bak"; `backup_file` receives
// its path, and a backup that fails stops the upgrade.
InstallResult upgrade_database(const InstallOptions& options, common::UpgradeReport* report = nullptr,
                               std::string* backup_file = nullptr);

// The connection fields of an upgrade: each one `given` holds, else the one
// the program folder's lib/Connect.dat holds (read only when a field is
// missing), into `options` (whose program_folder names the folder).
InstallResult connection_from_folder(InstallOptions& options, const common::ConnectionOverrides& given);

// The connection texts the programs build from the fields, in the order they
// try them (two for PostgreSQL); empty for a kind the tool does not install.
std::vector<std::string> connection_texts(const InstallOptions& options);

// The command line: parses the arguments, installs (with the sales library
// beside /proc/self/exe), reports on `out` and
// `err`, and answers the exit code (0 done, 1 failed, 2 bad arguments).
int run_install_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace tools
