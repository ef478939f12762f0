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
