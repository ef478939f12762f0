// One wait for a SQLite file another program holds, for a piece of work
// that sends many statements (a pay, a posting).
#pragma once

#include <memory>

namespace platform::db {

class Connection;
class Database;

// While a HeldFileWait lives, the statements on its component's connection
// wait for a SQLite file another program holds once between them: the first
// that meets the held file waits the wait set (the text's Timeout, or
// sqlite_busy_timeout_ms), every later one only what is left of that wait,
// and none once it is spent. A pay is then one wait for the cashier however
// many statements it sends before it gives up. Scopes on the same
// connection nest into the outermost one. Without a scope each statement
// waits the whole wait. Other engines: nothing changes.
class HeldFileWait {
public:
    explicit HeldFileWait(Database& db);
    ~HeldFileWait();
    HeldFileWait(const HeldFileWait&) = delete;
    HeldFileWait& operator=(const HeldFileWait&) = delete;

private:
    std::shared_ptr<Connection> connection_;
};

// Waits for a held SQLite file begun in the process since it started (tests
// count how often a command waits, never how long).
long long held_file_waits_begun();

} // namespace platform::db
