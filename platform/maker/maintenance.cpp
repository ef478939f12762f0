#include "platform/maker/maintenance.h"

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/files/program_folder.h"
#include "platform/ui/qt_text.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::maker {

namespace {

using platform::db::Database;
using platform::db::Engine;

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string dump_header(Engine engine) { return std::string("-- retail suite backup: ") + db::engine_name(engine); }
constexpr const char* dump_end_prefix = "-- retail suite backup end sha256=";
// The second line of a dump: the description of its tables, in base64.
constexpr const char* dump_tables_prefix = "-- retail suite tables: ";

std::string version_text(const std::string& version) { return version.empty() ? "无" : version; }

std::string version_refusal(const std::string& backup, const std::string& live) {
    return "备份文件的数据库版本（" + version_text(backup) + "）与当前数据库的版本（" + version_text(live) +
           "）不同，未作任何恢复！";
}

// The live database's schema version ("" when it has none); nullopt when
// it cannot be read: the server cannot be reached (the driver's words in
// `error`).
std::optional<std::string> live_schema_version(Database& db, std::string* error = nullptr) {
    platform::db::RecordSet rows =
        db.query("select [项目值] from system_info where [项目]=" + db.literal(schema_version_item));
    if (!rows.is_open()) {
        if (error) *error = db.last_error();
        return std::nullopt;
    }
    return rows.first() ? rows.text(1) : std::string();
}

RestoredTablesStep& restored_tables_step() {
    static RestoredTablesStep step;
    return step;
}

BackupTablesCheck& backup_tables_check() {
    static BackupTablesCheck check;
    return check;
}

// A backup of another schema version than the live database's: refused,
// unless the program brings restored tables up; what its tables say is
// judged here, before anything is loaded, when the program can judge it.
std::string version_refusal_unless_step(const BackupTables& backup, const std::string& live) {
    if (backup.version == live) return {};
    if (backup_tables_check()) return backup_tables_check()(backup);
    if (restored_tables_step()) return {};
    return version_refusal(backup.version, live);
}

// The live database's description of its tables; none when it has none.
std::optional<std::string> live_schema_description(Database& db) {
    platform::db::RecordSet rows =
        db.query("select [内容] from system_info_text where [项目]=" + db.literal(schema_description_item));
    if (!rows.is_open() || !rows.first()) return std::nullopt;
    return rows.text(1);
}

// Why a restore cannot begin when the live database cannot be read.
std::string unreachable_refusal(const std::string& error) {
    return std::string(server_unreachable_text) + (error.empty() ? std::string() : "\n" + error);
}

// The file could not be written: the folder it was to go in, in the
// user's words.
std::string cannot_write(const std::string& file) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return "不能在文件夹“" + (folder.empty() ? std::string(".") : folder) + "”中写入文件";
}

// Creates `path` empty with mode 0600 (only when it does not exist yet if
// `exclusive`); false when it cannot.
bool create_private_file(const std::string& path, bool exclusive) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (exclusive ? O_EXCL : 0), 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// A new file of mode 0600 for the copy of the current database that a
// restore keeps until it has succeeded: in the program folder's backup/.
std::string new_safety_copy_path(std::string& error) {
    const std::string folder = platform::files::program_path("backup");
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (int n = 0; n < 100; ++n) {
        const std::string path =
            folder + "/before-restore-" + stamp + (n ? "-" + std::to_string(n) : std::string()) + ".bak";
        if (create_private_file(path, true)) return path;
        if (errno != EEXIST) break;
    }
    error = "不能在文件夹“" + folder + "”中写入文件";
    return {};
}

// ---- SQLite -------------------------------------------------------------------

// The tables every database of this system has.
constexpr const char* marker_tables = "'setup_biaodan','system_password','system_varentis'";

struct Sqlite {
    sqlite3* handle = nullptr;
    ~Sqlite() { close(); }
    bool open(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(handle, 30000);
        return true;
    }
    void close() {
        sqlite3_close(handle);
        handle = nullptr;
    }
    std::string error() const { return handle ? sqlite3_errmsg(handle) : "cannot open"; }
    // The first column of the first row of `statement` with `parameter`
    // bound to its ?, if any; nullopt when it fails.
    std::optional<std::string> single(const std::string& statement, const std::string& parameter = {}) {
        sqlite3_stmt* prepared = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(handle, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
            if (sqlite3_bind_parameter_count(prepared) > 0)
                sqlite3_bind_text(prepared, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
            const int step = sqlite3_step(prepared);
            if (step == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(prepared, 0);
                value = text ? reinterpret_cast<const char*>(text) : "";
            } else if (step == SQLITE_DONE) {
                value = "";
            }
        }
        sqlite3_finalize(prepared);
        return value;
    }
};

// Copies the main database of `from` into `to`; the error text or "".
// The copy is one write transaction on `to`: it lands whole or not at all.
std::string sqlite_copy(Sqlite& from, Sqlite& to) {
    sqlite3_backup* backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup) return to.error();
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) return sqlite3_errstr(step);
    return sqlite3_errcode(to.handle) == SQLITE_OK ? std::string() : to.error();
}

// Copies the database file `source` into the existing database file
// `target` (an empty file becomes a database); the error text or "".
std::string sqlite_copy_file(const std::string& source, const std::string& target) {
    Sqlite from, to;
    if (!from.open(source, SQLITE_OPEN_READONLY)) return from.error();
    if (!to.open(target, SQLITE_OPEN_READWRITE)) return to.error();
    return sqlite_copy(from, to);
}

// "" when every page of the database file checks out, else what is wrong.
std::string sqlite_damage(Sqlite& database) {
    const std::optional<std::string> result = database.single("pragma integrity_check");
    if (!result) return database.error();
    return *result == "ok" ? std::string() : *result;
}

std::string sqlite_file_damage(const std::string& file) {
    Sqlite database;
    if (!database.open(file, SQLITE_OPEN_READONLY)) return database.error();
    return sqlite_damage(database);
}

// Does the file hold as many bytes as its header says it has pages? SQLite
// reads a file that lost its end as if those pages were empty.
bool sqlite_size_matches(const std::string& file, const unsigned char (&header)[100]) {
    const auto big_endian = [&](int at, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | header[at + i];
        return value;
    };
    const std::uint64_t page_size = big_endian(16, 2) == 1 ? 65536 : big_endian(16, 2);
    const std::uint64_t pages = big_endian(28, 4);
    // The page count is valid only while the change counter matches.
    if (pages == 0 || big_endian(24, 4) != big_endian(92, 4)) return true;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size == page_size * pages;
}

std::string sqlite_refusal(Database& db, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[100] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::string(reinterpret_cast<const char*>(header), 15) != "SQLite format 3")
        return not_a_backup_text;
    if (!sqlite_size_matches(file, header)) return damaged_backup_text;
    Sqlite backup;
    if (!backup.open(file, SQLITE_OPEN_READONLY)) return not_a_backup_text;
    if (!sqlite_damage(backup).empty()) return damaged_backup_text;
    const std::optional<std::string> tables = backup.single(
        std::string("select count(*) from sqlite_master where type='table' and name in (") + marker_tables + ")");
    if (tables != "3") return not_a_backup_text;
    BackupTables tables_said;
    tables_said.version =
        backup.single("select [项目值] from system_info where [项目]=?", schema_version_item).value_or("");
    const std::optional<std::string> described =
        backup.single("select [内容] from system_info_text where [项目]=?", schema_description_item);
    if (described && !described->empty()) tables_said.description = described;
    std::string error;
    const std::optional<std::string> live = live_schema_version(db, &error);
    if (!live) return unreachable_refusal(error);
    if (std::string refusal = version_refusal_unless_step(tables_said, *live); !refusal.empty()) return refusal;
    return {};
}

MaintenanceOutcome sqlite_backup(Database& db, const std::string& file) {
    const std::string live = connection_field(db.connection_text(), "Database");
    if (same_file(live, file)) return {false, live_database_text};
    const std::string part = file + ".part";
    std::string error;
    if (!create_private_file(part, false)) error = cannot_write(part);
    else error = sqlite_copy_file(live, part);
    if (error.empty() && std::rename(part.c_str(), file.c_str()) != 0) error = cannot_write(file);
    if (!error.empty()) {
        std::remove(part.c_str());
        return {false, "数据库备份失败：" + error};
    }
    return {true, "数据库已备份到：" + file};
}

// ---- servers --------------------------------------------------------------------

struct ServerFields {
    std::string server, port, user, password, database;
};

ServerFields server_fields(Database& db) {
    const std::string& text = db.connection_text();
    ServerFields f;
    f.server = connection_field(text, "SERVER");
    if (f.server.empty()) f.server = connection_field(text, "Servername");
    f.port = connection_field(text, "PORT");
    f.user = connection_field(text, "UID");
    if (f.user.empty()) f.user = connection_field(text, "Username");
    f.password = connection_field(text, "PWD");
    if (f.password.empty()) f.password = connection_field(text, "Password");
    f.database = connection_field(text, "DATABASE");
    return f;
}

// An option-file value in double quotes.
std::string option_value(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

struct ToolRun {
    bool ok = false;
    std::string error;
};

// What a client tool says went wrong: its error line (the mariadb client
// frames the failing statement in lines of dashes before it), else its
// first line that says anything.
std::string tool_error(const QByteArray& bytes) {
    const std::string text = bytes.toStdString();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.find_first_not_of("- \t") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    for (const std::string& line : lines)
        if (line.find("ERROR") != std::string::npos) return line;
    return lines.empty() ? std::string() : lines.front();
}

// Runs a tool with stdin/stdout redirected to files; the password in a
// private option file (MariaDB) or the child's environment (PostgreSQL).
ToolRun run_tool(const QString& program, QStringList arguments, const ServerFields& f, Engine engine,
                 const QString& input, const QString& output) {
    QTemporaryFile options; // created with mode 0600
    QProcess process;
    if (engine == Engine::MySQL) {
        if (!options.open()) return {false, "不能写入临时的连接设置文件"};
        std::string text = "[client]\nhost=" + option_value(f.server) + "\nuser=" + option_value(f.user) +
                           "\npassword=" + option_value(f.password) + "\n";
        if (!f.port.empty()) text += "port=" + option_value(f.port) + "\n";
        options.write(text.data(), static_cast<qint64>(text.size()));
        options.flush();
        arguments.prepend(QStringLiteral("--defaults-extra-file=") + options.fileName());
    } else {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(f.password));
        process.setProcessEnvironment(environment);
    }
    if (!input.isEmpty()) process.setStandardInputFile(input);
    if (!output.isEmpty()) process.setStandardOutputFile(output, QIODevice::Append);
    process.start(program, arguments);
    if (!process.waitForStarted()) return {false, "不能启动数据库工具 " + program.toStdString()};
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::string error = tool_error(process.readAllStandardError());
        return {false, error.empty() ? "数据库工具 " + program.toStdString() + " 运行失败" : error};
    }
    return {true, {}};
}

using platform::ui::qt_text;

std::string end_line(const QByteArray& digest) { return dump_end_prefix + digest.toHex().toStdString() + "\n"; }

// The SHA-256 of the first `length` bytes of `file`; empty when they
// cannot all be read.
QByteArray digest_of(QFile& file, qint64 length) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0)) return {};
    QByteArray chunk;
    while (length > 0) {
        chunk = file.read(std::min<qint64>(length, 1 << 20));
        if (chunk.isEmpty()) return {};
        hash.addData(chunk);
        length -= chunk.size();
    }
    return hash.result();
}

// Writes a dump of the server database into `file` (an existing file of
// mode 0600): our header, the tool's output, our end line.
ToolRun write_dump(Database& db, const std::string& file) {
    const ServerFields f = server_fields(db);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::string error;
        const std::optional<std::string> version = live_schema_version(db, &error);
        if (!version) return {false, "无法连接数据库服务器：" + error};
        out << dump_header(db.engine()) << "; schema " << *version << "\n";
        if (const std::optional<std::string> described = live_schema_description(db); described && !described->empty())
            out << dump_tables_prefix << QByteArray::fromStdString(*described).toBase64().toStdString() << "\n";
        if (!out) return {false, cannot_write(file)};
    }
    ToolRun run;
    if (db.engine() == Engine::MySQL) {
        QStringList arguments = {QStringLiteral("--single-transaction"), QStringLiteral("--skip-comments"),
                                 QStringLiteral("--default-character-set=utf8mb4"), qt_text(f.database)};
        run = run_tool(QStringLiteral("mariadb-dump"), arguments, f, db.engine(), {}, qt_text(file));
    } else {
        QStringList arguments = {QStringLiteral("--clean"),    QStringLiteral("--if-exists"),
                                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                 QStringLiteral("-h"),         qt_text(f.server),
                                 QStringLiteral("-U"),         qt_text(f.user),
                                 QStringLiteral("-d"),         qt_text(f.database)};
        if (!f.port.empty()) arguments << QStringLiteral("-p") << qt_text(f.port);
        run = run_tool(QStringLiteral("pg_dump"), arguments, f, db.engine(), {}, qt_text(file));
    }
    if (!run.ok) return run;
    QFile dump(qt_text(file));
    if (!dump.open(QIODevice::ReadWrite)) return {false, cannot_write(file)};
    const QByteArray digest = digest_of(dump, dump.size());
    const std::string last = end_line(digest);
    if (digest.isEmpty() || !dump.seek(dump.size()) ||
        dump.write(last.data(), static_cast<qint64>(last.size())) != static_cast<qint64>(last.size()) || !dump.flush())
        return {false, cannot_write(file)};
    return {true, {}};
}

// Drops every table of the MariaDB database, so that what a dump loads
// next is all the database holds.
ToolRun drop_mariadb_tables(Database& db) {
    platform::db::RecordSet rows = db.query("select table_name from information_schema.tables "
                                            "where table_schema=database() and table_type='BASE TABLE'");
    if (!rows.is_open()) return {false, db.last_error()};
    std::string tables;
    for (rows.first(); !rows.at_end(); rows.next()) {
        const std::string quoted = platform::db::quote_identifier(rows.text(1));
        if (quoted.empty()) return {false, "不能删除数据表 " + rows.text(1)};
        tables += (tables.empty() ? "" : ",") + quoted;
    }
    if (!tables.empty() && !db.execute("drop table if exists " + tables)) return {false, db.last_error()};
    return {true, {}};
}

// What psql runs before a dump, in the dump's transaction: every table of
// the schema the dump goes into is dropped (an extension's own tables
// apart), so that what the dump loads is all the database holds.
constexpr const char* drop_postgresql_tables =
    "DO $$DECLARE t record; BEGIN "
    "FOR t IN SELECT c.relname FROM pg_class c "
    "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r','p') "
    "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid "
    "AND d.deptype = 'e') LOOP "
    "EXECUTE format('DROP TABLE IF EXISTS %I.%I CASCADE', current_schema(), t.relname); "
    "END LOOP; END$$";

// Replaces the server database with the statements of a checked dump:
// every table goes first, then the dump is run. PostgreSQL's run, drop and
// all, is one transaction; MariaDB commits each statement by itself.
ToolRun load_dump(Database& db, const std::string& file) {
    const ServerFields f = server_fields(db);
    if (db.engine() == Engine::MySQL) {
        if (ToolRun dropped = drop_mariadb_tables(db); !dropped.ok) return dropped;
        QStringList arguments = {QStringLiteral("--default-character-set=utf8mb4"), qt_text(f.database)};
        return run_tool(QStringLiteral("mariadb"), arguments, f, db.engine(), qt_text(file), {});
    }
    QStringList arguments = {QStringLiteral("-X"),
                             QStringLiteral("-q"),
                             QStringLiteral("-v"),
                             QStringLiteral("ON_ERROR_STOP=1"),
                             QStringLiteral("--single-transaction"),
                             QStringLiteral("-c"),
                             QString::fromLatin1(drop_postgresql_tables),
                             QStringLiteral("-h"),
                             qt_text(f.server),
                             QStringLiteral("-U"),
                             qt_text(f.user),
                             QStringLiteral("-d"),
                             qt_text(f.database),
                             QStringLiteral("-f"),
                             qt_text(file)};
    if (!f.port.empty()) arguments << QStringLiteral("-p") << qt_text(f.port);
    return run_tool(QStringLiteral("psql"), arguments, f, db.engine(), {}, {});
}

std::string dump_refusal(Database& db, const std::string& file) {
    QFile dump(qt_text(file));
    if (!dump.open(QIODevice::ReadOnly)) return not_a_backup_text;
    const std::string header = dump_header(db.engine());
    const std::string first = dump.readLine(4096).toStdString();
    const std::string schema = "; schema ";
    if (first.compare(0, header.size(), header) != 0 || first.empty() || first.back() != '\n') return not_a_backup_text;
    const std::string rest = first.substr(header.size(), first.size() - header.size() - 1);
    if (!rest.empty() && rest.compare(0, schema.size(), schema) != 0) return not_a_backup_text;
    BackupTables tables_said;
    tables_said.version = rest.empty() ? std::string() : rest.substr(schema.size());
    const QByteArray tables_prefix(dump_tables_prefix);
    if (dump.peek(tables_prefix.size()) == tables_prefix) {
        const QByteArray second = dump.readLine();
        if (!second.endsWith('\n')) return damaged_backup_text;
        tables_said.description = QByteArray::fromBase64(second.mid(tables_prefix.size()).trimmed()).toStdString();
    }

    // The last line holds the digest of everything before it.
    const qint64 size = dump.size();
    const qint64 tail_size = std::min<qint64>(size, 256);
    if (!dump.seek(size - tail_size)) return damaged_backup_text;
    const std::string tail = dump.read(tail_size).toStdString();
    if (tail.empty() || tail.back() != '\n') return damaged_backup_text;
    const std::size_t start = tail.rfind('\n', tail.size() - 2);
    const std::string last = start == std::string::npos ? tail : tail.substr(start + 1);
    const qint64 body = size - static_cast<qint64>(last.size());
    if (last.compare(0, std::string(dump_end_prefix).size(), dump_end_prefix) != 0 || body <= 0)
        return damaged_backup_text;
    const QByteArray digest = digest_of(dump, body);
    if (digest.isEmpty() || last != end_line(digest)) return damaged_backup_text;

    // The file is whole: what it says of its tables can be trusted.
    std::string error;
    const std::optional<std::string> live = live_schema_version(db, &error);
    if (!live) return unreachable_refusal(error);
    return version_refusal_unless_step(tables_said, *live);
}

MaintenanceOutcome server_backup(Database& db, const std::string& file) {
    const std::string part = file + ".part";
    ToolRun run;
    if (!create_private_file(part, false)) run = {false, cannot_write(part)};
    else run = write_dump(db, part);
    if (run.ok && std::rename(part.c_str(), file.c_str()) != 0) run = {false, cannot_write(file)};
    if (!run.ok) {
        std::remove(part.c_str());
        return {false, "数据库备份失败：" + run.error};
    }
    return {true, "数据库已备份到：" + file};
}

// How each engine copies the live database into a file and loads a file
// into it; "" or the error.
struct RestoreSteps {
    std::function<std::string(const std::string&)> save;
    std::function<std::string(const std::string&)> load;
};

RestoreSteps restore_steps(Database& db) {
    if (db.engine() == Engine::SQLite) {
        const std::string live = connection_field(db.connection_text(), "Database");
        return {[live](const std::string& file) { return sqlite_copy_file(live, file); },
                [live](const std::string& file) {
                    std::string error = sqlite_copy_file(file, live);
                    return error.empty() ? sqlite_file_damage(live) : error;
                }};
    }
    return {[&db](const std::string& file) { return write_dump(db, file).error; },
            [&db](const std::string& file) { return load_dump(db, file).error; }};
}

bool supported(Engine engine) {
    return engine == Engine::SQLite || engine == Engine::MySQL || engine == Engine::PostgreSQL;
}

MaintenanceOutcome unsupported(Database& db) {
    return {false, std::string("此数据库类型不支持备份与恢复：") + db::engine_name(db.engine())};
}

} // namespace

std::string connection_field(const std::string& connection_text, const std::string& key) {
    const std::string wanted = lower(key);
    std::size_t start = 0;
    while (start <= connection_text.size()) {
        std::size_t end = connection_text.find(';', start);
        if (end == std::string::npos) end = connection_text.size();
        const std::string part = connection_text.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos && lower(part.substr(0, equals)) == wanted) {
            std::string value = part.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        start = end + 1;
    }
    return {};
}

MaintenanceOutcome backup_database(Database& db, const std::string& file) {
    if (!supported(db.engine())) return unsupported(db);
    if (db.engine() == Engine::SQLite) return sqlite_backup(db, file);
    return server_backup(db, file);
}

std::string backup_refusal(Database& db, const std::string& file) {
    if (!supported(db.engine())) return not_a_backup_text;
    if (db.engine() == Engine::SQLite) {
        if (same_file(connection_field(db.connection_text(), "Database"), file)) return live_database_text;
        return sqlite_refusal(db, file);
    }
    return dump_refusal(db, file);
}

MaintenanceOutcome restore_database(Database& db, const std::string& file) {
    if (!supported(db.engine())) return unsupported(db);
    if (const std::string refusal = backup_refusal(db, file); !refusal.empty()) return {false, refusal};
    const RestoreSteps steps = restore_steps(db);
    std::string error;
    const std::string safety = new_safety_copy_path(error);
    if (safety.empty() || !(error = steps.save(safety)).empty()) {
        if (!safety.empty()) std::remove(safety.c_str());
        return {false, "未能保存当前数据库的安全副本，未作任何恢复：" + error};
    }
    // The tables are replaced behind this connection: what its catalogue
    // said of them no longer holds, whatever the load did.
    error = steps.load(file);
    db.forget_catalogue();
    std::string added, refused;
    if (error.empty() && restored_tables_step()) {
        const MaintenanceOutcome tables = restored_tables_step()(db);
        db.forget_catalogue();
        // A backup this program cannot take (or whose tables could not be
        // brought up): the safety copy goes back, and the step says why.
        if (!tables.ok) refused = tables.message;
        else if (!tables.message.empty()) added = "\n" + tables.message;
    }
    if (error.empty() && refused.empty()) {
        std::remove(safety.c_str());
        return {true, "数据库已从备份恢复：" + file + added};
    }
    const std::string why = refused.empty() ? error : refused;
    const std::string back = steps.load(safety);
    db.forget_catalogue();
    if (!back.empty()) return {false, restore_not_undone_text + safety + "\n" + why + "\n" + back};
    std::remove(safety.c_str());
    return {false, refused.empty() ? std::string(restore_undone_text) + "\n" + error : refused};
}

void set_restored_tables_step(RestoredTablesStep step, BackupTablesCheck check) {
    restored_tables_step() = std::move(step);
    backup_tables_check() = std::move(check);
}

std::string backup_end_line(const std::string& body) {
    return end_line(QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256));
}

MaintenanceOutcome initialise_business_data(Database& db) {
    std::set<std::string> tables = {"jcb_shop_hp",  "jcb_shop_zp",   "jcb_sk",     "会员记录",     "会员记录明细",
                                    "list_log",     "list_tx",       "list_tx_js", "list_sk_hygd", "list_sk_skyh",
                                    "list_fk_fkyh", "list_bzt",      "hpxq",       "list_jh_hp",   "list_jh_hp_grd",
                                    "list_zzd_hp",  "list_zzd_hp_kz"};
    platform::db::RecordSet forms = db.query("select [表单名称],[库],[表] from setup_biaodan");
    for (forms.first(); !forms.at_end(); forms.next()) {
        for (const char* column : {"库", "表"})
            if (const std::string table = forms.text(column); !table.empty()) tables.insert(table);
        if (forms.text("表单名称") == "客户结帐")
            for (const char* suffix : {"_skxm", "_sk", "_tkxm", "_tk", "_ml", "_fx"})
                tables.insert(forms.text("库") + suffix);
    }
    if (!forms.is_open()) return {false, "系统数据初始化失败：" + db.last_error()};

    // One transaction: every table emptied, or none.
    platform::db::Transaction transaction(db);
    if (!transaction.active()) return {false, "系统数据初始化失败：" + db.last_error()};
    for (const std::string& table : tables) {
        const std::string quoted = platform::db::quote_identifier(table);
        if (quoted.empty() || !db.execute("delete from " + quoted)) {
            const std::string error = quoted.empty() ? "bad table name " + table : db.last_error();
            transaction.rollback();
            return {false, "系统数据初始化失败：" + error};
        }
    }
    if (!transaction.commit()) {
        const std::string error = db.last_error();
        transaction.rollback();
        return {false, "系统数据初始化失败：" + error};
    }
    return {true, "系统数据初始化完成！"};
}

} // namespace platform::maker
