// What every benchmark does the same way to reach the test database server
// that scripts/test-db-server starts: its settings from the environment, a
// database of its own made for the run and dropped at the end.
#pragma once

#include "platform/db/database.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

inline std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

inline const char* const no_server_port = "RETAIL_TEST_MARIADB_PORT is not set (start scripts/test-db-server)";

// The server's connection text without a database; empty when no port is set.
inline std::string mariadb_server_text() {
    const std::string port = env_or("RETAIL_TEST_MARIADB_PORT", "");
    if (port.empty()) return std::string();
    return "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + env_or("RETAIL_TEST_MARIADB_HOST", "127.0.0.1") +
           ";UID=" + env_or("RETAIL_TEST_MARIADB_USER", "retail") +
           ";PWD=" + env_or("RETAIL_TEST_MARIADB_PASSWORD", "retail-test") + ";PORT=" + port + ";";
}

// Creates "<prefix>_<pid>" on the server and gives its name; empty (and
// `error` set) when the server refuses.
inline std::string create_server_database(const std::string& server_text, const std::string& prefix,
                                          std::string& error) {
    platform::db::Database admin;
    const std::string name = prefix + "_" + std::to_string(getpid());
    if (!admin.open(server_text) ||
        !admin.execute("CREATE DATABASE " + admin.render(platform::db::quote_identifier(name)) +
                       " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin")) {
        error = admin.last_error();
        return std::string();
    }
    return name;
}

inline void drop_server_database(const std::string& server_text, const std::string& name) {
    if (name.empty()) return;
    platform::db::Database admin;
    if (admin.open(server_text))
        admin.execute("DROP DATABASE IF EXISTS " + admin.render(platform::db::quote_identifier(name)));
}

} // namespace bench
