/*
 * Opens a database component from the seven enciphered fields of lib/Connect.dat. connect_database
 * deciphers the fields, or takes per-call overrides, then dispatches on the stored kind to a
 * routine that builds the connection text for that driver. Every open goes through a replaceable
 * opener, and each success writes the text that worked back into field 1 through
 * update_connection_file. A missing or unreadable file ends the program with a coded message.
 * Other functions read or write the whole file for other callers. connect_window_database first
 * tries to share the main window's published connection.
 */
#include "common/connection.h"

#include "common/cipher.h"
#include "common/messages.h"
#include "common/program.h"
#include "platform/db/database.h"
#include "platform/files/program_folder.h"
#include "platform/files/record_file.h"
#include "platform/text/text.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace common {

namespace files = platform::files;
using platform::db::Database;

namespace {

// The fields in file order: last connection, server, database, user, password, port, kind.
constexpr int connection_field_count = 7;

// An empty function here means Database::open is used.
ConnectionOpener& opener_slot() {
    static ConnectionOpener opener;
    return opener;
}

bool open_component(Database& database, const std::string& connection_text) {
    const ConnectionOpener& opener = opener_slot();
    if (opener) return opener(database, connection_text);
    return database.open(connection_text);
}

// The path is resolved against the program folder.
std::string connection_file_path() { return files::program_path("lib/Connect.dat"); }

// The seven stored fields, still enciphered, exactly as the file holds them.
using StoredFields = std::array<std::string, connection_field_count>;

// Missing is kept apart from other read errors so that it gets its own code (CONNO) rather than
// the caller's.
enum class ReadOutcome { Ok, Missing, Unreadable };

// read_record_file is given seven Text kinds to expect. The fields are copied into `stored` only
// when it reports no error.
ReadOutcome read_stored_fields(StoredFields& stored) {
    std::vector<files::RecordField> fields;
    const std::vector<files::RecordField::Kind> expected(connection_field_count, files::RecordField::Kind::Text);
    const files::RecordFileError error =
        files::read_record_file(connection_file_path(), files::data_file_key(), fields, expected);
    if (error == files::RecordFileError::Missing) return ReadOutcome::Missing;
    if (error != files::RecordFileError::None) return ReadOutcome::Unreadable;
    for (int i = 0; i < connection_field_count; ++i)
        stored[static_cast<std::size_t>(i)] = fields[static_cast<std::size_t>(i)].value;
    return ReadOutcome::Ok;
}

// Reads the record or ends the program with the message of the calling
// routine (`unreadable_code` is CONND for connect_database, CONNR otherwise).
StoredFields read_or_end(const char* unreadable_code) {
    StoredFields stored;
    const ReadOutcome outcome = read_stored_fields(stored);
    if (outcome == ReadOutcome::Missing) fatal_message("文件系统错误，请关闭后运行！错误代码：CONNO");
    if (outcome == ReadOutcome::Unreadable)
        fatal_message(std::string("文件系统错误，请关闭后运行！错误代码：") + unreadable_code);
    return stored;
}

// Turns one stored hex field into its text through rc4_decrypt_hex with text_cipher_key().
std::string decipher(const std::string& stored) { return rc4_decrypt_hex(stored, text_cipher_key()); }

// Only field 1 is given, so the file is rewritten only when this text differs from the one stored.
// The update rereads the file and ends the program with CONNR when it cannot.
void record_last_connection(const std::string& connection_text) {
    ConnectionFieldUpdate update;
    update.last_connection = connection_text;
    update_connection_file(update);
}

// Opens with one text; on success it becomes the stored last connection.
bool open_and_record(Database& database, const std::string& connection_text) {
    // The text is recorded only after a successful open, so field 1 holds a text that has opened.
    if (!open_component(database, connection_text)) return false;
    record_last_connection(connection_text);
    return true;
}

bool file_exists(const std::string& path) {
    // An empty path counts as absent instead of being handed to the filesystem.
    if (path.empty()) return false;
    // The error_code overload makes an inaccessible path read as absent instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The stored path when a file is there, else the path inside the data
// folder; empty when neither exists (no connection is attempted then).
std::string locate_database_file(const std::string& data_folder, const std::string& path) {
    if (file_exists(path)) return path;
    // The two parts are joined with no separator added. With data folder ".../data/" and path
    // "shop.mdb", the relative "shop.mdb" is tried first, then ".../data/shop.mdb".
    const std::string in_data_folder = data_folder + path;
    if (file_exists(in_data_folder)) return in_data_folder;
    return {};
}

std::string fixed_server_text(const std::string& driver, const std::string& server_key, const std::string& server,
                              const std::string& name, const std::string& extra, const std::string& user,
                              const std::string& password, const std::string& port) {
    // For example, ("SQL Server", "SERVER", "db1", "shop", "", "sa", "pw", "1433") gives
    // "DRIVER={SQL Server};SERVER=db1;DATABASE=shop;UID=sa;PWD=pw;PORT=1433;". `extra` goes
    // between DATABASE and UID.
    return "DRIVER={" + driver + "};" + server_key + "=" + server + ";DATABASE=" + name + ";" + extra + "UID=" + user +
           ";PWD=" + password + ";PORT=" + port + ";";
}

// The kind table: the stored number matched against 0..7 by same_number; any
// other value (a text that is not a number reads 0) is MySQL.
int kind_of(const std::string& kind_text) {
    // "5" reads 5 and gives Access; "9" or "abc" matches no kind and falls to MySQL.
    const double value = platform::text::to_number(kind_text);
    for (int kind = kind_mysql; kind <= kind_postgresql; ++kind) {
        if (platform::text::same_number(value, kind)) return kind;
    }
    return kind_mysql;
}

} // namespace

// Moving in an empty function restores the default, since open_component tests the slot.
void set_connection_opener(ConnectionOpener opener) { opener_slot() = std::move(opener); }

std::string data_folder() { return files::program_path("data/"); }

bool connect_database(Database& database, const ConnectionOverrides& overrides) {
    // The file is read on every call, and an unreadable file ends the program with code CONND.
    const StoredFields stored = read_or_end("CONND");
    // Field numbers are 1-based as in the file. Field 1, the last connection, is never read here.
    auto take = [&](const std::optional<std::string>& given, int field) {
        // A given override is used even when empty; only an absent one falls back to the
        // deciphered stored field.
        return given ? *given : decipher(stored[static_cast<std::size_t>(field - 1)]);
    };
    const std::string server = take(overrides.server, 2);
    const std::string name = take(overrides.database, 3);
    const std::string user = take(overrides.user, 4);
    const std::string password = take(overrides.password, 5);
    const std::string port = take(overrides.port, 6);
    const std::string kind = take(overrides.kind, 7);

    switch (kind_of(kind)) {
    case kind_sql_server: return connect_sql_server(database, server, name, user, password, port);
    case kind_oracle: return connect_oracle(database, server, name, user, password, port);
    case kind_db2: return connect_db2(database, server, name, user, password, port);
    // Kind 4 takes the database field as a complete connection text; the other fields are ignored.
    case kind_connection_text: return connect_with_string(database, name);
    // Access and dBase treat the database field as a file path and use only the password.
    case kind_access: return connect_access(database, data_folder(), name, password);
    case kind_dbase: return connect_dbase(database, data_folder(), name, password);
    case kind_postgresql: return connect_postgresql(database, server, name, user, password, port);
    default: return connect_mysql(database, server, name, user, password, port);
    }
}

bool connect_mysql(Database& database, const std::string& server, const std::string& name, const std::string& user,
                   const std::string& password, const std::string& port) {
    return open_and_record(
        database, fixed_server_text("MySQL ODBC 3.51 Driver", "SERVER", server, name, "", user, password, port));
}

bool connect_sql_server(Database& database, const std::string& server, const std::string& name, const std::string& user,
                        const std::string& password, const std::string& port) {
    return open_and_record(database, fixed_server_text("SQL Server", "SERVER", server, name, "", user, password, port));
}

bool connect_oracle(Database& database, const std::string& server, const std::string& name, const std::string& user,
                    const std::string& password, const std::string& port) {
    return open_and_record(
        database, fixed_server_text("Microsoft ODBC for Oracle", "SERVER", server, name, "", user, password, port));
}

bool connect_db2(Database& database, const std::string& server, const std::string& name, const std::string& user,
                 const std::string& password, const std::string& port) {
    // DB2 names the server HOSTNAME and adds PROTOCOL=TCPIP; before the user.
    return open_and_record(database, fixed_server_text("IBM DB2 ODBC DRIVER", "HOSTNAME", server, name,
                                                       "PROTOCOL=TCPIP;", user, password, port));
}

bool connect_postgresql(Database& database, const std::string& server, const std::string& name, const std::string& user,
                        const std::string& password, const std::string& port) {
    // The text starts with "};" to close the driver brace opened below. DATABASE comes before
    // SERVER here, unlike fixed_server_text.
    const std::string rest =
        "};DATABASE=" + name + ";SERVER=" + server + ";PORT=" + port + ";UID=" + user + ";PWD=" + password + ";";
    // The ANSI driver is tried first and the Unicode one only if it fails; only the text that
    // opened is recorded.
    for (const char* driver : {"PostgreSQL ANSI", "PostgreSQL Unicode"}) {
        if (open_and_record(database, std::string("DRIVER={") + driver + rest)) return true;
    }
    return false;
}

bool connect_with_string(Database& database, const std::string& connection_text) {
    return open_and_record(database, connection_text);
}

bool connect_access(Database& database, const std::string& data_folder, const std::string& path,
                    const std::string& password) {
    const std::string file = locate_database_file(data_folder, path);
    if (file.empty()) return false;
    return open_and_record(database,
                           "ODBC;DBQ=" + file + ";Driver={Microsoft Access Driver (*.mdb)};Pwd=" + password + ";");
}

bool connect_dbase(Database& database, const std::string& data_folder, const std::string& path,
                   const std::string& password) {
    const std::string file = locate_database_file(data_folder, path);
    if (file.empty()) return false;
    // The first two drivers are given the file's folder, the FoxPro one the file itself.
    const std::string folder = directory_of_path(file);
    const std::string attempts[] = {
        "ODBC;DBQ=" + folder + ";Driver={Microsoft dBASE Driver (*.dbf)};Pwd=" + password + ";",
        "ODBC;DefaultDir=" + folder + ";DRIVER=Driver do Microsoft dBase (*.dbf);Pwd=" + password + ";",
        "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=" + file +
            ";Exclusive=No;Collate=Machine;NULL=NO;Pwd=" + password + ";",
    };
    // The attempts run in order and stop at the first that opens.
    for (const std::string& text : attempts) {
        if (open_and_record(database, text)) return true;
    }
    return false;
}

std::string directory_of_path(const std::string& path) {
    // Paths written on Windows installations use "\", ours use "/".
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) return {};
    return path.substr(0, last + 1);
}

void update_connection_file(const ConnectionFieldUpdate& update) {
    StoredFields stored = read_or_end("CONNR");
    // The pointers are in file order, so given[i] pairs with stored[i].
    const std::array<const std::optional<std::string>*, connection_field_count> given = {
        &update.last_connection, &update.server, &update.database, &update.user,
        &update.password,        &update.port,   &update.kind,
    };
    // A field whose stored text already deciphers to the given value is kept
    // as it is, so a connection made again with the same text leaves the
    // file untouched.
    bool changed = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::optional<std::string>& value = *given[i];
        if (!value || decipher(stored[i]) == *value) continue;
        // Each changed field is enciphered again on its own; untouched fields keep their exact
        // stored text.
        stored[i] = rc4_encrypt_hex(*value, text_cipher_key());
        changed = true;
    }
    if (!changed) return;

    std::vector<files::RecordField> fields;
    fields.reserve(stored.size());
    for (const std::string& field : stored) fields.push_back(files::RecordField::text(field));
    // Written to a temporary file and renamed into place: a failed write
    // never leaves a half-written settings file behind.
    if (files::write_record_file(connection_file_path(), fields, files::data_file_key()) !=
        files::RecordFileError::None) {
        // A failed write ends the program with code CONNW.
        fatal_message("系统关键文件错误，请与技术人员联系！CONNW");
    }
}

std::string read_connection_settings(const ConnectionSettingsOutputs& outputs) {
    const StoredFields stored = read_or_end("CONNR");
    const std::array<std::string*, connection_field_count> requested = {
        outputs.last_connection, outputs.server, outputs.database, outputs.user,
        outputs.password,        outputs.port,   outputs.kind,
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Null outputs are skipped; each requested one gets its field deciphered.
        if (requested[i]) *requested[i] = decipher(stored[i]);
    }
    // Index 1 is field 2, the server, which is returned whatever was requested.
    return decipher(stored[1]);
}

// Writes all seven fields in file order without reading an existing file, and answers false on
// failure rather than ending the program.
bool write_connection_file(const std::string& path, const ConnectionSettings& settings) {
    const std::string key = text_cipher_key();
    std::vector<files::RecordField> fields;
    for (const std::string* value : {&settings.last_connection, &settings.server, &settings.database, &settings.user,
                                     &settings.password, &settings.port, &settings.kind}) {
        fields.push_back(files::RecordField::text(rc4_encrypt_hex(*value, key)));
    }
    return files::write_record_file(path, fields, files::data_file_key()) == files::RecordFileError::None;
}

std::optional<ConnectionSettings> read_connection_file(const std::string& path, std::string* error) {
    std::vector<files::RecordField> fields;
    const std::vector<files::RecordField::Kind> expected(connection_field_count, files::RecordField::Kind::Text);
    // Unlike read_or_end, this reports any read failure through `error` and the empty optional,
    // and the program goes on.
    const files::RecordFileError read = files::read_record_file(path, files::data_file_key(), fields, expected);
    if (read != files::RecordFileError::None) {
        if (error) *error = files::record_file_error_text(read);
        return std::nullopt;
    }
    ConnectionSettings settings;
    std::string* const targets[] = {&settings.last_connection, &settings.server, &settings.database, &settings.user,
                                    &settings.password,        &settings.port,   &settings.kind};
    for (std::size_t i = 0; i < std::size(targets); ++i) *targets[i] = decipher(fields[i].value);
    return settings;
}

void connection_failed() { fatal_message(connection_failed_text); }

bool connect_window_database(Database& database) {
    // A positive address means the main window has published its connection.
    const int handle = main_connection_address();
    // The connection is attached under the decimal text of the address; if that fails, the window
    // connects on its own.
    if (handle > 0 && platform::db::attach_connection(std::to_string(handle), database)) return true;
    if (connect_database(database)) return true;
    // Before the main window the program has nothing to go on with.
    if (handle <= 0) connection_failed();
    show_message(connection_failed_text, message_error);
    return false;
}

} // namespace common
