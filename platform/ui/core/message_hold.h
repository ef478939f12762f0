// Messages held back while a transaction is open: a message box or the
// SQL-error dialog that waited for a person inside a transaction would keep
// its row locks (and another till's write behind them) until someone clicked
// OK. The database component takes a hold for as long as a transaction runs
// on one of its connections, so no posting can forget it; a posting may take
// its own around the transaction too, to keep its messages until it is done.
// While a hold is alive on this thread, the prompter's message boxes and
// whatever is passed to hold_message are queued; when the last hold goes,
// the queue is shown, in order.
//
// Questions and input boxes are never held: they need an answer, so they are
// asked before a transaction opens.
#pragma once

#include <cstddef>
#include <functional>

namespace platform::ui {

class MessageHold {
public:
    MessageHold();
    ~MessageHold();
    MessageHold(const MessageHold&) = delete;
    MessageHold& operator=(const MessageHold&) = delete;

    // Drops what was queued since this hold began: the failure of an attempt
    // that is tried again (a deadlock victim) is no news for a person.
    void discard();

private:
    std::size_t first_;
};

// Queues `show` when messages are held on this thread and returns true;
// false when nothing is held (the caller shows at once).
bool hold_message(std::function<void()> show);

// True while a hold is alive on this thread.
bool messages_held();

} // namespace platform::ui
