// Connecting a window's database component from lib/Connect.dat, and the
// connection-settings file itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common {

// The seven fields of lib/Connect.dat, deciphered.
struct ConnectionSettings {
    std::string last_connection; // 1
    std::string server;          // 2
    std::string database;        // 3
    std::string user;            // 4
    std::string password;        // 5
    std::string port;            // 6
    std::string kind;            // 7
};

enum DatabaseKind {
    kind_mysql = 0,
    kind_sql_server = 1,
    kind_oracle = 2,
    kind_db2 = 3,
    kind_connection_text = 4,
    kind_access = 5,
    kind_dbase = 6,
    kind_postgresql = 7,
};

// An omitted argument keeps the stored field; a given one (even empty)
// replaces it for this call only.
struct ConnectionOverrides {
    std::optional<std::string> server, database, user, password, port, kind;
};

bool connect_database(platform::db::Database& database, const ConnectionOverrides& overrides = {});
bool connect_mysql(platform::db::Database& database, const std::string& server, const std::string& name,
                   const std::string& user, const std::string& password, const std::string& port);
bool connect_sql_server(platform::db::Database& database, const std::string& server, const std::string& name,
                        const std::string& user, const std::string& password, const std::string& port);
bool connect_oracle(platform::db::Database& database, const std::string& server, const std::string& name,
                    const std::string& user, const std::string& password, const std::string& port);
bool connect_db2(platform::db::Database& database, const std::string& server, const std::string& name,
                 const std::string& user, const std::string& password, const std::string& port);
bool connect_postgresql(platform::db::Database& database, const std::string& server, const std::string& name,
                        const std::string& user, const std::string& password, const std::string& port);
bool connect_with_string(platform::db::Database& database, const std::string& connection_text);
bool connect_access(platform::db::Database& database, const std::string& data_folder, const std::string& path,
                    const std::string& password);
bool connect_dbase(platform::db::Database& database, const std::string& data_folder, const std::string& path,
                   const std::string& password);

std::string directory_of_path(const std::string& path);

// The folder where kinds 5 and 6 look for a relative database file: the
// program folder's "data/".
std::string data_folder();

// How a connection routine opens the component with one connection text.
// By default Database::open; tests install their own to see the texts that
// drivers missing on Linux would be given. An empty opener restores the
// default.
using ConnectionOpener = std::function<bool(platform::db::Database&, const std::string&)>;
void set_connection_opener(ConnectionOpener opener);

// Rewrites lib/Connect.dat replacing each given field (enciphered); the
// others are kept exactly as stored. The file is rewritten only when a
// given field differs from what it holds.
struct ConnectionFieldUpdate {
    std::optional<std::string> last_connection, server, database, user, password, port, kind;
};
void update_connection_file(const ConnectionFieldUpdate& update);

// Fills the requested outputs (null = not requested) and returns the server.
struct ConnectionSettingsOutputs {
    std::string* last_connection = nullptr;
    std::string* server = nullptr;
    std::string* database = nullptr;
    std::string* user = nullptr;
    std::string* password = nullptr;
    std::string* port = nullptr;
    std::string* kind = nullptr;
};
std::string read_connection_settings(const ConnectionSettingsOutputs& outputs = {});

// Writes a whole connection-settings file (the installation tool).
bool write_connection_file(const std::string& path, const ConnectionSettings& settings);
// Reads the connection-settings file at `path` (the installation tool's
// upgrade of a folder), deciphered; nothing when it cannot be read, with why
// in `error`.
std::optional<ConnectionSettings> read_connection_file(const std::string& path, std::string* error = nullptr);

// The message every window shows when its connection fails.
inline constexpr const char* connection_failed_text = "连接数据库服务器失败，请与管理员联系！main";
// That message, then the end of the program.
[[noreturn]] void connection_failed();

// Connects a window's database component. Once the main window has
// published its connection (main_connection_address()), the window shares
// it: a running program opens no second connection for a window; the
// shared connection makes its link again itself when the server comes
// back. Before that (a window shown without the main window) it connects
// its own with connect_database. A failure once the main window runs shows
// connection_failed_text and answers false: the window closes, the program
// goes on; before the main window it ends the program (connection_failed).
bool connect_window_database(platform::db::Database& database);

} // namespace common
