#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
} // namespace

TestEngine test_engine() {
    return env_or("RETAIL_TEST_ENGINE", "sqlite") == "mariadb" ? TestEngine::MariaDB : TestEngine::SQLite;
}

bool is_mariadb() { return test_engine() == TestEngine::MariaDB; }

std::string make_temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "retail-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

TestDatabase::TestDatabase() {
    folder_ = make_temp_folder();
    if (test_engine() == TestEngine::SQLite) {
        std::string file = folder_ + "/test.db";
        connection_text_ = "DRIVER={SQLite3};Database=" + file + ";Timeout=30000;";
        kind = "4";
        database = connection_text_;
    } else {
        static std::atomic<int> counter{0};
        std::random_device rd;
        mariadb_name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
                        std::to_string(rd() % 100000);
        server = env_or("RETAIL_TEST_MARIADB_HOST", "127.0.0.1");
        port = env_or("RETAIL_TEST_MARIADB_PORT", "3306");
        user = env_or("RETAIL_TEST_MARIADB_USER", "retail");
        password = env_or("RETAIL_TEST_MARIADB_PASSWORD", "retail-test");
        std::string base = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + server + ";UID=" + user +
                           ";PWD=" + password + ";PORT=" + port + ";";
        platform::db::Database admin;
        if (!admin.open(base))
            throw std::runtime_error("cannot reach the test MariaDB server: " + admin.last_error());
        if (!admin.execute("CREATE DATABASE `" + mariadb_name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"))
            throw std::runtime_error("cannot create a test database: " + admin.last_error());
        database = mariadb_name_;
        kind = "0";
        connection_text_ = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + server + ";DATABASE=" + database +
                           ";UID=" + user + ";PWD=" + password + ";PORT=" + port + ";";
    }
    if (!db_.open(connection_text_))
        throw std::runtime_error("cannot open the test database: " + db_.last_error());
}

TestDatabase::~TestDatabase() {
    db_.close();
    if (!mariadb_name_.empty()) {
        std::string base = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + server + ";UID=" + user +
                           ";PWD=" + password + ";PORT=" + port + ";";
        platform::db::Database admin;
        if (admin.open(base)) admin.execute("DROP DATABASE IF EXISTS `" + mariadb_name_ + "`");
    }
    remove_tree(folder_);
}

} // namespace testsupport
