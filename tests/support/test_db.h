// A fresh, empty database for one test, on the engine the test run is for:
// RETAIL_TEST_ENGINE=sqlite (the default) gives a new SQLite file in a
// temporary folder; RETAIL_TEST_ENGINE=mariadb gives a new database on the
// server named by RETAIL_TEST_MARIADB_HOST/_PORT/_USER/_PASSWORD, and
// RETAIL_TEST_ENGINE=postgresql one on the server named by
// RETAIL_TEST_POSTGRESQL_HOST/_PORT/_USER/_PASSWORD; a server database is
// dropped when the test ends.
#pragma once

#include "platform/db/database.h"

#include <string>

namespace testsupport {

enum class TestEngine { SQLite, MariaDB, PostgreSQL };
TestEngine test_engine();
bool is_mariadb();
bool is_postgresql();
// A database server (MariaDB or PostgreSQL): reached with a password, on a
// server that outlives the program; SQLite is a file.
bool is_server();

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The ODBC connection text of the fresh database.
    const std::string& connection_text() const { return connection_text_; }
    // A component opened on it (more can be opened with connection_text()).
    platform::db::Database& db() { return db_; }
    // The six connection fields and kind as the connection-settings file
    // would hold them: kind "0" (MySQL text) for MariaDB, kind "7" for
    // PostgreSQL, kind "4" with the whole text in `database` for SQLite.
    std::string server, database, user, password, port, kind;
    // A scratch folder that lives as long as the test database.
    const std::string& folder() const { return folder_; }

private:
    std::string connection_text_;
    std::string folder_;
    std::string server_database_; // created on the server, dropped at the end
    platform::db::Database db_;
};

// The auto-number [ID] column as a test's own CREATE TABLE declares it on
// the engine.
std::string id_column_declaration(platform::db::Engine engine);

// A new empty temporary folder, removed by remove_tree.
std::string make_temp_folder();
void remove_tree(const std::string& path);

} // namespace testsupport
