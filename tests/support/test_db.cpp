#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
} // namespace

TestEngine test_engine() {
    const std::string engine = env_or("RETAIL_TEST_ENGINE", "sqlite");
    if (engine == "mariadb") return TestEngine::MariaDB;
    if (engine == "postgresql") return TestEngine::PostgreSQL;
    return TestEngine::SQLite;
}

bool is_mariadb() { return test_engine() == TestEngine::MariaDB; }
bool is_postgresql() { return test_engine() == TestEngine::PostgreSQL; }
bool is_server() { return test_engine() != TestEngine::SQLite; }

namespace {

// The test server of the run's engine, from RETAIL_TEST_MARIADB_* or
// RETAIL_TEST_POSTGRESQL_*.
struct Server {
    bool maria = false;
    std::string host, port, user, password;
};

Server test_server() {
    Server s;
    s.maria = test_engine() == TestEngine::MariaDB;
    const char* prefix = s.maria ? "RETAIL_TEST_MARIADB_" : "RETAIL_TEST_POSTGRESQL_";
    auto setting = [&](const char* item, const char* fallback) {
        return env_or((std::string(prefix) + item).c_str(), fallback);
    };
    s.host = setting("HOST", "127.0.0.1");
    s.port = setting("PORT", s.maria ? "3306" : "5432");
    s.user = setting("USER", "retail");
    s.password = setting("PASSWORD", "retail-test");
    return s;
}

// The server's own database, where the test databases are created and dropped.
std::string admin_text(const Server& s) {
    if (s.maria)
        return "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + s.host + ";UID=" + s.user + ";PWD=" + s.password +
               ";PORT=" + s.port + ";";
    return "DRIVER={PostgreSQL ANSI};DATABASE=postgres;SERVER=" + s.host + ";PORT=" + s.port + ";UID=" + s.user +
           ";PWD=" + s.password + ";";
}

// The text the programs build for the database: kind 0 (MySQL) on MariaDB,
// kind 7 (its first driver) on PostgreSQL.
std::string database_text(const Server& s, const std::string& name) {
    if (s.maria)
        return "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + s.host + ";DATABASE=" + name + ";UID=" + s.user +
               ";PWD=" + s.password + ";PORT=" + s.port + ";";
    return "DRIVER={PostgreSQL ANSI};DATABASE=" + name + ";SERVER=" + s.host + ";PORT=" + s.port + ";UID=" + s.user +
           ";PWD=" + s.password + ";";
}

std::string quoted_name(const Server& s, const std::string& name) {
    return s.maria ? "`" + name + "`" : "\"" + name + "\"";
}

// The link to a server's own database, kept for the whole process: every
// test database of the process is made, copied and dropped on it (each new
// link is a new server process, and from a test program with the
// sanitizers about a fifth of a second). Used under its lock.
struct AdminLink {
    std::mutex lock;
    platform::db::Database db;
    int version = 0; // PostgreSQL's server_version_num, read once
};

// The kept links by connection text (a process may use two servers: its
// private MariaDB besides the shared one, or both engines in a benchmark).
// Never freed: a test's death-test child or fork ends with the program's
// static objects, and must not close its parent's links on the way out;
// the process that opened them closes them when it ends.
struct AdminLinks {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<AdminLink>> links;
    const pid_t owner = getpid();
};

AdminLinks& admin_links() {
    static AdminLinks* const links = new AdminLinks;
    static const struct Closer {
        ~Closer() {
            if (getpid() != links->owner) return;
            const std::lock_guard<std::mutex> held(links->lock);
            for (auto& [text, link] : links->links) link->db.close();
        }
    } closer;
    return *links;
}

// The kept link to the server of `s`, opened when needed; throws when the
// server cannot be reached.
AdminLink& admin_link(const Server& s) {
    AdminLinks& all = admin_links();
    const std::string text = admin_text(s);
    const std::lock_guard<std::mutex> held(all.lock);
    std::unique_ptr<AdminLink>& link = all.links[text];
    if (!link) link = std::make_unique<AdminLink>();
    if (!link->db.is_open() && !link->db.open(text))
        throw std::runtime_error(std::string("cannot reach the test ") + (s.maria ? "MariaDB" : "PostgreSQL") +
                                 " server: " + link->db.last_error());
    return *link;
}

// A statement on the kept link. A link the server dropped (a private server
// restarted, say) fails its next statement and is made again for the one
// after: that one is tried once more.
bool admin_execute(platform::db::Database& admin, const std::string& statement) {
    return admin.execute(statement) || admin.execute(statement);
}

// STRATEGY FILE_COPY (PostgreSQL 15 and later) copies the template's files
// instead of writing every page through the write-ahead log; older servers
// know only that way and take no STRATEGY.
std::string copy_strategy(AdminLink& link) {
    if (link.version == 0) {
        platform::db::RecordSet version = link.db.query("SELECT current_setting('server_version_num')");
        link.version = version.is_open() && version.first() ? std::atoi(version.text(1).c_str()) : -1;
    }
    return link.version >= 150000 ? " STRATEGY FILE_COPY" : "";
}

// An empty database (on PostgreSQL a copy of `from` when given).
bool create_database(AdminLink& link, const Server& s, const std::string& name, const std::string& from = {}) {
    if (s.maria)
        return admin_execute(link.db,
                             "CREATE DATABASE " + quoted_name(s, name) + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    return admin_execute(link.db, "CREATE DATABASE " + quoted_name(s, name) +
                                      (from.empty() ? std::string() : " TEMPLATE " + quoted_name(s, from)) +
                                      copy_strategy(link));
}

void drop_database(AdminLink& link, const Server& s, const std::string& name) {
    // FORCE: a connection a test left open must not keep its database.
    admin_execute(link.db, s.maria ? "DROP DATABASE IF EXISTS " + quoted_name(s, name)
                                   : "DROP DATABASE IF EXISTS " + quoted_name(s, name) + " WITH (FORCE)");
}

bool server_database_exists(platform::db::Database& admin, const Server& s, const std::string& name) {
    platform::db::RecordSet found =
        admin.query(s.maria ? "SELECT 1 FROM information_schema.schemata WHERE schema_name=" + admin.literal(name)
                            : "SELECT 1 FROM pg_database WHERE datname=" + admin.literal(name));
    return found.is_open() && found.first();
}

std::string templates_folder_setting();

// Named after the templates' folder as well, so that two build folders (or
// a benchmark) using one server keep their templates apart.
std::string template_database(const std::string& name) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%08zx", std::hash<std::string>{}(templates_folder_setting()) & 0xffffffffu);
    return std::string("retail_template_") + tag + "_" + name;
}
std::string template_file(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".sqlite";
}

// The routine a MariaDB template keeps to copy itself: every table of the
// template (definition with its indexes and auto-number, then its rows)
// into the empty database `target`, in one call instead of two round trips
// per table. The names are quoted inside; the caller passes the target as a
// literal.
const char* const copy_routine = R"(CREATE PROCEDURE copy_template_into(IN target VARCHAR(64))
MODIFIES SQL DATA
BEGIN
  DECLARE finished INT DEFAULT 0;
  DECLARE table_name_ VARCHAR(64);
  DECLARE source_ VARCHAR(200) DEFAULT CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`.');
  DECLARE target_ VARCHAR(200) DEFAULT CONCAT('`', REPLACE(target, '`', '``'), '`.');
  DECLARE name_ VARCHAR(200);
  DECLARE tables_ CURSOR FOR
    SELECT t.table_name FROM information_schema.tables t
     WHERE t.table_schema = DATABASE() AND t.table_type = 'BASE TABLE';
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET finished = 1;
  OPEN tables_;
  copying: LOOP
    FETCH tables_ INTO table_name_;
    IF finished THEN LEAVE copying; END IF;
    SET name_ = CONCAT('`', REPLACE(table_name_, '`', '``'), '`');
    EXECUTE IMMEDIATE CONCAT('CREATE TABLE ', target_, name_, ' LIKE ', source_, name_);
    EXECUTE IMMEDIATE CONCAT('INSERT INTO ', target_, name_, ' SELECT * FROM ', source_, name_);
  END LOOP;
  CLOSE tables_;
END)";

} // namespace

std::string templates_folder() { return templates_folder_setting(); }

namespace {
std::string templates_folder_setting() {
#ifdef RETAIL_TEST_TEMPLATES_FOLDER
    return env_or("RETAIL_TEST_TEMPLATES", RETAIL_TEST_TEMPLATES_FOLDER);
#else
    return env_or("RETAIL_TEST_TEMPLATES", "");
#endif
}
} // namespace

namespace {

const char* engine_word() {
    switch (test_engine()) {
    case TestEngine::MariaDB: return "mariadb";
    case TestEngine::PostgreSQL: return "postgresql";
    default: return "sqlite";
    }
}

// The mark that the template is whole, written after it was made.
std::string made_mark(const std::string& folder, const std::string& name) {
    return folder + "/" + engine_word() + "." + name + ".made";
}

// The template's mark is there and younger than this program.
bool template_is_current(const std::string& folder, const std::string& name) {
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(made_mark(folder, name), ec);
    if (ec) return false;
    const auto built = std::filesystem::last_write_time("/proc/self/exe", ec);
    return !ec && made > built;
}

} // namespace

void remove_template(const std::string& name) {
    const std::string folder = templates_folder();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove(made_mark(folder, name), ec);
    if (test_engine() == TestEngine::SQLite) {
        if (!folder.empty()) std::filesystem::remove(template_file(folder, name), ec);
        return;
    }
    const Server s = test_server();
    AdminLink& admin = admin_link(s);
    const std::lock_guard<std::mutex> held(admin.lock);
    drop_database(admin, s, template_database(name));
}

void forget_templates() {
    const std::string folder = templates_folder();
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
    const std::string prefix = std::string(engine_word()) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) == 0 && entry.path().extension() == ".made") std::filesystem::remove(entry, ec);
    }
}

bool make_template(const std::string& name, const std::function<std::string(platform::db::Database&)>& fill,
                   std::string& error) {
    const std::string folder = templates_folder();
    if (folder.empty()) {
        error = "RETAIL_TEST_TEMPLATES names no folder";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::remove(made_mark(folder, name), ec);
    const auto mark = [&] {
        if (!error.empty()) return false;
        if (!std::ofstream(made_mark(folder, name))) {
            error = "cannot write " + made_mark(folder, name);
            return false;
        }
        return true;
    };
    if (test_engine() == TestEngine::SQLite) {
        const std::string file = template_file(folder, name);
        std::filesystem::remove(file, ec);
        platform::db::Database db;
        if (!db.open("DRIVER={SQLite3};Database=" + file + ";Timeout=30000;")) {
            error = "cannot open " + file + ": " + db.last_error();
            return false;
        }
        error = fill(db);
        db.close();
        if (!error.empty()) std::filesystem::remove(file, ec);
        return mark();
    }
    const Server s = test_server();
    AdminLink& admin = admin_link(s);
    const std::string database = template_database(name);
    {
        const std::lock_guard<std::mutex> held(admin.lock);
        drop_database(admin, s, database);
        if (!create_database(admin, s, database)) {
            error = "cannot create " + database + ": " + admin.db.last_error();
            return false;
        }
    }
    {
        platform::db::Database db;
        if (!db.open(database_text(s, database))) error = "cannot open " + database + ": " + db.last_error();
        else if (error = fill(db); error.empty() && s.maria && !db.execute(copy_routine))
            error = "cannot keep the copying routine: " + db.last_error();
    }
    if (!error.empty()) {
        const std::lock_guard<std::mutex> held(admin.lock);
        drop_database(admin, s, database);
    }
    return mark();
}

std::string id_column_declaration(platform::db::Engine engine) {
    switch (engine) {
    case platform::db::Engine::MySQL: return "[ID] integer primary key auto_increment";
    case platform::db::Engine::PostgreSQL: return "[ID] integer generated by default as identity primary key";
    default: return "[ID] integer primary key autoincrement";
    }
}

namespace {
// Where the tests' folders go: TMPDIR when it is set, else the memory-backed
// /dev/shm where there is one. A test's database, program folder and files
// die with the test, so nothing is gained by writing them through to a
// disk: on a disk every commit of a SQLite test database and every synced
// file waits for the device, and on a small machine that was a good part of
// the suite's time. The files behave the same to the programs (locks,
// renames and syncs all work there), only the syncs cost nothing. A small
// /dev/shm (a container's is 64 MB unless told otherwise) is not used: the
// tests at once, with a private server's data folder among them, need some
// hundreds of MB.
std::filesystem::path temp_base() {
    const char* set = std::getenv("TMPDIR");
    if (set && *set) return std::filesystem::temp_directory_path();
    constexpr unsigned long long enough = 2ULL << 30;
    struct statvfs room{};
    if (::access("/dev/shm", W_OK | X_OK) == 0 && ::statvfs("/dev/shm", &room) == 0 &&
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= enough)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}
} // namespace

std::string make_temp_folder() {
    std::string pattern = (temp_base() / "retail-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

TestDatabase::TestDatabase() {
    folder_ = make_temp_folder();
    const auto make = [this] {
        const TestEngine engine = test_engine();
        if (engine == TestEngine::SQLite) {
            std::string file = folder_ + "/test.db";
            connection_text_ = "DRIVER={SQLite3};Database=" + file + ";Timeout=30000;";
            kind = "4";
            database = connection_text_;
        } else {
            static std::atomic<int> counter{0};
            std::random_device rd;
            const std::string name =
                "t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 100000);
            const Server s = test_server();
            server = s.host;
            port = s.port;
            user = s.user;
            password = s.password;
            AdminLink& admin = admin_link(s);
            {
                const std::lock_guard<std::mutex> held(admin.lock);
                if (!create_database(admin, s, name))
                    throw std::runtime_error("cannot create a test database: " + admin.db.last_error());
            }
            server_database_ = name;
            database = name;
            kind = s.maria ? "0" : "7";
            connection_text_ = database_text(s, name);
            // The component connects when the test first asks for it: a
            // fixture that copies a template first connects once, to the copy.
            return;
        }
        if (!db_.open(connection_text_)) throw std::runtime_error("cannot open the test database: " + db_.last_error());
        db_opened_ = true;
    };
    // A constructor that throws runs no destructor: its folder goes here
    // (it may be in memory, see temp_base).
    try {
        make();
    } catch (...) {
        remove_tree(folder_);
        throw;
    }
}

platform::db::Database& TestDatabase::db() {
    const std::lock_guard<std::mutex> held(db_lock_);
    if (!db_opened_) {
        if (!db_.open(connection_text_)) throw std::runtime_error("cannot open the test database: " + db_.last_error());
        db_opened_ = true;
    }
    return db_;
}

bool TestDatabase::copy_template(const std::string& name) {
    const std::string folder = templates_folder();
    if (folder.empty() || !template_is_current(folder, name)) return false;
    if (server_database_.empty()) {
        const std::string source = template_file(folder, name);
        std::error_code ec;
        const std::string file = folder_ + "/test.db";
        db_.close();
        const bool copied =
            std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing, ec);
        if (!db_.open(connection_text_)) throw std::runtime_error("cannot open the test database: " + db_.last_error());
        if (!copied) throw std::runtime_error("cannot copy the template " + source + ": " + ec.message());
        return true;
    }
    const Server s = test_server();
    AdminLink& admin = admin_link(s);
    const std::lock_guard<std::mutex> held(admin.lock);
    const std::string source = template_database(name);
    if (!server_database_exists(admin.db, s, source)) return false;
    if (s.maria) {
        if (!admin.db.execute("CALL " + quoted_name(s, source) + ".copy_template_into(" +
                              admin.db.literal(server_database_) + ")"))
            throw std::runtime_error("cannot copy the template " + source + ": " + admin.db.last_error());
        return true;
    }
    // PostgreSQL copies a whole database in one statement, but only into a
    // new one: the empty one made for the test goes. A component already
    // handed out is opened again on the copy; else it connects when first
    // asked for.
    const std::lock_guard<std::mutex> own(db_lock_);
    if (db_opened_) db_.close();
    drop_database(admin, s, server_database_);
    if (!create_database(admin, s, server_database_, source))
        throw std::runtime_error("cannot copy the template " + source + ": " + admin.db.last_error());
    if (db_opened_ && !db_.open(connection_text_))
        throw std::runtime_error("cannot open the test database: " + db_.last_error());
    return true;
}

TestDatabase::~TestDatabase() {
    db_.close();
    if (!server_database_.empty()) {
        try {
            const Server s = test_server();
            AdminLink& admin = admin_link(s);
            const std::lock_guard<std::mutex> held(admin.lock);
            drop_database(admin, s, server_database_);
        } catch (const std::exception&) {
            // The server is gone: nothing to drop the database from.
        }
    }
    remove_tree(folder_);
}

} // namespace testsupport
