// A MariaDB server of one test program's own (scripts/test-db-server in a
// temporary folder), for tests that stop and restart it: the server the
// other tests share is never touched. While it lives, the test databases
// (TestDatabase) of this process are made on it.
#pragma once

#include <memory>
#include <string>

namespace testsupport {

class EnvSetting;

class PrivateMariaDB {
public:
    // Starts the server (a few seconds: it makes its data folder first);
    // throws when it cannot.
    PrivateMariaDB();
    ~PrivateMariaDB();
    PrivateMariaDB(const PrivateMariaDB&) = delete;
    PrivateMariaDB& operator=(const PrivateMariaDB&) = delete;

    // Stops the server (its clients' links go with it) and starts it again
    // on the same port. Each returns false when the script failed.
    bool stop();
    bool start();
    bool restart() { return stop() && start(); }

private:
    std::string folder_;
    std::unique_ptr<EnvSetting> engine_, host_, port_, user_, password_;
};

// A fixture's first base: starts the program's private server (one for all
// its tests, stopped when the program ends) before any member of the
// fixture is made, so that the fixture's test databases are on it. A server
// that cannot start throws from the fixture's constructor: the test fails.
class WithPrivateMariaDB {
protected:
    WithPrivateMariaDB();
    static PrivateMariaDB& server();
};

} // namespace testsupport
