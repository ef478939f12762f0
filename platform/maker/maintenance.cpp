#include "platform/maker/maintenance.h"

#include "platform/db/database.h"

#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

#include <cstdio>
#include <fstream>
#include <set>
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

// ---- SQLite -------------------------------------------------------------------

// The tables every database of this system has.
constexpr const char* marker_tables = "'setup_biaodan','system_password','system_varentis'";

struct Sqlite {
    sqlite3* handle = nullptr;
    ~Sqlite() { sqlite3_close(handle); }
    bool open(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(handle, 30000);
        return true;
    }
    std::string error() const { return handle ? sqlite3_errmsg(handle) : "cannot open"; }
};

// Copies the main database of `from` into `to`; the error text or "".
std::string sqlite_copy(Sqlite& from, Sqlite& to) {
    sqlite3_backup* backup = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!backup) return to.error();
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) return sqlite3_errstr(step);
    return sqlite3_errcode(to.handle) == SQLITE_OK ? std::string() : to.error();
}

bool sqlite_is_ours(const std::string& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    char magic[16] = {};
    if (!in.read(magic, sizeof magic) || std::string(magic, 15) != "SQLite format 3") {
        why = "not an SQLite database";
        return false;
    }
    Sqlite backup;
    if (!backup.open(file, SQLITE_OPEN_READONLY)) {
        why = backup.error();
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    const std::string count =
        std::string("select count(*) from sqlite_master where type='table' and name in (") + marker_tables + ")";
    int tables = 0;
    if (sqlite3_prepare_v2(backup.handle, count.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        tables = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    if (tables != 3) {
        why = "the database lacks this system's tables";
        return false;
    }
    return true;
}

MaintenanceOutcome sqlite_backup(Database& db, const std::string& file) {
    const std::string live = connection_field(db.connection_text(), "Database");
    Sqlite from, to;
    const std::string part = file + ".part";
    std::remove(part.c_str());
    std::string error;
    if (!from.open(live, SQLITE_OPEN_READONLY)) error = from.error();
    else if (!to.open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) error = to.error();
    else error = sqlite_copy(from, to);
    sqlite3_close(to.handle);
    to.handle = nullptr;
    if (error.empty() && std::rename(part.c_str(), file.c_str()) != 0) error = "cannot write " + file;
    if (!error.empty()) {
        std::remove(part.c_str());
        return {false, "数据库备份失败：" + error};
    }
    return {true, "数据库已备份到：" + file};
}

MaintenanceOutcome sqlite_restore(Database& db, const std::string& file) {
    const std::string live = connection_field(db.connection_text(), "Database");
    Sqlite from, to;
    std::string error;
    if (!from.open(file, SQLITE_OPEN_READONLY)) error = from.error();
    else if (!to.open(live, SQLITE_OPEN_READWRITE)) error = to.error();
    else error = sqlite_copy(from, to);
    if (!error.empty()) return {false, "数据库恢复失败：" + error};
    return {true, "数据库已从备份恢复：" + file};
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

std::string first_line(const QByteArray& bytes) {
    std::string text = bytes.toStdString();
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Runs a tool with stdin/stdout redirected to files; the password in a
// private option file (MariaDB) or the child's environment (PostgreSQL).
ToolRun run_tool(const QString& program, QStringList arguments, const ServerFields& f, Engine engine,
                 const QString& input, const QString& output) {
    QTemporaryFile options; // created with mode 0600
    QProcess process;
    if (engine == Engine::MySQL) {
        if (!options.open()) return {false, "cannot write the option file"};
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
    if (!process.waitForStarted()) return {false, program.toStdString() + " cannot be started"};
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::string error = first_line(process.readAllStandardError());
        return {false, error.empty() ? program.toStdString() + " failed" : error};
    }
    return {true, {}};
}

QString q(const std::string& text) { return QString::fromStdString(text); }

MaintenanceOutcome server_backup(Database& db, const std::string& file) {
    const ServerFields f = server_fields(db);
    const std::string part = file + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << dump_header(db.engine()) << "\n";
        if (!out) return {false, "数据库备份失败：cannot write " + file};
    }
    ToolRun run;
    if (db.engine() == Engine::MySQL) {
        QStringList arguments = {QStringLiteral("--single-transaction"), QStringLiteral("--skip-comments"),
                                 QStringLiteral("--default-character-set=utf8mb4"), q(f.database)};
        run = run_tool(QStringLiteral("mariadb-dump"), arguments, f, db.engine(), {}, q(part));
    } else {
        QStringList arguments = {QStringLiteral("--clean"),    QStringLiteral("--if-exists"),
                                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                 QStringLiteral("-h"),         q(f.server),
                                 QStringLiteral("-U"),         q(f.user),
                                 QStringLiteral("-d"),         q(f.database)};
        if (!f.port.empty()) arguments << QStringLiteral("-p") << q(f.port);
        run = run_tool(QStringLiteral("pg_dump"), arguments, f, db.engine(), {}, q(part));
    }
    if (run.ok && std::rename(part.c_str(), file.c_str()) != 0) run = {false, "cannot write " + file};
    if (!run.ok) {
        std::remove(part.c_str());
        return {false, "数据库备份失败：" + run.error};
    }
    return {true, "数据库已备份到：" + file};
}

MaintenanceOutcome server_restore(Database& db, const std::string& file) {
    const ServerFields f = server_fields(db);
    ToolRun run;
    if (db.engine() == Engine::MySQL) {
        QStringList arguments = {QStringLiteral("--default-character-set=utf8mb4"), q(f.database)};
        run = run_tool(QStringLiteral("mariadb"), arguments, f, db.engine(), q(file), {});
    } else {
        QStringList arguments = {
            QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), q(f.server),          QStringLiteral("-U"), q(f.user),
            QStringLiteral("-d"), q(f.database),        QStringLiteral("-f"), q(file)};
        if (!f.port.empty()) arguments << QStringLiteral("-p") << q(f.port);
        run = run_tool(QStringLiteral("psql"), arguments, f, db.engine(), {}, {});
    }
    if (!run.ok) return {false, "数据库恢复失败：" + run.error};
    return {true, "数据库已从备份恢复：" + file};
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

bool is_backup_for(Database& db, const std::string& file, std::string* why) {
    std::string reason;
    bool ours = false;
    if (db.engine() == Engine::SQLite) {
        ours = sqlite_is_ours(file, reason);
    } else {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        if (!in || !std::getline(in, line)) reason = "cannot read " + file;
        else if (line != dump_header(db.engine())) reason = "no backup header for this database kind";
        else ours = true;
    }
    if (why) *why = reason;
    return ours;
}

MaintenanceOutcome restore_database(Database& db, const std::string& file) {
    if (!supported(db.engine())) return unsupported(db);
    if (!is_backup_for(db, file)) return {false, not_a_backup_text};
    if (db.engine() == Engine::SQLite) return sqlite_restore(db, file);
    return server_restore(db, file);
}

MaintenanceOutcome initialise_business_data(Database& db) {
    std::set<std::string> tables = {"shop_num_hp",  "jcb_shop_hp",  "shop_num_zp",    "jcb_shop_zp", "shop_num_hp_cj",
                                    "jcb_sk",       "list_log",     "list_tx",        "list_tx_js",  "list_sk_hygd",
                                    "list_sk_skyh", "list_fk_fkyh", "list_bzt",       "cost_sale",   "cost_shop",
                                    "hpxq",         "list_jh_hp",   "list_jh_hp_grd", "list_zzd_hp", "list_zzd_hp_kz"};
    platform::db::RecordSet forms = db.query("select [表单名称],[库],[表] from setup_biaodan");
    for (forms.first(); !forms.at_end(); forms.next()) {
        for (const char* column : {"库", "表"})
            if (const std::string table = forms.text(column); !table.empty()) tables.insert(table);
        if (forms.text("表单名称") == "客户结帐")
            for (const char* suffix : {"_skxm", "_sk", "_tkxm", "_tk", "_ml", "_fx"})
                tables.insert(forms.text("库") + suffix);
    }
    if (!forms.is_open()) return {false, "系统数据初始化失败：" + db.last_error()};

    if (!db.begin()) return {false, "系统数据初始化失败：" + db.last_error()};
    for (const std::string& table : tables) {
        const std::string quoted = platform::db::quote_identifier(table);
        if (quoted.empty() || !db.execute("delete from " + quoted)) {
            const std::string error = quoted.empty() ? "bad table name " + table : db.last_error();
            db.rollback();
            return {false, "系统数据初始化失败：" + error};
        }
    }
    if (!db.commit()) {
        const std::string error = db.last_error();
        db.rollback();
        return {false, "系统数据初始化失败：" + error};
    }
    return {true, "系统数据初始化完成！"};
}

} // namespace platform::maker
