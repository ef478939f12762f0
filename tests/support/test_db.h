// A fresh, empty database for one test, on the engine the test run is for:
// RETAIL_TEST_ENGINE=sqlite (the default) gives a new SQLite file in a
// temporary folder; RETAIL_TEST_ENGINE=mariadb gives a new database on the
// server named by RETAIL_TEST_MARIADB_HOST/_PORT/_USER/_PASSWORD, and
// RETAIL_TEST_ENGINE=postgresql one on the server named by
// RETAIL_TEST_POSTGRESQL_HOST/_PORT/_USER/_PASSWORD; a server database is
// dropped when the test ends. The databases are made, copied and dropped on
// one link to the server's own database that the process keeps.
#pragma once

#include "platform/db/database.h"

#include <functional>
#include <mutex>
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
    // On a server it connects when first asked for; the database itself
    // exists from the start.
    platform::db::Database& db();
    // The six connection fields and kind as the connection-settings file
    // would hold them: kind "0" (MySQL text) for MariaDB, kind "7" for
    // PostgreSQL, kind "4" with the whole text in `database` for SQLite.
    std::string server, database, user, password, port, kind;
    // A scratch folder that lives as long as the test database.
    const std::string& folder() const { return folder_; }

    // Replaces the (still untouched) database with a copy of the ready-made
    // database `name` of this run (see make_template): a copied file on
    // SQLite, a database created from the template on PostgreSQL (the empty
    // one dropped first), the template's tables copied on MariaDB by one
    // call of the routine the template keeps (copy_template_into). The component stays the same
    // object, opened again. False, with the database as it was, when the run
    // has no such template (RETAIL_TEST_TEMPLATES unset, or the template not
    // made); the caller then builds the content itself.
    bool copy_template(const std::string& name);

private:
    std::string connection_text_;
    std::string folder_;
    std::string server_database_; // created on the server, dropped at the end
    std::mutex db_lock_;
    bool db_opened_ = false;
    platform::db::Database db_;
};

// The ready-made databases of a test run ("templates"): CTest makes them
// once per engine before the tests that copy them (make_templates.cpp),
// as SQLite files in templates_folder() and as databases
// retail_template_<tag>_<name> on the servers. A template counts only when it was
// made after the test program was built, so a program built since (or run
// outside CTest on old templates) builds its content itself.
std::string templates_folder(); // RETAIL_TEST_TEMPLATES, else the build's own
// Makes (or makes again) the template `name` on the run's engine, handing
// it to `fill` opened; false with the reason in `error` when it cannot be
// made or `fill` answers an error text. Only a whole template is marked made.
bool make_template(const std::string& name, const std::function<std::string(platform::db::Database&)>& fill,
                   std::string& error);
// Takes back the marks of every template of the run's engine.
void forget_templates();
// Removes the template `name` of the run's engine, mark and all.
void remove_template(const std::string& name);

// The auto-number [ID] column as a test's own CREATE TABLE declares it on
// the engine.
std::string id_column_declaration(platform::db::Engine engine);

// A new empty temporary folder, removed by remove_tree: under TMPDIR when
// it is set, else in memory (/dev/shm) where the machine has it.
std::string make_temp_folder();
void remove_tree(const std::string& path);

} // namespace testsupport
