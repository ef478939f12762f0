// Another till holding the form serials every pay advances, from a thread of
// its own as another machine would: a transaction open on the test's thread
// would hold back the messages of the till's pay until it ended. A till's
// pay then waits on that lock, and the test cuts its link or stops its
// server while it waits.
#pragma once

#include "platform/db/database.h"
#include "platform/db/row_lock.h"

#include <future>
#include <string>
#include <thread>

namespace pay_test {

// Whether the link the server knows by `link_id` is waiting for the serials'
// lock, seen from another connection. A statement that merely reads the
// serials is not enough: cut or stopped then, the pay would meet no
// transaction to lose and simply link again. MariaDB shows its lock waits
// only to an account with the PROCESS right, so there the till's locking
// read of the serials is looked for: it cannot end while the other till
// holds them.
inline bool waiting_for_lock(platform::db::Database& watch, const std::string& link_id, bool mariadb) {
    const std::string statement =
        mariadb ? "select count(*) from information_schema.processlist where command<>'Sleep' and id=" + link_id +
                      " and info like '%setup_biaodan%FOR UPDATE'"
                : "select count(*) from pg_stat_activity where wait_event_type='Lock' and pid=" + link_id;
    return watch.query(statement).number(1) > 0;
}

class OtherTillHoldingSerials {
public:
    explicit OtherTillHoldingSerials(const std::string& connection_text)
        : thread_([this, connection_text] {
              platform::db::Database other;
              std::string error;
              if (!other.open(connection_text) || !other.begin() ||
                  !platform::db::RowLock::read(other, "select * from [setup_biaodan]").is_open())
                  error = "the other till cannot hold the serials: " + other.last_error();
              locked_.set_value(error);
              released_.get_future().wait();
              // Closing the connection ends its transaction, also on a
              // server that went away meanwhile.
          }) {
        error_ = locked_.get_future().get();
    }
    ~OtherTillHoldingSerials() { release(); }
    OtherTillHoldingSerials(const OtherTillHoldingSerials&) = delete;
    OtherTillHoldingSerials& operator=(const OtherTillHoldingSerials&) = delete;

    // Empty when the serials are held.
    const std::string& error() const { return error_; }

    // Lets the serials go and waits for the other till to end. Once only;
    // the destructor does it when nobody did.
    void release() {
        if (released_once_) return;
        released_once_ = true;
        released_.set_value();
        thread_.join();
    }

private:
    std::promise<std::string> locked_;
    std::promise<void> released_;
    bool released_once_ = false;
    std::string error_;
    std::thread thread_;
};

} // namespace pay_test
