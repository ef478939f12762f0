// Another till holding the form serials every pay advances, from a thread of
// its own as another machine would: a transaction open on the test's thread
// would hold back the messages of the till's pay until it ended. A till's
// pay then waits on that lock, and the test cuts its link or stops its
// server while it waits.
#pragma once

#include "platform/db/database.h"
#include "platform/db/row_lock.h"
#include "platform/ui/core/list_model.h"
#include "tests/till/deadlock_partner.h"
#include "till/checkout/sale_screen.h"

#include <chrono>
#include <functional>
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

// Does `act` on a connection of its own once the till's pay waits for a row
// lock, from a thread as another machine would, while the pay runs on the
// test's thread. A statement that merely reads the serials is not enough:
// cut or stopped then, the pay would meet no transaction to lose and simply
// link again.
class OnceThePayWaits {
public:
    OnceThePayWaits(const std::string& connection_text, std::function<bool(platform::db::Database& watch)> act)
        : thread_([this, connection_text, act = std::move(act)] {
              platform::db::Database watch;
              const bool watching = watch.open(connection_text);
              for (int tries = 0; watching && tries < 1200 && !waited_; ++tries) {
                  waited_ = testsupport::lock_waited_for(watch);
                  if (!waited_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
              }
              // Also when the wait was never seen: `act` is what ends the
              // pay's wait, and the test then says it was not seen.
              acted_ = act(watch);
          }) {}
    ~OnceThePayWaits() { join(); }
    OnceThePayWaits(const OnceThePayWaits&) = delete;
    OnceThePayWaits& operator=(const OnceThePayWaits&) = delete;

    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // After join(): whether the pay was seen waiting, and what `act` said.
    bool waited() const { return waited_; }
    bool acted() const { return acted_; }

private:
    bool waited_ = false;
    bool acted_ = false;
    std::thread thread_;
};

// The cashier's view of a sale: its number, lines and total.
inline std::string on_screen(const till::SaleScreen& screen) {
    std::string text = screen.单据编号 + "|" + screen.合计金额 + "\n";
    for (const platform::ui::ListRow& row : screen.销售商品列表框1.rows()) {
        for (const std::string& cell : row.cells) text += cell + ";";
        text += "\n";
    }
    return text;
}

} // namespace pay_test
