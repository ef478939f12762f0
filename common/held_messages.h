// Messages held back while a transaction is open: a message box or the
// SQL-error dialog that waited for a person inside a transaction would keep
// its row locks until someone clicked OK. While a HeldMessages is alive on
// this thread, show_message, show_module_message and show_error_dialog
// queue what they would show; the outermost one shows the queue, in order,
// when it goes. Declare it before the transaction guard, so that the
// transaction has ended (committed or rolled back) when the messages show.
#pragma once

#include <functional>

namespace common {

class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

private:
    bool outermost_;
};

// Queues `show` when messages are held on this thread and returns true;
// false when nothing is held (the caller shows at once).
bool hold_message(std::function<void()> show);

} // namespace common
