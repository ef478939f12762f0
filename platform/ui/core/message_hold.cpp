/*
 * Counts live holds per thread and keeps one queue per thread of deferred show callbacks. A
 * MessageHold raises the count and records how long the queue was when it began. hold_message
 * queues only while the count is above zero. The destructor that brings the count to zero runs the
 * queue in order.
 */
#include "platform/ui/core/message_hold.h"

#include <utility>
#include <vector>

namespace platform::ui {

namespace {

struct HeldQueue {
    int holds = 0;
    std::vector<std::function<void()>> queued;
};

HeldQueue& held_queue() {
    thread_local HeldQueue queue; // every till thread of the tests keeps its own
    return queue;
}

} // namespace

MessageHold::MessageHold() : first_(held_queue().queued.size()) { ++held_queue().holds; }

void MessageHold::discard() {
    HeldQueue& queue = held_queue();
    if (queue.queued.size() > first_) queue.queued.resize(first_);
}

MessageHold::~MessageHold() {
    HeldQueue& queue = held_queue();
    if (--queue.holds > 0) return;
    // The queue is taken out first, so callbacks that hold or queue again during the loop cannot
    // change the vector being walked.
    std::vector<std::function<void()>> queued = std::exchange(queue.queued, {});
    for (const std::function<void()>& show : queued) show();
}

bool hold_message(std::function<void()> show) {
    HeldQueue& queue = held_queue();
    if (queue.holds == 0) return false;
    queue.queued.push_back(std::move(show));
    return true;
}

bool messages_held() { return held_queue().holds > 0; }

} // namespace platform::ui
